#pragma once

#include <cstdint>

#include "edgetriangle/Export.h"

// Outcome of one marker, in pixels of the image the markers were measured on.
class EDGETRIANGLE_API CResultMarker {
public:
    int m_Status = 0;          // 1 measured, else the failure code
    int m_MeasureType = 0;
    int m_Direction = 0;       // line along X: 1; along Y, circles, ellipses: 0
    std::int64_t m_Reserved = 0;
    double m_CenterX = 0.0;
    double m_CenterY = 0.0;
    double m_Length = 0.0;     // line: signed distance; circle: radius; ellipse: angle
    double m_FirstX = 0.0;
    double m_FirstY = 0.0;
    double m_SecondX = 0.0;
    double m_SecondY = 0.0;

    void Reset() { *this = CResultMarker(); }
};
