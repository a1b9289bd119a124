/*
 * Computes a byte dot product 32 bytes at a time in 32-bit lanes, emptying them into a 64-bit
 * total between runs of blocks and leaving the tail to DotScalar.
 */
#include <immintrin.h>

#include "edgetriangle/imagelib/MatchingKernels.h"

namespace edgetriangle::imagelib::detail {

std::int64_t DotAvx2(const unsigned char* a, const unsigned char* b, int count) noexcept
{
    // A 32-bit lane gains at most 4 * 255 * 255 per 32 bytes.
    constexpr int kBlocksPerFlush = 4096;
    std::int64_t total = 0;
    int i = 0;
    while (count - i >= 32) {
        __m256i acc = _mm256_setzero_si256();
        // A full run adds at most 4096 * 260100 = 1065369600 to a lane, below 2^31, so no lane
        // overflows before it is emptied.
        for (int block = 0; block < kBlocksPerFlush && count - i >= 32; ++block, i += 32) {
            const __m128i* pa = reinterpret_cast<const __m128i*>(a + i);
            const __m128i* pb = reinterpret_cast<const __m128i*>(b + i);
            // Zero extension keeps values within 0..255, so the signed 16-bit multiply is exact.
            const __m256i a0 = _mm256_cvtepu8_epi16(_mm_loadu_si128(pa));
            const __m256i a1 = _mm256_cvtepu8_epi16(_mm_loadu_si128(pa + 1));
            const __m256i b0 = _mm256_cvtepu8_epi16(_mm_loadu_si128(pb));
            const __m256i b1 = _mm256_cvtepu8_epi16(_mm_loadu_si128(pb + 1));
            acc = _mm256_add_epi32(acc, _mm256_madd_epi16(a0, b0));
            acc = _mm256_add_epi32(acc, _mm256_madd_epi16(a1, b1));
        }
        alignas(32) std::int32_t lanes[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), acc);
        for (const std::int32_t lane : lanes) total += lane;
    }
    return total + DotScalar(a + i, b + i, count - i);
}

}  // namespace edgetriangle::imagelib::detail
