#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "edgetriangle/EdgeTriangle.h"
#include "support/TexturedImage.h"

using edgetriangle::test_support::Cut;
using edgetriangle::test_support::Texture;

namespace {

CRecipeModel Pyramid(int first, int second)
{
    CRecipeModel m;
    m.m_TypeMethod = 1;
    m.m_LevelFirst = first;
    m.m_LevelSecond = second;
    return m;
}

// Runs one model and returns its record.
CResultModel Locate(CQelImageData& model, CQelImageData& source, const CRecipeModel& recipe)
{
    CEdgeTriangle engine;
    EXPECT_EQ(engine.ProcessModel(&model, &source, recipe), 1);
    EXPECT_EQ(engine.GetResultTriangle()->GetResultModelCount(), 1u);
    const CResultModel* r = engine.GetResultTriangle()->GetResultModel(0);
    return r ? *r : CResultModel();
}

void ExpectFound(const CResultModel& r, int left, int top, int width, int height)
{
    EXPECT_EQ(r.m_Status, 1);
    EXPECT_EQ(r.m_Left, left);
    EXPECT_EQ(r.m_Top, top);
    EXPECT_EQ(r.m_Right, left + width);
    EXPECT_EQ(r.m_Bottom, top + height);
    EXPECT_DOUBLE_EQ(r.m_CenterX, left + width * 0.5);
    EXPECT_DOUBLE_EQ(r.m_CenterY, top + height * 0.5);
}

void ExpectZero(const CResultModel& r, int status)
{
    EXPECT_EQ(r.m_Status, status);
    EXPECT_EQ(r.m_Score, 0.0);
    EXPECT_EQ(r.m_CenterX, 0.0);
    EXPECT_EQ(r.m_CenterY, 0.0);
    EXPECT_EQ(r.m_Left | r.m_Top | r.m_Right | r.m_Bottom, 0);
}

class ModelLocation : public ::testing::Test {
protected:
    CQelImageData source = Texture(240, 180, 5);
    // At a multiple of 8, so the reduced templates match the reduced source exactly.
    CQelImageData model = Cut(source, 96, 56, 60, 40);
};

}  // namespace

TEST_F(ModelLocation, FullSearchGivesTheCentreAndTheRectangle)
{
    const CResultModel r = Locate(model, source, CRecipeModel());
    ExpectFound(r, 96, 56, 60, 40);
    EXPECT_NEAR(r.m_Score, 1.0, 1e-12);
    EXPECT_EQ(r.GetWidth(), 61);
}

TEST_F(ModelLocation, PyramidLevelsAndScaling)
{
    // Levels 1/1 are the full search, field for field.
    const CResultModel full = Locate(model, source, CRecipeModel());
    const CResultModel level1 = Locate(model, source, Pyramid(1, 1));
    EXPECT_EQ(level1.m_Status, 1);
    EXPECT_EQ(level1.m_Score, full.m_Score);
    EXPECT_EQ(level1.m_CenterX, full.m_CenterX);
    EXPECT_EQ(level1.m_CenterY, full.m_CenterY);
    EXPECT_EQ(level1.m_Left, full.m_Left);
    EXPECT_EQ(level1.m_Bottom, full.m_Bottom);

    struct Case {
        int first, second;
    };
    for (const Case k : {Case{2, 1}, Case{3, 1}, Case{4, 1}, Case{3, 3}, Case{4, 2}, Case{2, 2}}) {
        const CResultModel r = Locate(model, source, Pyramid(k.first, k.second));
        ExpectFound(r, 96, 56, 60, 40);
        EXPECT_NEAR(r.m_Score, 1.0, 1e-12) << k.first << " " << k.second;
    }

    // A template width that the level's factor does not divide: 101 / 2 = 50.
    CQelImageData odd = Cut(source, 96, 56, 101, 61);
    const CResultModel r = Locate(odd, source, Pyramid(2, 2));
    ExpectFound(r, 96, 56, 100, 60);
    EXPECT_DOUBLE_EQ(r.m_CenterX, 146.0);
}

TEST_F(ModelLocation, WindowsReachingOutsideTheImage)
{
    // Near the corner, the next level's window starts left of and above the image.
    CQelImageData corner = Cut(source, 2, 4, 48, 32);
    ExpectFound(Locate(corner, source, Pyramid(2, 1)), 2, 4, 48, 32);
    CQelImageData far = Cut(source, 188, 148, 52, 32);
    ExpectFound(Locate(far, source, Pyramid(3, 1)), 188, 148, 52, 32);
}

TEST_F(ModelLocation, FinalLevelFailureKeepsThePositionInTheWindow)
{
    // Level 2 matches exactly, level 1 sees every pixel at odd x and odd y
    // inverted and stays below the threshold. Level 2's top-left (48, 28)
    // gives the centre (63, 38), at level 1 (126, 76), and with the
    // half-size (30, 20) and the range 10 the window (86, 46, 166, 106):
    // the model at (96, 56) is reported at (10, 10) in it.
    for (int y = 57; y < 96; y += 2)
        for (int x = 97; x < 156; x += 2) {
            int v = 0;
            source.GetPixelValue(x, y, 0, v);
            source.SetPixelValue(x, y, 0, 255 - v);
        }
    const CResultModel r = Locate(model, source, Pyramid(2, 1));
    EXPECT_EQ(r.m_Status, -9);
    EXPECT_EQ(r.m_CenterX, 10.0);
    EXPECT_EQ(r.m_CenterY, 10.0);
    EXPECT_GT(r.m_Score, 0.0);
    EXPECT_LT(r.m_Score, 0.8);
    EXPECT_EQ(r.m_Left | r.m_Top | r.m_Right | r.m_Bottom, 0);
}

TEST_F(ModelLocation, ScoreAboveTheStopSkipsTheMiddleLevels)
{
    // Spoil the source where level 2 samples but level 3 does not, so the
    // model can only be found by jumping from level 3 straight to level 1.
    for (int y = 56; y < 96; y += 2)
        for (int x = 96; x < 156; x += 2) {
            int v = 0;
            source.GetPixelValue(x, y, 0, v);
            if (x % 4 != 0 || y % 4 != 0) source.SetPixelValue(x, y, 0, 255 - v);
        }
    CRecipeModel recipe = Pyramid(3, 1);
    recipe.m_ScoreThres = 0.5;
    recipe.m_LevelRange = 4;
    const CResultModel jumped = Locate(model, source, recipe);
    ExpectFound(jumped, 96, 56, 60, 40);
    EXPECT_LT(jumped.m_Score, 0.95);

    recipe.m_ScoreStop = 1.0;  // never above: level 2 is searched, and fails
    ExpectZero(Locate(model, source, recipe), -9);
}

TEST_F(ModelLocation, ThresholdIsInclusiveAndALowScoreKeepsTheCall)
{
    CQelImageData noisy = model;
    std::mt19937 rng(3);
    for (int i = 0; i < 300; ++i) noisy.SetPixelValue(rng() % 60, rng() % 40, 0, static_cast<int>(rng() % 256));
    CRecipeModel any;
    any.m_ScoreThres = -1.0;
    const CResultModel found = Locate(noisy, source, any);
    ASSERT_EQ(found.m_Status, 1);
    ASSERT_EQ(found.m_Left, 96);
    ASSERT_LT(found.m_Score, 1.0);

    for (int method : {0, 1}) {
        CRecipeModel recipe = method == 0 ? CRecipeModel() : Pyramid(1, 1);
        recipe.m_ScoreThres = found.m_Score;
        ExpectFound(Locate(noisy, source, recipe), 96, 56, 60, 40);

        // Just above: not found, the record keeps the score and the top-left corner.
        recipe.m_ScoreThres = std::nextafter(found.m_Score, 2.0);
        const CResultModel low = Locate(noisy, source, recipe);
        EXPECT_EQ(low.m_Status, -9);
        EXPECT_EQ(low.m_Score, found.m_Score);
        EXPECT_EQ(low.m_CenterX, 96.0);
        EXPECT_EQ(low.m_CenterY, 56.0);
        EXPECT_EQ(low.m_Left | low.m_Top | low.m_Right | low.m_Bottom, 0);
    }
    // A coarse level below the threshold leaves the record all zero.
    CRecipeModel coarse = Pyramid(2, 1);
    coarse.m_ScoreThres = 1.5;
    ExpectZero(Locate(noisy, source, coarse), -9);
}

TEST_F(ModelLocation, InvalidLevelsAndReductionsFail)
{
    CQelImageData tiny = Cut(source, 8, 8, 6, 6);
    struct Case {
        CQelImageData* templ;
        int first, second;
    };
    // second 0 fails only once the search steps below level 1; the template
    // vanishes at level 4 (6 / 8 = 0).
    for (const Case k : {Case{&model, 1, 2}, Case{&model, 5, 1}, Case{&model, 5, 5}, Case{&model, 2, 0},
                         Case{&model, 0, 0}, Case{&model, 3, -7}, Case{&tiny, 4, 4}, Case{&tiny, 4, 1}}) {
        ExpectZero(Locate(*k.templ, source, Pyramid(k.first, k.second)), -9);
    }
    // A template larger than the source is never found.
    CQelImageData huge = Texture(300, 200, 8);
    ExpectZero(Locate(huge, source, CRecipeModel()), -9);
}

TEST_F(ModelLocation, StatusesPerModel)
{
    CQelImageData signedSource(240, 180, QEL_DEPTH_16S, 1);
    std::vector<CRecipeModel> models(4);
    models[1].m_TypeMethod = 2;
    models[2].m_TypeBand = 4;
    models[3] = Pyramid(2, 1);
    CEdgeTriangle engine;
    ASSERT_EQ(engine.ProcessModel(&model, &source, models), 1);
    const std::vector<CResultModel> r = *engine.GetResultTriangle()->GetResultModel();
    ASSERT_EQ(r.size(), 4u);
    ExpectFound(r[0], 96, 56, 60, 40);
    ExpectZero(r[1], -6);
    ExpectZero(r[2], -4);
    ExpectFound(r[3], 96, 56, 60, 40);

    ASSERT_EQ(engine.ProcessModel(&model, &signedSource, models), 1);
    EXPECT_EQ(engine.GetResultTriangle()->GetResultModel(0)->m_Status, -5);

    // Colour images are searched on the model's band.
    CQelImageData colour(240, 180, QEL_DEPTH_8U, 3);
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 240; ++x) {
            int v = 0;
            source.GetPixelValue(x, y, 0, v);
            colour.SetPixelValue(x, y, 1, v);
        }
    CQelImageData colourModel = Cut(colour, 30, 20, 40, 30);
    CRecipeModel green;
    green.m_TypeBand = 1;
    ExpectFound(Locate(colourModel, colour, green), 30, 20, 40, 30);
}

TEST_F(ModelLocation, MissingInputsEndBeforeAnyModel)
{
    CEdgeTriangle engine;
    CQelImageData empty;
    ASSERT_EQ(engine.ProcessModel(&model, &source, CRecipeModel()), 1);
    ASSERT_EQ(engine.GetResultTriangle()->GetResultModelCount(), 1u);
    EXPECT_EQ(engine.ProcessModel(nullptr, &source, CRecipeModel()), -1);
    EXPECT_EQ(engine.GetResultTriangle()->GetResultModelCount(), 0u);
    EXPECT_EQ(engine.ProcessModel(&empty, &source, CRecipeModel()), -1);
    EXPECT_EQ(engine.ProcessModel(&model, nullptr, CRecipeModel()), -2);
    EXPECT_EQ(engine.ProcessModel(&model, &empty, CRecipeModel()), -2);
    EXPECT_EQ(engine.ProcessModel(&model, &source, std::vector<CRecipeModel>()), -6);
    EXPECT_EQ(engine.GetResultTriangle()->GetResultModelCount(), 0u);
}
