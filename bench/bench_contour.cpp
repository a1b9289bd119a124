// Time of a circle or ellipse marker through the engine, the pixel chain
// (contour 0) against the sub-pixel contour (contour 1) on the same region:
// a blurred, noisy disc or ellipse (blurs 1: sigma 0.7 px; blurs 2: 1 px,
// where the contour's last pass fits five samples per point). The sub-pixel contour runs the chain
// first, so its time is the chain's plus the refinement's; the counter
// "vs_chain" is that ratio, the fastest of alternating rounds of each.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "edgetriangle/EdgeTriangle.h"

namespace {

// Area-sampled (4x4) bright ellipse on dark, blurred by `blurs` passes of a
// 3x3 binomial (sigma 0.7 px, or 1 px for two), noise 2.
CQelImageData Scene(int size, double a, double b, double angle, int blurs)
{
    const double c = size / 2.0 + 0.37, s = std::sin(angle), k = std::cos(angle);
    std::vector<double> v(static_cast<std::size_t>(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            int inside = 0;
            for (int q = 0; q < 16; ++q) {
                const double dx = x - 0.5 + (q % 4 + 0.5) / 4 - c, dy = y - 0.5 + (q / 4 + 0.5) / 4 - c;
                const double u = (dx * k + dy * s) / a, w = (-dx * s + dy * k) / b;
                inside += u * u + w * w <= 1;
            }
            v[static_cast<std::size_t>(y) * size + x] = 50 + 150 * inside / 16.0;
        }
    for (int pass = 0; pass < blurs; ++pass) {
        std::vector<double> blurred(v.size());
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                double sum = 0, weight = 0;
                for (int j = -1; j <= 1; ++j)
                    for (int i = -1; i <= 1; ++i) {
                        const int xx = std::clamp(x + i, 0, size - 1), yy = std::clamp(y + j, 0, size - 1);
                        const double w = (2 - std::abs(i)) * (2 - std::abs(j));
                        sum += w * v[static_cast<std::size_t>(yy) * size + xx];
                        weight += w;
                    }
                blurred[static_cast<std::size_t>(y) * size + x] = sum / weight;
            }
        v.swap(blurred);
    }
    std::mt19937 rng(3);
    std::normal_distribution<double> noise(0.0, 2.0);
    CQelImageData image(size, size, QEL_DEPTH_8U, 1);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            image.SetPixelValue(x, y, 0,
                                static_cast<int>(std::lround(std::clamp(v[static_cast<std::size_t>(y) * size + x] +
                                                                            noise(rng), 0.0, 255.0))));
    return image;
}

double SecondsPerMarker(CEdgeTriangle& engine, CQelImageData& image, const CRecipeMarker& marker, int rounds)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) benchmark::DoNotOptimize(engine.ProcessMarker(&image, marker));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

void Marker(benchmark::State& state, int type)
{
    const int radius = static_cast<int>(state.range(0));
    const int contour = static_cast<int>(state.range(1));
    const int blurs = static_cast<int>(state.range(2));
    const int margin = 10, size = 2 * radius + 2 * margin + 8;
    CQelImageData image =
        type == 1 ? Scene(size, radius, radius, 0.0, blurs) : Scene(size, radius, radius / 2.0, 0.5, blurs);
    CRecipeMarker marker;
    marker.m_MeasureType = type;
    marker.m_TypeContour = contour;
    marker.m_RoiLeft = marker.m_RoiTop = 4;
    marker.m_RoiWidth = marker.m_RoiHeight = size - 8;
    CEdgeTriangle engine;
    if (engine.ProcessMarker(&image, marker) != 1) {
        state.SkipWithError("the marker failed");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(engine.ProcessMarker(&image, marker));
    if (contour == 1) {
        CRecipeMarker chain = marker;
        chain.m_TypeContour = 0;
        // Alternating rounds, the fastest of each: other load on the machine
        // slows single rounds, never speeds them up.
        const int rounds = std::max(1, static_cast<int>(0.05 / std::max(1e-7, SecondsPerMarker(engine, image, chain, 3))));
        double chainTime = 1e9, refinedTime = 1e9;
        for (int round = 0; round < 7; ++round) {
            chainTime = std::min(chainTime, SecondsPerMarker(engine, image, chain, rounds));
            refinedTime = std::min(refinedTime, SecondsPerMarker(engine, image, marker, rounds));
        }
        state.counters["vs_chain"] = refinedTime / chainTime;
    }
    state.SetLabel(contour ? "sub-pixel contour" : "pixel chain");
}

void BM_CircleMarker(benchmark::State& state) { Marker(state, 1); }
void BM_EllipseMarker(benchmark::State& state) { Marker(state, 2); }

void Cases(benchmark::internal::Benchmark* b)
{
    for (int blurs : {1, 2})
        for (int r : {8, 15, 30, 60})
            for (int contour : {0, 1}) b->Args({r, contour, blurs});
    b->ArgNames({"r", "contour", "blurs"})->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_CircleMarker)->Apply(Cases);
BENCHMARK(BM_EllipseMarker)->Apply(Cases);

BENCHMARK_MAIN();
