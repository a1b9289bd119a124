/*
 * Pins the defaults, size arithmetic and list handling of the recipe and result records. Each test
 * builds its own records, changes public fields directly and reads the outcome back through the
 * accessors, so no state passes between tests. The list tests share three rules: an index outside
 * the list yields null or changes nothing, a copy owns its elements, and a record given its own
 * list or element back keeps its contents.
 */
#include <gtest/gtest.h>

#include <climits>

#include "edgetriangle/records/LineData.h"
#include "edgetriangle/records/RecipeTriangle.h"
#include "edgetriangle/records/ResultTriangle.h"

TEST(Records, ResetRestoresEveryDefault)
{
    // Fields are moved off their defaults first, so only Reset can bring them back; m_RoiHeight is
    // never touched and must still read -1.
    CRecipeMarker marker;
    marker.m_RoiLeft = 5;
    marker.m_EdgeKernelSigma = 3.0;
    marker.Reset();
    EXPECT_EQ(marker.m_RoiLeft, -1);
    EXPECT_EQ(marker.m_RoiHeight, -1);
    EXPECT_DOUBLE_EQ(marker.m_EdgeKernelSigma, 1.0);
    EXPECT_EQ(marker.m_CircleThreshold, 100);

    CRecipeModel model;
    model.m_Reserved = 7;
    model.m_LevelFirst = 4;
    model.Reset();
    EXPECT_EQ(model.m_Reserved, 1);
    EXPECT_EQ(model.m_LevelFirst, 2);
    EXPECT_DOUBLE_EQ(model.m_ScoreStop, 0.95);
}

TEST(Records, DefaultResultModelIsOneByOne)
{
    CResultModel result;
    EXPECT_EQ(result.GetWidth(), 1);
    EXPECT_EQ(result.GetHeight(), 1);
    // Host-set extremes saturate instead of overflowing.
    result.m_Right = INT_MAX;
    // Height is bottom - top + 1; INT_MIN - INT_MAX + 1 lies far below int and must stop at
    // INT_MIN rather than wrap to a small number.
    result.m_Top = INT_MAX;
    result.m_Bottom = INT_MIN;
    EXPECT_EQ(result.GetWidth(), INT_MAX);
    EXPECT_EQ(result.GetHeight(), INT_MIN);
    // Both end columns count: 0 - (-100) + 1 = 101.
    result.m_Left = -100;
    result.m_Right = 0;
    EXPECT_EQ(result.GetWidth(), 101);
}

TEST(Records, LineDataKeepsNoTraceOfTheFifthValue)
{
    // The offsets 3 and 4 give a length of 5; the trailing 7 must not surface in a reserved field.
    const CLineData line(0, 0, 3, 4, 7);
    EXPECT_DOUBLE_EQ(line.m_Length, 5.0);
    EXPECT_DOUBLE_EQ(line.m_Reserved1, 0.0);
    EXPECT_DOUBLE_EQ(line.m_Reserved2, 0.0);
    EXPECT_EQ(line.m_Reserved3, 0);
}

TEST(Records, ListOperations)
{
    CRecipeTriangle recipe;
    for (int band = 0; band < 3; ++band) {
        CRecipeModel model;
        // The band holds the insertion index, so the checks after a deletion can tell which model
        // went.
        model.m_TypeBand = band;
        recipe.AddRecipeModel(model);
    }
    CRecipeMarker marker;
    recipe.AddRecipeMarker(marker);
    recipe.AddRecipeMarker(marker);
    // With two markers, index 2 is the first one past the end. Index 1 must give the address of
    // the stored element, not of a copy.
    EXPECT_EQ(recipe.GetRecipeMarker(2), nullptr);
    EXPECT_EQ(recipe.GetRecipeMarker(1), &recipe.m_RecipeMarker[1]);

    // Index 3 is one past the last model, so nothing is removed; deleting index 0 then moves bands
    // 1 and 2 down to indices 0 and 1.
    recipe.DelRecipeModel(3);
    EXPECT_EQ(recipe.GetRecipeModelCount(), 3u);
    recipe.DelRecipeModel(0);
    ASSERT_EQ(recipe.GetRecipeModelCount(), 2u);
    EXPECT_EQ(recipe.GetRecipeModel(0u)->m_TypeBand, 1);
    EXPECT_EQ(recipe.GetRecipeModel(1u)->m_TypeBand, 2);

    // The argument is the record's own list: a setter that cleared its list before reading the
    // argument would end with 0 models.
    recipe.SetRecipeModel(recipe.m_RecipeModel);
    EXPECT_EQ(recipe.GetRecipeModelCount(), 2u);

    const CRecipeTriangle copy = recipe;
    recipe.Reset();
    EXPECT_EQ(recipe.GetRecipeModelCount(), 0u);
    EXPECT_EQ(copy.GetRecipeModelCount(), 2u);
    EXPECT_EQ(copy.GetRecipeMarkerCount(), 2u);
}

TEST(Records, FormulaItems)
{
    CRecipeFormula formula;
    EXPECT_EQ(formula.GetItem(-1), nullptr);
    EXPECT_EQ(formula.GetItem(0), nullptr);
    formula.SetItemCount(3);
    ASSERT_EQ(formula.GetItemCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const CFormulaItem* item = formula.GetItem(i);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->m_ValueType, 0);
        EXPECT_EQ(item->m_Operator, 0);
        EXPECT_DOUBLE_EQ(item->m_Value, 0.0);
        EXPECT_EQ(item->m_MarkerIndex, -1);
    }
    CFormulaItem item;
    item.m_Value = 2.5;
    // Indices 3 and -1 lie outside the three items and are ignored, so only the write to index 1
    // takes effect.
    formula.SetItem(3, item);
    formula.SetItem(-1, item);
    formula.SetItem(1, item);
    EXPECT_DOUBLE_EQ(formula.GetItem(1)->m_Value, 2.5);
    EXPECT_EQ(formula.GetItem(3), nullptr);
    // A refused count leaves the list as it was, neither emptied nor cut to a limit.
    formula.SetItemCount(-1);
    formula.SetItemCount(100001);
    EXPECT_EQ(formula.GetItemCount(), 3);
}

TEST(Records, ResultListsAndFormulaCopies)
{
    CResultTriangle results;
    CResultFormula value;
    value.m_ResultName = "d";
    value.m_Value = 2.0;
    results.AddResultFormula(value);
    // The argument refers to an element of the list being extended, so it must arrive intact even
    // if the append moves the storage.
    results.AddResultFormula(*results.GetResultFormula(0u));
    results.SetResultFormula(results.m_ResultFormula);
    ASSERT_EQ(results.GetResultFormulaCount(), 2u);
    EXPECT_EQ(results.GetResultFormula(1u)->m_ResultName, "d");
    EXPECT_EQ(results.GetResultFormula(2u), nullptr);
    const CResultTriangle copy = results;
    results.Reset();
    EXPECT_EQ(results.GetResultFormulaCount(), 0u);
    EXPECT_EQ(copy.GetResultFormulaCount(), 2u);

    CRecipeFormula formula;
    formula.m_ResultName = "r";
    formula.SetItemCount(2);
    CRecipeFormula assigned;
    // The target starts with five items, so assignment must replace rather than append; resizing
    // the source afterwards must not reach the copy.
    assigned.SetItemCount(5);
    assigned = formula;
    formula.SetItemCount(4);
    EXPECT_EQ(assigned.GetItemCount(), 2);
    EXPECT_EQ(assigned.m_ResultName, "r");
    CRecipeFormula& self = assigned;
    // An assignment that dropped its own items before copying would lose both here.
    assigned = self;
    EXPECT_EQ(assigned.GetItemCount(), 2);
    assigned.Reset();
    EXPECT_EQ(assigned.GetItemCount(), 0);
    EXPECT_TRUE(assigned.m_ResultName.empty());
}
