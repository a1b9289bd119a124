// Sub-pixel accuracy of the line marker: bright bars with known edge
// positions, rendered as a continuous step blurred by a Gaussian and
// integrated over each pixel, with additive noise, measured through the
// public API in every sub-pixel mode. Prints the RMS error of the first
// edge, the second edge and the length.
//
//   accuracy_line [trials]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <random>
#include <vector>

#include "edgetriangle/EdgeTriangle.h"

namespace {

constexpr int kWidth = 128;
constexpr int kHeight = 20;
constexpr int kRoiWidth = 100;  // window 104 columns
constexpr double kDark = 40.0;
constexpr double kBright = 200.0;
constexpr double kBlur = 1.0;

double Phi(double u) { return 0.5 * std::erfc(-u / std::sqrt(2.0)); }
double PhiIntegral(double u) { return u * Phi(u) + std::exp(-0.5 * u * u) / std::sqrt(2.0 * std::numbers::pi); }

// Fraction of pixel c (covering c - 0.5 .. c + 0.5) lit by the blurred step
// rising at a and falling at b.
double Coverage(int c, double a, double b)
{
    auto rise = [&](double edge) {
        const double lo = (c - 0.5 - edge) / kBlur;
        const double hi = (c + 0.5 - edge) / kBlur;
        return kBlur * (PhiIntegral(hi) - PhiIntegral(lo));
    };
    return rise(a) - rise(b);
}

CQelImageData Render(double a, double b, double noise, std::mt19937& rng)
{
    std::normal_distribution<double> gauss(0.0, 1.0);
    CQelImageData image(kWidth, kHeight, QEL_DEPTH_8U, 1);
    for (int x = 0; x < kWidth; ++x) {
        const double level = kDark + (kBright - kDark) * Coverage(x, a, b);
        for (int y = 0; y < kHeight; ++y) {
            const double v = level + (noise > 0 ? noise * gauss(rng) : 0.0);
            image.SetPixelValue(x, y, 0, static_cast<int>(std::lround(std::clamp(v, 0.0, 255.0))));
        }
    }
    return image;
}

struct Rms {
    double first = 0, second = 0, length = 0;
    int count = 0, failed = 0;
    void Add(double e1, double e2, double el)
    {
        first += e1 * e1;
        second += e2 * e2;
        length += el * el;
        ++count;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    const int trials = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    std::printf("bar %g..%g, blur sigma %g px, %d rows, window %d columns, %d positions each\n",
                kDark, kBright, kBlur, kHeight, kRoiWidth - kRoiWidth % 4 + 4, trials);
    std::printf("%-12s %5s %6s %12s %12s %12s %7s\n", "preprocess", "mode", "noise", "rms first",
                "rms second", "rms length", "failed");
    for (const int preprocess : {0, 1}) {
        for (const double noise : {0.0, 1.0, 2.0}) {
            for (int mode = 0; mode <= 4; ++mode) {
                std::mt19937 rng(12345);  // the same bars and noise for every mode
                std::uniform_real_distribution<double> start(20.0, 30.0), span(20.0, 40.0);
                Rms rms;
                CEdgeTriangle engine;
                for (int t = 0; t < trials; ++t) {
                    const double a = start(rng);
                    const double b = a + span(rng);
                    CQelImageData image = Render(a, b, noise, rng);
                    CRecipeMarker marker;
                    marker.m_RoiLeft = 0;
                    marker.m_RoiTop = 0;
                    marker.m_RoiWidth = kRoiWidth;
                    marker.m_RoiHeight = kHeight;
                    marker.m_TypeSubpixel = mode;
                    marker.m_TypePreprocess = preprocess;
                    if (preprocess == 1) {  // the gradient reads dark-to-bright as falling
                        marker.m_EdgeLeft = 0;
                        marker.m_EdgeRight = 1;
                    }
                    if (engine.ProcessMarker(&image, marker) != 1) {
                        ++rms.failed;
                        continue;
                    }
                    const CResultMarker& r = *engine.GetResultTriangle()->GetResultMarker(0);
                    rms.Add(r.m_FirstX - a, r.m_SecondX - b, r.m_Length - (b - a));
                }
                const double n = rms.count > 0 ? rms.count : 1;
                std::printf("%-12s %5d %6.1f %12.4f %12.4f %12.4f %7d\n",
                            preprocess == 0 ? "intensity" : "gradient", mode, noise,
                            std::sqrt(rms.first / n), std::sqrt(rms.second / n),
                            std::sqrt(rms.length / n), rms.failed);
            }
        }
    }
    return 0;
}
