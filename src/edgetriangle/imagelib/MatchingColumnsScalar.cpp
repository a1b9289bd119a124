#include "edgetriangle/imagelib/MatchingKernels.h"

namespace edgetriangle::imagelib::detail {

void ColumnsScalar(std::int64_t* sums, std::int64_t* squares, const unsigned char* add,
                   const unsigned char* remove, int width) noexcept
{
    for (int x = 0; x < width; ++x) {
        // A null remove row subtracts zeros, so sums only grow.
        const std::int64_t a = add[x], r = remove != nullptr ? remove[x] : 0;
        sums[x] += a - r;
        squares[x] += a * a - r * r;
    }
}

void ColumnsOverScalar(std::int64_t* sums, std::int64_t* squares, const unsigned char* first,
                       std::ptrdiff_t stride, int rows, int width) noexcept
{
    for (int x = 0; x < width; ++x) {
        std::int64_t s = 0, q = 0;
        for (int y = 0; y < rows; ++y) {
            const std::int64_t v = first[y * stride + x];
            s += v;
            q += v * v;
        }
        sums[x] = s;
        squares[x] = q;
    }
}

}  // namespace edgetriangle::imagelib::detail
