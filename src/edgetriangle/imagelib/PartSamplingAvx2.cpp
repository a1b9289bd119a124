#include <immintrin.h>

#include <cstring>

#include "edgetriangle/imagelib/PartSampling.h"

namespace edgetriangle::imagelib::detail {
namespace {

// CubicWeights on four lanes, the same products and sums in the same order
// (no fused multiply-add).
void Weights(__m256d f, __m256d w[4]) noexcept
{
    const __m256d f2 = _mm256_mul_pd(f, f), f3 = _mm256_mul_pd(f2, f);
    const __m256d half = _mm256_set1_pd(0.5);
    w[0] = _mm256_sub_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(-0.5), f3), f2), _mm256_mul_pd(half, f));
    w[1] = _mm256_add_pd(_mm256_sub_pd(_mm256_mul_pd(_mm256_set1_pd(1.5), f3), _mm256_mul_pd(_mm256_set1_pd(2.5), f2)),
                         _mm256_set1_pd(1.0));
    w[2] = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(-1.5), f3), _mm256_mul_pd(_mm256_set1_pd(2.0), f2)),
                         _mm256_mul_pd(half, f));
    w[3] = _mm256_sub_pd(_mm256_mul_pd(half, f3), _mm256_mul_pd(half, f2));
}

// The 4 taps of one block row, lane i from row pointer r[i].
void Taps(const unsigned char* const r[4], __m256d p[4]) noexcept
{
    std::int32_t b[4];
    for (int k = 0; k < 4; ++k) std::memcpy(&b[k], r[k], 4);
    const __m128i x = _mm_set_epi32(b[3], b[2], b[1], b[0]);
    const __m128i byte = _mm_set1_epi32(0xff);
    p[0] = _mm256_cvtepi32_pd(_mm_and_si128(x, byte));
    p[1] = _mm256_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(x, 8), byte));
    p[2] = _mm256_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(x, 16), byte));
    p[3] = _mm256_cvtepi32_pd(_mm_srli_epi32(x, 24));
}

void Taps(const float* const r[4], __m256d p[4]) noexcept
{
    __m128 a = _mm_loadu_ps(r[0]), b = _mm_loadu_ps(r[1]), c = _mm_loadu_ps(r[2]), d = _mm_loadu_ps(r[3]);
    _MM_TRANSPOSE4_PS(a, b, c, d);
    p[0] = _mm256_cvtps_pd(a);
    p[1] = _mm256_cvtps_pd(b);
    p[2] = _mm256_cvtps_pd(c);
    p[3] = _mm256_cvtps_pd(d);
}

template <class T>
void Row(const T* s, std::int64_t ss, const PartMap& map, int u0, int step, int v, int count, double* out) noexcept
{
    const __m256d x0 = _mm256_set1_pd(map.x0), xu = _mm256_set1_pd(map.xu), xvv = _mm256_set1_pd(map.xv * v);
    const __m256d y0 = _mm256_set1_pd(map.y0), yu = _mm256_set1_pd(map.yu), yvv = _mm256_set1_pd(map.yv * v);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const int u = u0 + i * step;
        const __m256d ud = _mm256_set_pd(static_cast<double>(u + 3 * step), static_cast<double>(u + 2 * step),
                                         static_cast<double>(u + step), static_cast<double>(u));
        const __m256d px = _mm256_add_pd(_mm256_add_pd(x0, _mm256_mul_pd(xu, ud)), xvv);
        const __m256d py = _mm256_add_pd(_mm256_add_pd(y0, _mm256_mul_pd(yu, ud)), yvv);
        const __m256d fx = _mm256_floor_pd(px), fy = _mm256_floor_pd(py);
        __m256d wx[4], wy[4];
        Weights(_mm256_sub_pd(px, fx), wx);
        Weights(_mm256_sub_pd(py, fy), wy);
        alignas(16) std::int32_t ix[4], iy[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(ix), _mm256_cvttpd_epi32(fx));
        _mm_store_si128(reinterpret_cast<__m128i*>(iy), _mm256_cvttpd_epi32(fy));
        const T* r[4];
        for (int k = 0; k < 4; ++k) r[k] = s + (std::int64_t{iy[k]} - 1) * ss + ix[k] - 1;
        __m256d value = _mm256_setzero_pd();
        for (int j = 0; j < 4; ++j) {
            __m256d p[4];
            Taps(r, p);
            __m256d across = _mm256_add_pd(_mm256_mul_pd(wx[0], p[0]), _mm256_mul_pd(wx[1], p[1]));
            across = _mm256_add_pd(across, _mm256_mul_pd(wx[2], p[2]));
            across = _mm256_add_pd(across, _mm256_mul_pd(wx[3], p[3]));
            value = _mm256_add_pd(value, _mm256_mul_pd(wy[j], across));
            for (int k = 0; k < 4; ++k) r[k] += ss;
        }
        _mm256_storeu_pd(out + i, value);
    }
    if (i < count) SampleRowSse2(s, ss, map, u0 + i * step, step, v, count - i, out + i);
}

}  // namespace

void SampleRowAvx2(const unsigned char* s, std::int64_t ss, const PartMap& map, int u0, int step, int v, int count,
                   double* out) noexcept
{
    Row(s, ss, map, u0, step, v, count, out);
}

void SampleRowAvx2(const float* s, std::int64_t ss, const PartMap& map, int u0, int step, int v, int count,
                   double* out) noexcept
{
    Row(s, ss, map, u0, step, v, count, out);
}

}  // namespace edgetriangle::imagelib::detail
