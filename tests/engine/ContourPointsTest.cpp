#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "edgetriangle/EdgeTriangle.h"
#include "support/BlurredShapes.h"

using edgetriangle::test_support::BlurredEllipse;

namespace {

CRecipeMarker Marker(int type, int contour, int left, int top, int width, int height)
{
    CRecipeMarker m;
    m.m_MeasureType = type;
    m.m_TypeContour = contour;
    m.m_RoiLeft = left, m.m_RoiTop = top, m.m_RoiWidth = width, m.m_RoiHeight = height;
    return m;
}

// The points of a refined circle lie on the circle the engine reports, once
// moved by the marker's region; markers without a refined contour keep none.
TEST(ContourPoints, KeptForRefinedMarkersOfTheLastRun)
{
    CQelImageData image = BlurredEllipse(160, 90, 100.37, 45.81, 14, 14, 0.0, 1.0);
    CEdgeTriangle engine;
    const std::vector<CRecipeMarker> markers = {Marker(1, 1, 75, 15, 48, 60), Marker(1, 0, 75, 15, 48, 60),
                                                Marker(1, 1, 150, 80, 40, 40), Marker(0, 0, 75, 40, 48, 10)};
    engine.ProcessMarker(&image, markers);
    const CResultMarker& circle = *engine.GetResultTriangle()->GetResultMarker(0u);
    ASSERT_EQ(circle.m_Status, 1);
    const std::vector<edgetriangle::edge::CContourPoint> points = engine.GetContourPoints(0);
    ASSERT_GT(points.size(), 40u);
    std::size_t used = 0;
    for (const auto& p : points) {
        if (!p.m_Used) continue;
        ++used;
        const double r = std::hypot(p.m_X + markers[0].m_RoiLeft - circle.m_CenterX,
                                    p.m_Y + markers[0].m_RoiTop - circle.m_CenterY);
        EXPECT_NEAR(r, circle.m_Length, 0.25);
    }
    EXPECT_GT(used, points.size() / 2);
    // Chain fit, failed region, line marker, no such marker.
    for (std::size_t i : {1u, 2u, 3u, 4u, 1000u}) EXPECT_TRUE(engine.GetContourPoints(i).empty()) << i;
    EXPECT_EQ(engine.GetResultTriangle()->GetResultMarker(2u)->m_Status, -3);

    // A copy keeps them; the next marker run replaces them.
    const CEdgeTriangle copy(engine);
    EXPECT_EQ(copy.GetContourPoints(0).size(), points.size());
    engine.ProcessMarker(&image, Marker(0, 0, 75, 40, 48, 10));
    EXPECT_TRUE(engine.GetContourPoints(0).empty());
}

// The window a marker measures: its region, widened to a multiple of 4
// columns strictly above its width.
TEST(MarkerWindow, TheRegionTheMarkerMeasures)
{
    struct Case {
        int left, top, width, height;
        bool cut;
        CRect window;
    };
    // A 300 x 50 image.
    const Case cases[] = {
        {0, 0, 100, 10, true, {0, 0, 104, 10}},     {5, 7, 101, 3, true, {5, 7, 109, 10}},
        {200, 40, 100, 10, true, {200, 40, 304, 50}}, {201, 0, 100, 10, false, {}},
        {0, 41, 100, 10, false, {}},                 {0, 0, 0, 10, false, {}},
        {-1, 0, 10, 10, false, {}},
    };
    for (const Case& c : cases) {
        CRecipeMarker marker = Marker(0, 0, c.left, c.top, c.width, c.height);
        CRect window(-7, -7, -7, -7);
        EXPECT_EQ(edgetriangle::edge::MarkerWindow(marker, 300, 50, window), c.cut) << c.left << "," << c.top;
        const CRect expected = c.cut ? c.window : CRect(-7, -7, -7, -7);
        EXPECT_EQ(window.left, expected.left);
        EXPECT_EQ(window.top, expected.top);
        EXPECT_EQ(window.right, expected.right);
        EXPECT_EQ(window.bottom, expected.bottom);
    }
}

// A line profile is what a fresh engine leaves after measuring the marker.
TEST(LineProfile, WhatAFreshEngineLeaves)
{
    CQelImageData image = BlurredEllipse(120, 60, 60.0, 30.0, 20, 20, 0.0, 1.0);
    CRecipeMarker marker = Marker(0, 0, 20, 25, 80, 10);
    marker.m_EdgeDirection = 1;
    const edgetriangle::engine::LineProfile profile = edgetriangle::engine::MeasureLineProfile(image, marker);
    CEdgeTriangle engine;
    EXPECT_EQ(profile.code, engine.ProcessMarker(&image, marker));
    EXPECT_EQ(profile.result.m_Status, engine.GetResultTriangle()->GetResultMarker(0u)->m_Status);
    EXPECT_EQ(profile.result.m_Length, engine.GetResultTriangle()->GetResultMarker(0u)->m_Length);
    EXPECT_EQ(profile.intensity, engine.GetImageData());
    EXPECT_EQ(profile.edge, engine.GetEdgeData());
    EXPECT_EQ(profile.types, engine.GetEdgeType());
    EXPECT_EQ(profile.edges.size(), engine.GetEdgeResult().size());
    EXPECT_FALSE(profile.edge.empty());
}

}  // namespace
