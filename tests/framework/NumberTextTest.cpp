/*
 * Checks conversions between text and numbers: integers clamped to the int range, reals read
 * together with the count of characters used, and fixed-point printing that keeps its dot under a
 * comma locale.
 */
#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>

#include "edgetriangle/framework/NumberText.h"

using namespace edgetriangle::framework;

TEST(ParseInt, BehavesLikeAtoiAndSaturates)
{
    struct Case {
        const char* text;
        int expected;
    };
    // 4294967297 is 2^32 + 1 and would wrap to 1 in 32 bits, so it tells clamping from wrapping.
    const Case cases[] = {
        {"42", 42},        {"  -17x", -17},         {"+5", 5},
        {"", 0},           {"abc", 0},              {"\t\n 9", 9},
        {"2147483647", INT_MAX}, {"2147483648", INT_MAX}, {"-2147483648", INT_MIN},
        {"-99999999999999999999", INT_MIN}, {"4294967297", INT_MAX}, {"1`024", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseInt(c.text), c.expected) << c.text;
}

TEST(ParseReal, BehavesLikeStrtodInTheCLocale)
{
    std::size_t used = 0;
    EXPECT_DOUBLE_EQ(ParseReal(" 0.5xyz", &used), 0.5);
    // The leading space counts too: one space and "0.5" make 4.
    EXPECT_EQ(used, 4u);
    EXPECT_DOUBLE_EQ(ParseReal("1e3"), 1000.0);
    EXPECT_DOUBLE_EQ(ParseReal("0`5"), 0.0);
    EXPECT_DOUBLE_EQ(ParseReal("junk", &used), 0.0);
    // A count of 0 tells unreadable text from a real zero.
    EXPECT_EQ(used, 0u);
    EXPECT_TRUE(std::isinf(ParseReal("-inf")));
}

TEST(FormatFixed, PrintsLikePrintfWhateverTheLocale)
{
    std::setlocale(LC_ALL, "de_DE.UTF-8");  // a comma locale, where installed
    EXPECT_EQ(FormatFixed(0.8, 8), "0.80000000");
    EXPECT_EQ(FormatFixed(-5.0, 8), "-5.00000000");
    EXPECT_EQ(FormatFixed(0.1234567, 6), "0.123457");
    EXPECT_EQ(FormatFixed(1e20, 3), "100000000000000000000.000");
    EXPECT_EQ(FormatFixed(-0.0, 3), "-0.000");
    // 301 digits before the dot, then the dot and 8 decimals.
    EXPECT_EQ(FormatFixed(1e300, 8).size(), 301u + 9u);
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(FormatInt(-12), "-12");
}
