#pragma once

// Exact sub-pixel shifts of a photograph for accuracy checks that need no
// ground truth: the image is taken as one period of a band-limited signal
// and shifted by a phase ramp (row transforms for x, column transforms for
// y), then rounded back to 8 bit. Content at p moves to p + (dx, dy); what
// leaves one border comes back at the other, so measure away from them.
#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "edgetriangle/imagelib/QelImageData.h"

namespace edgetriangle::test_support {

namespace detail {

// One periodic sequence shifted by d samples (a plain DFT: sizes need not
// be smooth). The Nyquist term of an even length keeps only its real
// part, as a real signal's must.
inline void ShiftSequence(std::vector<double>& values, double d)
{
    const int n = static_cast<int>(values.size());
    if (n < 2) return;
    const double pi = 3.14159265358979323846;
    std::vector<std::complex<double>> roots(n);
    for (int k = 0; k < n; ++k) roots[k] = std::polar(1.0, -2.0 * pi * k / n);
    std::vector<std::complex<double>> spectrum(n);
    for (int k = 0; k < n; ++k) {
        std::complex<double> sum = 0.0;
        for (int j = 0; j < n; ++j) sum += values[j] * roots[(static_cast<long long>(k) * j) % n];
        const int frequency = k <= n / 2 ? k : k - n;
        std::complex<double> ramp = std::polar(1.0, -2.0 * pi * frequency * d / n);
        if (n % 2 == 0 && k == n / 2) ramp = std::cos(pi * d);
        spectrum[k] = sum * ramp;
    }
    for (int j = 0; j < n; ++j) {
        std::complex<double> sum = 0.0;
        for (int k = 0; k < n; ++k) sum += spectrum[k] * std::conj(roots[(static_cast<long long>(k) * j) % n]);
        values[j] = sum.real() / n;
    }
}

}  // namespace detail

// The 8-bit one-channel image shifted by (dx, dy), rounded and clamped.
inline CQelImageData FourierShift(const CQelImageData& image, double dx, double dy)
{
    const int w = image.GetWidth(), h = image.GetHeight();
    std::vector<double> plane(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int v = 0;
            image.GetPixelValue(x, y, 0, v);
            plane[static_cast<std::size_t>(y) * w + x] = v;
        }
    std::vector<double> line;
    if (dx != 0.0)
        for (int y = 0; y < h; ++y) {
            line.assign(plane.begin() + static_cast<std::ptrdiff_t>(y) * w,
                        plane.begin() + static_cast<std::ptrdiff_t>(y + 1) * w);
            detail::ShiftSequence(line, dx);
            std::copy(line.begin(), line.end(), plane.begin() + static_cast<std::ptrdiff_t>(y) * w);
        }
    if (dy != 0.0)
        for (int x = 0; x < w; ++x) {
            line.resize(h);
            for (int y = 0; y < h; ++y) line[y] = plane[static_cast<std::size_t>(y) * w + x];
            detail::ShiftSequence(line, dy);
            for (int y = 0; y < h; ++y) plane[static_cast<std::size_t>(y) * w + x] = line[y];
        }
    CQelImageData out(w, h, QEL_DEPTH_8U, 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.SetPixelValue(x, y, 0,
                              static_cast<int>(std::lround(std::clamp(plane[static_cast<std::size_t>(y) * w + x], 0.0, 255.0))));
    return out;
}

}  // namespace edgetriangle::test_support
