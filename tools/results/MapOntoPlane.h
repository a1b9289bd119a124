#pragma once

#include <string>

#include <edgetriangle/calibration/Calibration.h>

#include "Batch.h"

namespace edgetriangle::tool {

// Fills inspection.plane from its results on `source`. False, with
// inspection.error set, when `calibration` (read from `path`) was made for
// another image size.
bool MapOntoPlane(const CCalibration& calibration, const std::string& path, const CRecipeTriangle& recipe,
                  const CQelImageData& source, Inspection& inspection);

}  // namespace edgetriangle::tool
