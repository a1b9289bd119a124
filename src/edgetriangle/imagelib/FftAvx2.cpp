#include "edgetriangle/imagelib/FftKernels.h"

namespace edgetriangle::imagelib::fft::detail {

void ForwardAvx2(const Plan& plan, double* re, double* im, std::ptrdiff_t stride, int strips,
                 double* scratch) noexcept
{
    ForwardStrips<4>(plan, re, im, stride, strips, scratch);
}

}  // namespace edgetriangle::imagelib::fft::detail
