/*
 * Computes the mean and largest coordinate deviation of a point set, and refuses sets that have no
 * extent in two directions.
 */
#include <algorithm>
#include <cmath>

#include "edgetriangle/imagelib/FitDetail.h"

namespace edgetriangle::imagelib::detail {

bool MakePlaneFrame(std::span<const double> x, std::span<const double> y, PlaneFrame& frame) noexcept {
    const std::size_t n = x.size();
    if (n == 0 || y.size() != n) {
        return false;
    }
    double mx = 0.0, my = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        mx += x[i];
        my += y[i];
    }
    mx /= static_cast<double>(n);
    my /= static_cast<double>(n);
    double scale = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        scale = std::max({scale, std::abs(x[i] - mx), std::abs(y[i] - my)});
    }
    // The means need their own test: std::max passes over a NaN deviation, so scale alone can look
    // valid.
    if (!(scale > 0.0) || !std::isfinite(scale) || !std::isfinite(mx) || !std::isfinite(my)) {
        return false;
    }
    double suu = 0.0, svv = 0.0, suv = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double u = (x[i] - mx) / scale;
        const double v = (y[i] - my) / scale;
        suu += u * u;
        svv += v * v;
        suv += u * v;
    }
    // Spread across the principal direction against spread along it: points
    // on one line up to rounding leave only rounding noise across it.
    const double largest = 0.5 * (suu + svv) + std::hypot(0.5 * (suu - svv), suv);
    // The two eigenvalues multiply to the determinant. For (0, 0), (1, 1), (2, 2) all three sums
    // are 2, so largest is 4, smallest is 0 and the points are refused as collinear.
    const double smallest = (suu * svv - suv * suv) / largest;
    if (!(smallest > 1e-12 * largest)) {
        return false;
    }
    frame = PlaneFrame{mx, my, scale};
    return true;
}

}  // namespace edgetriangle::imagelib::detail
