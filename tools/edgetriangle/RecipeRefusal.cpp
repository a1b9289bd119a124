#include "RecipeRefusal.h"

#include <edgetriangle/EdgeTriangle.h>

namespace edgetriangle::tool {

std::string RecipeRefusal(const std::vector<std::string>& text, const CRecipeTriangle& read,
                          std::vector<LintFinding>& findings)
{
    findings.clear();
    std::size_t unreadable = 0, first = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool blank = text[i].find_first_not_of(" \t\r") == std::string::npos;
        const std::size_t equals = text[i].find('=');
        if (blank || (equals != std::string::npos && equals > 0)) continue;
        if (unreadable++ == 0) first = i + 1;
    }
    std::string reason;
    if (read.GetRecipeModelCount() == 0)
        reason = "it holds no model (MODEL_COUNT is missing or 0), so every image would fail with -6";
    if (unreadable)
        reason += std::string(reason.empty() ? "" : "; ") + std::to_string(unreadable) +
                  (unreadable == 1 ? " line is" : " lines are") + " not KEY=VALUE (the first: line " +
                  std::to_string(first) + ")";
    if (reason.empty()) return reason;
    findings = LintLines(text, CQelImageData(), &read);
    return reason;
}

bool RecipeFileRefusal(const std::string& path, const CRecipeTriangle& read, std::string& reason,
                       std::vector<LintFinding>& findings)
{
    std::vector<std::string> text;
    if (!framework::ReadTextLines(path, text)) return false;
    reason = RecipeRefusal(text, read, findings);
    return true;
}

}  // namespace edgetriangle::tool
