/*
 * Pins down a signed 3x3 edge filter that reads an 8-bit single-channel image and writes into an
 * existing 16-bit signed one at least as large. An inner pixel receives its upper, left and
 * upper-left neighbours minus its lower, right and lower-right ones; row ends become 0 and the
 * rest of the target is kept. The tests fill the target with a marker beforehand to tell written
 * pixels from kept ones, and compare the vector kernels with the scalar one on raw buffers.
 */
#include "edgetriangle/toolbox/SobelSigned.h"

#include <gtest/gtest.h>

#include "RasterTestSupport.h"
#include "edgetriangle/imagelib/QelImageData.h"

namespace tb = edgetriangle::toolbox;
namespace detail = edgetriangle::toolbox::detail;

namespace {

int Sample(const CQelImageData& image, int x, int y)
{
    int v = 0;
    // A failed read is reported here, since the 0 it may return would pass for a real response.
    EXPECT_EQ(image.GetPixelValue(x, y, 0, v), 1);
    return v;
}

CQelImageData Grey(int width, int height)
{
    CQelImageData image;
    EXPECT_EQ(image.CreateImage(width, height, QEL_DEPTH_8U, 1), 1);
    return image;
}

CQelImageData Signed(int width, int height, int fill)
{
    CQelImageData image;
    EXPECT_EQ(image.CreateImage(width, height, QEL_DEPTH_16S, 1), 1);
    image.ClearImage(fill);
    return image;
}

TEST(SobelSigned, StepsGiveSignedResponse)
{
    // Dark left, bright right: negative in the last dark and first bright column.
    CQelImageData source = Grey(10, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 5; x < 10; ++x) source.SetPixelValue(x, y, 0, 40);
    CQelImageData target = Signed(10, 6, 0);
    ASSERT_EQ(tb::SobelSigned(&source, &target), 1);
    // Rows 0 and 5 are left out because they are not computed. At x = 4 only the right and
    // lower-right neighbours are bright: 0 - 80 = -80. At x = 5 the upper one is bright as well,
    // but so are all three subtracted ones: 40 - 120 = -80. Further right, 120 - 120 cancels.
    for (int y = 1; y < 5; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(Sample(target, x, y), (x == 4 || x == 5) ? -80 : 0) << x << "," << y;

    // Bright above, dark below: positive in the last bright and first dark row.
    source = Grey(7, 10);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) source.SetPixelValue(x, y, 0, 40);
    target = Signed(7, 10, 0);
    ASSERT_EQ(tb::SobelSigned(&source, &target), 1);
    // At y = 4 the three added neighbours are bright and only the right one is subtracted: 120 -
    // 40 = 80. At y = 5 just the two in the row above are bright, which gives 80 again.
    for (int y = 1; y < 9; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(Sample(target, x, y), (x > 0 && x < 6 && (y == 4 || y == 5)) ? 80 : 0)
                << x << "," << y;
}

TEST(SobelSigned, RowEndsZeroAndFirstLastRowsKept)
{
    std::mt19937 rng(5);
    const int width = 37, height = 8;
    CQelImageData source = Grey(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            source.SetPixelValue(x, y, 0, static_cast<int>(rng() & 255));
    // A larger target: only the source's area is written.
    CQelImageData target = Signed(width + 3, height + 2, 1234);
    ASSERT_EQ(tb::SobelSigned(&source, &target), 1);
    for (int y = 0; y < height + 2; ++y)
        for (int x = 0; x < width + 3; ++x) {
            const int v = Sample(target, x, y);
            // The order of these branches matters: corners follow the row-end rule and become 0,
            // so columns are tested before the first and last rows. The marker 1234 lies outside
            // -765..765 and cannot be a computed response.
            if (y >= height || x >= width) {
                EXPECT_EQ(v, 1234);
            } else if (x == 0 || x == width - 1) {
                EXPECT_EQ(v, 0) << x << "," << y;
            } else if (y == 0 || y == height - 1) {
                EXPECT_EQ(v, 1234) << x << "," << y;
            } else {
                int t[3][3];
                for (int j = 0; j < 3; ++j)
                    for (int i = 0; i < 3; ++i) t[j][i] = Sample(source, x + i - 1, y + j - 1);
                // The upper-right and lower-left neighbours carry no weight.
                EXPECT_EQ(v, t[0][0] + t[0][1] + t[1][0] - t[1][2] - t[2][1] - t[2][2]);
            }
        }
}

// The extremes of the kernel, 765 and -765, are stored without limiting.
TEST(SobelSigned, StoresExtremesUnlimited)
{
    CQelImageData source = Grey(3, 3);
    // Pixel (2, 0) is bright too but has no weight, so the sum stays at 3 * 255 = 765.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{2, 0}, std::pair{0, 1}})
        source.SetPixelValue(x, y, 0, 255);
    CQelImageData target = Signed(3, 3, 0);
    ASSERT_EQ(tb::SobelSigned(&source, &target), 1);
    EXPECT_EQ(Sample(target, 1, 1), 765);
    // Without clearing, the bright pixels of the first half would cancel the new ones and give 0.
    source.ClearImage(0);
    for (const auto& [x, y] : {std::pair{2, 1}, std::pair{1, 2}, std::pair{2, 2}})
        source.SetPixelValue(x, y, 0, 255);
    ASSERT_EQ(tb::SobelSigned(&source, &target), 1);
    EXPECT_EQ(Sample(target, 1, 1), -765);
}

TEST(SobelSigned, VectorKernelsEqualScalar)
{
    std::mt19937 rng(17);
    const auto vectors = RASTER_VECTOR_VARIANTS(SobelSigned);
    // Width 3 is the least with an inner column, and the unbroken run of widths leaves tails of
    // many lengths behind whole vector blocks.
    for (int width = 3; width <= 90; ++width) {
        for (int height : {3, 5, 12}) {
            for (bool binary : {false, true}) {
                // Strides with padding on both sides, buffers of exact size.
                const std::ptrdiff_t inStride = width + 3;
                // Strides are in bytes: two for each 16-bit output pixel, plus six of padding.
                const std::ptrdiff_t outStride = 2 * width + 6;
                const auto source =
                    rastertest::RandomRaster(rng, static_cast<int>(inStride), height, binary);
                // Both buffers start with the same filler and are compared whole, so a stray write
                // into the padding or into the first or last row is noticed.
                std::vector<unsigned char> expected(outStride * height, 0xA5);
                detail::SobelSignedScalar(source.data(), inStride, expected.data(), outStride,
                                          width, height);
                for (const auto& v : vectors) {
                    std::vector<unsigned char> got(outStride * height, 0xA5);
                    v.kernel(source.data(), inStride, got.data(), outStride, width, height);
                    ASSERT_EQ(got, expected) << v.name << " " << width << "x" << height;
                }
            }
        }
    }
}

TEST(SobelSigned, SmallImagesGetRowEndsOnly)
{
    // None of these sizes has an inner pixel. A 4x1 image ends as 0, 55, 55, 0; at widths 1 and 2
    // every pixel is a row end and becomes 0.
    for (const auto& [width, height] :
         {std::pair{4, 1}, std::pair{4, 2}, std::pair{1, 4}, std::pair{2, 3}}) {
        CQelImageData source = Grey(width, height);
        source.ClearImage(200);
        CQelImageData target = Signed(width, height, 55);
        ASSERT_EQ(tb::SobelSigned(&source, &target), 1);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                EXPECT_EQ(Sample(target, x, y), (x == 0 || x == width - 1) ? 0 : 55)
                    << width << "x" << height << " at " << x << "," << y;
    }
}

TEST(SobelSigned, RefusesWrongImages)
{
    CQelImageData grey = Grey(8, 8);
    CQelImageData colour;
    ASSERT_EQ(colour.CreateImage(8, 8, QEL_DEPTH_8U, 3), 1);
    CQelImageData signed2;
    ASSERT_EQ(signed2.CreateImage(8, 8, QEL_DEPTH_16S, 2), 1);
    // One missing column or row is enough for a refusal, as the target must cover the whole
    // source.
    CQelImageData narrow = Signed(7, 8, 9);
    CQelImageData shallow = Signed(8, 7, 9);
    CQelImageData unsignedTarget = Grey(8, 8);
    CQelImageData empty;
    CQelImageData target = Signed(8, 8, 9);

    struct Case {
        const char* what;
        const CQelImageData* source;
        CQelImageData* target;
    };
    const Case cases[] = {
        {"null source", nullptr, &target},        {"null target", &grey, nullptr},
        {"colour source", &colour, &target},      {"signed source", &target, &target},
        {"empty source", &empty, &target},        {"empty target", &grey, &empty},
        {"8-bit target", &grey, &unsignedTarget}, {"two-channel target", &grey, &signed2},
        {"narrow target", &grey, &narrow},        {"short target", &grey, &shallow},
    };
    for (const Case& c : cases) EXPECT_EQ(tb::SobelSigned(c.source, c.target), 0) << c.what;
    // Pixel (0, 0) is a row end, which a call that ran would have set to 0, so the 9 shows that
    // nothing was written.
    EXPECT_EQ(Sample(target, 0, 0), 9);
    EXPECT_EQ(Sample(narrow, 0, 0), 9);
    EXPECT_EQ(Sample(shallow, 0, 0), 9);
}

}  // namespace
