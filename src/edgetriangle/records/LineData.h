#pragma once

#include "edgetriangle/Export.h"

class EDGETRIANGLE_API CLineData {
public:
    double m_FirstX = 0.0;
    double m_FirstY = 0.0;
    double m_SecondX = 0.0;
    double m_SecondY = 0.0;
    double m_Length = 0.0;
    double m_Reserved1 = 0.0;
    double m_Reserved2 = 0.0;
    int m_Reserved3 = 0;

    CLineData() = default;
    // m_Length is the distance of the two points; the fifth value is not kept.
    CLineData(double firstX, double firstY, double secondX, double secondY, double unused);
};

class EDGETRIANGLE_API CCircleData {
public:
    double m_CenterX = 0.0;
    double m_CenterY = 0.0;
    double m_Radius = 0.0;
};
