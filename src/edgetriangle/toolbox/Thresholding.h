#pragma once

namespace edgetriangle::toolbox {

// In place: 255 where a pixel is above the threshold, else 0. A threshold
// below 0 makes every pixel 255, one of 255 or more makes every pixel 0.
// 1, or 0 for a null raster or a negative or overflowing size (nothing
// written).
int Thresholding(unsigned char* raster, int width, int height, int threshold);

}  // namespace edgetriangle::toolbox
