// Accuracy of circle and ellipse markers on synthetic shapes of known
// sub-pixel geometry through the public engine, the pixel chain
// (m_TypeContour 0) beside the sub-pixel contour (m_TypeContour 1) on the
// same images. Shapes are area-sampled, blurred by a Gaussian point spread,
// given additive Gaussian noise; centres, and ellipse angles, are random
// (fixed seed).
//
//   accuracy_circle [trials per row, default 12] [quick | chain]
//
// "quick" keeps blur 1.0 only; "chain" prints the pixel chain's own table
// instead (unblurred shapes, signed centre offsets; accuracy_circle_chain.h).
//
// Each row: RMS errors over the trials (centre: distance to the true
// centre; radius or axes: fitted minus true, bias included; angle in
// degrees), and the count of failed markers. The summary at the end gathers
// the rows by noise level against the accuracy aimed at.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "../tests/support/BlurredShapes.h"
#include "accuracy_circle_chain.h"
#include "edgetriangle/EdgeTriangle.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kSuper = 4;  // render grid per pixel, each cell area-sampled 4x4

// Circles are stored with a == b and ellipse false; the flag, not the axes, decides the measure
// type and whether a random angle is drawn. Both axes are divisors, so neither may be zero, and a
// must be the larger one because Run sizes its window from it.
struct Shape {
    double a, b;  // semi-axes
    bool ellipse;
};

// blur is in image pixels; noise is a standard deviation in grey levels, and 0 turns the noise
// off.
struct Scene {
    double blur, noise;
    int dark, bright;
};

// Signed distance from the ellipse boundary to first order, negative inside.
double Distance(double dx, double dy, double a, double b, double c, double s)
{
    // Turns the offset into the ellipse's own frame, u along semi-axis a and v along b. With y
    // growing downwards, a positive angle turns from +x towards +y.
    const double u = dx * c + dy * s, v = -dx * s + dy * c;
    // f is -1 at the centre and 0 on the boundary; dividing by its gradient length g gives pixels.
    // For a = b = 10 and a point 11 out, f = 0.21 and g = 0.22, so the result is 0.95 for a true
    // 1. At the exact centre g is 0 and f itself, -1, still reads as inside.
    const double f = u * u / (a * a) + v * v / (b * b) - 1.0;
    const double g = 2.0 * std::hypot(u / (a * a), v / (b * b));
    return g > 0 ? f / g : f;
}

// Pixel (x, y) covers x +- 0.5, y +- 0.5. The shape is drawn on a grid of
// kSuper x kSuper cells per pixel, blurred there, and averaged back.
CQelImageData Draw(int w, int h, double cx, double cy, const Shape& shape, double angle, const Scene& scene,
                   std::mt19937& rng)
{
    const int W = w * kSuper, H = h * kSuper;
    const double c = std::cos(angle), s = std::sin(angle);
    std::vector<double> fine(static_cast<std::size_t>(W) * H);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) {
            // Centre of the fine cell relative to the shape, in pixels. The four cells of pixel 0
            // lie at -0.375, -0.125, 0.125 and 0.375, symmetric about the pixel's integer
            // coordinate.
            const double x0 = (X + 0.5) / kSuper - 0.5 - cx, y0 = (Y + 0.5) / kSuper - 0.5 - cy;
            const double d = Distance(x0, y0, shape.a, shape.b, c, s);
            double inside;
            // A cell reaches at most 0.125 * sqrt(2) = 0.18 px from its centre, so beyond 0.3 it
            // cannot touch the boundary, with room left for the first-order error of Distance.
            // Only cells near the edge pay for the 16 exact tests.
            if (d < -0.3) {
                inside = 1.0;
            } else if (d > 0.3) {
                inside = 0.0;
            } else {
                int count = 0;
                for (int k = 0; k < 16; ++k) {
                    // Sub-samples sit at +-0.03125 and +-0.09375 px from the cell centre; k % 4
                    // picks the column and k / 4 the row.
                    const double dx = x0 + ((k % 4 + 0.5) / 4 - 0.5) / kSuper;
                    const double dy = y0 + ((k / 4 + 0.5) / 4 - 0.5) / kSuper;
                    const double u = (dx * c + dy * s) / shape.a, v = (-dx * s + dy * c) / shape.b;
                    count += u * u + v * v <= 1.0;
                }
                inside = count / 16.0;
            }
            fine[static_cast<std::size_t>(Y) * W + X] = inside;
        }
    // The blur is given in pixels but applied on the fine grid, so 1.0 px becomes 4 cells. It has
    // to come before the averaging below, so that each pixel integrates an already blurred edge.
    edgetriangle::test_support::BlurGrid(fine, W, H, scene.blur * kSuper);
    CQelImageData image(w, h, QEL_DEPTH_8U, 1);
    // normal_distribution requires a positive deviation, so 1.0 fills in when noise is off; the
    // guard in the loop then keeps it from being drawn.
    std::normal_distribution<double> noise(0.0, scene.noise > 0 ? scene.noise : 1.0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double v = 0;
            for (int j = 0; j < kSuper; ++j)
                for (int i = 0; i < kSuper; ++i) v += fine[(y * kSuper + j) * W + x * kSuper + i];
            // v sums 16 cell coverages. A half-covered pixel has v = 8 and, at 50/200, gets 50 +
            // 150 * 8 / 16 = 125. Noise is added before clamping and rounding, so it is quantised
            // with the signal.
            double value = scene.dark + (scene.bright - scene.dark) * v / (kSuper * kSuper);
            if (scene.noise > 0) value += noise(rng);
            image.SetPixelValue(x, y, 0, static_cast<int>(std::lround(std::clamp(value, 0.0, 255.0))));
        }
    return image;
}

// Holds one centre and one size1 entry per located marker. size1 is a radius error for circles but
// a full major-axis length error for ellipses; size2 and angle stay empty for circles.
struct Errors {
    std::vector<double> centre, size1, size2, angle;
    int failed = 0;
};

// Returns NAN for an empty list, so a row where every marker failed prints as nan rather than as a
// perfect 0.
double Rms(const std::vector<double>& v)
{
    double s = 0;
    for (double x : v) s += x * x;
    return v.empty() ? NAN : std::sqrt(s / static_cast<double>(v.size()));
}

void Append(std::vector<double>& to, const std::vector<double>& from) { to.insert(to.end(), from.begin(), from.end()); }

// Pools the raw errors, not the RMS values, so a summary figure weights every located marker
// equally.
void Append(Errors& to, const Errors& from)
{
    Append(to.centre, from.centre);
    Append(to.size1, from.size1);
    Append(to.size2, from.size2);
    Append(to.angle, from.angle);
    to.failed += from.failed;
}

// Adds to errors, indexed by m_TypeContour, without clearing them. The images depend on the state
// of rng, so the order of the draws here and in Draw is part of what makes a run repeatable.
void Run(const Shape& shape, const Scene& scene, int trials, std::mt19937& rng, Errors (&errors)[2])
{
    const int margin = 8;
    // For r = 8 the window is 16 + 16 = 32 px and the image 40 px, which leaves 4 px around the
    // window.
    const int roi = static_cast<int>(std::ceil(2 * shape.a)) + 2 * margin;
    const int size = roi + 8;
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    CEdgeTriangle engine;
    // The threshold must stay below the grey step: a contrast of 150 uses 100, a contrast of 40
    // uses 20.
    const int threshold = scene.bright - scene.dark >= 100 ? 100 : 20;
    for (int t = 0; t < trials; ++t) {
        const double cx = size / 2.0 + unit(rng), cy = size / 2.0 + unit(rng);
        // An ellipse repeats after half a turn, so 0 to pi covers all directions. Circles take no
        // random number here.
        const double angle = shape.ellipse ? unit(rng) * kPi : 0.0;
        // Drawn once per trial, outside the mode loop, so both contours measure identical pixels
        // and noise.
        CQelImageData image = Draw(size, size, cx, cy, shape, angle, scene, rng);
        for (int mode = 0; mode < 2; ++mode) {
            CRecipeMarker m;
            m.m_MeasureType = shape.ellipse ? 2 : 1;
            m.m_CircleThreshold = threshold;
            m.m_TypeContour = mode;
            // The cast drops the random fraction, so the window stays put while the shape moves
            // inside it: with size 40 and roi 32, cx in [20, 21) always gives left = 4.
            m.m_RoiLeft = static_cast<int>(cx) - roi / 2;
            m.m_RoiTop = static_cast<int>(cy) - roi / 2;
            m.m_RoiWidth = roi;
            m.m_RoiHeight = roi;
            Errors& e = errors[mode];
            // A failed marker is only counted; the RMS values therefore describe the located ones
            // and must be read together with the failure count.
            if (engine.ProcessMarker(&image, m) != 1) {
                ++e.failed;
                continue;
            }
            const CResultMarker* r = engine.GetResultTriangle()->GetResultMarker(0u);
            e.centre.push_back(std::hypot(r->m_CenterX - cx, r->m_CenterY - cy));
            if (shape.ellipse) {
                // For ellipses the axis lengths are read from m_FirstX and m_SecondX and the angle
                // in degrees from m_Length; for circles m_Length is the radius.
                e.size1.push_back(r->m_FirstX - 2 * shape.a);
                e.size2.push_back(r->m_SecondX - 2 * shape.b);
                // Directions 180 degrees apart are the same axis, so the difference is folded into
                // -90..90: fitted 179 against true 1 gives 178, then -2.
                double d = r->m_Length - angle * 180 / kPi;
                while (d > 90) d -= 180;
                while (d < -90) d += 180;
                e.angle.push_back(d);
            } else {
                e.size1.push_back(r->m_Length - shape.a);
            }
        }
    }
}

// Circles print blanks for the minor axis and angle to keep the columns aligned.
void PrintErrors(const Errors& e, bool ellipse)
{
    if (ellipse)
        std::printf(" %6.3f %6.3f %6.3f %6.3f %3d |", Rms(e.centre), Rms(e.size1), Rms(e.size2), Rms(e.angle),
                    e.failed);
    else
        std::printf(" %6.3f %6.3f %6s %6s %3d |", Rms(e.centre), Rms(e.size1), "", "", e.failed);
}

}  // namespace

int main(int argc, char** argv)
{
    // atoi yields 0 for text that is no number, which max raises to 1. The mode word is looked for
    // only as the second argument, so a trial count has to precede it.
    const int trials = argc > 1 ? std::max(1, std::atoi(argv[1])) : 12;
    const bool quick = argc > 2 && std::strcmp(argv[2], "quick") == 0;
    if (argc > 2 && std::strcmp(argv[2], "chain") == 0) return chain_table::Table(argc > 1 ? trials : 20);
    // One generator runs through all rows, so changing the trial count, the row order or the blur
    // list also changes the images of later rows.
    std::mt19937 rng(20261224);

    std::vector<Shape> shapes;
    for (double r : {8.0, 15.0, 30.0, 60.0}) shapes.push_back({r, r, false});
    // The major semi-axis stays 30 while the minor becomes 25, 20, 15 and 10.
    for (double ratio : {1.2, 1.5, 2.0, 3.0}) shapes.push_back({30.0, 30.0 / ratio, true});
    const std::vector<double> blurs = quick ? std::vector<double>{1.0} : std::vector<double>{0.7, 1.0, 1.5};
    const std::vector<double> noises = {0, 1, 2, 5};
    const std::vector<std::pair<int, int>> contrasts = {{50, 200}, {50, 90}};

    std::printf("area-sampled shapes, Gaussian blur, additive noise; %d trials per row, random centres "
                "(and ellipse angles)\n",
                trials);
    std::printf("RMS errors in px (angle in deg), bias included; size: radius, or major and minor axis lengths\n\n");
    std::printf("%-18s %4s %5s %7s |%s|%s\n", "shape", "blur", "noise", "grey",
                "       pixel chain (contour 0)       ", "      sub-pixel contour (contour 1)  ");
    std::printf("%-18s %4s %5s %7s | %6s %6s %6s %6s %3s | %6s %6s %6s %6s %3s |\n", "", "", "", "", "centre",
                "size", "minor", "angle", "bad", "centre", "size", "minor", "angle", "bad");

    // Summary groups: circles, ellipses of ratio >= 1.5, per noise level.
    Errors circles[4][2], ellipses[4][2];
    for (const Shape& shape : shapes)
        for (double blur : blurs)
            for (std::size_t n = 0; n < noises.size(); ++n)
                for (const auto& [dark, bright] : contrasts) {
                    const Scene scene{blur, noises[n], dark, bright};
                    Errors e[2];
                    Run(shape, scene, trials, rng, e);
                    char name[64];
                    if (shape.ellipse)
                        std::snprintf(name, sizeof name, "ellipse %.0fx%.0f", 2 * shape.a, 2 * shape.b);
                    else
                        std::snprintf(name, sizeof name, "circle r=%.0f", shape.a);
                    char grey[16];
                    std::snprintf(grey, sizeof grey, "%d/%d", bright, dark);
                    std::printf("%-18s %4.1f %5.0f %7s |", name, blur, noises[n], grey);
                    PrintErrors(e[0], shape.ellipse);
                    PrintErrors(e[1], shape.ellipse);
                    std::printf("\n");
                    // The 90/50 rows are printed but kept out of the summary.
                    if (bright - dark < 100) continue;  // the targets are for the full contrast
                    for (int mode = 0; mode < 2; ++mode) {
                        if (!shape.ellipse) Append(circles[n][mode], e[mode]);
                        // The bound lies a little under 1.5 so that rounding in the two divisions
                        // cannot drop that ratio; 1.2 stays out.
                        if (shape.ellipse && shape.a / shape.b >= 1.45) Append(ellipses[n][mode], e[mode]);
                    }
                }

    std::printf("\nsummary, contrast 200/50, every radius and blur (RMS; aimed at for contour 1: circle centre "
                "0.01 px at noise <= 2 and 0.03 at 5, radius 0.02; ellipse ratio >= 1.5 centre 0.015, axes 0.03, "
                "angle 0.05 deg at noise <= 2)\n");
    std::printf("%-22s %5s | %7s %7s %7s %7s %4s | %7s %7s %7s %7s %4s\n", "", "noise", "centre", "size", "minor",
                "angle", "bad", "centre", "size", "minor", "angle", "bad");
    for (std::size_t n = 0; n < noises.size(); ++n) {
        for (int group = 0; group < 2; ++group) {
            // Selects the pair of Errors for this noise level, indexed by mode below.
            const Errors* e = group == 0 ? circles[n] : ellipses[n];
            std::printf("%-22s %5.0f |", group == 0 ? "circles" : "ellipses ratio >= 1.5", noises[n]);
            for (int mode = 0; mode < 2; ++mode) {
                std::printf(" %7.4f %7.4f", Rms(e[mode].centre), Rms(e[mode].size1));
                if (group == 1)
                    std::printf(" %7.4f %7.4f", Rms(e[mode].size2), Rms(e[mode].angle));
                else
                    std::printf(" %7s %7s", "", "");
                std::printf(" %4d %s", e[mode].failed, mode == 0 ? "|" : "\n");
            }
        }
    }
    return 0;
}
