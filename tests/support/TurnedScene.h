#pragma once

// A textured part placed in a cluttered scene at a known pose, rendered
// from functions known between pixels: the part's pixel p lies in the
// scene at c + Rot(angle)(p - m), m = (w / 2, h / 2), Rot as the library's.
#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "edgetriangle/imagelib/QelImageData.h"

namespace edgetriangle::test_support {

// Plane waves of 6 to 30 px around grey 128.
class WaveField {
public:
    explicit WaveField(unsigned seed, double amplitude = 14.0)
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        const double pi = 3.14159265358979323846;
        for (int i = 0; i < 30; ++i) {
            const double length = 6.0 + 24.0 * unit(rng), direction = 2 * pi * unit(rng);
            m_Waves.push_back({2 * pi / length * std::cos(direction), 2 * pi / length * std::sin(direction),
                               2 * pi * unit(rng), amplitude * unit(rng)});
        }
    }
    double operator()(double x, double y) const
    {
        double v = 128;
        for (const Wave& w : m_Waves) v += w.amplitude * std::cos(w.kx * x + w.ky * y + w.phase);
        return v;
    }

private:
    struct Wave {
        double kx, ky, phase, amplitude;
    };
    std::vector<Wave> m_Waves;
};

using Field = std::function<double(double, double)>;

struct Pose {
    double cx = 0.0, cy = 0.0, degrees = 0.0;
};

inline unsigned char Grey(double v) { return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0, 255.0))); }

// The part's own image: pixel (u, v) samples the part at (u, v), 4 x 4
// sub-samples over the pixel.
inline CQelImageData RenderPart(const Field& part, int w, int h)
{
    CQelImageData image(w, h, QEL_DEPTH_8U, 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double sum = 0;
            for (int k = 0; k < 16; ++k) sum += part(x - 0.5 + (k % 4 + 0.5) / 4, y - 0.5 + (k / 4 + 0.5) / 4);
            image.GetImageBuffer()[y * image.GetWidthStep() + x] = Grey(sum / 16);
        }
    return image;
}

// The scene: the part w x h at the pose over the clutter, Gaussian noise
// of sigma grey levels on top.
inline CQelImageData RenderScene(const Field& part, int w, int h, const Field& clutter, int sw, int sh,
                                 const Pose& pose, double sigma, unsigned seed)
{
    const double a = pose.degrees * 3.14159265358979323846 / 180.0, c = std::cos(a), s = std::sin(a);
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, sigma > 0 ? sigma : 1.0);
    CQelImageData image(sw, sh, QEL_DEPTH_8U, 1);
    const double reach = std::hypot(w, h) * 0.5 + 2;
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x) {
            double sum = 0;
            const bool near = std::hypot(x - pose.cx, y - pose.cy) < reach;
            for (int k = 0; k < 16; ++k) {
                const double qx = x - 0.5 + (k % 4 + 0.5) / 4, qy = y - 0.5 + (k / 4 + 0.5) / 4;
                // p = m + Rot(-a)(q - c)
                const double dx = qx - pose.cx, dy = qy - pose.cy;
                const double px = w * 0.5 + c * dx - s * dy, py = h * 0.5 + s * dx + c * dy;
                const bool inside = near && px >= -0.5 && py >= -0.5 && px < w - 0.5 && py < h - 0.5;
                sum += inside ? part(px, py) : clutter(qx, qy);
            }
            image.GetImageBuffer()[y * image.GetWidthStep() + x] =
                Grey(sum / 16 + (sigma > 0 ? noise(rng) : 0.0));
        }
    return image;
}

}  // namespace edgetriangle::test_support
