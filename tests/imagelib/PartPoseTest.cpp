#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "edgetriangle/imagelib/PartPose.h"
#include "edgetriangle/imagelib/QelImageData.h"
#include "edgetriangle/imagelib/SubpixelMatch.h"

namespace {

using edgetriangle::imagelib::PartMap;
using edgetriangle::imagelib::PoseMap;
using edgetriangle::imagelib::ResamplePart;

constexpr double kPi = 3.14159265358979323846;

CQelImageData Noise(int w, int h, int channels, unsigned seed)
{
    std::mt19937 rng(seed);
    CQelImageData image(w, h, QEL_DEPTH_8U, channels);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * channels; ++x)
            image.GetImageBuffer()[y * image.GetWidthStep() + x] = static_cast<unsigned char>(rng() & 255);
    return image;
}

bool SamePixels(const CQelImageData& a, const CQelImageData& b)
{
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetChannels() != b.GetChannels())
        return false;
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth() * a.GetChannels(); ++x)
            if (a.GetImageBuffer()[y * a.GetWidthStep() + x] != b.GetImageBuffer()[y * b.GetWidthStep() + x])
                return false;
    return true;
}

TEST(PartPose, AWholeShiftIsTheCopy)
{
    for (const int channels : {1, 3, 4}) {
        const CQelImageData source = Noise(37, 29, channels, 3);
        for (const auto& [w, h, cx, cy] : {std::tuple{11, 7, 10.5, 12.5}, std::tuple{10, 8, 6.0, 5.0},
                                           std::tuple{5, 5, 30.5, 24.5}}) {
            const PartMap map = PoseMap(cx, cy, 0.0, w, h);
            ASSERT_TRUE(edgetriangle::imagelib::IsWholeShift(map));
            CQelImageData part, copy;
            ASSERT_TRUE(ResamplePart(source, map, w, h, part));
            const int left = static_cast<int>(map.x0), top = static_cast<int>(map.y0);
            ASSERT_EQ(source.GetSubImage(CRect(left, top, left + w, top + h), &copy), 1);
            EXPECT_TRUE(SamePixels(part, copy)) << channels << " channels, " << w << "x" << h;
        }
    }
}

// A quarter turn counter-clockwise on the screen: the part's pixel right of
// its centre lies above the centre in the source.
TEST(PartPose, AQuarterTurnMovesRightToUp)
{
    const CQelImageData source = Noise(21, 21, 1, 5);
    const int w = 6, h = 4;
    CQelImageData part;
    ASSERT_TRUE(ResamplePart(source, PoseMap(10.0, 10.0, kPi / 2, w, h), w, h, part));
    for (int v = 0; v < h; ++v)
        for (int u = 0; u < w; ++u) {
            // q = c + Rot(90)(p - m) = (10 + (v - 2), 10 - (u - 3))
            int expected = 0, got = 0;
            source.GetPixelValue(10 + (v - 2), 10 - (u - 3), 0, expected);
            part.GetPixelValue(u, v, 0, got);
            EXPECT_NEAR(got, expected, 1) << u << "," << v;
        }
}

TEST(PartPose, RefusesMapsFarOutside)
{
    const CQelImageData source = Noise(20, 20, 1, 7);
    CQelImageData part;
    EXPECT_FALSE(ResamplePart(source, PoseMap(1e12, 5, 0.3, 8, 8), 8, 8, part));
    EXPECT_FALSE(ResamplePart(source, PoseMap(NAN, 5, 0.3, 8, 8), 8, 8, part));
    EXPECT_FALSE(ResamplePart(source, PoseMap(5, 5, 0.3, 8, 8), 0, 8, part));
    EXPECT_FALSE(part.GetImageExist());
    double score = 0;
    EXPECT_FALSE(edgetriangle::imagelib::PartScore(source, Noise(8, 8, 1, 1), PoseMap(3, 3, 0.5, 8, 8), 1, score));
}

// The pose fit on a part of known pose: a smooth texture turned by the
// resampling itself, started a pixel and a degree away.
TEST(PartPose, TheFitReturnsTheTurnAndTheShift)
{
    CQelImageData field(200, 200, QEL_DEPTH_8U, 1);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            field.SetPixelValue(x, y, 0,
                                static_cast<int>(128 + 40 * std::sin(x * 0.31 + 0.2 * y) + 30 * std::cos(y * 0.23 - 0.1 * x)));
    const int w = 60, h = 40;
    CQelImageData model;
    ASSERT_TRUE(ResamplePart(field, PoseMap(100, 100, 0.0, w, h), w, h, model));
    for (const double degrees : {0.0, 12.0, -70.0, 179.0}) {
        SCOPED_TRACE(degrees);
        // The source shows the field turned by -degrees about (100, 100), so
        // that the model lies in it at that angle.
        CQelImageData source;
        ASSERT_TRUE(ResamplePart(field, PoseMap(100, 100, -degrees * kPi / 180, 200, 200), 200, 200, source));
        double cx = 101.0, cy = 99.2, a = (degrees + 1.0) * kPi / 180;
        const auto fit = edgetriangle::imagelib::RefinePose(source, model, 1, 30, cx, cy, a);
        EXPECT_EQ(fit, edgetriangle::imagelib::PoseFit::Settled);
        EXPECT_NEAR(cx, 100.0, 0.05);
        EXPECT_NEAR(cy, 100.0, 0.05);
        EXPECT_NEAR(std::remainder(a * 180 / kPi - degrees, 360.0), 0.0, 0.05);
    }
}

}  // namespace
