#include "edgetriangle/imagelib/DataFitting.h"

#include <array>
#include <cmath>
#include <new>
#include <span>

#include "edgetriangle/imagelib/FitDetail.h"
#include "edgetriangle/imagelib/SampleFits.h"

namespace fit = edgetriangle::imagelib::detail;

namespace {

bool ValidSamples(std::span<const double> x, std::span<const double> y, std::size_t minimum) noexcept {
    if (x.size() != y.size() || x.size() < minimum) {
        return false;
    }
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (!std::isfinite(x[i]) || !std::isfinite(y[i])) {
            return false;
        }
    }
    return true;
}

// Builds the new coefficients first so that c stays as it was if that fails;
// in c's own storage when it has room, where nothing can fail.
int Store(const double* values, std::size_t count, std::vector<double>& c) {
    if (c.capacity() >= count) {
        c.assign(values, values + count);
        return 1;
    }
    std::vector<double> result(values, values + count);
    c.swap(result);
    return 1;
}

}  // namespace

namespace edgetriangle::imagelib {

int FitPolynomialSamples(std::span<const double> x, std::span<const double> y, int degree,
                         std::array<double, 3>& out) noexcept {
    std::array<double, 3> coefficients;
    if ((degree != 1 && degree != 2) || !ValidSamples(x, y, static_cast<std::size_t>(degree) + 1) ||
        !fit::FitPolynomial(x, y, degree, coefficients)) {
        return 0;
    }
    out = coefficients;
    return 1;
}

int FitGaussianSamples(std::span<const double> x, std::span<const double> y, std::array<double, 3>& out) noexcept {
    try {
        fit::Gaussian g;
        if (!ValidSamples(x, y, 3) || !fit::FitGaussian(x, y, g)) {
            return 0;
        }
        out = {g.height, g.centre, g.sigma};
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int FitGaussianReweightedSamples(std::span<const double> x, std::span<const double> y, int iterations, double k,
                                 double tol, std::array<double, 3>& out) noexcept {
    try {
        fit::Gaussian g;
        if (!ValidSamples(x, y, 3) || !fit::FitGaussianReweighted(x, y, iterations, k, tol, g)) {
            return 0;
        }
        out = {g.height, g.centre, g.sigma};
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

}  // namespace edgetriangle::imagelib

int CQelDataFitting::PolynomialFitting(const std::vector<double>& x, const std::vector<double>& y,
                                       std::vector<double>& c, int degree) {
    std::array<double, 3> coefficients;
    if (!edgetriangle::imagelib::FitPolynomialSamples(x, y, degree, coefficients)) {
        return 0;
    }
    try {
        return Store(coefficients.data(), static_cast<std::size_t>(degree) + 1, c);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int CQelDataFitting::GaussianFitting(const std::vector<double>& x, const std::vector<double>& y,
                                     std::vector<double>& c) {
    std::array<double, 3> values;
    if (!edgetriangle::imagelib::FitGaussianSamples(x, y, values)) {
        return 0;
    }
    try {
        return Store(values.data(), values.size(), c);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int CQelDataFitting::IRLS_GaussianFitting(const std::vector<double>& x, const std::vector<double>& y,
                                          std::vector<double>& c, int iterations, double k, double tol) {
    std::array<double, 3> values;
    if (!edgetriangle::imagelib::FitGaussianReweightedSamples(x, y, iterations, k, tol, values)) {
        return 0;
    }
    try {
        return Store(values.data(), values.size(), c);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int CQelDataFitting::CircleFitting(const std::vector<double>& x, const std::vector<double>& y,
                                   std::vector<double>& c) {
    std::array<double, 3> circle;
    // Three collinear points pass ValidSamples, so it is FitCircle that has to refuse them.
    if (!ValidSamples(x, y, 3) || !fit::FitCircle(x, y, circle)) {
        return 0;
    }
    try {
        return Store(circle.data(), circle.size(), c);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int CQelDataFitting::EllipseFitting(const std::vector<double>& x, const std::vector<double>& y,
                                    std::vector<double>& c) {
    std::array<double, 5> ellipse;
    // Five points are enough to get past the count, but whether their conic is an ellipse shows
    // only in the result of FitEllipse.
    if (!ValidSamples(x, y, 5) || !fit::FitEllipse(x, y, ellipse)) {
        return 0;
    }
    try {
        return Store(ellipse.data(), ellipse.size(), c);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}
