#pragma once

#include <vector>

#include "edgetriangle/edge/ContourRefinement.h"
#include "edgetriangle/toolbox/PixelRegion.h"
#include "edgetriangle/toolbox/Thinning.h"

class CQelImageData;
class CRecipeMarker;
class CResultMarker;

namespace edgetriangle::edge {

// The working storage of circle and ellipse measurements. A caller that
// measures many markers keeps one and passes it each time: once it has grown
// to the largest window, the rasters, the thinning and the contour's
// coordinates allocate nothing. Its contents between calls mean nothing.
struct CContourScratch {
    std::vector<unsigned char> edges, closed;
    toolbox::ThinningScratch thinning;
    std::vector<CPixelRegion> regions;
    std::vector<double> xs, ys, c;
};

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
// With m_TypeContour 1 the chain's fit is the start of a sub-pixel
// refinement (ContourRefinement.h) on the band's first m_RoiWidth columns
// (the region; the whole band when m_RoiWidth is not inside it); `points`,
// when given, receives its edge points in band pixels. A refinement that
// cannot be made fails; it never falls back to the chain's fit.
//
// 1 on success; -18 on any failure (a band of the wrong kind or below 3x3,
// no contour region, a failed fit or refinement, an m_TypeContour other than
// 0 or 1, allocation failure) with the result record untouched. `fit`,
// when given, receives the failure's reason, or a refinement's quality.
int MeasureCircle(const CQelImageData& band, const CRecipeMarker& marker, CResultMarker& result,
                  std::vector<CContourPoint>* points = nullptr, CContourFit* fit = nullptr,
                  CContourScratch* scratch = nullptr);
int MeasureEllipse(const CQelImageData& band, const CRecipeMarker& marker, CResultMarker& result,
                   std::vector<CContourPoint>* points = nullptr, CContourFit* fit = nullptr,
                   CContourScratch* scratch = nullptr);

}  // namespace edgetriangle::edge
