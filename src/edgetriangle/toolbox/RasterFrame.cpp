/*
 * Writes the outermost rows and columns of a packed raster, as 0 or as the source's pixels, and
 * leaves the interior alone, so it can run before or after an interior kernel.
 */
#include <cstring>

#include "edgetriangle/toolbox/RasterKernels.h"

namespace edgetriangle::toolbox::detail {

void ZeroFrame(unsigned char* destination, int width, int height) noexcept
{
    // Past this check height - 1 is not negative, so the offset of the last row cannot wrap round.
    if (width <= 0 || height <= 0) return;
    const std::size_t w = static_cast<std::size_t>(width);
    std::memset(destination, 0, w);
    // With height 1 this is the first row again.
    std::memset(destination + (height - 1) * w, 0, w);
    for (int y = 1; y + 1 < height; ++y) {
        destination[y * w] = 0;
        destination[y * w + w - 1] = 0;
    }
}

void CopyFrame(const unsigned char* source, unsigned char* destination, int width,
               int height) noexcept
{
    if (width <= 0 || height <= 0) return;
    const std::size_t w = static_cast<std::size_t>(width);
    std::memcpy(destination, source, w);
    std::memcpy(destination + (height - 1) * w, source + (height - 1) * w, w);
    for (int y = 1; y + 1 < height; ++y) {
        destination[y * w] = source[y * w];
        destination[y * w + w - 1] = source[y * w + w - 1];
    }
}

}  // namespace edgetriangle::toolbox::detail
