#include "edgetriangle/imagelib/MatchingKernels.h"

#include "edgetriangle/framework/CpuDispatch.h"

namespace edgetriangle::imagelib::detail {

DotKernel PickDot() noexcept
{
    return framework::PickKernel(EDGETRIANGLE_KERNELS(DotScalar, DotSse2, DotAvx2));
}

ScoreRowKernel PickScoreRow() noexcept
{
    return framework::PickKernel(EDGETRIANGLE_KERNELS(ScoreRowScalar, ScoreRowSse2, ScoreRowAvx2));
}

WindowRowKernel PickWindowRow() noexcept
{
    return framework::PickKernel(EDGETRIANGLE_KERNELS(WindowRowScalar, WindowRowSse2, WindowRowAvx2));
}

ColumnsKernel PickColumns() noexcept
{
    return framework::PickKernel(EDGETRIANGLE_KERNELS(ColumnsScalar, ColumnsScalar, ColumnsAvx2));
}

ColumnsOverKernel PickColumnsOver() noexcept
{
    return framework::PickKernel(EDGETRIANGLE_KERNELS(ColumnsOverScalar, ColumnsOverScalar, ColumnsOverAvx2));
}

}  // namespace edgetriangle::imagelib::detail
