/*
 * Updates running totals per column as a window moves down one row: each column gains the entering
 * pixel and loses the leaving one, in a plain and a squared sum. Eight columns are handled at a
 * time, and the scalar version finishes the rest.
 */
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

}  // namespace edgetriangle::imagelib::detail
