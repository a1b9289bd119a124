#pragma once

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
    // template's size for a found model.
    int GetWidth() const { return m_Right - m_Left + 1; }
    int GetHeight() const { return m_Bottom - m_Top + 1; }
};
