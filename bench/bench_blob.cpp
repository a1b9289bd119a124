// Blob analysis at two sizes of the same pattern: time per pixel should
// stay flat (linear work). Patterns: random foreground near the 8-connected
// percolation threshold (many regions, some huge), thin ring contours like
// the circle measurement produces, one solid region, and a checkerboard of
// one-pixel cells (one region joined only diagonally). Beside them, the
// point list's own cost: the same number of points written to a new list,
// one by one and as one block copy (the memory floor).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "edgetriangle/toolbox/BlobAnalysis.h"
#include "support/MedianRatio.h"

#if EDGETRIANGLE_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {

enum Pattern { kRandom, kRings, kSolid, kChecker };

std::vector<unsigned char> MakePattern(int n, Pattern p)
{
    std::vector<unsigned char> px(std::size_t(n) * n, 0);
    std::mt19937 rng(1234);
    if (p == kRandom) {
        for (auto& v : px) v = (rng() % 1000) < 400 ? 255 : 0;
    } else if (p == kSolid) {
        std::fill(px.begin(), px.end(), 255);
    } else if (p == kChecker) {
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) px[std::size_t(y) * n + x] = (x + y) % 2 == 0 ? 255 : 0;
    } else {
        // One-pixel rings of radius 20 on a 64-pixel grid.
        for (int cy = 32; cy + 32 <= n; cy += 64)
            for (int cx = 32; cx + 32 <= n; cx += 64)
                for (int a = 0; a < 720; ++a) {
                    const double t = a * 3.14159265358979 / 360.0;
                    const int x = cx + int(std::lround(20 * std::cos(t)));
                    const int y = cy + int(std::lround(20 * std::sin(t)));
                    px[std::size_t(y) * n + x] = 255;
                }
    }
    return px;
}

void BM_BlobAnalysis(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const auto source = MakePattern(n, static_cast<Pattern>(state.range(1)));
    std::vector<unsigned char> work(source.size());
    std::vector<CPixelRegion> regions;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(work.data(), source.data(), source.size());
        regions.clear();
        state.ResumeTiming();
        benchmark::DoNotOptimize(
            edgetriangle::toolbox::BlobAnalysis(work.data(), n, n, regions, 3));
    }
    state.counters["regions"] = static_cast<double>(regions.size());
    state.counters["ns/px"] = benchmark::Counter(
        static_cast<double>(source.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(source.size()));
}

// The memory floor: as many points as the analysis lists, written in
// raster order to a new list each time, as the analysis must.
void BM_PointListWrite(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    auto work = MakePattern(n, static_cast<Pattern>(state.range(1)));
    std::vector<CPixelRegion> regions;
    edgetriangle::toolbox::BlobAnalysis(work.data(), n, n, regions, 3);
    std::size_t count = 0;
    for (const CPixelRegion& r : regions) count += r.m_Points.size();
    for (auto _ : state) {
        std::vector<CPoint> points;
        points.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            points.push_back({static_cast<int>(i % 2048), static_cast<int>(i / 2048)});
        benchmark::DoNotOptimize(points.data());
        benchmark::ClobberMemory();
    }
    state.counters["points"] = static_cast<double>(count);
}

// The same points copied into a new list as one block: allocation, first
// touch of its pages and the copy, at memory speed.
void BM_PointListCopy(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    auto work = MakePattern(n, static_cast<Pattern>(state.range(1)));
    std::vector<CPixelRegion> regions;
    edgetriangle::toolbox::BlobAnalysis(work.data(), n, n, regions, 3);
    std::vector<CPoint> all;
    for (const CPixelRegion& r : regions) all.insert(all.end(), r.m_Points.begin(), r.m_Points.end());
    for (auto _ : state) {
        std::vector<CPoint> points(all.begin(), all.end());
        benchmark::DoNotOptimize(points.data());
        benchmark::ClobberMemory();
    }
    state.counters["points"] = static_cast<double>(all.size());
}

#if EDGETRIANGLE_HAVE_OPENCV
// Peer: labelling with statistics, no pixel lists, single-threaded.
void BM_OpenCvConnectedComponents(benchmark::State& state)
{
    cv::setNumThreads(1);
    const int n = static_cast<int>(state.range(0));
    auto source = MakePattern(n, static_cast<Pattern>(state.range(1)));
    for (int i = 0; i < n; ++i) {  // same frame treatment as the analysis
        source[i] = source[std::size_t(n - 1) * n + i] = 0;
        source[std::size_t(i) * n] = source[std::size_t(i) * n + n - 1] = 0;
    }
    const cv::Mat image(n, n, CV_8UC1, source.data());
    cv::Mat labels, stats, centroids;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            cv::connectedComponentsWithStats(image, labels, stats, centroids, 8, CV_32S));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(source.size()));
}
#endif

void Sizes(benchmark::internal::Benchmark* b)
{
    for (int p : {kRandom, kRings, kSolid, kChecker})
        for (int n : {512, 2048}) b->Args({n, p});
    b->ArgNames({"n", "pattern"})->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_BlobAnalysis)->Apply(Sizes);
BENCHMARK(BM_PointListWrite)->Apply(Sizes);
BENCHMARK(BM_PointListCopy)->Apply(Sizes);
#if EDGETRIANGLE_HAVE_OPENCV
BENCHMARK(BM_OpenCvConnectedComponents)->Apply(Sizes);
#endif

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    edgetriangle::bench::MedianRecorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    for (int p : {kRandom, kRings, kSolid, kChecker})
        for (int n : {512, 2048}) {
            const std::string args = "/n:" + std::to_string(n) + "/pattern:" + std::to_string(p);
            edgetriangle::bench::PrintRatio(recorder, "BM_BlobAnalysis" + args, "BM_OpenCvConnectedComponents" + args);
            edgetriangle::bench::PrintRatio(recorder, "BM_PointListWrite" + args, "BM_BlobAnalysis" + args);
            edgetriangle::bench::PrintRatio(recorder, "BM_PointListCopy" + args, "BM_BlobAnalysis" + args);
        }
    benchmark::Shutdown();
    return 0;
}
