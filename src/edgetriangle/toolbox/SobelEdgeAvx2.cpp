/*
 * Computes the halved Sobel gradient sum for 32 pixels at a time with AVX2. ForEachInteriorRow
 * hands SobelBlock a start column; the block widens the eight neighbours to 16 bits, gets the
 * magnitudes in two halves and packs them back to bytes.
 */
#include <immintrin.h>

#include "edgetriangle/toolbox/RasterKernels.h"

namespace edgetriangle::toolbox::detail {

namespace {

// From one load, lo holds pixels 0..7 and 16..23, hi holds 8..15 and 24..31.
struct Halves {
    __m256i lo;
    __m256i hi;
};

Halves Load(const unsigned char* at) noexcept
{
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i zero = _mm256_setzero_si256();
    return {_mm256_unpacklo_epi8(v, zero), _mm256_unpackhi_epi8(v, zero)};
}

// (|Gx| + |Gy|) / 2 of sixteen pixels in 16-bit lanes; the sums stay within
// -1020..1020 per gradient.
__m256i Magnitude(__m256i tl, __m256i tc, __m256i tr, __m256i ml, __m256i mr, __m256i bl,
                  __m256i bc, __m256i br) noexcept
{
    const __m256i gx =
        _mm256_add_epi16(_mm256_add_epi16(_mm256_sub_epi16(tr, tl), _mm256_sub_epi16(br, bl)),
                         _mm256_slli_epi16(_mm256_sub_epi16(mr, ml), 1));
    const __m256i gy =
        _mm256_add_epi16(_mm256_add_epi16(_mm256_sub_epi16(bl, tl), _mm256_sub_epi16(br, tr)),
                         _mm256_slli_epi16(_mm256_sub_epi16(bc, tc), 1));
    // A step from 0 on the left to 255 on the right gives gx 1020 and gy 0, so 510 here and 255
    // after packing. The sum is never negative, so a logical shift halves it correctly.
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_abs_epi16(gx), _mm256_abs_epi16(gy)), 1);
}

// 32 pixels; unpacking and packing both work per 128-bit lane, so the
// pixel order comes out as it went in. Packing saturates to 255.
struct SobelBlock {
    // Reads columns x - 1 to x + 32, so x + 32 must not exceed width - 1; the row walker keeps to
    // that.
    void operator()(const unsigned char* t, const unsigned char* m, const unsigned char* b,
                    unsigned char* d, int x) const noexcept
    {
        const Halves tl = Load(t + x - 1), tc = Load(t + x), tr = Load(t + x + 1);
        const Halves ml = Load(m + x - 1), mr = Load(m + x + 1);
        const Halves bl = Load(b + x - 1), bc = Load(b + x), br = Load(b + x + 1);
        const __m256i lo = Magnitude(tl.lo, tc.lo, tr.lo, ml.lo, mr.lo, bl.lo, bc.lo, br.lo);
        const __m256i hi = Magnitude(tl.hi, tc.hi, tr.hi, ml.hi, mr.hi, bl.hi, bc.hi, br.hi);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), _mm256_packus_epi16(lo, hi));
    }
};

}  // namespace

void SobelEdgeAvx2(const unsigned char* source, unsigned char* destination, int width,
                   int height) noexcept
{
    // Rows narrower than 34 pixels have fewer than 32 interior columns and go to
    // SobelEdgeRowScalar.
    ForEachInteriorRow<32>(source, width, destination, width, width, height, SobelBlock{},
                           SobelEdgeRowScalar);
}

}  // namespace edgetriangle::toolbox::detail
