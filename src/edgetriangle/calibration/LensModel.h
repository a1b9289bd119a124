#pragma once

#include <array>

namespace edgetriangle::calibration {

// OpenCV's five-term lens model on normalised coordinates.
struct Distorted {
    double x, y;
    double jxx, jxy, jyx, jyy;  // d(distorted) / d(undistorted)
};
Distorted Distort(const std::array<double, 5>& k, double x, double y);

// The undistorted point whose image is (xd, yd), by Newton's method from
// (xd, yd). False when it does not converge or lands where the model folds
// over (the Jacobian's determinant not positive): such a point has no
// single pre-image.
bool Undistort(const std::array<double, 5>& k, double xd, double yd, double& x, double& y);

}  // namespace edgetriangle::calibration
