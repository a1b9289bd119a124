/*
 * Measures how far circle and ellipse markers land from their true geometry on sharp, unblurred
 * shapes, keeping the sign of the centre error. Table walks the combinations of shape, noise and
 * threshold and hands each to Run, which draws a fresh image per trial, measures it with the
 * engine and collects the errors in a Stats. Mean, MaxAbs and Rms then reduce those lists to one
 * printed row. A single random generator passes through all of it, so each row depends on the
 * draws made before it.
 */
#pragma once

// The pixel chain's table as accuracy_circle first printed it: unblurred
// area-sampled shapes, thresholds 100 and 20, signed centre offsets (the
// thinning order's pull). `accuracy_circle N chain` prints it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "edgetriangle/EdgeTriangle.h"

namespace chain_table {

constexpr double kPi = 3.14159265358979323846;
constexpr int kDark = 50;
constexpr int kBright = 200;

// Unlike the semi-axes, angle enters the error directly in degrees; Draw converts it to radians.
// It has no effect on a circle, where a == b.
struct Shape {
    double a, b, angle;  // semi-axes, major-axis angle in degrees
    bool ellipse;
};

// 16x16 sub-samples per pixel; pixel (x, y) covers x +- 0.5, y +- 0.5.
CQelImageData Draw(int w, int h, double cx, double cy, const Shape& s, double sigma,
                   std::mt19937& rng)
{
    CQelImageData image(w, h, QEL_DEPTH_8U, 1);
    // The deviation must be positive even when sigma is 0; the placeholder 1.0 is then never
    // sampled.
    std::normal_distribution<double> noise(0.0, sigma > 0 ? sigma : 1.0);
    const double c = std::cos(s.angle * kPi / 180), sn = std::sin(s.angle * kPi / 180);
    // No point of the shape is farther than a from the centre, so pixels outside this square,
    // widened by 2 px, are plain background and skip the 256 tests. They still receive noise.
    const double reach = s.a + 2;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double value = kDark;
            if (std::abs(x - cx) <= reach && std::abs(y - cy) <= reach) {
                int inside = 0;
                for (int k = 0; k < 256; ++k) {
                    // k % 16 is the column and k / 16 the row of the sub-sample; the first column
                    // lies at x - 0.46875, the last at x + 0.46875.
                    const double dx = x - 0.5 + (k % 16 + 0.5) / 16 - cx;
                    const double dy = y - 0.5 + (k / 16 + 0.5) / 16 - cy;
                    const double u = (dx * c + dy * sn) / s.a, v = (-dx * sn + dy * c) / s.b;
                    inside += u * u + v * v <= 1;
                }
                // With 128 of 256 sub-samples inside, the pixel gets 50 + 150 * 128 / 256 = 125.
                value = kDark + (kBright - kDark) * inside / 256.0;
            }
            if (sigma > 0) value += noise(rng);
            image.SetPixelValue(x, y, 0, static_cast<int>(std::lround(std::clamp(value, 0.0, 255.0))));
        }
    return image;
}

// dx and dy keep their sign while centre holds the distance. Offsets of +0.1 and -0.1 average to 0
// in dx, yet to 0.1 in centre, so a steady pull can be told from scatter.
struct Stats {
    std::vector<double> centre, dx, dy, size1, size2, angle;
    int failed = 0;
};

// Like MaxAbs and Rms, gives NAN for an empty list, so a row without any located marker cannot
// look exact.
double Mean(const std::vector<double>& v)
{
    double s = 0;
    for (double x : v) s += x;
    return v.empty() ? NAN : s / static_cast<double>(v.size());
}

double MaxAbs(const std::vector<double>& v)
{
    double m = 0;
    for (double x : v) m = std::max(m, std::abs(x));
    return v.empty() ? NAN : m;
}

double Rms(const std::vector<double>& v)
{
    double s = 0;
    for (double x : v) s += x * x;
    return v.empty() ? NAN : std::sqrt(s / static_cast<double>(v.size()));
}

// Returns the errors of the located markers plus a count of the failed ones, which add nothing to
// the lists.
Stats Run(const Shape& s, double sigma, int threshold, int trials, std::mt19937& rng)
{
    Stats st;
    const int margin = 12;
    // For a = 30 the window is 60 + 24 = 84 px in an image of 100 px, leaving 8 px on every side.
    const int roi = static_cast<int>(std::ceil(2 * s.a)) + 2 * margin;
    const int size = roi + 16;
    std::uniform_real_distribution<double> jitter(0.0, 1.0);
    CEdgeTriangle engine;
    for (int t = 0; t < trials; ++t) {
        const double cx = size / 2.0 + jitter(rng), cy = size / 2.0 + jitter(rng);
        CQelImageData image = Draw(size, size, cx, cy, s, sigma, rng);
        // m_TypeContour is left at the recipe's default; only the measure type, threshold and
        // window are set.
        CRecipeMarker m;
        m.m_MeasureType = s.ellipse ? 2 : 1;
        m.m_CircleThreshold = threshold;
        m.m_RoiLeft = static_cast<int>(cx) - roi / 2;
        m.m_RoiTop = static_cast<int>(cy) - roi / 2;
        m.m_RoiWidth = roi;
        m.m_RoiHeight = roi;
        if (engine.ProcessMarker(&image, m) != 1) {
            ++st.failed;
            continue;
        }
        const CResultMarker* r = engine.GetResultTriangle()->GetResultMarker(0u);
        st.centre.push_back(std::hypot(r->m_CenterX - cx, r->m_CenterY - cy));
        st.dx.push_back(r->m_CenterX - cx);
        st.dy.push_back(r->m_CenterY - cy);
        if (s.ellipse) {
            st.size1.push_back(r->m_FirstX - 2 * s.a);
            st.size2.push_back(r->m_SecondX - 2 * s.b);
            // Folded to -90..90 because an axis has no sense of direction: fitted 1 against true
            // 135 gives -134, then 46.
            double d = r->m_Length - s.angle;
            while (d > 90) d -= 180;
            while (d < -90) d += 180;
            st.angle.push_back(d);
        } else {
            st.size1.push_back(r->m_Length - s.a);
        }
    }
    return st;
}

inline int Table(int trials)
{
    // Seeds its own generator, so the table does not depend on any draws made by the caller.
    std::mt19937 rng(20240601);
    std::printf("contrast %d on %d, area-sampled, %d random sub-pixel centres per row\n",
                kBright, kDark, trials);
    std::printf("centre: mean signed dx, dy and distance to the true centre (mean / max, px); size: fitted minus true "
                "(mean / rms, px); angle: fitted minus true (mean / max abs, deg)\n\n");
    std::printf("%-20s %5s %4s | %6s %6s %6s %6s | %7s %6s | %7s %6s | %7s %6s | %s\n", "shape", "sigma",
                "thr", "dx", "dy", "c.mean", "c.max", "r/maj", "rms", "minor", "rms", "angle", "max", "failed");

    std::vector<Shape> shapes = {{10, 10, 0, false}, {20, 20, 0, false}, {50, 50, 0, false}};
    // 2:1 ellipses along the pixel axes and on both diagonals, plus one at 30 degrees.
    for (double angle : {0.0, 30.0, 45.0, 90.0, 135.0}) shapes.push_back({30, 15, angle, true});

    for (const Shape& s : shapes)
        for (double sigma : {0.0, 2.0})
            for (int threshold : {100, 20}) {
                // Each combination draws new images, so rows that differ only in threshold do not
                // share the same centres.
                const Stats st = Run(s, sigma, threshold, trials, rng);
                char name[64];
                if (s.ellipse)
                    std::snprintf(name, sizeof name, "ellipse 60x30 @%.0f", s.angle);
                else
                    std::snprintf(name, sizeof name, "circle r=%.0f", s.a);
                // The + flag prints the sign of the mean offsets, which carries the direction of
                // the pull.
                std::printf("%-20s %5.1f %4d | %+6.3f %+6.3f %6.3f %6.3f | %+7.3f %6.3f | ",
                            name, sigma, threshold, Mean(st.dx), Mean(st.dy), Mean(st.centre), MaxAbs(st.centre), Mean(st.size1),
                            Rms(st.size1));
                if (s.ellipse)
                    std::printf("%+7.3f %6.3f | %+7.3f %6.3f | ", Mean(st.size2), Rms(st.size2),
                                Mean(st.angle), MaxAbs(st.angle));
                else
                    std::printf("%7s %6s | %7s %6s | ", "-", "-", "-", "-");
                std::printf("%d\n", st.failed);
            }
    return 0;
}

}  // namespace chain_table
