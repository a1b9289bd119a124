/*
 * Fits a line or parabola by weighted least squares. FitScaledPolynomial maps x to t, builds
 * polynomials of degree 0, 1 and 2 that are orthogonal over the weighted points, projects y on
 * them in turn and finally expands the sum into powers of t. FitPolynomial calls it with unit
 * weights and expands t as well, which gives powers of x.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "edgetriangle/imagelib/FitDetail.h"

namespace edgetriangle::imagelib::detail {

namespace {

constexpr double kEps = std::numeric_limits<double>::epsilon();
// A basis polynomial whose mean square over the points is below this is
// rounding noise: the x values do not span that degree.
constexpr double kSpanTol = (16.0 * kEps) * (16.0 * kEps);

}  // namespace

// Forsythe's orthogonal polynomials on t in [-1, 1]: each coefficient is
// taken from the residual of the lower ones (modified Gram-Schmidt), which
// keeps the fit exact for exact data and needs no linear solve.
bool FitScaledPolynomial(std::span<const double> x, std::span<const double> y,
                         std::span<const double> w, int degree, ScaledPolynomial& out) noexcept {
    const std::size_t n = x.size();
    if ((degree != 1 && degree != 2) || n < static_cast<std::size_t>(degree) + 1 || y.size() != n ||
        (!w.empty() && w.size() != n)) {
        return false;
    }
    const auto [minIt, maxIt] = std::minmax_element(x.begin(), x.end());
    // Each end is halved before the sum, so two huge values of equal sign cannot overflow. For x
    // from 2 to 6, centre is 4 and scale is 2.
    const double centre = 0.5 * *minIt + 0.5 * *maxIt;
    const double scale = 0.5 * *maxIt - 0.5 * *minIt;
    if (!(scale > 0.0) || !std::isfinite(scale)) {
        return false;
    }
    auto weight = [&](std::size_t i) { return w.empty() ? 1.0 : w[i]; };
    auto tAt = [&](std::size_t i) { return (x[i] - centre) / scale; };

    double w0 = 0.0, wt = 0.0, wy = 0.0, yMax = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        w0 += weight(i);
        wt += weight(i) * tAt(i);
        wy += weight(i) * y[i];
        yMax = std::max(yMax, std::abs(y[i]));
    }
    if (!(w0 > 0.0)) {
        return false;
    }
    // The weighted mean of t; subtracting it makes p1 orthogonal to the constant, so b0 stays
    // valid when higher degrees are added.
    const double alpha1 = wt / w0;
    const double b0 = wy / w0;

    double n1 = 0.0, n1t = 0.0, r1 = 0.0, p1Max = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = tAt(i);
        const double p1 = t - alpha1;
        n1 += weight(i) * p1 * p1;
        n1t += weight(i) * t * p1 * p1;
        r1 += weight(i) * (y[i] - b0) * p1;
        p1Max = std::max(p1Max, std::abs(p1));
    }
    // Fails when the weight rests on a single x value; the negated form refuses NaN too.
    if (!(n1 > kSpanTol * w0)) {
        return false;
    }
    // A term is dropped when even its largest value over the points is within rounding of the
    // largest |y|.
    const double noise = 16.0 * kEps * yMax;
    double b1 = r1 / n1;
    if (std::abs(b1) * p1Max <= noise) {
        b1 = 0.0;
    }

    double b2 = 0.0, alpha2 = 0.0, beta1 = 0.0;
    if (degree == 2) {
        // These two make p2 orthogonal to p1 and to the constant. For x = 0, 1, 2, t is -1, 0, 1,
        // alpha2 is 0, beta1 is 2/3 and p2 is 1/3, -2/3, 1/3.
        alpha2 = n1t / n1;
        beta1 = n1 / w0;
        double n2 = 0.0, r2 = 0.0, p2Max = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double t = tAt(i);
            const double p1 = t - alpha1;
            const double p2 = (t - alpha2) * p1 - beta1;
            n2 += weight(i) * p2 * p2;
            r2 += weight(i) * (y[i] - b0 - b1 * p1) * p2;
            p2Max = std::max(p2Max, std::abs(p2));
        }
        // With only two distinct x values p2 vanishes at every point, and no parabola is
        // determined.
        if (!(n2 > kSpanTol * w0)) {
            return false;
        }
        b2 = r2 / n2;
        if (std::abs(b2) * p2Max <= noise) {
            b2 = 0.0;
        }
    }

    ScaledPolynomial fit;
    // For x = 0, 1, 2 and y = 0, 1, 4 the projections are b0 = 5/3, b1 = 2, b2 = 1, which expand
    // to 1 + 2t + t^2.
    fit.a = {b0 - b1 * alpha1 + b2 * (alpha1 * alpha2 - beta1), b1 - b2 * (alpha1 + alpha2), b2};
    fit.centre = centre;
    fit.scale = scale;
    if (!std::isfinite(fit.a[0]) || !std::isfinite(fit.a[1]) || !std::isfinite(fit.a[2])) {
        return false;
    }
    out = fit;
    return true;
}

bool FitPolynomial(std::span<const double> x, std::span<const double> y, int degree,
                   std::array<double, 3>& out) noexcept {
    ScaledPolynomial fit;
    if (!FitScaledPolynomial(x, y, {}, degree, fit)) {
        return false;
    }
    // Substitutes t = x / scale - q. The fit 1 + 2t + t^2 with centre 1 and scale 1 has q = 1 and
    // turns into 0, 0, 1, that is y = x^2.
    const double q = fit.centre / fit.scale;
    const std::array<double, 3> c = {fit.a[0] - fit.a[1] * q + fit.a[2] * q * q,
                                     (fit.a[1] - 2.0 * fit.a[2] * q) / fit.scale,
                                     fit.a[2] / fit.scale / fit.scale};
    if (!std::isfinite(c[0]) || !std::isfinite(c[1]) || !std::isfinite(c[2])) {
        return false;
    }
    out = c;
    return true;
}

}  // namespace edgetriangle::imagelib::detail
