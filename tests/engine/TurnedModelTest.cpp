#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "edgetriangle/EdgeTriangle.h"
#include "support/TurnedScene.h"

namespace {

using edgetriangle::test_support::Pose;
using edgetriangle::test_support::RenderPart;
using edgetriangle::test_support::RenderScene;
using edgetriangle::test_support::WaveField;

double AngleError(double a, double b)
{
    return std::fabs(std::remainder(a - b, 360.0));
}

struct Scene {
    CQelImageData model, source;
};

Scene MakeScene(const Pose& pose, int w = 120, int h = 90, int sw = 360, int sh = 280, double sigma = 1.0)
{
    const WaveField part(7), clutter(8);
    return {RenderPart(part, w, h), RenderScene(part, w, h, clutter, sw, sh, pose, sigma, 9)};
}

CRecipeModel Turned(double range, int subpixel, int method = 1)
{
    CRecipeModel recipe;
    recipe.m_AngleRange = range;
    recipe.m_TypeSubpixel = subpixel;
    recipe.m_TypeMethod = method;
    recipe.m_LevelFirst = 3;
    recipe.m_LevelSecond = 1;
    return recipe;
}

TEST(TurnedModel, FindsThePartAtAnyAngle)
{
    struct Case {
        Pose pose;
        double range;
        int subpixel;
        double angleTolerance, centreTolerance;
    };
    const Case cases[] = {
        {{180.3, 140.6, 37.0}, 180, 1, 0.05, 0.05},   {{170.0, 131.2, -123.4}, 180, 1, 0.05, 0.05},
        {{190.5, 150.0, 179.0}, 180, 1, 0.05, 0.05},  {{181.0, 140.0, 4.0}, 10, 1, 0.05, 0.05},
        {{176.25, 138.75, -71.0}, 180, 0, 0.3, 0.7}, {{180.0, 140.0, 90.0}, 180, 0, 0.3, 0.7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pose.degrees);
        Scene scene = MakeScene(c.pose);
        CEdgeTriangle engine;
        ASSERT_EQ(engine.ProcessModel(&scene.model, &scene.source, Turned(c.range, c.subpixel)), 1);
        const CResultModel& r = *engine.GetResultTriangle()->GetResultModel(0u);
        EXPECT_EQ(r.m_Status, 1);
        EXPECT_GT(r.m_Score, 0.9);
        EXPECT_LT(AngleError(r.m_Angle, c.pose.degrees), c.angleTolerance);
        EXPECT_LT(std::hypot(r.m_CenterX - c.pose.cx, r.m_CenterY - c.pose.cy), c.centreTolerance);
        EXPECT_LE(std::fabs(r.m_Angle), c.range);
    }
}

TEST(TurnedModel, RangesOutsideAboveZeroToHalfATurnFail)
{
    Scene scene = MakeScene({180, 140, 20});
    const double ranges[] = {-5.0, 180.5, 1e300, std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity()};
    for (const double range : ranges) {
        SCOPED_TRACE(range);
        CEdgeTriangle engine;
        EXPECT_EQ(engine.ProcessModel(&scene.model, &scene.source, Turned(range, 0)), 1);
        EXPECT_EQ(engine.GetResultTriangle()->GetResultModel(0u)->m_Status, -9);
    }
}

}  // namespace
