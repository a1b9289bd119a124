#pragma once

#include <string>
#include <string_view>

#include "edgetriangle/recipe/KeyValueFile.h"
#include "edgetriangle/recipe/RecipeText.h"
#include "edgetriangle/records/RecipeTriangle.h"

namespace edgetriangle::recipe {

// Fills `recipe` (emptied first) from the entries of a recipe file: missing
// keys take the file defaults, negative counts read as 0. False, with the
// recipe left empty, when a count is above kMaxStoredCount.
bool RecipeFromStore(const CKeyValueFile& store, CRecipeTriangle& recipe);

enum class RecipeRead { Done, Refused, OverBudget };

// What RecipeRecordCount gives for a store that the read refuses.
inline constexpr long long kRefusedCount = -1;

// The models, markers and formulas RecipeFromStore would build from the
// store, or kRefusedCount when it would refuse the store.
long long RecipeRecordCount(const CKeyValueFile& store);

// The same within a budget of records, which the read takes its records
// from: OverBudget, recipe empty and budget untouched, when they exceed it.
RecipeRead RecipeFromStore(const CKeyValueFile& store, CRecipeTriangle& recipe, long long& budget);

// The entries of the recipe's file in writing order (appended to `store`).
// False, with nothing appended, when a list is longer than kMaxStoredCount.
bool RecipeToStore(const CRecipeTriangle& recipe, CKeyValueFile& store);

// The file operations behind ReadRecipe and WriteRecipe; they let
// allocation failure through to the caller.
bool ReadRecipeFile(const std::string& path, CRecipeTriangle& recipe);
RecipeRead ReadRecipeFile(const std::string& path, CRecipeTriangle& recipe, long long& budget);
bool WriteRecipeFile(const std::string& path, const CRecipeTriangle& recipe);

}  // namespace edgetriangle::recipe
