#include <Eigen/Dense>

#include <cmath>
#include <cstdint>

#include "edgetriangle/imagelib/PartPose.h"
#include "edgetriangle/imagelib/QelImageData.h"
#include "edgetriangle/imagelib/SubpixelMatch.h"

namespace edgetriangle::imagelib {
namespace {

// Pixels moved at the model's rim: a twentieth of what the fit can resolve
// on a textured part with noise, and two iterations sooner than 1e-4.
constexpr double kSettled = 1e-3;
constexpr int kMinPixels = 16;
// A pose that wanders further than this from its start was not near one.
constexpr double kMaxShift = 4.0;

using Vector5 = Eigen::Matrix<double, 5, 1>;
using Matrix5 = Eigen::Matrix<double, 5, 5>;

}  // namespace

PoseFit RefinePose(const CQelImageData& source, const CQelImageData& model, int step, int iterations,
                   double& cx, double& cy, double& radians) noexcept
{
    if (!source.GetImageExist() || source.GetDepth() != QEL_DEPTH_8U || source.GetChannels() != 1 ||
        !model.GetImageExist() || model.GetDepth() != QEL_DEPTH_8U || model.GetChannels() != 1 ||
        model.GetWidth() < 3 || model.GetHeight() < 3 || step < 1 || iterations < 1)
        return PoseFit::Failed;
    if (!(std::fabs(cx) < 1e9 && std::fabs(cy) < 1e9 && std::fabs(radians) < 1e3)) return PoseFit::Failed;
    const int w = model.GetWidth(), h = model.GetHeight();
    const double mx = w * 0.5, my = h * 0.5;
    const double rim = std::hypot(mx, my);
    const unsigned char* s = source.GetImageBuffer();
    const unsigned char* t = model.GetImageBuffer();
    const std::int64_t ss = source.GetWidthStep(), ts = model.GetWidthStep();
    double x = cx, y = cy, a = radians;
    for (int iteration = 0; iteration < iterations; ++iteration) {
        const PartMap map = PoseMap(x, y, a, w, h);
        if (!PartInside(map, w, h, source.GetWidth(), source.GetHeight())) return PoseFit::Failed;
        // The normal equations' upper triangle and right side, summed plainly:
        // per pixel this is the whole cost besides the resampling.
        double sums[15] = {}, rhs[5] = {};
        int used = 0;
        for (int v = 1; v < h - 1; v += step) {
            const unsigned char* row = t + v * ts;
            for (int u = 1; u < w - 1; u += step) {
                const double gx = 0.5 * (row[u + 1] - row[u - 1]);
                const double gy = 0.5 * (row[u + ts] - row[u - ts]);
                const double px = map.x0 + map.xu * u + map.xv * v;
                const double py = map.y0 + map.yu * u + map.yv * v;
                const double fx = std::floor(px), fy = std::floor(py);
                double wx[4], wy[4];
                CubicWeights(px - fx, wx);
                CubicWeights(py - fy, wy);
                const unsigned char* p =
                    s + (static_cast<std::int64_t>(fy) - 1) * ss + static_cast<std::int64_t>(fx) - 1;
                double value = 0.0;
                for (int j = 0; j < 4; ++j, p += ss)
                    value += wy[j] * (wx[0] * p[0] + wx[1] * p[1] + wx[2] * p[2] + wx[3] * p[3]);
                const double du = u - mx, dv = v - my;
                const double a[5] = {double(row[u]), 1.0, gx, gy, gx * dv - gy * du};
                int k = 0;
                for (int i = 0; i < 5; ++i) {
                    rhs[i] += a[i] * value;
                    for (int j = i; j < 5; ++j) sums[k++] += a[i] * a[j];
                }
                ++used;
            }
        }
        if (used < kMinPixels) return PoseFit::Failed;
        Matrix5 normal;
        Vector5 right;
        for (int i = 0, k = 0; i < 5; ++i) {
            right[i] = rhs[i];
            for (int j = i; j < 5; ++j, ++k) normal(i, j) = normal(j, i) = sums[k];
        }
        // The turn is fixed only when its column is not (nearly) made of the
        // others: what is left of it after them, against itself.
        const Eigen::Matrix4d others = normal.topLeftCorner<4, 4>();
        const Eigen::LDLT<Eigen::Matrix4d> base(others);
        if (base.info() != Eigen::Success || !base.isPositive() || !(base.rcond() > 1e-12)) return PoseFit::Failed;
        const Eigen::Vector4d cross = normal.block<4, 1>(0, 4);
        const double alone = normal(4, 4);
        const double left = alone - cross.dot(base.solve(cross));
        if (!(alone > 0.0) || !(left > 1e-6 * alone)) return PoseFit::NoAngle;
        const Eigen::LDLT<Matrix5> solver(normal);
        if (solver.info() != Eigen::Success || !solver.isPositive()) return PoseFit::Failed;
        const Vector5 q = solver.solve(right);
        if (!q.allFinite() || !(q[0] > 0.0)) return PoseFit::Failed;
        const double tx = q[2] / q[0], ty = q[3] / q[0], turn = q[4] / q[0];
        const double c = std::cos(a), sn = std::sin(a);
        x -= c * tx + sn * ty;
        y -= -sn * tx + c * ty;
        a -= turn;
        if (!(std::hypot(x - cx, y - cy) <= kMaxShift) || !(std::fabs(a - radians) * rim <= kMaxShift))
            return PoseFit::Failed;
        if (std::hypot(tx, ty) < kSettled && std::fabs(turn) * rim < kSettled) {
            cx = x;
            cy = y;
            radians = a;
            return PoseFit::Settled;
        }
    }
    cx = x;
    cy = y;
    radians = a;
    return PoseFit::NotSettled;
}

}  // namespace edgetriangle::imagelib
