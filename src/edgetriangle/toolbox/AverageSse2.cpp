/*
 * Filters the interior of an 8-bit image with SSE2, giving each pixel the 3x3 sum shifted right by
 * 3 and limited to 255. Source and destination both use the width as row stride, so rows carry no
 * padding.
 */
#include <emmintrin.h>

#include "edgetriangle/toolbox/RasterKernels.h"

namespace edgetriangle::toolbox::detail {

namespace {

// 16 pixels as two halves of eight 16-bit sums.
struct AverageBlock {
    void operator()(const unsigned char* t, const unsigned char* m, const unsigned char* b,
                    unsigned char* d, int x) const noexcept
    {
        const __m128i zero = _mm_setzero_si128();
        __m128i lo = zero;
        __m128i hi = zero;
        const unsigned char* const rows[3] = {t, m, b};
        for (const unsigned char* row : rows) {
            for (int k = -1; k <= 1; ++k) {
                // Unaligned load, since x + k takes three neighbouring offsets; columns x - 1 to x
                // + 16 must be readable.
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x + k));
                // Interleaving with zero widens the low eight bytes to 16 bits, so adding nine of
                // them cannot overflow.
                lo = _mm_add_epi16(lo, _mm_unpacklo_epi8(v, zero));
                hi = _mm_add_epi16(hi, _mm_unpackhi_epi8(v, zero));
            }
        }
        // Both halves return to bytes in their original order, with values above 255 cut to 255.
        const __m128i packed = _mm_packus_epi16(_mm_srli_epi16(lo, 3), _mm_srli_epi16(hi, 3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), packed);
    }
};

}  // namespace

void AverageSse2(const unsigned char* source, unsigned char* destination, int width,
                 int height) noexcept
{
    ForEachInteriorRow<16>(source, width, destination, width, width, height, AverageBlock{},
                           AverageRowScalar);
}

}  // namespace edgetriangle::toolbox::detail
