// What the teach server does for the page on the sample part: an edit (the
// recipe replaced, then the shown image measured), a whole-recipe inspect,
// and a line marker's profile, on the model image and on a source image.

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "teach/Session.h"

namespace {

namespace fs = std::filesystem;
using edgetriangle::tool::teach::Session;

// Creates the sample folder on the first call by running the renderer as a child process; later
// calls return the same path. The process id in the name keeps concurrent runs apart.
const fs::path& Sample()
{
    static const fs::path folder = [] {
        const fs::path dir = fs::temp_directory_path() / ("edgetriangle-bench-teach-" + std::to_string(getpid()));
        fs::create_directories(dir);
        const pid_t child = fork();
        if (child == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            // Silences the child's standard output, which would otherwise mix its table into the
            // benchmark report; its error output stays visible.
            dup2(null, 1);
            execl(EDGETRIANGLE_RENDER_SAMPLE, EDGETRIANGLE_RENDER_SAMPLE, dir.c_str(), static_cast<char*>(nullptr));
            // Reached only if execl fails. _exit skips the exit handlers and stream flushing
            // inherited from the parent.
            _exit(127);
        }
        int status = 0;
        // The files must be complete before Opened reads them, so wait for the child to end.
        waitpid(child, &status, 0);
        std::atexit([] {
            std::error_code error;
            fs::remove_all(Sample(), error);
        });
        return dir;
    }();
    return folder;
}

// Opens one session on first use and shares it among all benchmarks. Callers fetch it before their
// timed loop, which keeps rendering and loading out of the results. A failed open aborts, since
// nothing could be measured.
Session& Opened()
{
    static Session session;
    static const bool opened = [] {
        std::string error;
        const fs::path dir = Sample();
        return session.Open({(dir / "model.png").string(), (dir / "part.recipe").string(),
                             {(dir / "source.png").string()}},
                            error);
    }();
    if (!opened) std::abort();
    return session;
}

// Two recipes that differ in one marker threshold, as a drag on the plot makes them.
std::string Edited(int step)
{
    // Copied once, before the first replacement, so every edit starts from the same text.
    static const std::string original = Opened().Recipe().body;
    std::string text = original;
    const std::string key = "MARKER_EDGE_POSI_THRES_00=5.00000000";
    // Even steps write 5 and odd steps 6. The key must occur in the recipe exactly as spelled,
    // because replace throws when find returns npos.
    text.replace(text.find(key), key.size(), "MARKER_EDGE_POSI_THRES_00=" + std::to_string(5 + step % 2));
    return text;
}

void BM_TeachMarkerEdit(benchmark::State& state, const char* image)
{
    Session& session = Opened();
    // Both texts are prepared ahead of the loop. Alternating them means that consecutive
    // iterations never submit the same recipe.
    const std::string texts[2] = {Edited(0), Edited(1)};
    int step = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(session.ReplaceRecipe(texts[step++ % 2]));
        benchmark::DoNotOptimize(session.Inspect(image));
    }
}
BENCHMARK_CAPTURE(BM_TeachMarkerEdit, model, "model")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TeachMarkerEdit, source, "0")->Unit(benchmark::kMillisecond);

void BM_TeachInspect(benchmark::State& state, const char* image)
{
    Session& session = Opened();
    for (auto _ : state) benchmark::DoNotOptimize(session.Inspect(image));
}
BENCHMARK_CAPTURE(BM_TeachInspect, model, "model")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TeachInspect, source, "0")->Unit(benchmark::kMillisecond);

void BM_TeachProfile(benchmark::State& state, const char* image)
{
    Session& session = Opened();
    // Both captures ask for the same marker, so they differ only in the image.
    for (auto _ : state) benchmark::DoNotOptimize(session.Profile(image, "1"));
}
BENCHMARK_CAPTURE(BM_TeachProfile, model, "model")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TeachProfile, source, "0")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
