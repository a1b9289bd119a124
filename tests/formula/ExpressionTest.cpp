#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "edgetriangle/formula/ExpressionParser.h"

namespace {

using edgetriangle::formula::CFormulaExpression;
using edgetriangle::formula::CFormulaNode;
using edgetriangle::formula::ReleaseTree;

struct Outcome {
    int parse;
    int evaluate;  // only when the parse succeeded
    double value;
};

Outcome Run(const std::string& text)
{
    CFormulaExpression expression;
    Outcome outcome{expression.Parse(text), 99, -12345.0};
    if (outcome.parse != 0) {
        EXPECT_EQ(expression.m_Root, nullptr);
        EXPECT_EQ(expression.Evaluate(outcome.value), -7);
        return outcome;
    }
    outcome.evaluate = expression.Evaluate(outcome.value);
    return outcome;
}

// head, then piece count times, then tail.
std::string Repeat(const std::string& piece, int count, const std::string& tail = "",
                   const std::string& head = "")
{
    std::string text = head;
    for (int i = 0; i < count; ++i) text += piece;
    text += tail;
    return text;
}

void ExpectValue(const std::string& text, double value)
{
    SCOPED_TRACE(text);
    const Outcome outcome = Run(text);
    ASSERT_EQ(outcome.parse, 0);
    ASSERT_EQ(outcome.evaluate, 0);
    EXPECT_DOUBLE_EQ(outcome.value, value);
}

void ExpectParseCode(const std::string& text, int code)
{
    SCOPED_TRACE(text);
    EXPECT_EQ(Run(text).parse, code);
}

void ExpectEvaluateCode(const std::string& text, int code)
{
    SCOPED_TRACE(text);
    const Outcome outcome = Run(text);
    ASSERT_EQ(outcome.parse, 0);
    EXPECT_EQ(outcome.evaluate, code);
    EXPECT_EQ(outcome.value, -12345.0);  // untouched on failure
}

TEST(Expression, PrecedenceAssociativityAndOperators)
{
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"1+2*3", 7},         {"(1+2)*3", 9},        {"1-2-3", -4},        {"2-3+4", 3},
        {"8/2/2", 2},         {"2*-3", -6},          {"--3", 3},           {"-+-3", 3},
        {"-2*3", -6},         {"1 - -1", 2},         {"!0", 1},            {"!5", 0},
        {"!!7", 1},           {"1<2", 1},            {"2>1", 1},           {"2<=2", 1},
        {"3>=4", 0},          {"1==1", 1},           {"1!=1", 0},          {"1+1==2", 1},
        {"1<2==1", 1},        {"1 && 2", 1},         {"2 && 0", 0},        {"0 || 0", 0},
        {"0 || 3", 1},        {"1 || 0 && 0", 1},    {"1 ? 2 : 3", 2},     {"0 ? 2 : 3", 3},
        {"1 , 2", 2},         {"1,2,3", 3},          {"2 * (3 + 4)", 14},  {"((((7))))", 7},
        {"\t1 +\t2 ", 3},     {"1.2.3", 1.23},       {".5", 0.5},          {".", 0},
        {"007", 7},           {"1.", 1},             {"3 > 2 > 0", 1},
        {"100.250000140.750000", 100.25000014075},  // references written together
        {"100.250000-3.000000", 97.25},
    };
    for (const auto& c : cases) ExpectValue(c.text, c.value);
}

TEST(Expression, ChainedConditionalGroupsToTheRight)
{
    // a ? b : (c ? d : e), not (a ? b : c) ? d : e, which would give 3.
    ExpectValue("1 ? 0 : 1 ? 2 : 3", 0);
    ExpectValue("0 ? 1 : 0 ? 2 : 3", 3);
    ExpectValue("0 ? 1 : 1 ? 2 : 3", 2);
    ExpectValue("1 ? 2 ? 3 : 4 : 5", 3);
    ExpectValue("0 ? 2 ? 3 : 4 : 5", 5);
    ExpectValue("1 ? (0 ? 8 : 9) : 5", 9);

    CFormulaExpression expression;
    ASSERT_EQ(expression.Parse("1 ? 0 : 1 ? 2 : 3"), 0);
    const CFormulaNode* root = expression.m_Root;
    EXPECT_EQ(root->m_Code, 22);
    EXPECT_EQ(root->m_Operands[0]->m_Code, -3);
    EXPECT_EQ(root->m_Operands[2]->m_Code, 22);
    EXPECT_DOUBLE_EQ(root->m_Operands[2]->m_Operands[2]->m_Number, 3.0);
}

TEST(Expression, ShortCircuitSkipsOperandsThatWouldFail)
{
    ExpectValue("0 && 1/(1-1)", 0);
    ExpectValue("1 || 1/(1-1)", 1);
    ExpectValue("1 ? 5 : 1/(1-1)", 5);
    ExpectValue("0 ? 1/(1-1) : 6", 6);
    ExpectValue("0 && (1%2)", 0);  // a node without rule is never reached
    ExpectEvaluateCode("1 && 1/(1-1)", -5);
    ExpectEvaluateCode("0 || 1/(1-1)", -5);
}

TEST(Expression, VariablesReadAsZeroAndAssignNothing)
{
    ExpectValue("a + 1", 1);
    ExpectValue("Zeta * 3 + 2", 2);  // the name is its first letter
    ExpectValue("a = 5", 5);
    ExpectValue("a = b = 3", 3);
    ExpectValue("(a) = 4", 4);
    ExpectValue("a = 5, a", 0);
    ExpectParseCode("5 = a", -6);
    ExpectParseCode("(1+a) = 2", -6);
    ExpectParseCode("x1", -2);
    ExpectParseCode("ab c", -2);

    CFormulaExpression expression;
    ASSERT_EQ(expression.Parse("z+A"), 0);
    EXPECT_EQ(expression.m_Root->m_Operands[0]->m_Code, -2);
    EXPECT_EQ(expression.m_Root->m_Operands[0]->m_Variable, 25);
    EXPECT_EQ(expression.m_Root->m_Operands[1]->m_Variable, 0);
}

TEST(Expression, DivisionByZeroAndNotANumber)
{
    ExpectParseCode("1/0", -5);
    ExpectParseCode("1/0.000", -5);
    ExpectParseCode("1%0", -5);
    ExpectEvaluateCode("1/(1-1)", -5);
    ExpectEvaluateCode("1/-0", -5);  // minus zero is zero too

    // A number beyond double reads as infinity; infinity minus itself is
    // not-a-number, which is not zero and compares unequal.
    const std::string nan = "(1" + std::string(400, '0') + "-1" + std::string(400, '0') + ")";
    {
        CFormulaExpression expression;
        double value = 0.0;
        ASSERT_EQ(expression.Parse(nan), 0);
        ASSERT_EQ(expression.Evaluate(value), 0);
        EXPECT_TRUE(std::isnan(value));
        ASSERT_EQ(expression.Parse("1/" + nan), 0);
        ASSERT_EQ(expression.Evaluate(value), 0);
        EXPECT_TRUE(std::isnan(value));
    }
    ExpectValue(nan + "==" + nan, 0);
    ExpectValue(nan + "!=" + nan, 1);
    ExpectValue(nan + "<1", 0);
    ExpectValue(nan + ">=1", 0);
    ExpectValue("!" + nan, 0);
    ExpectValue(nan + "&&1", 1);
    ExpectValue(nan + "||0", 1);
    ExpectValue("0 ||" + nan, 1);
    ExpectValue(nan + "? 2 : 3", 2);
}

TEST(Expression, FailureCodes)
{
    const struct {
        std::string text;
        int code;
    } parseCases[] = {
        {"", -7},          {"  \t ", -7},     {"()", -7},        {"2 3", -2},
        {"2(3)", -2},      {"(3)2", -2},      {"(1", -2},        {"(", -2},
        {")", -2},         {"1)", -2},        {"(1))", -2},      {"-", -2},
        {"*2", -2},        {"2*", -2},        {"1 * * 2", -2},   {":", -2},
        {"1 : 2", -2},     {"1 ? 2", -2},     {"1 ? 2 : 3 : 4", -2},
        {"1 $ 2", -3},     {"1\n", -3},       {"1\r+2", -3},     {"[1]", -3},
        {std::string("1\0+2", 4), -3},        // the text behind a NUL is not dropped
        {std::string("\0", 1), -3},
        {"1+\xC3\xA9", -3},                   // bytes above 127 are no letters
        {"\x80", -3},
    };
    for (const auto& c : parseCases) ExpectParseCode(c.text, c.code);

    // The parser accepts these; the evaluator has no rule for them.
    for (const char* text : {"~1", "5%2", "1<<2", "1>>2", "1&2", "1^2", "1|2", "1(2"}) {
        ExpectEvaluateCode(text, -4);
    }
    // Such a node's operands are evaluated first, like any operator's.
    ExpectEvaluateCode("1/(1-1) << 2", -5);
    ExpectEvaluateCode("(0 ? 1 : 1/(1-1)) (2", -5);
    CFormulaExpression expression;
    double value = 7.0;
    EXPECT_EQ(expression.Evaluate(value), -7);
    EXPECT_EQ(value, 7.0);
}

TEST(Expression, CapacityEdges)
{
    // A left-leaning sum of n terms is a tree of n levels.
    ExpectValue(Repeat("+1", 30, "", "1"), 31);
    ExpectEvaluateCode(Repeat("+1", 31, "", "1"), -1);

    // Unary operators wait on the operator stack: 32 fit, the tree does not.
    ExpectValue(Repeat("-", 30, "1"), 1);
    ExpectEvaluateCode(Repeat("-", 32, "1"), -1);
    ExpectParseCode(Repeat("-", 33, "1"), -1);
    ExpectValue(Repeat("(", 32, Repeat(")", 32, "", "1")), 1);
    ExpectParseCode(Repeat("(", 33, Repeat(")", 33, "", "1")), -1);

    // Right-associative "=" keeps its operands pending: 32 fit, 33 do not.
    ExpectValue(Repeat("a=", 30, "1"), 1);
    ExpectEvaluateCode(Repeat("a=", 31, "1"), -1);
    ExpectParseCode(Repeat("a=", 32, "1"), -1);
    ExpectParseCode(Repeat("1(", 40), -1);
}

TEST(Expression, HugeInputsFailWithTheirCode)
{
    const int n = 1000000;
    ExpectParseCode(std::string(n, '('), -1);
    ExpectParseCode(Repeat("-", n, "1"), -1);
    ExpectParseCode(std::string(n, '!'), -1);
    ExpectParseCode(Repeat(" ", n, Repeat(")", n, "", "1")), -2);
    // Left-associative chains build a tree as deep as the text is long; it
    // is evaluated up to the limit and released without recursion.
    ExpectEvaluateCode(Repeat("+1", n, "", "1"), -1);
    ExpectEvaluateCode(Repeat(",1", n, "", "1"), -1);
    ExpectValue(Repeat("9", n, "-1"), std::numeric_limits<double>::infinity());
}

TEST(Expression, ReleasesTreesOfAnyShape)
{
    // Hand-built chains through each operand slot, every node carrying
    // three operands; the leak check of the sanitizer build sees any loss.
    for (int slot = 0; slot < 3; ++slot) {
        CFormulaNode* root = nullptr;
        for (int i = 0; i < 200000; ++i) {
            auto* node = new CFormulaNode;
            node->m_Code = 22;
            for (int k = 0; k < 3; ++k) node->m_Operands[k] = k == slot ? root : new CFormulaNode;
            root = node;
        }
        ReleaseTree(root);
    }

    // Parsing again releases the previous tree; moving hands it over.
    CFormulaExpression expression;
    ASSERT_EQ(expression.Parse("1+2"), 0);
    ASSERT_EQ(expression.Parse("4*5"), 0);
    CFormulaExpression moved(std::move(expression));
    EXPECT_EQ(expression.m_Root, nullptr);
    double value = 0.0;
    ASSERT_EQ(moved.Evaluate(value), 0);
    EXPECT_DOUBLE_EQ(value, 20.0);
    ASSERT_NE(moved.Parse("2 3"), 0);
    EXPECT_EQ(moved.m_Root, nullptr);
}

}  // namespace
