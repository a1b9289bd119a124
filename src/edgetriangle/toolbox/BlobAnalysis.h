#pragma once

#include <vector>

#include "edgetriangle/toolbox/PixelRegion.h"

namespace edgetriangle::toolbox {

// 8-connected regions of pixels above 200 with at least 8 pixels, appended
// to regions, then the whole list sorted by extent, largest first, stable.
// Clears the raster's frame and marks every foreground pixel 128.
// 1 when the list is not empty afterwards; 0 for a null raster.
int BlobAnalysis(unsigned char* raster, int width, int height, std::vector<CPixelRegion>& regions,
                 int margin);

}  // namespace edgetriangle::toolbox
