#include <immintrin.h>

#include <cstdint>

#include "edgetriangle/toolbox/RasterKernels.h"

namespace edgetriangle::toolbox::detail {

// 32-byte blocks, then 8-byte blocks, then the scalar loop. 255 where
// v > level: v - level saturates to 0 exactly where v <= level.
void ThresholdingAvx2(unsigned char* raster, std::size_t count, unsigned char threshold) noexcept
{
    const __m256i level = _mm256_set1_epi8(static_cast<char>(threshold));
    const __m256i ones = _mm256_set1_epi8(-1);
    std::size_t i = 0;
    // Long runs first reach a 32-byte boundary, so that no access splits a
    // cache line.
    if (count >= 256) {
        i = (32 - (reinterpret_cast<std::uintptr_t>(raster) & 31)) & 31;
        ThresholdingScalar(raster, i, threshold);
    }
    for (; i + 32 <= count; i += 32) {
        __m256i* at = reinterpret_cast<__m256i*>(raster + i);
        const __m256i notAbove = _mm256_cmpeq_epi8(_mm256_subs_epu8(_mm256_loadu_si256(at), level),
                                                   _mm256_setzero_si256());
        _mm256_storeu_si256(at, _mm256_xor_si256(notAbove, ones));
    }
    const __m128i level8 = _mm256_castsi256_si128(level);
    for (; i + 8 <= count; i += 8) {
        __m128i* at = reinterpret_cast<__m128i*>(raster + i);
        const __m128i notAbove =
            _mm_cmpeq_epi8(_mm_subs_epu8(_mm_loadl_epi64(at), level8), _mm_setzero_si128());
        _mm_storel_epi64(at, _mm_xor_si128(notAbove, _mm256_castsi256_si128(ones)));
    }
    if (i < count) ThresholdingScalar(raster + i, count - i, threshold);
}

}  // namespace edgetriangle::toolbox::detail
