#include "edgetriangle/edge/ContourRefinement.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "edgetriangle/imagelib/DataFitting.h"

namespace edgetriangle::edge {
namespace {

constexpr double kPi = 3.14159265358979323846;
// The first pass moves the chain's curve onto the edge from up to a few
// tenths of a pixel off, on every fourth pixel of length; the last measures
// at full density around a curve already on the edge.
constexpr int kPasses = 2;
constexpr int kReach[kPasses] = {2, 1};
// A profile of variance above this (blur beyond about 1 px) spans more than
// three samples: the last pass then reaches 2 px and fits five of them,
// which quietens the locator's noise there.
constexpr double kWideProfile = 1.8;
constexpr double kSpacing[kPasses] = {4.0, 1.0};
constexpr std::size_t kMaxSamples = 20000;
// Profiles wider than sigma 4 px are no edge the curvature shift can undo.
constexpr double kMaxBlur = 16.0;
// The most the edge points may scatter about the fitted curve (robust
// standard deviation, px).
constexpr double kMaxSpread = 0.5;

// The curve in one form for both shapes: centre, semi-axes, angle of a.
struct Curve {
    double cx, cy, a, b, phi;
};

struct Sample {
    double x, y, nx, ny, curvature;
};

bool Finite(const Curve& k) noexcept
{
    return std::isfinite(k.cx) && std::isfinite(k.cy) && std::isfinite(k.a) && std::isfinite(k.b) &&
           std::isfinite(k.phi) && k.a > 0.0 && k.b > 0.0;
}

double Median(std::vector<double> v)
{
    const std::size_t mid = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid), v.end());
    return v[mid];
}

// About one sample per `spacing` pixels of length; false when the curve
// cannot lie inside a view of this size.
bool SampleCurve(const Curve& k, const CGreyView& view, double spacing, std::vector<Sample>& samples)
{
    if (!Finite(k) || k.a > view.m_Width || k.b > view.m_Width || k.a > view.m_Height ||
        k.b > view.m_Height)
        return false;
    const double h = (k.a - k.b) * (k.a - k.b) / ((k.a + k.b) * (k.a + k.b));
    const double length = kPi * (k.a + k.b) * (1.0 + 3.0 * h / (10.0 + std::sqrt(4.0 - 3.0 * h)));
    const std::size_t n =
        std::clamp<std::size_t>(static_cast<std::size_t>(std::ceil(length / spacing)), 16, kMaxSamples);
    const double cp = std::cos(k.phi), sp = std::sin(k.phi);
    // cos and sin of the parameter by rotation, re-anchored now and then.
    const double step = 2.0 * kPi / static_cast<double>(n);
    const double cs = std::cos(step), ss = std::sin(step);
    double ct = 1.0, st = 0.0;
    samples.clear();
    samples.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (i % 64 == 0) {
            ct = std::cos(step * static_cast<double>(i));
            st = std::sin(step * static_cast<double>(i));
        } else {
            const double c = ct * cs - st * ss;
            st = st * cs + ct * ss;
            ct = c;
        }
        const double u = k.a * ct, v = k.b * st;
        double nu = k.b * ct, nv = k.a * st;
        const double norm = std::sqrt(nu * nu + nv * nv);
        nu /= norm;
        nv /= norm;
        const double q = k.a * k.a * st * st + k.b * k.b * ct * ct;
        samples.push_back({k.cx + u * cp - v * sp, k.cy + u * sp + v * cp, nu * cp - nv * sp, nu * sp + nv * cp,
                           k.a * k.b / (q * std::sqrt(q))});
    }
    return true;
}

// How far inside a blurred edge of curvature k its gradient maximum lies:
// for a disc of radius R blurred by a Gaussian of variance s2, the maximum
// sits where r = R - s2 / (2 r) + 3 s2^2 / (8 r^2 R) (the asymptotic ratio
// of the Bessel functions in the blurred disc's gradient), so
// R - r = s2 k / 2 - 3 s2^2 k^3 / 8 to second order. Beyond s2 k^2 = 1 the
// series no longer holds; the shift is kept at its value there.
double BlurShift(double s2, double k) noexcept
{
    k = std::min(k, 1.0 / std::sqrt(s2));
    return 0.5 * s2 * k - 0.375 * s2 * s2 * k * k * k;
}

// Distance of each point from the curve, to first order (exact for a
// circle), as a magnitude.
void Residuals(const Curve& k, const std::vector<double>& xs, const std::vector<double>& ys,
               std::vector<double>& out)
{
    out.resize(xs.size());
    const double cp = std::cos(k.phi), sp = std::sin(k.phi);
    const double ia = 1.0 / (k.a * k.a), ib = 1.0 / (k.b * k.b);
    for (std::size_t i = 0; i < xs.size(); ++i) {
        const double dx = xs[i] - k.cx, dy = ys[i] - k.cy;
        if (k.a == k.b) {
            out[i] = std::fabs(std::sqrt(dx * dx + dy * dy) - k.a);
            continue;
        }
        const double u = dx * cp + dy * sp, v = -dx * sp + dy * cp;
        const double f = u * u * ia + v * v * ib - 1.0;
        const double gu = u * ia, gv = v * ib;
        const double g = 2.0 * std::sqrt(gu * gu + gv * gv);
        out[i] = std::fabs(g > 0.0 ? f / g : f);
    }
}

// Geometric circle fit by Gauss-Newton from the current circle, which the
// points lie close to: a few steps converge.
bool FitCircle(const std::vector<double>& xs, const std::vector<double>& ys, Curve& k)
{
    double cx = k.cx, cy = k.cy, r = k.a;
    const double n = static_cast<double>(xs.size());
    for (int iteration = 0; iteration < 10; ++iteration) {
        // Normal equations of d - r in (cx, cy, r): with u the unit vector
        // from the centre, J = (-ux, -uy, -1) and ux^2 + uy^2 = 1.
        double sxx = 0, sxy = 0, syy = 0, sx = 0, sy = 0, bx = 0, by = 0, br = 0;
        for (std::size_t i = 0; i < xs.size(); ++i) {
            const double dx = xs[i] - cx, dy = ys[i] - cy;
            const double d = std::sqrt(dx * dx + dy * dy);
            if (!(d > 0.0)) return false;
            const double ux = dx / d, uy = dy / d, e = d - r;
            sxx += ux * ux;
            sxy += ux * uy;
            syy += uy * uy;
            sx += ux;
            sy += uy;
            bx += ux * e;
            by += uy * e;
            br += e;
        }
        // Cramer's rule; a determinant that vanishes against the diagonal's
        // product is a degenerate set (points on one side of a line, one
        // point).
        const double m00 = syy * n - sy * sy, m01 = sx * sy - sxy * n, m02 = sxy * sy - syy * sx;
        const double det = sxx * m00 + sxy * m01 + sx * m02;
        if (!(std::fabs(det) > 1e-12 * sxx * syy * n)) return false;
        const double m11 = sxx * n - sx * sx, m12 = sxy * sx - sxx * sy, m22 = sxx * syy - sxy * sxy;
        const double step0 = (m00 * bx + m01 * by + m02 * br) / det;
        const double step1 = (m01 * bx + m11 * by + m12 * br) / det;
        const double step2 = (m02 * bx + m12 * by + m22 * br) / det;
        if (!std::isfinite(step0) || !std::isfinite(step1) || !std::isfinite(step2)) return false;
        cx += step0;
        cy += step1;
        r += step2;
        if (std::max({std::fabs(step0), std::fabs(step1), std::fabs(step2)}) < 1e-7) break;
    }
    k = {cx, cy, r, r, 0.0};
    return Finite(k);
}

bool Fit(bool ellipse, const std::vector<double>& xs, const std::vector<double>& ys, Curve& k)
{
    if (!ellipse) return FitCircle(xs, ys, k);
    std::vector<double> c;
    if (CQelDataFitting::EllipseFitting(xs, ys, c) < 1 || c.size() < 5) return false;
    k = {c[0], c[1], 0.5 * c[2], 0.5 * c[3], c[4] * kPi / 180.0};
    return Finite(k);
}

int Refine(bool ellipse, const CGreyView& view, Curve& curve, std::vector<CContourPoint>* points)
{
    const std::size_t minimum = ellipse ? 12 : 8;
    std::vector<Sample> samples;
    std::vector<double> xs, ys, widths, strengths, residuals;
    std::vector<CNormalEdge> edges;
    std::vector<char> valid;
    CGradientField field;
    double polarity = 0.0;
    bool five = false;  // the last pass fits five samples where profiles are wide
    for (int pass = 0; pass < kPasses; ++pass) {
        const int reach = five ? 2 : kReach[pass];
        if (!SampleCurve(curve, view, kSpacing[pass], samples)) return 0;
        bool covered = true;
        for (const Sample& s : samples) {
            if (!SegmentInside(view, s.x, s.y, s.nx, s.ny, reach)) return 0;
            covered = covered && SegmentInside(field, s.x, s.y, s.nx, s.ny, reach);
        }
        if (!covered) {
            // The curve's box with its search band, and room for the curve
            // to move in later passes.
            const int margin = kReach[0] + 2;
            const double c = std::cos(curve.phi), s = std::sin(curve.phi);
            const double hx = std::sqrt(curve.a * curve.a * c * c + curve.b * curve.b * s * s);
            const double hy = std::sqrt(curve.a * curve.a * s * s + curve.b * curve.b * c * c);
            const int left = static_cast<int>(std::floor(curve.cx - hx)) - margin;
            const int top = static_cast<int>(std::floor(curve.cy - hy)) - margin;
            const int right = static_cast<int>(std::ceil(curve.cx + hx)) + margin;
            const int bottom = static_cast<int>(std::ceil(curve.cy + hy)) + margin;
            if (!BuildGradientField(view, left, top, right, bottom, field)) return 0;
            for (const Sample& s : samples)
                if (!SegmentInside(field, s.x, s.y, s.nx, s.ny, reach)) return 0;
        }
        if (pass == 0) {
            // The side that is brighter decides; the fitted curve lies close
            // enough to the edge for the gradient on it to tell.
            double sum = 0.0;
            for (const Sample& s : samples) sum += GradientAlong(field, s.x, s.y, s.nx, s.ny);
            if (!(sum != 0.0)) return 0;
            polarity = sum > 0.0 ? 1.0 : -1.0;
        }
        edges.assign(samples.size(), CNormalEdge());
        valid.assign(samples.size(), 0);
        widths.clear();
        strengths.clear();
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const Sample& s = samples[i];
            if (LocateNormalEdge(field, s.x, s.y, s.nx, s.ny, reach, polarity, five, edges[i])) {
                valid[i] = 1;
                strengths.push_back(edges[i].m_Strength);
            }
        }
        if (strengths.size() < std::max(minimum, samples.size() / 2)) return 0;
        const double weak = 0.3 * Median(strengths);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            if (valid[i] && edges[i].m_Strength < weak) valid[i] = 0;
            if (valid[i]) widths.push_back(edges[i].m_Width * edges[i].m_Width);
        }
        if (widths.size() < std::max(minimum, samples.size() / 2)) return 0;
        const double blur = Median(widths);
        if (!(blur <= kMaxBlur)) return 0;
        five = pass + 2 == kPasses && blur > kWideProfile;

        xs.clear();
        ys.clear();
        for (std::size_t i = 0; i < samples.size(); ++i) {
            if (!valid[i]) continue;
            const Sample& s = samples[i];
            const double t = edges[i].m_Offset + BlurShift(blur, s.curvature);
            xs.push_back(s.x + t * s.nx);
            ys.push_back(s.y + t * s.ny);
        }
        Curve fitted = curve;
        if (!Fit(ellipse, xs, ys, fitted)) return 0;

        Residuals(fitted, xs, ys, residuals);
        const double spread = 1.4826 * Median(residuals);
        // Edge points scattered by a pixel are noise, not a contour.
        if (!(spread <= kMaxSpread)) return 0;
        const double limit = std::max(3.0 * spread, 0.05);
        std::size_t kept = 0;
        for (std::size_t i = 0; i < xs.size(); ++i) {
            if (residuals[i] > limit) continue;
            xs[kept] = xs[i];
            ys[kept] = ys[i];
            ++kept;
        }
        if (kept < minimum) return 0;
        if (kept < xs.size()) {
            std::vector<double> keptX(xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(kept));
            std::vector<double> keptY(ys.begin(), ys.begin() + static_cast<std::ptrdiff_t>(kept));
            if (!Fit(ellipse, keptX, keptY, fitted)) return 0;
        }
        if (pass == kPasses - 1 && points != nullptr) {
            points->clear();
            for (std::size_t i = 0, j = 0; i < samples.size(); ++i) {
                if (!valid[i]) continue;
                const Sample& s = samples[i];
                const double t = edges[i].m_Offset + BlurShift(blur, s.curvature);
                points->push_back({s.x + t * s.nx, s.y + t * s.ny, residuals[j] <= limit});
                ++j;
            }
        }
        curve = fitted;
    }
    return 1;
}

}  // namespace

int RefineCircle(const CGreyView& view, std::vector<double>& c, std::vector<CContourPoint>* points)
{
    if (c.size() < 3) return 0;
    Curve curve{c[0], c[1], c[2], c[2], 0.0};
    if (!Refine(false, view, curve, points)) return 0;
    c.assign({curve.cx, curve.cy, curve.a});
    return 1;
}

int RefineEllipse(const CGreyView& view, std::vector<double>& c, std::vector<CContourPoint>* points)
{
    if (c.size() < 5) return 0;
    Curve curve{c[0], c[1], 0.5 * c[2], 0.5 * c[3], c[4] * kPi / 180.0};
    if (!Refine(true, view, curve, points)) return 0;
    double angle = curve.phi * 180.0 / kPi;
    if (curve.b > curve.a) {
        std::swap(curve.a, curve.b);
        angle += 90.0;
    }
    angle = std::fmod(angle, 180.0);
    if (angle < 0.0) angle += 180.0;
    c.assign({curve.cx, curve.cy, 2.0 * curve.a, 2.0 * curve.b, angle});
    return 1;
}

}  // namespace edgetriangle::edge
