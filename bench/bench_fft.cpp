// The transforms behind the FFT search, in double and single precision:
// one batch of strips of one length, and a whole correlation of a
// refinement window (the large part's level 1 and the sample's).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "edgetriangle/imagelib/Fft.h"
#include "edgetriangle/imagelib/FftCorrelation.h"

namespace {

using namespace edgetriangle::imagelib;

template <class Real>
void BM_Strips(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const int strips = 25;
    fft::BasicPlan<Real> plan;
    if (!plan.Build(n)) {
        state.SkipWithError("length not smooth");
        return;
    }
    std::mt19937 rng(1);
    std::uniform_real_distribution<Real> value(-128, 128);
    std::vector<Real> re(static_cast<std::size_t>(n) * fft::kStrip * strips), im(re.size());
    for (std::size_t k = 0; k < re.size(); ++k) {
        re[k] = value(rng);
        im[k] = value(rng);
    }
    std::vector<Real> scratch(plan.ScratchSize());
    for (auto _ : state) {
        fft::Forward(plan, re.data(), im.data(), strips, scratch.data());
        benchmark::DoNotOptimize(re.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n) * fft::kStrip * strips);
}

// A template of tw x th against a window tw + 21 by th + 21: 22 x 22 positions.
template <class Real>
void BM_Correlate(benchmark::State& state)
{
    const int tw = static_cast<int>(state.range(0)), th = static_cast<int>(state.range(1));
    const int rw = tw + 21, rh = th + 21;
    const int nx = fft::SmoothLength(rw), ny = fft::SmoothLength(rh);
    fft::BasicCorrelator<Real> correlator;
    if (!correlator.Prepare(nx, ny)) {
        state.SkipWithError("frame not smooth");
        return;
    }
    std::mt19937 rng(2);
    std::uniform_int_distribution<int> pixel(0, 255);
    std::vector<double> t(static_cast<std::size_t>(tw) * th);
    for (double& v : t) v = pixel(rng) - 127.5;
    std::vector<unsigned char> region(static_cast<std::size_t>(rw) * rh);
    for (unsigned char& v : region) v = static_cast<unsigned char>(pixel(rng));
    correlator.SetTemplate(t.data(), tw, tw, th);
    std::vector<double> row(22);
    for (auto _ : state) {
        correlator.Correlate(region.data(), rw, rw, rh, 128, 22);
        correlator.Row(0, 22, row.data());
        benchmark::DoNotOptimize(row.data());
    }
    state.SetLabel(std::to_string(nx) + "x" + std::to_string(ny));
}

}  // namespace

BENCHMARK(BM_Strips<double>)->Name("BM_FftStrips/double")->Arg(120)->Arg(160)->Arg(360)->Arg(384)->Arg(512);
BENCHMARK(BM_Strips<float>)->Name("BM_FftStrips/float")->Arg(120)->Arg(128)->Arg(144)->Arg(150)->Arg(160)->Arg(192)->Arg(200)->Arg(216)->Arg(240)->Arg(256)->Arg(270)->Arg(288)->Arg(300)->Arg(320)->Arg(360)->Arg(384)->Arg(400)->Arg(432)->Arg(450)->Arg(480)->Arg(512)->Arg(540)->Arg(576)->Arg(600)->Arg(640);
BENCHMARK(BM_Correlate<double>)
    ->Name("BM_Correlate/double")
    ->Args({480, 360})
    ->Args({320, 240})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Correlate<float>)
    ->Name("BM_Correlate/float")
    ->Args({480, 360})
    ->Args({320, 240})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
