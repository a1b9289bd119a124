#include "edgetriangle/imagelib/PartPose.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "edgetriangle/imagelib/PartSampling.h"
#include "edgetriangle/imagelib/QelImageData.h"

namespace edgetriangle::imagelib {
namespace {

bool Grey8(const CQelImageData& image) noexcept
{
    return image.GetImageExist() && image.GetDepth() == QEL_DEPTH_8U && image.GetChannels() == 1 &&
           image.GetImageBuffer() != nullptr;
}

// Far enough inside int for every index below, and false for NaN.
bool Reasonable(double v) noexcept { return std::fabs(v) < 1e9; }

}  // namespace

PartMap PoseMap(double cx, double cy, double radians, double width, double height) noexcept
{
    // Exact for the whole turns a caller may ask for, so 0 stays a shift.
    const double c = radians == 0.0 ? 1.0 : std::cos(radians);
    const double s = radians == 0.0 ? 0.0 : std::sin(radians);
    const double mx = width * 0.5, my = height * 0.5;
    PartMap map;
    map.xu = c;
    map.xv = s;
    map.yu = -s;
    map.yv = c;
    map.x0 = cx - c * mx - s * my;
    map.y0 = cy + s * mx - c * my;
    return map;
}

bool IsWholeShift(const PartMap& map) noexcept
{
    return map.xu == 1.0 && map.xv == 0.0 && map.yu == 0.0 && map.yv == 1.0 && Reasonable(map.x0) &&
           Reasonable(map.y0) && map.x0 == std::floor(map.x0) && map.y0 == std::floor(map.y0);
}

bool PartInside(const PartMap& map, int width, int height, int sourceWidth, int sourceHeight) noexcept
{
    if (width <= 0 || height <= 0) return false;
    const double us[2] = {0.0, width - 1.0}, vs[2] = {0.0, height - 1.0};
    for (const double u : us) {
        for (const double v : vs) {
            const double x = map.x0 + map.xu * u + map.xv * v;
            const double y = map.y0 + map.yu * u + map.yv * v;
            if (!(x >= 1.0 && y >= 1.0 && x < sourceWidth - 2.0 && y < sourceHeight - 2.0)) return false;
        }
    }
    return true;
}

bool ResamplePart(const CQelImageData& source, const PartMap& map, int width, int height,
                  CQelImageData& part)
{
    if (!source.GetImageExist() || source.GetDepth() != QEL_DEPTH_8U || source.GetImageBuffer() == nullptr)
        return false;
    if (!Reasonable(map.x0) || !Reasonable(map.y0) || !Reasonable(map.xu) || !Reasonable(map.xv) ||
        !Reasonable(map.yu) || !Reasonable(map.yv) || width <= 0 || height <= 0)
        return false;
    const int channels = source.GetChannels();
    const int sw = source.GetWidth(), sh = source.GetHeight();
    // Every corner within a million pixels keeps every index in range.
    const double reach = 1e6;
    for (const double u : {0.0, width - 1.0})
        for (const double v : {0.0, height - 1.0})
            if (!(std::fabs(map.x0 + map.xu * u + map.xv * v) < reach &&
                  std::fabs(map.y0 + map.yu * u + map.yv * v) < reach))
                return false;
    CQelImageData out;
    if (!out.CreateImage(width, height, QEL_DEPTH_8U, channels)) return false;
    const unsigned char* s = source.GetImageBuffer();
    const std::int64_t ss = source.GetWidthStep();
    unsigned char* d = out.GetImageBuffer();
    const std::int64_t ds = out.GetWidthStep();
    for (int v = 0; v < height; ++v) {
        for (int u = 0; u < width; ++u) {
            const double x = map.x0 + map.xu * u + map.xv * v;
            const double y = map.y0 + map.yu * u + map.yv * v;
            const double fx = std::floor(x), fy = std::floor(y);
            double wx[4], wy[4];
            CubicWeights(x - fx, wx);
            CubicWeights(y - fy, wy);
            std::int64_t cols[4], rows[4];
            for (int k = 0; k < 4; ++k) {
                cols[k] = std::clamp<std::int64_t>(static_cast<std::int64_t>(fx) - 1 + k, 0, sw - 1) * channels;
                rows[k] = std::clamp<std::int64_t>(static_cast<std::int64_t>(fy) - 1 + k, 0, sh - 1) * ss;
            }
            for (int c = 0; c < channels; ++c) {
                double value = 0.0;
                for (int j = 0; j < 4; ++j) {
                    const unsigned char* row = s + rows[j] + c;
                    value += wy[j] * (wx[0] * row[cols[0]] + wx[1] * row[cols[1]] + wx[2] * row[cols[2]] +
                                      wx[3] * row[cols[3]]);
                }
                d[v * ds + std::int64_t{u} * channels + c] =
                    static_cast<unsigned char>(std::clamp(std::lround(value), 0L, 255L));
            }
        }
    }
    part = std::move(out);
    return true;
}

bool PartScore(const CQelImageData& source, const CQelImageData& model, const PartMap& map, int step,
               double& score) noexcept
{
    if (!Grey8(source) || !Grey8(model) || step < 1) return false;
    const int w = model.GetWidth(), h = model.GetHeight();
    if (!PartInside(map, w, h, source.GetWidth(), source.GetHeight())) return false;
    const unsigned char* s = source.GetImageBuffer();
    const unsigned char* t = model.GetImageBuffer();
    const std::int64_t ss = source.GetWidthStep(), ts = model.GetWidthStep();
    double n = 0.0, st = 0.0, si = 0.0, stt = 0.0, sii = 0.0, sti = 0.0;
    constexpr int kChunk = 256;
    double values[kChunk];
    for (int v = 0; v < h; v += step) {
        for (int start = 0; start < w; start += kChunk * step) {
            const int count = std::min(kChunk, (w - start + step - 1) / step);
            detail::SampleRow(s, ss, map, start, step, v, count, values);
            for (int i = 0; i < count; ++i) {
                const double value = values[i];
                const double m = t[v * ts + start + i * step];
                n += 1.0;
                st += m;
                si += value;
                stt += m * m;
                sii += value * value;
                sti += m * value;
            }
        }
    }
    const double vt = stt - st * st / n, vi = sii - si * si / n;
    score = vt > 1e-9 * n && vi > 1e-9 * n ? (sti - st * si / n) / std::sqrt(vt * vi) : 0.0;
    return true;
}

}  // namespace edgetriangle::imagelib
