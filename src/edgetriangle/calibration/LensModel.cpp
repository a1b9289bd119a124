#include "LensModel.h"

#include <cmath>

namespace edgetriangle::calibration {

Distorted Distort(const std::array<double, 5>& k, double x, double y)
{
    const double k1 = k[0], k2 = k[1], p1 = k[2], p2 = k[3], k3 = k[4];
    const double r2 = x * x + y * y;
    const double radial = 1 + r2 * (k1 + r2 * (k2 + r2 * k3));
    const double dradial = k1 + r2 * (2 * k2 + 3 * k3 * r2);  // d radial / d r2
    Distorted d;
    d.x = x * radial + 2 * p1 * x * y + p2 * (r2 + 2 * x * x);
    d.y = y * radial + p1 * (r2 + 2 * y * y) + 2 * p2 * x * y;
    d.jxx = radial + x * dradial * 2 * x + 2 * p1 * y + p2 * 6 * x;
    d.jxy = x * dradial * 2 * y + 2 * p1 * x + p2 * 2 * y;
    d.jyx = y * dradial * 2 * x + p1 * 2 * x + 2 * p2 * y;
    d.jyy = radial + y * dradial * 2 * y + p1 * 6 * y + 2 * p2 * x;
    return d;
}

bool Undistort(const std::array<double, 5>& k, double xd, double yd, double& x, double& y)
{
    if (!std::isfinite(xd) || !std::isfinite(yd)) return false;
    double ux = xd, uy = yd;
    constexpr int kIterations = 60;
    for (int i = 0; i < kIterations; ++i) {
        const Distorted d = Distort(k, ux, uy);
        const double det = d.jxx * d.jyy - d.jxy * d.jyx;
        if (!(det > 0) || !std::isfinite(det)) return false;
        const double ex = d.x - xd, ey = d.y - yd;
        double sx = (d.jyy * ex - d.jxy * ey) / det;
        double sy = (-d.jyx * ex + d.jxx * ey) / det;
        // Damped: a full step far from the solution can jump past the fold.
        const double step = std::hypot(sx, sy), limit = 0.25 * (1 + std::hypot(ux, uy));
        if (step > limit) sx *= limit / step, sy *= limit / step;
        ux -= sx;
        uy -= sy;
        if (step <= 1e-14 * (1 + std::hypot(ux, uy))) {
            const Distorted at = Distort(k, ux, uy);
            if (!(at.jxx * at.jyy - at.jxy * at.jyx > 0)) return false;
            if (std::hypot(at.x - xd, at.y - yd) > 1e-12 * (1 + std::hypot(xd, yd))) return false;
            x = ux;
            y = uy;
            return true;
        }
    }
    const Distorted at = Distort(k, ux, uy);
    if (!(at.jxx * at.jyy - at.jxy * at.jyx > 0)) return false;
    if (!(std::hypot(at.x - xd, at.y - yd) <= 1e-12 * (1 + std::hypot(xd, yd)))) return false;
    x = ux;
    y = uy;
    return true;
}

}  // namespace edgetriangle::calibration
