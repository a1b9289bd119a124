#include <cmath>

#include "edgetriangle/imagelib/PartSampling.h"

namespace edgetriangle::imagelib::detail {
namespace {

template <class T>
void Row(const T* s, std::int64_t ss, const PartMap& map, int u0, int step, int v, int count, double* out) noexcept
{
    for (int i = 0; i < count; ++i) {
        const int u = u0 + i * step;
        const double px = map.x0 + map.xu * u + map.xv * v;
        const double py = map.y0 + map.yu * u + map.yv * v;
        const double fx = std::floor(px), fy = std::floor(py);
        double wx[4], wy[4];
        CubicWeights(px - fx, wx);
        CubicWeights(py - fy, wy);
        const T* p = s + (static_cast<std::int64_t>(fy) - 1) * ss + static_cast<std::int64_t>(fx) - 1;
        double value = 0.0;
        for (int j = 0; j < 4; ++j, p += ss)
            value += wy[j] * (wx[0] * p[0] + wx[1] * p[1] + wx[2] * p[2] + wx[3] * p[3]);
        out[i] = value;
    }
}

}  // namespace

void SampleRowScalar(const unsigned char* s, std::int64_t ss, const PartMap& map, int u0, int step, int v, int count,
                     double* out) noexcept
{
    Row(s, ss, map, u0, step, v, count, out);
}

void SampleRowScalar(const float* s, std::int64_t ss, const PartMap& map, int u0, int step, int v, int count,
                     double* out) noexcept
{
    Row(s, ss, map, u0, step, v, count, out);
}

}  // namespace edgetriangle::imagelib::detail
