// The station's loop: one engine inspects a rendered part again and again
// (model located over the pyramid 3 -> 1): the sample (320x240 model in
// 640x480, six markers, five formulas) and a larger part (480x360 model in
// 1280x1024, eleven markers, seven formulas), each beside the first inspection after every model change and the
// same work done with OpenCV (nearest-neighbour pyramid, matchTemplate with
// TM_CCOEFF_NORMED and minMaxLoc, column-mean profiles with a Gaussian
// derivative, Sobel, threshold, dilate, erode, thinning,
// connectedComponentsWithStats and the fits), single-threaded. A counting
// allocator reports the heap allocations per inspection.
//
//   bench_station [benchmark options]     renders the sample into a temporary folder first
#include <benchmark/benchmark.h>

#include "support/LargePart.h"
#include "support/MedianRatio.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <new>
#include <string>
#include <vector>

#include <edgetriangle/EdgeTriangle.h>

#if EDGETRIANGLE_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/ximgproc.hpp>
#endif

// Counting allocator: every operator new of the program.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
namespace {
// Constant-initialised, so they are ready before any static constructor allocates. Relaxed order
// is enough, because they are plain totals and no other data depends on them.
std::atomic<long long> g_count{0}, g_bytes{0}, g_largeCount{0}, g_largeBytes{0};
// The limit itself is not large: a request of 4096 bytes counts as small, one of 4097 as large.
constexpr std::size_t kLarge = 4096;

// Counts the size asked for, before the attempt to allocate. malloc(0) may return null, which
// would look like a failure here, so an empty request takes one byte. A real failure must throw,
// since this form of operator new may not return null.
void* Counted(std::size_t size)
{
    g_count.fetch_add(1, std::memory_order_relaxed);
    g_bytes.fetch_add(static_cast<long long>(size), std::memory_order_relaxed);
    if (size > kLarge) {
        g_largeCount.fetch_add(1, std::memory_order_relaxed);
        g_largeBytes.fetch_add(static_cast<long long>(size), std::memory_order_relaxed);
    }
    if (void* p = std::malloc(size != 0 ? size : 1)) return p;
    throw std::bad_alloc();
}

void* CountedAligned(std::size_t size, std::align_val_t align)
{
    g_count.fetch_add(1, std::memory_order_relaxed);
    g_bytes.fetch_add(static_cast<long long>(size), std::memory_order_relaxed);
    if (size > kLarge) {
        g_largeCount.fetch_add(1, std::memory_order_relaxed);
        g_largeBytes.fetch_add(static_cast<long long>(size), std::memory_order_relaxed);
    }
    const std::size_t a = static_cast<std::size_t>(align);
    // aligned_alloc wants a size that is a multiple of the alignment, so it is rounded up: 100
    // bytes at alignment 64 become 163 / 64 * 64 = 128. The counters above still hold the 100 that
    // were asked for.
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}
}  // namespace

// These replace the global operators for the whole program, library code that uses them included.
// The standard nothrow forms call them too and are counted; memory taken straight from malloc is
// not.
void* operator new(std::size_t size) { return Counted(size); }
void* operator new[](std::size_t size) { return Counted(size); }
void* operator new(std::size_t size, std::align_val_t a) { return CountedAligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return CountedAligned(size, a); }
// Memory from malloc and from aligned_alloc is released by the same free, so each form of delete
// matches each form of new above. A change of the allocation call must keep that true.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

struct Sample {
    CQelImageData model;
    CQelImageData source;
    CRecipeTriangle recipe;
    // The OpenCV peer's formulas over its marker values.
    double (*formulas)(const std::vector<double>&) = nullptr;
    bool ok = false;
};

Sample RenderedSample()
{
    Sample s;
    s.formulas = [](const std::vector<double>& v) {
        return v[0] + (v[0] + v[1]) / 2 + v[4] - v[3] + 2 * v[3] + (v[0] > 32.3 && v[0] < 32.7 ? 1 : 0);
    };
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "edgetriangle-bench-station";
    std::filesystem::create_directories(dir);
    const std::string command = std::string(EDGETRIANGLE_RENDER_SAMPLE) + " " + dir.string() + " >/dev/null";
    s.ok = std::system(command.c_str()) == 0 && s.model.LoadImageA((dir / "model.png").string()) &&
           s.source.LoadImageA((dir / "source.png").string()) && s.recipe.ReadRecipe((dir / "part.recipe").string());
    return s;
}

Sample RenderedLargePart()
{
    Sample s;
    s.formulas = [](const std::vector<double>& v) {
        return v[0] + (v[0] + v[1] + v[6]) / 3 + v[4] - v[3] + 2 * v[3] + (v[0] > 48.5 && v[0] < 49 ? 1 : 0) +
               v[2] - v[7] + v[8];
    };
    edgetriangle::bench::LargePart part;
    s.model = part.model;
    s.source = part.source;
    s.recipe = part.recipe;
    CEdgeTriangle engine;
    engine.SetImageModel(&s.model);
    s.ok = engine.ProcessTriangle(&s.source, s.recipe) == 1;
    for (const CResultMarker& m : engine.GetResultTriangle()->m_ResultMarker) s.ok = s.ok && m.m_Status == 1;
    for (const CResultFormula& f : engine.GetResultTriangle()->m_ResultFormula) s.ok = s.ok && f.m_Status == 1;
    return s;
}

Sample& TheSample()
{
    static Sample sample = RenderedSample();
    return sample;
}

Sample& TheLargePart()
{
    static Sample sample = RenderedLargePart();
    return sample;
}

// A snapshot of the running totals. The counters are never reset; a benchmark takes the difference
// of two snapshots instead.
struct Allocations {
    long long count, bytes, largeCount, largeBytes;
    static Allocations Now()
    {
        return {g_count.load(), g_bytes.load(), g_largeCount.load(), g_largeBytes.load()};
    }
};

void Report(benchmark::State& state, const Allocations& before, const Allocations& after)
{
    // Turns the differences into averages per inspection: 300 allocations over 100 iterations are
    // reported as 3.
    const double n = static_cast<double>(state.iterations());
    state.counters["allocs"] = static_cast<double>(after.count - before.count) / n;
    state.counters["bytes"] = static_cast<double>(after.bytes - before.bytes) / n;
    state.counters["allocs>4K"] = static_cast<double>(after.largeCount - before.largeCount) / n;
    state.counters["bytes>4K"] = static_cast<double>(after.largeBytes - before.largeBytes) / n;
}

// The station: recipe and model set once, then one call per part.
void BM_StationSteady(benchmark::State& state, Sample& (*which)())
{
    Sample& s = which();
    if (!s.ok) {
        state.SkipWithError("cannot render the sample");
        return;
    }
    CEdgeTriangle engine;
    engine.SetImageModel(&s.model);
    engine.SetRecipeTriangle(s.recipe);
    if (engine.ProcessTriangle(&s.source) != 1) state.SkipWithError("the inspection failed");
    const Allocations before = Allocations::Now();
    for (auto _ : state) benchmark::DoNotOptimize(engine.ProcessTriangle(&s.source));
    Report(state, before, Allocations::Now());
}

// Every call after a model change: two models one pixel apart, in turn.
void BM_StationFirstAfterModelChange(benchmark::State& state, Sample& (*which)())
{
    Sample& s = which();
    if (!s.ok) {
        state.SkipWithError("cannot render the sample");
        return;
    }
    CQelImageData other = s.model;
    int v = 0;
    other.GetPixelValue(1, 1, 0, v);
    other.SetPixelValue(1, 1, 0, v ^ 1);
    CQelImageData* models[] = {&s.model, &other};
    CEdgeTriangle engine;
    engine.SetRecipeTriangle(s.recipe);
    int turn = 0;
    const Allocations before = Allocations::Now();
    for (auto _ : state) {
        engine.SetImageModel(models[turn ^= 1]);
        benchmark::DoNotOptimize(engine.ProcessTriangle(&s.source));
    }
    Report(state, before, Allocations::Now());
}

#if EDGETRIANGLE_HAVE_OPENCV
cv::Mat AsMat(CQelImageData& img)
{
    return cv::Mat(img.GetHeight(), img.GetWidth(), CV_8UC1, img.GetImageBuffer(),
                   static_cast<std::size_t>(img.GetWidthStep()));
}

// What the OpenCV version may prepare once: headers over the sample's own buffers, which the
// static sample keeps alive, the quarter-size model and the edge kernel. This matches the engine,
// whose model is also set before the loop.
struct Peer {
    cv::Mat model, source, coarseModel, result;
    std::vector<float> derivative;  // Gaussian derivative, sigma 1
    Peer(Sample& s) : model(AsMat(s.model)), source(AsMat(s.source))
    {
        cv::resize(model, coarseModel, cv::Size(model.cols / 4, model.rows / 4), 0, 0, cv::INTER_NEAREST);
        // Nine taps, positive on the left and negative on the right: about 0.61 at i = -1, 0 in
        // the middle, -0.61 at i = 1. filter2D does not flip the kernel, so a step from dark to
        // bright gives a negative response.
        for (int i = -4; i <= 4; ++i) derivative.push_back(static_cast<float>(-i * std::exp(-i * i / 2.0)));
    }
};

// Strongest rising and falling edge of a profile, placed by a three-point Gaussian.
double LineWidth(const cv::Mat& roi, bool alongX, const std::vector<float>& kernel)
{
    cv::Mat profile, edge;
    // Averages across the edge direction: dimension 0 leaves one row of column means, dimension 1
    // one column of row means, which is then transposed so that the steps below handle a single
    // layout.
    cv::reduce(roi, profile, alongX ? 0 : 1, cv::REDUCE_AVG, CV_32F);
    if (!alongX) profile = profile.t();
    cv::filter2D(profile, edge, CV_32F, cv::Mat(1, static_cast<int>(kernel.size()), CV_32F,
                                                const_cast<float*>(kernel.data())));
    double lo = 0, hi = 0;
    cv::Point at0, at1;
    // With this kernel the minimum marks the strongest rising edge and the maximum the strongest
    // falling one.
    cv::minMaxLoc(edge, &lo, &hi, &at0, &at1);
    auto place = [&](int i, double sign) {
        // At either end of the profile a neighbour is missing, so the whole-sample position is
        // returned.
        if (i < 1 || i + 1 >= edge.cols) return static_cast<double>(i);
        // The sign makes the peak positive for both edges, and the lower limit of 1e-9 keeps the
        // logarithm defined where a neighbour is zero or of the other sign.
        const double a = std::log(std::max(1e-9, sign * edge.at<float>(0, i - 1)));
        const double b = std::log(std::max(1e-9, sign * edge.at<float>(0, i)));
        const double c = std::log(std::max(1e-9, sign * edge.at<float>(0, i + 1)));
        // The logarithm of a Gaussian is a parabola, and this is its vertex. Logarithms 1, 2 and
        // 1.5 give 0.5 * -0.5 / -1.5 = 0.17, so the edge moves a sixth of a sample towards the
        // larger neighbour.
        return i + 0.5 * (a - c) / (a - 2 * b + c);
    };
    // Rising minus falling position: positive for a dark line on a bright ground, negative for a
    // bright line on a dark one.
    return place(at0.x, -1) - place(at1.x, 1);
}

// Sobel magnitude, threshold, close, thinning, the largest 8-connected
// region and its fit: a circle (algebraic) or an ellipse.
double Shape(const cv::Mat& roi, int threshold, bool circle)
{
    cv::Mat gx, gy, ax, ay, magnitude, binary, closed, thin, labels, stats, centroids;
    cv::Sobel(roi, gx, CV_16S, 1, 0);
    cv::Sobel(roi, gy, CV_16S, 0, 1);
    // Takes absolute values and limits them to 255, so the mean of both directions fits in 8 bits:
    // 200 and 100 give 150.
    cv::convertScaleAbs(gx, ax);
    cv::convertScaleAbs(gy, ay);
    cv::addWeighted(ax, 0.5, ay, 0.5, 0, magnitude);
    cv::threshold(magnitude, binary, threshold, 255, cv::THRESH_BINARY);
    // An empty kernel stands for a 3 x 3 square. Dilating first and eroding afterwards closes
    // small gaps in the outline, so that thinning leaves a connected curve; the closed image ends
    // up in binary again.
    cv::dilate(binary, closed, cv::Mat());
    cv::erode(closed, binary, cv::Mat());
    cv::ximgproc::thinning(binary, thin);
    const int count = cv::connectedComponentsWithStats(thin, labels, stats, centroids, 8);
    int best = 0;
    // Label 0 is the background and is skipped. If best stays 0 there was no region, no points are
    // collected, and the function returns 0.
    for (int i = 1; i < count; ++i)
        if (best == 0 || stats.at<int>(i, cv::CC_STAT_AREA) > stats.at<int>(best, cv::CC_STAT_AREA)) best = i;
    std::vector<cv::Point2f> points;
    for (int y = 0; y < labels.rows; ++y)
        for (int x = 0; x < labels.cols; ++x)
            if (labels.at<int>(y, x) == best && best != 0) points.emplace_back(static_cast<float>(x), static_cast<float>(y));
    // fitEllipse needs at least five points; the circle is held to the same minimum.
    if (points.size() < 5) return 0.0;
    // The full length of one axis of the fitted ellipse, while the circle branch below returns a
    // radius.
    if (!circle) return cv::fitEllipse(points).size.width;
    // The circle equation is linear in three unknowns: x² + y² = 2·cx·x + 2·cy·y + (r² - cx² -
    // cy²). Centre (3, 4) and radius 5 give the solution (6, 8, 0); halving yields the centre, and
    // sqrt(0 + 9 + 16) = 5 the radius.
    cv::Mat a(static_cast<int>(points.size()), 3, CV_64F), b(static_cast<int>(points.size()), 1, CV_64F), c;
    for (int i = 0; i < a.rows; ++i) {
        const double x = points[i].x, y = points[i].y;
        a.at<double>(i, 0) = x;
        a.at<double>(i, 1) = y;
        a.at<double>(i, 2) = 1;
        b.at<double>(i, 0) = x * x + y * y;
    }
    cv::solve(a, b, c, cv::DECOMP_SVD);
    const double cx = c.at<double>(0) / 2, cy = c.at<double>(1) / 2;
    return std::sqrt(c.at<double>(2) + cx * cx + cy * cy);
}

void BM_StationOpenCv(benchmark::State& state, Sample& (*which)())
{
    cv::setNumThreads(1);
    Sample& s = which();
    if (!s.ok) {
        state.SkipWithError("cannot render the sample");
        return;
    }
    Peer p(s);
    const std::vector<CRecipeMarker>& markers = s.recipe.m_RecipeMarker;
    double total = 0;
    for (auto _ : state) {
        // Coarse search at a quarter, then the full size around it.
        cv::Mat coarse;
        cv::resize(p.source, coarse, cv::Size(p.source.cols / 4, p.source.rows / 4), 0, 0, cv::INTER_NEAREST);
        cv::matchTemplate(coarse, p.coarseModel, p.result, cv::TM_CCOEFF_NORMED);
        double score = 0;
        cv::Point at;
        cv::minMaxLoc(p.result, nullptr, &score, nullptr, &at);
        const int range = 10;
        const cv::Rect window = cv::Rect(at.x * 4 - range, at.y * 4 - range, p.model.cols + 2 * range,
                                         p.model.rows + 2 * range) &
                                cv::Rect(0, 0, p.source.cols, p.source.rows);
        cv::matchTemplate(p.source(window), p.model, p.result, cv::TM_CCOEFF_NORMED);
        cv::minMaxLoc(p.result, nullptr, &score, nullptr, &at);
        const cv::Mat part = p.source(cv::Rect(window.x + at.x, window.y + at.y, p.model.cols, p.model.rows));
        std::vector<double> values;
        for (const CRecipeMarker& m : markers) {
            const cv::Mat roi = part(cv::Rect(m.m_RoiLeft, m.m_RoiTop, m.m_RoiWidth, m.m_RoiHeight));
            if (m.m_MeasureType == 0 && m.m_TypePreprocess == 1) {
                cv::Mat gx, gy, g;
                cv::Sobel(roi, gx, CV_16S, 1, 0);
                cv::Sobel(roi, gy, CV_16S, 0, 1);
                cv::add(gx, gy, g, cv::noArray(), CV_32F);
                values.push_back(LineWidth(g, m.m_EdgeDirection == 1, p.derivative));
            } else if (m.m_MeasureType == 0) {
                values.push_back(LineWidth(roi, m.m_EdgeDirection == 1, p.derivative));
            } else {
                values.push_back(Shape(roi, m.m_CircleThreshold, m.m_MeasureType == 1));
            }
        }
        total += s.formulas(values);
        benchmark::DoNotOptimize(total);
    }
}
#endif

}  // namespace

BENCHMARK_CAPTURE(BM_StationSteady, sample, TheSample)->Name("BM_Station/sample/steady")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_StationFirstAfterModelChange, sample, TheSample)
    ->Name("BM_Station/sample/first_after_model_change")
    ->Unit(benchmark::kMicrosecond);
#if EDGETRIANGLE_HAVE_OPENCV
BENCHMARK_CAPTURE(BM_StationOpenCv, sample, TheSample)->Name("BM_Station/sample/opencv")->Unit(benchmark::kMicrosecond);
#endif
BENCHMARK_CAPTURE(BM_StationSteady, large, TheLargePart)->Name("BM_Station/large/steady")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_StationFirstAfterModelChange, large, TheLargePart)
    ->Name("BM_Station/large/first_after_model_change")
    ->Unit(benchmark::kMicrosecond);
#if EDGETRIANGLE_HAVE_OPENCV
BENCHMARK_CAPTURE(BM_StationOpenCv, large, TheLargePart)->Name("BM_Station/large/opencv")->Unit(benchmark::kMicrosecond);
#endif

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    using edgetriangle::bench::PrintRatio;
    edgetriangle::bench::MedianRecorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    PrintRatio(recorder, "BM_Station/sample/steady", "BM_Station/sample/opencv");
    PrintRatio(recorder, "BM_Station/sample/first_after_model_change", "BM_Station/sample/opencv");
    PrintRatio(recorder, "BM_Station/large/steady", "BM_Station/large/opencv");
    PrintRatio(recorder, "BM_Station/large/first_after_model_change", "BM_Station/large/opencv");
    benchmark::Shutdown();
    return 0;
}
