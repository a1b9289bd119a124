#pragma once

#include <vector>

#include "edgetriangle/Export.h"

// Curve and shape fits. Each returns 1 on success and 0 on failure (too few
// points, mismatched sizes, non-finite input, a singular system); c is
// replaced only on success.
class EDGETRIANGLE_API CQelDataFitting {
public:
    // Least squares y = c[0] + c[1] x (+ c[2] x^2); degree 1 or 2.
    static int PolynomialFitting(const std::vector<double>& x, const std::vector<double>& y,
                                 std::vector<double>& c, int degree);
    // y = c[0] exp(-(x - c[1])^2 / (2 c[2]^2)); needs y > 0. Three points:
    // the exact Gaussian through them; more: log-parabola start refined by
    // Gauss-Newton.
    static int GaussianFitting(const std::vector<double>& x, const std::vector<double>& y,
                               std::vector<double>& c);
    // The same model, Tukey-biweight reweighted: k is in units of the
    // residuals' robust standard deviation (1.4826 x their median absolute
    // deviation, floored at 1e-12 of the peak so exact inliers keep an
    // outlier rejected). Stops when the centre moves by less than tol, after
    // the iterations (at most 1000), or when a round keeps fewer than 3
    // points (with the last estimate). iterations <= 0 gives the plain fit;
    // k <= 0 or not finite fails.
    static int IRLS_GaussianFitting(const std::vector<double>& x, const std::vector<double>& y,
                                    std::vector<double>& c, int iterations, double k, double tol);
    // Geometric least squares: c = centre x, centre y, radius. Needs 3
    // non-collinear points.
    static int CircleFitting(const std::vector<double>& x, const std::vector<double>& y,
                             std::vector<double>& c);
    // Direct least-squares ellipse: c = centre x, centre y, major axis
    // length, minor axis length, major-axis angle in degrees from +x towards
    // +y in [0, 180). Needs 5 points and a conic that is an ellipse.
    static int EllipseFitting(const std::vector<double>& x, const std::vector<double>& y,
                              std::vector<double>& c);
};
