/*
 * Checks that the half, quarter and eighth reductions take source pixel (f*x, f*y) for target
 * pixel (x, y), with no averaging. Random 8-bit images from fixed seeds go through the public
 * calls and are held against that definition and against repeated halving, while the x86-64 row
 * kernels are compared with each other directly. The remaining tests pin the result codes, the
 * destination kept on refusal, and one image used as both source and destination.
 */
#include "edgetriangle/toolbox/Pyramid.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "edgetriangle/imagelib/QelImageData.h"
#include "edgetriangle/toolbox/PyramidKernels.h"

namespace tb = edgetriangle::toolbox;

namespace {

CQelImageData RandomImage(int width, int height, std::mt19937& rng)
{
    CQelImageData img(width, height, QEL_DEPTH_8U, 1);
    std::uniform_int_distribution<int> value(0, 255);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) img.SetPixelValue(x, y, 0, value(rng));
    return img;
}

// Pixels only, so images with different strides compare equal.
std::vector<int> Pixels(const CQelImageData& img)
{
    std::vector<int> out;
    for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < img.GetWidth(); ++x) {
            // No 8-bit pixel can be -1, so a read that leaves v alone shows up against a list of
            // expected values.
            int v = -1;
            img.GetPixelValue(x, y, 0, v);
            out.push_back(v);
        }
    return out;
}

using Resize = int (*)(const CQelImageData*, CQelImageData*);

}  // namespace

TEST(Pyramid, FourByFourHalf)
{
    CQelImageData src(4, 4, QEL_DEPTH_8U, 1);
    for (int i = 0; i < 16; ++i) src.SetPixelValue(i % 4, i / 4, 0, i);
    CQelImageData dst;
    ASSERT_EQ(tb::ResizeHalf(&src, &dst), 1);
    EXPECT_EQ(dst.GetWidth(), 2);
    EXPECT_EQ(dst.GetHeight(), 2);
    // Each source pixel holds its own index, so target (x, y) must be 8*y + 2*x. Averaging the
    // first 2x2 block (0, 1, 4, 5) would not give 0.
    EXPECT_EQ(Pixels(dst), (std::vector<int>{0, 2, 8, 10}));
}

TEST(Pyramid, MatchesDefinitionOnManySizes)
{
    std::mt19937 rng(7);
    const Resize resize[] = {tb::ResizeHalf, tb::ResizeQuarter, tb::ResizeOneEighth};
    const int factor[] = {2, 4, 8};
    for (int width : {1, 2, 3, 7, 8, 15, 16, 17, 33, 63, 64, 65, 101, 130, 257})
        for (int height : {1, 3, 8, 9, 75}) {
            const CQelImageData src = RandomImage(width, height, rng);
            for (int k = 0; k < 3; ++k) {
                const int f = factor[k];
                // Starting at 3x3 proves that the call sets the size itself, down to 0x0 when the
                // source is smaller than the factor.
                CQelImageData dst(3, 3, QEL_DEPTH_8U, 1);
                const bool made = width >= f && height >= f;
                // The remainder is dropped: width 17 with factor 8 gives 2 columns, read from
                // source columns 0 and 8. One short side empties both, so 257x3 with factor 4
                // gives 0x0, not 64x0.
                const int w = made ? width / f : 0, h = made ? height / f : 0;
                ASSERT_EQ(resize[k](&src, &dst), made ? 1 : 0) << width << "x" << height;
                ASSERT_EQ(dst.GetWidth(), w);
                ASSERT_EQ(dst.GetHeight(), h);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        int a = -1, b = -2;
                        src.GetPixelValue(f * x, f * y, 0, a);
                        dst.GetPixelValue(x, y, 0, b);
                        ASSERT_EQ(a, b) << f << " " << width << "x" << height << " at " << x << "," << y;
                    }
            }
        }
}

TEST(Pyramid, VectorRowsMatchScalarRows)
{
#if defined(__x86_64__)
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> value(0, 255);
    for (int f : {2, 4, 8})
        for (int width = 1; width < 300; width += 7) {
            std::vector<unsigned char> row(static_cast<std::size_t>(width));
            for (auto& v : row) v = static_cast<unsigned char>(value(rng));
            const int count = width / f;
            // The extra byte is a guard behind the last output pixel; at widths below f, count is
            // 0 and the guard is all there is.
            std::vector<unsigned char> a(static_cast<std::size_t>(count) + 1, 0xAA), b = a;
            tb::detail::DecimateRowScalar(row.data(), width, a.data(), count, f);
            tb::detail::DecimateRowSse2(row.data(), width, b.data(), count, f);
            ASSERT_EQ(a, b) << f << " " << width;
            // Two kernels that overran in the same way would still compare equal, so the guard is
            // checked on its own.
            ASSERT_EQ(b.back(), 0xAA);
        }
#else
    GTEST_SKIP();
#endif
}

TEST(Pyramid, QuarterAndEighthEqualRepeatedHalves)
{
    std::mt19937 rng(3);
    // Both sides are odd, so the steps drop remainders: 203x131, 101x65, 50x32, 25x16. Dividing
    // once by 4 or 8 gives the same sizes.
    const CQelImageData src = RandomImage(203, 131, rng);
    CQelImageData h1, h2, h3, q, e;
    ASSERT_EQ(tb::ResizeHalf(&src, &h1), 1);
    ASSERT_EQ(tb::ResizeHalf(&h1, &h2), 1);
    ASSERT_EQ(tb::ResizeHalf(&h2, &h3), 1);
    ASSERT_EQ(tb::ResizeQuarter(&src, &q), 1);
    ASSERT_EQ(tb::ResizeOneEighth(&src, &e), 1);
    EXPECT_EQ(q.GetWidth(), h2.GetWidth());
    EXPECT_EQ(Pixels(q), Pixels(h2));
    EXPECT_EQ(e.GetHeight(), h3.GetHeight());
    EXPECT_EQ(Pixels(e), Pixels(h3));
}

TEST(Pyramid, RefusesWithoutTouchingTheDestination)
{
    CQelImageData colour(16, 16, QEL_DEPTH_8U, 3);
    CQelImageData empty;
    CQelImageData dst(5, 4, QEL_DEPTH_8U, 1);
    dst.SetPixelValue(1, 1, 0, 99);
    // Three channels or no pixels at all leave the destination as it was, unlike a source that is
    // merely too small, which empties it.
    for (const CQelImageData* src : {&colour, &empty}) {
        EXPECT_EQ(tb::ResizeHalf(src, &dst), 0);
        EXPECT_EQ(dst.GetWidth(), 5);
        int v = 0;
        dst.GetPixelValue(1, 1, 0, v);
        EXPECT_EQ(v, 99);
    }
    EXPECT_EQ(tb::ResizeQuarter(nullptr, &dst), 0);
    EXPECT_EQ(tb::ResizeOneEighth(&colour, nullptr), 0);
}

TEST(Pyramid, SameObjectAsSourceAndDestination)
{
    std::mt19937 rng(5);
    CQelImageData img = RandomImage(37, 21, rng);
    CQelImageData expected;
    // The expected result has to be made first, because the next call overwrites its own source.
    ASSERT_EQ(tb::ResizeQuarter(&img, &expected), 1);
    ASSERT_EQ(tb::ResizeQuarter(&img, &img), 1);
    EXPECT_EQ(Pixels(img), Pixels(expected));
}
