// Recipe file cost for a station-sized recipe (4 models, 200 markers,
// 10 formulas): the file operations as a host sees them, and the same work
// in memory, which shows what the flush to disk adds on writing.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "edgetriangle/recipe/KeyValueFile.h"
#include "edgetriangle/recipe/RecipeFile.h"
#include "edgetriangle/records/RecipeTriangle.h"

namespace {

using edgetriangle::recipe::CKeyValueFile;

// Positions, sigmas and lengths change with the index, so the markers differ from each other.
// Sigmas such as 1 + 1/7 have no short decimal form, which makes the number formatting do real
// work.
CRecipeTriangle StationRecipe()
{
    CRecipeTriangle recipe;
    for (int i = 0; i < 4; ++i) {
        CRecipeModel model;
        model.m_ScoreThres = 0.7 + 0.01 * i;
        recipe.AddRecipeModel(model);
    }
    for (int i = 0; i < 200; ++i) {
        CRecipeMarker marker;
        marker.m_RoiLeft = 10 * i;
        marker.m_RoiTop = 5 * i;
        marker.m_RoiWidth = 64;
        marker.m_RoiHeight = 32;
        marker.m_EdgeKernelSigma = 1.0 + i / 7.0;
        marker.m_Length = 123.456789 * i;
        recipe.AddRecipeMarker(marker);
    }
    for (int i = 0; i < 10; ++i) {
        CRecipeFormula formula;
        formula.m_ResultName = "distance_" + std::to_string(i);
        // For i = 0 this gives [%1_C]-[%2_C], for i = 9 [%10_C]-[%11_C], so the references stay
        // within the 200 markers.
        formula.m_Formulation = "[%" + std::to_string(i + 1) + "_C]-[%" + std::to_string(i + 2) + "_C]";
        recipe.AddRecipeFormula(formula);
    }
    return recipe;
}

// A folder under $TMPDIR (or /tmp): a real file system, so the writes pay
// for their flush as they would on a station.
struct Folder {
    std::string path;
    Folder()
    {
        const char* base = std::getenv("TMPDIR");
        // An unset and an empty TMPDIR both fall back to /tmp.
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/bench_recipe-XXXXXX";
        // mkdtemp replaces the six X in place, so it needs the string's writable buffer, and
        // pattern then holds the real path. If no folder can be made, the program ends here.
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        path = pattern;
    }
    ~Folder()
    {
        // The overload with an error code does not throw when a file cannot be removed, which
        // matters in a destructor.
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
};

void BM_WriteRecipe(benchmark::State& state)
{
    // Declared first and so destroyed last, after the benchmark is done with the file. Each
    // iteration writes to the same path, so all but the first meet an existing file.
    const Folder folder;
    const CRecipeTriangle recipe = StationRecipe();
    const std::string path = folder.path + "/station.rcp";
    for (auto _ : state) {
        if (recipe.WriteRecipe(path) != 1) state.SkipWithError("write failed");
    }
}

void BM_ReadRecipe(benchmark::State& state)
{
    const Folder folder;
    const std::string path = folder.path + "/station.rcp";
    // The file is written once, untimed, and read back in every iteration into the same recipe
    // object.
    if (StationRecipe().WriteRecipe(path) != 1) state.SkipWithError("write failed");
    CRecipeTriangle recipe;
    for (auto _ : state) {
        if (recipe.ReadRecipe(path) != 1) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(recipe.m_RecipeMarker.data());
    }
}

void BM_FormatRecipe(benchmark::State& state)
{
    const CRecipeTriangle recipe = StationRecipe();
    std::string text;
    for (auto _ : state) {
        // A new store per iteration, so filling it is timed together with the formatting; the text
        // string is kept from one iteration to the next.
        CKeyValueFile store;
        edgetriangle::recipe::RecipeToStore(recipe, store);
        store.Format(text);
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}

void BM_ParseRecipe(benchmark::State& state)
{
    // The input comes from the same writer that BM_FormatRecipe times, so the parser sees the text
    // of a real recipe file without touching the disk.
    CKeyValueFile written;
    edgetriangle::recipe::RecipeToStore(StationRecipe(), written);
    std::string text;
    written.Format(text);
    CRecipeTriangle recipe;
    for (auto _ : state) {
        CKeyValueFile store;
        store.ReadText(text);
        edgetriangle::recipe::RecipeFromStore(store, recipe);
        benchmark::DoNotOptimize(recipe.m_RecipeMarker.data());
    }
}

}  // namespace

BENCHMARK(BM_WriteRecipe)->Name("BM_WriteRecipe/200markers")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadRecipe)->Name("BM_ReadRecipe/200markers")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FormatRecipe)->Name("BM_FormatRecipe/200markers")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseRecipe)->Name("BM_ParseRecipe/200markers")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
