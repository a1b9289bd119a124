/*
 * Thins a raster in place, one pixel at a time. Each round makes four sub-passes, one per side;
 * each takes a fresh 0/1 snapshot, builds neighbourhood codes from it and clears the pixels that
 * ThinningRule lets go.
 */
#include <vector>

#include "edgetriangle/toolbox/RasterKernels.h"

namespace edgetriangle::toolbox::detail {

bool ThinningRule(unsigned code) noexcept
{
    if ((code & 020) == 0) return false;
    const auto bit = [code](int b) { return static_cast<int>((code >> b) & 1u); };
    // East, north-east, north, north-west, west, south-west, south,
    // south-east, then east again.
    const int x[9] = {bit(3), bit(6), bit(7), bit(8), bit(5), bit(2), bit(1), bit(0), bit(3)};
    int neighbours = 0;
    for (int k = 0; k < 8; ++k) neighbours += x[k];
    int connectivity = 0;
    for (int k = 0; k < 8; k += 2) {
        const int a = 1 - x[k], b = 1 - x[k + 1], c = 1 - x[k + 2];
        // Adds 1 when a side neighbour is background and one of the next two round the ring is
        // foreground. East and north-east alone give 1, so the pixel may go; east and west alone
        // give 2, so it stays.
        connectivity += a - a * b * c;
    }
    return neighbours >= 2 && connectivity == 1;
}

void ThinningScalar(unsigned char* raster, int width, int height)
{
    const std::size_t w = static_cast<std::size_t>(width);
    // Allocated before the first write, so a failed allocation leaves the raster untouched.
    std::vector<unsigned char> start(w * static_cast<std::size_t>(height));
    const auto at = [&](int x, int y) -> unsigned { return start[y * w + x]; };
    for (;;) {
        std::size_t removed = 0;
        for (const unsigned side : kThinningSideMask) {
            // The raster as it stood at the start of the sub-pass; the
            // first row and column count as background.
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    start[y * w + x] = (x > 0 && y > 0 && raster[y * w + x] != 0) ? 1 : 0;
            for (int y = 1; y + 1 < height; ++y) {
                for (int x = 1; x + 1 < width; ++x) {
                    const unsigned code =
                        at(x - 1, y - 1) << 8 | at(x, y - 1) << 7 | at(x + 1, y - 1) << 6 |
                        at(x - 1, y) << 5 | at(x, y) << 4 | at(x + 1, y) << 3 |
                        at(x - 1, y + 1) << 2 | at(x, y + 1) << 1 | at(x + 1, y + 1);
                    // A clear side bit means the neighbour on that side is background.
                    if ((code & side) == 0 && ThinningRule(code)) {
                        // Codes come from start, so this does not affect later pixels of the same
                        // sub-pass.
                        raster[y * w + x] = 0;
                        ++removed;
                    }
                }
            }
        }
        // Every further round has removed at least one pixel, so the loop ends.
        if (removed == 0) return;
    }
}

}  // namespace edgetriangle::toolbox::detail
