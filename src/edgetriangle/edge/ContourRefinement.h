#pragma once

#include <vector>

#include "edgetriangle/edge/ContourPoint.h"
#include "edgetriangle/edge/NormalEdge.h"

namespace edgetriangle::edge {

// Refines a shape fitted to the pixel chain with sub-pixel edge points
// placed along the curve's normals on the grey view, then fitted again:
//   circle:  c = centre x, centre y, radius (CircleFitting's form);
//   ellipse: c = centre x, centre y, major and minor axis lengths, major-
//            axis angle in degrees (EllipseFitting's form).
// Each pass samples the current curve along its length, finds the gradient
// maximum along each normal within a few pixels, moves it outwards by the
// blur's shift on a curved edge (sigma^2 k / 2 - 3 sigma^4 k^3 / 8 for
// curvature k, sigma measured from the profiles), rejects outliers by their
// robust residuals and fits again: a first pass every four pixels of length
// searching 2 px either side, a last one every pixel searching 1 px (2 px
// with a five-sample fit where the profiles are wide). So the edge must lie
// about 4 px inside the view.
//
// 1 with c replaced; 0 with c untouched when the curve or its search band
// leaves the view (a shape cut by the region's border), the edges found are
// too few (half the curve's points at least), blurred beyond sigma 4 px or
// scattered about the fitted curve by more than 0.5 px (robust standard
// deviation: noise, not a contour), a fit fails or the result is not finite.
// `points`, when given, receives the last pass's edge points.
int RefineCircle(const CGreyView& view, std::vector<double>& c, std::vector<CContourPoint>* points);
int RefineEllipse(const CGreyView& view, std::vector<double>& c, std::vector<CContourPoint>* points);

}  // namespace edgetriangle::edge
