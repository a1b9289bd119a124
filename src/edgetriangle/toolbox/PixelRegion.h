#pragma once

#include <climits>
#include <vector>

#include "edgetriangle/Export.h"
#include "edgetriangle/framework/Rect.h"

// One 8-connected region: its inclusive bounding box and its pixels in the
// order they were traversed. Empty state: inverted bounds, no points.
class EDGETRIANGLE_API CPixelRegion {
public:
    int m_MinX = INT_MAX;
    int m_MinY = INT_MAX;
    int m_MaxX = INT_MIN;
    int m_MaxY = INT_MIN;
    std::vector<CPoint> m_Points;

    CPixelRegion() = default;
    CPixelRegion(const CPixelRegion&) = default;
    CPixelRegion& operator=(const CPixelRegion&) = default;
    CPixelRegion(CPixelRegion&&) noexcept = default;
    CPixelRegion& operator=(CPixelRegion&&) noexcept = default;
    virtual ~CPixelRegion() = default;

    // The larger of the box's width and height, whatever the points; an
    // inverted box (the empty state) gives 0, one wider than int INT_MAX.
    int GetExtent() const noexcept
    {
        const long long w = static_cast<long long>(m_MaxX) - m_MinX + 1;
        const long long h = static_cast<long long>(m_MaxY) - m_MinY + 1;
        const long long extent = w > h ? w : h;
        if (extent <= 0) return 0;
        return extent > INT_MAX ? INT_MAX : static_cast<int>(extent);
    }
};
