// Template matching: a 128 x 96 model on a 1024 x 768 source of smooth
// random texture, through the whole image (ImageMatching and the engine's
// single-level model location), and coarse-to-fine through the pyramid;
// the pyramid reductions themselves on 2048 x 2048. Peers: OpenCV's
// matchTemplate (normalised correlation coefficient) with minMaxLoc, and
// nearest-neighbour resize, single-threaded. The ratios of the medians are
// printed at the end.
#include <benchmark/benchmark.h>

#include "support/MedianRatio.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "edgetriangle/engine/Engine.h"
#include "edgetriangle/imagelib/ImageProcess.h"
#include "edgetriangle/imagelib/QelImageData.h"
#include "edgetriangle/toolbox/Pyramid.h"
#include "edgetriangle/toolbox/PyramidKernels.h"

#if EDGETRIANGLE_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// A full search has (1024 - 128 + 1) x (768 - 96 + 1) = 897 x 673 = 603,681 positions to score.
constexpr int kWidth = 1024, kHeight = 768, kModelW = 128, kModelH = 96;
// At multiples of 8, so every pyramid level samples the model where the source has it.
constexpr int kModelX = 416, kModelY = 296;

// Noise blurred by two passes of a 7 x 7 box, stretched to 0..255.
CQelImageData Texture(int width, int height, unsigned seed)
{
    // The generator's sequence is fixed by the C++ standard, the distribution's mapping is not, so
    // the texture can differ slightly between standard libraries.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> value(0.0, 1.0);
    std::vector<double> a(static_cast<std::size_t>(width) * height), b(a.size());
    for (auto& v : a) v = value(rng);
    const int r = 3;
    // A box blur separates into a row and a column pass: passes 0 and 2 run along x, 1 and 3 along
    // y. That takes 7 + 7 samples per pixel and box instead of 49.
    for (int pass = 0; pass < 4; ++pass) {
        const bool alongX = pass % 2 == 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                double sum = 0;
                int count = 0;
                for (int d = -r; d <= r; ++d) {
                    const int u = alongX ? x + d : x, v = alongX ? y : y + d;
                    // At the border the window shrinks and the mean is taken over the samples that
                    // remain. At x = 0 only d = 0 to 3 count, so the sum is divided by 4 and the
                    // edge does not darken.
                    if (u < 0 || v < 0 || u >= width || v >= height) continue;
                    sum += a[static_cast<std::size_t>(v) * width + u];
                    ++count;
                }
                b[static_cast<std::size_t>(y) * width + x] = sum / count;
            }
        // After the swap a holds the newest pass, which the next pass and the stretch below read.
        a.swap(b);
    }
    // Both iterators point into a, so it must stay unchanged until the last pixel is written. The
    // stretch divides by *hi - *lo, so the texture must not be flat. With lo 0.25 and hi 0.75 a
    // value of 0.5 gives 127.5, stored as 128.
    const auto [lo, hi] = std::minmax_element(a.begin(), a.end());
    CQelImageData img(width, height, QEL_DEPTH_8U, 1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            img.SetPixelValue(x, y, 0,
                              static_cast<int>(std::lround((a[static_cast<std::size_t>(y) * width + x] - *lo) /
                                                           (*hi - *lo) * 255.0)));
    return img;
}

// The member initialiser renders the source before the constructor body runs, and the body cuts
// the model out of it.
struct Scene {
    CQelImageData source = Texture(kWidth, kHeight, 2024);
    CQelImageData model;
    Scene()
    {
        CQelImageData cut;
        // CRect takes left, top, right and bottom, here (416, 296, 544, 392), which is 128 x 96
        // pixels.
        source.GetSubImage(CRect(kModelX, kModelY, kModelX + kModelW, kModelY + kModelH), &cut);
        // Slight noise, so the best score is high but not exactly 1.
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> noise(-3, 3);
        for (int y = 0; y < kModelH; ++y)
            for (int x = 0; x < kModelW; ++x) {
                int v = 0;
                cut.GetPixelValue(x, y, 0, v);
                cut.SetPixelValue(x, y, 0, v + noise(rng));
            }
        model = cut;
    }
};

// Built on the first call and shared by the benchmarks and the comparison. Callers fetch it before
// their timed loop, or the first of them would time the rendering too.
Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void BM_ImageMatching(benchmark::State& state)
{
    Scene& s = TheScene();
    int x = 0, y = 0;
    double score = 0;
    for (auto _ : state) {
        // The source comes first here and the model second; ProcessModel in RunModel takes them
        // the other way round. Both are images of the same type, so the compiler does not catch a
        // swap.
        benchmark::DoNotOptimize(CQelImageProcess::ImageMatching(&s.source, &s.model, x, y, score, 5));
    }
    // The model was cut at (416, 296), so the counters show whether the time belongs to a correct
    // match.
    state.counters["x"] = x;
    state.counters["y"] = y;
    state.counters["score"] = score;
}

void RunModel(benchmark::State& state, const CRecipeModel& recipe)
{
    Scene& s = TheScene();
    CEdgeTriangle engine;
    for (auto _ : state) benchmark::DoNotOptimize(engine.ProcessModel(&s.model, &s.source, recipe));
    // Without a result all three counters read -1, which sets a failed match apart from one at
    // position 0.
    const CResultModel* r = engine.GetResultTriangle()->GetResultModel(0);
    state.counters["left"] = r ? r->m_Left : -1;
    state.counters["top"] = r ? r->m_Top : -1;
    state.counters["score"] = r ? r->m_Score : -1;
}

void BM_MatchFull(benchmark::State& state)
{
    CRecipeModel recipe;
    recipe.m_TypeMethod = 0;
    RunModel(state, recipe);
}

// Levels first -> 1; a stop of 1 never jumps, so every level is searched.
void BM_MatchLevel(benchmark::State& state)
{
    CRecipeModel recipe;
    recipe.m_TypeMethod = 1;
    recipe.m_LevelFirst = static_cast<int>(state.range(0));
    recipe.m_LevelSecond = 1;
    recipe.m_ScoreStop = state.range(1) ? 0.95 : 1.0;
    RunModel(state, recipe);
}

// 2048 x 2048 random bytes, written straight into the buffer. The lambda runs once; later calls,
// also those inside the loop of BM_Resize, only return the reference.
CQelImageData& Big()
{
    static CQelImageData big = [] {
        CQelImageData img(2048, 2048, QEL_DEPTH_8U, 1);
        std::mt19937 rng(3);
        unsigned char* p = img.GetImageBuffer();
        for (std::size_t i = 0; i < img.GetImageSize(); ++i) p[i] = static_cast<unsigned char>(rng());
        return img;
    }();
    return big;
}

using Reduce = int (*)(const CQelImageData*, CQelImageData*);
// Indexed by the reduction factor itself: only entries 2, 4 and 8 hold a function, so BM_Resize
// must be registered with no other factor.
constexpr Reduce kReduce[] = {nullptr, nullptr, edgetriangle::toolbox::ResizeHalf, nullptr,
                              edgetriangle::toolbox::ResizeQuarter, nullptr, nullptr, nullptr,
                              edgetriangle::toolbox::ResizeOneEighth};

void BM_Resize(benchmark::State& state)
{
    const int f = static_cast<int>(state.range(0));
    CQelImageData out;
    for (auto _ : state) benchmark::DoNotOptimize(kReduce[f](&Big(), &out));
    // Counts the pixels written, not those read: for f = 2 that is 1024 x 1024 = 1,048,576 bytes
    // per iteration. The scalar and OpenCV versions count the same way, so their rates compare
    // directly.
    state.SetBytesProcessed(state.iterations() * (2048 / f) * (2048 / f));
}

// The scalar reference rows over the same image, for the vector speed-up.
void BM_ResizeScalar(benchmark::State& state)
{
    const int f = static_cast<int>(state.range(0));
    const CQelImageData& src = Big();
    CQelImageData out(2048 / f, 2048 / f, QEL_DEPTH_8U, 1);
    for (auto _ : state) {
        // Output row y is taken from source row y * f, for example row 3 at f = 4 from source row
        // 12. The cast widens the offset before it is multiplied by the row step.
        for (int y = 0; y < 2048 / f; ++y)
            edgetriangle::toolbox::detail::DecimateRowScalar(
                src.GetImageBuffer() + static_cast<std::ptrdiff_t>(y) * f * src.GetWidthStep(), 2048,
                out.GetImageBuffer() + y * out.GetWidthStep(), 2048 / f, f);
        // Makes the compiler assume that the output is read, so it cannot drop the writes of the
        // loop.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (2048 / f) * (2048 / f));
}

#if EDGETRIANGLE_HAVE_OPENCV
// A header over the image's own buffer, without a copy: the image must outlive the Mat, and writes
// through the Mat would change the image.
cv::Mat AsMat(CQelImageData& img)
{
    return cv::Mat(img.GetHeight(), img.GetWidth(), CV_8UC1, img.GetImageBuffer(),
                   static_cast<std::size_t>(img.GetWidthStep()));
}

void BM_OpenCvMatchTemplate(benchmark::State& state)
{
    // A setting for the whole process. It keeps OpenCV on one thread so that the ratios compare
    // single-threaded work.
    cv::setNumThreads(1);
    Scene& s = TheScene();
    const cv::Mat source = AsMat(s.source), model = AsMat(s.model);
    cv::Mat result;
    double best = 0;
    cv::Point at;
    for (auto _ : state) {
        cv::matchTemplate(source, model, result, cv::TM_CCOEFF_NORMED);
        // With TM_CCOEFF_NORMED the best match is the maximum, so the minimum and its position are
        // not asked for.
        cv::minMaxLoc(result, nullptr, &best, nullptr, &at);
    }
    state.counters["x"] = at.x;
    state.counters["y"] = at.y;
    state.counters["score"] = best;
}

void BM_OpenCvResizeNearest(benchmark::State& state)
{
    cv::setNumThreads(1);
    const int f = static_cast<int>(state.range(0));
    const cv::Mat src = AsMat(Big());
    cv::Mat out;
    // The first call allocates the output; later calls have the same size and type and reuse it.
    for (auto _ : state) cv::resize(src, out, cv::Size(2048 / f, 2048 / f), 0, 0, cv::INTER_NEAREST);
    state.SetBytesProcessed(state.iterations() * (2048 / f) * (2048 / f));
}

// Scores at the best position and at sampled positions against the peer's
// map. A window the template's size gives the score at one position.
void CompareWithOpenCv()
{
    cv::setNumThreads(1);
    Scene& s = TheScene();
    cv::Mat result;
    cv::matchTemplate(AsMat(s.source), AsMat(s.model), result, cv::TM_CCOEFF_NORMED);
    double peerBest = 0;
    cv::Point peerAt;
    cv::minMaxLoc(result, nullptr, &peerBest, nullptr, &peerAt);
    int x = 0, y = 0;
    double score = 0;
    CQelImageProcess::ImageMatching(&s.source, &s.model, x, y, score, 5);
    std::mt19937 rng(11);
    double worst = 0;
    for (int i = 0; i < 500; ++i) {
        // The score map has one entry per possible position, 897 x 673, so a window placed at a
        // sampled entry lies wholly inside the source.
        const int px = static_cast<int>(rng() % result.cols), py = static_cast<int>(rng() % result.rows);
        CRect window(px, py, px + kModelW, py + kModelH);
        int wx = 0, wy = 0;
        double ws = 0;
        CQelImageProcess::ImageMatching(&s.source, &s.model, window, wx, wy, ws, 5);
        // The map holds floats and is indexed row first, hence (py, px). The largest absolute
        // difference is kept.
        worst = std::max(worst, std::fabs(ws - result.at<float>(py, px)));
    }
    std::printf("best: ours (%d, %d) %.6f, OpenCV (%d, %d) %.6f; largest score difference over 500 "
                "sampled positions %.2e\n",
                x, y, score, peerAt.x, peerAt.y, peerBest, worst);
}
#endif

}  // namespace

// The names given here and below are looked up as plain strings in main, so a change here must be
// repeated there.
BENCHMARK(BM_ImageMatching)->Name("BM_ImageMatching/1024x768_128x96")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchFull)->Name("BM_MatchFull/1024x768_128x96")->Unit(benchmark::kMillisecond);
// The argument names become part of the run's name: {4, 1} is reported as
// BM_MatchLevel/1024x768_128x96/first:4/jump:1, the form main asks for.
BENCHMARK(BM_MatchLevel)
    ->Name("BM_MatchLevel/1024x768_128x96")
    ->ArgNames({"first", "jump"})
    ->Args({2, 0})
    ->Args({4, 0})
    ->Args({4, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resize)->Name("BM_Resize/2048x2048")->ArgName("f")->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResizeScalar)->Name("BM_ResizeScalar/2048x2048")->ArgName("f")->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);
#if EDGETRIANGLE_HAVE_OPENCV
BENCHMARK(BM_OpenCvMatchTemplate)->Name("BM_OpenCvMatchTemplate/1024x768_128x96")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCvResizeNearest)->Name("BM_OpenCvResizeNearest/2048x2048")->ArgName("f")->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);
#endif

// Written out instead of BENCHMARK_MAIN because the ratios can only be printed once all runs have
// finished.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
#if EDGETRIANGLE_HAVE_OPENCV
    // Runs on every start, whatever benchmarks are selected, and builds the shared scene on the
    // way.
    CompareWithOpenCv();
#endif
    using edgetriangle::bench::PrintRatio;
    // Passed as the display reporter, the recorder receives the results of each run, from which
    // PrintRatio later takes the medians by name.
    edgetriangle::bench::MedianRecorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    const std::string full = "BM_MatchFull/1024x768_128x96";
    PrintRatio(recorder, "BM_ImageMatching/1024x768_128x96", "BM_OpenCvMatchTemplate/1024x768_128x96");
    PrintRatio(recorder, full, "BM_OpenCvMatchTemplate/1024x768_128x96");
    PrintRatio(recorder, "BM_MatchLevel/1024x768_128x96/first:2/jump:0", full);
    PrintRatio(recorder, "BM_MatchLevel/1024x768_128x96/first:4/jump:0", full);
    PrintRatio(recorder, "BM_MatchLevel/1024x768_128x96/first:4/jump:1", full);
    // The engine's reduction is set against its own scalar rows and against OpenCV, factor by
    // factor.
    for (const char* f : {"2", "4", "8"}) {
        PrintRatio(recorder, std::string("BM_Resize/2048x2048/f:") + f, std::string("BM_ResizeScalar/2048x2048/f:") + f);
        PrintRatio(recorder, std::string("BM_Resize/2048x2048/f:") + f, std::string("BM_OpenCvResizeNearest/2048x2048/f:") + f);
    }
    benchmark::Shutdown();
    return 0;
}
