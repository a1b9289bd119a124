/*
 * Turns a row of correlations into scores and error margins, two positions at a time, by scaling
 * both with factor / sqrt(spread). ScoreRowScalar finishes an odd last position.
 */
#include <emmintrin.h>

#include "edgetriangle/imagelib/MatchingKernels.h"

namespace edgetriangle::imagelib::detail {

void ScoreRowSse2(const double* correlation, const double* spread, int count, double factor,
                  double error, double* score, double* margin) noexcept
{
    const __m128d f = _mm_set1_pd(factor), e = _mm_set1_pd(error), zero = _mm_setzero_pd();
    int x = 0;
    for (; x + 2 <= count; x += 2) {
        const __m128d s = _mm_loadu_pd(spread + x);
        // Lanes without spread divide by zero; the mask turns them into 0.
        const __m128d g = _mm_and_pd(_mm_cmpgt_pd(s, zero), _mm_div_pd(f, _mm_sqrt_pd(s)));
        _mm_storeu_pd(score + x, _mm_mul_pd(_mm_loadu_pd(correlation + x), g));
        _mm_storeu_pd(margin + x, _mm_mul_pd(e, g));
    }
    // With count 5 the loop stops at x = 4 and one position is left; with an even count none is.
    ScoreRowScalar(correlation + x, spread + x, count - x, factor, error, score + x, margin + x);
}

}  // namespace edgetriangle::imagelib::detail
