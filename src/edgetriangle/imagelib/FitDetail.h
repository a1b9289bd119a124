#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <span>

#include <Eigen/Dense>

// Internal fitting routines behind CQelDataFitting. Callers have checked
// that the spans are of equal length, long enough and finite; each routine
// returns false on a singular or non-finite result and leaves out alone then.
namespace edgetriangle::imagelib::detail {

// y = a[0] + a[1] t + a[2] t^2 with t = (x - centre) / scale, so that t lies
// in [-1, 1]: the form the Gaussian fits work in.
struct ScaledPolynomial {
    std::array<double, 3> a{};
    double centre = 0.0;
    double scale = 1.0;
};

struct Gaussian {
    double height = 0.0;
    double centre = 0.0;
    double sigma = 0.0;
};

// Weighted least squares by orthogonal polynomials (w may be empty for unit
// weights). A coefficient whose contribution is below the rounding level of
// y is returned as exactly 0, so collinear data give a zero curvature.
bool FitScaledPolynomial(std::span<const double> x, std::span<const double> y,
                         std::span<const double> w, int degree, ScaledPolynomial& out) noexcept;

// Ascending monomial coefficients of a degree 1 or 2 fit.
bool FitPolynomial(std::span<const double> x, std::span<const double> y, int degree,
                   std::array<double, 3>& out) noexcept;

// Needs every y > 0.
bool FitGaussian(std::span<const double> x, std::span<const double> y, Gaussian& out);
bool FitGaussianReweighted(std::span<const double> x, std::span<const double> y, int iterations,
                           double k, double tol, Gaussian& out);

// Centre x, centre y, radius.
bool FitCircle(std::span<const double> x, std::span<const double> y,
               std::array<double, 3>& out) noexcept;

// Centre x, centre y, full major and minor axis lengths, major-axis angle in
// degrees in [0, 180).
bool FitEllipse(std::span<const double> x, std::span<const double> y,
                std::array<double, 5>& out) noexcept;

// Points moved to their mean and divided by their largest coordinate
// deviation, so that the shape fits work on values of order 1.
struct PlaneFrame {
    double cx = 0.0;
    double cy = 0.0;
    double scale = 1.0;
};

// False when the points are (numerically) collinear or all equal.
bool MakePlaneFrame(std::span<const double> x, std::span<const double> y, PlaneFrame& frame) noexcept;

// Levenberg-Marquardt for three parameters. The model provides
//   double Normal(const Eigen::Vector3d& p, Eigen::Matrix3d& jtj, Eigen::Vector3d& jtr)
//   double Cost(const Eigen::Vector3d& p)
// returning the sum of squared residuals (NaN when p is unusable). Returns
// true once converged; false when the cost is not finite or the iteration
// budget runs out.
template <class Model>
bool MinimiseLm3(const Model& model, Eigen::Vector3d& p) noexcept {
    constexpr int kMaxSteps = 400;
    constexpr double kStepTol = 1e-13;
    Eigen::Matrix3d jtj;
    Eigen::Vector3d jtr;
    double cost = model.Normal(p, jtj, jtr);
    if (!std::isfinite(cost)) {
        return false;
    }
    double lambda = 1e-3;
    for (int step = 0; step < kMaxSteps; ++step) {
        if (cost <= 1e-30) {
            return true;
        }
        const double diagMax = jtj.diagonal().maxCoeff();
        if (!(diagMax > 0.0)) {
            return false;
        }
        Eigen::Matrix3d damped = jtj;
        for (int i = 0; i < 3; ++i) {
            damped(i, i) += lambda * std::max(jtj(i, i), 1e-12 * diagMax);
        }
        const Eigen::Vector3d delta = damped.ldlt().solve(-jtr);
        const Eigen::Vector3d trial = p + delta;
        const double trialCost = delta.allFinite() ? model.Cost(trial) : std::numeric_limits<double>::quiet_NaN();
        if (std::isfinite(trialCost) && trialCost < cost) {
            p = trial;
            const double previous = cost;
            cost = model.Normal(p, jtj, jtr);
            if (!std::isfinite(cost)) {
                return false;
            }
            if (delta.norm() <= kStepTol * (p.norm() + kStepTol) || previous - cost <= 1e-15 * previous) {
                return true;
            }
            lambda = std::max(lambda * 0.1, 1e-12);
        } else {
            lambda *= 10.0;
            // No step decreases the cost any more: a minimum to machine precision.
            if (lambda > 1e16) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace edgetriangle::imagelib::detail
