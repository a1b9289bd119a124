#pragma once

#include <emmintrin.h>

namespace edgetriangle::toolbox::detail {

// Sixteen 8-bit pixels widened to two halves of eight 16-bit lanes, for
// kernels whose sums leave the byte range.
struct Halves {
    __m128i lo;
    __m128i hi;
};

inline Halves Load(const unsigned char* at) noexcept
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i zero = _mm_setzero_si128();
    return {_mm_unpacklo_epi8(v, zero), _mm_unpackhi_epi8(v, zero)};
}

}  // namespace edgetriangle::toolbox::detail
