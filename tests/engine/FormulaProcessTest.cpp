/*
 * Runs marker measurement and formula evaluation in one call on a small synthetic bar, then reads
 * both kinds of record back from the engine's result object. Formulas refer to markers by number,
 * so markers are measured first and the formula stage follows only when they succeed. A separate
 * test needs no image: it checks the static routine that validates a formula text against a recipe
 * and rewrites its references in readable form.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "edgetriangle/EdgeTriangle.h"

namespace {

// A 64 x 10 band, dark with a bright bar in columns 20..39; the marker's
// region is the band's first 60 columns, measured along X.
CQelImageData BarImage()
{
    CQelImageData image(64, 10, QEL_DEPTH_8U, 1);
    for (int y = 0; y < 10; ++y)
        for (int x = 20; x < 40; ++x) image.SetPixelValue(x, y, 0, 100);
    return image;
}

CRecipeMarker BarMarker()
{
    CRecipeMarker marker;
    marker.m_RoiLeft = 0;
    marker.m_RoiTop = 0;
    marker.m_RoiWidth = 60;
    marker.m_RoiHeight = 10;
    return marker;
}

CRecipeFormula Formula(const char* name, const char* formulation)
{
    CRecipeFormula formula;
    formula.m_ResultName = name;
    formula.m_Formulation = formulation;
    return formula;
}

// What a reference enters the expression as: the value with six decimals.
double SixDecimals(double value) { return std::round(value * 1e6) / 1e6; }

TEST(FormulaProcess, EvaluatesFormulasOverMeasuredMarkers)
{
    CQelImageData image = BarImage();
    CEdgeTriangle engine;
    const std::vector<CRecipeFormula> formulas = {
        Formula("half", "([%1_S]-[%1_F])*0.5"),
        Formula("centre", "[%1_C]"),
        Formula("missing", "[%2_L]"),
        Formula("wide", "[%1_L] > 15 ? 1 : 0"),
    };
    // The call returns 1 although the third formula fails: that failure goes into the formula's
    // own record, not into the return code.
    ASSERT_EQ(engine.ProcessMarkerFormula(&image, std::vector<CRecipeMarker>{BarMarker()}, formulas),
              1);
    const CResultTriangle* results = engine.GetResultTriangle();
    ASSERT_EQ(results->GetResultMarkerCount(), 1u);
    const CResultMarker& marker = results->m_ResultMarker[0];
    ASSERT_EQ(marker.m_Status, 1);
    ASSERT_EQ(marker.m_Direction, 1);
    EXPECT_NEAR(marker.m_SecondX - marker.m_FirstX, 20.0, 0.5);

    ASSERT_EQ(results->GetResultFormulaCount(), 4u);
    const std::vector<CResultFormula>& values = results->m_ResultFormula;
    EXPECT_EQ(values[0].m_ResultName, "half");
    EXPECT_EQ(values[0].m_Status, 1);
    // With edges near 19.5 and 39.5 the value is about 10. The expected side rounds each position
    // before subtracting, because each reference is rounded on its own.
    EXPECT_NEAR(values[0].m_Value,
                (SixDecimals(marker.m_SecondX) - SixDecimals(marker.m_FirstX)) * 0.5, 1e-9);
    EXPECT_EQ(values[1].m_Status, 1);
    EXPECT_NEAR(values[1].m_Value, SixDecimals(marker.m_CenterX), 1e-9);
    // Only one marker exists, so marker 2 cannot be resolved; the formula after it is still
    // evaluated.
    EXPECT_EQ(values[2].m_Status, -11);
    EXPECT_EQ(values[2].m_Value, 0.0);
    EXPECT_EQ(values[3].m_Status, 1);
    EXPECT_EQ(values[3].m_Value, 1.0);

    // A run whose marker fails leaves the formula stage out, and its
    // results from the last run stay.
    CRecipeMarker outside = BarMarker();
    outside.m_RoiLeft = 100;
    EXPECT_NE(engine.ProcessMarkerFormula(&image, std::vector<CRecipeMarker>{outside}, formulas), 1);
    EXPECT_EQ(engine.GetResultTriangle()->GetResultFormulaCount(), 4u);
}

TEST(FormulaProcess, NoFormulasAfterMeasuredMarkers)
{
    CQelImageData image = BarImage();
    CEdgeTriangle engine;
    ASSERT_EQ(engine.ProcessMarkerFormula(&image, BarMarker(), Formula("f", "1")), 1);
    ASSERT_EQ(engine.GetResultTriangle()->GetResultFormulaCount(), 1u);
    // The marker record is already stored when the empty formula list is refused, and the earlier
    // formula result is dropped, unlike after a failed marker.
    EXPECT_EQ(engine.ProcessMarkerFormula(&image, std::vector<CRecipeMarker>{BarMarker()}, {}), -8);
    EXPECT_EQ(engine.GetResultTriangle()->GetResultMarkerCount(), 1u);
    EXPECT_EQ(engine.GetResultTriangle()->GetResultFormulaCount(), 0u);
}

TEST(FormulaProcess, CheckFormulationString)
{
    CRecipeTriangle recipe;
    recipe.AddRecipeMarker(BarMarker());
    recipe.AddRecipeMarker(BarMarker());
    CString readable = "before";
    // Without a recipe the call returns 0 and must leave the output string untouched.
    EXPECT_EQ(CEdgeTriangle::CheckFormulationString("([%1_S]-[%2_F])*0.5", readable, nullptr), 0);
    EXPECT_EQ(readable, "before");
    EXPECT_EQ(CEdgeTriangle::CheckFormulationString("([%1_S]-[%2_F])*0.5", readable, &recipe), 1);
    // References count markers from 1, the readable form from 0: [%1_S] turns into 0_Second.
    EXPECT_EQ(readable, "(0_Second-1_First)*0.5");
    EXPECT_EQ(CEdgeTriangle::CheckFormulationString("1 + 2", readable, &recipe), 1);
    EXPECT_EQ(readable, "1 + 2");
    EXPECT_EQ(CEdgeTriangle::CheckFormulationString("[%3_C]", readable, &recipe), 0);

    // In place: the text and its readable form may be one string.
    CString text = "([%1_S]-[%2_F])*0.5";
    // Clearing the output before the input has been read to its end would break this call.
    EXPECT_EQ(CEdgeTriangle::CheckFormulationString(text, text, &recipe), 1);
    EXPECT_EQ(text, "(0_Second-1_First)*0.5");
}

}  // namespace
