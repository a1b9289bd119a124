/*
 * Checks function calls in formulas, from bare expression text up to a whole recipe. Calculate
 * parses a text with CFormulaExpression and evaluates it only when the parse returned 0, so the
 * tables can tell a text refused by Parse from one that parses but fails in Evaluate. Nested
 * builds deep calls that find the limits of both stages. The last test sends hypot and sqrt
 * through ProcessFormulas with marker references in place of numbers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edgetriangle/formula/ExpressionParser.h"
#include "edgetriangle/formula/FormulaProcessing.h"
#include "edgetriangle/formula/ReferenceResolver.h"

namespace {

using edgetriangle::formula::CFormulaExpression;

struct Outcome {
    int parse;
    int evaluate;
    double value;
};

Outcome Calculate(const std::string& text)
{
    CFormulaExpression expression;
    // The presets stay in place when the parse fails, so a skipped evaluation cannot pass for a
    // success with the value 0.
    Outcome outcome{expression.Parse(text), 99, -12345.0};
    if (outcome.parse == 0) outcome.evaluate = expression.Evaluate(outcome.value);
    return outcome;
}

// Repeats open count times, adds inner and closes with count parentheses: Nested("abs(", 2, "1")
// gives abs(abs(1)). For a balanced text, open must leave exactly one parenthesis unclosed.
std::string Nested(const std::string& open, int count, const std::string& inner)
{
    std::string text;
    for (int i = 0; i < count; ++i) text += open;
    text += inner;
    text += std::string(static_cast<std::size_t>(count), ')');
    return text;
}

TEST(FormulaFunction, Values)
{
    // A comma outside an argument list yields its right-hand side, so "1, max(2, 3)" is 3 and (1,
    // 5) counts as the single argument 5. In "sqrtx * 2 + 1" the name is a variable reading 0,
    // which leaves 1.
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"abs(-2.5)", 2.5},          {"abs(3)", 3},
        {"sqrt(16)", 4},             {"sqrt(0)", 0},
        {"min(3, -1)", -1},          {"max(3, -1)", 3},
        {"hypot(3, 4)", 5},          {"hypot(-3,-4)", 5},
        {"hypot(abs(-3), sqrt(16))", 5},
        {"2*abs(-1)+1", 3},          {"-abs(-2)", -2},
        {"abs(1+2*3)", 7},           {"min( 1 ,\t2 )", 1},
        {"min(1 ? 2 : 3, 4)", 2},    {"max((1, 5), 2)", 5},   // a comma in its own parentheses
        {"1, max(2, 3)", 3},         {"max(min(1, 2), min(3, 4))", 3},
        {"hypot(200.400000-270.200000, 60.700000-110.300000)", 85.62826636},
        // Letters not directly followed by "(" stay variables, reading 0.
        {"abs", 0},                  {"abs + 1", 1},          {"sqrtx * 2 + 1", 1},
        {"minimum", 0},              {"hypotenuse + 7", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Outcome outcome = Calculate(c.text);
        ASSERT_EQ(outcome.parse, 0);
        ASSERT_EQ(outcome.evaluate, 0);
        EXPECT_NEAR(outcome.value, c.value, 1e-8);
    }
}

TEST(FormulaFunction, Failures)
{
    // A wrong number of arguments, an empty argument, an unbalanced parenthesis, a capital letter
    // or a space before the parenthesis is refused by Parse with -2. A negative root parses and
    // gives -8 in Evaluate, but only if it is reached: in "1 ? 2 : sqrt(-4)" the branch is not
    // taken.
    const struct {
        std::string text;
        int parse;
        int evaluate;  // when the parse succeeds
    } cases[] = {
        {"sqrt(-1)", 0, -8},      {"sqrt(0-0.5)", 0, -8},   {"1 ? 2 : sqrt(-4)", 0, 0},
        {"hypot(1)", -2, 0},      {"min(1, 2, 3)", -2, 0},  {"abs(1, 2)", -2, 0},
        {"min(,)", -2, 0},        {"min(1,)", -2, 0},       {"min(,1)", -2, 0},
        {"abs()", -2, 0},         {"abs(", -2, 0},          {"hypot(3, 4", -2, 0},
        {"min(1 2)", -2, 0},      {"2 abs(1)", -2, 0},      {"abs(1))", -2, 0},
        {"absx(2)", -2, 0},       {"ABS(2)", -2, 0},        {"Sqrt(4)", -2, 0},
        {"abs (2)", -2, 0},       {"max(1,(2)", -2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Outcome outcome = Calculate(c.text);
        EXPECT_EQ(outcome.parse, c.parse);
        if (c.parse == 0) {
            EXPECT_EQ(outcome.evaluate, c.evaluate);
        }
    }
}

TEST(FormulaFunction, NestingUpToAndPastTheCapacities)
{
    // Each pending function takes an operator slot; each call is a tree level.
    Outcome outcome = Calculate(Nested("abs(", 29, "-1"));
    EXPECT_EQ(outcome.parse, 0);
    EXPECT_EQ(outcome.evaluate, 0);
    EXPECT_EQ(outcome.value, 1.0);
    // 31 levels still parse but are too deep for Evaluate, so a parse code of 0 does not promise a
    // value.
    outcome = Calculate(Nested("abs(", 31, "1"));
    EXPECT_EQ(outcome.parse, 0);
    EXPECT_EQ(outcome.evaluate, -1);
    // The parser takes 32 pending calls and refuses the 33rd with -1, not with the -2 of a
    // malformed text.
    EXPECT_EQ(Calculate(Nested("abs(", 32, "1")).parse, 0);
    EXPECT_EQ(Calculate(Nested("abs(", 33, "1")).parse, -1);
    EXPECT_EQ(Calculate(Nested("min(1, ", 40, "1")).parse, -1);
    // A million levels must end in the same -1 as a small excess; a parser recursing without a
    // limit would exhaust the stack here.
    EXPECT_EQ(Calculate(Nested("hypot(", 1000000, "1, 2")).parse, -1);
    EXPECT_EQ(Calculate(std::string(1000000, '(') + "abs(1)").parse, -1);
}

TEST(FormulaFunction, CentreDistanceOfTwoCircleMarkers)
{
    CResultMarker first;
    first.m_Status = 1;
    first.m_MeasureType = 1;
    first.m_Direction = 0;  // X and Y do not depend on it
    first.m_CenterX = 200.4;
    first.m_CenterY = 60.7;
    CResultMarker second = first;
    second.m_Direction = 1;
    second.m_CenterX = 270.2;
    second.m_CenterY = 110.3;

    CRecipeTriangle recipe;
    // CheckFormulation below tests marker numbers against the recipe, so two recipe markers are
    // needed; the coordinates come from m_ResultMarker.
    recipe.AddRecipeMarker(CRecipeMarker());
    recipe.AddRecipeMarker(CRecipeMarker());
    CRecipeFormula formula;
    formula.m_ResultName = "distance";
    // The differences are 200.4 - 270.2 = -69.8 and 60.7 - 110.3 = -49.6, and the root of 4872.04
    // + 2460.16 is 85.628.
    formula.m_Formulation = "hypot([%1_X]-[%2_X], [%1_Y]-[%2_Y])";
    recipe.AddRecipeFormula(formula);
    formula.m_Formulation = "[%2_X]+[%1_Y]*0";
    recipe.AddRecipeFormula(formula);
    // The root of -69.8 fails in the evaluation, which gives this entry -11 and leaves the two
    // before it valid.
    formula.m_Formulation = "sqrt([%1_X]-[%2_X])";
    recipe.AddRecipeFormula(formula);

    CResultTriangle results;
    results.m_ResultMarker = {first, second};
    ASSERT_EQ(edgetriangle::formula::ProcessFormulas(recipe, results), 1);
    ASSERT_EQ(results.m_ResultFormula.size(), 3u);
    EXPECT_EQ(results.m_ResultFormula[0].m_Status, 1);
    EXPECT_NEAR(results.m_ResultFormula[0].m_Value, 85.62826636, 1e-7);
    EXPECT_EQ(results.m_ResultFormula[1].m_Status, 1);
    EXPECT_DOUBLE_EQ(results.m_ResultFormula[1].m_Value, 270.2);
    EXPECT_EQ(results.m_ResultFormula[2].m_Status, -11);

    CString readable;
    EXPECT_EQ(edgetriangle::formula::CheckFormulation(recipe.m_RecipeFormula[0].m_Formulation, readable,
                                                      &recipe),
              1);
    // Markers count from 1 in the formulation but from 0 in the readable form.
    EXPECT_EQ(readable, "hypot(0_CenterX-1_CenterX, 0_CenterY-1_CenterY)");
}

}  // namespace
