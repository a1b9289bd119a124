/*
 * Tests the transform against a directly summed Fourier series, the vector kernels against the
 * scalar one, and the correlator against plain nested sums. Random columns are laid out in strips,
 * and each kernel transforms them in place using a plan built for the length. For correlation,
 * Prepare fixes the transform size, SetTemplate loads the template once, and each Correlate call
 * then fills the planes that Row reads back.
 */
#include "edgetriangle/imagelib/Fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

#include "edgetriangle/imagelib/FftCorrelation.h"

namespace fft = edgetriangle::imagelib::fft;

namespace {

// strips * kStrip transforms of length n, in strips.
struct Columns {
    int n, strips;
    std::vector<double> re, im;
    // A strip stores n rows of kStrip neighbouring columns. For n = 10, element 2 of column kStrip
    // + 1 lies at (1 * 10 + 2) * kStrip + 1.
    std::size_t At(int k, int column) const
    {
        return (static_cast<std::size_t>(column / fft::kStrip) * n + k) * fft::kStrip + column % fft::kStrip;
    }
};

Columns RandomColumns(int n, int strips, std::mt19937& rng)
{
    Columns c{n, strips, {}, {}};
    std::uniform_real_distribution<double> value(-100.0, 100.0);
    c.re.resize(static_cast<std::size_t>(n) * strips * fft::kStrip);
    c.im.resize(c.re.size());
    for (auto& v : c.re) v = value(rng);
    for (auto& v : c.im) v = value(rng);
    return c;
}

void Transform(fft::detail::StripKernel kernel, const fft::Plan& plan, Columns& c)
{
    // Scratch of exactly the stated size, so the sanitizer sees any overrun.
    std::vector<double> scratch(plan.ScratchSize());
    kernel(plan, c.re.data(), c.im.data(), c.strips, scratch.data());
}

}  // namespace

TEST(Fft, MatchesTheDefinition)
{
    std::mt19937 rng(1);
    for (int n : {1, 2, 3, 4, 5, 6, 8, 9, 10, 12, 15, 16, 20, 25, 30, 32, 45, 48, 60, 64, 96, 100, 250}) {
        fft::Plan plan;
        ASSERT_TRUE(plan.Build(n));
        Columns c = RandomColumns(n, 2, rng);
        // The kernel overwrites its input, so the direct sum needs this copy.
        const Columns input = c;
        Transform(fft::detail::ForwardScalar, plan, c);
        double worst = 0.0, scale = 0.0;
        // Covers the first and the last column and one between, so both strips are checked.
        for (int col : {0, 5, 2 * fft::kStrip - 1}) {
            for (int k = 0; k < n; ++k) {
                std::complex<long double> sum = 0;
                for (int j = 0; j < n; ++j) {
                    // Reducing j * k modulo n keeps the angle within one turn without changing the
                    // result, which preserves accuracy for large products.
                    const long double a = -2.0L * std::numbers::pi_v<long double> * (static_cast<long long>(j) * k % n) / n;
                    const std::size_t at = c.At(j, col);
                    sum += std::complex<long double>(input.re[at], input.im[at]) *
                           std::complex<long double>(std::cos(a), std::sin(a));
                }
                const std::size_t at = c.At(k, col);
                worst = std::max(worst, static_cast<double>(std::abs(sum - std::complex<long double>(c.re[at], c.im[at]))));
                scale = std::max(scale, static_cast<double>(std::abs(sum)));
            }
        }
        // The error limit is relative to the largest output of this length, because an output near
        // zero still carries rounding error from the larger terms.
        EXPECT_LE(worst, 1e-13 * scale) << n;
    }
}

TEST(Fft, RefusesLengthsWithLargePrimes)
{
    fft::Plan plan;
    EXPECT_FALSE(plan.Build(7));
    EXPECT_FALSE(plan.Build(0));
    // One factor of 11 is enough for refusal, although 2, 3 and 5 are accepted.
    EXPECT_FALSE(plan.Build(2 * 3 * 5 * 11));
    EXPECT_EQ(plan.Length(), 0);
    for (int n : {1, 2, 7, 97, 121, 768, 1000, 1025}) {
        // The result must be even as well as smooth: for 121 the nearby 125 is a power of 5 but
        // odd, so it cannot be returned.
        const int m = fft::SmoothLength(n);
        EXPECT_GE(m, n);
        EXPECT_EQ(m % 2, 0);
        EXPECT_TRUE(fft::IsSmooth(m));
        EXPECT_LE(m, 2 * n + 2);
    }
    // 768 = 2^8 * 3 is already even and smooth and must come back unchanged.
    EXPECT_EQ(fft::SmoothLength(768), 768);
}

TEST(Fft, VectorKernelsEqualScalar)
{
#if defined(__x86_64__)
    std::mt19937 rng(2);
    for (int n : {2, 3, 4, 5, 12, 40, 96, 360, 768}) {
        fft::Plan plan;
        ASSERT_TRUE(plan.Build(n));
        Columns a = RandomColumns(n, 3, rng);
        // Copied before the first transform, so that all three kernels get identical input.
        Columns b = a, c = a;
        Transform(fft::detail::ForwardScalar, plan, a);
        // Every x86-64 processor has SSE2, so only the AVX2 kernel needs a check at run time.
        Transform(fft::detail::ForwardSse2, plan, b);
        // Without fused multiply-add every lane computes the same operations.
        EXPECT_EQ(a.re, b.re) << n;
        EXPECT_EQ(a.im, b.im) << n;
        if (fft::detail::HasAvx2()) {
            Transform(fft::detail::ForwardAvx2, plan, c);
            EXPECT_EQ(a.re, c.re) << n;
            EXPECT_EQ(a.im, c.im) << n;
        }
    }
#else
    GTEST_SKIP();
#endif
}

TEST(Fft, CorrelationMatchesDirectSums)
{
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> pixel(0, 255);
    struct Case {
        int nx, ny, rw, rh, tw, th;
    };
    for (const Case k : {Case{16, 12, 16, 12, 5, 3}, Case{64, 30, 61, 29, 7, 30}, Case{40, 50, 33, 50, 33, 1},
                         Case{18, 10, 9, 10, 1, 1}, Case{96, 64, 96, 64, 31, 17}}) {
        std::vector<unsigned char> region(static_cast<std::size_t>(k.rw) * k.rh);
        for (auto& v : region) v = static_cast<unsigned char>(pixel(rng));
        std::vector<double> t(static_cast<std::size_t>(k.tw) * k.th);
        // The template values are multiples of one half and the shifted pixels are whole numbers,
        // so the direct sums below are exact and the tolerance only has to cover the transform.
        for (auto& v : t) v = pixel(rng) - 127.5;
        fft::Correlator corr;
        ASSERT_TRUE(corr.Prepare(k.nx, k.ny));
        corr.SetTemplate(t.data(), k.tw, k.tw, k.th);
        // Counts the placements where the template lies wholly inside the region: a 16x12 region
        // with a 5x3 template gives 12 by 10. These need no zero padding, since wrap-around only
        // reaches other placements, so the region may fill the whole transform.
        const int ox = k.rw - k.tw + 1, oy = k.rh - k.th + 1;
        std::vector<double> out(static_cast<std::size_t>(ox));
        // Twice, so the planes reused from the first call must not leak into the second.
        for (int offset : {0, 100}) {
            corr.Correlate(region.data(), k.rw, k.rw, k.rh, offset, ox);
            for (int y = 0; y < oy; ++y) {
                corr.Row(y, ox, out.data());
                for (int x = 0; x < ox; ++x) {
                    double sum = 0.0;
                    for (int v = 0; v < k.th; ++v)
                        for (int u = 0; u < k.tw; ++u)
                            sum += t[v * k.tw + u] * (region[(y + v) * k.rw + x + u] - offset);
                    ASSERT_NEAR(out[x], sum, 1e-7) << k.nx << "x" << k.ny << " at " << x << "," << y;
                }
            }
        }
    }
    fft::Correlator corr;
    // 14 has the factor 7; 15 is smooth but odd, and the row length must be even.
    EXPECT_FALSE(corr.Prepare(14, 12));
    EXPECT_FALSE(corr.Prepare(15, 12));
}
