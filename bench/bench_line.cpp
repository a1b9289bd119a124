// Line marker over a 100-column region (a 104 x 100 window): one pass over
// the window for the column means, a ~100-sample edge profile, two edges.
// BM_LineMarker goes through ProcessMarker (window cut included);
// BM_MeasureLine measures a window already cut; the profile steps are
// timed alone, the column means beside OpenCV's reduce when present.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "edgetriangle/EdgeTriangle.h"
#include "edgetriangle/edge/EdgeExtraction.h"
#include "edgetriangle/edge/LineMeasurement.h"
#include "edgetriangle/edge/Profile.h"

#if EDGETRIANGLE_HAVE_OPENCV
#include <opencv2/core.hpp>
#endif

namespace {

// The image is wider than the 104 columns the benchmarks below cut from it, so a cut window is
// narrower than the rows it comes from.
constexpr int kImageWidth = 128;
constexpr int kImageHeight = 100;

// A bright vertical bar in columns 30 to 69, values 180 to 184, on a ground of 40 to 44. The bar's
// two sides give the two edges, and the fixed seed repeats the same noise in every run.
CQelImageData BarImage()
{
    std::mt19937 rng(3);
    CQelImageData image(kImageWidth, kImageHeight, QEL_DEPTH_8U, 1);
    for (int y = 0; y < kImageHeight; ++y)
        for (int x = 0; x < kImageWidth; ++x)
            image.SetPixelValue(x, y, 0, (x >= 30 && x < 70 ? 180 : 40) + static_cast<int>(rng() % 5));
    return image;
}

// The region covers columns 0 to 99 and the full height. The edge sides are set only with
// preprocess 1; otherwise they keep the defaults of CRecipeMarker.
CRecipeMarker Marker(int subpixel, int preprocess)
{
    CRecipeMarker marker;
    marker.m_RoiLeft = 0;
    marker.m_RoiTop = 0;
    marker.m_RoiWidth = 100;
    marker.m_RoiHeight = kImageHeight;
    marker.m_TypeSubpixel = subpixel;
    marker.m_TypePreprocess = preprocess;
    if (preprocess == 1) {
        marker.m_EdgeLeft = 0;
        marker.m_EdgeRight = 1;
    }
    return marker;
}

void BM_LineMarker(benchmark::State& state)
{
    CQelImageData image = BarImage();
    const CRecipeMarker marker = Marker(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    CEdgeTriangle engine;
    for (auto _ : state) benchmark::DoNotOptimize(engine.ProcessMarker(&image, marker));
    // Checked once more after the loop, outside the timing, so a marker that cannot be measured
    // shows as an error and not as a fast time.
    if (engine.ProcessMarker(&image, marker) != 1) state.SkipWithError("marker not measured");
}
// Four sub-pixel types without preprocessing, then type 1 with it; the pairs {1, 0} and {1, 1}
// differ in preprocessing alone.
BENCHMARK(BM_LineMarker)
    ->ArgNames({"subpixel", "preprocess"})
    ->Args({1, 0})->Args({2, 0})->Args({4, 0})->Args({0, 0})->Args({1, 1});

void BM_MeasureLine(benchmark::State& state)
{
    const CQelImageData image = BarImage();
    CQelImageData band;
    // Cut once before the loop, so the window cut that BM_LineMarker pays for is left out here.
    // 104 columns are the marker's 100 plus 4.
    image.GetBandImage(3, 0, 0, 104, kImageHeight, &band);
    const CRecipeMarker marker = Marker(static_cast<int>(state.range(0)), 0);
    std::vector<double> imageData, edgeData;
    std::vector<int> edgeType;
    std::vector<CEdgeResult> edgeResult;
    // The work vectors live outside the loop, and the same profiles object serves every iteration.
    const edgetriangle::edge::LineProfiles profiles{imageData, edgeData, edgeType, edgeResult};
    CResultMarker result;
    for (auto _ : state)
        benchmark::DoNotOptimize(edgetriangle::edge::MeasureLine(band, &marker, result, profiles));
}
BENCHMARK(BM_MeasureLine)->ArgName("subpixel")->Arg(1)->Arg(2);

void BM_ColumnMeans(benchmark::State& state)
{
    const CQelImageData image = BarImage();
    CQelImageData band;
    image.GetBandImage(3, 0, 0, 104, kImageHeight, &band);
    std::vector<double> profile;
    for (auto _ : state) {
        // The row step is passed beside the width because the rows of an image buffer may be
        // padded.
        edgetriangle::edge::CalculateImageValue(1, band.GetImageBuffer(), band.GetWidth(),
                                                band.GetHeight(), band.GetWidthStep(), profile);
        benchmark::DoNotOptimize(profile.data());
    }
    state.SetBytesProcessed(state.iterations() * band.GetWidth() * band.GetHeight());
}
BENCHMARK(BM_ColumnMeans);

#if EDGETRIANGLE_HAVE_OPENCV
void BM_ColumnMeans_OpenCV(benchmark::State& state)
{
    const CQelImageData image = BarImage();
    CQelImageData band;
    image.GetBandImage(3, 0, 0, 104, kImageHeight, &band);
    // The Mat is only a header over the band's buffer, so the band must outlive it. The cast is
    // needed because the constructor takes a non-const pointer; the reduce below only reads.
    const cv::Mat mat(band.GetHeight(), band.GetWidth(), CV_8UC1,
                      const_cast<unsigned char*>(band.GetImageBuffer()), band.GetWidthStep());
    cv::Mat profile;
    for (auto _ : state) {
        // Dimension 0 collapses the rows into a single one, a mean per column. CV_64F gives
        // doubles, the element type of the engine's profile in BM_ColumnMeans.
        cv::reduce(mat, profile, 0, cv::REDUCE_AVG, CV_64F);
        benchmark::DoNotOptimize(profile.data);
    }
    state.SetBytesProcessed(state.iterations() * band.GetWidth() * band.GetHeight());
}
BENCHMARK(BM_ColumnMeans_OpenCV);
#endif

void BM_EdgeProfile(benchmark::State& state)
{
    const CQelImageData image = BarImage();
    std::vector<double> profile, edge;
    std::vector<int> types;
    CQelImageData band;
    image.GetBandImage(3, 0, 0, 104, kImageHeight, &band);
    // The column profile is computed once, untimed, so the loop measures the edge step alone. The
    // same holds for BM_EdgePosition, which also prepares the edge values ahead.
    edgetriangle::edge::GetImageData(&band, profile);
    const double sigma = static_cast<double>(state.range(0));
    for (auto _ : state) {
        edgetriangle::edge::CalculateEdgeValue(profile, edge, types, 5.0, -5.0, sigma);
        benchmark::DoNotOptimize(edge.data());
    }
}
// Both runs use the same profile, so they differ in sigma alone.
BENCHMARK(BM_EdgeProfile)->ArgName("sigma")->Arg(1)->Arg(5);

void BM_EdgePosition(benchmark::State& state)
{
    const CQelImageData image = BarImage();
    std::vector<double> profile, edge;
    std::vector<int> types;
    std::vector<CEdgeResult> results;
    CQelImageData band;
    image.GetBandImage(3, 0, 0, 104, kImageHeight, &band);
    edgetriangle::edge::GetImageData(&band, profile);
    edgetriangle::edge::CalculateEdgeValue(profile, edge, types, 5.0, -5.0, 1.0);
    const int mode = static_cast<int>(state.range(0));
    for (auto _ : state) {
        edgetriangle::edge::CalculateEdgePosition(edge, types, results, mode, 5.0, -5.0, 10);
        benchmark::DoNotOptimize(results.data());
    }
    // The number of entries the last call left in the results, to be held against the two sides of
    // the bar.
    state.counters["edges"] = static_cast<double>(results.size());
}
BENCHMARK(BM_EdgePosition)->ArgName("subpixel")->Arg(0)->Arg(1)->Arg(2)->Arg(4);

}  // namespace

BENCHMARK_MAIN();
