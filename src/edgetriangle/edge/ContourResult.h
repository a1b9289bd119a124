#pragma once

#include <string>

namespace edgetriangle::edge {

// One sub-pixel edge point of a refined contour, in the view's pixels.
struct CContourPoint {
    double m_X = 0.0;
    double m_Y = 0.0;
    bool m_Used = false;  // false: rejected as an outlier
};

// How a refinement went: why it failed, or how well the fit holds.
struct CContourFit {
    std::string m_Reason;     // "" when fitted
    double m_Residual = 0.0;  // RMS distance of the used points from the fitted curve, px
    int m_Used = 0;           // edge points the fit used
    int m_Rejected = 0;       // edge points found but rejected as not on the shape
};

}  // namespace edgetriangle::edge
