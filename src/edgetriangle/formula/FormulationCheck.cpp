/*
 * Produces a readable form of a formulation by replacing marker references with an index and a
 * quantity name. It needs only the number of markers in the recipe, not measured results.
 */
#include "edgetriangle/formula/ReferenceResolver.h"

#include "edgetriangle/framework/NumberText.h"

namespace edgetriangle::formula {
namespace {

// Null marks a letter without a name; the caller then copies the reference unchanged.
const char* QuantityName(char letter) noexcept
{
    switch (letter) {
    case 'F': return "_First";
    case 'S': return "_Second";
    case 'C': return "_Center";
    case 'L': return "_Length";
    case 'X': return "_CenterX";
    case 'Y': return "_CenterY";
    default: return nullptr;
    }
}

}  // namespace

int CheckFormulation(const CString& formulation, CString& readable,
                     const CRecipeTriangle* recipe)
{
    if (recipe == nullptr) return 0;
    return RewriteReferences(formulation, recipe->m_RecipeMarker.size(), readable,
                             [](const CMarkerReference& reference, std::string_view token, CString& out) {
                                 if (const char* name = QuantityName(reference.m_Letter)) {
                                     // The index is zero-based here, one below the number in the
                                     // text: "[%3_L]" becomes "2_Length".
                                     out += framework::FormatInt(reference.m_Index);
                                     out += name;
                                 } else {
                                     out.append(token);
                                 }
                                 return true;
                             });
}

}  // namespace edgetriangle::formula
