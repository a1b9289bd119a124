/*
 * Builds paths in the recipe folder, joining only names that cannot lead to another directory.
 */
#include "edgetriangle/recipe/RecipeFolder.h"

#include <cstdlib>

namespace edgetriangle::recipe {

std::string RecipeFolder()
{
    const char* folder = std::getenv("EDGETRIANGLE_RECIPE_DIR");
    if (folder == nullptr || *folder == '\0') return "/var/lib/edgetriangle/RecipeTriangle/";
    std::string path(folder);
    // The empty value was handled above, so back() has a character to read; the added slash lets
    // names be appended directly.
    if (path.back() != '/') path += '/';
    return path;
}

bool IsPlainFileName(std::string_view name) noexcept
{
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

bool RecipeFolderPath(std::string_view name, std::string& path)
{
    if (!IsPlainFileName(name)) return false;
    path = RecipeFolder();
    path += name;
    return true;
}

}  // namespace edgetriangle::recipe
