#include <emmintrin.h>

#include <cstring>

#include "edgetriangle/imagelib/PartSampling.h"

namespace edgetriangle::imagelib::detail {
namespace {

// CubicWeights on two lanes, the same products and sums in the same order.
void Weights(__m128d f, __m128d w[4]) noexcept
{
    const __m128d f2 = _mm_mul_pd(f, f), f3 = _mm_mul_pd(f2, f);
    const __m128d half = _mm_set1_pd(0.5);
    w[0] = _mm_sub_pd(_mm_add_pd(_mm_mul_pd(_mm_set1_pd(-0.5), f3), f2), _mm_mul_pd(half, f));
    w[1] = _mm_add_pd(_mm_sub_pd(_mm_mul_pd(_mm_set1_pd(1.5), f3), _mm_mul_pd(_mm_set1_pd(2.5), f2)),
                      _mm_set1_pd(1.0));
    w[2] = _mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_set1_pd(-1.5), f3), _mm_mul_pd(_mm_set1_pd(2.0), f2)),
                      _mm_mul_pd(half, f));
    w[3] = _mm_sub_pd(_mm_mul_pd(half, f3), _mm_mul_pd(half, f2));
}

// floor for |x| < 2^31 (every tap position here): truncate, then step down
// where truncation went up.
__m128d Floor(__m128d x) noexcept
{
    const __m128d t = _mm_cvtepi32_pd(_mm_cvttpd_epi32(x));
    return _mm_sub_pd(t, _mm_and_pd(_mm_cmpgt_pd(t, x), _mm_set1_pd(1.0)));
}

// The 4 taps of one block row, lane i from pixel i's row pointer.
void Taps(const unsigned char* a, const unsigned char* b, __m128d p[4]) noexcept
{
    std::int32_t ia, ib;
    std::memcpy(&ia, a, 4);
    std::memcpy(&ib, b, 4);
    const __m128i x = _mm_set_epi32(0, 0, ib, ia);
    const __m128i byte = _mm_set1_epi32(0xff);
    p[0] = _mm_cvtepi32_pd(_mm_and_si128(x, byte));
    p[1] = _mm_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(x, 8), byte));
    p[2] = _mm_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(x, 16), byte));
    p[3] = _mm_cvtepi32_pd(_mm_srli_epi32(x, 24));
}

void Taps(const float* a, const float* b, __m128d p[4]) noexcept
{
    const __m128 ra = _mm_loadu_ps(a), rb = _mm_loadu_ps(b);
    const __m128 lo = _mm_unpacklo_ps(ra, rb), hi = _mm_unpackhi_ps(ra, rb);
    p[0] = _mm_cvtps_pd(lo);
    p[1] = _mm_cvtps_pd(_mm_movehl_ps(lo, lo));
    p[2] = _mm_cvtps_pd(hi);
    p[3] = _mm_cvtps_pd(_mm_movehl_ps(hi, hi));
}

template <class T>
void Row(const T* s, std::int64_t ss, const PartMap& map, int u0, int step, int v, int count, double* out) noexcept
{
    const __m128d x0 = _mm_set1_pd(map.x0), xu = _mm_set1_pd(map.xu), xvv = _mm_set1_pd(map.xv * v);
    const __m128d y0 = _mm_set1_pd(map.y0), yu = _mm_set1_pd(map.yu), yvv = _mm_set1_pd(map.yv * v);
    int i = 0;
    for (; i + 2 <= count; i += 2) {
        const int u = u0 + i * step;
        const __m128d ud = _mm_set_pd(static_cast<double>(u + step), static_cast<double>(u));
        const __m128d px = _mm_add_pd(_mm_add_pd(x0, _mm_mul_pd(xu, ud)), xvv);
        const __m128d py = _mm_add_pd(_mm_add_pd(y0, _mm_mul_pd(yu, ud)), yvv);
        const __m128d fx = Floor(px), fy = Floor(py);
        __m128d wx[4], wy[4];
        Weights(_mm_sub_pd(px, fx), wx);
        Weights(_mm_sub_pd(py, fy), wy);
        const __m128i ix = _mm_cvttpd_epi32(fx), iy = _mm_cvttpd_epi32(fy);
        const T* a = s + (std::int64_t{_mm_cvtsi128_si32(iy)} - 1) * ss + _mm_cvtsi128_si32(ix) - 1;
        const T* b = s + (std::int64_t{_mm_cvtsi128_si32(_mm_srli_si128(iy, 4))} - 1) * ss +
                     _mm_cvtsi128_si32(_mm_srli_si128(ix, 4)) - 1;
        __m128d value = _mm_setzero_pd();
        for (int j = 0; j < 4; ++j, a += ss, b += ss) {
            __m128d p[4];
            Taps(a, b, p);
            __m128d across = _mm_add_pd(_mm_mul_pd(wx[0], p[0]), _mm_mul_pd(wx[1], p[1]));
            across = _mm_add_pd(across, _mm_mul_pd(wx[2], p[2]));
            across = _mm_add_pd(across, _mm_mul_pd(wx[3], p[3]));
            value = _mm_add_pd(value, _mm_mul_pd(wy[j], across));
        }
        _mm_storeu_pd(out + i, value);
    }
    if (i < count) SampleRowScalar(s, ss, map, u0 + i * step, step, v, count - i, out + i);
}

}  // namespace

void SampleRowSse2(const unsigned char* s, std::int64_t ss, const PartMap& map, int u0, int step, int v, int count,
                   double* out) noexcept
{
    Row(s, ss, map, u0, step, v, count, out);
}

void SampleRowSse2(const float* s, std::int64_t ss, const PartMap& map, int u0, int step, int v, int count,
                   double* out) noexcept
{
    Row(s, ss, map, u0, step, v, count, out);
}

}  // namespace edgetriangle::imagelib::detail
