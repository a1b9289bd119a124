// Views of a flat target through a known distorting camera: each pixel the
// area average of the target over the pixel, the pixel traced back through
// the lens onto the plane (8x8 samples where the pixel is not uniform),
// then a Gaussian blur and Gaussian noise, as a lens and sensor render it.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include <edgetriangle/calibration/Calibration.h>

namespace edgetriangle::test_support {

// Grey level 0..1 of the target at a plane point (in mm).
using PlaneTarget = std::function<double(double x, double y)>;

struct RenderedView {
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;  // rows `width` bytes apart
};

inline std::array<double, 9> RotationMatrix(double ax, double ay, double az, double angle)
{
    const double n = std::sqrt(ax * ax + ay * ay + az * az);
    ax /= n, ay /= n, az /= n;
    const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    return {t * ax * ax + c,      t * ax * ay - s * az, t * ax * az + s * ay,
            t * ax * ay + s * az, t * ay * ay + c,      t * ay * az - s * ax,
            t * ax * az - s * ay, t * ay * az + s * ax, t * az * az + c};
}

// `camera` holds the lens and, as its plane, the target's pose.
inline RenderedView RenderPlane(const CCalibration& camera, const PlaneTarget& target, double background,
                                double blur, double noise, unsigned seed, int low = 20, int high = 235)
{
    const int w = camera.m_ImageWidth, h = camera.m_ImageHeight;
    const auto level = [&](double u, double v) {
        double x, y;
        std::string reason;
        return camera.ImageToPlane(u, v, x, y, reason) ? target(x, y) : background;
    };
    // Pixel (i, j) covers i +- 0.5, j +- 0.5: its corners are a (w+1) x (h+1) grid.
    std::vector<double> corners(static_cast<std::size_t>(w + 1) * (h + 1));
    for (int j = 0; j <= h; ++j)
        for (int i = 0; i <= w; ++i) corners[static_cast<std::size_t>(j) * (w + 1) + i] = level(i - 0.5, j - 0.5);
    std::vector<double> image(static_cast<std::size_t>(w) * h);
    constexpr int kSamples = 8;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const double* row = &corners[static_cast<std::size_t>(j) * (w + 1) + i];
            const double a = row[0], b = row[1], c = row[w + 1], d = row[w + 2];
            const double centre = level(i, j);
            double value = a;
            if (a != b || a != c || a != d || a != centre) {
                value = 0;
                for (int sy = 0; sy < kSamples; ++sy)
                    for (int sx = 0; sx < kSamples; ++sx)
                        value += level(i - 0.5 + (sx + 0.5) / kSamples, j - 0.5 + (sy + 0.5) / kSamples);
                value /= kSamples * kSamples;
            }
            image[static_cast<std::size_t>(j) * w + i] = value;
        }
    if (blur > 0) {
        const int radius = static_cast<int>(std::ceil(4 * blur));
        std::vector<double> kernel(2 * radius + 1);
        double sum = 0;
        for (int k = -radius; k <= radius; ++k) sum += kernel[k + radius] = std::exp(-0.5 * k * k / (blur * blur));
        for (double& k : kernel) k /= sum;
        std::vector<double> tmp(image.size());
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                double v = 0;
                for (int k = -radius; k <= radius; ++k) v += kernel[k + radius] * image[j * w + std::clamp(i + k, 0, w - 1)];
                tmp[j * w + i] = v;
            }
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                double v = 0;
                for (int k = -radius; k <= radius; ++k) v += kernel[k + radius] * tmp[std::clamp(j + k, 0, h - 1) * w + i];
                image[j * w + i] = v;
            }
    }
    std::mt19937 random(seed);
    std::normal_distribution<double> gauss(0.0, noise > 0 ? noise : 1.0);
    RenderedView view{w, h, std::vector<unsigned char>(image.size())};
    for (std::size_t k = 0; k < image.size(); ++k) {
        double v = low + (high - low) * image[k] + (noise > 0 ? gauss(random) : 0.0);
        view.pixels[k] = static_cast<unsigned char>(std::clamp(std::lround(v), 0L, 255L));
    }
    return view;
}

// A chessboard of `columns` x `rows` inner corners, `pitch` apart, the first
// at (0, 0), on a white plate reaching `margin` pitches beyond the squares.
inline PlaneTarget Chessboard(int columns, int rows, double pitch, double margin = 1.0)
{
    return [=](double x, double y) {
        const double gx = x / pitch, gy = y / pitch;
        if (gx < -1 - margin || gy < -1 - margin || gx > columns + margin || gy > rows + margin) return 0.45;
        if (gx < -1 || gy < -1 || gx > columns || gy > rows) return 1.0;
        const long cx = static_cast<long>(std::floor(gx)), cy = static_cast<long>(std::floor(gy));
        return ((cx + cy) & 1) ? 1.0 : 0.0;
    };
}

// A camera looking at a plane: the plane point (px, py) in front of the
// optical axis at `distance`, the plane turned by `tilt` radians about the
// axis (ax, ay, 0) in the plane.
inline CCalibration LookAt(CCalibration camera, double ax, double ay, double tilt, double spin, double px, double py,
                           double cx, double cy, double distance)
{
    const auto tilted = RotationMatrix(ax, ay, 0, tilt);
    const auto spun = RotationMatrix(0, 0, 1, spin);
    std::array<double, 9> r{};
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            for (int k = 0; k < 3; ++k) r[3 * a + b] += tilted[3 * a + k] * spun[3 * k + b];
    camera.m_PlaneRotation = r;
    // The plane point (px, py) lands at (cx, cy, distance) in the camera frame.
    camera.m_PlaneTranslation = {cx - (r[0] * px + r[1] * py), cy - (r[3] * px + r[4] * py),
                                 distance - (r[6] * px + r[7] * py)};
    return camera;
}

}  // namespace edgetriangle::test_support
