// Accuracy of the sub-pixel model centre on real photographs, which need no
// ground truth: a part cut from a photograph is the model, and the source is
// the whole photograph moved by an exact Fourier shift of up to +-3 px on
// each axis and rounded back to 8 bit, so the found centre must move by that
// shift. Rows: photograph and search (single level, pyramid 2 -> 1);
// columns: RMS per axis and the largest error of the integer match
// (m_TypeSubpixel 0) and of the refined centre (m_TypeSubpixel 1), and the
// refinements declined (the centre kept whole, with the engine's reason).
//
//   accuracy_model_photographs [trials per photograph, default 24] [w h]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "../tests/support/FourierShift.h"
#include "../tests/support/Photographs.h"
#include "edgetriangle/EdgeTriangle.h"

namespace {

using edgetriangle::test_support::FourierShift;
using edgetriangle::test_support::LoadPhotograph;

struct Errors {
    std::vector<double> x, y;
    double worst = 0.0;
    void Add(double ex, double ey)
    {
        x.push_back(ex);
        y.push_back(ey);
        worst = std::max({worst, std::fabs(ex), std::fabs(ey)});
    }
};

double Rms(const std::vector<double>& v)
{
    double s = 0;
    for (double e : v) s += e * e;
    return v.empty() ? NAN : std::sqrt(s / v.size());
}

}  // namespace

int main(int argc, char** argv)
{
    const int trials = argc > 1 ? std::max(1, std::atoi(argv[1])) : 24;
    const int tw = argc > 3 ? std::max(8, std::atoi(argv[2])) : 96;
    const int th = argc > 3 ? std::max(8, std::atoi(argv[3])) : 72;
    std::vector<std::string> names = {"coins", "camera", "astronaut", "moon", "brick", "text"};
    if (const char* only = std::getenv("PHOTOGRAPHS")) names = {only};
    std::printf("model %dx%d cut from the photograph; source = photograph Fourier-shifted by up to +-3 px, 8 bit; "
                "%d trials\n\n",
                tw, th, trials);
    std::printf("%-10s %-15s | %-22s | %-22s | %s\n", "photograph", "search", "integer: rms x, y, max",
                "refined: rms x, y, max", "declined");
    std::map<std::string, int> reasons;
    for (const std::string& nameText : names) {
        const char* name = nameText.c_str();
        CQelImageData photo;
        if (!LoadPhotograph(name, photo)) {
            std::printf("%-10s cannot be read\n", name);
            continue;
        }
        const int W = photo.GetWidth(), H = photo.GetHeight();
        std::mt19937 rng(20270101);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        struct Trial {
            CQelImageData model, source;
            double cx, cy;
        };
        std::vector<Trial> set;
        for (int t = 0; t < trials; ++t) {
            // Every fourth trial has fractions of one half, the hardest case for a
            // refinement that starts at the nearest whole pixel.
            const double dx = t % 4 == 0 ? std::floor(6 * unit(rng) - 3) + 0.5 : 6 * unit(rng) - 3;
            const double dy = t % 4 == 0 ? std::floor(6 * unit(rng) - 3) + 0.5 : 6 * unit(rng) - 3;
            const int margin = 12;
            const int x = margin + static_cast<int>(unit(rng) * (W - tw - 2 * margin));
            const int y = margin + static_cast<int>(unit(rng) * (H - th - 2 * margin));
            Trial trial;
            photo.GetSubImage(CRect(x, y, x + tw, y + th), &trial.model);
            trial.source = FourierShift(photo, dx, dy);
            trial.cx = x + tw * 0.5 + dx;
            trial.cy = y + th * 0.5 + dy;
            set.push_back(std::move(trial));
        }
        for (int method = 0; method < 2; ++method) {
            Errors errors[2];
            int declined = 0, failed = 0;
            for (Trial& trial : set) {
                double found[2][2] = {};
                bool ok = true;
                for (int mode = 0; mode < 2 && ok; ++mode) {
                    CRecipeModel recipe;
                    recipe.m_TypeMethod = method;
                    recipe.m_LevelFirst = 2;
                    recipe.m_LevelSecond = 1;
                    recipe.m_ScoreThres = 0.5;
                    recipe.m_TypeSubpixel = mode;
                    CEdgeTriangle engine;
                    ok = engine.ProcessModel(&trial.model, &trial.source, recipe) == 1 &&
                         engine.GetResultTriangle()->GetResultModel(0u)->m_Status == 1;
                    if (!ok) break;
                    const CResultModel* r = engine.GetResultTriangle()->GetResultModel(0u);
                    found[mode][0] = r->m_CenterX;
                    found[mode][1] = r->m_CenterY;
                    const CResultModelNote& note = engine.GetResultModelNotes().at(0);
                    if (mode == 1 && note.m_Subpixel != 1) {
                        ++declined;
                        ++reasons[std::string(name) + ": " + note.m_SubpixelReason];
                    }
                }
                if (!ok) {
                    ++failed;
                    continue;
                }
                for (int mode = 0; mode < 2; ++mode) errors[mode].Add(found[mode][0] - trial.cx, found[mode][1] - trial.cy);
                if (std::getenv("VERBOSE") && std::hypot(found[1][0] - trial.cx, found[1][1] - trial.cy) > 0.04)
                    std::printf("  true %.3f %.3f int err %.3f %.3f refined err %.3f %.3f\n", trial.cx, trial.cy,
                                found[0][0] - trial.cx, found[0][1] - trial.cy, found[1][0] - trial.cx,
                                found[1][1] - trial.cy);
            }
            std::printf("%-10s %-15s |", name, method == 0 ? "single level" : "pyramid 2 -> 1");
            for (const Errors& e : errors) std::printf(" %6.4f %6.4f %6.4f |", Rms(e.x), Rms(e.y), e.worst);
            std::printf(" %d%s\n", declined, failed ? " (some not found)" : "");
        }
    }
    if (!reasons.empty()) std::printf("\n");
    for (const auto& [reason, count] : reasons) std::printf("%4d  %s\n", count, reason.c_str());
    return 0;
}
