#pragma once

#include <cstdint>

namespace edgetriangle::edge {

// Width of a marker's band window: the next multiple of 4 strictly above
// the region's width (100 -> 104, 104 -> 108), so its rows need no padding.
// false for a region without width or height, and when the window's width
// or right end would not fit in an int.
constexpr bool MarkerWindowWidth(int left, int width, int height, int& windowWidth) noexcept
{
    if (width <= 0 || height <= 0) return false;
    const std::int64_t wide = static_cast<std::int64_t>(width) - width % 4 + 4;
    if (wide > INT32_MAX || static_cast<std::int64_t>(left) + wide > INT32_MAX) return false;
    windowWidth = static_cast<int>(wide);
    return true;
}

}  // namespace edgetriangle::edge
