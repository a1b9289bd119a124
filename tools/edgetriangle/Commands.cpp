#include "Commands.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <thread>
#include <unistd.h>

#include <edgetriangle/EdgeTriangle.h>

#include "Inspection.h"
#include "Overlay.h"
#include "ResultOutput.h"

namespace edgetriangle::tool {
namespace fs = std::filesystem;

std::string FileProblem(const std::string& path)
{
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error || !fs::exists(status)) return "no such file";
    if (fs::is_directory(status)) return "is a folder, not a file";
    if (access(path.c_str(), R_OK) != 0) return std::strerror(errno);
    return "";
}

namespace {

bool IsImageName(const fs::path& path)
{
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".png" || ext == ".pgm" || ext == ".ppm" || ext == ".pnm" || ext == ".bmp";
}

bool ExpandSources(const std::vector<std::string>& given, std::vector<std::string>& sources)
{
    for (const std::string& entry : given) {
        std::error_code error;
        if (fs::is_directory(entry, error)) {
            std::vector<std::string> found;
            for (const auto& item : fs::directory_iterator(entry, error))
                if (item.is_regular_file(error) && IsImageName(item.path())) found.push_back(item.path().string());
            if (error) {
                std::cerr << "edgetriangle: " << entry << ": cannot list the folder: " << error.message() << "\n";
                return false;
            }
            std::sort(found.begin(), found.end());
            sources.insert(sources.end(), found.begin(), found.end());
        } else {
            sources.push_back(entry);
        }
    }
    return true;
}

std::string OverlayPath(const InspectOptions& options, const std::string& source, bool several)
{
    if (!several) return options.overlay;
    return (fs::path(options.overlay) / (fs::path(source).stem().string() + ".png")).string();
}

}  // namespace

int RunInspect(const InspectOptions& options)
{
    CRecipeTriangle recipe;
    if (!recipe.ReadRecipe(options.recipe)) {
        const std::string problem = FileProblem(options.recipe);
        std::cerr << "edgetriangle: " << options.recipe << ": cannot read the recipe: "
                  << (problem.empty() ? "a count above 100000" : problem) << "\n";
        return 2;
    }
    CQelImageData model;
    if (!model.LoadImageA(options.model)) {
        const std::string problem = FileProblem(options.model);
        std::cerr << "edgetriangle: " << options.model << ": cannot read the model image: "
                  << (problem.empty() ? "not a readable PGM/PPM, PNG or BMP image" : problem) << "\n";
        return 2;
    }
    std::vector<std::string> sources;
    if (!ExpandSources(options.sources, sources)) return 2;
    if (sources.empty()) {
        std::cerr << "edgetriangle: no source images found\n";
        return 2;
    }
    const bool several = sources.size() > 1;
    if (!options.overlay.empty() && several) {
        std::error_code error;
        fs::create_directories(options.overlay, error);
        if (error) {
            std::cerr << "edgetriangle: " << options.overlay << ": cannot create the overlay folder: "
                      << error.message() << "\n";
            return 2;
        }
    }

    const unsigned jobs = options.jobs ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
    const std::vector<Inspection> inspections = InspectAll(model, recipe, sources, jobs);

    int exitCode = 0;
    if (options.format == "csv") WriteCsvHeader(std::cout);
    for (std::size_t i = 0; i < inspections.size(); ++i) {
        const Inspection& inspection = inspections[i];
        if (options.format == "json") {
            std::cout << ToJson(inspection).dump() << "\n";
        } else if (options.format == "csv") {
            WriteCsvRows(std::cout, inspection);
        } else {
            if (i > 0) std::cout << "\n";
            WriteTable(std::cout, inspection);
        }
        if (!inspection.error.empty()) {
            std::cerr << "edgetriangle: " << inspection.source << ": " << inspection.error << "\n";
            exitCode = 2;
            continue;
        }
        if (!inspection.ok() && exitCode == 0) exitCode = 1;
        if (!options.overlay.empty()) {
            CQelImageData source;
            const std::string path = OverlayPath(options, inspection.source, several);
            if (!source.LoadImageA(inspection.source) || !DrawOverlay(source, recipe, inspection, path)) {
                std::cerr << "edgetriangle: " << path << ": cannot write the overlay\n";
                exitCode = 2;
            }
        }
    }
    return exitCode;
}

int RunCheck(const std::string& recipePath, const std::string& formulation)
{
    CRecipeTriangle recipe;
    if (!recipe.ReadRecipe(recipePath)) {
        std::cerr << "edgetriangle: " << recipePath << ": cannot read the recipe: "
                  << FileProblem(recipePath) << "\n";
        return 2;
    }
    CString readable;
    const int ok = CEdgeTriangle::CheckFormulationString(formulation, readable, &recipe);
    std::cout << readable << "\n";
    if (!ok) std::cerr << "edgetriangle: a reference is malformed or names no marker of the recipe ("
                       << recipe.GetRecipeMarkerCount() << " markers)\n";
    return ok ? 0 : 1;
}

int RunRecipes(const std::string& list)
{
    CRecipeManager manager;
    if (!manager.ReadRecipeInfo(list)) {
        std::cerr << "edgetriangle: " << list << ": cannot read the recipe list: " << FileProblem(list)
                  << "\n";
        return 2;
    }
    std::cout << "recipes of " << list << " (recipe folder: "
              << (std::getenv("EDGETRIANGLE_RECIPE_DIR") && *std::getenv("EDGETRIANGLE_RECIPE_DIR")
                      ? std::getenv("EDGETRIANGLE_RECIPE_DIR")
                      : "/var/lib/edgetriangle/RecipeTriangle/")
              << ")\n";
    std::cout << "  #  name                 recipe file          model file           models markers formulas\n";
    for (unsigned i = 0; i < manager.GetRecipeInfoCount(); ++i) {
        const CRecipeInfo& info = *manager.GetRecipeInfo(i);
        const CRecipeTriangle* recipe = manager.GetRecipeTriangle(i);
        char line[512];
        std::snprintf(line, sizeof line, "  %-2u %-20s %-20s %-20s %6u %7u %8u\n", i + 1,
                      info.m_RecipeName.c_str(), info.m_RecipeFile.c_str(), info.m_ModelFile.c_str(),
                      recipe ? recipe->GetRecipeModelCount() : 0u, recipe ? recipe->GetRecipeMarkerCount() : 0u,
                      recipe ? recipe->GetRecipeFormulaCount() : 0u);
        std::cout << line;
    }
    return 0;
}

}  // namespace edgetriangle::tool
