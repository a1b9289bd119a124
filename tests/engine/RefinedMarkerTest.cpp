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

// Through the engine, in the measured image's frame; the region may end at
// the image's right edge, where the window's extra columns lie outside it.
TEST(RefinedMarker, CircleAndEllipseInTheImageFrame)
{
    CQelImageData image = BlurredEllipse(123, 90, 100.37, 45.81, 14, 14, 0.0, 1.0);
    CEdgeTriangle engine;
    const std::vector<CRecipeMarker> markers = {Marker(1, 1, 75, 15, 48, 60), Marker(1, 0, 75, 15, 48, 60)};
    ASSERT_EQ(engine.ProcessMarker(&image, markers), 1);
    const CResultMarker* refined = engine.GetResultTriangle()->GetResultMarker(0u);
    const CResultMarker* chain = engine.GetResultTriangle()->GetResultMarker(1u);
    EXPECT_EQ(refined->m_Status, 1);
    EXPECT_EQ(refined->m_MeasureType, 1);
    EXPECT_NEAR(refined->m_CenterX, 100.37, 0.01);
    EXPECT_NEAR(refined->m_CenterY, 45.81, 0.01);
    EXPECT_NEAR(refined->m_Length, 14.0, 0.01);
    EXPECT_GT(std::hypot(chain->m_CenterX - 100.37, chain->m_CenterY - 45.81), 0.03);

    CQelImageData slot = BlurredEllipse(100, 80, 48.6, 41.2, 30, 15, 0.5, 1.2);
    ASSERT_EQ(engine.ProcessMarker(&slot, Marker(2, 1, 6, 8, 86, 66)), 1);
    const CResultMarker* e = engine.GetResultTriangle()->GetResultMarker(0u);
    EXPECT_NEAR(e->m_CenterX, 48.6, 0.01);
    EXPECT_NEAR(e->m_CenterY, 41.2, 0.01);
    EXPECT_NEAR(e->m_FirstX, 60.0, 0.03);
    EXPECT_NEAR(e->m_SecondY, 30.0, 0.03);
    EXPECT_NEAR(e->m_Length, 0.5 * 180 / 3.14159265358979323846, 0.05);
}

// A refined marker that cannot be refined fails; the pixel chain may still
// measure the same region.
TEST(RefinedMarker, CutShapesFailWithMinus18)
{
    CQelImageData image = BlurredEllipse(120, 90, 60.3, 45.2, 15, 15, 0.0, 1.0);
    CEdgeTriangle engine;
    // The region's left edge crosses the disc.
    const std::vector<CRecipeMarker> markers = {Marker(1, 1, 50, 20, 40, 50), Marker(1, 0, 50, 20, 40, 50),
                                                Marker(1, 3, 30, 20, 60, 50)};
    EXPECT_EQ(engine.ProcessMarker(&image, markers), -10);
    EXPECT_EQ(engine.GetResultTriangle()->GetResultMarker(0u)->m_Status, -18);
    EXPECT_EQ(engine.GetResultTriangle()->GetResultMarker(0u)->m_CenterX, 0.0);
    EXPECT_EQ(engine.GetResultTriangle()->GetResultMarker(1u)->m_Status, 1);
    EXPECT_EQ(engine.GetResultTriangle()->GetResultMarker(2u)->m_Status, -18);
}

}  // namespace
