#include "edgetriangle/imagelib/Fft.h"

#include <cmath>
#include <numbers>

#include "edgetriangle/framework/CpuDispatch.h"

namespace edgetriangle::imagelib::fft {

namespace {

// Relative work per element of a stage, for choosing padded lengths.
double StageCost(int radix) noexcept
{
    switch (radix) {
    case 8: return 1.25;
    case 4: return 1.0;
    case 2: return 0.7;
    case 3: return 0.9;
    default: return 1.3;
    }
}

// The radices of n in stage order, or false when n is not smooth.
template <class Visit>
bool Factor(int n, Visit&& visit)
{
    if (n < 1) return false;
    while (n % 8 == 0) {
        visit(8);
        n /= 8;
    }
    while (n % 4 == 0) {
        visit(4);
        n /= 4;
    }
    if (n % 2 == 0) {
        visit(2);
        n /= 2;
    }
    while (n % 3 == 0) {
        visit(3);
        n /= 3;
    }
    while (n % 5 == 0) {
        visit(5);
        n /= 5;
    }
    return n == 1;
}

template <class Real>
detail::RowsKernel<Real> PickKernel() noexcept
{
    const detail::RowsKernel<Real> scalar = detail::ForwardRowsScalar;
#if defined(__x86_64__)
    const detail::RowsKernel<Real> sse2 = detail::ForwardRowsSse2;
    const detail::RowsKernel<Real> avx2 = detail::ForwardRowsAvx2;
#endif
    return framework::PickKernel(EDGETRIANGLE_KERNELS(scalar, sse2, avx2));
}

}  // namespace

bool IsSmooth(int n) noexcept
{
    return Factor(n, [](int) {});
}

int SmoothLength(int n) noexcept
{
    if (n < 1) n = 1;
    if (n > (1 << 30)) return 0;
    // Every even smooth length from n up to twice its power of two is a
    // candidate; there are few, so they are listed directly.
    long long limit = 2;
    while (limit < n) limit *= 2;
    // The limit is itself a power of two not below n, so a candidate always exists. The shortest
    // need not win: for n = 250, 250 = 2 * 5 * 5 * 5 costs 250 * 4.6 = 1150, while 256 with four
    // radix-4 stages costs 256 * 4 = 1024 and is returned.
    int best = 0;
    double bestCost = 0.0;
    for (long long p5 = 1; p5 <= limit; p5 *= 5)
        for (long long p3 = p5; p3 <= limit; p3 *= 3)
            for (long long m = p3; m <= limit; m *= 2) {
                if (m < n || (m & 1) != 0) continue;
                double cost = 0.0;
                Factor(static_cast<int>(m), [&](int r) { cost += StageCost(r); });
                cost *= static_cast<double>(m);
                if (best == 0 || cost < bestCost || (cost == bestCost && m < best)) {
                    best = static_cast<int>(m);
                    bestCost = cost;
                }
            }
    return best;
}

template <class Real>
bool BasicPlan<Real>::Build(int length)
{
    m_Length = 0;
    m_Stages.clear();
    std::vector<int> radices;
    if (!Factor(length, [&](int r) { radices.push_back(r); })) return false;
    int n = length;
    int s = 1;
    for (const int r : radices) {
        Stage<Real> st;
        st.radix = r;
        st.n = n;
        st.s = s;
        const int m = n / r;
        st.twiddleRe.resize(static_cast<std::size_t>(m) * (r - 1));
        st.twiddleIm.resize(st.twiddleRe.size());
        for (int p = 0; p < m; ++p)
            for (int j = 1; j < r; ++j) {
                // Reduced before scaling, so large lengths keep full accuracy.
                const long long k = static_cast<long long>(j) * p % n;
                const double angle = -2.0 * std::numbers::pi * static_cast<double>(k) / n;
                const std::size_t at = static_cast<std::size_t>(p) * (r - 1) + (j - 1);
                st.twiddleRe[at] = static_cast<Real>(std::cos(angle));
                st.twiddleIm[at] = static_cast<Real>(std::sin(angle));
            }
        m_Stages.push_back(std::move(st));
        n = m;
        s *= r;
    }
    m_Length = length;
    return true;
}

template <class Real>
std::size_t BasicPlan<Real>::ScratchSize() const noexcept
{
    return 4 * static_cast<std::size_t>(m_Length) * kStrip;
}

template class BasicPlan<double>;
template class BasicPlan<float>;

void Forward(const Plan& plan, double* re, double* im, int strips, double* scratch, int rows) noexcept
{
    static const detail::RowsKernel<double> kernel = PickKernel<double>();
    kernel(plan, re, im, strips, scratch, rows);
}

void Forward(const SinglePlan& plan, float* re, float* im, int strips, float* scratch, int rows) noexcept
{
    static const detail::RowsKernel<float> kernel = PickKernel<float>();
    kernel(plan, re, im, strips, scratch, rows);
}

void Forward(const Plan& plan, double* re, double* im, int strips, double* scratch) noexcept
{
    Forward(plan, re, im, strips, scratch, plan.Length());
}

void Forward(const SinglePlan& plan, float* re, float* im, int strips, float* scratch) noexcept
{
    Forward(plan, re, im, strips, scratch, plan.Length());
}

}  // namespace edgetriangle::imagelib::fft
