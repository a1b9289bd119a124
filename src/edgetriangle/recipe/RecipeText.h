#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "edgetriangle/Export.h"
#include "edgetriangle/records/RecipeTriangle.h"

// A recipe file's text and the rules of its keys and numbers, for tools that
// read, check or write recipes without the file system.
namespace edgetriangle::recipe {

// Counts of models, markers, formulas and list entries beyond this are not
// read (the read fails) and not written.
inline constexpr long long kMaxStoredCount = 100000;

// Models, markers and formulas together that one read may build: a recipe
// file, or every recipe of a recipe list. A read that would build more
// fails before it allocates them.
inline constexpr long long kMaxTotalRecords = 1000000;

// The index of a numbered key ("%02d"): two digits up to 99, all digits
// beyond.
EDGETRIANGLE_API std::string IndexSuffix(std::size_t index);

// Reads the text of a recipe file as ReadRecipe reads the file. False, with
// the recipe left empty, when a count is above kMaxStoredCount or memory
// runs out.
EDGETRIANGLE_API bool RecipeFromText(std::string_view text, CRecipeTriangle& recipe) noexcept;
// The bytes WriteRecipe would store. False when a list is too long to be
// stored, a text cannot stand in a line (line feed, carriage return, NUL)
// or memory runs out.
EDGETRIANGLE_API bool RecipeToText(const CRecipeTriangle& recipe, std::string& text) noexcept;

// Numbers as the reader converts them, in the "C" locale: integers like
// atoi (saturating where atoi is undefined), reals like strtod (`consumed`
// receives the characters used; 0.0 and 0 when memory runs out).
EDGETRIANGLE_API int ParseRecipeInteger(std::string_view text) noexcept;
// The integer value of a numbered key: every grave accent deleted ("1`024"
// is 1024), then as above.
EDGETRIANGLE_API int ParseFieldInt(std::string_view text);
EDGETRIANGLE_API double ParseRecipeReal(std::string_view text, std::size_t* consumed = nullptr) noexcept;
// A real as the writer stores it: "%.8lf".
EDGETRIANGLE_API std::string FormatRecipeReal(double value);

}  // namespace edgetriangle::recipe
