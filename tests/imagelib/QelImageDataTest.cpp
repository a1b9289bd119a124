/*
 * Pins down the behaviour of CQelImageData: creation, pixel access, copying, and cutting out bands
 * and sub-images. Most expectations are computed from the pixel formula of MakeColour, so a wrong
 * column, row or channel shows as a wrong number. Two kinds of failure are kept apart: a refused
 * CreateImage or a copy from an empty image leaves the target empty, while a refused band or
 * sub-image call leaves its output as it was, which the sentinel helpers check.
 */
#include "edgetriangle/imagelib/QelImageData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <tuple>
#include <vector>

namespace {

// A 6x3 colour image whose pixel (x, y) is R = 10x + y, G = 100 + x, B = 200 + y.
CQelImageData MakeColour(int channels)
{
    // The largest values are 52, 105 and 202, so no sample is changed by saturation.
    CQelImageData img(6, 3, QEL_DEPTH_8U, channels);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x) {
            img.SetPixelValue(x, y, 0, 10 * x + y);
            if (channels >= 3) {
                img.SetPixelValue(x, y, 1, 100 + x);
                img.SetPixelValue(x, y, 2, 200 + y);
            }
            // With 2 or 4 channels the last one is a constant 77. No colour sample of these images
            // has that value, so a band that took it by mistake stands out.
            if (channels == 2 || channels == 4) img.SetPixelValue(x, y, channels - 1, 77);
        }
    return img;
}

// The weights add up to 1000 and the 500 rounds to nearest, so equal channels keep their value:
// 255, 255, 255 gives 255500 / 1000 = 255. The image class must round in exactly this way.
int Luminance(int r, int g, int b) { return (299 * r + 587 * g + 114 * b + 500) / 1000; }

int Pixel(const CQelImageData& img, int x, int y, int c = 0)
{
    // -1 cannot come from an 8-bit image, so a refused read that leaves v alone does not pass for
    // a pixel.
    int v = -1;
    EXPECT_EQ(img.GetPixelValue(x, y, c, v), 1) << x << "," << y;
    return v;
}

// A sentinel output, so a refused call can be seen to leave it alone.
CQelImageData Sentinel()
{
    CQelImageData s(2, 2, QEL_DEPTH_8U, 1);
    s.SetPixelValue(1, 1, 0, 42);
    return s;
}

// The size is asserted first, so the pixel is read only from an image that still has the
// sentinel's shape.
void ExpectSentinel(const CQelImageData& s)
{
    ASSERT_EQ(s.GetWidth(), 2);
    ASSERT_EQ(s.GetHeight(), 2);
    EXPECT_EQ(Pixel(s, 1, 1), 42);
}

// Rows are padded to a multiple of 4 bytes: 5 one-byte pixels take 8, 3 three-byte pixels take 12
// instead of 9, and 3 pixels of 16 bits take 8 instead of 6. The bits per pixel count all channels
// but no padding.
TEST(QelImageData, CreateGivesZeroedPaddedRows)
{
    struct Case { int w, h, depth, ch, stride, bpp; };
    const Case cases[] = {
        {5, 3, QEL_DEPTH_8U, 1, 8, 8},   {4, 2, QEL_DEPTH_8U, 1, 4, 8},  {3, 2, QEL_DEPTH_8U, 3, 12, 24},
        {5, 1, QEL_DEPTH_8U, 4, 20, 32}, {3, 2, QEL_DEPTH_16S, 1, 8, 16}, {1, 1, QEL_DEPTH_8U, 2, 4, 16},
    };
    for (const Case& c : cases) {
        CQelImageData img;
        ASSERT_EQ(img.CreateImage(c.w, c.h, c.depth, c.ch), 1);
        EXPECT_EQ(img.GetWidthStep(), c.stride);
        EXPECT_EQ(img.GetBpp(), c.bpp);
        EXPECT_EQ(img.GetImageSize(), static_cast<std::size_t>(c.stride) * c.h);
        EXPECT_EQ(img.GetDepth(), c.depth);
        const unsigned char* p = img.GetImageBuffer();
        ASSERT_NE(p, nullptr);
        // Runs over the whole buffer, so the padding bytes must be zero too.
        for (std::size_t i = 0; i < img.GetImageSize(); ++i) ASSERT_EQ(p[i], 0);
    }
}

TEST(QelImageData, CreateRefusesBadArgumentsAndReleases)
{
    struct Case { int w, h, depth, ch; };
    // Plain 16 is refused as a depth, although QEL_DEPTH_16S is accepted. In the last row
    // 2147483646 bytes would be padded to 2147483648, one more than an int can hold.
    const Case cases[] = {
        {0, 5, QEL_DEPTH_8U, 1},       {5, 0, QEL_DEPTH_8U, 1},  {-1, 5, QEL_DEPTH_8U, 1},
        {5, 5, 16, 1},                 {5, 5, QEL_DEPTH_8U, 0},  {5, 5, QEL_DEPTH_8U, 5},
        {INT_MAX, 1, QEL_DEPTH_8U, 4}, {INT_MAX, INT_MAX, QEL_DEPTH_16S, 4},
        {INT_MAX - 1, 1, QEL_DEPTH_8U, 1},  // stride rounds past INT_MAX
    };
    for (const Case& c : cases) {
        // Starts from a valid image, so the checks below show that a refused creation also drops
        // the old pixels and size.
        CQelImageData img(4, 4, QEL_DEPTH_8U, 1);
        EXPECT_EQ(img.CreateImage(c.w, c.h, c.depth, c.ch), 0) << c.w << "x" << c.h;
        EXPECT_EQ(img.GetImageExist(), 0);
        EXPECT_EQ(img.GetImageBuffer(), nullptr);
        EXPECT_EQ(img.GetWidth(), 0);
    }
    CQelImageData refused(0, 3, QEL_DEPTH_8U, 1);
    EXPECT_EQ(refused.GetImageExist(), 0);
}

TEST(QelImageData, PixelAccessSaturatesAndChecksBounds)
{
    CQelImageData u8(3, 2, QEL_DEPTH_8U, 2);
    CQelImageData s16(3, 2, QEL_DEPTH_16S, 1);
    struct Case { CQelImageData* img; int in, stored; };
    // Values out of range are clamped to the nearest end, not wrapped: 300 would wrap to 44 in 8
    // bits, but 255 is stored.
    const Case cases[] = {
        {&u8, 300, 255}, {&u8, -5, 0}, {&u8, 17, 17},
        {&s16, 40000, 32767}, {&s16, -40000, -32768}, {&s16, -123, -123}, {&s16, INT_MIN, -32768},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.img->SetPixelValue(2, 1, 0, c.in), 1);
        EXPECT_EQ(Pixel(*c.img, 2, 1), c.stored);
    }
    int v = 99;
    // Each triple breaks one limit of the 3 x 2 image with channels 0 and 1, save the last, whose
    // huge coordinates would overflow an int if an offset were computed before the bounds check.
    for (const auto& [x, y, ch] : std::vector<std::tuple<int, int, int>>{
             {-1, 0, 0}, {3, 0, 0}, {0, -1, 0}, {0, 2, 0}, {0, 0, 2}, {0, 0, -1}, {INT_MAX, INT_MAX, 0}}) {
        EXPECT_EQ(u8.GetPixelValue(x, y, ch, v), 0);
        EXPECT_EQ(u8.SetPixelValue(x, y, ch, 1), 0);
    }
    // None of the refused reads may have written to the output.
    EXPECT_EQ(v, 99);
    EXPECT_EQ(CQelImageData().GetPixelValue(0, 0, 0, v), 0);

    // Clearing clamps like SetPixelValue, and the next clear must reach the second channel as
    // well.
    ASSERT_EQ(s16.ClearImage(-70000), 1);
    EXPECT_EQ(Pixel(s16, 0, 0), -32768);
    ASSERT_EQ(u8.ClearImage(9), 1);
    EXPECT_EQ(Pixel(u8, 2, 1, 1), 9);
    EXPECT_EQ(CQelImageData().ClearImage(0), 0);
}

TEST(QelImageData, CopiesNeverShareStorage)
{
    CQelImageData a = MakeColour(3);
    CQelImageData copied(a);
    CQelImageData assigned;
    assigned = a;
    CQelImageData viaCall;
    ASSERT_EQ(viaCall.CopyImageFrom(&a), 1);
    // Changes the source after all three copies were made; a copy sharing the buffer would now
    // read 250 at (0, 0) instead of 0.
    a.SetPixelValue(0, 0, 0, 250);
    for (const CQelImageData* c : {&copied, &assigned, &viaCall}) {
        EXPECT_NE(c->GetImageBuffer(), a.GetImageBuffer());
        EXPECT_EQ(c->GetWidthStep(), a.GetWidthStep());
        EXPECT_EQ(c->GetChannels(), 3);
        EXPECT_EQ(Pixel(*c, 0, 0), 0);
        EXPECT_EQ(Pixel(*c, 5, 2, 2), 202);
    }

    CQelImageData moved(std::move(copied));
    // The language leaves a moved-from object's state to its class; here it must be an empty
    // image, not one with a size and no pixels.
    EXPECT_EQ(copied.GetImageExist(), 0);
    EXPECT_EQ(copied.GetWidth(), 0);
    EXPECT_EQ(Pixel(moved, 5, 2, 2), 202);

    const CQelImageData empty;
    // Copying from an empty image fails and still releases what the target held, so a caller
    // cannot keep the old image by ignoring the result.
    EXPECT_EQ(viaCall.CopyImageFrom(&empty), 0);
    EXPECT_EQ(viaCall.GetImageExist(), 0);
    EXPECT_EQ(viaCall.CopyImageFrom(nullptr), 0);
}

// Bands 0 to 2 pick a channel and band 3 is the luminance, but only with three or more channels.
// With one or two, each band gives channel 0 and the 77 in the second channel is ignored.
TEST(QelImageData, BandsMapChannelsAndLuminance)
{
    const CQelImageData grey = MakeColour(1);
    const CQelImageData greyAlpha = MakeColour(2);
    const CQelImageData rgb = MakeColour(3);
    const CQelImageData rgba = MakeColour(4);
    for (int band = 0; band <= 3; ++band) {
        for (const CQelImageData* src : {&grey, &greyAlpha, &rgb, &rgba}) {
            CQelImageData out;
            ASSERT_EQ(src->GetBandImage(band, &out), 1);
            ASSERT_EQ(out.GetWidth(), 6);
            ASSERT_EQ(out.GetHeight(), 3);
            EXPECT_EQ(out.GetChannels(), 1);
            EXPECT_EQ(out.GetDepth(), QEL_DEPTH_8U);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 6; ++x) {
                    int want = 10 * x + y;
                    if (src->GetChannels() >= 3) {
                        const int rgbv[3] = {10 * x + y, 100 + x, 200 + y};
                        want = band < 3 ? rgbv[band] : Luminance(rgbv[0], rgbv[1], rgbv[2]);
                    }
                    EXPECT_EQ(Pixel(out, x, y), want) << "band " << band << " ch " << src->GetChannels();
                }
        }
    }
    // Rounding of the luminance at its ends.
    CQelImageData px(1, 1, QEL_DEPTH_8U, 3);
    // The cases sit on both sides of one half: blue 4 gives (456 + 500) / 1000 = 0 and blue 5
    // gives (570 + 500) / 1000 = 1.
    for (const auto& [r, g, b, lum] : std::vector<std::tuple<int, int, int, int>>{
             {255, 255, 255, 255}, {0, 0, 0, 0}, {1, 1, 1, 1}, {0, 0, 4, 0}, {0, 0, 5, 1}, {2, 0, 0, 1}}) {
        px.SetPixelValue(0, 0, 0, r);
        px.SetPixelValue(0, 0, 1, g);
        px.SetPixelValue(0, 0, 2, b);
        CQelImageData out;
        ASSERT_EQ(px.GetBandImage(3, &out), 1);
        EXPECT_EQ(Pixel(out, 0, 0), lum) << r << "," << g << "," << b;
    }
}

TEST(QelImageData, BandRefusals)
{
    const CQelImageData rgb = MakeColour(3);
    const CQelImageData s16(4, 4, QEL_DEPTH_16S, 1);
    // One output serves all the refusals, so the single check at the end covers every call that
    // was given it.
    CQelImageData out = Sentinel();
    EXPECT_EQ(rgb.GetBandImage(4, &out), 0);
    EXPECT_EQ(rgb.GetBandImage(-1, &out), 0);
    EXPECT_EQ(rgb.GetBandImage(INT_MAX, 0, 0, 2, 2, &out), 0);
    EXPECT_EQ(s16.GetBandImage(0, &out), 0);
    EXPECT_EQ(s16.GetBandImage(3, 0, 0, 4, 4, &out), 0);
    EXPECT_EQ(CQelImageData().GetBandImage(0, &out), 0);
    EXPECT_EQ(rgb.GetBandImage(0, nullptr), 0);
    ExpectSentinel(out);
}

TEST(QelImageData, BandWindowRightEdgeRepeatsLastColumn)
{
    const CQelImageData grey = MakeColour(1);  // 6 x 3
    struct Case { int x, y, w, h; int ok; };
    // The window must start inside the image and end at most 4 columns past its right edge: 2 + 8
    // = 10 is allowed for width 6, 2 + 9 = 11 is not. The bottom has no such allowance. The
    // INT_MAX rows would overflow if x + w or y + h were added as int.
    const Case cases[] = {
        {1, 1, 3, 2, 1},  {0, 0, 6, 3, 1},  {2, 0, 8, 3, 1},   // ends at width + 4
        {5, 0, 1, 1, 1},  {5, 2, 5, 1, 1},  {2, 0, 9, 3, 0},   // width + 5
        {6, 0, 1, 1, 0},  {7, 0, 2, 1, 0},  {-1, 0, 2, 1, 0},  {0, -1, 2, 1, 0},
        {0, 1, 2, 3, 0},  {0, 3, 1, 1, 0},  {0, 0, 0, 1, 0},   {0, 0, 1, 0, 0},
        {0, 0, -2, 1, 0}, {1, 0, INT_MAX, 1, 0}, {0, 1, 1, INT_MAX, 0}, {INT_MAX, 0, INT_MAX, 1, 0},
        {0, INT_MAX, 1, INT_MAX, 0}, {INT_MIN, INT_MIN, 4, 4, 0},
    };
    for (const Case& c : cases) {
        CQelImageData out = Sentinel();
        ASSERT_EQ(grey.GetBandImage(3, c.x, c.y, c.w, c.h, &out), c.ok) << c.x << "," << c.y << " " << c.w << "x" << c.h;
        if (!c.ok) {
            ExpectSentinel(out);
            continue;
        }
        ASSERT_EQ(out.GetWidth(), c.w);
        ASSERT_EQ(out.GetHeight(), c.h);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                EXPECT_EQ(Pixel(out, x, y), 10 * std::min(c.x + x, 5) + c.y + y);
    }
    // A window four columns wide has rows of exactly its width.
    CQelImageData out;
    // The window covers columns 3 to 6 of a 6-column image, so its last column repeats column 5.
    // That is why pixel (3, 1) is expected to be the luminance of source pixel (5, 1).
    ASSERT_EQ(MakeColour(4).GetBandImage(3, 3, 0, 4, 3, &out), 1);
    EXPECT_EQ(out.GetWidthStep(), 4);
    EXPECT_EQ(Pixel(out, 3, 1), Luminance(51, 105, 201));
}

TEST(QelImageData, SubImageCutsAllChannelsAndRefusesOutside)
{
    const CQelImageData rgba = MakeColour(4);
    CQelImageData out;
    // Right and bottom are exclusive: 2 to 6 gives 4 columns, 1 to 3 gives 2 rows, and output (0,
    // 0) is source (2, 1) with red 21.
    ASSERT_EQ(rgba.GetSubImage(CRect(2, 1, 6, 3), &out), 1);
    ASSERT_EQ(out.GetWidth(), 4);
    ASSERT_EQ(out.GetHeight(), 2);
    ASSERT_EQ(out.GetChannels(), 4);
    EXPECT_EQ(Pixel(out, 0, 0, 0), 21);
    EXPECT_EQ(Pixel(out, 3, 1, 1), 105);
    EXPECT_EQ(Pixel(out, 3, 1, 3), 77);

    // Unlike the band window, nothing may reach past the right edge. Empty and reversed rectangles
    // are refused too, and so are those whose right - left or bottom - top does not fit in an int.
    const CRect refused[] = {
        {0, 0, 7, 3}, {0, 0, 6, 4}, {-1, 0, 2, 2}, {0, -1, 2, 2}, {3, 0, 3, 2}, {3, 2, 4, 1},
        {INT_MIN, 0, INT_MAX, 3}, {0, INT_MIN, 6, INT_MAX}, {INT_MAX, 0, INT_MAX, 1},
    };
    for (const CRect& r : refused) {
        CQelImageData s = Sentinel();
        EXPECT_EQ(rgba.GetSubImage(r, &s), 0) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
        ExpectSentinel(s);
    }
    EXPECT_EQ(CQelImageData().GetSubImage(CRect(0, 0, 1, 1), &out), 0);

    // Cutting into itself works.
    CQelImageData self = MakeColour(1);
    // Source and output are one object, so the pixels must be read before the old buffer goes.
    // Output (1, 0) is the old (5, 2), which holds 52.
    ASSERT_EQ(self.GetSubImage(CRect(4, 2, 6, 3), &self), 1);
    EXPECT_EQ(self.GetWidth(), 2);
    EXPECT_EQ(Pixel(self, 1, 0), 52);
}

}  // namespace
