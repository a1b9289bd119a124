#pragma once

#include <string>
#include <vector>

#include "Lint.h"

class CRecipeTriangle;

namespace edgetriangle::tool {

// A recipe file that the library reads but that would fail every image
// before one is measured: it holds no model (every image -6), or lines that
// are not KEY=VALUE (random bytes, a file of another kind). `text` is the
// file's lines, `read` what the library read from them. Empty when the
// recipe may run, which a recipe with unknown extra keys may; otherwise the
// reason, with lint's findings in `findings`.
std::string RecipeRefusal(const std::vector<std::string>& text, const CRecipeTriangle& read,
                          std::vector<LintFinding>& findings);

// The same for a recipe file by its path; false when its lines cannot be read.
bool RecipeFileRefusal(const std::string& path, const CRecipeTriangle& read, std::string& reason,
                       std::vector<LintFinding>& findings);

}  // namespace edgetriangle::tool
