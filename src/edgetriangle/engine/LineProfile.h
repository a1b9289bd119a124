#pragma once

#include <vector>

#include "edgetriangle/Export.h"
#include "edgetriangle/edge/EdgeResult.h"
#include "edgetriangle/imagelib/QelImageData.h"
#include "edgetriangle/records/RecipeMarker.h"
#include "edgetriangle/records/ResultMarker.h"

namespace edgetriangle::engine {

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

// Measures the marker on an image in the model's frame, as a fresh engine's
// ProcessMarker does; out of memory, status::kMarkerFailed and nothing else.
EDGETRIANGLE_API LineProfile MeasureLineProfile(CQelImageData& image, const CRecipeMarker& marker) noexcept;

}  // namespace edgetriangle::engine
