// Accuracy of model location over angle through the public engine: parts
// cut from real photographs and a plane-wave texture, placed at random
// angles in [-180, 180) and random sub-pixel centres over clutter (another
// photograph), noise sigma 1, searched with the whole turn (range 180),
// without and with the joint sub-pixel refinement of centre and angle.
//
//   accuracy_turned [trials per row, default 30] [markers: the sample part's markers only]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "edgetriangle/EdgeTriangle.h"
#include "support/TurnedScenes.h"

namespace {

struct Texture {
    const char* name;
    turned::Field field;
};

constexpr double kPi = 3.14159265358979323846;

// A camera's blur, Gaussian sigma 0.8 px as in the rendered sample, so
// edges reach the sensor band-limited as they do through a lens.
CQelImageData Blurred(const CQelImageData& image)
{
    const int w = image.GetWidth(), h = image.GetHeight();
    double k[7], total = 0;
    for (int i = -3; i <= 3; ++i) total += k[i + 3] = std::exp(-i * i / (2 * 0.64));
    std::vector<double> pass(static_cast<std::size_t>(w) * h);
    const unsigned char* p = image.GetImageBuffer();
    const int stride = image.GetWidthStep();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double v = 0;
            for (int i = -3; i <= 3; ++i) v += k[i + 3] * p[y * stride + std::clamp(x + i, 0, w - 1)];
            pass[static_cast<std::size_t>(y) * w + x] = v / total;
        }
    CQelImageData out(w, h, QEL_DEPTH_8U, 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double v = 0;
            for (int i = -3; i <= 3; ++i) v += k[i + 3] * pass[static_cast<std::size_t>(std::clamp(y + i, 0, h - 1)) * w + x];
            out.GetImageBuffer()[y * out.GetWidthStep() + x] = edgetriangle::test_support::Grey(v / total);
        }
    return out;
}

// A part like the rendered sample: a textured plate with a bright bar and
// two dark holes of known size.
double SamplePart(double x, double y)
{
    auto hole = [&](double cx, double cy, double r) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
    if (hole(200.4, 60.7, 20.25) || hole(270.2, 110.3, 12.5)) return 28.0;
    if (x >= 40.3 && x < 72.8 && y >= 18.0 && y < 110.0) return 210.0;
    if (x >= 284 && x < 312 && y >= 10 && y < 16) return 28.0;
    if (x >= 306 && x < 312 && y >= 10 && y < 44) return 28.0;
    return 96.0 + 5.0 * std::sin(x * 0.11 + y * 0.05) + 4.0 * std::sin(x * 0.031 - y * 0.13 + 1.3) +
           3.0 * std::cos((x + y) * 0.07);
}

// The markers of that part at random angles: the bar's width and the
// holes' radii against what the same markers measure on the part's own
// image, the holes' centres placed in the source by the found pose
// against where the part was drawn.
void SamplePartMarkers(int trials, int lineMode, bool turnedPart)
{
    const int w = 320, h = 240, sw = 640, sh = 480;
    const edgetriangle::test_support::WaveField clutter(5, 8.0);
    const turned::Field part = SamplePart;
    CQelImageData model = Blurred(edgetriangle::test_support::RenderPart(part, w, h));
    CRecipeTriangle recipe;
    CRecipeModel m;
    m.m_TypeMethod = 1;
    m.m_LevelFirst = 4;
    m.m_AngleRange = 180;
    m.m_TypeSubpixel = 1;
    recipe.AddRecipeModel(m);
    CRecipeMarker bar;
    bar.m_RoiLeft = 20;
    bar.m_RoiTop = 40;
    bar.m_RoiWidth = 72;
    bar.m_RoiHeight = 40;
    bar.m_TypeSubpixel = lineMode;
    recipe.AddRecipeMarker(bar);
    for (const auto& [cx, cy, half] : {std::tuple{200.4, 60.7, 30}, std::tuple{270.2, 110.3, 22}}) {
        CRecipeMarker hole;
        hole.m_MeasureType = 1;
        hole.m_CircleThreshold = 40;
        hole.m_TypeContour = 1;
        hole.m_RoiLeft = static_cast<int>(cx) - half;
        hole.m_RoiTop = static_cast<int>(cy) - half;
        hole.m_RoiWidth = hole.m_RoiHeight = 2 * half;
        recipe.AddRecipeMarker(hole);
    }
    CEdgeTriangle reference;
    CQelImageData own = model;
    reference.ProcessMarker(&own, recipe.m_RecipeMarker);
    const std::vector<CResultMarker> truth = reference.GetResultTriangle()->m_ResultMarker;
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> angle(-180.0, 180.0), unit(0.0, 1.0);
    int measured = 0;
    double length2 = 0, radius2 = 0, centre2 = 0, centreMax = 0;
    for (int i = 0; i < trials; ++i) {
        const double x = 300 + 40 * unit(rng), y = 220 + 40 * unit(rng), turn = angle(rng);
        const turned::Pose pose{x, y, turnedPart ? turn : 0.0};
        CQelImageData source =
            Blurred(edgetriangle::test_support::RenderScene(part, w, h, clutter, sw, sh, pose, 0.0, 300 + i));
        // Noise after the blur, as a sensor adds it.
        std::normal_distribution<double> noise(0.0, 1.0);
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < sw; ++x) {
                unsigned char& v = source.GetImageBuffer()[y * source.GetWidthStep() + x];
                v = edgetriangle::test_support::Grey(v + noise(rng));
            }
        CQelImageData mm = model;
        CEdgeTriangle engine;
        if (engine.ProcessModelMarker(&mm, &source, recipe.m_RecipeModel, recipe.m_RecipeMarker) != 1) continue;
        const CResultTriangle& r = *engine.GetResultTriangle();
        ++measured;
        length2 += std::pow(r.m_ResultMarker[0].m_Length - truth[0].m_Length, 2);
        const double a = pose.degrees * kPi / 180;
        for (int k = 1; k <= 2; ++k) {
            radius2 += std::pow(r.m_ResultMarker[k].m_Length - truth[k].m_Length, 2) / 2;
            const double hx = k == 1 ? 200.4 : 270.2, hy = k == 1 ? 60.7 : 110.3;
            double x = 0, y = 0;
            r.m_ResultModel[0].ModelToSource(recipe.m_RecipeModel[0], w, h, r.m_ResultMarker[k].m_CenterX,
                                              r.m_ResultMarker[k].m_CenterY, x, y);
            const double tx = pose.cx + std::cos(a) * (hx - w / 2.0) + std::sin(a) * (hy - h / 2.0);
            const double ty = pose.cy - std::sin(a) * (hx - w / 2.0) + std::cos(a) * (hy - h / 2.0);
            const double e = std::hypot(x - tx, y - ty);
            centre2 += e * e / 2;
            centreMax = std::max(centreMax, e);
        }
    }
    const double n = std::max(1, measured);
    std::printf("  %-8s line mode %d  %3d/%-3d %10.4f %12.4f %12.4f %10.4f\n", turnedPart ? "turned" : "square",
                lineMode, measured, trials, std::sqrt(length2 / n), std::sqrt(radius2 / n), std::sqrt(centre2 / n),
                centreMax);
}

// Square: the part at angle 0 and sub-pixel centres, the same search and
// cut; what the marker itself reaches there bounds what it can reach turned.
void SampleMarkerTable(int trials)
{
    std::printf("\nsample part 320x240 in 640x480 (camera blur sigma 0.8 px, noise sigma 1), range 180 refined; "
                "markers measured on the part cut by the pose\n"
                "  %-8s %-11s %7s %10s %12s %12s %10s\n", "part", "", "found", "bar width", "hole radius",
                "hole centre", "centre");
    std::printf("  %-8s %-11s %7s %10s %12s %12s %10s\n", "", "", "", "rms px", "rms px", "rms px", "max px");
    for (const int mode : {2, 4})
        for (const bool turnedPart : {false, true}) SamplePartMarkers(trials, mode, turnedPart);
}

}  // namespace

int main(int argc, char** argv)
{
    const int trials = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    if (argc > 2 && std::string(argv[2]) == "markers") {
        SampleMarkerTable(trials);
        return 0;
    }
    const int w = 160, h = 120, sw = 512, sh = 384;
    const edgetriangle::test_support::WaveField waves(21);
    std::vector<Texture> textures = {
        {"camera", turned::PhotoField("camera.png", 180, 120)},
        {"astronaut", turned::PhotoField("astronaut.png", 150, 60)},
        {"coffee", turned::PhotoField("coffee.png", 200, 150)},
        {"chelsea", turned::PhotoField("chelsea.png", 120, 80)},
        {"waves", [&](double x, double y) { return waves(x, y); }},
    };
    const turned::Field clutter = turned::PhotoField("brick.png", 0, 0);
    if (!clutter) {
        std::printf("the photographs of python3-skimage are missing\n");
        return 1;
    }
    std::printf("%d trials per row, model %dx%d in %dx%d, noise sigma 1, range 180\n", trials, w, h, sw, sh);
    std::printf("%-10s %-9s %6s %10s %10s %10s %10s %8s\n", "texture", "refined", "found", "angle rms",
                "angle max", "centre rms", "centre max", "score");
    for (const Texture& t : textures) {
        if (!t.field) continue;
        for (const int subpixel : {0, 1}) {
            std::mt19937 rng(1234);
            std::uniform_real_distribution<double> angle(-180.0, 180.0), unit(0.0, 1.0);
            int found = 0;
            double a2 = 0, amax = 0, c2 = 0, cmax = 0, score = 0;
            const CQelImageData model = edgetriangle::test_support::RenderPart(t.field, w, h);
            for (int i = 0; i < trials; ++i) {
                const turned::Pose pose{110 + unit(rng) * (sw - 220), 110 + unit(rng) * (sh - 220), angle(rng)};
                CQelImageData source =
                    edgetriangle::test_support::RenderScene(t.field, w, h, clutter, sw, sh, pose, 1.0, 77 + i);
                CQelImageData m = model;
                CRecipeModel recipe;
                recipe.m_TypeMethod = 1;
                recipe.m_LevelFirst = 4;
                recipe.m_LevelSecond = 1;
                recipe.m_AngleRange = 180;
                recipe.m_TypeSubpixel = subpixel;
                CEdgeTriangle engine;
                engine.ProcessModel(&m, &source, recipe);
                const CResultModel* r = engine.GetResultTriangle()->GetResultModel(0u);
                if (r == nullptr || r->m_Status != 1) continue;
                const double ae = std::fabs(std::remainder(r->m_Angle - pose.degrees, 360.0));
                const double ce = std::hypot(r->m_CenterX - pose.cx, r->m_CenterY - pose.cy);
                if (ae > 2.0 || ce > 3.0) continue;  // found elsewhere: counts as not found
                ++found;
                a2 += ae * ae;
                amax = std::max(amax, ae);
                c2 += ce * ce;
                cmax = std::max(cmax, ce);
                score += r->m_Score;
            }
            const double n = std::max(1, found);
            std::printf("%-10s %-9s %3d/%-3d %9.4f° %9.4f° %9.4fpx %9.4fpx %8.4f\n", t.name, subpixel ? "yes" : "no",
                        found, trials, std::sqrt(a2 / n), amax, std::sqrt(c2 / n), cmax, score / n);
        }
    }
    SampleMarkerTable(trials);
    return 0;
}
