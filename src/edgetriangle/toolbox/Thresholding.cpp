#include "edgetriangle/toolbox/Thresholding.h"

#include <cstring>

#include "edgetriangle/framework/CpuDispatch.h"
#include "edgetriangle/toolbox/RasterKernels.h"

namespace edgetriangle::toolbox {

namespace {

detail::ThresholdKernel PickThresholding() noexcept
{
    return framework::PickKernel(EDGETRIANGLE_KERNELS(detail::ThresholdingScalar, detail::ThresholdingSse2, detail::ThresholdingAvx2));
}

}  // namespace

int Thresholding(unsigned char* raster, int width, int height, int threshold)
{
    std::size_t count = 0;
    if (raster == nullptr || !detail::RasterSize(width, height, count)) return 0;
    // The strict comparison taken in int: no 8-bit pixel exceeds 255 or
    // more, every pixel exceeds a negative level.
    if (threshold < 0) {
        std::memset(raster, 255, count);
    } else if (threshold >= 255) {
        std::memset(raster, 0, count);
    } else {
        static const detail::ThresholdKernel kernel = PickThresholding();
        kernel(raster, count, static_cast<unsigned char>(threshold));
    }
    return 1;
}

}  // namespace edgetriangle::toolbox
