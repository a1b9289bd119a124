#include <cmath>
#include <numbers>

#include <Eigen/Eigenvalues>

#include "edgetriangle/imagelib/FitDetail.h"

namespace edgetriangle::imagelib::detail {

namespace {

// Conic A u^2 + B uv + C v^2 + D u + E v + F = 0 in the frame's units.
using Conic = Eigen::Matrix<double, 6, 1>;

bool ConicToEllipse(const Conic& conic, const PlaneFrame& frame, std::array<double, 5>& out) noexcept {
    Conic q = conic;
    if (q[0] + q[2] < 0.0) {
        q = -q;
    }
    const double a = q[0], b = q[1], c = q[2], d = q[3], e = q[4], f = q[5];
    const double disc = b * b - 4.0 * a * c;
    if (!(disc < 0.0)) {
        return false;
    }
    const double u0 = (2.0 * c * d - b * e) / disc;
    const double v0 = (2.0 * a * e - b * d) / disc;
    const double f0 = f + 0.5 * (d * u0 + e * v0);
    // Eigenvalues of the quadratic form; the small one from the determinant
    // to keep its precision for long thin ellipses.
    const double big = 0.5 * (a + c) + std::hypot(0.5 * (a - c), 0.5 * b);
    const double small = (-0.25 * disc) / big;
    if (!(small > 0.0) || !(f0 < 0.0)) {
        return false;
    }
    const double major = 2.0 * frame.scale * std::sqrt(-f0 / small);
    const double minor = 2.0 * frame.scale * std::sqrt(-f0 / big);
    // 0.5 atan2(B, A - C) is the direction of the large eigenvalue, the minor
    // axis; with y pointing down this is the angle from +x towards +y.
    double angle = (0.5 * std::atan2(b, a - c) + 0.5 * std::numbers::pi) * (180.0 / std::numbers::pi);
    angle = std::fmod(angle, 180.0);
    if (angle < 0.0) {
        angle += 180.0;
    }
    if (!(angle < 180.0)) {
        angle = 0.0;
    }
    const std::array<double, 5> result = {frame.cx + frame.scale * u0, frame.cy + frame.scale * v0, major, minor,
                                          angle};
    for (const double value : result) {
        if (!std::isfinite(value)) {
            return false;
        }
    }
    if (!(minor > 0.0)) {
        return false;
    }
    out = result;
    return true;
}

}  // namespace

// Direct least squares with the ellipse constraint 4AC - B^2 = 1, split into
// the quadratic and linear blocks so that the eigenproblem stays 3x3 and
// regular.
bool FitEllipse(std::span<const double> x, std::span<const double> y, std::array<double, 5>& out) noexcept {
    PlaneFrame frame;
    if (x.size() < 5 || !MakePlaneFrame(x, y, frame)) {
        return false;
    }
    Eigen::Matrix3d s1 = Eigen::Matrix3d::Zero();
    Eigen::Matrix3d s2 = Eigen::Matrix3d::Zero();
    Eigen::Matrix3d s3 = Eigen::Matrix3d::Zero();
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double u = (x[i] - frame.cx) / frame.scale;
        const double v = (y[i] - frame.cy) / frame.scale;
        const Eigen::Vector3d quad(u * u, u * v, v * v);
        const Eigen::Vector3d lin(u, v, 1.0);
        s1.noalias() += quad * quad.transpose();
        s2.noalias() += quad * lin.transpose();
        s3.noalias() += lin * lin.transpose();
    }
    // The frame check has ruled out collinear points, so s3 is regular.
    const Eigen::Matrix3d t = -s3.ldlt().solve(s2.transpose());
    Eigen::Matrix3d reduced = s1 + s2 * t;
    reduced = 0.5 * (reduced + reduced.transpose()).eval();
    if (!reduced.allFinite() || !t.allFinite()) {
        return false;
    }

    // The best conic of any kind (rotation-invariant norm A^2 + B^2/2 + C^2):
    // when that is a hyperbola or parabola the points do not describe an
    // ellipse, whatever the constrained fit would make of them.
    Eigen::Matrix3d invariant = reduced;
    invariant.row(1) *= std::numbers::sqrt2;
    invariant.col(1) *= std::numbers::sqrt2;
    const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> general(invariant);
    if (general.info() != Eigen::Success) {
        return false;
    }
    const Eigen::Vector3d best = general.eigenvectors().col(0);
    const double bestB = std::numbers::sqrt2 * best[1];
    if (!(4.0 * best[0] * best[2] - bestB * bestB > 0.0)) {
        return false;
    }

    // Inverse of the constraint matrix [0 0 2; 0 -1 0; 2 0 0] applied to the
    // reduced scatter matrix.
    Eigen::Matrix3d m;
    m.row(0) = 0.5 * reduced.row(2);
    m.row(1) = -reduced.row(1);
    m.row(2) = 0.5 * reduced.row(0);
    const Eigen::EigenSolver<Eigen::Matrix3d> solver(m);
    if (solver.info() != Eigen::Success) {
        return false;
    }
    int chosen = -1;
    double chosenScore = 0.0;
    for (int k = 0; k < 3; ++k) {
        // Real scatter data give real eigenvalues; a complex pair is rounding
        // around a degenerate set and carries no usable vector.
        if (solver.eigenvalues()[k].imag() != 0.0) {
            continue;
        }
        const Eigen::Vector3d v = solver.eigenvectors().col(k).real();
        const double norm2 = v.squaredNorm();
        if (!(norm2 > 0.0)) {
            continue;
        }
        const double score = (4.0 * v[0] * v[2] - v[1] * v[1]) / norm2;
        if (score > chosenScore) {
            chosen = k;
            chosenScore = score;
        }
    }
    if (chosen < 0) {
        return false;
    }
    const Eigen::Vector3d quadratic = solver.eigenvectors().col(chosen).real();
    Conic conic;
    conic << quadratic, t * quadratic;
    return ConicToEllipse(conic, frame, out);
}

}  // namespace edgetriangle::imagelib::detail
