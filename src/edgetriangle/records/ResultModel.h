#pragma once

#include <climits>
#include <cstdint>

#include "edgetriangle/Export.h"

// Outcome of one model, in full-resolution pixels of the source image.
class EDGETRIANGLE_API CResultModel {
public:
    int m_Status = 0;        // 1 found, else the failure code
    double m_Score = 0.0;
    double m_CenterX = 0.0;
    double m_CenterY = 0.0;
    int m_Left = 0;
    int m_Top = 0;
    int m_Right = 0;         // one past the last column
    int m_Bottom = 0;        // one past the last row

    void Reset() { *this = CResultModel(); }
    // m_Right - m_Left + 1 and m_Bottom - m_Top + 1: one more than the
    // template's size for a found model. Host-set extremes saturate.
    int GetWidth() const { return Span(m_Left, m_Right); }
    int GetHeight() const { return Span(m_Top, m_Bottom); }

private:
    static int Span(int first, int last)
    {
        const std::int64_t span = std::int64_t{last} - first + 1;
        return span > INT_MAX ? INT_MAX : span < INT_MIN ? INT_MIN : static_cast<int>(span);
    }
};
