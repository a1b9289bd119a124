#pragma once

#include <string>
#include <vector>

#include "results/FileProblem.h"

namespace edgetriangle::tool {

struct InspectOptions {
    std::string recipe;
    std::string model;
    std::vector<std::string> sources;  // images or folders of images
    std::string format = "table";
    std::string overlay;               // one source: the file; several: a folder
    unsigned jobs = 0;                 // 0: all cores
    std::string calibration;           // a calibration file: results on the measurement plane too
    bool force = false;                // run a recipe that would fail every image
};

int RunInspect(const InspectOptions& options);
int RunCheck(const std::string& recipe, const std::string& formulation);
int RunRecipes(const std::string& list);

// Folders replaced by their images in name order; false, with the reason
// on stderr, for a folder that cannot be listed or holds no image.
bool ExpandSources(const std::vector<std::string>& given, std::vector<std::string>& sources);

}  // namespace edgetriangle::tool
