#pragma once

namespace edgetriangle::edge {

// Folding steps: the running total plus |v|, v, v^2, v^3, v^4.
double AbsSum(double total, double value) noexcept;
double Sum(double total, double value) noexcept;
double Square(double total, double value) noexcept;
double Cubic(double total, double value) noexcept;
double ForthPower(double total, double value) noexcept;

// Smallest (largest) sample of a float raster, rows stride floats apart,
// first occurrence in row-major order. Only samples below 9999.9f (above
// -9999.9f) count: x and y are written only when one does, value always
// (the bound, widened to double, when none does). A null raster or a
// stride below the width scans nothing.
void GetMinLocation(const float* raster, int width, int height, int stride, int& x, int& y,
                    double& value) noexcept;
void GetMaxLocation(const float* raster, int width, int height, int stride, int& x, int& y,
                    double& value) noexcept;

}  // namespace edgetriangle::edge
