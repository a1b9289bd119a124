/*
 * Finds the positions along a row whose score plus margin is not below the lower bound, two at a
 * time. WindowRowScalar handles position 0 and whatever is left after the last pair, while the
 * pairs between carry their window sums from one to the next. Hits are appended in ascending x, so
 * hits needs room for count entries.
 */
#include <emmintrin.h>

#include "edgetriangle/imagelib/MatchingKernels.h"

namespace edgetriangle::imagelib::detail {

int WindowRowSse2(const std::int64_t* columnSums, const std::int64_t* columnSquares, int w, int count,
                  const double* correlation, std::int64_t n, double factor, double error, double lower,
                  WindowHit* hits) noexcept
{
    if (count < 1) return 0;
    // The pairs read the column before the window, which position 0 does not have.
    int found = WindowRowScalar(columnSums, columnSquares, w, 1, correlation, n, factor, error, lower, hits);
    std::int64_t s = 0, q = 0;
    for (int x = 0; x < w; ++x) {
        s += columnSums[x];
        q += columnSquares[x];
    }
    // Window sums are the running sums of C[x + w - 1] - C[x - 1], a
    // prefix within the vector plus the carry of the ones before.
    __m128i carryS = _mm_set1_epi64x(s), carryQ = _mm_set1_epi64x(q);
    // Non-negative integers below 2^52 become doubles through the mantissa.
    const __m128i magicBits = _mm_set1_epi64x(0x4330000000000000);
    const __m128d magic = _mm_castsi128_pd(magicBits);
    const __m128d nd = _mm_set1_pd(static_cast<double>(n)), f = _mm_set1_pd(factor), e = _mm_set1_pd(error),
                  low = _mm_set1_pd(lower), dzero = _mm_setzero_pd();
    const auto load = [](const std::int64_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    int x = 1;
    for (; x + 2 <= count; x += 2) {
        __m128i ps = _mm_sub_epi64(load(columnSums + x + w - 1), load(columnSums + x - 1));
        __m128i pq = _mm_sub_epi64(load(columnSquares + x + w - 1), load(columnSquares + x - 1));
        // Adds lane 0 to lane 1: differences 5 and -2 become 5 and 3, so a carry of 10 gives
        // window sums 15 and 13.
        ps = _mm_add_epi64(ps, _mm_slli_si128(ps, 8));
        pq = _mm_add_epi64(pq, _mm_slli_si128(pq, 8));
        const __m128i ws = _mm_add_epi64(carryS, ps), wq = _mm_add_epi64(carryQ, pq);
        // The upper lane holds the change over both positions, here 3, making the next carry 13.
        // This must happen before the continue below.
        carryS = _mm_add_epi64(carryS, _mm_unpackhi_epi64(ps, ps));
        carryQ = _mm_add_epi64(carryQ, _mm_unpackhi_epi64(pq, pq));
        const __m128d sd = _mm_sub_pd(_mm_castsi128_pd(_mm_or_si128(ws, magicBits)), magic);
        const __m128d qd = _mm_sub_pd(_mm_castsi128_pd(_mm_or_si128(wq, magicBits)), magic);
        // Formed in doubles where the scalar code uses integers; the two agree exactly while both
        // products stay within 2^53.
        const __m128d spread = _mm_sub_pd(_mm_mul_pd(nd, qd), _mm_mul_pd(sd, sd));
        // Lanes without spread divide by zero; the mask turns them into 0.
        const __m128d g = _mm_and_pd(_mm_cmpgt_pd(spread, dzero), _mm_div_pd(f, _mm_sqrt_pd(spread)));
        const __m128d score = _mm_mul_pd(_mm_loadu_pd(correlation + x), g);
        const __m128d margin = _mm_mul_pd(e, g);
        // Not-less-than is also true for a NaN, matching the scalar test.
        const int mask = _mm_movemask_pd(_mm_cmpnlt_pd(_mm_add_pd(score, margin), low));
        if (mask == 0) continue;
        alignas(16) std::int64_t sums[2], squares[2];
        alignas(16) double scores[2], margins[2];
        _mm_store_si128(reinterpret_cast<__m128i*>(sums), ws);
        _mm_store_si128(reinterpret_cast<__m128i*>(squares), wq);
        _mm_store_pd(scores, score);
        _mm_store_pd(margins, margin);
        for (int lane = 0; lane < 2; ++lane)
            if (mask & (1 << lane))
                hits[found++] = WindowHit{x + lane, sums[lane], squares[lane], scores[lane], margins[lane]};
    }
    // The scalar code sums its first window afresh from column x, so it needs no carry.
    const int tail = WindowRowScalar(columnSums + x, columnSquares + x, w, count - x, correlation + x, n,
                                     factor, error, lower, hits + found);
    // Tail hits are numbered from 0 and become row positions here.
    for (int k = found; k < found + tail; ++k) hits[k].x += x;
    return found + tail;
}

}  // namespace edgetriangle::imagelib::detail
