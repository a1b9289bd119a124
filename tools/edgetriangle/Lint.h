#pragma once

#include <ostream>
#include <string>

namespace edgetriangle::tool {

struct LintOptions {
    std::string recipe;
    std::string model;
};

// Prints one finding per line ("LINE: message"); exit code 0 clean,
// 1 findings, 2 unreadable input.
int RunLint(const LintOptions& options, std::ostream& out);

}  // namespace edgetriangle::tool
