#pragma once

#include <string>

#include "edgetriangle/recipe/KeyValueFile.h"
#include "edgetriangle/records/RecipeTriangle.h"

namespace edgetriangle::recipe {

// Counts of models, markers, formulas and list entries beyond this are not
// read (the read fails) and not written.
inline constexpr long long kMaxStoredCount = 100000;

// "%02d": two digits up to 99, all digits beyond.
std::string IndexSuffix(std::size_t index);

// Fills `recipe` (emptied first) from the entries of a recipe file: missing
// keys take the file defaults, negative counts read as 0. False, with the
// recipe left empty, when a count is above kMaxStoredCount.
bool RecipeFromStore(const CKeyValueFile& store, CRecipeTriangle& recipe);

// The entries of the recipe's file in writing order (appended to `store`).
// False, with nothing appended, when a list is longer than kMaxStoredCount.
bool RecipeToStore(const CRecipeTriangle& recipe, CKeyValueFile& store);

// The file operations behind ReadRecipe and WriteRecipe; they let
// allocation failure through to the caller.
bool ReadRecipeFile(const std::string& path, CRecipeTriangle& recipe);
bool WriteRecipeFile(const std::string& path, const CRecipeTriangle& recipe);

}  // namespace edgetriangle::recipe
