/*
 * Portable per-byte thresholding loop, which the vector kernels also call for leftover bytes; a
 * zero count writes nothing.
 */
#include "edgetriangle/toolbox/RasterKernels.h"

namespace edgetriangle::toolbox::detail {

void ThresholdingScalar(unsigned char* raster, std::size_t count, unsigned char threshold) noexcept
{
    for (std::size_t i = 0; i < count; ++i) raster[i] = raster[i] > threshold ? 255 : 0;
}

}  // namespace edgetriangle::toolbox::detail
