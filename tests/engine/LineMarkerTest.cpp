/*
 * Draws bars with known step positions, measures them with a line marker and compares positions,
 * length, edge list and profiles with numbers worked out beforehand. One helper runs the engine
 * and copies its single record and edges out, and the tests vary the recipe marker around a common
 * region: sub-pixel mode, edge choice, polarity, thresholds, preprocessing and direction. Failing
 * settings are checked for the status they leave in the record. The last test calls the static
 * profile functions directly, without a marker.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

#include "edgetriangle/EdgeTriangle.h"

namespace {

// A 160 x 70 image whose right part, columns 100..159 of rows 50..59, is the
// bright-bar band: 0 in 100..119, 100 in 120..139, 0 in 140..159. The
// marker's 64-column window reaches 4 columns past the image's right edge,
// which repeat column 159 and must add no edge. Rows outside the band carry
// a second bar that a wrong row offset would find.
CQelImageData BarImage(int barValue = 100, int barEnd = 140)
{
    CQelImageData image(160, 70, QEL_DEPTH_8U, 1);
    for (int y = 0; y < 70; ++y)
        for (int x = 100; x < 160; ++x) {
            const bool band = y >= 50 && y < 60;
            // A barEnd of 160 keeps the bar bright up to the image's right edge, so no falling
            // edge is left in the band.
            const int v = band ? (x >= 120 && x < barEnd ? barValue : 0) : (x >= 105 && x < 150 ? 200 : 0);
            image.SetPixelValue(x, y, 0, v);
        }
    return image;
}

CRecipeMarker BarMarker()
{
    CRecipeMarker marker;
    marker.m_RoiLeft = 100;
    marker.m_RoiTop = 50;
    marker.m_RoiWidth = 60;
    marker.m_RoiHeight = 10;
    return marker;
}

struct Measured {
    int code;
    CResultMarker result;
    std::vector<CEdgeResult> edges;
    CEdgeTriangle engine;
};

// Returns void because ASSERT_EQ requires it; a failure here ends only this helper, not the
// calling test. When m is reused, the count of 1 also shows that a second call replaces the
// earlier record instead of adding one.
void Measure(Measured& m, CQelImageData& image, const CRecipeMarker& marker)
{
    m.code = m.engine.ProcessMarker(&image, marker);
    ASSERT_EQ(m.engine.GetResultTriangle()->GetResultMarkerCount(), 1u);
    m.result = *m.engine.GetResultTriangle()->GetResultMarker(0);
    m.edges = m.engine.GetEdgeResult();
}

}  // namespace

TEST(LineMarker, BrightBarVariants)
{
    struct Case {
        const char* name;
        std::function<void(CRecipeMarker&)> set;
        double first, second;  // positions along the band
        std::size_t edges;
    };
    // Crossing mode finds four edges, rising at about 16.84 and 22.04, falling at about 36.84 and
    // 42.04. Strongest pairs 16.84 with 36.84, outermost 16.84 with 42.04, innermost 22.04 with
    // 36.84. The peak modes place an edge halfway between the dark and the bright column, such as
    // 19.5 for columns 19 and 20.
    const Case cases[] = {
        {"defaults", [](CRecipeMarker&) {}, 19.5, 39.5, 2},
        {"crossings, strongest", [](CRecipeMarker& m) { m.m_TypeSubpixel = 0; }, 16.8415, 36.8415, 4},
        {"crossings, outermost",
         [](CRecipeMarker& m) { m.m_TypeSubpixel = 0; m.m_EdgeSearchType = 1; }, 16.8415, 42.0354, 4},
        {"crossings, innermost",
         [](CRecipeMarker& m) { m.m_TypeSubpixel = 0; m.m_EdgeSearchType = 2; }, 22.0354, 36.8415, 4},
        {"falling first", [](CRecipeMarker& m) { m.m_EdgeLeft = 0; m.m_EdgeRight = 1; }, 39.5, 19.5, 2},
        {"both rising", [](CRecipeMarker& m) { m.m_EdgeRight = 1; }, 19.5, 19.5, 2},
        {"gaussian", [](CRecipeMarker& m) { m.m_TypeSubpixel = 2; }, 19.5, 39.5, 2},
        {"run parabola", [](CRecipeMarker& m) { m.m_TypeSubpixel = 3; }, 19.5, 39.5, 2},
        {"run gaussian", [](CRecipeMarker& m) { m.m_TypeSubpixel = 4; }, 19.5, 39.5, 2},
        // Reversed thresholds: the flat parts count as rising, the strongest
        // edges are still the bar's.
        {"reversed thresholds",
         [](CRecipeMarker& m) { m.m_EdgePosiThres = -5; m.m_EdgeNegaThres = 5; }, 19.5, 39.5, 3},
        // The signed gradient reads the dark-to-bright step as falling.
        {"gradient", [](CRecipeMarker& m) { m.m_TypePreprocess = 1; m.m_EdgeLeft = 0; m.m_EdgeRight = 1; },
         19.5, 39.5, 2},
        {"gradient, default polarities", [](CRecipeMarker& m) { m.m_TypePreprocess = 1; }, 39.5, 19.5, 2},
    };
    CQelImageData image = BarImage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRecipeMarker marker = BarMarker();
        c.set(marker);
        Measured m;
        Measure(m, image, marker);
        ASSERT_EQ(m.code, 1);
        const CResultMarker& r = m.result;
        EXPECT_EQ(r.m_Status, 1);
        EXPECT_EQ(r.m_MeasureType, 0);
        EXPECT_EQ(r.m_Direction, 1);
        // The table holds four decimals, so a position may be off by 5e-5 and a difference of two
        // positions by 1e-4.
        EXPECT_NEAR(r.m_FirstX, 100 + c.first, 5e-5);
        EXPECT_NEAR(r.m_SecondX, 100 + c.second, 5e-5);
        // Length is signed, second minus first. In the falling-first case it is 19.5 - 39.5 = -20,
        // and the centre is still 139.5 - 10 = 129.5.
        EXPECT_NEAR(r.m_Length, c.second - c.first, 1e-4);
        EXPECT_NEAR(r.m_CenterX, 100 + c.first + 0.5 * (c.second - c.first), 1e-4);
        EXPECT_EQ(r.m_FirstY, 55.0);
        EXPECT_EQ(r.m_SecondY, 55.0);
        EXPECT_EQ(r.m_CenterY, 55.0);
        EXPECT_EQ(r.m_Reserved, 0);
        EXPECT_EQ(m.edges.size(), c.edges);
        // The region is 60 columns wide but is measured in a 64-column window, with one sample per
        // column.
        EXPECT_EQ(m.engine.GetEdgeData().size(), 64u);
        EXPECT_EQ(m.engine.GetEdgeType().size(), 64u);
        EXPECT_EQ(m.engine.GetImageData().size(), marker.m_TypePreprocess == 0 ? 64u : 0u);
    }
}

TEST(LineMarker, DefaultsMarkTheChosenPair)
{
    CQelImageData image = BarImage();
    Measured m;
    Measure(m, image, BarMarker());
    ASSERT_EQ(m.code, 1);
    EXPECT_EQ(m.result.m_Length, 20.0);
    EXPECT_NEAR(m.result.m_FirstX, 119.5, 1e-9);
    EXPECT_NEAR(m.result.m_SecondX, 139.5, 1e-9);
    EXPECT_NEAR(m.result.m_CenterX, 129.5, 1e-9);
    ASSERT_EQ(m.edges.size(), 2u);
    // The mark is 1 for the edge used as first, 2 for the one used as second and 0 for an edge
    // left unused.
    EXPECT_EQ(m.edges[0].m_Selected, 1);
    EXPECT_EQ(m.edges[1].m_Selected, 2);
    EXPECT_NEAR(m.edges[0].m_Strength, 74.9337, 5e-5);
    EXPECT_NEAR(m.edges[1].m_Strength, -74.9337, 5e-5);
    EXPECT_EQ(m.edges[1].m_Index, 1);

    // The same edge taken twice ends up marked 2.
    CRecipeMarker both = BarMarker();
    both.m_EdgeRight = 1;
    Measure(m, image, both);
    EXPECT_EQ(m.result.m_Length, 0.0);
    EXPECT_EQ(m.edges[0].m_Selected, 2);
    EXPECT_EQ(m.edges[1].m_Selected, 0);

    // The gradient's strength on this band: 8 of 10 rows at -200.
    CRecipeMarker gradient = BarMarker();
    gradient.m_TypePreprocess = 1;
    gradient.m_EdgeLeft = 0;
    gradient.m_EdgeRight = 1;
    Measure(m, image, gradient);
    ASSERT_EQ(m.edges.size(), 2u);
    // Eight of ten rows at -200 average to -160 at samples 19 and 20. A parabola through 0, -160
    // and -160 has its vertex at 19.5 with the value -180, the strength expected here.
    EXPECT_NEAR(m.edges[0].m_Strength, -180.0, 1e-9);
    EXPECT_NEAR(m.edges[1].m_Strength, 180.0, 1e-9);
}

TEST(LineMarker, ProfileDownTheRows)
{
    // A horizontal bar: rows 10..19 bright in a 20 x 30 region.
    CQelImageData image(40, 40, QEL_DEPTH_8U, 1);
    for (int y = 15; y < 25; ++y)
        for (int x = 0; x < 40; ++x) image.SetPixelValue(x, y, 0, 100);
    CRecipeMarker marker;
    marker.m_RoiLeft = 10;
    marker.m_RoiTop = 5;
    marker.m_RoiWidth = 20;
    marker.m_RoiHeight = 30;
    marker.m_EdgeDirection = 0;
    Measured m;
    Measure(m, image, marker);
    ASSERT_EQ(m.code, 1);
    EXPECT_EQ(m.result.m_Direction, 0);
    // The middle comes from the region's own width, 10 + 20 / 2 = 20. Using the widened window
    // would give 10 + 24 / 2 = 22.
    EXPECT_EQ(m.result.m_FirstX, 20.0);
    EXPECT_EQ(m.result.m_SecondX, 20.0);
    EXPECT_EQ(m.result.m_CenterX, 20.0);
    EXPECT_NEAR(m.result.m_FirstY, 14.5, 1e-9);
    EXPECT_NEAR(m.result.m_SecondY, 24.5, 1e-9);
    EXPECT_NEAR(m.result.m_CenterY, 19.5, 1e-9);
    EXPECT_NEAR(m.result.m_Length, 10.0, 1e-9);
    // Height is not widened the way width is: 30 rows give 30 samples.
    EXPECT_EQ(m.engine.GetImageData().size(), 30u);
}

TEST(LineMarker, Failures)
{
    // Every ordered comparison with NaN is false, so a check such as sigma <= 0 would not catch
    // it.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::function<void(CRecipeMarker&)> set;
        int code;
        int barValue = 100;
        int barEnd = 140;
    };
    // The bar decides between two statuses: with barValue 0 there is no edge at all and the record
    // gets -15, while barEnd 160 leaves a rising edge without its falling partner and gives -16.
    const Case cases[] = {
        {"rows all alike", [](CRecipeMarker& m) { m.m_EdgeDirection = 0; }, -15},
        {"unknown direction", [](CRecipeMarker& m) { m.m_EdgeDirection = 2; }, -15},
        {"uniform band", [](CRecipeMarker&) {}, -15, 0},
        {"only a rising edge", [](CRecipeMarker&) {}, -16, 100, 160},
        {"unknown preprocessing", [](CRecipeMarker& m) { m.m_TypePreprocess = 2; }, -10},
        {"unknown sub-pixel mode", [](CRecipeMarker& m) { m.m_TypeSubpixel = 5; }, -15},
        {"negative sub-pixel mode", [](CRecipeMarker& m) { m.m_TypeSubpixel = -1; }, -15},
        {"unknown search mode", [](CRecipeMarker& m) { m.m_EdgeSearchType = 3; }, -15},
        {"sigma 0", [](CRecipeMarker& m) { m.m_EdgeKernelSigma = 0; }, -15},
        {"negative sigma", [](CRecipeMarker& m) { m.m_EdgeKernelSigma = -1; }, -15},
        {"sigma not a number", [nan](CRecipeMarker& m) { m.m_EdgeKernelSigma = nan; }, -15},
        {"huge sigma", [](CRecipeMarker& m) { m.m_EdgeKernelSigma = 1e9; }, -15},
        {"kernel longer than the band", [](CRecipeMarker& m) { m.m_RoiWidth = 12; m.m_EdgeKernelSigma = 5; }, -15},
        {"first polarity 2", [](CRecipeMarker& m) { m.m_EdgeLeft = 2; }, -15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CQelImageData image = BarImage(c.barValue, c.barEnd);
        CRecipeMarker marker = BarMarker();
        c.set(marker);
        Measured m;
        Measure(m, image, marker);
        // The call returns -10 for every case here; the specific reason is found only in the
        // record.
        EXPECT_EQ(m.code, -10);
        EXPECT_EQ(m.result.m_Status, c.code);
        EXPECT_EQ(m.result.m_Length, 0.0);
        EXPECT_EQ(m.result.m_FirstX, 0.0);
        EXPECT_EQ(m.result.m_Direction, 0);
        // Unknown preprocessing is refused with no profile left behind, so all three lists are
        // empty.
        if (c.code == -10) {
            EXPECT_TRUE(m.engine.GetImageData().empty());
            EXPECT_TRUE(m.engine.GetEdgeData().empty());
            EXPECT_TRUE(m.engine.GetEdgeType().empty());
        }
        if (marker.m_TypeSubpixel == 5) {
            EXPECT_TRUE(m.edges.empty());
        }
    }
}

TEST(LineMarker, GradientRunsReachingTheProfileEnds)
{
    // A threshold of 0 codes the gradient profile's zero ends as rising, so
    // runs touch the first and the last sample in every mode.
    CQelImageData image = BarImage();
    for (int mode = 0; mode <= 4; ++mode) {
        SCOPED_TRACE(mode);
        for (const int direction : {0, 1}) {
            CRecipeMarker marker = BarMarker();
            marker.m_TypePreprocess = 1;
            marker.m_TypeSubpixel = mode;
            marker.m_EdgeDirection = direction;
            marker.m_EdgePosiThres = 0.0;
            marker.m_EdgeLeft = 0;
            Measured m;
            Measure(m, image, marker);
            const std::size_t samples = direction == 1 ? 64u : 10u;
            ASSERT_EQ(m.engine.GetEdgeData().size(), samples);
            EXPECT_EQ(m.engine.GetEdgeType().front(), 1);
            EXPECT_EQ(m.engine.GetEdgeType().back(), 1);
            for (const CEdgeResult& e : m.edges) {
                // A run that touches an end of the profile has no neighbour on that side, so its
                // indices must not step outside.
                EXPECT_GE(e.m_FirstIndex, 0);
                EXPECT_LT(e.m_LastIndex, static_cast<int>(samples));
            }
            // The falling run (19, 20) of the column profile: its crossing
            // from sample 18, or its peak.
            if (direction == 1 && mode <= 1) {
                EXPECT_EQ(m.code, 1);
                // Going from 0 at sample 18 to -160 at sample 19, the profile reaches -5 after 5 /
                // 160 = 0.03125 of the way, hence 100 + 18.03125.
                EXPECT_NEAR(m.result.m_FirstX, mode == 0 ? 118.03125 : 119.5, 1e-9);
            }
        }
    }
}

TEST(LineMarker, PublicProfileOperations)
{
    CQelImageData band(60, 10, QEL_DEPTH_8U, 1);
    for (int y = 0; y < 10; ++y)
        for (int x = 20; x < 40; ++x) band.SetPixelValue(x, y, 0, 100);
    std::vector<double> profile;
    ASSERT_EQ(CEdgeTriangle::GetImageData(&band, profile), 1);
    ASSERT_EQ(profile.size(), 60u);
    EXPECT_EQ(profile[25], 100.0);
    std::vector<double> edge;
    ASSERT_EQ(CEdgeTriangle::GetEdgeData(&band, edge, 4, 1.0), 1);
    ASSERT_EQ(edge.size(), 60u);
    // Column 19 is the last dark one before the bar and column 40 the first dark one after it. A
    // rise gives a positive response, a fall the same size with a minus sign.
    EXPECT_NEAR(edge[19], 69.947, 5e-4);
    EXPECT_NEAR(edge[40], -69.947, 5e-4);
    CQelImageData step(60, 10, QEL_DEPTH_8U, 1);
    for (int y = 0; y < 10; ++y)
        for (int x = 20; x < 60; ++x) step.SetPixelValue(x, y, 0, 100);
    // The variable is both input and output. It starts at a value other than the expected 3, so a
    // call that never wrote to it would fail the test.
    int chosen = 4;
    ASSERT_EQ(CEdgeTriangle::GetEdgeData(chosen, &step, edge, 4, 1.0), 1);
    EXPECT_EQ(chosen, 3) << "a grey image gives the same channel for every band; the last ties win";
    EXPECT_EQ(CEdgeTriangle::GetImageData(nullptr, profile), 0);
    EXPECT_EQ(CEdgeTriangle::Sum(1.0, 2.0), 3.0);
    // The negative argument tells the helpers apart: cubes keep its sign, 1 - 8 = -7, while fourth
    // powers lose it, 1 + 16 = 17.
    EXPECT_EQ(CEdgeTriangle::AbsSum(1.0, -2.0), 3.0);
    EXPECT_EQ(CEdgeTriangle::Square(1.0, -2.0), 5.0);
    EXPECT_EQ(CEdgeTriangle::Cubic(1.0, -2.0), -7.0);
    EXPECT_EQ(CEdgeTriangle::ForthPower(1.0, -2.0), 17.0);
}
