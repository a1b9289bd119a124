#include <immintrin.h>

#include <cstdint>

#include "edgetriangle/toolbox/RasterKernels.h"

namespace edgetriangle::toolbox::detail {

namespace {

// 32-byte blocks, then 8-byte blocks, then the scalar loop for the last
// bytes. Every block is read before it is written and blocks never
// overlap, so the destination may be either source.
template <typename Op>
void Run(const unsigned char* first, const unsigned char* second, unsigned char* destination,
         std::size_t count, Op op, LogicKernel tail) noexcept
{
    std::size_t i = 0;
    // Long runs first reach a 32-byte boundary of the destination, so that
    // no store splits a cache line.
    if (count >= 256) {
        i = (32 - (reinterpret_cast<std::uintptr_t>(destination) & 31)) & 31;
        tail(first, second, destination, i);
    }
    const auto block = [&](std::size_t at) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + at));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(second + at));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + at), op(a, b));
    };
    for (; i + 64 <= count; i += 64) {
        block(i);
        block(i + 32);
    }
    if (i + 32 <= count) {
        block(i);
        i += 32;
    }
    for (; i + 8 <= count; i += 8) {
        const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(first + i));
        const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(second + i));
        const __m256i r = op(_mm256_castsi128_si256(a), _mm256_castsi128_si256(b));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(destination + i), _mm256_castsi256_si128(r));
    }
    if (i < count) tail(first + i, second + i, destination + i, count - i);
}

struct Or {
    __m256i operator()(__m256i a, __m256i b) const noexcept { return _mm256_or_si256(a, b); }
};
struct And {
    __m256i operator()(__m256i a, __m256i b) const noexcept { return _mm256_and_si256(a, b); }
};
struct Xor {
    __m256i operator()(__m256i a, __m256i b) const noexcept { return _mm256_xor_si256(a, b); }
};

}  // namespace

void LogicOrAvx2(const unsigned char* first, const unsigned char* second,
                 unsigned char* destination, std::size_t count) noexcept
{
    Run(first, second, destination, count, Or{}, LogicOrScalar);
}

void LogicAndAvx2(const unsigned char* first, const unsigned char* second,
                  unsigned char* destination, std::size_t count) noexcept
{
    Run(first, second, destination, count, And{}, LogicAndScalar);
}

void LogicXorAvx2(const unsigned char* first, const unsigned char* second,
                  unsigned char* destination, std::size_t count) noexcept
{
    Run(first, second, destination, count, Xor{}, LogicXorScalar);
}

}  // namespace edgetriangle::toolbox::detail
