#pragma once

#include "edgetriangle/Export.h"

// One edge on a profile. Positions are in samples: sample k is at k.
class EDGETRIANGLE_API CEdgeResult {
public:
    int m_Selected = 0;      // 1 chosen as first edge, 2 as second
    int m_Index = -1;        // number in the edge list, in order of finding
    int m_Polarity = 2;      // 0 falling, 1 rising, 2 none
    int m_PeakIndex = 0;     // sample of the extreme (threshold mode: of the transition)
    double m_PeakValue = 0.0;
    int m_FirstIndex = 0;    // fit window
    int m_LastIndex = 0;
    double m_Position = 0.0;
    double m_Strength = 0.0; // fitted peak value, negative for falling edges

    CEdgeResult() = default;
    // A candidate as edge extraction builds it: the window is the peak sample.
    CEdgeResult(int index, int polarity, int peakIndex, double peakValue) noexcept
        : m_Index(index), m_Polarity(polarity), m_PeakIndex(peakIndex), m_PeakValue(peakValue),
          m_FirstIndex(peakIndex), m_LastIndex(peakIndex)
    {
    }
    CEdgeResult(int index, int polarity, double position, double strength) noexcept
        : m_Index(index), m_Polarity(polarity), m_Position(position), m_Strength(strength)
    {
    }

    void Reset() noexcept { *this = CEdgeResult(); }
};
