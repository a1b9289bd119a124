#pragma once

#include <string>
#include <vector>

#include "edgetriangle/edge/ContourResult.h"
#include "edgetriangle/edge/NormalEdge.h"

namespace edgetriangle::edge {

// Refines a shape fitted to the pixel chain with sub-pixel edge points
// placed along the curve's normals on the grey view, then fitted again:
//   circle:  c = centre x, centre y, radius (CircleFitting's form);
//   ellipse: c = centre x, centre y, major and minor axis lengths, major-
//            axis angle in degrees (EllipseFitting's form).
// A capture pass first looks up to 4 px either side of the chain's curve
// every two pixels of length (where the view allows) and fits the points
// robustly, which brings a curve that the chain placed off a real part's rim
// (worn edges, relief inside, shadows outside) onto it. Each following pass
// samples the current curve along its length, finds the gradient maximum
// along each normal within a few pixels, moves it outwards by the blur's
// shift on a curved edge (sigma^2 k / 2 - 3 sigma^4 k^3 / 8 for curvature
// k, sigma measured from the profiles), and fits again, rejecting the
// points whose residual is beyond three robust standard deviations until
// the set settles: a pass every four pixels of length searching 2 px either
// side, then passes every pixel searching 1 px (2 px with a five-sample fit
// where the profiles are wide) until the curve stops moving. So the edge
// must lie about 4 px inside the view. A shape that is not exactly the
// fitted kind (a round hole seen at a tilt under a circle marker) is
// fitted; its residual says how far it is from that kind.
//
// 1 with c replaced; 0 with c untouched when the curve or its search band
// leaves the view (a shape cut by the region's border), too few edge
// points lie on the shape (a quarter of the curve's normals at least, and
// 8 for a circle, 12 for an ellipse), the profiles are blurred beyond
// sigma 4 px, the points on the curve still scatter by more than 1 px
// (robust standard deviation: noise, not a contour), a fit fails or the
// result is not finite. `points`, when given, receives the last pass's edge
// points; `fit`, when given, the reason or the fit's quality.
int RefineCircle(const CGreyView& view, std::vector<double>& c, std::vector<CContourPoint>* points,
                 CContourFit* fit = nullptr);
int RefineEllipse(const CGreyView& view, std::vector<double>& c, std::vector<CContourPoint>* points,
                  CContourFit* fit = nullptr);

}  // namespace edgetriangle::edge
