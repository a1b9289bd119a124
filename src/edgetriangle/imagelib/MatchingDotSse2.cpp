/*
 * Computes a byte dot product 16 bytes at a time, with Horizontal folding the 32-bit lanes into a
 * 64-bit total after each run of blocks and DotScalar taking the last 0 to 15 bytes.
 */
#include <emmintrin.h>

#include "edgetriangle/imagelib/MatchingKernels.h"

namespace edgetriangle::imagelib::detail {

namespace {

std::int64_t Horizontal(__m128i v) noexcept
{
    alignas(16) std::int32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
    // Widening the first lane makes the whole chain 64-bit; four lanes near 1065369600 add up to
    // about 4.26e9, too much for 32 bits.
    return std::int64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
}

}  // namespace

std::int64_t DotSse2(const unsigned char* a, const unsigned char* b, int count) noexcept
{
    // A 32-bit lane gains at most 4 * 255 * 255 per 16 bytes, so it is
    // emptied into the 64-bit total every 4096 blocks.
    constexpr int kBlocksPerFlush = 4096;
    const __m128i zero = _mm_setzero_si128();
    std::int64_t total = 0;
    int i = 0;
    while (count - i >= 16) {
        __m128i acc = zero;
        for (int block = 0; block < kBlocksPerFlush && count - i >= 16; ++block, i += 16) {
            const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
            const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
            // Interleaving with zero widens bytes to 16 bits, low half here and high half below.
            acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_unpacklo_epi8(va, zero),
                                                    _mm_unpacklo_epi8(vb, zero)));
            acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_unpackhi_epi8(va, zero),
                                                    _mm_unpackhi_epi8(vb, zero)));
        }
        total += Horizontal(acc);
    }
    return total + DotScalar(a + i, b + i, count - i);
}

}  // namespace edgetriangle::imagelib::detail
