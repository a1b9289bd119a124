/*
 * Computes the halved Sobel gradient sum for 16 pixels at a time with SSE2 alone. Each block turns
 * its eight neighbours into low and high halves, runs Magnitude on both and packs the two results
 * into one 16-byte store.
 */
#include <emmintrin.h>

#include "edgetriangle/toolbox/RasterKernels.h"
#include "edgetriangle/toolbox/WidenSse2.h"

namespace edgetriangle::toolbox::detail {

namespace {

// (|Gx| + |Gy|) / 2 of eight pixels in 16-bit lanes; the sums stay within
// -1020..1020 per gradient.
__m128i Magnitude(__m128i tl, __m128i tc, __m128i tr, __m128i ml, __m128i mr, __m128i bl,
                  __m128i bc, __m128i br) noexcept
{
    const __m128i gx = _mm_add_epi16(_mm_add_epi16(_mm_sub_epi16(tr, tl), _mm_sub_epi16(br, bl)),
                                     _mm_slli_epi16(_mm_sub_epi16(mr, ml), 1));
    const __m128i gy = _mm_add_epi16(_mm_add_epi16(_mm_sub_epi16(bl, tl), _mm_sub_epi16(br, tr)),
                                     _mm_slli_epi16(_mm_sub_epi16(bc, tc), 1));
    const __m128i zero = _mm_setzero_si128();
    // SSE2 has no 16-bit absolute value, so the larger of v and -v is taken: -300 gives max(-300,
    // 300) = 300. Only -32768 would break this, and gradients stay far from it.
    const __m128i ax = _mm_max_epi16(gx, _mm_sub_epi16(zero, gx));
    const __m128i ay = _mm_max_epi16(gy, _mm_sub_epi16(zero, gy));
    return _mm_srli_epi16(_mm_add_epi16(ax, ay), 1);
}

// 16 pixels as two halves of eight; packing saturates to 255.
struct SobelBlock {
    void operator()(const unsigned char* t, const unsigned char* m, const unsigned char* b,
                    unsigned char* d, int x) const noexcept
    {
        const Halves tl = Load(t + x - 1), tc = Load(t + x), tr = Load(t + x + 1);
        const Halves ml = Load(m + x - 1), mr = Load(m + x + 1);
        const Halves bl = Load(b + x - 1), bc = Load(b + x), br = Load(b + x + 1);
        const __m128i lo = Magnitude(tl.lo, tc.lo, tr.lo, ml.lo, mr.lo, bl.lo, bc.lo, br.lo);
        const __m128i hi = Magnitude(tl.hi, tc.hi, tr.hi, ml.hi, mr.hi, bl.hi, bc.hi, br.hi);
        // The low half must come first, as packing puts it in the lower eight bytes.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_packus_epi16(lo, hi));
    }
};

}  // namespace

void SobelEdgeSse2(const unsigned char* source, unsigned char* destination, int width,
                   int height) noexcept
{
    // Rows narrower than 18 pixels go to the scalar piece. At width 40 the blocks start at columns
    // 1 and 17, and a last one at 23 overlaps to end at column 38.
    ForEachInteriorRow<16>(source, width, destination, width, width, height, SobelBlock{},
                           SobelEdgeRowScalar);
}

}  // namespace edgetriangle::toolbox::detail
