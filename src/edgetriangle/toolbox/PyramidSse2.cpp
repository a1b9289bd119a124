/*
 * Decimates a row eight output bytes at a time with SSE2, using one group function for each of the
 * factors 2, 4 and 8. Each group masks away the unwanted bytes and packs the survivors together. A
 * shared loop applies the group while a full block of source fits in the row, then leaves the rest
 * to the scalar kernel.
 */
#include <emmintrin.h>

#include "edgetriangle/toolbox/PyramidKernels.h"

namespace edgetriangle::toolbox::detail {

namespace {

__m128i Load(const unsigned char* p) noexcept
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Eight output bytes from 8 * factor source bytes, in the low half.
__m128i Group2(const unsigned char* s) noexcept
{
    // In little-endian lanes the even bytes are the low ones, so bytes 10, 99, 20, 99 become the
    // lanes 10 and 20. Without the mask the pack would saturate to 255 or 0.
    const __m128i mask = _mm_set1_epi16(0x00FF);
    const __m128i a = _mm_and_si128(Load(s), mask);
    return _mm_packus_epi16(a, a);
}

__m128i Group4(const unsigned char* s) noexcept
{
    const __m128i mask = _mm_set1_epi32(0xFF);
    const __m128i a = _mm_and_si128(Load(s), mask);
    const __m128i b = _mm_and_si128(Load(s + 16), mask);
    // The signed pack keeps the values because each lane is at most 255.
    const __m128i w = _mm_packs_epi32(a, b);
    return _mm_packus_epi16(w, w);
}

__m128i Group8(const unsigned char* s) noexcept
{
    // Arguments run from the high lane to the low, so bytes 0 and 8 of each load survive.
    const __m128i mask = _mm_set_epi32(0, 0xFF, 0, 0xFF);
    const __m128i a = _mm_and_si128(Load(s), mask);
    const __m128i b = _mm_and_si128(Load(s + 16), mask);
    const __m128i c = _mm_and_si128(Load(s + 32), mask);
    const __m128i d = _mm_and_si128(Load(s + 48), mask);
    // Each 32-bit lane holds 0 or a sample, so the signed packs keep it.
    const __m128i ab = _mm_packs_epi32(a, b);
    const __m128i cd = _mm_packs_epi32(c, d);
    // The first packs leave each sample followed by a zero 16-bit lane, which again reads as one
    // 32-bit lane; this second pack removes those zeros.
    const __m128i w = _mm_packs_epi32(ab, cd);
    return _mm_packus_epi16(w, w);
}

template <__m128i (*Group)(const unsigned char*)>
void Run(const unsigned char* source, int sourceWidth, unsigned char* destination, int count,
         int factor) noexcept
{
    const std::ptrdiff_t span = 8 * static_cast<std::ptrdiff_t>(factor);
    int x = 0;
    // Both output and source must have room. With factor 4, count 10 and sourceWidth 40, x = 0
    // needs 32 bytes and runs, x = 8 would need 64 and stops; the scalar call then reads bytes 32
    // and 36.
    for (; x + 8 <= count && static_cast<std::ptrdiff_t>(x) * factor + span <= sourceWidth; x += 8) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(destination + x),
                         Group(source + static_cast<std::ptrdiff_t>(x) * factor));
    }
    DecimateRowScalar(source + static_cast<std::ptrdiff_t>(x) * factor, sourceWidth,
                      destination + x, count - x, factor);
}

}  // namespace

void DecimateRowSse2(const unsigned char* source, int sourceWidth, unsigned char* destination,
                     int count, int factor) noexcept
{
    switch (factor) {
    case 2: Run<Group2>(source, sourceWidth, destination, count, factor); break;
    case 4: Run<Group4>(source, sourceWidth, destination, count, factor); break;
    case 8: Run<Group8>(source, sourceWidth, destination, count, factor); break;
    // Other factors have no group function, so the whole row goes to the scalar kernel.
    default: DecimateRowScalar(source, sourceWidth, destination, count, factor); break;
    }
}

}  // namespace edgetriangle::toolbox::detail
