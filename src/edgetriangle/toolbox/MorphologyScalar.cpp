/*
 * Computes the 3x3 AND and OR one pixel at a time, either over a whole interior or over a column
 * range that the vector kernels leave to it.
 */
#include "edgetriangle/toolbox/RasterKernels.h"

namespace edgetriangle::toolbox::detail {

void ErodeRowScalar(const unsigned char* t, const unsigned char* m, const unsigned char* b,
                    unsigned char* d, int from, int to) noexcept
{
    // Reads columns x - 1 and x + 1, so from must be at least 1 and to at most width - 1. The AND
    // is bitwise, not a minimum: 128 and 127 give 0.
    for (int x = from; x < to; ++x)
        d[x] = t[x - 1] & t[x] & t[x + 1] & m[x - 1] & m[x] & m[x + 1] & b[x - 1] & b[x] & b[x + 1];
}

void DilateRowScalar(const unsigned char* t, const unsigned char* m, const unsigned char* b,
                     unsigned char* d, int from, int to) noexcept
{
    for (int x = from; x < to; ++x)
        d[x] = t[x - 1] | t[x] | t[x + 1] | m[x - 1] | m[x] | m[x + 1] | b[x - 1] | b[x] | b[x + 1];
}

void ErodeScalar(const unsigned char* source, unsigned char* destination, int width,
                 int height) noexcept
{
    for (int y = 1; y + 1 < height; ++y) {
        const unsigned char* m = source + static_cast<std::ptrdiff_t>(y) * width;
        // m - source is the row's byte offset, reused for the destination because both rasters
        // have the same row length. Writing in place would feed finished pixels into the next row.
        ErodeRowScalar(m - width, m, m + width, destination + (m - source), 1, width - 1);
    }
}

void DilateScalar(const unsigned char* source, unsigned char* destination, int width,
                  int height) noexcept
{
    for (int y = 1; y + 1 < height; ++y) {
        const unsigned char* m = source + static_cast<std::ptrdiff_t>(y) * width;
        DilateRowScalar(m - width, m, m + width, destination + (m - source), 1, width - 1);
    }
}

}  // namespace edgetriangle::toolbox::detail
