#include "edgetriangle/imagelib/PartSampling.h"

#include "edgetriangle/framework/CpuDispatch.h"

namespace edgetriangle::imagelib::detail {

void SampleRow(const unsigned char* s, std::int64_t ss, const PartMap& map, int u0, int step, int v, int count,
               double* out) noexcept
{
    static const SampleRowU8Kernel kernel = framework::PickKernel<SampleRowU8Kernel>(
        EDGETRIANGLE_KERNELS(SampleRowScalar, SampleRowSse2, SampleRowAvx2));
    kernel(s, ss, map, u0, step, v, count, out);
}

void SampleRow(const float* s, std::int64_t ss, const PartMap& map, int u0, int step, int v, int count,
               double* out) noexcept
{
    static const SampleRowF32Kernel kernel = framework::PickKernel<SampleRowF32Kernel>(
        EDGETRIANGLE_KERNELS(SampleRowScalar, SampleRowSse2, SampleRowAvx2));
    kernel(s, ss, map, u0, step, v, count, out);
}

}  // namespace edgetriangle::imagelib::detail
