/*
 * Multiplies bytes pairwise and sums in 64 bits, also finishing the tails the vector versions
 * leave.
 */
#include "edgetriangle/imagelib/MatchingKernels.h"

namespace edgetriangle::imagelib::detail {

std::int64_t DotScalar(const unsigned char* a, const unsigned char* b, int count) noexcept
{
    std::int64_t sum = 0;
    for (int i = 0; i < count; ++i) sum += static_cast<std::int64_t>(a[i]) * b[i];
    return sum;
}

}  // namespace edgetriangle::imagelib::detail
