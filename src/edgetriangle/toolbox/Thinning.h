#pragma once

#include <cstdint>
#include <vector>

namespace edgetriangle::toolbox {

// The working storage of the thinning. A caller that thins many rasters
// keeps one and passes it each time: once it has grown to the largest
// raster, a call allocates nothing. Its contents between calls mean nothing.
struct ThinningScratch {
    std::vector<std::uint64_t> bits, original, interior, removal, saved;
    std::vector<std::int64_t> stamp, rowStamp, columnStamp;
};

// In place: peels foreground (non-zero) from the north, south, west and
// east sides in turn until a pass removes nothing; removed pixels become 0,
// all others keep their value. Frame pixels are never removed; as
// neighbours the first row and column count as background, the last row and
// column as they are.
// 1, also for sizes below 3 (nothing to remove); 0 for a null raster, a
// negative or overflowing size, or memory exhausted (nothing written).
int Thinning(unsigned char* raster, int width, int height);
int Thinning(unsigned char* raster, int width, int height, ThinningScratch& scratch);

}  // namespace edgetriangle::toolbox
