#pragma once

#include <cstddef>
#include <vector>

#include "edgetriangle/framework/CpuDispatch.h"

// Batched complex FFT, in double or single precision, for the correlation
// behind template matching. Data are split planes (real parts and imaginary parts
// apart) of strips: kStrip transforms of length n stored as n rows of
// kStrip lanes, element k of lane l at k * kStrip + l, one strip after the
// other. The vector lanes go across transforms, so every butterfly is a
// plain element-wise operation on rows, and a strip is one contiguous block.
namespace edgetriangle::imagelib::fft {

// Transforms per strip.
constexpr int kStrip = 8;

template <class Real>
struct Stage {
    int radix = 0;
    int n = 0;  // sub-transform length on entry
    int s = 0;  // element stride of the sub-transforms on entry
    // w^(j p) for p in [0, n / radix), j in [1, radix), at p * (radix - 1) + j - 1.
    std::vector<Real> twiddleRe;
    std::vector<Real> twiddleIm;
};

// Stockham decomposition of one length into radix 8, 4, 2, 3 and 5 stages.
template <class Real>
class BasicPlan {
public:
    // false (plan empty) unless length >= 1 has no prime factor above 5.
    bool Build(int length);
    int Length() const noexcept { return m_Length; }
    const std::vector<Stage<Real>>& Stages() const noexcept { return m_Stages; }
    // Elements of scratch that Forward needs.
    std::size_t ScratchSize() const noexcept;

private:
    int m_Length = 0;
    std::vector<Stage<Real>> m_Stages;
};

using Plan = BasicPlan<double>;
using SinglePlan = BasicPlan<float>;

// In place, the unnormalised forward DFT (exponent -2 pi i jk / n) of the
// strips * kStrip transforms of the strips at re and im (n * kStrip
// elements each). The inverse is the forward transform with the planes
// swapped.
void Forward(const Plan& plan, double* re, double* im, int strips, double* scratch) noexcept;
void Forward(const SinglePlan& plan, float* re, float* im, int strips, float* scratch) noexcept;
// The same where only elements k < rows of each transform are read: the
// others may be left unfinished.
void Forward(const Plan& plan, double* re, double* im, int strips, double* scratch, int rows) noexcept;
void Forward(const SinglePlan& plan, float* re, float* im, int strips, float* scratch, int rows) noexcept;

// True when n >= 1 has no prime factor above 5.
bool IsSmooth(int n) noexcept;
// The cheapest even smooth length of at least n (n >= 1), or 0 above 2^30.
int SmoothLength(int n) noexcept;

namespace detail {

using StripKernel = void (*)(const Plan& plan, double* re, double* im, int strips,
                             double* scratch) noexcept;

template <class Real>
using RowsKernel = void (*)(const BasicPlan<Real>& plan, Real* re, Real* im, int strips, Real* scratch,
                            int rows) noexcept;

void ForwardScalar(const Plan&, double*, double*, int, double*) noexcept;
void ForwardRowsScalar(const Plan&, double*, double*, int, double*, int) noexcept;
void ForwardRowsScalar(const SinglePlan&, float*, float*, int, float*, int) noexcept;
#if defined(__x86_64__)
void ForwardSse2(const Plan&, double*, double*, int, double*) noexcept;
void ForwardRowsSse2(const Plan&, double*, double*, int, double*, int) noexcept;
void ForwardRowsSse2(const SinglePlan&, float*, float*, int, float*, int) noexcept;
void ForwardAvx2(const Plan&, double*, double*, int, double*) noexcept;
void ForwardRowsAvx2(const Plan&, double*, double*, int, double*, int) noexcept;
void ForwardRowsAvx2(const SinglePlan&, float*, float*, int, float*, int) noexcept;
#endif
using framework::HasAvx2;

}  // namespace detail

}  // namespace edgetriangle::imagelib::fft
