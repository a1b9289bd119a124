#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "edgetriangle/formula/FormulaProcessing.h"
#include "edgetriangle/formula/FormulaProgram.h"

namespace {

using edgetriangle::formula::CFormulaProgram;
using edgetriangle::formula::ProcessFormulas;

CRecipeTriangle RecipeOf(const std::vector<std::string>& formulations)
{
    CRecipeTriangle recipe;
    for (const std::string& text : formulations) {
        CRecipeFormula formula;
        formula.m_ResultName = "f";
        formula.m_Formulation = text;
        recipe.AddRecipeFormula(formula);
    }
    return recipe;
}

// Two markers along X whose every quantity is `first` and `second`.
std::vector<CResultMarker> Markers(double first, double second)
{
    std::vector<CResultMarker> markers(2);
    for (std::size_t i = 0; i < 2; ++i) {
        CResultMarker& m = markers[i];
        const double v = i == 0 ? first : second;
        m.m_Status = 1;
        m.m_Direction = 1;
        m.m_FirstX = m.m_SecondX = m.m_CenterX = m.m_CenterY = m.m_Length = v;
    }
    return markers;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The kept program against resolving and parsing the text: status and value
// bit for bit, formula by formula.
void ExpectAsTheText(const CRecipeTriangle& recipe, const std::vector<CResultMarker>& markers,
                     CFormulaProgram& program, const std::string& context)
{
    CResultTriangle text, kept;
    text.SetResultMarker(markers);
    kept.SetResultMarker(markers);
    ASSERT_EQ(ProcessFormulas(recipe, kept, program), ProcessFormulas(recipe, text)) << context;
    ASSERT_EQ(kept.m_ResultFormula.size(), text.m_ResultFormula.size()) << context;
    for (std::size_t i = 0; i < text.m_ResultFormula.size(); ++i) {
        EXPECT_EQ(kept.m_ResultFormula[i].m_Status, text.m_ResultFormula[i].m_Status)
            << context << " formula " << recipe.m_RecipeFormula[i].m_Formulation;
        EXPECT_TRUE(SameBits(kept.m_ResultFormula[i].m_Value, text.m_ResultFormula[i].m_Value))
            << context << " formula " << recipe.m_RecipeFormula[i].m_Formulation << ": "
            << kept.m_ResultFormula[i].m_Value << " vs " << text.m_ResultFormula[i].m_Value;
        EXPECT_EQ(kept.m_ResultFormula[i].m_ResultName, text.m_ResultFormula[i].m_ResultName);
    }
}

// Values whose text changes how the formula reads: signs, zeros either way,
// six-decimal rounding, huge and not finite.
const double kValues[] = {3.25, -3.25, 0.0, -0.0, 4e-7, -4e-7, 6e-7, -6e-7, 1e300, -1e300, 12345.6789125,
                          std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};

TEST(FormulaProgram, GivesTheResolvedTextsResultsWhereTheValuesTextMatters)
{
    const std::string thirtyMinus(30, '-');
    const std::vector<std::string> formulations = {
        "[%1_L]",
        "([%1_S]-[%2_F])*0.5",
        "[%1_L]/[%2_L]",           // a zero divisor is refused when parsing, -0 when evaluating
        "0 && (1/[%2_L])",         // ... which only the parse sees behind "&&"
        "[%1_L]%[%2_L]",
        "2[%1_L]",                 // a negative value makes this a subtraction
        "2 [%1_L]",
        "[%1_L][%2_L]",            // adjacent values run together
        "[%1_L].5",
        "[%1_L]5",
        "x[%1_L]",
        "[%1_L](2)",
        "[%1_L] !",                // "!" stays unary and lands above the value's minus
        "[%1_L]~1",
        "1 ? 5 : [%1_L](2",
        "-[%1_L]",
        "--[%1_L]",
        "2--[%1_L]",
        "![%1_L]",
        "[%1_L]<[%2_L]",
        "[%1_L]==-[%2_L]",
        "abs([%1_L])+sqrt([%2_L])",
        "hypot([%1_L],[%2_L])",
        "min([%1_L] , [%2_L]) - max([%2_L],[%1_L])",
        "[%1_L] = 2",
        "a = [%1_L]",
        "[%1_L] ? [%2_L] : 7",
        "[%1_Q] + 1",
        "[%3_L]",
        "[%0_L]",
        "[%1_L",
        "[%1_L] ]",
        "[%1_[%2_L]",
        "[%1_X] - [%2_Y]",
        thirtyMinus + "[%1_L]",      // a negative value is one tree level too deep
        std::string(31, '(') + "[%1_L]" + std::string(31, ')'),
        std::string(32, '(') + "[%1_L]" + std::string(32, ')'),  // no room for its minus
        "1/0",
        "",
        "\t[%1_L]\t+\t[%2_L]\t",
    };
    const CRecipeTriangle recipe = RecipeOf(formulations);
    CFormulaProgram program;  // one program over every value: the leaves take each call's values
    for (const double first : kValues)
        for (const double second : kValues)
            ExpectAsTheText(recipe, Markers(first, second), program,
                            "values " + std::to_string(first) + ", " + std::to_string(second));
}

// Random formulas of references, numbers and operators, spaced or not.
std::string RandomFormulation(std::mt19937& rng)
{
    static const char* const kPieces[] = {
        "[%1_L]", "[%2_F]", "[%1_C]", "[%2_S]", "[%3_L]", "[%1_Q]", "[%2_X]", "2", "0", "0.5", "7.25", "x",
        "+", "-", "*", "/", "%", "<", ">=", "==", "!=", "&&", "||", "!", "?", ":", "=", ",", "(", ")",
        "abs(", "sqrt(", "min(", "max(", "hypot(", " ", "\t", "[", "]", ".",
    };
    std::string text;
    const int count = static_cast<int>(rng() % 14);
    for (int i = 0; i < count; ++i) text += kPieces[rng() % std::size(kPieces)];
    return text;
}

TEST(FormulaProgram, GivesTheResolvedTextsResultsOnRandomFormulasAndValues)
{
    std::mt19937 rng(20270101);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kValues) - 1);
    for (int round = 0; round < 3000; ++round) {
        std::vector<std::string> formulations;
        for (int i = 0; i < 8; ++i) formulations.push_back(RandomFormulation(rng));
        const CRecipeTriangle recipe = RecipeOf(formulations);
        CFormulaProgram program;
        for (int values = 0; values < 12; ++values) {
            ExpectAsTheText(recipe, Markers(kValues[pick(rng)], kValues[pick(rng)]), program,
                            "round " + std::to_string(round));
            if (HasFailure()) return;
        }
    }
}

TEST(FormulaProgram, MatchesOnlyTheTextsAndMarkerCountItWasMadeFor)
{
    const CRecipeTriangle recipe = RecipeOf({"[%1_L]", "[%2_L]*2"});
    CFormulaProgram program;
    EXPECT_FALSE(program.Matches(recipe.m_RecipeFormula, 2));
    program.Make(recipe.m_RecipeFormula, 2);
    EXPECT_TRUE(program.Matches(recipe.m_RecipeFormula, 2));
    EXPECT_FALSE(program.Matches(recipe.m_RecipeFormula, 1));
    EXPECT_FALSE(program.Matches(RecipeOf({"[%1_L]", "[%2_L]*3"}).m_RecipeFormula, 2));
    EXPECT_FALSE(program.Matches(RecipeOf({"[%1_L]"}).m_RecipeFormula, 2));
    EXPECT_FALSE(program.Matches(RecipeOf({"[%1_L]", "[%2_L]*2", "1"}).m_RecipeFormula, 2));
    program.Forget();
    EXPECT_FALSE(program.Matches(recipe.m_RecipeFormula, 2));
}

}  // namespace
