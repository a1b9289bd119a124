#pragma once

#include <climits>
#include <cstdint>

#include "edgetriangle/Export.h"

class CRecipeModel;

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
    // Degrees, counter-clockwise as seen on the screen (y down); 0 unless
    // the recipe searched over angle. With an angle range a model-image
    // point p lands in the source at c + Rot(angle)(p - m), m the model
    // image's centre (w / 2, h / 2), c the centre above, and m_Left ...
    // m_Bottom are the integer box of the turned model rectangle.
    double m_Angle = 0.0;

    void Reset() { *this = CResultModel(); }
    // m_Right - m_Left + 1 and m_Bottom - m_Top + 1: one more than the
    // template's size for a found model. Host-set extremes saturate.
    int GetWidth() const { return Span(m_Left, m_Right); }
    int GetHeight() const { return Span(m_Top, m_Bottom); }

    // Where the point (x, y) of the measured part's frame (the model image,
    // modelWidth x modelHeight) lies in the source, for a model found with
    // `recipe`. Without an angle range the part is the source's copy at
    // (m_Left, m_Top), so that is the shift; with one, the pose above.
    void ModelToSource(const CRecipeModel& recipe, int modelWidth, int modelHeight, double x, double y,
                       double& sourceX, double& sourceY) const;

private:
    static int Span(int first, int last)
    {
        const std::int64_t span = std::int64_t{last} - first + 1;
        return span > INT_MAX ? INT_MAX : span < INT_MIN ? INT_MIN : static_cast<int>(span);
    }
};
