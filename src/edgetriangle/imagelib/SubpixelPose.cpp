#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "edgetriangle/imagelib/PartPose.h"
#include "edgetriangle/imagelib/PartSampling.h"
#include "edgetriangle/imagelib/QelImageData.h"
#include "edgetriangle/imagelib/SmoothRows.h"
#include "edgetriangle/imagelib/SubpixelMatch.h"

namespace edgetriangle::imagelib {
namespace {

// Pixels moved at the model's rim: a twentieth of what the fit can resolve
// on a textured part with noise, and two iterations sooner than 1e-4.
constexpr double kSettled = 1e-3;
constexpr int kMinPixels = 16;
// A pose that wanders further than this from its start was not near one.
constexpr double kMaxShift = 4.0;
// Smoothed, neighbouring pixels say nearly the same: every second one in
// each direction carries the fit at a quarter of the cost.
constexpr int kSmoothedStep = 2;
// Pixels resampled at once, on the stack.
constexpr int kChunk = 256;

using Vector5 = Eigen::Matrix<double, 5, 1>;
using Matrix5 = Eigen::Matrix<double, 5, 5>;

// An 8-bit image's rectangle (clipped to it) smoothed by a Gaussian of
// sigma, the border repeated: what the fit reads in place of the pixels.
struct SmoothPlane {
    std::int64_t left = 0, top = 0;
    int width = 0, height = 0;
    std::vector<float> values;
};

void Smooth(const CQelImageData& image, double sigma, std::int64_t left, std::int64_t top, std::int64_t right,
            std::int64_t bottom, SmoothPlane& plane)
{
    const int iw = image.GetWidth(), ih = image.GetHeight();
    left = std::clamp<std::int64_t>(left, 0, iw - 1);
    top = std::clamp<std::int64_t>(top, 0, ih - 1);
    right = std::clamp<std::int64_t>(right, left + 1, iw);
    bottom = std::clamp<std::int64_t>(bottom, top + 1, ih);
    const int w = static_cast<int>(right - left), h = static_cast<int>(bottom - top);
    const int r = static_cast<int>(std::ceil(3.0 * sigma));
    std::vector<float> taps(static_cast<std::size_t>(2 * r + 1));
    double sum = 0.0;
    for (int k = -r; k <= r; ++k) sum += taps[static_cast<std::size_t>(k + r)] = static_cast<float>(std::exp(-0.5 * k * k / (sigma * sigma)));
    for (float& tap : taps) tap = static_cast<float>(tap / sum);
    const unsigned char* p = image.GetImageBuffer();
    const std::int64_t stride = image.GetWidthStep();
    // Rows r above and below, across first.
    std::vector<float> across(static_cast<std::size_t>(w) * (h + 2 * r));
    for (int j = 0; j < h + 2 * r; ++j) {
        const std::int64_t y = std::clamp<std::int64_t>(top + j - r, 0, ih - 1);
        detail::SmoothAcross(p + y * stride, iw, left, w, taps.data(), r, across.data() + static_cast<std::size_t>(j) * w);
    }
    plane.left = left;
    plane.top = top;
    plane.width = w;
    plane.height = h;
    plane.values.assign(static_cast<std::size_t>(w) * h, 0.0f);
    for (int j = 0; j < h; ++j)
        detail::SmoothDown(across.data() + static_cast<std::size_t>(j) * w, w, w, taps.data(), r,
                   plane.values.data() + static_cast<std::size_t>(j) * w);
}

bool Grey(const CQelImageData& image) noexcept
{
    return image.GetImageExist() && image.GetDepth() == QEL_DEPTH_8U && image.GetChannels() == 1 &&
           image.GetImageBuffer() != nullptr;
}

// The fit on samples of type T: the source's raster (sw x sh, rows ss apart)
// and the model's (w x h, rows ts apart).
template <class T>
PoseFit Fit(const T* s, std::int64_t ss, int sw, int sh, const T* t, std::int64_t ts, int w, int h, int step,
            int margin, int iterations, double& cx, double& cy, double& radians) noexcept
{
    const double mx = w * 0.5, my = h * 0.5;
    const double rim = std::hypot(mx, my);
    double x = cx, y = cy, a = radians;
    for (int iteration = 0; iteration < iterations; ++iteration) {
        const PartMap map = PoseMap(x, y, a, w, h);
        if (!PartInside(map, w, h, sw, sh)) return PoseFit::Failed;
        // The normal equations' upper triangle and right side, summed plainly:
        // per pixel this is the whole cost besides the resampling.
        double sums[15] = {}, rhs[5] = {};
        int used = 0;
        double values[kChunk];
        for (int v = margin; v < h - margin; v += step) {
            const T* row = t + v * ts;
            for (int start = margin; start < w - margin; start += kChunk * step) {
                const int count = std::min(kChunk, (w - margin - start + step - 1) / step);
                detail::SampleRow(s, ss, map, start, step, v, count, values);
                for (int n = 0; n < count; ++n) {
                    const int u = start + n * step;
                    const double gx = 0.5 * (row[u + 1] - row[u - 1]);
                    const double gy = 0.5 * (row[u + ts] - row[u - ts]);
                    const double value = values[n];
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

}  // namespace

PoseFit RefinePose(const CQelImageData& source, const CQelImageData& model, int step, int iterations,
                   double& cx, double& cy, double& radians) noexcept
{
    if (!Grey(source) || !Grey(model) || model.GetWidth() < 3 || model.GetHeight() < 3 || step < 1 || iterations < 1)
        return PoseFit::Failed;
    if (!(std::fabs(cx) < 1e9 && std::fabs(cy) < 1e9 && std::fabs(radians) < 1e3)) return PoseFit::Failed;
    return Fit(source.GetImageBuffer(), source.GetWidthStep(), source.GetWidth(), source.GetHeight(),
               model.GetImageBuffer(), model.GetWidthStep(), model.GetWidth(), model.GetHeight(), step, 1, iterations,
               cx, cy, radians);
}

PoseFit RefinePoseSmoothed(const CQelImageData& source, const CQelImageData& model, double sigma, int iterations,
                           double& cx, double& cy, double& radians) noexcept
{
    if (!(sigma > 0.0 && sigma <= 8.0)) return RefinePose(source, model, 1, iterations, cx, cy, radians);
    if (!Grey(source) || !Grey(model) || model.GetWidth() < 3 || model.GetHeight() < 3 || iterations < 1)
        return PoseFit::Failed;
    if (!(std::fabs(cx) < 1e6 && std::fabs(cy) < 1e6 && std::fabs(radians) < 1e3)) return PoseFit::Failed;
    try {
        SmoothPlane m, s;
        Smooth(model, sigma, 0, 0, model.GetWidth(), model.GetHeight(), m);
        // The source under the part, as far as the fit may wander, and the taps.
        const double reach = std::hypot(model.GetWidth(), model.GetHeight()) * 0.5 + kMaxShift + 4.0;
        Smooth(source, sigma, static_cast<std::int64_t>(std::floor(cx - reach)),
               static_cast<std::int64_t>(std::floor(cy - reach)), static_cast<std::int64_t>(std::ceil(cx + reach)),
               static_cast<std::int64_t>(std::ceil(cy + reach)), s);
        // A crop's border repeats pixels the source goes on past: the part
        // must keep the taps inside the source, as unsmoothed.
        double x = cx - s.left, y = cy - s.top, a = radians;
        // The model's border pixels, whose smoothing repeated the border where
        // the source shows what lies around the part, take no part.
        const int margin = static_cast<int>(std::ceil(3.0 * sigma)) + 1;
        const PoseFit fit = Fit(s.values.data(), s.width, s.width, s.height, m.values.data(), m.width, m.width,
                                m.height, kSmoothedStep, margin, iterations, x, y, a);
        if (fit == PoseFit::Settled || fit == PoseFit::NotSettled) {
            const PartMap map = PoseMap(x + s.left, y + s.top, a, model.GetWidth(), model.GetHeight());
            if (!PartInside(map, model.GetWidth(), model.GetHeight(), source.GetWidth(), source.GetHeight()))
                return PoseFit::Failed;
            cx = x + s.left;
            cy = y + s.top;
            radians = a;
        }
        return fit;
    } catch (const std::bad_alloc&) {
        return PoseFit::Failed;
    }
}

}  // namespace edgetriangle::imagelib
