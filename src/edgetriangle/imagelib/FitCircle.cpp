/*
 * Fits a circle by making the squared distances between the points and the circle line as small as
 * possible. FitCircle has MakePlaneFrame centre and scale the points, takes a first estimate from
 * AlgebraicStart, lets MinimiseLm3 refine it through CircleModel, and converts the outcome back to
 * input units. Between those two conversions the parameters stay in frame units, ordered centre u,
 * centre v, radius.
 */
#include <cmath>

#include "edgetriangle/imagelib/FitDetail.h"

namespace edgetriangle::imagelib::detail {

namespace {

// Geometric residuals |p - centre| - radius in the frame's units.
struct CircleModel {
    std::span<const double> x;
    std::span<const double> y;
    PlaneFrame frame;

    // One loop serves both Normal and Cost, so the costs MinimiseLm3 compares come from the same
    // arithmetic. Without the Jacobian both pointers are null and must stay untouched.
    template <bool WithJacobian>
    double Accumulate(const Eigen::Vector3d& p, Eigen::Matrix3d* jtj, Eigen::Vector3d* jtr) const noexcept {
        double cost = 0.0;
        if constexpr (WithJacobian) {
            jtj->setZero();
            jtr->setZero();
        }
        for (std::size_t i = 0; i < x.size(); ++i) {
            const double du = (x[i] - frame.cx) / frame.scale - p[0];
            const double dv = (y[i] - frame.cy) / frame.scale - p[1];
            const double d = std::hypot(du, dv);
            const double r = d - p[2];
            cost += r * r;
            if constexpr (WithJacobian) {
                // Derivative of r by centre and radius: du = 3, dv = 4 and p[2] = 4 give d = 5, r
                // = 1 and j = (-0.6, -0.8, -1). A point exactly on the centre has no direction, so
                // its centre part is zero instead of 0 / 0.
                const Eigen::Vector3d j = d > 0.0 ? Eigen::Vector3d(-du / d, -dv / d, -1.0) : Eigen::Vector3d(0.0, 0.0, -1.0);
                jtj->noalias() += j * j.transpose();
                *jtr += r * j;
            }
        }
        return cost;
    }
    double Normal(const Eigen::Vector3d& p, Eigen::Matrix3d& jtj, Eigen::Vector3d& jtr) const noexcept {
        return Accumulate<true>(p, &jtj, &jtr);
    }
    double Cost(const Eigen::Vector3d& p) const noexcept { return Accumulate<false>(p, nullptr, nullptr); }
};

// Taubin's algebraic fit (Newton on its characteristic polynomial), as the
// start for the geometric refinement.
Eigen::Vector3d AlgebraicStart(const CircleModel& model) noexcept {
    const std::size_t n = model.x.size();
    double mxx = 0.0, myy = 0.0, mxy = 0.0, mxz = 0.0, myz = 0.0, mzz = 0.0, meanD = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double u = (model.x[i] - model.frame.cx) / model.frame.scale;
        const double v = (model.y[i] - model.frame.cy) / model.frame.scale;
        const double z = u * u + v * v;
        mxx += u * u;
        myy += v * v;
        mxy += u * v;
        mxz += u * z;
        myz += v * z;
        mzz += z * z;
        meanD += std::sqrt(z);
    }
    const double inv = 1.0 / static_cast<double>(n);
    mxx *= inv, myy *= inv, mxy *= inv, mxz *= inv, myz *= inv, mzz *= inv, meanD *= inv;
    // The frame puts the mean of the points at the origin, so first moments drop out of the terms
    // below.
    const double mz = mxx + myy;
    const double covXy = mxx * myy - mxy * mxy;
    const double varZ = mzz - mz * mz;
    const double a3 = 4.0 * mz;
    const double a2 = -3.0 * mz * mz - mzz;
    const double a1 = varZ * mz + 4.0 * covXy * mz - mxz * mxz - myz * myz;
    const double a0 = mxz * (mxz * myy - myz * mxy) + myz * (myz * mxx - mxz * mxy) - varZ * covXy;
    double root = 0.0, value = a0;
    for (int iter = 0; iter < 100; ++iter) {
        const double slope = a1 + root * (2.0 * a2 + 3.0 * a3 * root);
        const double next = root - value / slope;
        // A zero slope makes next infinite or NaN; the last finite root is kept then.
        if (next == root || !std::isfinite(next)) {
            break;
        }
        const double nextValue = a0 + next * (a1 + next * (a2 + next * a3));
        if (std::abs(nextValue) >= std::abs(value)) {
            break;
        }
        root = next;
        value = nextValue;
    }
    // For (1, 0), (-1, 0), (0, 1) and (0, -1) at scale 1, a0 is 0, so root stays 0, det is 0.25,
    // the centre is (0, 0) and the radius sqrt(mz) = 1.
    const double det = root * root - root * mz + covXy;
    const double cu = (mxz * (myy - root) - myz * mxy) / det / 2.0;
    const double cv = (myz * (mxx - root) - mxz * mxy) / det / 2.0;
    const Eigen::Vector3d start(cu, cv, std::sqrt(cu * cu + cv * cv + mz));
    // Centroid and mean distance when the algebraic fit degenerates.
    return start.allFinite() ? start : Eigen::Vector3d(0.0, 0.0, meanD);
}

}  // namespace

bool FitCircle(std::span<const double> x, std::span<const double> y, std::array<double, 3>& out) noexcept {
    PlaneFrame frame;
    if (x.size() < 3 || !MakePlaneFrame(x, y, frame)) {
        return false;
    }
    const CircleModel model{x, y, frame};
    Eigen::Vector3d p = AlgebraicStart(model);
    if (!MinimiseLm3(model, p)) {
        return false;
    }
    // The refinement does not constrain the sign of the radius, and r alone decides the cost,
    // hence the abs. With cx = 100 and scale = 50, p[0] = 0.1 becomes 105.
    const std::array<double, 3> c = {frame.cx + frame.scale * p[0], frame.cy + frame.scale * p[1],
                                     frame.scale * std::abs(p[2])};
    if (!std::isfinite(c[0]) || !std::isfinite(c[1]) || !std::isfinite(c[2]) || !(c[2] > 0.0)) {
        return false;
    }
    out = c;
    return true;
}

}  // namespace edgetriangle::imagelib::detail
