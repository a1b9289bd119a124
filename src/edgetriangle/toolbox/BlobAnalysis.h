#pragma once

#include <vector>

#include "edgetriangle/toolbox/PixelRegion.h"

namespace edgetriangle::toolbox {

// 8-connected regions of pixels above 200 with at least 8 pixels, appended
// to regions, then the whole list sorted by extent, largest first, stable.
// Clears the raster's frame and marks every foreground pixel 128.
// 1 when the list is not empty afterwards, else 0. 0 with nothing touched
// for a null raster or a negative or overflowing size; on memory exhausted
// 0 with the list as it came in (the raster's frame cleared, its marks
// not all made).
int BlobAnalysis(unsigned char* raster, int width, int height, std::vector<CPixelRegion>& regions,
                 int margin);

}  // namespace edgetriangle::toolbox
