#pragma once

namespace edgetriangle::toolbox {

// In place: peels foreground (non-zero) from the north, south, west and
// east sides in turn until a pass removes nothing; removed pixels become 0,
// all others keep their value. Frame pixels are never removed; as
// neighbours the first row and column count as background, the last row and
// column as they are.
// 1, also for sizes below 3 (nothing to remove); 0 for a null raster, a
// negative or overflowing size, or memory exhausted (nothing written).
int Thinning(unsigned char* raster, int width, int height);

}  // namespace edgetriangle::toolbox
