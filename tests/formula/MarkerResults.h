#pragma once

#include <vector>

#include "edgetriangle/records/ResultMarker.h"

// Marker 1: a line along X; marker 2: a line along Y. The members of the
// other axis hold decoys, so a wrong axis shows.
inline std::vector<CResultMarker> TwoMarkerResults()
{
    CResultMarker alongX;
    alongX.m_Status = 1;
    alongX.m_Direction = 1;
    alongX.m_FirstX = 100.25;
    alongX.m_SecondX = 140.75;
    alongX.m_CenterX = 120.5;
    alongX.m_Length = 40.5;
    alongX.m_FirstY = alongX.m_SecondY = alongX.m_CenterY = -999.0;

    CResultMarker alongY;
    alongY.m_Status = 1;
    alongY.m_Direction = 0;
    alongY.m_FirstY = 60.5;
    alongY.m_SecondY = 99.5;
    alongY.m_CenterY = 80.0;
    alongY.m_Length = 39.0;
    alongY.m_FirstX = alongY.m_SecondX = alongY.m_CenterX = -999.0;
    return {alongX, alongY};
}
