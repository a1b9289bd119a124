#include <immintrin.h>

#include "edgetriangle/imagelib/MatchingKernels.h"

namespace edgetriangle::imagelib::detail {

int WindowRowAvx2(const std::int64_t* columnSums, const std::int64_t* columnSquares, int w, int count,
                  const double* correlation, std::int64_t n, double factor, double error, double lower,
                  WindowHit* hits) noexcept
{
    if (count < 1) return 0;
    // Sums over the first w - 1 columns, four lanes at a time.
    __m256i laneS = _mm256_setzero_si256(), laneQ = _mm256_setzero_si256();
    int x0 = 0;
    for (; x0 + 4 <= w - 1; x0 += 4) {
        laneS = _mm256_add_epi64(laneS, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columnSums + x0)));
        laneQ = _mm256_add_epi64(laneQ, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columnSquares + x0)));
    }
    alignas(32) std::int64_t partS[4], partQ[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(partS), laneS);
    _mm256_store_si256(reinterpret_cast<__m256i*>(partQ), laneQ);
    std::int64_t s = partS[0] + partS[1] + partS[2] + partS[3];
    std::int64_t q = partQ[0] + partQ[1] + partQ[2] + partQ[3];
    for (; x0 < w - 1; ++x0) {
        s += columnSums[x0];
        q += columnSquares[x0];
    }
    int found = WindowRowScalarFrom(columnSums, columnSquares, w, 1, correlation, n, factor, error, lower, hits, s, q);
    s += columnSums[w - 1];
    q += columnSquares[w - 1];
    // Window sums are the running sums of C[x + w - 1] - C[x - 1], a
    // prefix within the vector plus the carry of the ones before.
    __m256i carryS = _mm256_set1_epi64x(s), carryQ = _mm256_set1_epi64x(q);
    const __m256i zero = _mm256_setzero_si256();
    // Non-negative integers below 2^52 become doubles through the mantissa.
    const __m256i magicBits = _mm256_set1_epi64x(0x4330000000000000);
    const __m256d magic = _mm256_castsi256_pd(magicBits);
    const __m256d nd = _mm256_set1_pd(static_cast<double>(n)), f = _mm256_set1_pd(factor),
                  e = _mm256_set1_pd(error), low = _mm256_set1_pd(lower), dzero = _mm256_setzero_pd();
    // With a positive bound, a block is passed over when no lane can reach
    // it: score + margin is (c + error) g up to a few units in the last
    // place of (|c| + error) g, which the slack covers many times over.
    const bool prune = lower > 0.0;
    const __m256d slack = _mm256_set1_pd(1e-12), low2 = _mm256_set1_pd(lower * lower),
                  f2 = _mm256_set1_pd(factor * factor * (1.0 + 1e-10)),
                  absMask = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffff));
    const auto prefix = [&](__m256i a) {
        a = _mm256_add_epi64(a, _mm256_blend_epi32(_mm256_permute4x64_epi64(a, 0x90), zero, 0x03));
        return _mm256_add_epi64(a, _mm256_permute2x128_si256(a, a, 0x08));
    };
    const auto load = [](const std::int64_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    };
    int x = 1;
    for (; x + 4 <= count; x += 4) {
        const __m256i ps = prefix(_mm256_sub_epi64(load(columnSums + x + w - 1), load(columnSums + x - 1)));
        const __m256i pq =
            prefix(_mm256_sub_epi64(load(columnSquares + x + w - 1), load(columnSquares + x - 1)));
        const __m256i ws = _mm256_add_epi64(carryS, ps), wq = _mm256_add_epi64(carryQ, pq);
        carryS = _mm256_add_epi64(carryS, _mm256_permute4x64_epi64(ps, 0xFF));
        carryQ = _mm256_add_epi64(carryQ, _mm256_permute4x64_epi64(pq, 0xFF));
        const __m256d sd = _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(ws, magicBits)), magic);
        const __m256d qd = _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(wq, magicBits)), magic);
        const __m256d spread = _mm256_sub_pd(_mm256_mul_pd(nd, qd), _mm256_mul_pd(sd, sd));
        const __m256d c = _mm256_loadu_pd(correlation + x);
        if (prune) {
            const __m256d top = _mm256_add_pd(_mm256_add_pd(c, e),
                                              _mm256_mul_pd(slack, _mm256_add_pd(_mm256_and_pd(c, absMask), e)));
            const __m256d below = _mm256_or_pd(
                _mm256_cmp_pd(top, dzero, _CMP_LE_OQ),
                _mm256_cmp_pd(_mm256_mul_pd(_mm256_mul_pd(top, top), f2), _mm256_mul_pd(low2, spread), _CMP_LT_OQ));
            if (_mm256_movemask_pd(below) == 0xF) continue;
        }
        // Lanes without spread divide by zero; the mask turns them into 0.
        const __m256d g = _mm256_and_pd(_mm256_cmp_pd(spread, dzero, _CMP_GT_OQ),
                                        _mm256_div_pd(f, _mm256_sqrt_pd(spread)));
        const __m256d score = _mm256_mul_pd(c, g);
        const __m256d margin = _mm256_mul_pd(e, g);
        const int mask = _mm256_movemask_pd(_mm256_cmp_pd(_mm256_add_pd(score, margin), low, _CMP_NLT_UQ));
        if (mask == 0) continue;
        alignas(32) std::int64_t sums[4], squares[4];
        alignas(32) double scores[4], margins[4];
        _mm256_store_si256(reinterpret_cast<__m256i*>(sums), ws);
        _mm256_store_si256(reinterpret_cast<__m256i*>(squares), wq);
        _mm256_store_pd(scores, score);
        _mm256_store_pd(margins, margin);
        for (int lane = 0; lane < 4; ++lane)
            if (mask & (1 << lane))
                hits[found++] = WindowHit{x + lane, sums[lane], squares[lane], scores[lane], margins[lane]};
    }
    // The window at x - 1 is in every lane of the carries.
    alignas(32) std::int64_t lastS[4], lastQ[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lastS), carryS);
    _mm256_store_si256(reinterpret_cast<__m256i*>(lastQ), carryQ);
    const int tail = WindowRowScalarFrom(columnSums + x, columnSquares + x, w, count - x, correlation + x, n,
                                         factor, error, lower, hits + found, lastS[0] - columnSums[x - 1],
                                         lastQ[0] - columnSquares[x - 1]);
    for (int k = found; k < found + tail; ++k) hits[k].x += x;
    return found + tail;
}

}  // namespace edgetriangle::imagelib::detail
