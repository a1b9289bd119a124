#include "edgetriangle/toolbox/NeighbourhoodOps.h"

#include "edgetriangle/framework/CpuDispatch.h"
#include "edgetriangle/toolbox/RasterKernels.h"

namespace edgetriangle::toolbox {

namespace {

detail::NeighbourhoodKernel PickSobelEdge() noexcept
{
    return framework::PickKernel(EDGETRIANGLE_KERNELS(detail::SobelEdgeScalar, detail::SobelEdgeSse2, detail::SobelEdgeAvx2));
}

}  // namespace

int SobelEdge(const unsigned char* source, unsigned char* destination, int width, int height)
{
    std::size_t count = 0;
    if (source == nullptr || destination == nullptr || !detail::RasterSize(width, height, count))
        return 0;
    if (width >= 3 && height >= 3) {
        // Set once, on the first raster that has an interior; later calls reuse the pointer.
        static const detail::NeighbourhoodKernel kernel = PickSobelEdge();
        kernel(source, destination, width, height);
    }
    // A raster under 3 either way is all frame, so it comes out entirely 0.
    detail::ZeroFrame(destination, width, height);
    return 1;
}

}  // namespace edgetriangle::toolbox
