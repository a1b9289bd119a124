#pragma once

#include <ostream>
#include <string>
#include <vector>

class CQelImageData;
class CRecipeTriangle;

namespace edgetriangle::tool {

struct LintFinding {
    int line;  // from 1; 0 belongs to no line
    std::string message;
};

// The findings for a recipe's lines, in line order, control bytes replaced.
// `model` may be empty (no region checks); `read` is what the library read
// from the lines, or null when it refused them.
std::vector<LintFinding> LintLines(const std::vector<std::string>& text, const CQelImageData& model,
                                   const CRecipeTriangle* read);

struct LintOptions {
    std::string recipe;
    std::string model;
};

// Prints one finding per line ("LINE: message"); exit code 0 clean,
// 1 findings, 2 unreadable input.
int RunLint(const LintOptions& options, std::ostream& out);

}  // namespace edgetriangle::tool
