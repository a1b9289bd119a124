#include "edgetriangle/edge/NormalEdge.h"

#include <cmath>

namespace edgetriangle::edge {
namespace {

constexpr int kMaxReach = 16;

// Sobel gradient at pixel (x, y), 1 <= x <= width - 2, 1 <= y <= height - 2,
// scaled to grey levels per pixel.
void Sobel(const CGreyView& v, int x, int y, double& gx, double& gy) noexcept
{
    const unsigned char* up = v.m_Pixels + static_cast<long>(y - 1) * v.m_Stride + x;
    const unsigned char* mid = up + v.m_Stride;
    const unsigned char* down = mid + v.m_Stride;
    gx = ((up[1] - up[-1]) + 2.0 * (mid[1] - mid[-1]) + (down[1] - down[-1])) * 0.125;
    gy = ((down[-1] - up[-1]) + 2.0 * (down[0] - up[0]) + (down[1] - up[1])) * 0.125;
}

bool PointInside(const CGreyView& v, double x, double y) noexcept
{
    // The four pixels around (x, y) need their own 3x3 neighbourhoods.
    return x >= 1.0 && y >= 1.0 && x < v.m_Width - 2.0 && y < v.m_Height - 2.0;
}

}  // namespace

bool SegmentInside(const CGreyView& view, double px, double py, double nx, double ny, int reach) noexcept
{
    if (view.m_Pixels == nullptr || view.m_Width < 4 || view.m_Height < 4 || reach < 0 || reach > kMaxReach)
        return false;
    if (!std::isfinite(px) || !std::isfinite(py) || !std::isfinite(nx) || !std::isfinite(ny)) return false;
    const double r = reach + 1.0;
    return PointInside(view, px - r * nx, py - r * ny) && PointInside(view, px + r * nx, py + r * ny);
}

double GradientAlong(const CGreyView& view, double px, double py, double nx, double ny) noexcept
{
    const int x0 = static_cast<int>(std::floor(px));
    const int y0 = static_cast<int>(std::floor(py));
    const double fx = px - x0, fy = py - y0;
    double g[4][2];
    Sobel(view, x0, y0, g[0][0], g[0][1]);
    Sobel(view, x0 + 1, y0, g[1][0], g[1][1]);
    Sobel(view, x0, y0 + 1, g[2][0], g[2][1]);
    Sobel(view, x0 + 1, y0 + 1, g[3][0], g[3][1]);
    const double w[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
    double gx = 0.0, gy = 0.0;
    for (int k = 0; k < 4; ++k) {
        gx += w[k] * g[k][0];
        gy += w[k] * g[k][1];
    }
    return gx * nx + gy * ny;
}

bool LocateNormalEdge(const CGreyView& view, double px, double py, double nx, double ny, int reach,
                      double polarity, CNormalEdge& edge) noexcept
{
    if (!SegmentInside(view, px, py, nx, ny, reach)) return false;
    double profile[2 * kMaxReach + 1];
    const int count = 2 * reach + 1;
    int best = 0;
    for (int k = 0; k < count; ++k) {
        const double t = k - reach;
        profile[k] = polarity * GradientAlong(view, px + t * nx, py + t * ny, nx, ny);
        if (profile[k] > profile[best]) best = k;
    }
    if (best == 0 || best == count - 1) return false;
    const double a = profile[best - 1], b = profile[best], c = profile[best + 1];
    if (!(a > 0.0 && b > 0.0 && c > 0.0)) return false;
    const double la = std::log(a), lb = std::log(b), lc = std::log(c);
    const double curve = la - 2.0 * lb + lc;
    if (!(curve < 0.0)) return false;
    const double delta = 0.5 * (la - lc) / curve;
    edge.m_Offset = best - reach + delta;
    edge.m_Strength = std::exp(lb - 0.25 * (la - lc) * delta);
    edge.m_Width = std::sqrt(-1.0 / curve);
    return std::isfinite(edge.m_Offset) && std::isfinite(edge.m_Width);
}

}  // namespace edgetriangle::edge
