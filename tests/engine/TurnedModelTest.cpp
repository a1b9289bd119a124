#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <limits>
#include <vector>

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

namespace {

struct Refused {
    const char* what;
    CQelImageData model, source;
    const char* reason;  // part of the reason's words
};

// A disc: the same at every angle, so the search must not name one.
CQelImageData Disc(int size)
{
    CQelImageData image(size, size, QEL_DEPTH_8U, 1);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double r = std::hypot(x - size * 0.5 + 0.5, y - size * 0.5 + 0.5);
            image.SetPixelValue(x, y, 0, static_cast<int>(60 + 120 * std::clamp(size * 0.35 - r + 0.5, 0.0, 1.0) +
                                                          40 * std::cos(r * 0.8)));
        }
    return image;
}

TEST(TurnedModel, RefusedWithAReason)
{
    const WaveField part(7), clutter(8);
    std::vector<Refused> cases;
    {
        CQelImageData disc = Disc(80);
        CQelImageData source(240, 200, QEL_DEPTH_8U, 1);
        source.ClearImage(60);
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 80; ++x) {
                int v = 0;
                disc.GetPixelValue(x, y, 0, v);
                source.SetPixelValue(x + 70, y + 50, 0, v);
            }
        cases.push_back({"a disc", disc, source, "ambiguous"});
    }
    {
        // The same after a half turn about its centre (60, 45).
        const auto symmetric = [&](double x, double y) { return 0.5 * (part(x, y) + part(120 - x, 90 - y)); };
        cases.push_back({"a half-turn symmetry", RenderPart(symmetric, 120, 90),
                         RenderScene(symmetric, 120, 90, clutter, 300, 240, {150.3, 120.6, 25}, 1.0, 3),
                         "ambiguous"});
    }
    cases.push_back({"larger than the source at every angle", RenderPart(part, 120, 90),
                     RenderScene(part, 120, 90, clutter, 100, 80, {50, 40, 0}, 1.0, 3), "fit"});
    cases.push_back({"half outside the image", RenderPart(part, 120, 90),
                     RenderScene(part, 120, 90, clutter, 300, 240, {20, 120, 30}, 1.0, 3), ""});
    for (Refused& c : cases) {
        SCOPED_TRACE(c.what);
        CEdgeTriangle engine;
        EXPECT_EQ(engine.ProcessModel(&c.model, &c.source, Turned(180, 1)), 1);
        const CResultModel& r = *engine.GetResultTriangle()->GetResultModel(0u);
        EXPECT_EQ(r.m_Status, -9);
        EXPECT_EQ(r.m_Angle, 0.0);
        const CString reason = engine.GetResultModelNotes().at(0).m_Reason;
        EXPECT_FALSE(reason.empty());
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        EXPECT_EQ(engine.ProcessModelMarker(&c.model, &c.source, Turned(180, 1), CRecipeMarker()), -12);
    }
}

TEST(TurnedModel, APartThatFitsOnlyNearSquareIsFoundThere)
{
    Scene scene = MakeScene({75.5, 55.0, 3.0}, 120, 90, 150, 110);
    CEdgeTriangle engine;
    ASSERT_EQ(engine.ProcessModel(&scene.model, &scene.source, Turned(180, 1)), 1);
    const CResultModel& r = *engine.GetResultTriangle()->GetResultModel(0u);
    EXPECT_EQ(r.m_Status, 1) << engine.GetResultModelNotes().at(0).m_Reason;
    EXPECT_LT(AngleError(r.m_Angle, 3.0), 0.05);
}

// A bright bar across the part, measured by a line marker in the model
// frame: at any angle the part is cut by its pose, so the marker measures
// what it measures on the model image itself.
TEST(TurnedModel, MarkersFollowThePart)
{
    const WaveField texture(11, 5.0);
    const auto part = [&](double x, double y) {
        const double bar = std::clamp(x - 40.0 + 0.5, 0.0, 1.0) * std::clamp(72.5 - x + 0.5, 0.0, 1.0);
        return texture(x, y) + 90.0 * bar;
    };
    const WaveField clutter(12);
    const CQelImageData model = RenderPart(part, 120, 90);
    CRecipeMarker line;
    line.m_RoiLeft = 20;
    line.m_RoiTop = 30;
    line.m_RoiWidth = 80;
    line.m_RoiHeight = 20;
    line.m_EdgeSearchType = 1;
    line.m_TypeSubpixel = 2;
    CEdgeTriangle reference;
    CQelImageData m = model;
    ASSERT_EQ(reference.ProcessMarker(&m, line), 1);
    const CResultMarker truth = *reference.GetResultTriangle()->GetResultMarker(0u);
    for (const double degrees : {0.0, 37.0, -100.0, 160.0}) {
        SCOPED_TRACE(degrees);
        CQelImageData source = RenderScene(part, 120, 90, clutter, 340, 300, {170.4, 150.7, degrees}, 1.0, 4);
        CQelImageData mm = model;
        CEdgeTriangle engine;
        ASSERT_EQ(engine.ProcessModelMarker(&mm, &source, Turned(180, 1), line), 1);
        const CResultMarker& got = *engine.GetResultTriangle()->GetResultMarker(0u);
        EXPECT_NEAR(got.m_Length, truth.m_Length, 0.1);
        EXPECT_NEAR(got.m_FirstX, truth.m_FirstX, 0.1);
        EXPECT_NEAR(got.m_CenterY, truth.m_CenterY, 0.1);
        // The first edge placed in the source by the pose.
        const CResultModel& found = *engine.GetResultTriangle()->GetResultModel(0u);
        double x = 0, y = 0;
        found.ModelToSource(Turned(180, 1), 120, 90, 40.0, got.m_FirstY, x, y);
        const double a = degrees * 3.14159265358979323846 / 180;
        const double ex = 170.4 + std::cos(a) * (40.0 - 60) + std::sin(a) * (got.m_FirstY - 45);
        const double ey = 150.7 - std::sin(a) * (40.0 - 60) + std::cos(a) * (got.m_FirstY - 45);
        EXPECT_NEAR(x, ex, 0.1);
        EXPECT_NEAR(y, ey, 0.1);
    }
}

}  // namespace

namespace {

CRecipeModel TurnedAtLevelOne()
{
    CRecipeModel recipe = Turned(180, 1);
    recipe.m_LevelFirst = 1;
    recipe.m_LevelSecond = 1;
    return recipe;
}

}  // namespace

TEST(TurnedModel, SquaresPastTheCacheMemoryShareOneCacheAndGiveTheSameResults)
{
    // A full turn at level 1 over 480 x 360: 267 squares, of which the
    // memory for caches holds 97; the rest share one.
    const Pose pose{240.4, 180.7, -58.0};
    Scene scene = MakeScene(pose, 120, 90, 480, 360);
    CEdgeTriangle engine;
    ASSERT_EQ(engine.ProcessModel(&scene.model, &scene.source, TurnedAtLevelOne()), 1);
    const CResultModel first = *engine.GetResultTriangle()->GetResultModel(0u);
    EXPECT_EQ(first.m_Status, 1);
    EXPECT_LT(AngleError(first.m_Angle, pose.degrees), 0.05);
    ASSERT_EQ(engine.ProcessModel(&scene.model, &scene.source, TurnedAtLevelOne()), 1);
    const CResultModel steady = *engine.GetResultTriangle()->GetResultModel(0u);
    EXPECT_EQ(steady.m_CenterX, first.m_CenterX);
    EXPECT_EQ(steady.m_CenterY, first.m_CenterY);
    EXPECT_EQ(steady.m_Angle, first.m_Angle);
    EXPECT_EQ(steady.m_Score, first.m_Score);
}

TEST(TurnedModel, SquaresBeyondTheirMemoryAreRefusedWithAReason)
{
    // 600 x 600 at level 1: 1875 squares of 421 x 421 pixels, 316 MB. The
    // refusal comes before any square is made, so any texture will do.
    CQelImageData model(600, 600, QEL_DEPTH_8U, 1), source(640, 640, QEL_DEPTH_8U, 1);
    for (int y = 0; y < 640; ++y)
        for (int x = 0; x < 640; ++x) {
            const int v = (x * 7 + y * 13 + (x * y) % 17) % 256;
            source.SetPixelValue(x, y, 0, v);
            if (x < 600 && y < 600) model.SetPixelValue(x, y, 0, v);
        }
    CEdgeTriangle engine;
    EXPECT_EQ(engine.ProcessModel(&model, &source, TurnedAtLevelOne()), 1);
    EXPECT_EQ(engine.GetResultTriangle()->GetResultModel(0u)->m_Status, -9);
    const CString reason = engine.GetResultModelNotes().at(0).m_Reason;
    EXPECT_NE(reason.find("coarser level"), std::string::npos) << reason;
}
