/*
 * Runs ProcessFormulas on recipes built in memory and checks the entries it leaves in a
 * CResultTriangle. The tests fill a recipe with formulas, hand over marker results through
 * SetResultMarker and compare the return value, the number of entries and their status and value.
 * A return of 1 means the run took place, even when single formulas failed with status -11 and
 * value 0. The returns -13 and -8 belong to runs without marker results and without formulas.
 */
#include <gtest/gtest.h>

#include <string>

#include "edgetriangle/formula/FormulaProcessing.h"
#include "formula/MarkerResults.h"

namespace {

using edgetriangle::formula::ProcessFormulas;

std::string Numbered(std::size_t i)
{
    std::string name = "f";
    name += std::to_string(i);
    return name;
}

CRecipeFormula Formula(const std::string& name, const std::string& formulation)
{
    CRecipeFormula formula;
    formula.m_ResultName = name;
    formula.m_Formulation = formulation;
    return formula;
}

TEST(FormulaProcessing, OneResultPerFormulaInRecipeOrder)
{
    // Row one reads 140.75 and 100.25 from marker 1, so half the difference is 20.25. References
    // that run together form one number: 100.250000140.750000 is read as 100.25000014075, because
    // the second dot is passed over and its digits go on as decimals. The division by zero after
    // "0 &&" does no harm, while the bare ones fail.
    const struct {
        std::string formulation;
        int status;
        double value;
    } cases[] = {
        {"([%1_S]-[%1_F])*0.5", 1, 20.25},
        {"[%1_C]-[%2_C]", 1, 40.5},
        {"[%1_L]+2*3", 1, 46.5},
        {"[%1_L] > 40 ? 1 : 0", 1, 1.0},
        {"[%3_L]", -11, 0.0},
        {"[%0_L]", -11, 0.0},
        {"[%1_l]", -11, 0.0},
        {"[2.5]*[%1_L]", -11, 0.0},
        {"[%1_L]/(1-1)", -11, 0.0},
        {"[%1_L]/0", -11, 0.0},
        {"0 && [%1_L]/(1-1)", 1, 0.0},
        {"2(3)", -11, 0.0},
        {"", -11, 0.0},
        {"[%1_F][%1_S]", 1, 100.25000014075},  // references run together
        {"[%1_L][%2_S]", 1, 40.500000995},
        {"[%1_A]", -11, 0.0},
        {"[%1_C", -11, 0.0},
        {"[%1_C] ~ 1", -11, 0.0},
        {"a = [%2_L]", 1, 39.0},
    };
    CRecipeTriangle recipe;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        recipe.AddRecipeFormula(Formula(Numbered(i), cases[i].formulation));
    }
    CResultTriangle results;
    results.SetResultMarker(TwoMarkerResults());
    results.AddResultFormula(CResultFormula());  // a previous run's entry goes

    ASSERT_EQ(ProcessFormulas(recipe, results), 1);
    // An ASSERT, because the loop below indexes m_ResultFormula up to the number of cases.
    ASSERT_EQ(results.GetResultFormulaCount(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].formulation);
        const CResultFormula& result = results.m_ResultFormula[i];
        EXPECT_EQ(result.m_ResultName, Numbered(i));
        EXPECT_EQ(result.m_Status, cases[i].status);
        // Numbers are read digit by digit, so the last bit may differ.
        EXPECT_NEAR(result.m_Value, cases[i].value, 1e-9);
    }
}

TEST(FormulaProcessing, NegativeSecondReferenceBecomesASubtraction)
{
    std::vector<CResultMarker> markers(2);
    markers[0].m_Length = 100.25;
    markers[1].m_Length = -40.25;
    CRecipeTriangle recipe;
    // With no operator between the references the text becomes 100.250000-40.250000, so the sign
    // of the second length acts as the minus: 100.25 - 40.25 = 60.
    recipe.AddRecipeFormula(Formula("d", "[%1_L][%2_L]"));
    CResultTriangle results;
    results.SetResultMarker(markers);
    ASSERT_EQ(ProcessFormulas(recipe, results), 1);
    EXPECT_EQ(results.m_ResultFormula[0].m_Status, 1);
    EXPECT_NEAR(results.m_ResultFormula[0].m_Value, 60.0, 1e-9);
}

TEST(FormulaProcessing, SixDecimalsEnterTheExpression)
{
    std::vector<CResultMarker> markers(1);
    // Enters the text as 0.123457, so the product is 123457 and not 123456.7.
    markers[0].m_Length = 0.1234567;
    CRecipeTriangle recipe;
    recipe.AddRecipeFormula(Formula("l", "[%1_L] * 1000000"));
    CResultTriangle results;
    results.SetResultMarker(markers);
    ASSERT_EQ(ProcessFormulas(recipe, results), 1);
    EXPECT_NEAR(results.m_ResultFormula[0].m_Value, 123457.0, 1e-6);
}

TEST(FormulaProcessing, SumCapacityEdge)
{
    // 31 terms are the longest sum that still succeeds, giving 31 * 40.5 = 1255.5. A 32nd term
    // fails that formula alone; the call itself still returns 1.
    std::string sum31 = "[%1_L]";
    for (int i = 1; i < 31; ++i) sum31 += "+[%1_L]";
    CRecipeTriangle recipe;
    recipe.AddRecipeFormula(Formula("31", sum31));
    recipe.AddRecipeFormula(Formula("32", sum31 + "+1"));
    CResultTriangle results;
    results.SetResultMarker(TwoMarkerResults());
    ASSERT_EQ(ProcessFormulas(recipe, results), 1);
    EXPECT_EQ(results.m_ResultFormula[0].m_Status, 1);
    EXPECT_NEAR(results.m_ResultFormula[0].m_Value, 31 * 40.5, 1e-9);
    EXPECT_EQ(results.m_ResultFormula[1].m_Status, -11);
    EXPECT_EQ(results.m_ResultFormula[1].m_Value, 0.0);
}

TEST(FormulaProcessing, NonFiniteQuantityFailsTheFormula)
{
    std::vector<CResultMarker> markers = TwoMarkerResults();
    // Marker 2 runs along Y, so [%2_C] meets this infinity, while [%2_L] reads the finite length
    // and must still succeed after the failure before it.
    markers[1].m_CenterY = std::numeric_limits<double>::infinity();
    CRecipeTriangle recipe;
    recipe.AddRecipeFormula(Formula("inf", "[%2_C] > 0"));
    recipe.AddRecipeFormula(Formula("ok", "[%2_L]"));
    CResultTriangle results;
    results.SetResultMarker(markers);
    ASSERT_EQ(ProcessFormulas(recipe, results), 1);
    EXPECT_EQ(results.m_ResultFormula[0].m_Status, -11);
    EXPECT_EQ(results.m_ResultFormula[1].m_Status, 1);
}

TEST(FormulaProcessing, NoMarkerResultsOrNoFormulas)
{
    CRecipeTriangle recipe;
    CResultTriangle results;
    results.AddResultFormula(CResultFormula());
    recipe.AddRecipeFormula(Formula("f", "1"));
    // The formula "1" refers to no marker, yet the run is refused while the results hold none. The
    // old entry is removed all the same.
    EXPECT_EQ(ProcessFormulas(recipe, results), -13);
    EXPECT_EQ(results.GetResultFormulaCount(), 0u);

    results.SetResultMarker(TwoMarkerResults());
    results.AddResultFormula(CResultFormula());
    recipe.ResetRecipeFormula();
    EXPECT_EQ(ProcessFormulas(recipe, results), -8);
    EXPECT_EQ(results.GetResultFormulaCount(), 0u);
}

}  // namespace
