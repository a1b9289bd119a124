#pragma once

namespace edgetriangle::edge {

// One sub-pixel edge point of a refined contour, in the view's pixels.
struct CContourPoint {
    double m_X = 0.0;
    double m_Y = 0.0;
    bool m_Used = false;  // false: rejected as an outlier
};

}  // namespace edgetriangle::edge
