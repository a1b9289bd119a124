#pragma once

#include <string>

#include "edgetriangle/recipe/KeyValueFile.h"
#include "edgetriangle/recipe/RecipeManager.h"

// The recipe list file and the recipe files it names. These functions let
// allocation failure through; the members of CRecipeManager catch it.
namespace edgetriangle::recipe {

// Replaces the manager's entries and recipes by those the list names, each
// entry whose recipe file reads (from the recipe folder); the others are
// dropped. False, with the manager unchanged, when the count is above
// kMaxStoredCount or the recipes together hold more than kMaxTotalRecords
// models, markers and formulas (refused before they are built).
bool ListFromStore(const CKeyValueFile& store, CRecipeManager& manager);

// The list file's entries in writing order (appended to `store`). False,
// with nothing appended, when there are more than kMaxStoredCount entries.
bool ListToStore(const CRecipeManager& manager, CKeyValueFile& store);

// False, with the manager unchanged, when the list file cannot be read.
bool ReadRecipeList(const std::string& listPath, CRecipeManager& manager);

// Writes the recipe file of every entry that has a recipe, then the list
// file. False when the list cannot be stored or a recipe file could not be
// written; the old list file then stays.
bool WriteRecipeList(const std::string& listPath, const CRecipeManager& manager);

// Removes entry and recipe `index` (each where it exists) and deletes the
// entry's recipe and model files unless a remaining entry names them.
void DeleteRecipeEntry(CRecipeManager& manager, unsigned int index);

}  // namespace edgetriangle::recipe
