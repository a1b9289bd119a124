#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "edgetriangle/formula/MarkerReference.h"
#include "edgetriangle/framework/CString.h"
#include "edgetriangle/records/RecipeTriangle.h"
#include "edgetriangle/records/ResultMarker.h"

namespace edgetriangle::formula {

// Copies `text` into `out` with every reference handed to
// `replace(reference, token, out)`, which appends what stands for it and
// returns true, or returns false to stop. 1 when the whole text was copied;
// 0 for a malformed reference, one not below `markerCount`, or a refusal,
// and `out` then holds the text up to that reference. `text` may view `out`.
template <class Replace>
int RewriteReferences(std::string_view text, std::size_t markerCount, CString& out, Replace&& replace)
{
    CString built;
    int result = 1;
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t open = text.find('[', position);
        if (open == std::string_view::npos) {
            built.append(text.substr(position));
            break;
        }
        built.append(text.substr(position, open - position));
        CMarkerReference reference;
        if (!ReadReference(text, open, markerCount, reference) ||
            !replace(reference, text.substr(open, reference.m_Close - open + 1), built)) {
            result = 0;
            break;
        }
        position = reference.m_Close + 1;
    }
    out.swap(built);
    return result;
}

// The quantity a letter names: F, S, C (the X members for a result along X,
// else the Y members), L, and X and Y (m_CenterX and m_CenterY whatever the
// direction); case matters. 0 for any other letter.
int MarkerQuantity(const CResultMarker& marker, char letter, double& value) noexcept;
// True for the letters MarkerQuantity knows.
bool IsQuantityLetter(char letter) noexcept;

// Replaces every reference by its marker quantity with six decimals ("%lf");
// a reference with another letter stays as written. 1 on success; 0 for a
// malformed reference, one naming no marker result, or a quantity that is
// not finite (it would enter the expression as "inf" or "nan"). On failure
// `resolved` holds the text built up to the failing reference.
int ResolveFormulation(const CString& formulation, const std::vector<CResultMarker>& markers,
                       CString& resolved);

// The readable form: each reference becomes "<index>_First", "_Second",
// "_Center", "_Length", "_CenterX" or "_CenterY", the index counted from 0;
// references are checked against the recipe's markers. 1 when every reference is well formed and
// in range, else 0; a null recipe gives 0 and leaves `readable` untouched.
int CheckFormulation(const CString& formulation, CString& readable,
                     const CRecipeTriangle* recipe);

}  // namespace edgetriangle::formula
