/*
 * Selects each kernel's implementation: on x86-64 the HasAvx2 result decides between AVX2 and a
 * fallback, while other targets get the scalar code.
 */
#include "edgetriangle/imagelib/Fft.h"
#include "edgetriangle/imagelib/MatchingKernels.h"

namespace edgetriangle::imagelib::detail {

DotKernel PickDot() noexcept
{
#if defined(__x86_64__)
    // SSE2 belongs to the x86-64 baseline, so it needs no check.
    return fft::detail::HasAvx2() ? DotAvx2 : DotSse2;
#else
    return DotScalar;
#endif
}

ScoreRowKernel PickScoreRow() noexcept
{
#if defined(__x86_64__)
    return fft::detail::HasAvx2() ? ScoreRowAvx2 : ScoreRowSse2;
#else
    return ScoreRowScalar;
#endif
}

WindowRowKernel PickWindowRow() noexcept
{
#if defined(__x86_64__)
    return fft::detail::HasAvx2() ? WindowRowAvx2 : WindowRowSse2;
#else
    return WindowRowScalar;
#endif
}

ColumnsKernel PickColumns() noexcept
{
#if defined(__x86_64__)
    // This kernel has no SSE2 version.
    return fft::detail::HasAvx2() ? ColumnsAvx2 : ColumnsScalar;
#else
    return ColumnsScalar;
#endif
}

}  // namespace edgetriangle::imagelib::detail
