#include <immintrin.h>

#include "edgetriangle/imagelib/MatchingKernels.h"

namespace edgetriangle::imagelib::detail {

void ColumnsAvx2(std::int64_t* sums, std::int64_t* squares, const unsigned char* add,
                 const unsigned char* remove, int width) noexcept
{
    const auto addTo = [](std::int64_t* p, __m256i v) {
        __m256i* at = reinterpret_cast<__m256i*>(p);
        _mm256_storeu_si256(at, _mm256_add_epi64(_mm256_loadu_si256(at), v));
    };
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m128i a = _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(add + x)));
        // A null remove row counts as zeros, so the same code can purely add.
        const __m128i r =
            remove != nullptr ? _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(remove + x)))
                              : _mm_setzero_si128();
        const __m128i d = _mm_sub_epi16(a, r);
        // a * a - r * r per pixel as pairs (a, r) times (a, -r).
        const __m128i minus = _mm_sub_epi16(_mm_setzero_si128(), r);
        // Pixels 5 and 3 give 5 * 5 + 3 * -3 = 16. Results reach 65025, hence 32-bit products.
        const __m128i low = _mm_madd_epi16(_mm_unpacklo_epi16(a, r), _mm_unpacklo_epi16(a, minus));
        const __m128i high = _mm_madd_epi16(_mm_unpackhi_epi16(a, r), _mm_unpackhi_epi16(a, minus));
        addTo(sums + x, _mm256_cvtepi16_epi64(d));
        addTo(sums + x + 4, _mm256_cvtepi16_epi64(_mm_srli_si128(d, 8)));
        addTo(squares + x, _mm256_cvtepi32_epi64(low));
        addTo(squares + x + 4, _mm256_cvtepi32_epi64(high));
    }
    ColumnsScalar(sums + x, squares + x, add + x, remove != nullptr ? remove + x : nullptr, width - x);
}

void ColumnsOverAvx2(std::int64_t* sums, std::int64_t* squares, const unsigned char* first,
                     std::ptrdiff_t stride, int rows, int width) noexcept
{
    // Unsigned 32-bit lanes hold the squares of up to this many rows;
    // longer columns go to 64 bits a run at a time.
    constexpr int kRun = 32768;
    const auto widen = [](__m256i lanes, __m256i& low, __m256i& high) {
        low = _mm256_add_epi64(low, _mm256_cvtepu32_epi64(_mm256_castsi256_si128(lanes)));
        high = _mm256_add_epi64(high, _mm256_cvtepu32_epi64(_mm256_extracti128_si256(lanes, 1)));
    };
    const auto store = [](std::int64_t* p, __m256i low, __m256i high) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), low);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 4), high);
    };
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        __m256i sLow = _mm256_setzero_si256(), sHigh = sLow, qLow = sLow, qHigh = sLow;
        for (int y0 = 0; y0 < rows; y0 += kRun) {
            const int y1 = rows - y0 < kRun ? rows : y0 + kRun;
            __m256i s = _mm256_setzero_si256(), q = _mm256_setzero_si256();
            for (int y = y0; y < y1; ++y) {
                const __m256i v = _mm256_cvtepu8_epi32(
                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(first + y * stride + x)));
                s = _mm256_add_epi32(s, v);
                q = _mm256_add_epi32(q, _mm256_mullo_epi32(v, v));
            }
            widen(s, sLow, sHigh);
            widen(q, qLow, qHigh);
        }
        store(sums + x, sLow, sHigh);
        store(squares + x, qLow, qHigh);
    }
    ColumnsOverScalar(sums + x, squares + x, first + x, stride, rows, width - x);
}

}  // namespace edgetriangle::imagelib::detail
