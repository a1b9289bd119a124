#include "edgetriangle/toolbox/BlobAnalysis.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <new>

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
// (the frame is 0), so its 3x3 neighbourhood is inside the raster.
void TraceRegion(unsigned char* raster, std::size_t w, int seedX, int seedY,
                 std::vector<CPoint>& stack, CPixelRegion& region)
{
    stack.clear();
    region.m_Points.clear();
    region.m_MinX = region.m_MinY = INT_MAX;
    region.m_MaxX = region.m_MaxY = INT_MIN;

    raster[static_cast<std::size_t>(seedY) * w + static_cast<std::size_t>(seedX)] = kAssigned;
    stack.push_back({seedX, seedY});
    while (!stack.empty()) {
        const CPoint p = stack.back();
        stack.pop_back();
        region.m_Points.push_back(p);
        for (int dy = -1; dy <= 1; ++dy) {
            unsigned char* row = raster + static_cast<std::size_t>(p.y + dy) * w;
            for (int dx = -1; dx <= 1; ++dx) {
                unsigned char& v = row[p.x + dx];
                if (IsUnassigned(v)) {
                    v = kAssigned;
                    stack.push_back({p.x + dx, p.y + dy});
                }
            }
        }
        region.m_MinX = std::min(region.m_MinX, p.x);
        region.m_MinY = std::min(region.m_MinY, p.y);
        region.m_MaxX = std::max(region.m_MaxX, p.x);
        region.m_MaxY = std::max(region.m_MaxY, p.y);
    }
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
                if (region.m_Points.size() >= static_cast<std::size_t>(kMinRegionPixels))
                    regions.push_back(region);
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
