/*
 * Provides running-total helpers and a search for the smallest or largest sample of a float
 * raster. The helpers keep no state: the caller passes the total in and takes the new one back.
 * Both searches share one scan and differ only in their starting bound and comparison.
 */
#include "edgetriangle/edge/Numeric.h"

#include <cmath>
#include <cstddef>

namespace edgetriangle::edge {

double AbsSum(double total, double value) noexcept { return total + std::fabs(value); }
double Sum(double total, double value) noexcept { return total + value; }
double Square(double total, double value) noexcept { return total + value * value; }
double Cubic(double total, double value) noexcept { return total + value * value * value; }
double ForthPower(double total, double value) noexcept
{
    return total + value * value * value * value;
}

namespace {

template <class Better>
void Locate(const float* raster, int width, int height, int stride, int& x, int& y,
            double& value, float bound, Better better) noexcept
{
    // Starting from a bound instead of the first sample means that x and y keep their values when
    // no sample beats it.
    float best = bound;
    if (raster != nullptr && width > 0 && height > 0 && stride >= width) {
        for (int row = 0; row < height; ++row) {
            // The stride counts floats, not bytes.
            const float* line = raster + static_cast<std::ptrdiff_t>(row) * stride;
            for (int column = 0; column < width; ++column) {
                // Strict comparisons keep the first of equal samples in row order and never accept
                // a NaN.
                if (better(line[column], best)) {
                    best = line[column];
                    x = column;
                    y = row;
                }
            }
        }
    }
    // Written in every case; an unusable raster yields the bound itself.
    value = best;
}

}  // namespace

void GetMinLocation(const float* raster, int width, int height, int stride, int& x, int& y,
                    double& value) noexcept
{
    Locate(raster, width, height, stride, x, y, value, 9999.9f,
           [](float a, float b) { return a < b; });
}

void GetMaxLocation(const float* raster, int width, int height, int stride, int& x, int& y,
                    double& value) noexcept
{
    Locate(raster, width, height, stride, x, y, value, -9999.9f,
           [](float a, float b) { return a > b; });
}

}  // namespace edgetriangle::edge
