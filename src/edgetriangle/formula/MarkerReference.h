#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "edgetriangle/Export.h"

// Marker references in formulation texts: "[%<number>_<letter>]", the
// number counted from 1.
namespace edgetriangle::formula {

struct CMarkerReference {
    std::size_t m_Close = 0;   // position of the closing bracket
    std::int64_t m_Index = 0;  // marker number minus 1
    char m_Letter = 0;         // the character right after the underscore
};

// Reads the reference whose "[" stands at `open`: 1 when a "]" follows, the
// token holds a percent sign with an underscore after it, and the index is
// below `markerCount`; else 0. The number converts like atoi (saturating),
// so a number of 0 or less, or one beyond int, names no marker.
EDGETRIANGLE_API int ReadReference(std::string_view text, std::size_t open, std::size_t markerCount,
                                   CMarkerReference& reference) noexcept;

}  // namespace edgetriangle::formula
