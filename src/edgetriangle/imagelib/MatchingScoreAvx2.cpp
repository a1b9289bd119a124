/*
 * Turns a row of correlations into scores and error margins, four positions at a time, by scaling
 * both with factor / sqrt(spread). ScoreRowScalar finishes the positions that do not fill a
 * vector.
 */
#include <immintrin.h>

#include "edgetriangle/imagelib/MatchingKernels.h"

namespace edgetriangle::imagelib::detail {

void ScoreRowAvx2(const double* correlation, const double* spread, int count, double factor,
                  double error, double* score, double* margin) noexcept
{
    const __m256d f = _mm256_set1_pd(factor), e = _mm256_set1_pd(error), zero = _mm256_setzero_pd();
    int x = 0;
    for (; x + 4 <= count; x += 4) {
        const __m256d s = _mm256_loadu_pd(spread + x);
        // Lanes without spread divide by zero; the mask turns them into 0.
        const __m256d g = _mm256_and_pd(_mm256_cmp_pd(s, zero, _CMP_GT_OQ),
                                        _mm256_div_pd(f, _mm256_sqrt_pd(s)));
        _mm256_storeu_pd(score + x, _mm256_mul_pd(_mm256_loadu_pd(correlation + x), g));
        _mm256_storeu_pd(margin + x, _mm256_mul_pd(e, g));
    }
    // x is a multiple of 4 here: with count 10 the scalar code gets positions 8 and 9.
    ScoreRowScalar(correlation + x, spread + x, count - x, factor, error, score + x, margin + x);
}

}  // namespace edgetriangle::imagelib::detail
