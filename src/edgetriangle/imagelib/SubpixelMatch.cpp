#include "edgetriangle/imagelib/SubpixelMatch.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "edgetriangle/imagelib/CubicWeights.h"
#include "edgetriangle/imagelib/QelImageData.h"

namespace edgetriangle::imagelib {
namespace {

constexpr int kIterations = 20;
constexpr double kSettled = 1e-4;
constexpr double kSettledCoarse = 1e-3;
constexpr int kMinPixels = 16;
// Smoothing of the passes, px. Even the last pass smooths: cubic
// convolution damps texture near the sampling limit by up to a quarter at
// half-pixel shifts, so on raw fine texture the resampled patch is not the
// template moved, and the steps overshoot and swing apart; at sigma 1 little
// such texture is left and both images lose it alike.
constexpr double kPassSigmas[] = {2.0, 1.0};

bool Usable(const CQelImageData& image) noexcept
{
    // Three pixels each way are the least that leave an inner pixel with neighbours on both sides
    // for the gradient.
    return image.GetImageExist() && image.GetDepth() == QEL_DEPTH_8U && image.GetChannels() == 1 &&
           image.GetImageBuffer() != nullptr && image.GetWidth() >= 3 && image.GetHeight() >= 3;
}

int Radius(double sigma) noexcept { return sigma > 0.0 ? static_cast<int>(std::ceil(3.0 * sigma)) : 0; }

// Pixels of an 8-bit image over a rectangle, smoothed by a Gaussian of
// sigma (0: copied). The rectangle grown by the kernel's radius lies inside
// the image, so no border rule is needed.
struct Plane {
    std::int64_t left = 0, top = 0, width = 0, height = 0;
    std::vector<double> values;

    // Row y's first pixel (column `left`).
    const double* Row(std::int64_t y) const noexcept { return values.data() + (y - top) * width; }
};

void Smooth(const CQelImageData& image, double sigma, std::int64_t left, std::int64_t top, std::int64_t width,
            std::int64_t height, Plane& plane)
{
    const int r = Radius(sigma);
    std::vector<double> taps(static_cast<std::size_t>(2 * r + 1), 1.0);
    double sum = 0.0;
    for (int k = -r; k <= r; ++k) sum += taps[k + r] = r > 0 ? std::exp(-0.5 * k * k / (sigma * sigma)) : 1.0;
    for (double& t : taps) t /= sum;
    const unsigned char* p = image.GetImageBuffer();
    const std::int64_t step = image.GetWidthStep();
    std::vector<double> across(static_cast<std::size_t>((height + 2 * r) * width));
    for (std::int64_t j = 0; j < height + 2 * r; ++j) {
        const unsigned char* row = p + (top - r + j) * step + left;
        for (std::int64_t i = 0; i < width; ++i) {
            double v = 0.0;
            for (int k = -r; k <= r; ++k) v += taps[k + r] * row[i + k];
            across[static_cast<std::size_t>(j * width + i)] = v;
        }
    }
    plane.left = left;
    plane.top = top;
    plane.width = width;
    plane.height = height;
    plane.values.assign(static_cast<std::size_t>(width * height), 0.0);
    for (std::int64_t j = 0; j < height; ++j)
        for (std::int64_t i = 0; i < width; ++i) {
            double v = 0.0;
            for (int k = -r; k <= r; ++k) v += taps[k + r] * across[static_cast<std::size_t>((j + r + k) * width + i)];
            plane.values[static_cast<std::size_t>(j * width + i)] = v;
        }
}

// One pass: the template pixels that take part, both images smoothed alike.
struct Pass {
    std::int64_t u0 = 0, u1 = -1, v0 = 0, v1 = -1;  // template pixels used
    Plane templ;                                    // over u0 - 1 .. u1 + 1, v0 - 1 .. v1 + 1
    Plane search;                                   // what resampling within one pixel reads
};

// false when too few template pixels can take part at this smoothing.
bool PreparePass(const CQelImageData& search, const CQelImageData& templ, int x, int y, double sigma, Pass& pass)
{
    const int r = Radius(sigma);
    const std::int64_t w = templ.GetWidth(), h = templ.GetHeight();
    const std::int64_t sw = search.GetWidth(), sh = search.GetHeight();
    // A used pixel needs its neighbours on the smoothed template (for the
    // gradient) and, for any shift within one pixel, the cubic's four
    // samples from floor(shift) - 1 to floor(shift) + 2 on the smoothed
    // search image: 2 to the left, 3 to the right, each with the kernel's
    // support inside its image.
    pass.u0 = std::max<std::int64_t>(r + 1, std::int64_t{2} + r - x);
    pass.u1 = std::min<std::int64_t>(w - 2 - r, sw - 4 - r - x);
    pass.v0 = std::max<std::int64_t>(r + 1, std::int64_t{2} + r - y);
    pass.v1 = std::min<std::int64_t>(h - 2 - r, sh - 4 - r - y);
    if (pass.u1 < pass.u0 || pass.v1 < pass.v0 || (pass.u1 - pass.u0 + 1) * (pass.v1 - pass.v0 + 1) < kMinPixels)
        return false;
    Smooth(templ, sigma, pass.u0 - 1, pass.v0 - 1, pass.u1 - pass.u0 + 3, pass.v1 - pass.v0 + 3, pass.templ);
    Smooth(search, sigma, x + pass.u0 - 2, y + pass.v0 - 2, pass.u1 - pass.u0 + 6, pass.v1 - pass.v0 + 6,
           pass.search);
    return true;
}

// Gauss-Newton from the shift given, within one pixel of the match.
MatchRefinementOutcome Iterate(const Pass& pass, int x, int y, double settled, double& shiftX, double& shiftY)
{
    for (int iteration = 0; iteration < kIterations; ++iteration) {
        const double fx = std::floor(shiftX), fy = std::floor(shiftY);
        double wx[4], wy[4];
        CubicWeights(shiftX - fx, wx);
        CubicWeights(shiftY - fy, wy);
        const std::int64_t ox = x + static_cast<std::int64_t>(fx) - 1;
        const std::int64_t oy = y + static_cast<std::int64_t>(fy) - 1;
        Eigen::Matrix4d normal = Eigen::Matrix4d::Zero();
        Eigen::Vector4d right = Eigen::Vector4d::Zero();
        for (std::int64_t v = pass.v0; v <= pass.v1; ++v) {
            const double* above = pass.templ.Row(v - 1);
            const double* row = pass.templ.Row(v);
            const double* below = pass.templ.Row(v + 1);
            const double* s[4];
            for (int j = 0; j < 4; ++j) s[j] = pass.search.Row(oy + v + j);
            // Template column u sits at u - templ.left in its plane and its
            // cubic's first sample at ox + u - search.left in the search plane.
            const std::int64_t toSearch = ox - pass.search.left;
            for (std::int64_t u = pass.u0; u <= pass.u1; ++u) {
                const std::int64_t t = u - pass.templ.left, i = u + toSearch;
                const double gx = 0.5 * (row[t + 1] - row[t - 1]);
                const double gy = 0.5 * (below[t] - above[t]);
                double value = 0.0;
                for (int j = 0; j < 4; ++j)
                    value += wy[j] * (wx[0] * s[j][i] + wx[1] * s[j][i + 1] + wx[2] * s[j][i + 2] + wx[3] * s[j][i + 3]);
                const Eigen::Vector4d a(row[t], 1.0, gx, gy);
                normal.noalias() += a * a.transpose();
                right.noalias() += a * value;
            }
        }
        const Eigen::LDLT<Eigen::Matrix4d> solver(normal);
        if (solver.info() != Eigen::Success || !solver.isPositive() || !(solver.rcond() > 1e-12))
            return MatchRefinementOutcome::NoTexture;
        const Eigen::Vector4d p = solver.solve(right);
        if (!p.allFinite()) return MatchRefinementOutcome::NoTexture;
        // resampled = gain * T + offset + gain * (shift - true shift) . grad T
        if (!(p[0] > 0.0)) return MatchRefinementOutcome::NotLikeTemplate;
        const double stepX = p[2] / p[0], stepY = p[3] / p[0];
        shiftX -= stepX;
        shiftY -= stepY;
        if (!(std::fabs(shiftX) <= 1.0 && std::fabs(shiftY) <= 1.0)) return MatchRefinementOutcome::LeftPixel;
        if (std::fabs(stepX) < settled && std::fabs(stepY) < settled) return MatchRefinementOutcome::Made;
    }
    return MatchRefinementOutcome::NotConverged;
}

MatchRefinement Refine(const CQelImageData& search, const CQelImageData& templ, int x, int y)
{
    MatchRefinement result;
    double shiftX = 0.0, shiftY = 0.0;
    constexpr int passes = static_cast<int>(sizeof(kPassSigmas) / sizeof(kPassSigmas[0]));
    for (int i = 0; i < passes; ++i) {
        const bool last = i + 1 == passes;
        Pass pass;
        if (!PreparePass(search, templ, x, y, kPassSigmas[i], pass)) {
            // A smoothed pass that does not fit is only a start left out.
            if (!last) continue;
            result.outcome = MatchRefinementOutcome::TooFewPixels;
            return result;
        }
        const MatchRefinementOutcome outcome = Iterate(pass, x, y, last ? kSettled : kSettledCoarse, shiftX, shiftY);
        if (last || (outcome != MatchRefinementOutcome::Made && outcome != MatchRefinementOutcome::NotConverged)) {
            result.outcome = outcome;
            break;
        }
    }
    if (result.outcome == MatchRefinementOutcome::Made) {
        result.dx = shiftX;
        result.dy = shiftY;
    }
    return result;
}

}  // namespace

MatchRefinement RefineMatch(const CQelImageData& search, const CQelImageData& templ, int x, int y) noexcept
{
    if (!Usable(search) || !Usable(templ)) return MatchRefinement{};
    try {
        return Refine(search, templ, x, y);
    } catch (const std::bad_alloc&) {
        MatchRefinement result;
        result.outcome = MatchRefinementOutcome::NoMemory;
        return result;
    }
}

const char* MatchRefinementReason(MatchRefinementOutcome outcome) noexcept
{
    switch (outcome) {
    case MatchRefinementOutcome::Made: return "";
    case MatchRefinementOutcome::NotGrey: return "the images are not 8-bit grey";
    case MatchRefinementOutcome::TooFewPixels: return "too few of the template's pixels can be resampled inside the image";
    case MatchRefinementOutcome::NoTexture: return "the template has no texture to place it by";
    case MatchRefinementOutcome::NotLikeTemplate: return "the image under the match does not follow the template";
    case MatchRefinementOutcome::LeftPixel: return "the refinement moved more than a pixel from the match";
    case MatchRefinementOutcome::NotConverged: return "the refinement did not converge";
    case MatchRefinementOutcome::NoMemory: return "not enough memory for the refinement";
    }
    return "";
}

}  // namespace edgetriangle::imagelib
