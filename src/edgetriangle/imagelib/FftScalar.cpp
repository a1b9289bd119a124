/*
 * Instantiates the strip transform with one lane, so the butterflies work on plain doubles.
 */
#include "edgetriangle/imagelib/FftKernels.h"

namespace edgetriangle::imagelib::fft::detail {

void ForwardScalar(const Plan& plan, double* re, double* im, int strips, double* scratch) noexcept
{
    ForwardStrips<1>(plan, re, im, strips, scratch);
}

}  // namespace edgetriangle::imagelib::fft::detail
