#include <gtest/gtest.h>

#include <string>

#include "edgetriangle/formula/ExpressionCheck.h"

namespace {

// References stand for numbers; what is left is the parser's verdict.
TEST(ExpressionCheck, TheParseCodeOfTheResolvedExpression)
{
    const struct {
        const char* formulation;
        int code;
    } cases[] = {
        {"([%1_F]+[%2_S])*0.5", 0},
        {"hypot([%1_X]-[%2_X], [%1_Y]-[%2_Y])", 0},
        {"[%1_F]+", -2},
        {"[%1_Q]+1", -3},  // an unknown letter stays as written
        {"[%1_F]/0", -5},
        {"2=[%1_L]", -6},
        {"", -7},
        {"[%9_F]+", 0},  // no marker 9: the reference check's finding, not the parser's
        {"[%1_F", 0},
        {"((((((((((((((((((((((((((((((((((1))))))))))))))))))))))))))))))))))", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(edgetriangle::formula::ExpressionParseCode(c.formulation, 2), c.code) << c.formulation;
}

}  // namespace
