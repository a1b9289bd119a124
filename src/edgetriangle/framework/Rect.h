#pragma once

#include "edgetriangle/Export.h"

// Right and bottom are one past the last column and row.
struct EDGETRIANGLE_API CRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    constexpr CRect() noexcept = default;
    constexpr CRect(int l, int t, int r, int b) noexcept : left(l), top(t), right(r), bottom(b) {}
    constexpr int Width() const noexcept { return right - left; }
    constexpr int Height() const noexcept { return bottom - top; }
};

struct CPoint {
    int x = 0;
    int y = 0;
    friend constexpr bool operator==(const CPoint&, const CPoint&) = default;
};
