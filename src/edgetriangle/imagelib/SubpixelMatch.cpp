/*
 * Refines a whole-pixel match position to a fraction of a pixel by least squares. Each pass
 * resamples the searched image at the current shift with cubic weights, fits it as gain times the
 * template plus an offset plus two gradient terms, and turns the gradient coefficients into a
 * correction of the shift. It succeeds once the correction is tiny, and fails if the fit is poorly
 * determined, the gain is not positive or the shift leaves one pixel.
 */
#include "edgetriangle/imagelib/SubpixelMatch.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "edgetriangle/imagelib/QelImageData.h"

namespace edgetriangle::imagelib {
namespace {

constexpr int kIterations = 12;
constexpr double kSettled = 1e-4;
constexpr int kMinPixels = 16;

bool Usable(const CQelImageData& image) noexcept
{
    // Three pixels each way are the least that leave an inner pixel with neighbours on both sides
    // for the gradient.
    return image.GetImageExist() && image.GetDepth() == QEL_DEPTH_8U && image.GetChannels() == 1 &&
           image.GetImageBuffer() != nullptr && image.GetWidth() >= 3 && image.GetHeight() >= 3;
}

// Keys' cubic convolution weights (a = -0.5) for the four samples around a
// point at fraction f past the second.
void CubicWeights(double f, double w[4]) noexcept
{
    // At f = 0 the weights are 0, 1, 0, 0 and return the pixel itself; at f = 0.5 they are
    // -0.0625, 0.5625, 0.5625, -0.0625.
    const double f2 = f * f, f3 = f2 * f;
    w[0] = -0.5 * f3 + f2 - 0.5 * f;
    w[1] = 1.5 * f3 - 2.5 * f2 + 1.0;
    w[2] = -1.5 * f3 + 2.0 * f2 + 0.5 * f;
    w[3] = 0.5 * f3 - 0.5 * f2;
}

}  // namespace

bool RefineMatch(const CQelImageData& search, const CQelImageData& templ, int x, int y, double& dx,
                 double& dy) noexcept
{
    if (!Usable(search) || !Usable(templ)) return false;
    const int w = templ.GetWidth(), h = templ.GetHeight();
    const int sw = search.GetWidth(), sh = search.GetHeight();
    const unsigned char* s = search.GetImageBuffer();
    const unsigned char* t = templ.GetImageBuffer();
    const std::int64_t ss = search.GetWidthStep(), ts = templ.GetWidthStep();
    // Template pixels with a central-difference gradient whose resampling
    // stays inside the searched image for any shift within one pixel: it
    // reads from floor(shift) - 1 to floor(shift) + 2, so 2 to the left, 3 to
    // the right.
    const std::int64_t u0 = std::max<std::int64_t>(1, std::int64_t{2} - x);
    // With a template 20 wide at x = 80 in an image 100 wide, the limit is min(18, 16) = 16, so
    // the farthest read is column 99.
    const std::int64_t u1 = std::min<std::int64_t>(w - 2, std::int64_t{sw} - 4 - x);
    const std::int64_t v0 = std::max<std::int64_t>(1, std::int64_t{2} - y);
    const std::int64_t v1 = std::min<std::int64_t>(h - 2, std::int64_t{sh} - 4 - y);
    if (u1 < u0 || v1 < v0 || (u1 - u0 + 1) * (v1 - v0 + 1) < kMinPixels) return false;

    double shiftX = 0.0, shiftY = 0.0;
    for (int iteration = 0; iteration < kIterations; ++iteration) {
        const double fx = std::floor(shiftX), fy = std::floor(shiftY);
        double wx[4], wy[4];
        CubicWeights(shiftX - fx, wx);
        CubicWeights(shiftY - fy, wy);
        // The first of the four samples lies one before the floor: a shift of -0.25 has floor -1
        // and fraction 0.75, and reads from x - 2.
        const std::int64_t ox = x + static_cast<std::int64_t>(fx) - 1;
        const std::int64_t oy = y + static_cast<std::int64_t>(fy) - 1;
        Eigen::Matrix4d normal = Eigen::Matrix4d::Zero();
        Eigen::Vector4d right = Eigen::Vector4d::Zero();
        for (std::int64_t v = v0; v <= v1; ++v) {
            const unsigned char* row = t + v * ts;
            for (std::int64_t u = u0; u <= u1; ++u) {
                const double gx = 0.5 * (row[u + 1] - row[u - 1]);
                const double gy = 0.5 * (row[u + ts] - row[u - ts]);
                const unsigned char* p = s + (oy + v) * ss + ox + u;
                double value = 0.0;
                for (int j = 0; j < 4; ++j, p += ss)
                    value += wy[j] * (wx[0] * p[0] + wx[1] * p[1] + wx[2] * p[2] + wx[3] * p[3]);
                const Eigen::Vector4d a(row[u], 1.0, gx, gy);
                normal.noalias() += a * a.transpose();
                right.noalias() += a * value;
            }
        }
        const Eigen::LDLT<Eigen::Matrix4d> solver(normal);
        // A flat template, or one with gradients in a single direction, cannot fix all four
        // unknowns and ends here.
        if (solver.info() != Eigen::Success || !solver.isPositive() || !(solver.rcond() > 1e-12)) return false;
        const Eigen::Vector4d p = solver.solve(right);
        // resampled = gain * T + offset + gain * (shift - true shift) . grad T
        if (!p.allFinite() || !(p[0] > 0.0)) return false;
        // The coefficients are gain times the remaining shift error: with gain 2 and p[2] = -0.6
        // the step is -0.3, which raises shiftX by 0.3.
        const double stepX = p[2] / p[0], stepY = p[3] / p[0];
        shiftX -= stepX;
        shiftY -= stepY;
        // The pixel ranges above hold only for shifts within one pixel, so a larger one must not
        // reach the next pass.
        if (!(std::fabs(shiftX) <= 1.0 && std::fabs(shiftY) <= 1.0)) return false;
        if (std::fabs(stepX) < kSettled && std::fabs(stepY) < kSettled) {
            dx = shiftX;
            dy = shiftY;
            return true;
        }
    }
    // The shift did not settle within kIterations passes; dx and dy are left as they were.
    return false;
}

}  // namespace edgetriangle::imagelib
