#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "edgetriangle/imagelib/FitDetail.h"

namespace edgetriangle::imagelib::detail {

namespace {

// Reweighting rounds beyond any sensible count; the centre settles in tens.
constexpr int kMaxRounds = 1000;
// Residuals below this fraction of the peak count as an exact fit, so that a
// median absolute deviation of zero (more than half the points fitted
// exactly) still rejects the remaining outliers instead of readmitting them.
constexpr double kExactResidual = 1e-12;
// Median absolute deviation to standard deviation for normal residuals.
constexpr double kMadToSigma = 1.482602218505602;

// n working values: on the stack for the short windows of edge profiles.
class Values {
public:
    explicit Values(std::size_t n) : m_Count(n)
    {
        if (n > kOnStack) m_Heap.resize(n);
    }
    Values(const Values&) = delete;
    Values& operator=(const Values&) = delete;
    double& operator[](std::size_t i) noexcept { return Data()[i]; }
    std::span<const double> View() noexcept { return {Data(), m_Count}; }

private:
    static constexpr std::size_t kOnStack = 32;
    double* Data() noexcept { return m_Count > kOnStack ? m_Heap.data() : m_Stack.data(); }

    std::size_t m_Count;
    std::array<double, kOnStack> m_Stack{};
    std::vector<double> m_Heap;
};

// The fit runs on t = (x - centre) / scale and y / yScale, both of order 1.
struct Frame {
    double centre = 0.0;
    double scale = 1.0;
    double yScale = 1.0;
};

// Parameters: height, centre, sigma in the frame's units.
struct GaussianModel {
    std::span<const double> x;
    std::span<const double> y;
    std::span<const double> w;  // empty: unit weights
    Frame frame;

    template <bool WithJacobian>
    double Accumulate(const Eigen::Vector3d& p, Eigen::Matrix3d* jtj, Eigen::Vector3d* jtr) const noexcept {
        const double h = p[0], mu = p[1], sg = p[2];
        if (!(std::abs(sg) > 0.0)) {
            return std::numeric_limits<double>::quiet_NaN();
        }
        const double inv2 = 1.0 / (sg * sg);
        double cost = 0.0;
        if constexpr (WithJacobian) {
            jtj->setZero();
            jtr->setZero();
        }
        for (std::size_t i = 0; i < x.size(); ++i) {
            const double wi = w.empty() ? 1.0 : w[i];
            if (wi == 0.0) {
                continue;
            }
            const double d = (x[i] - frame.centre) / frame.scale - mu;
            const double e = std::exp(-0.5 * d * d * inv2);
            const double f = h * e;
            const double r = f - y[i] / frame.yScale;
            cost += wi * r * r;
            if constexpr (WithJacobian) {
                const Eigen::Vector3d j(e, f * d * inv2, f * d * d * inv2 / sg);
                jtj->noalias() += wi * j * j.transpose();
                *jtr += (wi * r) * j;
            }
        }
        return cost;
    }
    double Normal(const Eigen::Vector3d& p, Eigen::Matrix3d& jtj, Eigen::Vector3d& jtr) const noexcept {
        return Accumulate<true>(p, &jtj, &jtr);
    }
    double Cost(const Eigen::Vector3d& p) const noexcept { return Accumulate<false>(p, nullptr, nullptr); }
};

// Gaussian through the parabola a in ln(y / yScale) over t; it has to open
// downwards.
bool FromLogParabola(const ScaledPolynomial& fit, Eigen::Vector3d& p) noexcept {
    const double a0 = fit.a[0], a1 = fit.a[1], a2 = fit.a[2];
    if (!(a2 < 0.0)) {
        return false;
    }
    p = Eigen::Vector3d(std::exp(a0 - a1 * a1 / (4.0 * a2)), -a1 / (2.0 * a2), std::sqrt(-0.5 / a2));
    return p.allFinite();
}

bool ToGaussian(const Eigen::Vector3d& p, const Frame& frame, Gaussian& out) noexcept {
    const Gaussian g{p[0] * frame.yScale, frame.centre + frame.scale * p[1], frame.scale * std::abs(p[2])};
    if (!std::isfinite(g.height) || !std::isfinite(g.centre) || !std::isfinite(g.sigma) || !(g.sigma > 0.0) ||
        !(g.height > 0.0)) {
        return false;
    }
    out = g;
    return true;
}

// Moments of y as a start when the log-parabola opens upwards.
bool MomentStart(const GaussianModel& model, Eigen::Vector3d& p) noexcept {
    double s0 = 0.0, s1 = 0.0, s2 = 0.0;
    for (std::size_t i = 0; i < model.x.size(); ++i) {
        const double t = (model.x[i] - model.frame.centre) / model.frame.scale;
        const double v = model.y[i] / model.frame.yScale;
        s0 += v;
        s1 += v * t;
        s2 += v * t * t;
    }
    const double mean = s1 / s0;
    const double var = s2 / s0 - mean * mean;
    if (!(var > 0.0)) {
        return false;
    }
    p = Eigen::Vector3d(1.0, mean, std::sqrt(var));
    return p.allFinite();
}

// The exact Gaussian through the largest sample and its nearest neighbours in
// x on either side, in the model's frame: samples far from the peak (a long
// flat shoulder) cannot pull this start away from it.
bool PeakStart(const GaussianModel& model, Eigen::Vector3d& p) noexcept {
    const std::size_t n = model.x.size();
    std::size_t top = 0;
    for (std::size_t i = 1; i < n; ++i) {
        if (model.y[i] > model.y[top]) {
            top = i;
        }
    }
    std::size_t left = n, right = n;
    for (std::size_t i = 0; i < n; ++i) {
        const double xi = model.x[i];
        if (xi < model.x[top] && (left == n || xi > model.x[left])) {
            left = i;
        }
        if (xi > model.x[top] && (right == n || xi < model.x[right])) {
            right = i;
        }
    }
    if (left == n || right == n) {
        return false;
    }
    const double px[3] = {model.x[left], model.x[top], model.x[right]};
    const double py[3] = {std::log(model.y[left] / model.frame.yScale), std::log(model.y[top] / model.frame.yScale),
                          std::log(model.y[right] / model.frame.yScale)};
    ScaledPolynomial parabola;
    if (!FitScaledPolynomial(px, py, {}, 2, parabola) || !FromLogParabola(parabola, p)) {
        return false;
    }
    p[1] = (parabola.centre + parabola.scale * p[1] - model.frame.centre) / model.frame.scale;
    p[2] *= parabola.scale / model.frame.scale;
    return p.allFinite();
}

bool FitInFrame(std::span<const double> x, std::span<const double> y, Frame& frame, Eigen::Vector3d& p) {
    const std::size_t n = x.size();
    const double yMax = *std::max_element(y.begin(), y.end());
    Values logY(n);
    Values weight(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double v = y[i] / yMax;
        logY[i] = std::log(v);
        // ln y carries noise of size noise / y: weight by y^2 for the start.
        weight[i] = v * v;
    }
    ScaledPolynomial parabola;
    if (!FitScaledPolynomial(x, logY.View(), n == 3 ? std::span<const double>() : weight.View(), 2, parabola)) {
        return false;
    }
    frame = Frame{parabola.centre, parabola.scale, yMax};
    const bool logStart = FromLogParabola(parabola, p);
    if (n == 3) {
        return logStart;
    }
    // The starts in turn until the refinement converges from one: a start
    // far from the peak can wander off towards an ever wider Gaussian.
    const GaussianModel model{x, y, {}, frame};
    if (logStart && MinimiseLm3(model, p)) {
        return true;
    }
    if (MomentStart(model, p) && MinimiseLm3(model, p)) {
        return true;
    }
    return PeakStart(model, p) && MinimiseLm3(model, p);
}

double Median(std::vector<double>& v) noexcept {
    const std::size_t mid = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid), v.end());
    const double upper = v[mid];
    if (v.size() % 2 != 0) {
        return upper;
    }
    const double lower = *std::max_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid));
    return 0.5 * (lower + upper);
}

}  // namespace

bool FitGaussian(std::span<const double> x, std::span<const double> y, Gaussian& out) {
    if (x.size() < 3 || y.size() != x.size() ||
        std::any_of(y.begin(), y.end(), [](double v) { return !(v > 0.0); })) {
        return false;
    }
    Frame frame;
    Eigen::Vector3d p;
    return FitInFrame(x, y, frame, p) && ToGaussian(p, frame, out);
}

// Iterations <= 0 give the plain fit. A round whose weighted fit fails (too
// few points left with weight) ends the reweighting with the last estimate.
bool FitGaussianReweighted(std::span<const double> x, std::span<const double> y, int iterations, double k,
                           double tol, Gaussian& out) {
    if (x.size() < 3 || y.size() != x.size() || !(k > 0.0) || !std::isfinite(k) ||
        std::any_of(y.begin(), y.end(), [](double v) { return !(v > 0.0); })) {
        return false;
    }
    const std::size_t n = x.size();
    Frame frame;
    Eigen::Vector3d p;
    if (!FitInFrame(x, y, frame, p)) {
        return false;
    }
    std::vector<double> residual(n), scratch(n), weight(n);
    const int rounds = std::min(iterations, kMaxRounds);
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < n; ++i) {
            const double d = (x[i] - frame.centre) / frame.scale - p[1];
            residual[i] = y[i] / frame.yScale - p[0] * std::exp(-0.5 * d * d / (p[2] * p[2]));
        }
        scratch = residual;
        const double med = Median(scratch);
        for (std::size_t i = 0; i < n; ++i) {
            scratch[i] = std::abs(residual[i] - med);
        }
        const double spread = std::max(kMadToSigma * Median(scratch), kExactResidual);
        std::size_t kept = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double u = residual[i] / (k * spread);
            weight[i] = std::abs(u) < 1.0 ? (1.0 - u * u) * (1.0 - u * u) : 0.0;
            kept += weight[i] > 0.0 ? 1 : 0;
        }
        if (kept < 3) {
            break;
        }
        Eigen::Vector3d next = p;
        if (!MinimiseLm3(GaussianModel{x, y, weight, frame}, next)) {
            break;
        }
        const double moved = std::abs(next[1] - p[1]) * frame.scale;
        const bool same = next == p;
        p = next;
        if (moved < tol || same) {
            break;
        }
    }
    return ToGaussian(p, frame, out);
}

}  // namespace edgetriangle::imagelib::detail
