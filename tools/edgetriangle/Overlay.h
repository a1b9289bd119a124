#pragma once

#include <string>

#include "results/Batch.h"

namespace edgetriangle::tool {

// Draws one inspection on its source image, in the source frame: the found
// model rectangle (red, with its score, where a model stayed below its
// threshold), every marker's region (green measured, red failed) with its
// number and value or failure, the chosen edges and measured line of line
// markers, the fitted circles and ellipses (with the edge points of a
// sub-pixel contour: yellow used, magenta rejected), and the formula
// values. False when the picture cannot be written.
bool DrawOverlay(const CQelImageData& source, const CRecipeTriangle& recipe,
                 const Inspection& inspection, const std::string& path);

}  // namespace edgetriangle::tool
