#include "edgetriangle/imagelib/FftKernels.h"

namespace edgetriangle::imagelib::fft::detail {

void ForwardSse2(const Plan& plan, double* re, double* im, int strips, double* scratch) noexcept
{
    ForwardStrips<double, 2>(plan, re, im, strips, scratch, plan.Length());
}

void ForwardRowsSse2(const Plan& plan, double* re, double* im, int strips, double* scratch, int rows) noexcept
{
    ForwardStrips<double, 2>(plan, re, im, strips, scratch, rows);
}

void ForwardRowsSse2(const SinglePlan& plan, float* re, float* im, int strips, float* scratch, int rows) noexcept
{
    ForwardStrips<float, 4>(plan, re, im, strips, scratch, rows);
}

}  // namespace edgetriangle::imagelib::fft::detail
