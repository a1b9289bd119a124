#pragma once

namespace edgetriangle::toolbox {

// In place: peels foreground (non-zero) from the north, south, west and
// east sides in turn until a pass removes nothing. Frame pixels are never
// removed.
int Thinning(unsigned char* raster, int width, int height);

}  // namespace edgetriangle::toolbox
