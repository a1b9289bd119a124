#pragma once

#include "edgetriangle/Export.h"

// One measurement in a rectangular region of interest.
class EDGETRIANGLE_API CRecipeMarker {
public:
    int m_TypeBand = 3;
    int m_TypeSubpixel = 1;       // 0..4
    int m_TypePreprocess = 0;     // 0 intensity, 1 Sobel gradient
    int m_MeasureType = 0;        // 0 line, 1 circle, 2 ellipse
    int m_EdgeLeft = 1;           // polarity of the first edge: 1 rising, 0 falling
    int m_EdgeRight = 0;          // polarity of the second edge
    int m_EdgeKernelSize = 4;     // no effect
    double m_EdgeKernelSigma = 1.0;
    double m_EdgeAngle = 0.0;
    double m_EdgeThreshold = 5.0;
    double m_EdgePosiThres = 5.0;
    double m_EdgeNegaThres = -5.0;
    int m_EdgeDirection = 1;      // 1 along X, 0 along Y
    int m_EdgeSearchType = 0;     // 0 strongest, 1 outermost, 2 innermost
    int m_Iteration = 10;
    double m_Length = 20.0;
    double m_LengthVariation = 5.0;
    int m_CircleThreshold = 100;
    int m_CircleBlobMargin = 3;
    int m_RoiLeft = -1;           // region, in pixels of the measured image
    int m_RoiTop = -1;
    int m_RoiWidth = -1;
    int m_RoiHeight = -1;
    int m_TypeContour = 0;        // circle, ellipse: 0 pixel chain, 1 sub-pixel edge points

    void Reset() { *this = CRecipeMarker(); }
};
