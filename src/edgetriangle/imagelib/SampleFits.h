#pragma once

#include <array>
#include <span>

// The profile fits of CQelDataFitting on samples the caller holds, with the
// coefficients into fixed arrays: the same checks and the same results, and
// nothing allocated for the samples or the coefficients. 1 on success, 0 on
// failure (out untouched then).
namespace edgetriangle::imagelib {

int FitPolynomialSamples(std::span<const double> x, std::span<const double> y, int degree,
                         std::array<double, 3>& out) noexcept;
// Height, centre, sigma.
int FitGaussianSamples(std::span<const double> x, std::span<const double> y, std::array<double, 3>& out) noexcept;
int FitGaussianReweightedSamples(std::span<const double> x, std::span<const double> y, int iterations, double k,
                                 double tol, std::array<double, 3>& out) noexcept;

}  // namespace edgetriangle::imagelib
