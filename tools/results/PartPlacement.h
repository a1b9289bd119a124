#pragma once

#include <edgetriangle/EdgeTriangle.h>

#include "Batch.h"

namespace edgetriangle::tool {

// Where the measured part's frame (the model image) lies in the source:
// the first model's placement, by the library's one rule for it
// (CResultModel::ModelToSource): a shift, or with an angle range the pose.
struct PartPlacement {
    bool located = false;
    bool turned = false;  // searched over angle
    CResultModel found;
    CRecipeModel recipe;
    int width = 0, height = 0;  // of the model image
    void Place(double x, double y, double& sx, double& sy) const
    {
        found.ModelToSource(recipe, width, height, x, y, sx, sy);
    }
};

PartPlacement Placement(const CRecipeTriangle& recipe, const Inspection& inspection);

}  // namespace edgetriangle::tool
