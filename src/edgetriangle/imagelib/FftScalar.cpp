#include "edgetriangle/imagelib/FftKernels.h"

namespace edgetriangle::imagelib::fft::detail {

void ForwardScalar(const Plan& plan, double* re, double* im, int strips, double* scratch) noexcept
{
    ForwardStrips<double, 1>(plan, re, im, strips, scratch, plan.Length());
}

void ForwardRowsScalar(const Plan& plan, double* re, double* im, int strips, double* scratch, int rows) noexcept
{
    ForwardStrips<double, 1>(plan, re, im, strips, scratch, rows);
}

void ForwardRowsScalar(const SinglePlan& plan, float* re, float* im, int strips, float* scratch, int rows) noexcept
{
    ForwardStrips<float, 1>(plan, re, im, strips, scratch, rows);
}

}  // namespace edgetriangle::imagelib::fft::detail
