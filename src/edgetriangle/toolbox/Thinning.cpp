#include "edgetriangle/toolbox/Thinning.h"

#include <new>

#include "edgetriangle/toolbox/RasterKernels.h"

namespace edgetriangle::toolbox {

int Thinning(unsigned char* raster, int width, int height)
{
    ThinningScratch scratch;
    return Thinning(raster, width, height, scratch);
}

int Thinning(unsigned char* raster, int width, int height, ThinningScratch& scratch)
{
    std::size_t count = 0;
    if (raster == nullptr || !detail::RasterSize(width, height, count)) return 0;
    // Without interior pixels nothing can be removed.
    if (width < 3 || height < 3) return 1;
    try {
        detail::ThinningBitParallel(raster, width, height, scratch);
    } catch (const std::bad_alloc&) {
        return 0;  // the raster is only written after every allocation
    }
    return 1;
}

}  // namespace edgetriangle::toolbox
