#include <string>
#include <utility>
#include <vector>

#include <edgetriangle/EdgeTriangle.h>

#include "Bindings.h"
#include "RecipeRefusal.h"
#include "results/ImageFileProblem.h"

namespace edgetriangle::python {
namespace {

// The command's refusal of a recipe file that would fail every image, with
// lint's findings as (line, message) pairs (messages as bytes: they quote
// the file, which need not be UTF-8); None when it may run or its lines
// cannot be read (the reader's own error then applies).
py::object RecipeRefusal(const std::string& path)
{
    CRecipeTriangle read;
    std::string reason;
    std::vector<tool::LintFinding> findings;
    {
        py::gil_scoped_release released;
        if (!read.ReadRecipe(path) || !tool::RecipeFileRefusal(path, read, reason, findings) || reason.empty())
            reason.clear();
    }
    if (reason.empty()) return py::none();
    py::list pairs;
    for (const tool::LintFinding& finding : findings) pairs.append(py::make_tuple(finding.line, py::bytes(finding.message)));
    return py::make_tuple(reason, pairs);
}

}  // namespace

void BindFileChecks(py::module_& m)
{
    m.def("recipe_refusal", &RecipeRefusal, py::arg("path"),
          "Why `edgetriangle inspect` refuses a recipe file before any image (no model, or lines that are not "
          "KEY=VALUE), with lint's findings as (line, message bytes) pairs; None when it runs.");
    m.def("image_file_problem", &tool::ImageFileProblem, py::arg("path"),
          "Why a file does not read as an image, in the command's words (empty, cut off, damaged, not an image).");
}

}  // namespace edgetriangle::python
