/*
 * Instantiates the strip transform with two lanes, the doubles one SSE2 register holds.
 */
#include "edgetriangle/imagelib/FftKernels.h"

namespace edgetriangle::imagelib::fft::detail {

void ForwardSse2(const Plan& plan, double* re, double* im, int strips, double* scratch) noexcept
{
    ForwardStrips<2>(plan, re, im, strips, scratch);
}

}  // namespace edgetriangle::imagelib::fft::detail
