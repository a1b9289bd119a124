// Model location over the whole turn: a 320x240 part cut from a photograph
// at 37.3 degrees and a sub-pixel centre in a 1024x768 scene of another
// photograph, noise sigma 1. The library's search (kept model data, and
// the first search after a model change, which turns the coarse squares),
// against an OpenCV brute force on the same decimating pyramid: the same
// central square turned every degree and matched with matchTemplate over
// the coarsest level, then followed down the levels by whole degrees and
// refined on the full level to 0.1 degree in a window around the place.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

#include "edgetriangle/EdgeTriangle.h"
#include "support/MedianRatio.h"
#include "support/TurnedScenes.h"

#if EDGETRIANGLE_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int kW = 320, kH = 240, kSW = 1024, kSH = 768;
const turned::Pose kPose{517.3, 391.6, 37.3};

struct Scene {
    CQelImageData model, source;
};

const Scene& TheScene()
{
    static const Scene scene = [] {
        const turned::Field part = turned::PhotoField("astronaut.png", 100, 40);
        const turned::Field clutter = turned::PhotoField("coffee.png", 0, 0);
        if (!part || !clutter) return Scene();
        return Scene{edgetriangle::test_support::RenderPart(part, kW, kH),
                     edgetriangle::test_support::RenderScene(part, kW, kH, clutter, kSW, kSH, kPose, 1.0, 5)};
    }();
    return scene;
}

CRecipeModel Recipe(int subpixel)
{
    CRecipeModel recipe;
    recipe.m_TypeMethod = 1;
    recipe.m_LevelFirst = 4;
    recipe.m_LevelSecond = 1;
    recipe.m_AngleRange = 180;
    recipe.m_TypeSubpixel = subpixel;
    return recipe;
}

void Check(benchmark::State& state, CEdgeTriangle& engine)
{
    const CResultModel* r = engine.GetResultTriangle()->GetResultModel(0u);
    if (r == nullptr || r->m_Status != 1 || std::fabs(std::remainder(r->m_Angle - kPose.degrees, 360.0)) > 0.5 ||
        std::hypot(r->m_CenterX - kPose.cx, r->m_CenterY - kPose.cy) > 1.0)
        state.SkipWithError("the part was not found at its pose");
}

void BM_TurnedSearch(benchmark::State& state)
{
    Scene scene = TheScene();
    if (!scene.model.GetImageExist()) return state.SkipWithError("python3-skimage's photographs are missing");
    CEdgeTriangle engine;
    const CRecipeModel recipe = Recipe(static_cast<int>(state.range(0)));
    engine.ProcessModel(&scene.model, &scene.source, recipe);
    for (auto _ : state) benchmark::DoNotOptimize(engine.ProcessModel(&scene.model, &scene.source, recipe));
    Check(state, engine);
}

void BM_TurnedFirstSearch(benchmark::State& state)
{
    Scene scene = TheScene();
    if (!scene.model.GetImageExist()) return state.SkipWithError("python3-skimage's photographs are missing");
    const CRecipeModel recipe = Recipe(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CEdgeTriangle engine;
        benchmark::DoNotOptimize(engine.ProcessModel(&scene.model, &scene.source, recipe));
        state.PauseTiming();
        Check(state, engine);
        state.ResumeTiming();
    }
}

#if EDGETRIANGLE_HAVE_OPENCV
cv::Mat Wrap(CQelImageData& image)
{
    return cv::Mat(image.GetHeight(), image.GetWidth(), CV_8UC1, image.GetImageBuffer(), image.GetWidthStep());
}

CQelImageData Reduce(CQelImageData& image, int level)
{
    CQelImageData out;
    if (level == 1) return image;
    if (level == 2) CEdgeTriangle::ImageResizeHalf(&image, &out);
    if (level == 3) CEdgeTriangle::ImageResizeQuarter(&image, &out);
    if (level == 4) CEdgeTriangle::ImageResizeOneEighth(&image, &out);
    return out;
}

// The model's central square turned by `degrees` (counter-clockwise on the
// screen, as the library's angle).
cv::Mat TurnedSquare(const cv::Mat& model, double degrees)
{
    const int side = static_cast<int>(std::floor((std::min(model.cols, model.rows) - 4) / std::sqrt(2.0)));
    cv::Mat rotation = cv::getRotationMatrix2D(cv::Point2f(model.cols * 0.5f, model.rows * 0.5f), degrees, 1.0);
    rotation.at<double>(0, 2) -= model.cols * 0.5 - side * 0.5;
    rotation.at<double>(1, 2) -= model.rows * 0.5 - side * 0.5;
    cv::Mat out;
    cv::warpAffine(model, out, rotation, cv::Size(side, side), cv::INTER_LINEAR);
    return out;
}

struct Found {
    double degrees = 0, x = 0, y = 0, score = -2;
};

// Best of the angles over a window around (x, y) of the level (whole image
// when radius < 0).
Found MatchAngles(const cv::Mat& source, const cv::Mat& model, double from, double to, double step, double x,
                  double y, int radius)
{
    Found best;
    for (double a = from; a <= to + 1e-9; a += step) {
        const cv::Mat t = TurnedSquare(model, a);
        cv::Rect roi(0, 0, source.cols, source.rows);
        if (radius >= 0) {
            roi = cv::Rect(static_cast<int>(x - t.cols * 0.5) - radius, static_cast<int>(y - t.rows * 0.5) - radius,
                           t.cols + 2 * radius, t.rows + 2 * radius) &
                  roi;
        }
        if (roi.width < t.cols || roi.height < t.rows) continue;
        cv::Mat scores;
        cv::matchTemplate(source(roi), t, scores, cv::TM_CCOEFF_NORMED);
        double maxValue = 0;
        cv::Point at;
        cv::minMaxLoc(scores, nullptr, &maxValue, nullptr, &at);
        if (maxValue > best.score)
            best = {a, roi.x + at.x + t.cols * 0.5, roi.y + at.y + t.rows * 0.5, maxValue};
    }
    return best;
}

void BM_OpenCvTurnedBruteForce(benchmark::State& state)
{
    Scene scene = TheScene();
    if (!scene.model.GetImageExist()) return state.SkipWithError("python3-skimage's photographs are missing");
    CQelImageData models[5], sources[5];
    for (int level = 1; level <= 4; ++level) {
        models[level] = Reduce(scene.model, level);
        sources[level] = Reduce(scene.source, level);
    }
    cv::setNumThreads(1);
    Found f;
    for (auto _ : state) {
        f = MatchAngles(Wrap(sources[4]), Wrap(models[4]), -180, 179, 1.0, 0, 0, -1);
        for (int level = 3; level >= 1; --level)
            f = MatchAngles(Wrap(sources[level]), Wrap(models[level]), f.degrees - 2, f.degrees + 2, 1.0, f.x * 2,
                            f.y * 2, 4);
        f = MatchAngles(Wrap(sources[1]), Wrap(models[1]), f.degrees - 1, f.degrees + 1, 0.1, f.x, f.y, 2);
    }
    if (std::fabs(std::remainder(f.degrees - kPose.degrees, 360.0)) > 0.5)
        state.SkipWithError("the brute force missed the part");
}
BENCHMARK(BM_OpenCvTurnedBruteForce)->Name("BM_OpenCvTurnedBruteForce/320x240_in_1024x768")->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK(BM_TurnedSearch)->Name("BM_TurnedSearch/320x240_in_1024x768")->ArgName("subpixel")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TurnedFirstSearch)->Name("BM_TurnedFirstSearch/320x240_in_1024x768")->ArgName("subpixel")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    edgetriangle::bench::MedianRecorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    const std::string peer = "BM_OpenCvTurnedBruteForce/320x240_in_1024x768";
    for (const char* s : {"0", "1"}) {
        edgetriangle::bench::PrintRatio(recorder, std::string("BM_TurnedSearch/320x240_in_1024x768/subpixel:") + s, peer);
        edgetriangle::bench::PrintRatio(recorder, std::string("BM_TurnedFirstSearch/320x240_in_1024x768/subpixel:") + s, peer);
    }
    benchmark::Shutdown();
    return 0;
}
