/*
 * Makes smooth random 8-bit single-channel images and cuts rectangles out of them.
 */
#pragma once

#include <algorithm>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "edgetriangle/imagelib/QelImageData.h"

namespace edgetriangle::test_support {

// Smooth random texture: noise averaged over a box, so neighbouring
// positions score close to each other, as on real parts.
inline CQelImageData Texture(int width, int height, unsigned seed, int radius = 2)
{
    // Equal seeds give equal images within one standard library; the distribution's mapping may
    // differ in another.
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> value(0, 255);
    std::vector<int> noise(static_cast<std::size_t>(width) * height);
    for (auto& v : noise) v = value(rng);
    CQelImageData img(width, height, QEL_DEPTH_8U, 1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int sum = 0, count = 0;
            // The window is clipped at the borders, so the divisor varies: with radius 2 it is 25
            // inside and 9 in a corner.
            for (int v = std::max(0, y - radius); v <= std::min(height - 1, y + radius); ++v)
                for (int u = std::max(0, x - radius); u <= std::min(width - 1, x + radius); ++u) {
                    sum += noise[static_cast<std::size_t>(v) * width + u];
                    ++count;
                }
            img.SetPixelValue(x, y, 0, sum / count);
        }
    return img;
}

inline CQelImageData Cut(const CQelImageData& img, int x, int y, int w, int h)
{
    // The rectangle's right and bottom are x + w and y + h, one past the last pixel. A failed cut
    // is recorded as a test failure, but out is still returned.
    CQelImageData out;
    EXPECT_EQ(img.GetSubImage(CRect(x, y, x + w, y + h), &out), 1);
    return out;
}

}  // namespace edgetriangle::test_support
