// Accuracy of model location over random sub-pixel shifts of a textured
// part, through the public engine: the integer match (m_TypeSubpixel 0),
// a parabola through the correlation scores around the peak (the usual
// surface fit, computed here for comparison), and the library's sub-pixel
// refinement (m_TypeSubpixel 1). The bias column shows the pull towards
// whole pixels: the mean error at true fractions 0.25 (it is -0.25 for the
// integer match, and close to 0 for a method without the pull). Texture
// wavelengths start at 5 px; the pyramid decimates without smoothing, so
// at a finest level of 2 such a texture aliases and template and source no
// longer show the same pattern: the last row repeats that search on a
// texture twice as coarse.
//
//   accuracy_model [trials per row, default 40]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "edgetriangle/EdgeTriangle.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Wave {
    double kx, ky, phase, amplitude;
};

// A smooth random texture, a sum of plane waves of `shortest` to
// 4.8 x `shortest` px wavelength.
std::vector<Wave> Texture(std::mt19937& rng, double shortest)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<Wave> waves;
    for (int i = 0; i < 40; ++i) {
        const double length = shortest * (1.0 + 3.8 * unit(rng)), direction = 2 * kPi * unit(rng);
        waves.push_back({2 * kPi / length * std::cos(direction), 2 * kPi / length * std::sin(direction),
                         2 * kPi * unit(rng), 12.0 * unit(rng)});
    }
    return waves;
}

// The texture with its origin at (ox, oy), area-sampled 4x4 per pixel, noise added.
CQelImageData Render(const std::vector<Wave>& waves, int w, int h, double ox, double oy, double noise,
                     std::mt19937& rng)
{
    CQelImageData image(w, h, QEL_DEPTH_8U, 1);
    std::normal_distribution<double> gauss(0.0, 1.0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double sum = 0;
            for (int k = 0; k < 16; ++k) {
                const double px = x - 0.5 + (k % 4 + 0.5) / 4 - ox, py = y - 0.5 + (k / 4 + 0.5) / 4 - oy;
                double v = 128;
                for (const Wave& wv : waves) v += wv.amplitude * std::cos(wv.kx * px + wv.ky * py + wv.phase);
                sum += v;
            }
            const double value = sum / 16 + (noise > 0 ? noise * gauss(rng) : 0.0);
            image.SetPixelValue(x, y, 0, static_cast<int>(std::lround(std::clamp(value, 0.0, 255.0))));
        }
    return image;
}

// Pearson correlation of the template with the patch at (x, y).
double Ncc(const CQelImageData& s, const CQelImageData& t, int x, int y)
{
    double st = 0, ss = 0, tt = 0, sm = 0, tm = 0;
    const int n = t.GetWidth() * t.GetHeight();
    for (int v = 0; v < t.GetHeight(); ++v)
        for (int u = 0; u < t.GetWidth(); ++u) {
            int a = 0, b = 0;
            s.GetPixelValue(x + u, y + v, 0, a);
            t.GetPixelValue(u, v, 0, b);
            sm += a;
            tm += b;
            st += double(a) * b;
            ss += double(a) * a;
            tt += double(b) * b;
        }
    const double cov = st - sm * tm / n, vs = ss - sm * sm / n, vt = tt - tm * tm / n;
    return cov / std::sqrt(vs * vt);
}

double Parabola(double minus, double centre, double plus)
{
    const double d = minus - 2 * centre + plus;
    return d < 0 ? 0.5 * (minus - plus) / d : 0.0;
}

struct Row {
    std::vector<double> err[3];  // per method: x and y errors
    std::vector<double> bias[3];
    int failed = 0;
};

double Rms(const std::vector<double>& v)
{
    double s = 0;
    for (double x : v) s += x * x;
    return v.empty() ? NAN : std::sqrt(s / v.size());
}

double Mean(const std::vector<double>& v)
{
    double s = 0;
    for (double x : v) s += x;
    return v.empty() ? NAN : s / v.size();
}

}  // namespace

int main(int argc, char** argv)
{
    const int trials = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    std::mt19937 rng(20261224);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::printf("textured part, template 96x72 at a random sub-pixel offset in a 200x160 source; %d trials per row\n",
                trials);
    std::printf("errors of the centre in px (x and y pooled): RMS, max; bias: mean error at true fraction 0.25\n\n");
    std::printf("%-28s %5s | %-22s | %-22s | %-22s | %s\n", "search", "noise", "integer (subpixel 0)",
                "parabola on scores", "refined (subpixel 1)", "failed");
    const struct {
        const char* name;
        int method, first, second;
        double shortest;  // wavelength of the texture, px
    } searches[] = {{"single level", 0, 1, 1, 5.0},
                    {"pyramid 2 -> 1", 1, 2, 1, 5.0},
                    {"pyramid 3 -> 2 (finest 2)", 1, 3, 2, 5.0},
                    {"same, texture 10 px and up", 1, 3, 2, 10.0}};
    for (const auto& search : searches)
        for (double noise : {0.0, 2.0, 5.0}) {
            Row row;
            for (int t = 0; t < trials; ++t) {
                const std::vector<Wave> waves = Texture(rng, search.shortest);
                CQelImageData model = Render(waves, 96, 72, 0, 0, 0.0, rng);
                // Every fourth trial sits at fraction 0.25, where the pull shows.
                const bool quarter = t % 4 == 0;
                const double fx = quarter ? 0.25 : unit(rng), fy = quarter ? 0.25 : unit(rng);
                const double ox = 40 + std::floor(20 * unit(rng)) + fx, oy = 30 + std::floor(20 * unit(rng)) + fy;
                CQelImageData source = Render(waves, 200, 160, ox, oy, noise, rng);
                CRecipeModel recipe;
                recipe.m_TypeMethod = search.method;
                recipe.m_LevelFirst = search.first;
                recipe.m_LevelSecond = search.second;
                recipe.m_ScoreThres = 0.5;
                double found[2][2];
                bool ok = true;
                for (int mode = 0; mode < 2 && ok; ++mode) {
                    recipe.m_TypeSubpixel = mode;
                    CEdgeTriangle engine;
                    ok = engine.ProcessModel(&model, &source, recipe) == 1 &&
                         engine.GetResultTriangle()->GetResultModel(0u)->m_Status == 1;
                    if (!ok) break;
                    const CResultModel* r = engine.GetResultTriangle()->GetResultModel(0u);
                    found[mode][0] = r->m_CenterX - 48;
                    found[mode][1] = r->m_CenterY - 36;
                }
                if (!ok) {
                    ++row.failed;
                    continue;
                }
                // The parabola through the full-resolution scores around the integer match.
                const int ix = static_cast<int>(std::lround(found[0][0])), iy = static_cast<int>(std::lround(found[0][1]));
                const double c = Ncc(source, model, ix, iy);
                const double px = ix + Parabola(Ncc(source, model, ix - 1, iy), c, Ncc(source, model, ix + 1, iy));
                const double py = iy + Parabola(Ncc(source, model, ix, iy - 1), c, Ncc(source, model, ix, iy + 1));
                const double estimates[3][2] = {{found[0][0], found[0][1]}, {px, py}, {found[1][0], found[1][1]}};
                for (int m = 0; m < 3; ++m) {
                    const double ex = estimates[m][0] - ox, ey = estimates[m][1] - oy;
                    row.err[m].push_back(ex);
                    row.err[m].push_back(ey);
                    if (quarter) {
                        row.bias[m].push_back(ex);
                        row.bias[m].push_back(ey);
                    }
                }
            }
            std::printf("%-28s %5.0f |", search.name, noise);
            for (int m = 0; m < 3; ++m) {
                double worst = 0;
                for (double e : row.err[m]) worst = std::max(worst, std::fabs(e));
                std::printf(" %6.4f %6.4f %+7.4f |", Rms(row.err[m]), worst, Mean(row.bias[m]));
            }
            std::printf(" %d\n", row.failed);
        }
    return 0;
}
