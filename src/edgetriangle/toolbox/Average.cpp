#include "edgetriangle/toolbox/NeighbourhoodOps.h"

#include "edgetriangle/framework/CpuDispatch.h"
#include "edgetriangle/toolbox/RasterKernels.h"

namespace edgetriangle::toolbox {

namespace {

detail::NeighbourhoodKernel PickAverage() noexcept
{
    return framework::PickKernel(EDGETRIANGLE_KERNELS(detail::AverageScalar, detail::AverageSse2, detail::AverageAvx2));
}

}  // namespace

int Average(const unsigned char* source, unsigned char* destination, int width, int height)
{
    std::size_t count = 0;
    if (source == nullptr || destination == nullptr || !detail::RasterSize(width, height, count))
        return 0;
    if (width >= 3 && height >= 3) {
        static const detail::NeighbourhoodKernel kernel = PickAverage();
        kernel(source, destination, width, height);
    }
    // The interior rule is undefined on the first and last column; they
    // are copied like the first and last row.
    detail::CopyFrame(source, destination, width, height);
    return 1;
}

}  // namespace edgetriangle::toolbox
