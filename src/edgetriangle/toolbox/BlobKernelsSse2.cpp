#include <emmintrin.h>

#include "edgetriangle/toolbox/BlobKernels.h"

namespace edgetriangle::toolbox::detail {

namespace {

// 0xff where v > 200: unsigned order is signed order with the top bit
// flipped.
__m128i Above200(__m128i v) noexcept
{
    const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
    return _mm_cmpgt_epi8(_mm_xor_si128(v, flip), _mm_set1_epi8(static_cast<char>(200 ^ 0x80)));
}

std::uint64_t Mask16(const unsigned char* at) noexcept
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(Above200(v))));
}

}  // namespace

// 64-pixel words, the last partial one by the scalar loop.
void PackForegroundSse2(const unsigned char* pixels, std::size_t count, std::uint64_t* words) noexcept
{
    std::size_t x0 = 0;
    for (; x0 + 64 <= count; x0 += 64)
        words[x0 / 64] = Mask16(pixels + x0) | Mask16(pixels + x0 + 16) << 16 | Mask16(pixels + x0 + 32) << 32 |
                         Mask16(pixels + x0 + 48) << 48;
    if (x0 < count) PackForegroundScalar(pixels + x0, count - x0, words + x0 / 64);
}

// 16-byte blocks, then the scalar loop.
void MarkForegroundSse2(unsigned char* pixels, std::size_t count) noexcept
{
    const __m128i assigned = _mm_set1_epi8(static_cast<char>(128));
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        __m128i* at = reinterpret_cast<__m128i*>(pixels + i);
        const __m128i v = _mm_loadu_si128(at);
        const __m128i above = Above200(v);
        _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(above, assigned), _mm_andnot_si128(above, v)));
    }
    if (i < count) MarkForegroundScalar(pixels + i, count - i);
}

}  // namespace edgetriangle::toolbox::detail
