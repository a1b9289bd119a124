/*
 * Computes the signed Sobel response for 32 pixels at a time with AVX2. Each block makes two calls
 * to Response, which sums six widened neighbours and yields sixteen 16-bit samples, stored without
 * packing.
 */
#include <immintrin.h>

#include "edgetriangle/toolbox/RasterKernels.h"

namespace edgetriangle::toolbox::detail {

namespace {

// Sixteen pixels widened to 16-bit lanes.
__m256i Load(const unsigned char* at) noexcept
{
    // This widening keeps pixel order across the whole register, so results can be stored
    // directly.
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
}

// -(Gx + Gy) / 2 reduces to TL + TC + ML - MR - BC - BR: exact in 16 bits.
__m256i Response(const unsigned char* t, const unsigned char* m, const unsigned char* b,
                 int x) noexcept
{
    // The top right and bottom left pixels cancel between Gx and Gy, so they are not loaded.
    const __m256i plus =
        _mm256_add_epi16(_mm256_add_epi16(Load(t + x - 1), Load(t + x)), Load(m + x - 1));
    const __m256i minus =
        _mm256_add_epi16(_mm256_add_epi16(Load(m + x + 1), Load(b + x)), Load(b + x + 1));
    return _mm256_sub_epi16(plus, minus);
}

// 32 samples as two runs of sixteen.
struct SobelBlock {
    void operator()(const unsigned char* t, const unsigned char* m, const unsigned char* b,
                    unsigned char* d, int x) const noexcept
    {
        // The column counts samples, the row pointer counts bytes, hence 2x.
        unsigned char* out = d + 2 * static_cast<std::ptrdiff_t>(x);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), Response(t, m, b, x));
        // Sixteen samples take 32 bytes, so pixel x + 16 lands at out + 32.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), Response(t, m, b, x + 16));
    }
};

}  // namespace

void SobelSignedAvx2(const unsigned char* source, std::ptrdiff_t sourceStride,
                     unsigned char* target, std::ptrdiff_t targetStride, int width,
                     int height) noexcept
{
    ForEachInteriorRow<32>(source, sourceStride, target, targetStride, width, height, SobelBlock{},
                           SobelSignedRowScalar);
}

}  // namespace edgetriangle::toolbox::detail
