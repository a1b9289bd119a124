#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "edgetriangle/imagelib/MatchingKernels.h"

namespace il = edgetriangle::imagelib;

TEST(MatchingWindow, VectorKernelsEqualScalar)
{
#if defined(__x86_64__)
    std::mt19937 rng(73);
    // Column sums of h rows of 8-bit samples; flat stretches give zero spreads.
    for (const int h : {1, 3, 17}) {
        for (const int w : {1, 2, 5, 64, 129}) {
            // Counts 0 to 9 leave every remainder for two and for four 64-bit lanes, so the
            // handling of leftover positions runs as well as the full vectors.
            for (const int count : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 33, 101}) {
                // count windows of w columns, each one column further on, need count + w - 1
                // columns; the last + 1 adds a spare. With w = 5 and count = 4 that is 9 columns,
                // 8 of them in use.
                const std::size_t columns = static_cast<std::size_t>(count + w - 1 + 1);
                std::vector<std::int64_t> sums(columns), squares(columns);
                std::uniform_int_distribution<int> pixel(0, 255);
                for (std::size_t x = 0; x < columns; ++x) {
                    // Columns 0 to 6, 21 to 27 and so on are flat. For h = 3 and w = 5 a window
                    // inside them has sum 3000 and squares 600000, and 15 * 600000 - 3000 * 3000
                    // is exactly 0.
                    const bool flat = (x / 7) % 3 == 0;
                    for (int v = 0; v < h; ++v) {
                        const std::int64_t p = flat ? 200 : pixel(rng);
                        sums[x] += p;
                        squares[x] += p * p;
                    }
                }
                std::vector<double> c(static_cast<std::size_t>(count) + 1);
                std::uniform_real_distribution<double> value(-2e5, 2e5);
                for (auto& v : c) v = value(rng);
                const std::int64_t n = std::int64_t{w} * h;
                // Bounds met exactly by some position, which must stay a hit.
                std::vector<double> lowers{-std::numeric_limits<double>::infinity(), -0.5, 0.0, 0.3, 2.0};
                {
                    std::vector<il::detail::WindowHit> all(c.size());
                    const int k = il::detail::WindowRowScalar(sums.data(), squares.data(), w, count, c.data(), n,
                                                              3.5, 1e-3, lowers[0], all.data());
                    for (int j = 0; j < k; j += 5) lowers.push_back(all[j].score + all[j].margin);
                }
                for (const double lower : lowers) {
                    std::vector<il::detail::WindowHit> h0(c.size()), h1(c.size());
                    const int k0 = il::detail::WindowRowScalar(sums.data(), squares.data(), w, count, c.data(),
                                                               n, 3.5, 1e-3, lower, h0.data());
                    // ASSERT_EQ leaves only this lambda, so a wrong count skips the entries but
                    // not the next kernel. Scores and margins are compared with no tolerance.
                    const auto same = [&](int k1, const char* name) {
                        ASSERT_EQ(k0, k1) << name << ' ' << w << ' ' << count << ' ' << lower;
                        for (int k = 0; k < k0; ++k) {
                            EXPECT_EQ(h0[k].x, h1[k].x) << name;
                            EXPECT_EQ(h0[k].sum, h1[k].sum) << name;
                            EXPECT_EQ(h0[k].squares, h1[k].squares) << name;
                            EXPECT_EQ(h0[k].score, h1[k].score) << name;
                            EXPECT_EQ(h0[k].margin, h1[k].margin) << name;
                        }
                    };
                    same(il::detail::WindowRowSse2(sums.data(), squares.data(), w, count, c.data(), n, 3.5,
                                                   1e-3, lower, h1.data()),
                         "sse2");
                    // Every x86-64 processor has SSE2 but not AVX2, so this kernel may run only
                    // after asking the processor.
                    if (__builtin_cpu_supports("avx2"))
                        same(il::detail::WindowRowAvx2(sums.data(), squares.data(), w, count, c.data(), n, 3.5,
                                                       1e-3, lower, h1.data()),
                             "avx2");
                }
            }
        }
    }
#else
    GTEST_SKIP();
#endif
}

TEST(MatchingWindow, ColumnKernelsEqualScalar)
{
#if defined(__x86_64__)
    if (!__builtin_cpu_supports("avx2")) GTEST_SKIP();
    std::mt19937 rng(75);
    std::uniform_int_distribution<int> pixel(0, 255);
    for (const int width : {0, 1, 7, 8, 9, 15, 16, 17, 63, 1001}) {
        std::vector<unsigned char> add(static_cast<std::size_t>(width) + 1), remove(add.size());
        for (auto& v : add) v = static_cast<unsigned char>(pixel(rng));
        for (auto& v : remove) v = static_cast<unsigned char>(pixel(rng));
        // Puts the largest steps at both ends: sum +255 and squares +65025 in the first column,
        // the reverse in the last. At width 1 both are column 0 and the later assignments win.
        if (width > 0) add[0] = 255, remove[0] = 0, add[width - 1] = 0, remove[width - 1] = 255;
        std::vector<std::int64_t> s0(add.size()), q0(add.size());
        for (std::size_t x = 0; x < s0.size(); ++x) {
            // Starts as if 40 rows of 255 were summed, so removing a sample cannot go below zero.
            // The offset x makes the columns differ, which shows a value stored in the wrong one.
            s0[x] = 255 * 40 + static_cast<std::int64_t>(x);
            q0[x] = 65025 * 40 - static_cast<std::int64_t>(x);
        }
        std::vector<std::int64_t> s1 = s0, q1 = q0;
        il::detail::ColumnsScalar(s0.data(), q0.data(), add.data(), remove.data(), width);
        il::detail::ColumnsAvx2(s1.data(), q1.data(), add.data(), remove.data(), width);
        EXPECT_EQ(s0, s1) << width;
        EXPECT_EQ(q0, q1) << width;
        EXPECT_EQ(s0[width] - 255 * 40, width) << "the column after the row stays";
        // A null remove row means that nothing is subtracted. Both versions go on from the sums
        // the first call left.
        il::detail::ColumnsScalar(s0.data(), q0.data(), add.data(), nullptr, width);
        il::detail::ColumnsAvx2(s1.data(), q1.data(), add.data(), nullptr, width);
        EXPECT_EQ(s0, s1) << width << " adding only";
        EXPECT_EQ(q0, q1) << width << " adding only";
    }
#else
    GTEST_SKIP();
#endif
}

TEST(MatchingWindow, VectorColumnsOverEqualsScalar)
{
#if defined(__x86_64__)
    if (!__builtin_cpu_supports("avx2")) GTEST_SKIP();
    std::mt19937 rng(77);
    std::uniform_int_distribution<int> pixel(0, 255);
    // Widths with and without a vector tail; 40000 rows of 255 overflow
    // 32-bit squares unless the kernel widens in runs.
    for (const int rows : {0, 1, 2, 31, 40000}) {
        for (const int width : {1, 7, 8, 9, 17, 63}) {
            const std::ptrdiff_t stride = width + 5;
            std::vector<unsigned char> image(static_cast<std::size_t>(rows) * stride + 1);
            for (auto& v : image) v = static_cast<unsigned char>(rows == 40000 ? 255 - pixel(rng) % 2 : pixel(rng));
            std::vector<std::int64_t> s0(static_cast<std::size_t>(width) + 1, -1), q0 = s0, s1 = s0, q1 = s0;
            il::detail::ColumnsOverScalar(s0.data(), q0.data(), image.data(), stride, rows, width);
            il::detail::ColumnsOverAvx2(s1.data(), q1.data(), image.data(), stride, rows, width);
            EXPECT_EQ(s0, s1) << rows << " x " << width;
            EXPECT_EQ(q0, q1) << rows << " x " << width;
            EXPECT_EQ(s0.back(), -1) << "the column after the row stays";
            std::int64_t q = 0;
            for (int y = 0; y < rows; ++y) q += image[y * stride + width - 1] * image[y * stride + width - 1];
            EXPECT_EQ(q0[width - 1], q) << rows << " x " << width;
        }
    }
#else
    GTEST_SKIP();
#endif
}
