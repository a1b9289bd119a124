/*
 * Applies OR, AND or XOR to two equally sized byte rasters. Each public function picks its kernel
 * once and passes it to a shared runner, which checks the arguments and treats the raster as one
 * flat run of width * height bytes. Rows need no separate handling because they have no padding.
 */
#include "edgetriangle/toolbox/PixelLogic.h"

#include "edgetriangle/toolbox/RasterKernels.h"

namespace edgetriangle::toolbox {

namespace {

#if defined(__x86_64__)
// The third parameter is unnamed because SSE2 is part of x86-64, so the scalar kernel is never
// chosen here; it is accepted to match the macro's argument list.
detail::LogicKernel PickLogic(detail::LogicKernel avx2, detail::LogicKernel sse2,
                              detail::LogicKernel) noexcept
{
    return detail::HasAvx2() ? avx2 : sse2;
}
#else
detail::LogicKernel PickLogic(detail::LogicKernel scalar) noexcept
{
    return scalar;
}
#endif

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

#if defined(__x86_64__)
// Expands to a comma-separated argument list: LogicOr becomes detail::LogicOrAvx2,
// detail::LogicOrSse2, detail::LogicOrScalar.
#define ET_LOGIC_KERNELS(name) detail::name##Avx2, detail::name##Sse2, detail::name##Scalar
#else
#define ET_LOGIC_KERNELS(name) detail::name##Scalar
#endif

int LogicOr(const unsigned char* first, const unsigned char* second, unsigned char* destination,
            int width, int height)
{
    // Chosen on the first call, even if that call's arguments are then rejected.
    static const detail::LogicKernel kernel = PickLogic(ET_LOGIC_KERNELS(LogicOr));
    return RunLogic(kernel, first, second, destination, width, height);
}

int LogicAnd(const unsigned char* first, const unsigned char* second, unsigned char* destination,
             int width, int height)
{
    static const detail::LogicKernel kernel = PickLogic(ET_LOGIC_KERNELS(LogicAnd));
    return RunLogic(kernel, first, second, destination, width, height);
}

int LogicXor(const unsigned char* first, const unsigned char* second, unsigned char* destination,
             int width, int height)
{
    static const detail::LogicKernel kernel = PickLogic(ET_LOGIC_KERNELS(LogicXor));
    return RunLogic(kernel, first, second, destination, width, height);
}

#undef ET_LOGIC_KERNELS

}  // namespace edgetriangle::toolbox
