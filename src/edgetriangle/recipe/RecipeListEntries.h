#pragma once

#include <vector>

#include "edgetriangle/Export.h"
#include "edgetriangle/framework/CString.h"

namespace edgetriangle::recipe {

// One entry of a recipe list file, as the file names it.
struct RecipeListEntry {
    CString name;
    CString recipeFile;
    bool hasRecipeFile = false;  // false: its RECIPE_RECIPE_FILE_ key is missing
};

// Every entry a recipe list file counts, those that CRecipeManager drops
// (their recipe file does not read) included. False, with `entries` empty,
// when the file cannot be read, its count is above 100000 or memory runs
// out.
EDGETRIANGLE_API bool ReadRecipeListEntries(const CString& listPath, std::vector<RecipeListEntry>& entries) noexcept;

}  // namespace edgetriangle::recipe
