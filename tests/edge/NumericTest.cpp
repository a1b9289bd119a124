/*
 * Checks the running power sums and the extreme-location searches with EXPECT_EQ, which works
 * because the chosen samples and their powers are exact in binary floating point.
 */
#include <gtest/gtest.h>

#include "edgetriangle/edge/Numeric.h"

namespace edge = edgetriangle::edge;

TEST(Numeric, AccumulatorsFoldPowers)
{
    const double values[] = {-2.0, 3.0, 0.5};
    double abs = 0, sum = 0, square = 0, cubic = 0, fourth = 0;
    for (const double v : values) {
        abs = edge::AbsSum(abs, v);
        sum = edge::Sum(sum, v);
        square = edge::Square(square, v);
        cubic = edge::Cubic(cubic, v);
        fourth = edge::ForthPower(fourth, v);
    }
    // Each helper returns the old total plus its own term: the fourth powers give 16 + 81 + 0.0625
    // = 97.0625, and the cubes keep their sign, -8 + 27 + 0.125 = 19.125.
    EXPECT_EQ(abs, 5.5);
    EXPECT_EQ(sum, 1.5);
    EXPECT_EQ(square, 13.25);
    EXPECT_EQ(cubic, 19.125);
    EXPECT_EQ(fourth, 97.0625);
}

TEST(Numeric, LocationsTakeTheFirstExtremeInRowOrder)
{
    // 2 x 2 in a stride of 3; the padding holds values that must not count.
    const float raster[] = {1, 5, -100, 5, 2, 100};
    int x = -1, y = -1;
    double value = 0;
    edge::GetMaxLocation(raster, 2, 2, 3, x, y, value);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(value, 5.0);
    edge::GetMinLocation(raster, 2, 2, 3, x, y, value);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(value, 1.0);

    // Nothing beyond the bounds: x and y stay, value is the bound.
    const float huge[] = {10000.0f, 20000.0f};
    x = y = -1;
    edge::GetMinLocation(huge, 2, 1, 2, x, y, value);
    // The bound is the float 9999.9f, which widens to 9999.900390625; both samples lie above it,
    // so neither is taken as a minimum.
    EXPECT_EQ(value, 9999.900390625);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);
    const float tiny[] = {-10000.0f};
    edge::GetMaxLocation(tiny, 1, 1, 1, x, y, value);
    EXPECT_EQ(value, static_cast<double>(-9999.9f));
    EXPECT_EQ(x, -1);
    edge::GetMaxLocation(nullptr, 1, 1, 1, x, y, value);
    EXPECT_EQ(x, -1);
}
