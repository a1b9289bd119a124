/*
 * Instantiates the shared strip transform with a width of four for processors with AVX2.
 */
#include "edgetriangle/imagelib/FftKernels.h"

namespace edgetriangle::imagelib::fft::detail {

void ForwardAvx2(const Plan& plan, double* re, double* im, int strips, double* scratch) noexcept
{
    ForwardStrips<4>(plan, re, im, strips, scratch);
}

}  // namespace edgetriangle::imagelib::fft::detail
