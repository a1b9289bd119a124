/*
 * Updates per-column running sums of bytes and their squares in one pass.
 */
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

}  // namespace edgetriangle::imagelib::detail
