#pragma once

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "edgetriangle/imagelib/QelImageData.h"

namespace edgetriangle::test_support {

// Separable Gaussian of `sigma` grid cells over a W x H grid, edges repeated.
inline void BlurGrid(std::vector<double>& fine, int W, int H, double sigma)
{
    const int radius = static_cast<int>(std::ceil(4 * sigma));
    std::vector<double> kernel(static_cast<std::size_t>(2 * radius + 1));
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) sum += kernel[i + radius] = std::exp(-0.5 * i * i / (sigma * sigma));
    for (double& k : kernel) k /= sum;
    std::vector<double> tmp(fine.size());
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) {
            double v = 0;
            for (int i = -radius; i <= radius; ++i) v += kernel[i + radius] * fine[Y * W + std::clamp(X + i, 0, W - 1)];
            tmp[Y * W + X] = v;
        }
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) {
            double v = 0;
            for (int i = -radius; i <= radius; ++i) v += kernel[i + radius] * tmp[std::clamp(Y + i, 0, H - 1) * W + X];
            fine[Y * W + X] = v;
        }
}

// A bright ellipse (semi-axes a, b, major axis at `angle` radians) on a dark
// background, area-sampled and blurred by a Gaussian of `blur` pixels, as a
// lens and sensor render it: drawn on a 4x4 grid per pixel (each cell
// sampled 4x4), blurred there, averaged back. Pixel (x, y) covers x +- 0.5,
// y +- 0.5. `noise` adds Gaussian grey levels.
inline CQelImageData BlurredEllipse(int w, int h, double cx, double cy, double a, double b, double angle,
                                    double blur, double noise = 0.0, unsigned seed = 1, int dark = 50,
                                    int bright = 200)
{
    constexpr int kSuper = 4;
    const int W = w * kSuper, H = h * kSuper;
    const double c = std::cos(angle), s = std::sin(angle);
    std::vector<double> fine(static_cast<std::size_t>(W) * H);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) {
            int count = 0;
            for (int k = 0; k < 16; ++k) {
                const double dx = (X + (k % 4 + 0.5) / 4) / kSuper - 0.5 - cx;
                const double dy = (Y + (k / 4 + 0.5) / 4) / kSuper - 0.5 - cy;
                const double u = (dx * c + dy * s) / a, v = (-dx * s + dy * c) / b;
                count += u * u + v * v <= 1.0;
            }
            fine[static_cast<std::size_t>(Y) * W + X] = count / 16.0;
        }
    BlurGrid(fine, W, H, blur * kSuper);
    std::mt19937 rng(seed);
    std::normal_distribution<double> gauss(0.0, 1.0);
    CQelImageData image(w, h, QEL_DEPTH_8U, 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double v = 0;
            for (int j = 0; j < kSuper; ++j)
                for (int i = 0; i < kSuper; ++i) v += fine[(y * kSuper + j) * W + x * kSuper + i];
            const double value = dark + (bright - dark) * v / (kSuper * kSuper) + (noise > 0 ? noise * gauss(rng) : 0.0);
            image.SetPixelValue(x, y, 0, static_cast<int>(std::lround(std::clamp(value, 0.0, 255.0))));
        }
    return image;
}

}  // namespace edgetriangle::test_support
