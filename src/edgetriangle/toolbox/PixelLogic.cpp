#include "edgetriangle/toolbox/PixelLogic.h"

#include "edgetriangle/toolbox/RasterKernels.h"

namespace edgetriangle::toolbox {

namespace {

int RunLogic(detail::LogicKernel kernel, const unsigned char* first, const unsigned char* second,
             unsigned char* destination, int width, int height) noexcept
{
    std::size_t count = 0;
    // Nothing is written unless the three pointers and the size pass; count is filled in by the
    // size check.
    if (first == nullptr || second == nullptr || destination == nullptr ||
        !detail::RasterSize(width, height, count))
        return 0;
    kernel(first, second, destination, count);
    return 1;
}

}  // namespace

int LogicOr(const unsigned char* first, const unsigned char* second, unsigned char* destination,
            int width, int height)
{
    static const detail::LogicKernel kernel = framework::PickKernel(
        EDGETRIANGLE_KERNELS(detail::LogicOrScalar, detail::LogicOrSse2, detail::LogicOrAvx2));
    return RunLogic(kernel, first, second, destination, width, height);
}

int LogicAnd(const unsigned char* first, const unsigned char* second, unsigned char* destination,
             int width, int height)
{
    static const detail::LogicKernel kernel = framework::PickKernel(
        EDGETRIANGLE_KERNELS(detail::LogicAndScalar, detail::LogicAndSse2, detail::LogicAndAvx2));
    return RunLogic(kernel, first, second, destination, width, height);
}

int LogicXor(const unsigned char* first, const unsigned char* second, unsigned char* destination,
             int width, int height)
{
    static const detail::LogicKernel kernel = framework::PickKernel(
        EDGETRIANGLE_KERNELS(detail::LogicXorScalar, detail::LogicXorSse2, detail::LogicXorAvx2));
    return RunLogic(kernel, first, second, destination, width, height);
}

}  // namespace edgetriangle::toolbox
