/*
 * Portable form of the 3x3 filter; its row function also serves the SSE2 and AVX2 versions.
 */
#include "edgetriangle/toolbox/RasterKernels.h"

namespace edgetriangle::toolbox::detail {

void AverageRowScalar(const unsigned char* t, const unsigned char* m, const unsigned char* b,
                      unsigned char* d, int from, int to) noexcept
{
    // Needs from >= 1 and to <= width - 1, because x - 1 and x + 1 are read.
    for (int x = from; x < to; ++x) {
        const int sum =
            t[x - 1] + t[x] + t[x + 1] + m[x - 1] + m[x] + m[x + 1] + b[x - 1] + b[x] + b[x + 1];
        // Nine pixels of 100 give 900 >> 3 = 112; nine of 255 give 286, hence the limit.
        const int value = sum >> 3;
        d[x] = static_cast<unsigned char>(value > 255 ? 255 : value);
    }
}

void AverageScalar(const unsigned char* source, unsigned char* destination, int width,
                   int height) noexcept
{
    for (int y = 1; y + 1 < height; ++y) {
        const unsigned char* m = source + static_cast<std::ptrdiff_t>(y) * width;
        AverageRowScalar(m - width, m, m + width, destination + (m - source), 1, width - 1);
    }
}

}  // namespace edgetriangle::toolbox::detail
