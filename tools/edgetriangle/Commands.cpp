#include "Commands.h"
#include "FormulaSyntax.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <set>
#include <thread>
#include <unistd.h>

#include <edgetriangle/EdgeTriangle.h>

#include "results/Batch.h"
#include "results/ImageFileProblem.h"
#include "Overlay.h"
#include "RecipeRefusal.h"
#include "results/MapOntoPlane.h"
#include "results/ResultOutput.h"

namespace edgetriangle::tool {
namespace fs = std::filesystem;

namespace {

// Goes by the extension alone, whatever the case of its letters, and does not look at the content.
// It filters folder listings only: a file the user names directly is passed on whatever it is
// called.
bool IsImageName(const fs::path& path)
{
    std::string ext = path.extension().string();
    // The lambda takes an unsigned char because tolower is undefined for negative values, which a
    // plain char can hold for bytes above 127.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".png" || ext == ".pgm" || ext == ".ppm" || ext == ".pnm" || ext == ".bmp";
}

}  // namespace

// Appends to `sources` without clearing it, so after a false return it may already hold the images
// of earlier entries. A source given twice stays in twice.
bool ExpandSources(const std::vector<std::string>& given, std::vector<std::string>& sources)
{
    for (const std::string& entry : given) {
        std::error_code error;
        // A path that is missing or cannot be queried is no directory either, so it passes through
        // as a file and its failure is reported when the image is loaded.
        if (!fs::is_directory(entry, error)) {
            sources.push_back(entry);
            continue;
        }
        std::vector<std::string> found;
        // The error_code overloads keep the listing from throwing. A failed increment also ends
        // the loop, so `error` must be checked afterwards to tell a broken listing from a complete
        // one. `kind` is separate so that a single entry that cannot be queried is skipped without
        // ending the listing.
        for (fs::directory_iterator it(entry, error), end; !error && it != end; it.increment(error)) {
            std::error_code kind;
            if (it->is_regular_file(kind) && IsImageName(it->path())) found.push_back(it->path().string());
        }
        if (error) {
            std::cerr << "edgetriangle: " << entry << ": cannot list the folder: " << error.message() << "\n";
            return false;
        }
        if (found.empty()) {
            std::cerr << "edgetriangle: " << entry << ": no PGM/PPM, PNG or BMP images in the folder\n";
            return false;
        }
        // A directory iterator gives no particular order. Sorting makes the report order, and the
        // position numbers in overlay names, the same on every run; the order of the given entries
        // themselves is kept.
        std::sort(found.begin(), found.end());
        sources.insert(sources.end(), found.begin(), found.end());
    }
    return true;
}

namespace {

// A narrower list than IsImageName: .pgm and .pnm can be read as sources but are not accepted as
// names for a coloured overlay.
bool IsOverlayName(const std::string& path)
{
    std::string ext = fs::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".png" || ext == ".ppm" || ext == ".bmp";
}

// One overlay per source. In a folder they are named after the source; a
// name that two sources share, or that would replace a source, gets the
// source's position in the input as well.
std::vector<std::string> OverlayPaths(const InspectOptions& options, const std::vector<std::string>& sources)
{
    // One empty string per source keeps the result indexable by source position; the draw callback
    // takes an empty path to mean no overlay.
    if (options.overlay.empty()) return std::vector<std::string>(sources.size());
    if (sources.size() == 1) return {options.overlay};
    // `taken` holds the sources and `used` the overlay paths already handed out. Both store
    // absolute, normalised paths, so "a/../x.png" and "x.png" compare as the same file.
    std::set<std::string> taken;
    for (const std::string& source : sources) taken.insert(fs::absolute(source).lexically_normal().string());
    std::vector<std::string> paths;
    std::set<std::string> used;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const std::string stem = fs::path(sources[i]).stem().string();
        fs::path path = fs::path(options.overlay) / (stem + ".png");
        auto clash = [&](const fs::path& p) {
            const std::string key = fs::absolute(p).lexically_normal().string();
            return taken.count(key) || used.count(key);
        };
        // The position counts from 1: sources a/x.bmp and b/x.bmp with the overlay folder "out"
        // give out/x.png and out/x-2.png.
        if (clash(path)) path = fs::path(options.overlay) / (stem + "-" + std::to_string(i + 1) + ".png");
        used.insert(fs::absolute(path).lexically_normal().string());
        paths.push_back(path.string());
    }
    return paths;
}

// Meant to be called after a write has failed. It looks for a cause from the outside in: the
// target is a folder, its parent is missing, the parent is not writable, the existing file is not
// writable. The last text remains when none of these applies.
std::string WriteProblem(const std::string& path)
{
    std::error_code error;
    if (fs::is_directory(path, error)) return "is a folder, not a file";
    // A bare name such as "out.png" has an empty parent path, which stands for the current folder.
    const fs::path folder = fs::path(path).parent_path().empty() ? fs::path(".") : fs::path(path).parent_path();
    if (!fs::is_directory(folder, error)) return "no folder " + folder.string();
    if (access(folder.c_str(), W_OK) != 0) return std::strerror(errno);
    if (fs::exists(path, error) && access(path.c_str(), W_OK) != 0) return std::strerror(errno);
    return "the picture cannot be encoded or written";
}

// A cause found in the file system comes first; `otherwise` covers a file that can be opened but
// whose content was refused.
std::string ReadProblem(const std::string& path, const char* otherwise)
{
    const std::string problem = FileProblem(path);
    return problem.empty() ? otherwise : problem;
}

}  // namespace

int RunInspect(const InspectOptions& options)
{
    CRecipeTriangle recipe;
    if (!recipe.ReadRecipe(options.recipe)) {
        std::cerr << "edgetriangle: " << options.recipe << ": cannot read the recipe: "
                  << ReadProblem(options.recipe, "a count above 100000, or out of memory") << "\n";
        return 2;
    }
    if (!options.force) {
        std::string reason;
        std::vector<LintFinding> findings;
        if (RecipeFileRefusal(options.recipe, recipe, reason, findings) && !reason.empty()) {
            for (const LintFinding& finding : findings)
                std::cerr << options.recipe << ":" << (finding.line > 0 ? std::to_string(finding.line) + ":" : "")
                          << " " << finding.message << "\n";
            std::cerr << "edgetriangle: " << options.recipe << ": refused before any image: " << reason
                      << " (--force runs it anyway)\n";
            return 2;
        }
    }
    CQelImageData model;
    if (!model.LoadImageA(options.model)) {
        std::cerr << "edgetriangle: " << options.model << ": cannot read the model image: "
                  << ImageFileProblem(options.model) << "\n";
        return 2;
    }
    CCalibration calibration;
    const bool plane = !options.calibration.empty();
    if (plane) {
        std::string problem;
        if (!calibration.Load(options.calibration, problem)) {
            std::cerr << "edgetriangle: " << options.calibration << ": cannot read the calibration: " << problem << "\n";
            return 2;
        }
    }
    std::vector<std::string> sources;
    if (!ExpandSources(options.sources, sources)) return 2;
    const bool several = sources.size() > 1;
    if (!options.overlay.empty()) {
        std::error_code error;
        if (several) {
            if (IsOverlayName(options.overlay) && !fs::is_directory(options.overlay, error)) {
                std::cerr << "edgetriangle: " << options.overlay
                          << ": with several sources --overlay names a folder (one picture per source)\n";
                return 2;
            }
            fs::create_directories(options.overlay, error);
            if (error || !fs::is_directory(options.overlay, error)) {
                std::cerr << "edgetriangle: " << options.overlay << ": cannot create the overlay folder"
                          << (error ? ": " + error.message() : std::string()) << "\n";
                return 2;
            }
        } else {
            const fs::path folder = fs::path(options.overlay).parent_path();
            if (!IsOverlayName(options.overlay)) {
                std::cerr << "edgetriangle: " << options.overlay
                          << ": the overlay is a PNG, PPM or BMP picture: name it .png, .ppm or .bmp\n";
                return 2;
            }
            if (!folder.empty() && !fs::is_directory(folder, error)) {
                std::cerr << "edgetriangle: " << options.overlay << ": cannot write the overlay: no folder "
                          << folder.string() << "\n";
                return 2;
            }
        }
    }

    const std::vector<std::string> overlays = OverlayPaths(options, sources);
    const AfterInspection draw = [&](std::size_t index, const CQelImageData& source, Inspection& inspection) {
        if (plane && !MapOntoPlane(calibration, options.calibration, recipe, source, inspection)) return;
        if (overlays[index].empty()) return;
        if (!DrawOverlay(source, recipe, inspection, overlays[index]))
            inspection.overlayError = overlays[index] + ": cannot write the overlay: " + WriteProblem(overlays[index]);
    };

    int exitCode = 0;
    bool first = true;
    if (options.format == "csv") WriteCsvHeader(std::cout, plane);
    const Report report = [&](const Inspection& inspection) {
        if (options.format == "json") {
            std::cout << JsonLine(ToJson(recipe, inspection)) << "\n";
        } else if (options.format == "csv") {
            WriteCsvRows(std::cout, recipe, inspection, plane);
        } else {
            if (!first) std::cout << "\n";
            WriteTable(std::cout, recipe, inspection);
        }
        first = false;
        if (!inspection.error.empty()) {
            std::cerr << "edgetriangle: " << inspection.source << ": " << inspection.error << "\n";
            exitCode = 2;
        } else if (!inspection.overlayError.empty()) {
            std::cerr << "edgetriangle: " << inspection.overlayError << "\n";
            exitCode = 2;
        } else if (!inspection.ok() && exitCode == 0) {
            exitCode = 1;
        }
    };
    // Every thread holds an engine and a copy of the model: more threads than
    // this only cost memory.
    constexpr unsigned kMaxJobs = 256;
    const unsigned jobs =
        std::min(kMaxJobs, options.jobs ? options.jobs : std::max(1u, std::thread::hardware_concurrency()));
    InspectAll(model, recipe, sources, jobs, draw, report);
    return exitCode;
}

// Checks in two stages, references first and then the expression around them. The readable form is
// printed before the verdict, so the user sees it in both cases.
int RunCheck(const std::string& recipePath, const std::string& formulation)
{
    CRecipeTriangle recipe;
    if (!recipe.ReadRecipe(recipePath)) {
        std::cerr << "edgetriangle: " << recipePath << ": cannot read the recipe: "
                  << ReadProblem(recipePath, "a count above 100000, or out of memory") << "\n";
        return 2;
    }
    CString readable;
    const int ok = CEdgeTriangle::CheckFormulationString(formulation, readable, &recipe);
    std::cout << readable << "\n";
    if (!ok) {
        std::cerr << "edgetriangle: a reference is malformed or names no marker of the recipe ("
                  << recipe.GetRecipeMarkerCount() << (recipe.GetRecipeMarkerCount() == 1 ? " marker)\n" : " markers)\n");
        return 1;
    }
    // Only meaningful once the references have passed, because ExpressionProblem returns an empty
    // text for a malformed one.
    const std::string problem = ExpressionProblem(formulation, recipe.GetRecipeMarkerCount());
    if (!problem.empty()) std::cerr << "edgetriangle: " << problem << ": the formula will fail with -11\n";
    return problem.empty() ? 0 : 1;
}

int RunRecipes(const std::string& list)
{
    CRecipeManager manager;
    if (!manager.ReadRecipeInfo(list)) {
        std::cerr << "edgetriangle: " << list << ": cannot read the recipe list: "
                  << ReadProblem(list, "a count above 100000, more than 1000000 models, markers and formulas over all its recipes, or out of memory") << "\n";
        return 2;
    }
    const std::string folder = recipe::RecipeFolder();
    std::cout << "recipes of " << list << " (recipe and model files in " << folder << ")\n";
    std::cout << "  #  name                 recipe file          model file           models markers formulas\n";
    for (unsigned i = 0; i < manager.GetRecipeInfoCount(); ++i) {
        const CRecipeInfo& info = *manager.GetRecipeInfo(i);
        const CRecipeTriangle* recipe = manager.GetRecipeTriangle(i);
        std::string modelPath;
        std::error_code error;
        const bool model = recipe::RecipeFolderPath(info.m_ModelFile, modelPath) && fs::is_regular_file(modelPath, error);
        char line[512];
        std::snprintf(line, sizeof line, "  %-2u %-20s %-20s %-20s %6u %7u %8u%s\n", i + 1,
                      info.m_RecipeName.c_str(), info.m_RecipeFile.c_str(), info.m_ModelFile.c_str(),
                      recipe ? recipe->GetRecipeModelCount() : 0u, recipe ? recipe->GetRecipeMarkerCount() : 0u,
                      recipe ? recipe->GetRecipeFormulaCount() : 0u, model ? "" : "  (no model file)");
        std::cout << line;
    }

    // The library drops an entry whose recipe file does not read, without a
    // word: say which and why, by the same rules.
    std::vector<recipe::RecipeListEntry> entries;
    recipe::ReadRecipeListEntries(list, entries);
    if (entries.empty()) std::cout << "(no entries: RECIPE_COUNT is missing or 0)\n";
    int dropped = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const recipe::RecipeListEntry& entry = entries[i];
        std::string path, reason;
        CRecipeTriangle probe;
        if (!entry.hasRecipeFile) reason = "RECIPE_RECIPE_FILE_" + recipe::IndexSuffix(i) + " is missing";
        else if (!recipe::RecipeFolderPath(entry.recipeFile, path)) reason = "'" + entry.recipeFile + "' is not a plain file name";
        else if (!probe.ReadRecipe(path)) reason = path + ": " + ReadProblem(path, "a count above 100000");
        if (reason.empty()) continue;
        ++dropped;
        std::cout << "dropped entry " << i + 1 << " (" << entry.name << "): " << reason << "\n";
    }
    return dropped ? 1 : 0;
}

}  // namespace edgetriangle::tool
