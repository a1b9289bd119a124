#pragma once

#include "edgetriangle/Export.h"
#include "edgetriangle/framework/CString.h"

// What a result's status code cannot say, kept by the engine beside the
// result records (entry i beside result i): why a model or marker failed,
// whether the sub-pixel centre was made, and how well a refined contour fits.
class EDGETRIANGLE_API CResultModelNote {
public:
    CString m_Reason;          // why the model was not found; "" when found
    int m_Subpixel = -1;       // -1 not asked for, 0 declined, 1 made
    CString m_SubpixelReason;  // why it was declined; "" otherwise
};

class EDGETRIANGLE_API CResultMarkerNote {
public:
    CString m_Reason;         // why the marker failed; "" when measured
    int m_Refined = 0;        // 1: circle or ellipse fitted to sub-pixel contour points
    double m_Residual = 0.0;  // refined: RMS distance of the used points from the curve, px
    int m_PointsUsed = 0;     // refined: points the fit used
    int m_PointsRejected = 0; // refined: points placed but rejected as not on the shape
};
