#pragma once

#include <ostream>
#include <string>
#include <vector>

#include <edgetriangle/EdgeTriangle.h>

namespace edgetriangle::tool {

// What one line marker measurement leaves behind: its result, both
// profiles, the edge types and the edge candidates.
struct LineProfile {
    int code = 0;  // ProcessMarker's result
    CResultMarker result;
    std::vector<double> intensity;
    std::vector<double> edge;
    std::vector<int> types;
    std::vector<CEdgeResult> edges;
};

// Measures the marker on an image in the model's frame.
LineProfile MeasureLineProfile(CQelImageData& image, const CRecipeMarker& marker);

// Measures one line marker (numbered from 1) of a recipe on an image in the
// model's frame and prints its profiles and edges; with a plot path, draws
// both profiles with the thresholds and the chosen edges. Exit code.
int RunProfile(const std::string& recipePath, const std::string& imagePath, int marker,
               const std::string& plotPath, std::ostream& out);

}  // namespace edgetriangle::tool
