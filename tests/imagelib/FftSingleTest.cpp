// The single-precision transforms, split kernels and correlation against
// their definitions and against the scalar reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

#include "edgetriangle/imagelib/Fft.h"
#include "edgetriangle/imagelib/FftCorrelation.h"
#include "edgetriangle/imagelib/FftSplit.h"

namespace fft = edgetriangle::imagelib::fft;

namespace {

struct Strips {
    std::vector<float> re, im;
};

Strips RandomStrips(int n, int strips, std::mt19937& rng)
{
    std::uniform_real_distribution<float> value(-100.0f, 100.0f);
    Strips c;
    c.re.resize(static_cast<std::size_t>(n) * strips * fft::kStrip);
    c.im.resize(c.re.size());
    for (auto& v : c.re) v = value(rng);
    for (auto& v : c.im) v = value(rng);
    return c;
}

// The whole transform: every row kept.
void Transform(fft::detail::RowsKernel<float> kernel, const fft::SinglePlan& plan, Strips& c, int strips)
{
    std::vector<float> scratch(plan.ScratchSize());
    kernel(plan, c.re.data(), c.im.data(), strips, scratch.data(), plan.Length());
}

}  // namespace

TEST(FftSingle, MatchesTheDefinitionAndTheScalarReference)
{
    std::mt19937 rng(8);
    // Radix 8 alone and beside every other radix.
    for (const int n : {1, 2, 3, 5, 8, 24, 40, 64, 120, 360, 384, 512}) {
        fft::SinglePlan plan;
        ASSERT_TRUE(plan.Build(n));
        const Strips input = RandomStrips(n, 2, rng);
        Strips c = input;
        Transform(fft::detail::ForwardRowsScalar, plan, c, 2);
        double worst = 0.0, scale = 0.0;
        for (const int lane : {0, 5, 2 * fft::kStrip - 1}) {
            const std::size_t base = static_cast<std::size_t>(lane / fft::kStrip) * n * fft::kStrip + lane % fft::kStrip;
            for (int k = 0; k < n; ++k) {
                std::complex<long double> sum = 0;
                for (int j = 0; j < n; ++j) {
                    const long double a =
                        -2.0L * std::numbers::pi_v<long double> * (static_cast<long long>(j) * k % n) / n;
                    const std::size_t at = base + static_cast<std::size_t>(j) * fft::kStrip;
                    sum += std::complex<long double>(input.re[at], input.im[at]) *
                           std::complex<long double>(std::cos(a), std::sin(a));
                }
                const std::size_t at = base + static_cast<std::size_t>(k) * fft::kStrip;
                worst = std::max(worst, static_cast<double>(std::abs(sum - std::complex<long double>(c.re[at], c.im[at]))));
                scale = std::max(scale, static_cast<double>(std::abs(sum)));
            }
        }
        EXPECT_LT(worst, 1e-5 * std::max(1.0, scale)) << n;
#if defined(__x86_64__)
        Strips sse2 = input, avx2 = input;
        Transform(fft::detail::ForwardRowsSse2, plan, sse2, 2);
        EXPECT_EQ(sse2.re, c.re) << n;
        EXPECT_EQ(sse2.im, c.im) << n;
        if (fft::detail::HasAvx2()) {
            Transform(fft::detail::ForwardRowsAvx2, plan, avx2, 2);
            EXPECT_EQ(avx2.re, c.re) << n;
            EXPECT_EQ(avx2.im, c.im) << n;
        }
#endif
    }
}

TEST(FftSingle, VectorSplitPackAndUnpackEqualScalar)
{
#if defined(__x86_64__)
    if (!__builtin_cpu_supports("avx2")) GTEST_SKIP();
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> value(-1e6f, 1e6f);
    constexpr int s = fft::kStrip;
    for (const int ny : {16, 18, 30, 96, 250}) {
        std::vector<float> zr(static_cast<std::size_t>(ny) * s), zi(zr.size());
        for (auto& v : zr) v = value(rng);
        for (auto& v : zi) v = value(rng);
        for (const int k0 : {0, ny / 4, ny / 2 - s + 1}) {
            if (k0 + s - 1 > ny / 2) continue;
            std::vector<float> r0(2 * s * s, -3.0f), i0 = r0, r1 = r0, i1 = r0;
            fft::detail::SplitBlockScalar(zr.data(), zi.data(), k0, ny, r0.data(), i0.data());
            fft::detail::SplitBlockAvx2(zr.data(), zi.data(), k0, ny, r1.data(), i1.data());
            EXPECT_EQ(r0, r1) << ny << ' ' << k0;
            EXPECT_EQ(i0, i1) << ny << ' ' << k0;
            // Unpacking writes rows k and ny - k of the packed strip.
            std::vector<float> u0(static_cast<std::size_t>(ny) * s, -7.0f), v0 = u0, u1 = u0, v1 = u0;
            fft::detail::UnpackBlockScalar(r0.data(), i0.data(), k0, ny, u0.data(), v0.data());
            fft::detail::UnpackBlockAvx2(r0.data(), i0.data(), k0, ny, u1.data(), v1.data());
            EXPECT_EQ(u0, u1) << ny << ' ' << k0;
            EXPECT_EQ(v0, v1) << ny << ' ' << k0;
        }
    }
    std::uniform_int_distribution<int> pixel(0, 255);
    for (const int rows : {0, 1, 5, 33}) {
        const std::ptrdiff_t stride = 2 * s + 3;
        std::vector<unsigned char> source(static_cast<std::size_t>(rows * stride + 1));
        for (auto& v : source) v = static_cast<unsigned char>(pixel(rng));
        for (const float shift : {0.0f, 127.0f, 255.0f}) {
            std::vector<float> r0(static_cast<std::size_t>(rows + 1) * s, -5.0f), i0 = r0, r1 = r0, i1 = r0;
            fft::detail::PackScalar(source.data(), stride, rows, shift, r0.data(), i0.data());
            fft::detail::PackAvx2(source.data(), stride, rows, shift, r1.data(), i1.data());
            EXPECT_EQ(r0, r1) << rows;
            EXPECT_EQ(i0, i1) << rows;
            if (rows > 1) {
                EXPECT_EQ(i0[s + 3], source[stride + 7] - shift);
            }
            EXPECT_EQ(r0.back(), -5.0f);
        }
    }
#else
    GTEST_SKIP();
#endif
}

TEST(FftSingle, CorrelationMatchesDirectSumsWithinSinglePrecision)
{
    std::mt19937 rng(10);
    std::uniform_int_distribution<int> pixel(0, 255);
    struct Case {
        int nx, ny, rw, rh, tw, th;
    };
    for (const Case k : {Case{16, 12, 16, 12, 5, 3}, Case{64, 30, 61, 29, 7, 30}, Case{18, 10, 9, 10, 1, 1},
                         Case{128, 96, 121, 95, 100, 74}}) {
        std::vector<unsigned char> region(static_cast<std::size_t>(k.rw) * k.rh);
        for (auto& v : region) v = static_cast<unsigned char>(pixel(rng));
        std::vector<double> t(static_cast<std::size_t>(k.tw) * k.th);
        for (auto& v : t) v = pixel(rng) - 127.5;
        fft::SingleCorrelator corr;
        ASSERT_TRUE(corr.Prepare(k.nx, k.ny));
        corr.SetTemplate(t.data(), k.tw, k.tw, k.th);
        const int ox = k.rw - k.tw + 1, oy = k.rh - k.th + 1;
        std::vector<double> out(static_cast<std::size_t>(ox));
        double normT = 0.0, normS = 0.0;
        for (const double v : t) normT += v * v;
        for (const unsigned char v : region) normS += (v - 100.0) * (v - 100.0);
        const double bound = 1e-5 * std::sqrt(normT * normS);
        for (const int offset : {0, 100}) {
            corr.Correlate(region.data(), k.rw, k.rw, k.rh, offset, ox);
            for (int y = 0; y < oy; ++y) {
                corr.Row(y, ox, out.data());
                for (int x = 0; x < ox; ++x) {
                    double sum = 0.0;
                    for (int v = 0; v < k.th; ++v)
                        for (int u = 0; u < k.tw; ++u)
                            sum += t[v * k.tw + u] * (region[(y + v) * k.rw + x + u] - offset);
                    ASSERT_NEAR(out[x], sum, bound) << k.nx << "x" << k.ny << " at " << x << "," << y;
                }
            }
        }
    }
    fft::SingleCorrelator corr;
    EXPECT_FALSE(corr.Prepare(14, 14));
}
