/*
 * Combines two byte runs with SSE2 through one template that takes the operation as a functor and
 * a scalar function for the leftovers. The three entry points supply matching pairs of these.
 * Functor and tail must agree, or the last few bytes of a run would be computed differently from
 * the rest.
 */
#include <emmintrin.h>

#include "edgetriangle/toolbox/RasterKernels.h"

namespace edgetriangle::toolbox::detail {

namespace {

// 16-byte blocks, then one 8-byte block, then the scalar loop for the last
// bytes. Every block is read before it is written and blocks never
// overlap, so the destination may be either source.
template <typename Op>
void Run(const unsigned char* first, const unsigned char* second, unsigned char* destination,
         std::size_t count, Op op, LogicKernel tail) noexcept
{
    std::size_t i = 0;
    // A count of 29 takes one pass here for bytes 0 to 15, the 8-byte step for 16 to 23 and the
    // tail for the last 5. Testing i + 16 avoids count - 16, which would wrap for short runs.
    for (; i + 16 <= count; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i), op(a, b));
    }
    // Fewer than 16 bytes remain, so this step can apply at most once and needs no loop.
    if (i + 8 <= count) {
        // Loads eight bytes and zeroes the upper half, so nothing past the step is read; the store
        // likewise writes just the low eight.
        const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(first + i));
        const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(second + i));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(destination + i), op(a, b));
        i += 8;
    }
    // At most 7 bytes are left, and the pointers are advanced because the tail counts from 0.
    if (i < count) tail(first + i, second + i, destination + i, count - i);
}

struct Or {
    __m128i operator()(__m128i a, __m128i b) const noexcept { return _mm_or_si128(a, b); }
};
struct And {
    __m128i operator()(__m128i a, __m128i b) const noexcept { return _mm_and_si128(a, b); }
};
struct Xor {
    __m128i operator()(__m128i a, __m128i b) const noexcept { return _mm_xor_si128(a, b); }
};

}  // namespace

void LogicOrSse2(const unsigned char* first, const unsigned char* second,
                 unsigned char* destination, std::size_t count) noexcept
{
    Run(first, second, destination, count, Or{}, LogicOrScalar);
}

void LogicAndSse2(const unsigned char* first, const unsigned char* second,
                  unsigned char* destination, std::size_t count) noexcept
{
    Run(first, second, destination, count, And{}, LogicAndScalar);
}

void LogicXorSse2(const unsigned char* first, const unsigned char* second,
                  unsigned char* destination, std::size_t count) noexcept
{
    Run(first, second, destination, count, Xor{}, LogicXorScalar);
}

}  // namespace edgetriangle::toolbox::detail
