/*
 * Renders blurred circles and ellipses whose centre, size and angle are known, measures them with
 * contour type 1 and compares the results with the true geometry. The circle test repeats the
 * measurement with type 0 on the same band, so the two contours can be compared directly.
 * RefineCircle is also called on its own with a start vector of centre x, centre y and radius,
 * which it updates in place. The failure cases expect -18 and an unchanged result record.
 */
#include "edgetriangle/edge/ContourRefinement.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "edgetriangle/edge/CircleMeasurement.h"
#include "edgetriangle/imagelib/QelImageData.h"
#include "edgetriangle/records/RecipeMarker.h"
#include "edgetriangle/records/ResultMarker.h"
#include "support/BlurredShapes.h"

namespace edge = edgetriangle::edge;
using edgetriangle::test_support::BlurredEllipse;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Builds a marker with the region at the origin, so measured coordinates compare directly with the
// rendered ones, without an offset.
CRecipeMarker Refined(int type)
{
    CRecipeMarker m;
    m.m_MeasureType = type;
    m.m_TypeContour = 1;
    m.m_RoiLeft = 0;
    m.m_RoiTop = 0;
    return m;
}

// An axis direction repeats every 180 degrees, so the difference is folded into -90 to 90.
// Measured -15 against a true 165 gives -180, which one step brings to 0; without the folding, the
// same axis would count as a large error.
double AngleError(double measured, double truth)
{
    double d = measured - truth;
    while (d > 90) d -= 180;
    while (d < -90) d += 180;
    return d;
}

// Noise-free rendered shapes leave the locator's own error: a few
// thousandths of a pixel, where the pixel chain is off by tenths.
TEST(ContourRefinement, CirclesOfKnownGeometry)
{
    const struct {
        double cx, cy, r, blur;
    } cases[] = {
        {24.31, 23.77, 8.0, 0.7}, {32.5, 31.12, 15.25, 1.0}, {44.83, 45.41, 30.6, 1.5}, {30.05, 29.9, 12.0, 1.2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.r);
        // Twice the centre, rounded down to a multiple of 4, keeps the shape roughly central: cy =
        // 31.12 gives 62.74, then 62, then 60.
        const int size = static_cast<int>(2 * c.cy + 0.5) / 4 * 4;
        const CQelImageData band = BlurredEllipse(size, size, c.cx, c.cy, c.r, c.r, 0.0, c.blur);
        CResultMarker chain, refined;
        CRecipeMarker marker = Refined(1);
        std::vector<edge::CContourPoint> points;
        ASSERT_EQ(edge::MeasureCircle(band, marker, refined, &points), 1);
        marker.m_TypeContour = 0;
        ASSERT_EQ(edge::MeasureCircle(band, marker, chain), 1);
        EXPECT_LT(std::hypot(refined.m_CenterX - c.cx, refined.m_CenterY - c.cy), 0.01);
        EXPECT_NEAR(refined.m_Length, c.r, 0.01);
        // The unrefined centre has to miss by more than 0.03. Otherwise the case would be too easy
        // to show that refinement gains anything.
        EXPECT_GT(std::hypot(chain.m_CenterX - c.cx, chain.m_CenterY - c.cy), 0.03);

        // About one point per pixel of the circle, every one on it.
        EXPECT_GE(points.size(), static_cast<std::size_t>(2 * kPi * c.r * 0.9));
        int used = 0;
        for (const edge::CContourPoint& p : points) {
            EXPECT_NEAR(std::hypot(p.m_X - c.cx, p.m_Y - c.cy), c.r, 0.06);
            used += p.m_Used;
        }
        EXPECT_GE(used, static_cast<int>(points.size() * 9 / 10));
    }
}

TEST(ContourRefinement, EllipsesOfKnownGeometry)
{
    const struct {
        double cx, cy, a, b, angle, blur;
    } cases[] = {
        {40.3, 39.7, 30, 15, 30, 1.0}, {40.6, 40.1, 30, 10, 117.5, 0.8}, {36.2, 35.8, 25, 20, 165, 1.4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        const CQelImageData band = BlurredEllipse(80, 80, c.cx, c.cy, c.a, c.b, c.angle * kPi / 180, c.blur);
        CResultMarker r;
        ASSERT_EQ(edge::MeasureEllipse(band, Refined(2), r), 1);
        EXPECT_LT(std::hypot(r.m_CenterX - c.cx, r.m_CenterY - c.cy), 0.01);
        EXPECT_NEAR(r.m_FirstX, 2 * c.a, 0.03);
        EXPECT_NEAR(r.m_SecondX, 2 * c.b, 0.03);
        EXPECT_EQ(r.m_FirstX, r.m_FirstY);
        EXPECT_EQ(r.m_SecondX, r.m_SecondY);
        // The rounder the ellipse, the less its outline fixes the direction of the major axis.
        // Ratios 2 and 3 are held to 0.05 degrees, while 25 by 20, a ratio of 1.25, is allowed
        // 0.2.
        EXPECT_NEAR(AngleError(r.m_Length, c.angle), 0.0, c.a / c.b >= 1.5 ? 0.05 : 0.2);
    }
}

// Only the view's columns are read: what lies beside it in memory, as the
// band's extra columns do beside the region, changes nothing.
TEST(ContourRefinement, ReadsOnlyTheView)
{
    CQelImageData band = BlurredEllipse(64, 60, 29.4, 30.2, 12, 12, 0.0, 1.0);
    // The view is 61 columns wide but keeps the row step of the 64-column band, so columns 61 to
    // 63 sit between its rows in memory.
    const edge::CGreyView view{band.GetImageBuffer(), 61, 60, band.GetWidthStep()};
    std::vector<double> clean = {29.1, 30.6, 12.4};
    ASSERT_EQ(edge::RefineCircle(view, clean, nullptr), 1);
    for (int y = 0; y < 60; ++y)
        for (int x = 61; x < 64; ++x) band.SetPixelValue(x, y, 0, (x + y) % 2 ? 255 : 0);
    std::vector<double> beside = {29.1, 30.6, 12.4};
    ASSERT_EQ(edge::RefineCircle(view, beside, nullptr), 1);
    // Equality is exact: both runs start from the same vector, so a single read beyond column 60
    // could show up in the last digits.
    EXPECT_EQ(beside, clean);
    EXPECT_LT(std::hypot(clean[0] - 29.4, clean[1] - 30.2), 0.01);

    // A start too large for the view, or not finite, is refused.
    for (std::vector<double> c : {std::vector<double>{29, 30, 40}, std::vector<double>{NAN, 30, 12},
                                  std::vector<double>{29, 30, -12}, std::vector<double>{29, 30}}) {
        const std::vector<double> before = c;
        EXPECT_EQ(edge::RefineCircle(view, c, nullptr), 0);
        // Only the size is compared. NaN never equals itself, so comparing the whole vectors would
        // fail for the second start even if it were unchanged.
        EXPECT_EQ(c.size(), before.size());
    }
}

TEST(ContourRefinement, BadInputFailsWithMinus18)
{
    struct Case {
        std::string name;
        CQelImageData band;
        int type;
        int contour;
    };
    const CQelImageData disc = BlurredEllipse(64, 64, 32.3, 31.6, 15, 15, 0.0, 1.0);
    std::vector<Case> cases = {
        {"flat", CQelImageData(64, 64, QEL_DEPTH_8U, 1), 1, 1},
        {"noise only", BlurredEllipse(64, 64, -100, -100, 1, 1, 0.0, 1.0, 20.0), 1, 1},
        {"cut by the left border", BlurredEllipse(64, 64, 8.2, 31.6, 15, 15, 0.0, 1.0), 1, 1},
        {"ellipse cut by the bottom", BlurredEllipse(80, 64, 40.2, 58.0, 30, 15, 0.3, 1.0), 2, 1},
        {"a dot", BlurredEllipse(32, 32, 16.2, 15.7, 0.6, 0.6, 0.0, 0.7), 1, 1},
        {"contour 2", disc, 1, 2},
        {"contour -1", disc, 2, -1},
        {"contour INT_MAX", disc, 1, INT_MAX},
    };
    // Fills the "flat" case with mid grey by its index, so that case has to stay first in the
    // list.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) cases[0].band.SetPixelValue(x, y, 0, 128);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRecipeMarker marker = Refined(c.type);
        marker.m_TypeContour = c.contour;
        CResultMarker r;
        // Recognisable values, so that a write to these fields before the failure is noticed would
        // show.
        r.m_CenterX = 1.5;
        r.m_Length = 2.5;
        r.m_FirstX = 3.5;
        const int code = c.type == 1 ? edge::MeasureCircle(c.band, marker, r) : edge::MeasureEllipse(c.band, marker, r);
        EXPECT_EQ(code, -18);
        EXPECT_EQ(r.m_CenterX, 1.5);
        EXPECT_EQ(r.m_Length, 2.5);
        EXPECT_EQ(r.m_FirstX, 3.5);
    }
}

}  // namespace
