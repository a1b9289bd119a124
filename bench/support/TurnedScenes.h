#pragma once

// Scenes for the search over angle: textured parts (real photographs,
// known between pixels through cubic interpolation, and plane waves) at a
// known pose over clutter, rendered by the tests' scene renderer.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "../../tests/support/TurnedScene.h"
#include "edgetriangle/EdgeTriangle.h"

namespace turned {

using edgetriangle::test_support::Field;
using edgetriangle::test_support::Pose;

inline std::string PhotoPath(const std::string& name)
{
    return "/usr/lib/python3/dist-packages/skimage/data/" + name;
}

// A photograph's grey band as a field, Keys-cubic between pixels, the
// border repeated; (ox, oy) is where the field's origin lies in the photo.
inline Field PhotoField(const std::string& name, double ox, double oy, double gain = 1.0)
{
    CQelImageData photo;
    if (!photo.LoadImageA(PhotoPath(name))) return Field();
    auto grey = std::make_shared<CQelImageData>();
    if (!photo.GetBandImage(3, grey.get())) return Field();
    return [grey, ox, oy, gain](double x, double y) {
        const int w = grey->GetWidth(), h = grey->GetHeight();
        const double px = x + ox, py = y + oy;
        const double fx = std::floor(px), fy = std::floor(py);
        auto weights = [](double f, double k[4]) {
            const double f2 = f * f, f3 = f2 * f;
            k[0] = -0.5 * f3 + f2 - 0.5 * f;
            k[1] = 1.5 * f3 - 2.5 * f2 + 1.0;
            k[2] = -1.5 * f3 + 2.0 * f2 + 0.5 * f;
            k[3] = 0.5 * f3 - 0.5 * f2;
        };
        double wx[4], wy[4];
        weights(px - fx, wx);
        weights(py - fy, wy);
        double v = 0;
        for (int j = 0; j < 4; ++j) {
            const int row = std::clamp(static_cast<int>(fy) - 1 + j, 0, h - 1);
            const unsigned char* r = grey->GetImageBuffer() + static_cast<std::ptrdiff_t>(row) * grey->GetWidthStep();
            double line = 0;
            for (int i = 0; i < 4; ++i) line += wx[i] * r[std::clamp(static_cast<int>(fx) - 1 + i, 0, w - 1)];
            v += wy[j] * line;
        }
        return 128.0 + gain * (v - 128.0);
    };
}

}  // namespace turned
