#pragma once

class CQelImageData;
class CRecipeMarker;
class CResultMarker;

namespace edgetriangle::edge {

// Circle and ellipse markers. The band is the marker's 8-bit one-channel
// window whose rows are exactly its width (a width that is a multiple of
// 4). It is turned into a one-pixel-wide contour (Sobel edge strength,
// thresholding at m_CircleThreshold, a 3x3 closing, thinning), and the
// shape is fitted to the pixels of the region of largest extent.
//
// Results, with c the fit's coefficients in band pixels:
//   circle:  m_CenterX/Y = m_RoiLeft/Top + c[0]/c[1], m_Length = radius;
//   ellipse: m_CenterX/Y as above, m_Length = c[4] (major-axis angle in
//            degrees), m_FirstX = m_FirstY = c[2] (major axis length),
//            m_SecondX = m_SecondY = c[3] (minor axis length).
// m_Direction and every other field are left alone.
//
// 1 on success; -18 on any failure (a band of the wrong kind or below 3x3,
// no contour region, a failed fit, allocation failure) with the result
// record untouched.
int MeasureCircle(const CQelImageData& band, const CRecipeMarker& marker, CResultMarker& result);
int MeasureEllipse(const CQelImageData& band, const CRecipeMarker& marker, CResultMarker& result);

}  // namespace edgetriangle::edge
