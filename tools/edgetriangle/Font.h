#pragma once

#include <cstdint>

namespace edgetriangle::tool {

// Seven rows of a 5-pixel-wide glyph, bit 4 leftmost. Lower case is drawn
// as upper case; characters without a glyph as a box.
const std::uint8_t* Glyph(char c);

}  // namespace edgetriangle::tool
