#include "edgetriangle/toolbox/BlobAnalysis.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace edgetriangle::toolbox {

namespace {

constexpr unsigned char kAssigned = 128;
constexpr int kMinRegionPixels = 8;

inline bool IsUnassigned(unsigned char v) noexcept { return v > 200; }

void ClearFrame(unsigned char* raster, std::size_t w, std::size_t h) noexcept
{
    for (std::size_t y = 0; y < h; ++y) {
        raster[y * w] = 0;
        raster[y * w + w - 1] = 0;
    }
    std::fill(raster, raster + w, static_cast<unsigned char>(0));
    std::fill(raster + (h - 1) * w, raster + h * w, static_cast<unsigned char>(0));
}

// Depth-first fill from the seed. Every pushed pixel lies in the interior
// (the frame is 0), so its 3x3 neighbourhood is inside the raster. The
// neighbours of a popped pixel are pushed in raster order (row above left
// to right, then the row itself, then the row below); they are read into a
// mask first, which is the same as testing them one by one because marking
// one neighbour never changes another.
void TraceRegion(unsigned char* raster, std::size_t w, int seedX, int seedY,
                 std::vector<CPoint>& stack, CPixelRegion& region)
{
    static constexpr int kDx[9] = {-1, 0, 1, -1, 0, 1, -1, 0, 1};
    static constexpr std::ptrdiff_t kRow[9] = {-1, -1, -1, 0, 0, 0, 1, 1, 1};
    stack.clear();
    region.m_Points.clear();
    int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;

    raster[static_cast<std::size_t>(seedY) * w + static_cast<std::size_t>(seedX)] = kAssigned;
    stack.push_back({seedX, seedY});
    while (!stack.empty()) {
        const CPoint p = stack.back();
        stack.pop_back();
        region.m_Points.push_back(p);
        unsigned char* centre = raster + static_cast<std::size_t>(p.y) * w + static_cast<std::size_t>(p.x);
        const unsigned char* up = centre - w - 1;
        const unsigned char* down = centre + w - 1;
        unsigned mask = unsigned{IsUnassigned(up[0])} | unsigned{IsUnassigned(up[1])} << 1 |
                        unsigned{IsUnassigned(up[2])} << 2 | unsigned{IsUnassigned(centre[-1])} << 3 |
                        unsigned{IsUnassigned(centre[1])} << 5 | unsigned{IsUnassigned(down[0])} << 6 |
                        unsigned{IsUnassigned(down[1])} << 7 | unsigned{IsUnassigned(down[2])} << 8;
        while (mask != 0) {
            const int k = __builtin_ctz(mask);
            mask &= mask - 1;
            centre[kRow[k] * static_cast<std::ptrdiff_t>(w) + kDx[k]] = kAssigned;
            stack.push_back({p.x + kDx[k], p.y + static_cast<int>(kRow[k])});
        }
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    region.m_MinX = minX;
    region.m_MinY = minY;
    region.m_MaxX = maxX;
    region.m_MaxY = maxY;
}

}  // namespace

int BlobAnalysis(unsigned char* raster, int width, int height, std::vector<CPixelRegion>& regions,
                 int /*margin*/)
{
    if (raster == nullptr || width < 0 || height < 0) return 0;
    std::size_t pixels = 0;
    if (__builtin_mul_overflow(static_cast<std::size_t>(width), static_cast<std::size_t>(height),
                               &pixels) ||
        pixels > static_cast<std::size_t>(PTRDIFF_MAX))
        return 0;

    const std::size_t w = static_cast<std::size_t>(width);
    if (pixels != 0) ClearFrame(raster, w, static_cast<std::size_t>(height));

    const std::size_t entrySize = regions.size();
    try {
        std::vector<CPoint> stack;
        CPixelRegion region;
        for (int y = 1; y < height - 1; ++y) {
            const unsigned char* row = raster + static_cast<std::size_t>(y) * w;
            for (int x = 1; x < width - 1; ++x) {
                if (!IsUnassigned(row[x])) continue;
                TraceRegion(raster, w, x, y, stack, region);
                if (region.m_Points.size() >= static_cast<std::size_t>(kMinRegionPixels)) {
                    regions.push_back(std::move(region));
                    region = CPixelRegion();
                }
            }
        }
        std::stable_sort(regions.begin(), regions.end(),
                         [](const CPixelRegion& a, const CPixelRegion& b) {
                             return a.GetExtent() > b.GetExtent();
                         });
    } catch (const std::bad_alloc&) {
        // Out of memory on a huge raster: report failure with the list as
        // it came in. The raster keeps the marks made so far.
        regions.erase(regions.begin() + static_cast<std::ptrdiff_t>(
                                            std::min(entrySize, regions.size())),
                      regions.end());
        return 0;
    }
    return regions.empty() ? 0 : 1;
}

}  // namespace edgetriangle::toolbox
