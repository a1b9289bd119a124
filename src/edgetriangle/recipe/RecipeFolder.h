#pragma once

#include <string>
#include <string_view>

#include "edgetriangle/Export.h"

namespace edgetriangle::recipe {

// The folder of the recipe and model files named by a recipe list, ending
// in '/': $EDGETRIANGLE_RECIPE_DIR when set and not empty, otherwise
// /var/lib/edgetriangle/RecipeTriangle/. Read anew on every call.
EDGETRIANGLE_API std::string RecipeFolder();

// A name that can only mean a file directly inside the folder: not empty,
// not "." or "..", and without '/', '\' or NUL.
EDGETRIANGLE_API bool IsPlainFileName(std::string_view name) noexcept;

// The folder followed by the name; false, with `path` untouched, when the
// name is not plain.
EDGETRIANGLE_API bool RecipeFolderPath(std::string_view name, std::string& path);

}  // namespace edgetriangle::recipe
