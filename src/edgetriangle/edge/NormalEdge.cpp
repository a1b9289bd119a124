/*
 * Finds edges to a fraction of a pixel along short segments of an 8-bit grey image.
 * BuildGradientField computes the smoothed gradient of a rectangle once; LocateNormalEdge then
 * samples that field along a segment, takes the largest projected gradient and fits a Gaussian
 * around it for the offset, strength and width. One SegmentInside overload guards that sampling,
 * the other tells from the view alone whether a field could cover the segment. The field copies
 * what it needs, so the pixels are not read again after it is built.
 */
#include "edgetriangle/edge/NormalEdge.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace edgetriangle::edge {
namespace {

// Sizes the fixed profile array in LocateNormalEdge (2 x 16 + 1 = 33 samples); EndsInside rejects
// a longer reach before the array is filled.
constexpr int kMaxReach = 16;

bool Finite(double px, double py, double nx, double ny) noexcept
{
    // Keeps NaN and infinity away from the conversion to int in FloorInt.
    return std::isfinite(px) && std::isfinite(py) && std::isfinite(nx) && std::isfinite(ny);
}

// Both ends inside [lo, hi) on both axes: the segment between them is too.
bool EndsInside(double px, double py, double nx, double ny, int reach, double left, double top, double right,
                double bottom) noexcept
{
    if (reach < 0 || reach > kMaxReach || !Finite(px, py, nx, ny)) return false;
    const double r = reach;
    const double x0 = px - r * nx, y0 = py - r * ny, x1 = px + r * nx, y1 = py + r * ny;
    return std::min(x0, x1) >= left && std::min(y0, y1) >= top && std::max(x0, x1) < right &&
           std::max(y0, y1) < bottom;
}

// floor for values well inside int's range (points inside a field): the
// library call is not inlined on the SSE2 baseline.
inline int FloorInt(double v) noexcept
{
    const int i = static_cast<int>(v);
    // The cast truncates towards zero, so one is subtracted only when that went up: -0.5 becomes
    // 0, then -1, while 2.7 stays 2.
    return i - (static_cast<double>(i) > v);
}

// Interpolates both gradient components with the same four weights, then takes their dot product
// with n. It checks no bounds: the pixel at floor(p) and its right and lower neighbours must be in
// the field.
inline double ProjectedGradient(const CGradientField& field, double px, double py, double nx, double ny) noexcept
{
    const int ix = FloorInt(px), iy = FloorInt(py);
    const double fx = px - ix, fy = py - iy;
    const std::size_t at = static_cast<std::size_t>(iy - field.m_Top) * field.m_Width +
                           static_cast<std::size_t>(ix - field.m_Left);
    const std::size_t below = at + static_cast<std::size_t>(field.m_Width);
    const std::int16_t* gx = field.m_Gx.data();
    const std::int16_t* gy = field.m_Gy.data();
    const double w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
    const double x = w00 * gx[at] + w10 * gx[at + 1] + w01 * gx[below] + w11 * gx[below + 1];
    const double y = w00 * gy[at] + w10 * gy[at + 1] + w01 * gy[below] + w11 * gy[below + 1];
    // A ramp of one grey level per pixel yields 128: 16 from the binomial's weights, 4 from the
    // Sobel's row weights, and 2 from its two-pixel spacing.
    return (x * nx + y * ny) * (1.0 / 128.0);
}

}  // namespace

bool BuildGradientField(const CGreyView& view, int left, int top, int right, int bottom, CGradientField& field)
{
    // Emptied first, so every early return leaves a field that SegmentInside rejects.
    field = CGradientField();
    if (view.m_Pixels == nullptr || view.m_Width < 5 || view.m_Height < 5) return false;
    // The 5x5 stencil needs two pixels on each side, so the usable columns are 2 to width - 3; a
    // view 5 wide keeps just column 2.
    left = std::max(left, 2);
    top = std::max(top, 2);
    right = std::min(right, view.m_Width - 3);
    bottom = std::min(bottom, view.m_Height - 3);
    if (right < left || bottom < top) return false;
    const int w = right - left + 1, h = bottom - top + 1;
    // The view smoothed by the 3x3 binomial (times 16) one pixel around the
    // field, then the Sobel operator on that: a 5x5 derivative, quieter on
    // noise than the 3x3; its extra blur is measured in the profiles' width
    // like the lens's. Three smoothed rows at a time keep the memory small.
    const int sw = w + 2;
    std::vector<std::int32_t> ring(static_cast<std::size_t>(sw) * 3);
    // Writes columns left - 1 to right + 1 of one smoothed row. Its own neighbours reach one pixel
    // further, exactly the two-pixel margin that the clipping leaves.
    auto smoothRow = [&](int y, std::int32_t* out) {
        const unsigned char* m = view.m_Pixels + static_cast<std::ptrdiff_t>(y) * view.m_Stride + left - 1;
        const unsigned char* u = m - view.m_Stride;
        const unsigned char* d = m + view.m_Stride;
        for (int x = 0; x < sw; ++x)
            out[x] = (u[x - 1] + 2 * u[x] + u[x + 1]) + 2 * (m[x - 1] + 2 * m[x] + m[x + 1]) +
                     (d[x - 1] + 2 * d[x] + d[x + 1]);
    };
    field.m_Left = left;
    field.m_Top = top;
    field.m_Width = w;
    field.m_Height = h;
    field.m_Gx.resize(static_cast<std::size_t>(w) * h);
    field.m_Gy.resize(static_cast<std::size_t>(w) * h);
    // The loop adds only the row below the current one, so the first two rows must be in slots 0
    // and 1 before it starts.
    smoothRow(top - 1, ring.data());
    smoothRow(top, ring.data() + sw);
    for (int y = 0; y < h; ++y) {
        // The new row overwrites the oldest slot. At y = 0 the slots 0, 1, 2 are up, mid, down; at
        // y = 1 slot 0 receives row top + 2 and the order is 1, 2, 0.
        smoothRow(top + y + 1, ring.data() + static_cast<std::size_t>((y + 2) % 3) * sw);
        // Ring column 0 is image column left - 1, so the pointers start one further on and x - 1
        // stays valid at x = 0.
        const std::int32_t* up = ring.data() + static_cast<std::size_t>(y % 3) * sw + 1;
        const std::int32_t* mid = ring.data() + static_cast<std::size_t>((y + 1) % 3) * sw + 1;
        const std::int32_t* down = ring.data() + static_cast<std::size_t>((y + 2) % 3) * sw + 1;
        std::int16_t* gx = field.m_Gx.data() + static_cast<std::size_t>(y) * w;
        std::int16_t* gy = field.m_Gy.data() + static_cast<std::size_t>(y) * w;
        // At most 4 x 16 x 255 = 16320 in magnitude: int16 holds it.
        for (int x = 0; x < w; ++x) {
            gx[x] = static_cast<std::int16_t>((up[x + 1] - up[x - 1]) + 2 * (mid[x + 1] - mid[x - 1]) +
                                              (down[x + 1] - down[x - 1]));
            // Lower row minus upper row: positive where the image gets brighter downwards, as gx
            // is towards the right.
            gy[x] = static_cast<std::int16_t>((down[x - 1] - up[x - 1]) + 2 * (down[x] - up[x]) +
                                              (down[x + 1] - up[x + 1]));
        }
    }
    return true;
}

bool SegmentInside(const CGreyView& view, double px, double py, double nx, double ny, int reach) noexcept
{
    // The four pixels around a point need their own 5x5 neighbourhoods.
    return view.m_Pixels != nullptr && EndsInside(px, py, nx, ny, reach, 2.0, 2.0, view.m_Width - 3.0,
                                                  view.m_Height - 3.0);
}

bool SegmentInside(const CGradientField& field, double px, double py, double nx, double ny, int reach) noexcept
{
    // Interpolation also reads the next column and row, so the last ones are excluded as
    // positions: with m_Left 0 and m_Width 10, x = 8.9 reads columns 8 and 9, but x = 9 would read
    // column 10.
    return field.m_Width > 1 && field.m_Height > 1 &&
           EndsInside(px, py, nx, ny, reach, field.m_Left, field.m_Top, field.m_Left + field.m_Width - 1.0,
                      field.m_Top + field.m_Height - 1.0);
}

double GradientAlong(const CGradientField& field, double px, double py, double nx, double ny) noexcept
{
    // The caller must have checked the point; SegmentInside on the field with reach 0 is the
    // matching test.
    return ProjectedGradient(field, px, py, nx, ny);
}

bool LocateNormalEdge(const CGradientField& field, double px, double py, double nx, double ny, int reach,
                      double polarity, bool five, CNormalEdge& edge) noexcept
{
    if (!SegmentInside(field, px, py, nx, ny, reach)) return false;
    double profile[2 * kMaxReach + 1];
    const int count = 2 * reach + 1;
    int best = 0;
    for (int k = 0; k < count; ++k) {
        const double t = k - reach;
        // The polarity makes the wanted edge positive, so one search for the maximum serves both
        // directions and the logarithms below get positive values.
        profile[k] = polarity * ProjectedGradient(field, px + t * nx, py + t * ny, nx, ny);
        if (profile[k] > profile[best]) best = k;
    }
    // A maximum at an end has a neighbour on one side only, and the edge may lie beyond the
    // segment.
    if (best == 0 || best == count - 1) return false;
    const double a = profile[best - 1], b = profile[best], c = profile[best + 1];
    if (!(a > 0.0 && b > 0.0 && c > 0.0)) return false;
    // Without two positive samples on both sides the three-point fit takes over: with reach 3 the
    // five-point fit needs best between 2 and 4.
    if (five && best >= 2 && best + 2 < count && profile[best - 2] > 0.0 && profile[best + 2] > 0.0) {
        // Five samples: the log-parabola l = q0 + q1 j + q2 j^2 weighted by
        // the squared values (the log's noise grows as the value falls).
        double s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0, r0 = 0, r1 = 0, r2 = 0;
        for (int j = -2; j <= 2; ++j) {
            // Dividing by the peak makes its logarithm 0. A sample at half the peak gets a quarter
            // of the peak's weight.
            const double y = profile[best + j], w = y * y, l = j == 0 ? 0.0 : std::log(y / b);
            const double wj = w * j, wjj = wj * j;
            s0 += w;
            s1 += wj;
            s2 += wjj;
            s3 += wjj * j;
            s4 += wjj * j * j;
            r0 += w * l;
            r1 += wj * l;
            r2 += wjj * l;
        }
        // Cramer's rule on the symmetric 3x3 normal equations.
        const double det = s0 * (s2 * s4 - s3 * s3) - s1 * (s1 * s4 - s3 * s2) + s2 * (s1 * s3 - s2 * s2);
        if (std::fabs(det) > 0.0) {
            const double q0 = (r0 * (s2 * s4 - s3 * s3) - s1 * (r1 * s4 - s3 * r2) + s2 * (r1 * s3 - s2 * r2)) / det;
            const double q1 = (s0 * (r1 * s4 - r2 * s3) - r0 * (s1 * s4 - s3 * s2) + s2 * (s1 * r2 - r1 * s2)) / det;
            const double q2 = (s0 * (s2 * r2 - s3 * r1) - s1 * (s1 * r2 - s2 * r1) + r0 * (s1 * s3 - s2 * s2)) / det;
            // The parabola's vertex: q1 = 0.2 and q2 = -0.5 give 0.2. A parabola without a maximum
            // gets 2.0, which fails the next test and so leads to the three-point fit.
            const double delta = q2 < 0.0 ? -0.5 * q1 / q2 : 2.0;
            if (std::fabs(delta) <= 1.0 && std::isfinite(q0)) {
                edge.m_Offset = best - reach + delta;
                edge.m_Strength = b * (1.0 + q0 + 0.5 * q1 * delta);  // exp to first order
                // A Gaussian's logarithm has q2 = -1 / (2 sigma^2), so q2 = -0.5 means a width of
                // 1 pixel. The test on delta has already ensured that q2 is negative.
                edge.m_Width = std::sqrt(-0.5 / q2);
                return std::isfinite(edge.m_Offset) && std::isfinite(edge.m_Width);
            }
        }
    }
    const double la = std::log(a / b), lc = std::log(c / b);
    const double curve = la + lc;
    // The division and the square root below need a strictly negative curvature.
    if (!(curve < 0.0)) return false;
    // The offset leans towards the larger neighbour. With la = -0.6 and lc = -0.4 the curve is -1
    // and delta 0.1; best 7 at reach 5 then gives offset 2.1, strength 1.005 b and width 1.
    const double delta = 0.5 * (la - lc) / curve;
    edge.m_Offset = best - reach + delta;
    edge.m_Strength = b * (1.0 - 0.25 * (la - lc) * delta);  // exp to first order: |delta| <= 1/2
    edge.m_Width = std::sqrt(-1.0 / curve);
    return std::isfinite(edge.m_Offset) && std::isfinite(edge.m_Width);
}

}  // namespace edgetriangle::edge
