/*
 * Computes the signed Sobel response for 16 pixels at a time with SSE2. Each block splits six
 * neighbours into halves, passes the low halves and then the high halves to Response, and stores
 * two runs of eight 16-bit samples.
 */
#include <emmintrin.h>

#include "edgetriangle/toolbox/RasterKernels.h"
#include "edgetriangle/toolbox/WidenSse2.h"

namespace edgetriangle::toolbox::detail {

namespace {

// -(Gx + Gy) / 2 reduces to TL + TC + ML - MR - BC - BR: exact in 16 bits.
__m128i Response(__m128i tl, __m128i tc, __m128i ml, __m128i mr, __m128i bc, __m128i br) noexcept
{
    // Each sum is at most 3 * 255 = 765, so neither the sums nor their difference can overflow a
    // lane.
    const __m128i plus = _mm_add_epi16(_mm_add_epi16(tl, tc), ml);
    const __m128i minus = _mm_add_epi16(_mm_add_epi16(mr, bc), br);
    return _mm_sub_epi16(plus, minus);
}

// 16 samples as two halves of eight.
struct SobelBlock {
    void operator()(const unsigned char* t, const unsigned char* m, const unsigned char* b,
                    unsigned char* d, int x) const noexcept
    {
        // Top right and bottom left are left out because they cancel in Gx + Gy.
        const Halves tl = Load(t + x - 1), tc = Load(t + x);
        const Halves ml = Load(m + x - 1), mr = Load(m + x + 1);
        const Halves bc = Load(b + x), br = Load(b + x + 1);
        unsigned char* out = d + 2 * static_cast<std::ptrdiff_t>(x);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         Response(tl.lo, tc.lo, ml.lo, mr.lo, bc.lo, br.lo));
        // Eight samples take 16 bytes, so the high half follows directly on the low one.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16),
                         Response(tl.hi, tc.hi, ml.hi, mr.hi, bc.hi, br.hi));
    }
};

}  // namespace

void SobelSignedSse2(const unsigned char* source, std::ptrdiff_t sourceStride,
                     unsigned char* target, std::ptrdiff_t targetStride, int width,
                     int height) noexcept
{
    // Rows with fewer than 16 interior columns, so widths below 18, go to SobelSignedRowScalar.
    ForEachInteriorRow<16>(source, sourceStride, target, targetStride, width, height, SobelBlock{},
                           SobelSignedRowScalar);
}

}  // namespace edgetriangle::toolbox::detail
