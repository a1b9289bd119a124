#pragma once

#include <cstdint>
#include <vector>

namespace edgetriangle::edge {

// A grey raster viewed for sub-pixel edge location: `width` x `height`
// 8-bit samples, rows `stride` bytes apart. Only pixels inside it are read.
struct CGreyView {
    const unsigned char* m_Pixels = nullptr;
    int m_Width = 0;
    int m_Height = 0;
    int m_Stride = 0;
};

// The gradient (Sobel after a 3x3 binomial smoothing: a 5x5 stencil; 128
// times grey levels per pixel) of the view's pixels in a rectangle that
// keeps two pixels off the view's border, so every stencil lies inside it.
struct CGradientField {
    int m_Left = 0;
    int m_Top = 0;
    int m_Width = 0;
    int m_Height = 0;
    std::vector<std::int16_t> m_Gx;
    std::vector<std::int16_t> m_Gy;
};

// Fills the field for pixels left..right, top..bottom (inclusive), clipped
// to the view's interior. false, the field emptied, when nothing is left.
bool BuildGradientField(const CGreyView& view, int left, int top, int right, int bottom, CGradientField& field);

// Whether the segment p + t n, |t| <= reach, lies where the gradient
// can be interpolated: two pixels off the view's border (where a field can
// be built), or inside the field.
bool SegmentInside(const CGreyView& view, double px, double py, double nx, double ny, int reach) noexcept;
bool SegmentInside(const CGradientField& field, double px, double py, double nx, double ny, int reach) noexcept;

// The gradient at p projected on n, bilinear between pixel centres, in grey
// levels per pixel; p must lie inside the field.
double GradientAlong(const CGradientField& field, double px, double py, double nx, double ny) noexcept;

// The strongest edge on the segment p + t n, t in [-reach, reach] (n a unit
// vector, reach at most 16): the gradient projected on n (times `polarity`,
// +1 or -1), sampled at whole steps of t, its maximum placed by the
// Gaussian through the three samples around it, or with `five` fitted to
// the five around it where they are positive (weighted least squares on
// the logarithm: quieter on noise). Both are exact for a Gaussian gradient
// profile, the profile of a blurred step.
struct CNormalEdge {
    double m_Offset = 0.0;    // t of the edge
    double m_Strength = 0.0;  // the Gaussian's peak, to first order
    double m_Width = 0.0;     // the Gaussian's sigma along n, in pixels
};

// false when the segment is not inside the field, the maximum lies at
// either end of the segment, or the three samples around it are not a
// positive peak.
bool LocateNormalEdge(const CGradientField& field, double px, double py, double nx, double ny, int reach,
                      double polarity, bool five, CNormalEdge& edge) noexcept;

}  // namespace edgetriangle::edge
