/*
 * Checks the AVX2 versions of the split, pack and unpack steps against their scalar versions on
 * random data, demanding exactly equal results. Buffers hold rows of kStrip values; on the
 * spectrum side, rows 2m and 2m + 1 belong to the two real inputs that share complex column m. A
 * few scalar results are also compared with the formulas, since two versions that agree could
 * share a mistake. Without x86-64 or AVX2 the tests skip.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "edgetriangle/imagelib/Fft.h"
#include "edgetriangle/imagelib/FftSplit.h"

namespace fft = edgetriangle::imagelib::fft;

TEST(FftSplit, VectorBlockEqualsScalar)
{
#if defined(__x86_64__)
    if (!__builtin_cpu_supports("avx2")) GTEST_SKIP();
    std::mt19937 rng(74);
    std::uniform_real_distribution<double> value(-1e9, 1e9);
    constexpr int s = fft::kStrip;
    // First block, a middle one and the last that fits below ny / 2.
    for (const int ny : {16, 18, 30, 96, 250}) {
        std::vector<double> zr(static_cast<std::size_t>(ny) * s), zi(zr.size());
        for (auto& v : zr) v = value(rng);
        for (auto& v : zi) v = value(rng);
        for (const int k0 : {0, ny / 4, ny / 2 - s + 1}) {
            if (k0 + s - 1 > ny / 2) continue;
            // All four buffers start with the same filler, so an element that only one version
            // writes shows up as a difference.
            std::vector<double> r0(2 * s * s, -3.0), i0 = r0, r1 = r0, i1 = r0;
            fft::detail::SplitBlockScalar(zr.data(), zi.data(), k0, ny, r0.data(), i0.data());
            fft::detail::SplitBlockAvx2(zr.data(), zi.data(), k0, ny, r1.data(), i1.data());
            EXPECT_EQ(r0, r1) << ny << ' ' << k0;
            EXPECT_EQ(i0, i1) << ny << ' ' << k0;
            // Spot check against the definition at ky = k0 + 1, m = 2.
            const int ky = k0 + 1, m = 2;
            // Column m holds Z = A + iB for two real inputs: A is half the sum of Z[ky] and the
            // conjugate of Z[ny - ky], and B is half their difference divided by i. Using k0 + 1
            // keeps ny - ky inside the buffer, whereas row 0 would index row ny.
            const double ar = zr[ky * s + m], ai = zi[ky * s + m];
            const double br = zr[(ny - ky) * s + m], bi = zi[(ny - ky) * s + m];
            EXPECT_EQ(r0[2 * m * s + 1], 0.5 * (ar + br));
            EXPECT_EQ(i0[(2 * m + 1) * s + 1], 0.5 * (br - ar));
            EXPECT_EQ(i0[2 * m * s + 1], 0.5 * (ai - bi));
        }
    }
#else
    GTEST_SKIP();
#endif
}

TEST(FftSplit, VectorPackEqualsScalar)
{
#if defined(__x86_64__)
    if (!__builtin_cpu_supports("avx2")) GTEST_SKIP();
    std::mt19937 rng(76);
    std::uniform_int_distribution<int> pixel(0, 255);
    constexpr int s = fft::kStrip;
    for (const int rows : {0, 1, 5, 33}) {
        // A row uses 2 * s bytes, so the three extra ones reveal a version that does not advance
        // by stride.
        const std::ptrdiff_t stride = 2 * s + 3;
        std::vector<unsigned char> source(static_cast<std::size_t>(rows * stride + 1));
        for (auto& v : source) v = static_cast<unsigned char>(pixel(rng));
        for (const double shift : {0.0, 127.0, 255.0}) {
            // One row more than is packed, so that writes past the end can be seen; it also keeps
            // the buffers non-empty for zero rows.
            std::vector<double> r0(static_cast<std::size_t>(rows + 1) * s, -5.0), i0 = r0, r1 = r0, i1 = r0;
            fft::detail::PackScalar(source.data(), stride, rows, shift, r0.data(), i0.data());
            fft::detail::PackAvx2(source.data(), stride, rows, shift, r1.data(), i1.data());
            EXPECT_EQ(r0, r1) << rows;
            EXPECT_EQ(i0, i1) << rows;
            if (rows > 1) {
                // Even bytes go to the real plane and odd bytes to the imaginary one, so column 3
                // takes bytes 6 and 7 of its row.
                EXPECT_EQ(i0[s + 3], source[stride + 7] - shift);
            }
            EXPECT_EQ(r0.back(), -5.0);
        }
    }
#else
    GTEST_SKIP();
#endif
}

TEST(FftSplit, VectorUnpackEqualsScalar)
{
#if defined(__x86_64__)
    if (!__builtin_cpu_supports("avx2")) GTEST_SKIP();
    std::mt19937 rng(77);
    std::uniform_real_distribution<double> value(-1e9, 1e9);
    constexpr int s = fft::kStrip;
    for (const int ny : {16, 18, 30, 96, 250}) {
        std::vector<double> sr(2 * s * s), si(sr.size());
        for (auto& v : sr) v = value(rng);
        for (auto& v : si) v = value(rng);
        // Blocks holding row 0, a middle one, and one ending at ny / 2.
        for (const int k0 : {0, ny / 4, ny / 2 - s + 1}) {
            if (k0 + s - 1 > ny / 2) continue;
            std::vector<double> r0(static_cast<std::size_t>(ny) * s, -3.0), i0 = r0, r1 = r0, i1 = r0;
            fft::detail::UnpackBlockScalar(sr.data(), si.data(), k0, ny, r0.data(), i0.data());
            fft::detail::UnpackBlockAvx2(sr.data(), si.data(), k0, ny, r1.data(), i1.data());
            EXPECT_EQ(r0, r1) << ny << ' ' << k0;
            EXPECT_EQ(i0, i1) << ny << ' ' << k0;
            const int k = k0 + 1, m = 3;
            // Unpacking is the reverse of the split: Z[k] = A + iB, and the mirror row ny - k gets
            // conj(A) + i conj(B), with no factor of one half.
            const double ar = sr[2 * m * s + 1], ai = si[2 * m * s + 1];
            const double br = sr[(2 * m + 1) * s + 1], bi = si[(2 * m + 1) * s + 1];
            EXPECT_EQ(r0[k * s + m], ar - bi);
            EXPECT_EQ(i0[k * s + m], ai + br);
            // Row ny / 2 is its own mirror and holds the first formula.
            if (2 * k != ny) {
                EXPECT_EQ(i0[(ny - k) * s + m], br - ai);
            }
        }
    }
#else
    GTEST_SKIP();
#endif
}
