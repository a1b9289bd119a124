// Recipe list reading must accept any bytes, use only plain names inside the
// recipe folder, and round-trip whatever it reads through writing.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "edgetriangle/recipe/KeyValueFile.h"
#include "edgetriangle/recipe/RecipeFolder.h"
#include "edgetriangle/recipe/RecipeList.h"
#include "recipe_fuzz_compare.h"
#include "recipe_fuzz_folder.h"

namespace {

using edgetriangle::recipe::CKeyValueFile;
using recipefuzz::Check;
using recipefuzz::ReadBytes;

// Collects the bare entry names directly under dir, subfolders included and without descending
// into them. The set drops the unspecified order of directory iteration, so two snapshots can be
// compared with ==.
std::set<std::string> Listing(const std::string& dir)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

// A recipe folder holding a few recipes, and a folder for the list files.
struct Workspace {
    // Must stay ahead of dir: members are built in declaration order, and dir is initialised from
    // this folder's path.
    recipefuzz::ScratchFolder scratch{"fuzz_recipe_list"};
    std::string dir = scratch.path;
    std::string recipes;
    std::set<std::string> recipeFiles;
    Workspace()
    {
        // The trailing slash matters because file names are appended directly, as in recipes +
        // "b.rcp".
        recipes = dir + "/recipes/";
        std::filesystem::create_directory(recipes);
        // The last argument replaces a value inherited from the environment, so a run does not
        // depend on the caller's setup.
        setenv("EDGETRIANGLE_RECIPE_DIR", recipes.c_str(), 1);

        CRecipeTriangle models;
        models.AddRecipeModel(CRecipeModel());
        CRecipeTriangle markers;
        markers.AddRecipeMarker(CRecipeMarker());
        markers.AddRecipeMarker(CRecipeMarker());
        CRecipeTriangle formulas;
        CRecipeFormula formula;
        formula.m_ResultName = "d";
        formula.m_Formulation = "[%1_C]-[%2_C]";
        formulas.AddRecipeFormula(formula);
        // The names cover no extension, an extension, a space and an empty recipe. A failed write
        // aborts here, since the checks on inputs would mean little with a recipe absent.
        if (models.WriteRecipe(recipes + "a") != 1 || markers.WriteRecipe(recipes + "b.rcp") != 1 ||
            formulas.WriteRecipe(recipes + "c d") != 1 || CRecipeTriangle().WriteRecipe(recipes + "empty") != 1) {
            std::abort();
        }
        std::filesystem::create_directory(recipes + "folder");
        // Taken after the last setup step, so a later difference in names comes from handling an
        // input.
        recipeFiles = Listing(recipes);
    }
};

const Workspace& Space()
{
    static const Workspace workspace;
    return workspace;
}

// Tells whether a refused list write can be explained by a text holding a line break or NUL, in an
// entry or in the formulas of a recipe.
bool EntriesStorable(const CRecipeManager& manager)
{
    for (const CRecipeInfo& entry : manager.m_RecipeInfo) {
        if (!recipefuzz::Storable(entry.m_RecipeName) || !recipefuzz::Storable(entry.m_RecipeFile) ||
            !recipefuzz::Storable(entry.m_ModelFile)) {
            return false;
        }
    }
    for (const CRecipeTriangle& recipe : manager.m_RecipeTriangle) {
        if (!recipefuzz::RecipeTextsStorable(recipe)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Space();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Workspace& space = Space();
    CKeyValueFile store;
    store.ReadText(std::string_view(reinterpret_cast<const char*>(data), size));

    CRecipeManager first;
    // A marker value: a rejected store must leave the manager as it was, and this shows whether
    // the path was touched.
    first.m_RecipePath = "untouched";
    if (!edgetriangle::recipe::ListFromStore(store, first)) {
        Check(first.m_RecipePath == "untouched" && first.GetRecipeInfoCount() == 0);
        return 0;
    }
    // The two vectors run in parallel, and the comparison loop below uses one index for both.
    Check(first.GetRecipeInfoCount() == first.GetRecipeTriangleCount());
    for (const CRecipeInfo& entry : first.m_RecipeInfo) {
        Check(edgetriangle::recipe::IsPlainFileName(entry.m_RecipeFile));
        Check(space.recipeFiles.count(entry.m_RecipeFile) == 1);
        Check(entry.m_Reserved.empty());
    }
    if (first.GetRecipeInfoCount() > 500) return 0;

    const std::string one = space.dir + "/one.ini";
    const std::string two = space.dir + "/two.ini";
    // The file may still hold the list of an earlier input, or be absent and read as empty. A
    // refused write must leave exactly that.
    const std::string before = ReadBytes(one);
    if (first.WriteRecipeInfo(one) != 1) {
        Check(!EntriesStorable(first));
        Check(ReadBytes(one) == before);
        Check(Listing(space.recipes) == space.recipeFiles);
        return 0;
    }
    Check(Listing(space.recipes) == space.recipeFiles);

    CRecipeManager second;
    Check(second.ReadRecipeInfo(one) == 1);
    Check(second.GetRecipeInfoCount() == first.GetRecipeInfoCount());
    Check(second.GetRecipeTriangleCount() == first.GetRecipeTriangleCount());
    for (std::size_t i = 0; i < first.m_RecipeInfo.size(); ++i) {
        const CRecipeInfo& a = first.m_RecipeInfo[i];
        const CRecipeInfo& b = second.m_RecipeInfo[i];
        Check(a.m_RecipeName == b.m_RecipeName && a.m_RecipeFile == b.m_RecipeFile && a.m_ModelFile == b.m_ModelFile);
        Check(recipefuzz::SameRecipe(first.m_RecipeTriangle[i], second.m_RecipeTriangle[i]));
    }
    // Writing what was read back must reproduce the first file byte for byte, so nothing shifts
    // over repeated saves.
    Check(second.WriteRecipeInfo(two) == 1);
    Check(ReadBytes(one) == ReadBytes(two));
    return 0;
}
