#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "edgetriangle/imagelib/SmoothRows.h"

namespace edgetriangle::imagelib::detail {
namespace {



}  // namespace

void SmoothAcrossAvx2(const unsigned char* row, int rowWidth, std::int64_t left, int count, const float* taps, int r,
                      float* out) noexcept
{
    // Where no index needs clamping, every load stays inside the row.
    const std::int64_t from = std::clamp<std::int64_t>(r - left, 0, count);
    const std::int64_t to = std::clamp<std::int64_t>(rowWidth - r - left, from, count);
    SmoothAcrossSse2(row, rowWidth, left, static_cast<int>(from), taps, r, out);
    std::int64_t i = from;
    for (; i + 8 <= to; i += 8) {
        const unsigned char* p = row + left + i - r;
        __m256 v = _mm256_setzero_ps();
        for (int k = 0; k <= 2 * r; ++k, ++p) v = _mm256_add_ps(v, _mm256_mul_ps(_mm256_set1_ps(taps[k]), _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))))));
        _mm256_storeu_ps(out + i, v);
    }
    SmoothAcrossScalar(row, rowWidth, left + i, static_cast<int>(count - i), taps, r, out + i);
}

void SmoothDownAvx2(const float* first, std::int64_t stride, int count, const float* taps, int r, float* out) noexcept
{
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256 v = _mm256_setzero_ps();
        for (int k = 0; k <= 2 * r; ++k) v = _mm256_add_ps(v, _mm256_mul_ps(_mm256_set1_ps(taps[k]), _mm256_loadu_ps(first + k * stride + i)));
        _mm256_storeu_ps(out + i, v);
    }
    SmoothDownSse2(first + i, stride, count - i, taps, r, out + i);
}

}  // namespace edgetriangle::imagelib::detail
