#include <algorithm>

#include "edgetriangle/imagelib/SmoothRows.h"

namespace edgetriangle::imagelib::detail {

void SmoothAcrossScalar(const unsigned char* row, int rowWidth, std::int64_t left, int count, const float* taps, int r,
                        float* out) noexcept
{
    for (int i = 0; i < count; ++i) {
        float v = 0.0f;
        for (int k = -r; k <= r; ++k)
            v += taps[k + r] * row[std::clamp<std::int64_t>(left + i + k, 0, rowWidth - 1)];
        out[i] = v;
    }
}

void SmoothDownScalar(const float* first, std::int64_t stride, int count, const float* taps, int r, float* out) noexcept
{
    for (int i = 0; i < count; ++i) {
        float v = 0.0f;
        for (int k = 0; k <= 2 * r; ++k) v += taps[k] * first[k * stride + i];
        out[i] = v;
    }
}

}  // namespace edgetriangle::imagelib::detail
