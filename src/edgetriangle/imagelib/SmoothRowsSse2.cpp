#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "edgetriangle/imagelib/SmoothRows.h"

namespace edgetriangle::imagelib::detail {
namespace {

// Four bytes from p as 32-bit lanes.
__m128i Bytes4(const unsigned char* p) noexcept
{
    std::int32_t b;
    std::memcpy(&b, p, 4);
    const __m128i zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(b), zero), zero);
}

}  // namespace

void SmoothAcrossSse2(const unsigned char* row, int rowWidth, std::int64_t left, int count, const float* taps, int r,
                      float* out) noexcept
{
    // Where no index needs clamping, every load stays inside the row.
    const std::int64_t from = std::clamp<std::int64_t>(r - left, 0, count);
    const std::int64_t to = std::clamp<std::int64_t>(rowWidth - r - left, from, count);
    SmoothAcrossScalar(row, rowWidth, left, static_cast<int>(from), taps, r, out);
    std::int64_t i = from;
    for (; i + 4 <= to; i += 4) {
        const unsigned char* p = row + left + i - r;
        __m128 v = _mm_setzero_ps();
        for (int k = 0; k <= 2 * r; ++k, ++p) v = _mm_add_ps(v, _mm_mul_ps(_mm_set1_ps(taps[k]), _mm_cvtepi32_ps(Bytes4(p))));
        _mm_storeu_ps(out + i, v);
    }
    SmoothAcrossScalar(row, rowWidth, left + i, static_cast<int>(count - i), taps, r, out + i);
}

void SmoothDownSse2(const float* first, std::int64_t stride, int count, const float* taps, int r, float* out) noexcept
{
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128 v = _mm_setzero_ps();
        for (int k = 0; k <= 2 * r; ++k) v = _mm_add_ps(v, _mm_mul_ps(_mm_set1_ps(taps[k]), _mm_loadu_ps(first + k * stride + i)));
        _mm_storeu_ps(out + i, v);
    }
    SmoothDownScalar(first + i, stride, count - i, taps, r, out + i);
}

}  // namespace edgetriangle::imagelib::detail
