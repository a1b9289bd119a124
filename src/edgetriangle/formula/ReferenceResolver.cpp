#include "edgetriangle/formula/ReferenceResolver.h"

#include <cmath>

#include "edgetriangle/framework/NumberText.h"

namespace edgetriangle::formula {

int ReadReference(std::string_view text, std::size_t open, std::size_t markerCount,
                  CMarkerReference& reference) noexcept
{
    const std::size_t close = text.find(']', open + 1);
    if (close == std::string_view::npos) return 0;
    const std::string_view token = text.substr(open, close - open + 1);
    const std::size_t percent = token.find('%');
    if (percent == std::string_view::npos) return 0;
    const std::size_t underscore = token.find('_', percent + 1);
    if (underscore == std::string_view::npos) return 0;
    // Numbers in the text start at 1: "%3" becomes index 2 and needs at least three markers, while
    // "%0" becomes -1 and is refused below.
    const std::int64_t index =
        static_cast<std::int64_t>(
            framework::ParseInt(token.substr(percent + 1, underscore - percent - 1))) - 1;
    if (index < 0 || static_cast<std::uint64_t>(index) >= markerCount) return 0;
    reference.m_Close = close;
    reference.m_Index = index;
    reference.m_Letter = token[underscore + 1];  // the "]" at the latest
    return 1;
}

int MarkerQuantity(const CResultMarker& marker, char letter, double& value) noexcept
{
    // F, S and C follow the marker's direction, with Y used for anything but 1; L, X and Y ignore
    // it.
    const bool alongX = marker.m_Direction == 1;
    switch (letter) {
    case 'F': value = alongX ? marker.m_FirstX : marker.m_FirstY; return 1;
    case 'S': value = alongX ? marker.m_SecondX : marker.m_SecondY; return 1;
    case 'C': value = alongX ? marker.m_CenterX : marker.m_CenterY; return 1;
    case 'L': value = marker.m_Length; return 1;
    case 'X': value = marker.m_CenterX; return 1;
    case 'Y': value = marker.m_CenterY; return 1;
    default: return 0;
    }
}

bool IsQuantityLetter(char letter) noexcept
{
    double value = 0.0;
    return MarkerQuantity(CResultMarker(), letter, value) == 1;
}

int ResolveFormulation(const CString& formulation, const std::vector<CResultMarker>& markers,
                       CString& resolved)
{
    return RewriteReferences(formulation, markers.size(), resolved,
                             [&](const CMarkerReference& reference, std::string_view token, CString& out) {
                                 double value = 0.0;
                                 if (!MarkerQuantity(markers[static_cast<std::size_t>(reference.m_Index)],
                                                     reference.m_Letter, value)) {
                                     // A reference with an unknown letter stays in the text, where
                                     // its "[" starts no token for the parser.
                                     out.append(token);
                                     return true;
                                 }
                                 // The parser has no notation for infinity or NaN.
                                 if (!std::isfinite(value)) return false;
                                 // Values enter the formula rounded to six decimals. A negative
                                 // one is fine behind a minus, since "3--2.5" parses the second
                                 // sign as unary.
                                 out += framework::FormatFixed(value, 6);
                                 return true;
                             });
}

}  // namespace edgetriangle::formula
