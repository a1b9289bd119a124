#include "edgetriangle/formula/ReferenceResolver.h"

#include "edgetriangle/framework/NumberText.h"

namespace edgetriangle::formula {
namespace {

const char* QuantityName(char letter) noexcept
{
    switch (letter) {
    case 'F': return "_First";
    case 'S': return "_Second";
    case 'C': return "_Center";
    case 'L': return "_Length";
    default: return nullptr;
    }
}

}  // namespace

int CheckFormulation(const CString& formulation, CString& readable,
                     const CRecipeTriangle* recipe)
{
    if (recipe == nullptr) return 0;
    readable.clear();
    const std::string_view text(formulation);
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t open = text.find('[', position);
        if (open == std::string_view::npos) {
            readable.append(text.substr(position));
            break;
        }
        readable.append(text.substr(position, open - position));
        CMarkerReference reference;
        if (!ReadReference(text, open, recipe->m_RecipeMarker.size(), reference)) return 0;
        if (const char* name = QuantityName(reference.m_Letter)) {
            readable += framework::FormatInt(reference.m_Index);
            readable += name;
        } else {
            readable.append(text.substr(open, reference.m_Close - open + 1));
        }
        position = reference.m_Close + 1;
    }
    return 1;
}

}  // namespace edgetriangle::formula
