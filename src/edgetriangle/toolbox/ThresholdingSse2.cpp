#include <emmintrin.h>

#include "edgetriangle/toolbox/RasterKernels.h"

namespace edgetriangle::toolbox::detail {

namespace {

// 255 where v > level: v - level saturates to 0 exactly where v <= level.
__m128i Binarise(__m128i v, __m128i level) noexcept
{
    const __m128i notAbove = _mm_cmpeq_epi8(_mm_subs_epu8(v, level), _mm_setzero_si128());
    return _mm_xor_si128(notAbove, _mm_set1_epi8(-1));
}

}  // namespace

// 16-byte blocks, then one 8-byte block, then the scalar loop.
void ThresholdingSse2(unsigned char* raster, std::size_t count, unsigned char threshold) noexcept
{
    const __m128i level = _mm_set1_epi8(static_cast<char>(threshold));
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        __m128i* at = reinterpret_cast<__m128i*>(raster + i);
        _mm_storeu_si128(at, Binarise(_mm_loadu_si128(at), level));
    }
    if (i + 8 <= count) {
        __m128i* at = reinterpret_cast<__m128i*>(raster + i);
        _mm_storel_epi64(at, Binarise(_mm_loadl_epi64(at), level));
        i += 8;
    }
    if (i < count) ThresholdingScalar(raster + i, count - i, threshold);
}

}  // namespace edgetriangle::toolbox::detail
