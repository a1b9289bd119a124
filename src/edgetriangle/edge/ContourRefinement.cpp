#include "edgetriangle/edge/ContourRefinement.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>

#include "edgetriangle/imagelib/DataFitting.h"

namespace edgetriangle::edge {
namespace {

constexpr double kPi = 3.14159265358979323846;
// The first pass moves the chain's curve onto the edge from up to a few
// tenths of a pixel off, on every fourth pixel of length; the last measures
// at full density around a curve already on the edge.
constexpr int kReach[2] = {2, 1};
// The capture pass's search either side, spacing along the curve, and the
// scatter beyond which its points are noise, not a contour (px).
constexpr int kCaptureReach = 4;
constexpr int kMaxCaptureReach = 12;
constexpr int kCaptures = 6;
constexpr double kCleanSpread = 0.1;
constexpr double kRoundSpread = 0.1;
constexpr double kCaptureSpacing = 2.0;
constexpr double kMaxCaptureSpread = 1.5;
// Fine passes until the curve moves by less than this (px), at most so many.
constexpr int kFinePasses = 16;
constexpr double kSettledMove = 0.002;
constexpr int kTrimRounds = 8;
// A profile of variance above this (blur beyond about 1 px) spans more than
// three samples: the last pass then reaches 2 px and fits five of them,
// which quietens the locator's noise there.
constexpr double kWideProfile = 1.8;
constexpr double kSpacing[2] = {4.0, 1.0};
constexpr std::size_t kMaxSamples = 20000;
// Profiles wider than sigma 4 px are no edge the curvature shift can undo.
constexpr double kMaxBlur = 16.0;
// The most the edge points kept may scatter about the fitted curve (robust
// standard deviation, px).
constexpr double kMaxSpread = 1.0;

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

// Which border of the view the segment p + t n, |t| <= reach, crosses
// (the one it passes furthest), for the reason.
const char* BorderCrossed(const CGreyView& view, const Sample& s, int reach)
{
    const char* side = "left";
    double worst = -1e300;
    for (const double t : {-static_cast<double>(reach), static_cast<double>(reach)}) {
        const double x = s.x + t * s.nx, y = s.y + t * s.ny;
        const struct {
            double beyond;
            const char* name;
        } sides[] = {{2.0 - x, "left"}, {x - (view.m_Width - 3.0), "right"}, {2.0 - y, "top"},
                     {y - (view.m_Height - 3.0), "bottom"}};
        for (const auto& b : sides)
            if (b.beyond > worst) {
                worst = b.beyond;
                side = b.name;
            }
    }
    return side;
}

std::string Text(const char* format, double a = 0.0, double b = 0.0)
{
    char text[160];
    const int n = std::snprintf(text, sizeof text, format, a, b);
    return n > 0 ? std::string(text) : std::string();
}

std::string TooFewPoints(std::size_t found, std::size_t needed)
{
    return Text("only %.0f edge points on the shape, %.0f needed", static_cast<double>(found),
                static_cast<double>(needed));
}

// The gradient field covering the curve's box with its search band and
// room for the curve to move in later passes.
bool CoverCurve(const CGreyView& view, const Curve& curve, const std::vector<Sample>& samples, int reach,
                CGradientField& field)
{
    bool covered = true;
    for (const Sample& s : samples) covered = covered && SegmentInside(field, s.x, s.y, s.nx, s.ny, reach);
    if (covered) return true;
    const int margin = reach + 2;
    const double c = std::cos(curve.phi), s = std::sin(curve.phi);
    const double hx = std::sqrt(curve.a * curve.a * c * c + curve.b * curve.b * s * s);
    const double hy = std::sqrt(curve.a * curve.a * s * s + curve.b * curve.b * c * c);
    const int left = static_cast<int>(std::floor(curve.cx - hx)) - margin;
    const int top = static_cast<int>(std::floor(curve.cy - hy)) - margin;
    const int right = static_cast<int>(std::ceil(curve.cx + hx)) + margin;
    const int bottom = static_cast<int>(std::ceil(curve.cy + hy)) + margin;
    return BuildGradientField(view, left, top, right, bottom, field);
}

// Fits the points, then drops those beyond three robust standard
// deviations of the fit and fits the rest, until the set settles. `used`
// marks the points kept; false when a fit fails or too few are kept.
bool RobustFit(bool ellipse, const std::vector<double>& xs, const std::vector<double>& ys, std::size_t minimum,
               Curve& curve, std::vector<char>& used, double& spread)
{
    Curve fitted = curve;
    if (!Fit(ellipse, xs, ys, fitted)) return false;
    std::vector<double> residuals, kept, keptX, keptY;
    used.assign(xs.size(), 1);
    for (int round = 0; round < kTrimRounds; ++round) {
        Residuals(fitted, xs, ys, residuals);
        // The first scale is the median of all residuals; later ones are
        // taken from the points kept, so a part whose outliers are many
        // (texture inside, a shadow outside) does not widen its own limit.
        kept.clear();
        for (std::size_t i = 0; i < residuals.size(); ++i)
            if (round == 0 || used[i]) kept.push_back(residuals[i]);
        spread = 1.4826 * Median(kept);
        const double limit = std::max(3.0 * spread, 0.05);
        bool changed = false;
        keptX.clear();
        keptY.clear();
        for (std::size_t i = 0; i < xs.size(); ++i) {
            const char inside = residuals[i] <= limit ? 1 : 0;
            changed = changed || inside != used[i];
            used[i] = inside;
            if (inside) {
                keptX.push_back(xs[i]);
                keptY.push_back(ys[i]);
            }
        }
        if (keptX.size() < minimum) return false;
        // The same set gives the same fit: nothing to refit.
        if (!changed) break;
        if (!Fit(ellipse, keptX, keptY, fitted)) return false;
    }
    curve = fitted;
    return true;
}

// The scatter that tells a contour from noise: for a circle the smaller of
// the scatter about the circle and about the ellipse through the same
// points, so that an oval part under a circle marker (a tilted hole, a worn
// coin) counts as the smooth contour it is.
double ShapeSpread(bool ellipse, const std::vector<double>& xs, const std::vector<double>& ys,
                   const std::vector<char>& used, double spread)
{
    if (ellipse || spread <= kMaxSpread) return spread;
    std::vector<double> keptX, keptY, residuals;
    for (std::size_t i = 0; i < xs.size(); ++i)
        if (used[i]) {
            keptX.push_back(xs[i]);
            keptY.push_back(ys[i]);
        }
    Curve oval{};
    if (!Fit(true, keptX, keptY, oval)) return spread;
    Residuals(oval, keptX, keptY, residuals);
    return std::min(spread, 1.4826 * Median(residuals));
}

// The ellipse through the points kept when it is a plausible oval around
// the circle (axes within a quarter of its radius, centre within its
// reach), else the circle.
Curve Shape(const std::vector<double>& xs, const std::vector<double>& ys, const std::vector<char>& used,
            const Curve& circle)
{
    std::vector<double> keptX, keptY;
    for (std::size_t i = 0; i < xs.size(); ++i)
        if (used[i]) {
            keptX.push_back(xs[i]);
            keptY.push_back(ys[i]);
        }
    Curve oval{};
    if (!Fit(true, keptX, keptY, oval)) return circle;
    const double r = circle.a;
    if (!(std::fabs(oval.a - r) <= 0.25 * r && std::fabs(oval.b - r) <= 0.25 * r &&
          std::hypot(oval.cx - circle.cx, oval.cy - circle.cy) <= kReach[0]))
        return circle;
    return oval;
}

// The capture pass: along each normal of the chain's curve, the strongest
// edge within about half the shape's smaller semi-axis either side (the
// chain may have fitted relief inside a part rather than its rim), of the
// polarity most normals show, fitted robustly. It only moves the start; a
// curve it cannot improve is left as it is. `spread` is the robust scatter
// of the points about their fit (0 when none was made).
bool Capture(bool ellipse, const CGreyView& view, Curve& curve, CGradientField& field, double& polarity,
             double& spread)
{
    spread = 0.0;
    std::vector<Sample> samples;
    if (!SampleCurve(curve, view, kCaptureSpacing, samples)) return true;
    // The search runs from a quarter of the smaller semi-axis inside the
    // curve to three quarters of it outside: the chain tends to fit relief
    // inside a part, seldom anything outside its rim.
    const double r = std::min(curve.a, curve.b);
    const int inner = std::clamp(static_cast<int>(0.25 * r), 2, kMaxCaptureReach);
    const int outer = std::clamp(static_cast<int>(0.75 * r) + kCaptureReach, kCaptureReach, kMaxCaptureReach + 4);
    if (!CoverCurve(view, curve, samples, outer, field)) return true;
    // Per normal: the segment's middle (offset along n) and half length.
    std::vector<int> reaches(samples.size(), 0), middles(samples.size(), 0);
    double vote = 0.0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const Sample& s = samples[i];
        int reach = (inner + outer + 1) / 2, middle = outer - reach;
        while (reach >= 2 && !SegmentInside(field, s.x + middle * s.nx, s.y + middle * s.ny, s.nx, s.ny, reach)) {
            --reach;
            --middle;
        }
        if (reach < 2) continue;
        reaches[i] = reach;
        middles[i] = middle;
        double high = 0.0, low = 0.0;
        for (int t = middle - reach; t <= middle + reach; ++t) {
            const double g = GradientAlong(field, s.x + t * s.nx, s.y + t * s.ny, s.nx, s.ny);
            high = std::max(high, g);
            low = std::min(low, g);
        }
        vote += high > -low ? high : low;
    }
    if (!(vote != 0.0)) return true;
    polarity = vote > 0.0 ? 1.0 : -1.0;
    std::vector<double> xs, ys;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const Sample& s = samples[i];
        CNormalEdge edge;
        const double px = s.x + middles[i] * s.nx, py = s.y + middles[i] * s.ny;
        if (reaches[i] == 0 || !LocateNormalEdge(field, px, py, s.nx, s.ny, reaches[i], polarity, false, edge))
            continue;
        xs.push_back(px + edge.m_Offset * s.nx);
        ys.push_back(py + edge.m_Offset * s.ny);
    }
    const std::size_t minimum = std::max<std::size_t>(ellipse ? 12 : 8, samples.size() / 4);
    Curve moved = curve;
    std::vector<char> used;
    if (xs.size() < minimum || !RobustFit(ellipse, xs, ys, minimum, moved, used, spread)) {
        spread = 0.0;
        return true;
    }
    spread = ShapeSpread(ellipse, xs, ys, used, spread);
    // A capture that moved the curve by more than its reach followed
    // something else than the chain's shape.
    if (std::hypot(moved.cx - curve.cx, moved.cy - curve.cy) <= outer && std::fabs(moved.a - curve.a) <= outer &&
        std::fabs(moved.b - curve.b) <= outer)
        curve = moved;
    return true;
}

// Whether the chain's curve already lies on a clean edge: three quarters
// of the normals every four pixels find one within 2 px, scattered by no
// more than a tenth of a pixel about their fit. Such a start (a machined
// hole, a rendered shape) needs no capture.
bool OnCleanEdge(bool ellipse, const CGreyView& view, const Curve& curve, CGradientField& field)
{
    std::vector<Sample> samples;
    if (!SampleCurve(curve, view, kSpacing[0], samples)) return false;
    for (const Sample& s : samples)
        if (!SegmentInside(view, s.x, s.y, s.nx, s.ny, kReach[0])) return false;
    if (!CoverCurve(view, curve, samples, kReach[0], field)) return false;
    double sum = 0.0;
    for (const Sample& s : samples) sum += GradientAlong(field, s.x, s.y, s.nx, s.ny);
    if (!(sum != 0.0)) return false;
    const double polarity = sum > 0.0 ? 1.0 : -1.0;
    std::vector<double> xs, ys;
    for (const Sample& s : samples) {
        CNormalEdge edge;
        if (!LocateNormalEdge(field, s.x, s.y, s.nx, s.ny, kReach[0], polarity, false, edge)) continue;
        xs.push_back(s.x + edge.m_Offset * s.nx);
        ys.push_back(s.y + edge.m_Offset * s.ny);
    }
    if (4 * xs.size() < 3 * samples.size()) return false;
    Curve fitted = curve;
    std::vector<double> residuals;
    if (!Fit(ellipse, xs, ys, fitted)) return false;
    Residuals(fitted, xs, ys, residuals);
    return 1.4826 * Median(residuals) <= kCleanSpread;
}

bool Settled(const Curve& a, const Curve& b) noexcept
{
    return std::max({std::fabs(a.cx - b.cx), std::fabs(a.cy - b.cy), std::fabs(a.a - b.a), std::fabs(a.b - b.b)}) <
           kSettledMove;
}

int Refine(bool ellipse, const CGreyView& view, Curve& curve, std::vector<CContourPoint>* points, CContourFit& fit)
{
    const std::size_t minimum = ellipse ? 12 : 8;
    const char* kind = ellipse ? "ellipse" : "circle";
    std::vector<Sample> samples, kept;
    std::vector<double> xs, ys, widths, strengths, residuals;
    std::vector<CNormalEdge> edges;
    std::vector<char> valid, used, inside;
    CGradientField field;
    double polarity = 0.0;
    // Repeated while it moves the curve by more than a pixel: each capture
    // starts nearer the rim and looks for it from both sides.
    const bool clean = OnCleanEdge(ellipse, view, curve, field);
    for (int capture = 0; capture < kCaptures && !clean; ++capture) {
        const Curve before = curve;
        double spread = 0.0;
        Capture(ellipse, view, curve, field, polarity, spread);
        const bool still = std::max({std::fabs(before.cx - curve.cx), std::fabs(before.cy - curve.cy),
                                     std::fabs(before.a - curve.a), std::fabs(before.b - curve.b)}) < 0.25;
        // Edges that still scatter like noise once the curve stops moving are no contour.
        if ((still || capture + 1 == kCaptures) && !(spread <= kMaxCaptureSpread)) {
            fit.m_Reason = Text("the edge points scatter by %.2f px about the curve: no clear contour", spread);
            return 0;
        }
        if (still) break;
    }
    bool five = false;  // the last passes fit five samples where profiles are wide
    // The normals are those of the shape as found: for a circle marker the
    // ellipse through the points kept, so that the edge of an oval part is
    // looked for where it is, and the circle is fitted to it.
    Curve search = curve;
    // Pass 0 every four pixels, then passes every pixel until the curve settles.
    for (int pass = 0; pass < 1 + kFinePasses; ++pass) {
        const bool fine = pass > 0;
        const int reach = five ? 2 : fine ? kReach[1] : kReach[0];
        if (!SampleCurve(search, view, kSpacing[fine ? 1 : 0], samples)) {
            fit.m_Reason = std::string("the ") + kind + " does not fit inside the region";
            return 0;
        }
        // A few normals reaching past the region (a curve that only
        // grazes it, an oval under a circle marker) are left out; more
        // than a tenth is a shape cut by the region.
        inside.assign(samples.size(), 1);
        std::size_t outside = 0;
        const Sample* cut = nullptr;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const Sample& s = samples[i];
            if (SegmentInside(view, s.x, s.y, s.nx, s.ny, reach)) continue;
            inside[i] = 0;
            ++outside;
            if (cut == nullptr) cut = &s;
        }
        if (cut != nullptr && outside * 10 > samples.size()) {
            fit.m_Reason = std::string("the shape is cut by the region's ") + BorderCrossed(view, *cut, reach) +
                           " border";
            return 0;
        }
        kept.clear();
        for (std::size_t i = 0; i < samples.size(); ++i)
            if (inside[i]) kept.push_back(samples[i]);
        if (!CoverCurve(view, search, kept, reach, field)) {
            fit.m_Reason = "the region is too small for the shape's edge";
            return 0;
        }
        for (const Sample& s : kept)
            if (!SegmentInside(field, s.x, s.y, s.nx, s.ny, reach)) {
                fit.m_Reason = "the region is too small for the shape's edge";
                return 0;
            }
        if (polarity == 0.0) {
            // The side that is brighter decides; the fitted curve lies close
            // enough to the edge for the gradient on it to tell.
            double sum = 0.0;
            for (const Sample& s : kept) sum += GradientAlong(field, s.x, s.y, s.nx, s.ny);
            if (!(sum != 0.0)) {
                fit.m_Reason = "no edge along the curve: the region is flat there";
                return 0;
            }
            polarity = sum > 0.0 ? 1.0 : -1.0;
        }
        edges.assign(samples.size(), CNormalEdge());
        valid.assign(samples.size(), 0);
        widths.clear();
        strengths.clear();
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const Sample& s = samples[i];
            if (inside[i] && LocateNormalEdge(field, s.x, s.y, s.nx, s.ny, reach, polarity, five, edges[i])) {
                valid[i] = 1;
                strengths.push_back(edges[i].m_Strength);
            }
        }
        // At least a quarter of the normals must find an edge, and two
        // fifths of them one on the fitted shape once the curve is on it:
        // the coins' rims give 45 % to 90 %, fine texture without a shape
        // (gravel) a third.
        const std::size_t needed = std::max(minimum, (samples.size() + 3) / 4);
        const std::size_t neededOnShape = fine ? std::max(minimum, (2 * samples.size() + 4) / 5) : needed;
        if (strengths.size() < needed) {
            fit.m_Reason = TooFewPoints(strengths.size(), needed);
            return 0;
        }
        const double weak = 0.3 * Median(strengths);
        std::vector<char> found = valid;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            if (valid[i] && edges[i].m_Strength < weak) valid[i] = 0;
            if (valid[i]) widths.push_back(edges[i].m_Width * edges[i].m_Width);
        }
        if (widths.size() < needed) {
            fit.m_Reason = TooFewPoints(widths.size(), needed);
            return 0;
        }
        const double blur = Median(widths);
        if (!(blur <= kMaxBlur)) {
            fit.m_Reason = Text("the edge is blurred over %.1f px, 4 px at most", std::sqrt(blur));
            return 0;
        }
        if (!fine) five = blur > kWideProfile;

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
        double spread = 0.0;
        if (!RobustFit(ellipse, xs, ys, minimum, fitted, used, spread)) {
            fit.m_Reason = std::string("the ") + kind + " could not be fitted to the edge points";
            return 0;
        }
        std::size_t onShape = 0;
        for (const char u : used) onShape += u != 0;
        if (onShape < neededOnShape) {
            fit.m_Reason = TooFewPoints(onShape, neededOnShape);
            return 0;
        }
        // Edge points scattered by a pixel about the curve are noise, not a contour.
        const double aboutFit = spread;
        spread = ShapeSpread(ellipse, xs, ys, used, spread);
        if (!(spread <= kMaxSpread)) {
            fit.m_Reason = Text("the edge points scatter by %.2f px about the curve: no clear contour", spread);
            return 0;
        }
        // From a clean start one fine pass is on the edge already; a captured
        // curve is refined until it settles.
        const bool last = fine && (clean || Settled(fitted, curve) || pass == kFinePasses);
        curve = fitted;
        // A circle its points hug needs no other normals.
        search = ellipse || aboutFit <= kRoundSpread ? fitted : Shape(xs, ys, used, fitted);
        if (!last) continue;
        Residuals(curve, xs, ys, residuals);
        double squares = 0.0;
        int usedCount = 0;
        for (std::size_t i = 0; i < xs.size(); ++i)
            if (used[i]) {
                squares += residuals[i] * residuals[i];
                ++usedCount;
            }
        std::size_t foundCount = 0;
        for (const char f : found) foundCount += f != 0;
        fit.m_Used = usedCount;
        fit.m_Rejected = static_cast<int>(foundCount) - usedCount;
        fit.m_Residual = usedCount > 0 ? std::sqrt(squares / usedCount) : 0.0;
        if (points != nullptr) {
            points->clear();
            for (std::size_t i = 0, j = 0; i < samples.size(); ++i) {
                if (!found[i]) continue;
                const Sample& s = samples[i];
                const double t = edges[i].m_Offset + BlurShift(blur, s.curvature);
                const bool kept = valid[i] && used[j];
                if (valid[i]) ++j;
                points->push_back({s.x + t * s.nx, s.y + t * s.ny, kept});
            }
        }
        return 1;
    }
    return 1;
}

}  // namespace

int RefineCircle(const CGreyView& view, std::vector<double>& c, std::vector<CContourPoint>* points,
                 CContourFit* fit)
{
    CContourFit local;
    CContourFit& out = fit != nullptr ? *fit : local;
    out = CContourFit();
    if (c.size() < 3) {
        out.m_Reason = "no circle to start from";
        return 0;
    }
    Curve curve{c[0], c[1], c[2], c[2], 0.0};
    if (!Refine(false, view, curve, points, out)) return 0;
    c.assign({curve.cx, curve.cy, curve.a});
    return 1;
}

int RefineEllipse(const CGreyView& view, std::vector<double>& c, std::vector<CContourPoint>* points,
                  CContourFit* fit)
{
    CContourFit local;
    CContourFit& out = fit != nullptr ? *fit : local;
    out = CContourFit();
    if (c.size() < 5) {
        out.m_Reason = "no ellipse to start from";
        return 0;
    }
    Curve curve{c[0], c[1], 0.5 * c[2], 0.5 * c[3], c[4] * kPi / 180.0};
    if (!Refine(true, view, curve, points, out)) return 0;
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
