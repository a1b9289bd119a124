#pragma once

namespace edgetriangle::edge {

// A grey raster viewed for sub-pixel edge location: `width` x `height`
// 8-bit samples, rows `stride` bytes apart. Only pixels inside it are read.
struct CGreyView {
    const unsigned char* m_Pixels = nullptr;
    int m_Width = 0;
    int m_Height = 0;
    int m_Stride = 0;
};

// The strongest edge on the segment p + t n, t in [-reach, reach] (n a unit
// vector): the Sobel gradient, bilinearly interpolated and projected on n
// (times `polarity`, +1 or -1), sampled at whole steps of t, its maximum
// placed by the Gaussian through the three samples around it (exact for a
// Gaussian gradient profile, the profile of a blurred step).
struct CNormalEdge {
    double m_Offset = 0.0;    // t of the edge
    double m_Strength = 0.0;  // the interpolated gradient at the maximum
    double m_Width = 0.0;     // the Gaussian's sigma along n, in pixels
};

// Whether the whole segment, widened by one step, can be read: its samples
// and their gradient stencils lie inside the view.
bool SegmentInside(const CGreyView& view, double px, double py, double nx, double ny, int reach) noexcept;

// The signed gradient along n at p (Sobel, bilinear between pixel centres);
// the point must satisfy SegmentInside with reach 0.
double GradientAlong(const CGreyView& view, double px, double py, double nx, double ny) noexcept;

// false when the segment is not inside, the maximum lies at either end of the
// segment, or the three samples around it are not a positive peak.
bool LocateNormalEdge(const CGreyView& view, double px, double py, double nx, double ny, int reach,
                      double polarity, CNormalEdge& edge) noexcept;

}  // namespace edgetriangle::edge
