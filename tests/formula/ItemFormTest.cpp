/*
 * Checks the item form of a formula, where bracketed text is held as a list of CFormulaItem
 * entries. GetRecipeFormula turns text into items, SetFormulaString writes items back as text, and
 * CalculateFormula folds their values from left to right. The tables describe items as plain Item
 * rows, which MakeItem and FormulaOf turn into records, so writing and calculating are also tried
 * on items that were not parsed from text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "edgetriangle/records/RecipeFormula.h"

namespace {

// In the tables type 0 is a constant and 1 to 5 are the reference letters C, F, S, L and A. The
// operator belongs to the item before it: 0 for none, then 1 to 4 for plus, minus, times and
// divide. A marker of -1 means no number.
struct Item {
    int type;
    int op;
    double value;
    int marker;
};

CFormulaItem MakeItem(const Item& item)
{
    CFormulaItem made;
    made.m_ValueType = item.type;
    made.m_Operator = item.op;
    made.m_Value = item.value;
    made.m_MarkerIndex = item.marker;
    return made;
}

CRecipeFormula FormulaOf(const std::vector<Item>& items)
{
    CRecipeFormula formula;
    for (const Item& item : items) formula.AddItem(MakeItem(item));
    return formula;
}

TEST(ItemForm, ParsesAndWritesBack)
{
    struct Case {
        const char* text;
        std::vector<Item> items;
        int result;
        const char* written;
    };
    // An operator counts only directly after the closing bracket, so "[%1_c] + [3]" loses its plus
    // to the space. Letters are taken in either case and written as capitals. More than one letter
    // after the underscore makes the item a constant 0, though the marker number is kept. A number
    // too large for an int saturates at 2147483647, and a negative one is stored but not written.
    const Case cases[] = {
        {"[%1_C]+[%2_C]", {{1, 1, 0.0, 1}, {1, 0, 0.0, 2}}, 1, "[%1_C]+[%2_C]"},
        {"[2.5]*[%1_L]", {{0, 3, 2.5, -1}, {4, 0, 0.0, 1}}, 1, "[2.500]*[%1_L]"},
        {"[%1_c] + [3]", {{1, 0, 0.0, 1}, {0, 0, 3.0, -1}}, 1, "[%1_C][3.000]"},
        {"[%1_Center]", {{0, 0, 0.0, 1}}, 1, "[0.000]"},
        {"[%3]", {{0, 0, 0.0, -1}}, 1, "[0.000]"},
        {"[-2]", {{0, 0, -2.0, -1}}, 1, "[-2.000]"},
        {"[1e3]", {{0, 0, 1000.0, -1}}, 1, "[1000.000]"},
        {"abc[1]+[2]xyz", {{0, 1, 1.0, -1}, {0, 0, 2.0, -1}}, 1, "[1.000]+[2.000]"},
        {"no bracket", {}, 0, ""},
        {"[1", {}, 0, ""},
        {"", {}, 0, ""},
        // Further cases of the same rules.
        {"[%2_a]/[ 7x]-", {{5, 4, 0.0, 2}, {0, 2, 7.0, -1}}, 1, "[%2_A]/[7.000]-"},
        {"[[1]", {{0, 0, 0.0, -1}}, 1, "[0.000]"},  // no nesting: the content is "[1"
        {"[1]+[2", {{0, 1, 1.0, -1}}, 1, "[1.000]+"},
        {"[_C%5]", {{0, 0, 0.0, 0}}, 1, "[0.000]"},  // suffix "C%5"; nothing between % and _
        {"[%4294967297_S]", {{3, 0, 0.0, 2147483647}}, 1, "[%2147483647_S]"},
        {"[%-4_F]", {{2, 0, 0.0, -4}}, 1, "[_F]"},
        {"[_L]", {{4, 0, 0.0, -1}}, 1, "[_L]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CRecipeFormula formula;
        // Name and formulation get known texts so that the end of the loop can show that the parse
        // replaces the items and nothing else.
        formula.m_ResultName = "name";
        formula.m_Formulation = "kept";
        formula.AddItem(MakeItem({3, 3, 9.0, 9}));  // replaced by the parse
        EXPECT_EQ(CRecipeFormula::GetRecipeFormula(c.text, formula), c.result);
        ASSERT_EQ(formula.GetItemCount(), static_cast<int>(c.items.size()));
        for (int i = 0; i < formula.GetItemCount(); ++i) {
            const CFormulaItem* item = formula.GetItem(i);
            EXPECT_EQ(item->m_ValueType, c.items[i].type) << i;
            EXPECT_EQ(item->m_Operator, c.items[i].op) << i;
            EXPECT_DOUBLE_EQ(item->m_Value, c.items[i].value) << i;
            EXPECT_EQ(item->m_MarkerIndex, c.items[i].marker) << i;
        }
        EXPECT_EQ(CRecipeFormula::SetFormulaString(formula), c.written);
        EXPECT_EQ(formula.m_ResultName, "name");
        EXPECT_EQ(formula.m_Formulation, "kept");
    }
}

TEST(ItemForm, WritesEveryFragmentByItsOwnField)
{
    struct Case {
        std::vector<Item> items;
        const char* written;
    };
    // Operators 9 and -1 write nothing. Marker 0 is written as a number, so it differs from the -1
    // that stands for none. For type 7 the number still comes out, but neither letter nor closing
    // bracket.
    const Case cases[] = {
        {{{0, 1, 1.0, -1}}, "[1.000]+"},             // the last operator is written too
        {{{0, 0, 1.0, 4}}, "[1.000]"},               // a constant never carries a number
        {{{7, 0, 1.0, 4}}, "[%4"},                   // an unknown type has no body
        {{{-1, 0, 1.0, -1}}, "["},
        {{{2, 9, 0.0, 0}, {0, -1, 0.0, -1}}, "[%0_F][0.000]"},
        {{{0, 0, 2.0006, -1}}, "[2.001]"},           // rounded to three decimals
        {{{0, 0, -0.0004, -1}}, "[-0.000]"},
        {{{0, 0, 1e20, -1}}, "[100000000000000000000.000]"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(CRecipeFormula::SetFormulaString(FormulaOf(c.items)), c.written);
    }
}

TEST(ItemForm, CalculatesStrictlyLeftToRight)
{
    // Nobody fills in marker values here, so a reference parsed from text contributes 0.
    auto calculate = [](const char* text) {
        CRecipeFormula formula;
        CRecipeFormula::GetRecipeFormula(text, formula);
        return formula.CalculateFormula();
    };
    // There is no precedence: 1 + 2 = 3, then 3 * 3 = 9, where the usual rules would give 7.
    EXPECT_DOUBLE_EQ(calculate("[1]+[2]*[3]"), 9.0);
    EXPECT_DOUBLE_EQ(calculate("[8]/[2]-[1]"), 3.0);
    // Division by zero is not caught in this form; the floating-point infinity or NaN reaches the
    // caller, whereas ProcessFormulas reports a status of -11.
    EXPECT_EQ(calculate("[1]/[0]"), std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(calculate("[0]/[0]")));
    EXPECT_DOUBLE_EQ(calculate("[%1_c] + [3]"), 0.0);  // the constant is passed over
    EXPECT_DOUBLE_EQ(CRecipeFormula().CalculateFormula(), 0.0);

    // A reference contributes whatever value the caller filled in; an
    // unknown operator passes the next item over.
    CRecipeFormula formula = FormulaOf({{1, 3, 2.0, 1}, {4, 7, 5.0, 2}, {0, 0, 100.0, -1}});
    // 2 * 5 = 10, and operator 7 after the second item then leaves the 100 out.
    EXPECT_DOUBLE_EQ(formula.CalculateFormula(), 10.0);
}

}  // namespace
