// Accuracy of model location over angle through the public engine: parts
// cut from real photographs and a plane-wave texture, placed at random
// angles in [-180, 180) and random sub-pixel centres over clutter (another
// photograph), noise sigma 1, searched with the whole turn (range 180),
// without and with the joint sub-pixel refinement of centre and angle.
//
//   accuracy_turned [trials per row, default 30]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "edgetriangle/EdgeTriangle.h"
#include "support/TurnedScenes.h"

namespace {

struct Texture {
    const char* name;
    turned::Field field;
};

}  // namespace

int main(int argc, char** argv)
{
    const int trials = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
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
    return 0;
}
