/*
 * Checks the two functions that replace the bracketed references of a formulation.
 * ResolveFormulation puts in measured quantities from the marker results, and CheckFormulation
 * puts in readable names, for which a recipe without measurements is enough. Both return 1 when
 * they get through the whole text, and 0 at the first reference they cannot take, with the text
 * built so far left in the output. A null recipe is different: the output then stays untouched.
 */
#include <gtest/gtest.h>

#include <limits>

#include "edgetriangle/formula/ReferenceResolver.h"
#include "formula/MarkerResults.h"

namespace {

using edgetriangle::formula::CheckFormulation;
using edgetriangle::formula::ResolveFormulation;

TEST(ReferenceResolver, ResolvesReferencesWithSixDecimals)
{
    struct Case {
        const char* formulation;
        int result;
        const char* resolved;  // also what was built before a failure
    };
    // Two kinds of odd token behave differently. A well-formed one with an unknown letter stays in
    // the text and the call still returns 1, while a bad marker number, a missing underscore or a
    // missing closing bracket ends the call with 0. Values are joined without a separator, as the
    // row with 60.500000, 99.500000 and 39.000000 shows. A closing bracket with no opening one
    // before it is plain text.
    const Case cases[] = {
        {"([%1_S]-[%1_F])*0.5", 1, "(140.750000-100.250000)*0.5"},
        {"[%1_C]-[%2_C]", 1, "120.500000-80.000000"},
        {"[%1_L]+2*3", 1, "40.500000+2*3"},
        {"[%1_L] > 40 ? 1 : 0", 1, "40.500000 > 40 ? 1 : 0"},
        {"[%2_F][%2_S][%2_L]", 1, "60.50000099.50000039.000000"},
        {"[%1_l]", 1, "[%1_l]"},             // case matters: the token stays
        {"[%1_A]+[%2_]", 1, "[%1_A]+[%2_]"},  // so does a letter without a quantity
        {"[%1_Length]", 1, "40.500000"},     // only the first letter counts
        {"x[ %1_C]", 1, "x120.500000"},      // anything before the percent sign goes
        {"no references", 1, "no references"},
        {"", 1, ""},
        {"1+[%3_L]", 0, "1+"},
        {"[%0_L]", 0, ""},
        {"[%-1_L]", 0, ""},
        {"[%4294967297_L]", 0, ""},  // saturates instead of wrapping to marker 1
        {"[%x_L]", 0, ""},
        {"[2.5]*[%1_L]", 0, ""},
        {"[%1_C]+[%1C]", 0, "120.500000+"},
        {"[_1%C]", 0, ""},           // no underscore after the percent sign
        {"[%1_C", 0, ""},
        {"2]*[%1", 0, "2]*"},
    };
    const std::vector<CResultMarker> markers = TwoMarkerResults();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formulation);
        // Old contents make the rows that expect an empty text prove that the output is cleared.
        CString resolved = "stale";
        EXPECT_EQ(ResolveFormulation(c.formulation, markers, resolved), c.result);
        EXPECT_EQ(resolved, c.resolved);
    }
}

TEST(ReferenceResolver, RoundsToSixDecimalsAndIgnoresTheMarkerStatus)
{
    std::vector<CResultMarker> markers(1);
    markers[0].m_Status = -15;
    markers[0].m_Length = 0.1234567;
    // The direction is left at its default, for which C reads the Y member, so this is the value
    // expected below.
    markers[0].m_CenterY = -2.5;
    CString resolved;
    ASSERT_EQ(ResolveFormulation("[%1_L] [%1_C]", markers, resolved), 1);
    EXPECT_EQ(resolved, "0.123457 -2.500000");

    // Input and output may be the same string; clearing the output before the input has been read
    // would lose the formulation.
    CString inPlace = "[%1_L]*2";
    ASSERT_EQ(ResolveFormulation(inPlace, markers, inPlace), 1);
    EXPECT_EQ(inPlace, "0.123457*2");
}

TEST(ReferenceResolver, RefusesNonFiniteQuantities)
{
    std::vector<CResultMarker> markers(2);
    markers[0].m_Length = std::numeric_limits<double>::infinity();
    markers[1].m_CenterY = std::numeric_limits<double>::quiet_NaN();
    markers[1].m_Length = 3.0;
    CString resolved;
    EXPECT_EQ(ResolveFormulation("1+[%1_L]", markers, resolved), 0);
    EXPECT_EQ(resolved, "1+");
    // The finite length is written first, so the remaining "3.000000*" shows that the stop came at
    // the NaN and not earlier.
    EXPECT_EQ(ResolveFormulation("[%2_L]*[%2_C]", markers, resolved), 0);
    EXPECT_EQ(resolved, "3.000000*");
    // A quantity not referenced does not matter.
    EXPECT_EQ(ResolveFormulation("[%2_L]", markers, resolved), 1);
}

TEST(ReferenceResolver, NoMarkerResultsResolveOnlyPlainText)
{
    CString resolved;
    // An empty marker list is no failure in itself; it takes a reference to make the call return
    // 0.
    EXPECT_EQ(ResolveFormulation("1+2", {}, resolved), 1);
    EXPECT_EQ(resolved, "1+2");
    EXPECT_EQ(ResolveFormulation("[%1_C]", {}, resolved), 0);
}

TEST(FormulationCheck, GivesTheReadableForm)
{
    // Two markers with default contents are enough for the table: numbers 1 and 2 are accepted, 0
    // and 3 are refused.
    CRecipeTriangle recipe;
    recipe.AddRecipeMarker(CRecipeMarker());
    recipe.AddRecipeMarker(CRecipeMarker());
    struct Case {
        const char* formulation;
        int result;
        const char* readable;
    };
    const Case cases[] = {
        {"([%1_S]-[%2_F])*0.5", 1, "(0_Second-1_First)*0.5"},
        {"[%1_C]+[%2_L]", 1, "0_Center+1_Length"},
        {"[%2_A]+[%1_c]", 1, "[%2_A]+[%1_c]"},
        {"plain text 1+2", 1, "plain text 1+2"},
        {"", 1, ""},
        {"[%1_C]+[%3_C]", 0, "0_Center+"},
        {"[%0_C]", 0, ""},
        {"[%4294967297_C]", 0, ""},
        {"[2.5]", 0, ""},
        {"[%1_C", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formulation);
        CString readable = "stale";
        EXPECT_EQ(CheckFormulation(c.formulation, readable, &recipe), c.result);
        EXPECT_EQ(readable, c.readable);
    }
}

TEST(FormulationCheck, NullRecipeLeavesTheTextAlone)
{
    CString readable = "as it was";
    EXPECT_EQ(CheckFormulation("[%1_C]", readable, nullptr), 0);
    // Even plain text, which needs no marker, is refused when the recipe is null.
    EXPECT_EQ(CheckFormulation("1+2", readable, nullptr), 0);
    EXPECT_EQ(readable, "as it was");

    // An empty recipe, unlike a null one, lets the walk begin: the output is cleared before the
    // reference fails.
    const CRecipeTriangle empty;
    EXPECT_EQ(CheckFormulation("[%1_C]", readable, &empty), 0);
    EXPECT_EQ(readable, "");
}

}  // namespace
