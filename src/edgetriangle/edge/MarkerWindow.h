#pragma once

#include <cstdint>

#include "edgetriangle/Export.h"
#include "edgetriangle/framework/Rect.h"
#include "edgetriangle/records/RecipeMarker.h"

namespace edgetriangle::edge {

// Width of a marker's band window: the next multiple of 4 strictly above
// the region's width (100 -> 104, 104 -> 108), so its rows need no padding.
// The window may reach up to 4 columns past the image's right edge; the
// region itself must lie inside the image. false for a region without
// width or height, one not inside the image, or a window whose width or
// right end would not fit in an int.
constexpr bool MarkerWindowWidth(int left, int top, int width, int height, int imageWidth,
                                 int imageHeight, int& windowWidth) noexcept
{
    if (width <= 0 || height <= 0 || left < 0 || top < 0) return false;
    if (std::int64_t{left} + width > imageWidth || std::int64_t{top} + height > imageHeight)
        return false;
    const std::int64_t wide = std::int64_t{width} - width % 4 + 4;
    if (wide > INT32_MAX || std::int64_t{left} + wide > INT32_MAX) return false;
    windowWidth = static_cast<int>(wide);
    return true;
}

// The region a marker really measures in an image of the given size: its
// region, MarkerWindowWidth columns wide. false, with `window` untouched,
// where MarkerWindowWidth is false.
EDGETRIANGLE_API bool MarkerWindow(const CRecipeMarker& marker, int imageWidth, int imageHeight,
                                   CRect& window) noexcept;

}  // namespace edgetriangle::edge
