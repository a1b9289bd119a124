/*
 * Computes the signed Sobel response one pixel at a time, for whole rasters or for a column range
 * of one row.
 */
#include "edgetriangle/toolbox/RasterKernels.h"

namespace edgetriangle::toolbox::detail {

void SobelSignedRowScalar(const unsigned char* t, const unsigned char* m, const unsigned char* b,
                          unsigned char* d, int from, int to) noexcept
{
    for (int x = from; x < to; ++x) {
        const int gx = (t[x + 1] + 2 * m[x + 1] + b[x + 1]) - (t[x - 1] + 2 * m[x - 1] + b[x - 1]);
        const int gy = (b[x - 1] + 2 * b[x] + b[x + 1]) - (t[x - 1] + 2 * t[x] + t[x + 1]);
        // The halving is exact, as gx + gy is always even. With top left, top centre and middle
        // left at 10 and the rest 0, gx is -20, gy is -40 and the sample is 30.
        StoreSample16(d + 2 * static_cast<std::ptrdiff_t>(x), -(gx + gy) / 2);
    }
}

void SobelSignedScalar(const unsigned char* source, std::ptrdiff_t sourceStride,
                       unsigned char* target, std::ptrdiff_t targetStride, int width,
                       int height) noexcept
{
    for (int y = 1; y + 1 < height; ++y) {
        const unsigned char* m = source + y * sourceStride;
        SobelSignedRowScalar(m - sourceStride, m, m + sourceStride, target + y * targetStride, 1,
                             width - 1);
    }
}

}  // namespace edgetriangle::toolbox::detail
