#include "edgetriangle/imagelib/SmoothRows.h"

#include "edgetriangle/framework/CpuDispatch.h"

namespace edgetriangle::imagelib::detail {

void SmoothAcross(const unsigned char* row, int rowWidth, std::int64_t left, int count, const float* taps, int r,
                  float* out) noexcept
{
    static const SmoothAcrossKernel kernel = framework::PickKernel<SmoothAcrossKernel>(
        EDGETRIANGLE_KERNELS(SmoothAcrossScalar, SmoothAcrossSse2, SmoothAcrossAvx2));
    kernel(row, rowWidth, left, count, taps, r, out);
}

void SmoothDown(const float* first, std::int64_t stride, int count, const float* taps, int r, float* out) noexcept
{
    static const SmoothDownKernel kernel = framework::PickKernel<SmoothDownKernel>(
        EDGETRIANGLE_KERNELS(SmoothDownScalar, SmoothDownSse2, SmoothDownAvx2));
    kernel(first, stride, count, taps, r, out);
}

}  // namespace edgetriangle::imagelib::detail
