#include "edgetriangle/toolbox/NeighbourhoodOps.h"

#include "edgetriangle/framework/CpuDispatch.h"
#include "edgetriangle/toolbox/RasterKernels.h"

namespace edgetriangle::toolbox {

namespace {

detail::NeighbourhoodKernel PickErode() noexcept
{
    return framework::PickKernel(EDGETRIANGLE_KERNELS(detail::ErodeScalar, detail::ErodeSse2, detail::ErodeAvx2));
}

detail::NeighbourhoodKernel PickDilate() noexcept
{
    return framework::PickKernel(EDGETRIANGLE_KERNELS(detail::DilateScalar, detail::DilateSse2, detail::DilateAvx2));
}

}  // namespace

int Erode(const unsigned char* source, unsigned char* destination, int width, int height)
{
    std::size_t count = 0;
    if (source == nullptr || destination == nullptr || !detail::RasterSize(width, height, count))
        return 0;
    if (width >= 3 && height >= 3) {
        // Initialised on the first call that has an interior, so the processor is queried once;
        // C++ makes this initialisation thread-safe.
        static const detail::NeighbourhoodKernel kernel = PickErode();
        kernel(source, destination, width, height);
    }
    detail::ZeroFrame(destination, width, height);
    return 1;
}

int Dilate(const unsigned char* source, unsigned char* destination, int width, int height)
{
    std::size_t count = 0;
    if (source == nullptr || destination == nullptr || !detail::RasterSize(width, height, count))
        return 0;
    if (width >= 3 && height >= 3) {
        static const detail::NeighbourhoodKernel kernel = PickDilate();
        kernel(source, destination, width, height);
    }
    // Comes after the kernel and also covers sizes below 3, where no kernel ran: a 2 x 5 raster is
    // frame throughout.
    detail::ZeroFrame(destination, width, height);
    return 1;
}

}  // namespace edgetriangle::toolbox
