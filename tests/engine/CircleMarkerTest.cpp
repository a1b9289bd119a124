#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "edgetriangle/EdgeTriangle.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Area-sampled bright ellipse (semi-axes a, b, major axis at angle degrees)
// of 200 on 50, written to every channel.
CQelImageData Scene(int w, int h, int channels, double cx, double cy, double a, double b,
                    double angle)
{
    CQelImageData image(w, h, QEL_DEPTH_8U, channels);
    const double t = angle * kPi / 180;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int inside = 0;
            for (int s = 0; s < 64; ++s) {
                const double dx = x - 0.5 + (s % 8 + 0.5) / 8 - cx;
                const double dy = y - 0.5 + (s / 8 + 0.5) / 8 - cy;
                const double u = (dx * std::cos(t) + dy * std::sin(t)) / a;
                const double v = (-dx * std::sin(t) + dy * std::cos(t)) / b;
                inside += u * u + v * v <= 1;
            }
            for (int c = 0; c < channels; ++c)
                image.SetPixelValue(x, y, c, static_cast<int>(std::lround(50 + 150 * inside / 64.0)));
        }
    return image;
}

CRecipeMarker Marker(int type, int left, int top, int width, int height)
{
    CRecipeMarker m;
    m.m_MeasureType = type;
    m.m_RoiLeft = left, m.m_RoiTop = top, m.m_RoiWidth = width, m.m_RoiHeight = height;
    return m;
}

}  // namespace

// The contour is a thinned Sobel ridge; thinning keeps one side of an
// even-width ridge, which moves the centre by up to half a pixel (right and
// down) and leaves the radius nearly unchanged: 0.75 px and 0.3 px.
TEST(CircleMarker, CircleAndEllipseInMeasuredImageFrame)
{
    CEdgeTriangle engine;
    CQelImageData grey = Scene(200, 150, 1, 120.3, 80.6, 20, 20, 0);
    ASSERT_EQ(engine.ProcessMarker(&grey, Marker(1, 80, 40, 81, 81)), 1);
    const CResultMarker* r = engine.GetResultTriangle()->GetResultMarker(0u);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->m_Status, 1);
    EXPECT_EQ(r->m_MeasureType, 1);
    EXPECT_NEAR(r->m_CenterX, 120.3, 0.75);
    EXPECT_NEAR(r->m_CenterY, 80.6, 0.75);
    EXPECT_NEAR(r->m_Length, 20, 0.3);
    EXPECT_EQ(r->m_Direction, 0);
    EXPECT_EQ(r->m_FirstX, 0.0);
    EXPECT_EQ(r->m_SecondY, 0.0);

    // Colour image through the default luminance band.
    CQelImageData colour = Scene(200, 150, 3, 100.4, 75.2, 30, 15, 45);
    ASSERT_EQ(engine.ProcessMarker(&colour, Marker(2, 55, 40, 90, 72)), 1);
    r = engine.GetResultTriangle()->GetResultMarker(0u);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->m_MeasureType, 2);
    EXPECT_NEAR(r->m_CenterX, 100.4, 0.75);
    EXPECT_NEAR(r->m_CenterY, 75.2, 0.75);
    EXPECT_NEAR(r->m_Length, 45, 2.0);
    EXPECT_NEAR(r->m_FirstX, 60, 1.0);
    EXPECT_NEAR(r->m_SecondX, 30, 1.0);
    EXPECT_EQ(r->m_FirstX, r->m_FirstY);
    EXPECT_EQ(r->m_SecondX, r->m_SecondY);
    EXPECT_EQ(r->m_Direction, 0);
}

TEST(CircleMarker, FailuresGiveMinus18AndAZeroRecord)
{
    CEdgeTriangle engine;
    CQelImageData image = Scene(200, 150, 1, 150, 100, 20, 20, 0);
    const std::vector<CRecipeMarker> markers = {
        Marker(1, 5, 5, 60, 60),    // uniform: no contour
        Marker(2, 5, 5, 60, 60),
        Marker(1, 10, 10, 3, 1),    // a 4x1 band
        Marker(2, 10, 10, 3, 2),    // a 4x2 band
        Marker(1, 120, 70, 61, 61),  // the disc, measured
    };
    EXPECT_EQ(engine.ProcessMarker(&image, markers), -10);
    CResultTriangle* results = engine.GetResultTriangle();
    ASSERT_EQ(results->GetResultMarkerCount(), markers.size());
    for (unsigned i = 0; i + 1 < markers.size(); ++i) {
        SCOPED_TRACE(i);
        const CResultMarker* r = results->GetResultMarker(i);
        EXPECT_EQ(r->m_Status, -18);
        EXPECT_EQ(r->m_MeasureType, markers[i].m_MeasureType);
        EXPECT_EQ(r->m_CenterX, 0.0);
        EXPECT_EQ(r->m_CenterY, 0.0);
        EXPECT_EQ(r->m_Length, 0.0);
        EXPECT_EQ(r->m_FirstX, 0.0);
        EXPECT_EQ(r->m_SecondY, 0.0);
    }
    EXPECT_EQ(results->GetResultMarker(4u)->m_Status, 1);
}
