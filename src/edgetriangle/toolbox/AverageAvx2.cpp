/*
 * Filters the interior of an 8-bit image with AVX2: each output is the sum of its 3x3
 * neighbourhood shifted right by 3, limited to 255. AverageRowScalar uses the same formula, so a
 * pixel gets the same value on either path.
 */
#include <immintrin.h>

#include "edgetriangle/toolbox/RasterKernels.h"

namespace edgetriangle::toolbox::detail {

namespace {

// 32 pixels; unpacking and packing both work per 128-bit lane, so the
// pixel order comes out as it went in.
struct AverageBlock {
    void operator()(const unsigned char* t, const unsigned char* m, const unsigned char* b,
                    unsigned char* d, int x) const noexcept
    {
        const __m256i zero = _mm256_setzero_si256();
        // Sums are kept in 16 bits, which is enough: nine pixels of 255 give 2295.
        __m256i lo = zero;
        __m256i hi = zero;
        const unsigned char* const rows[3] = {t, m, b};
        for (const unsigned char* row : rows) {
            for (int k = -1; k <= 1; ++k) {
                // The three shifts together read columns x - 1 to x + 32, one beyond the block on
                // each side.
                const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x + k));
                lo = _mm256_add_epi16(lo, _mm256_unpacklo_epi8(v, zero));
                hi = _mm256_add_epi16(hi, _mm256_unpackhi_epi8(v, zero));
            }
        }
        // The pack saturates: 2295 >> 3 is 286 and is stored as 255.
        const __m256i packed =
            _mm256_packus_epi16(_mm256_srli_epi16(lo, 3), _mm256_srli_epi16(hi, 3));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), packed);
    }
};

}  // namespace

void AverageAvx2(const unsigned char* source, unsigned char* destination, int width,
                 int height) noexcept
{
    ForEachInteriorRow<32>(source, width, destination, width, width, height, AverageBlock{},
                           AverageRowScalar);
}

}  // namespace edgetriangle::toolbox::detail
