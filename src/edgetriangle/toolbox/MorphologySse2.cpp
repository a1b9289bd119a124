/*
 * Erodes and dilates sixteen pixels at a time with SSE2, which x86-64 always has. Each entry point
 * hands a block functor and the matching scalar row function to the shared row walker, so that
 * both apply the same operation. The two functors differ in nothing but AND against OR.
 */
#include <emmintrin.h>

#include "edgetriangle/toolbox/RasterKernels.h"

namespace edgetriangle::toolbox::detail {

namespace {

__m128i Load(const unsigned char* at) noexcept
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// 16 pixels per block, one byte lane each.
struct ErodeBlock {
    // Writes columns x to x + 15 but reads x - 1 to x + 16, so x must be at least 1 and x + 17 at
    // most the row width. With x = 1 the row needs 18 bytes.
    void operator()(const unsigned char* t, const unsigned char* m, const unsigned char* b,
                    unsigned char* d, int x) const noexcept
    {
        // Left neighbours of the sixteen pixels, combined over the three rows; v1 and v2 do the
        // same for the centre and right columns.
        const __m128i v0 =
            _mm_and_si128(_mm_and_si128(Load(t + x - 1), Load(m + x - 1)), Load(b + x - 1));
        const __m128i v1 = _mm_and_si128(_mm_and_si128(Load(t + x), Load(m + x)), Load(b + x));
        const __m128i v2 =
            _mm_and_si128(_mm_and_si128(Load(t + x + 1), Load(m + x + 1)), Load(b + x + 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x),
                         _mm_and_si128(_mm_and_si128(v0, v1), v2));
    }
};

struct DilateBlock {
    void operator()(const unsigned char* t, const unsigned char* m, const unsigned char* b,
                    unsigned char* d, int x) const noexcept
    {
        const __m128i v0 =
            _mm_or_si128(_mm_or_si128(Load(t + x - 1), Load(m + x - 1)), Load(b + x - 1));
        const __m128i v1 = _mm_or_si128(_mm_or_si128(Load(t + x), Load(m + x)), Load(b + x));
        const __m128i v2 =
            _mm_or_si128(_mm_or_si128(Load(t + x + 1), Load(m + x + 1)), Load(b + x + 1));
        // The store is unaligned because x starts at 1 and the raster may begin at any address.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_or_si128(_mm_or_si128(v0, v1), v2));
    }
};

}  // namespace

void ErodeSse2(const unsigned char* source, unsigned char* destination, int width,
               int height) noexcept
{
    ForEachInteriorRow<16>(source, width, destination, width, width, height, ErodeBlock{},
                           ErodeRowScalar);
}

void DilateSse2(const unsigned char* source, unsigned char* destination, int width,
                int height) noexcept
{
    ForEachInteriorRow<16>(source, width, destination, width, width, height, DilateBlock{},
                           DilateRowScalar);
}

}  // namespace edgetriangle::toolbox::detail
