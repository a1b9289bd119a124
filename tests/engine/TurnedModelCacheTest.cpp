// Searches over angle on one engine kept across calls give what fresh
// engines give when the model or the angle range changes under the kept
// turned squares.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "edgetriangle/EdgeTriangle.h"
#include "support/TexturedImage.h"

using edgetriangle::test_support::Cut;
using edgetriangle::test_support::Texture;

namespace {

std::string Fingerprint(int code, const CResultTriangle& r)
{
    std::string text = "code " + std::to_string(code) + "\n";
    char line[512];
    for (const CResultModel& m : r.m_ResultModel) {
        std::snprintf(line, sizeof line, "model %d %a %a %a %a %d %d %d %d\n", m.m_Status, m.m_Score, m.m_CenterX,
                      m.m_CenterY, m.m_Angle, m.m_Left, m.m_Top, m.m_Right, m.m_Bottom);
        text += line;
    }
    for (const CResultMarker& m : r.m_ResultMarker) {
        std::snprintf(line, sizeof line, "marker %d %a %a %a\n", m.m_Status, m.m_CenterX, m.m_CenterY, m.m_Length);
        text += line;
    }
    return text;
}

CRecipeTriangle Recipe(double range)
{
    CRecipeTriangle r;
    CRecipeModel pyramid;
    pyramid.m_TypeMethod = 1;
    pyramid.m_LevelFirst = 3;
    pyramid.m_AngleRange = range;
    pyramid.m_ScoreThres = 0.5;
    pyramid.m_TypeSubpixel = 1;
    r.AddRecipeModel(pyramid);
    CRecipeModel single;
    single.m_AngleRange = range / 2;
    single.m_ScoreThres = 0.5;
    r.AddRecipeModel(single);
    CRecipeMarker marker;
    marker.m_RoiLeft = 4;
    marker.m_RoiTop = 4;
    marker.m_RoiWidth = 30;
    marker.m_RoiHeight = 20;
    marker.m_EdgeSearchType = 1;
    r.AddRecipeMarker(marker);
    CRecipeFormula formula;
    formula.m_ResultName = "c";
    formula.m_Formulation = "[%1_C]";
    r.AddRecipeFormula(formula);
    return r;
}

std::string Inspect(CEdgeTriangle& engine, CQelImageData& model, CQelImageData& source, const CRecipeTriangle& recipe)
{
    engine.ResetResultTriangle();
    return Fingerprint(engine.ProcessTriangle(&model, &source, recipe), *engine.GetResultTriangle());
}

TEST(TurnedModelCache, ModelAndRangeChangesGiveTheResultsOfFreshEngines)
{
    CQelImageData source = Texture(233, 171, 5);
    CQelImageData a = Cut(source, 48, 40, 72, 56), b = Cut(source, 120, 96, 80, 64);
    CEdgeTriangle kept;
    for (const double range : {180.0, 25.0, 180.0}) {
        const CRecipeTriangle recipe = Recipe(range);
        for (CQelImageData* model : {&a, &b, &a}) {
            CEdgeTriangle fresh;
            const std::string expected = Inspect(fresh, *model, source, recipe);
            EXPECT_EQ(Inspect(kept, *model, source, recipe), expected) << range;
            EXPECT_NE(expected.find("model 1 "), std::string::npos) << expected;
        }
        // A change through the buffer, under the kept turned squares.
        a.GetImageBuffer()[3 * a.GetWidthStep() + 9] ^= 0x40;
        CEdgeTriangle fresh;
        EXPECT_EQ(Inspect(kept, a, source, recipe), Inspect(fresh, a, source, recipe));
    }
}

}  // namespace
