#include <immintrin.h>

#include "edgetriangle/toolbox/RasterKernels.h"

namespace edgetriangle::toolbox::detail {

namespace {

__m256i Load(const unsigned char* at) noexcept
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// 32 pixels per block, one byte lane each.
struct ErodeBlock {
    void operator()(const unsigned char* t, const unsigned char* m, const unsigned char* b,
                    unsigned char* d, int x) const noexcept
    {
        const __m256i v0 = _mm256_and_si256(_mm256_and_si256(Load(t + x - 1), Load(m + x - 1)),
                                            Load(b + x - 1));
        const __m256i v1 =
            _mm256_and_si256(_mm256_and_si256(Load(t + x), Load(m + x)), Load(b + x));
        const __m256i v2 = _mm256_and_si256(_mm256_and_si256(Load(t + x + 1), Load(m + x + 1)),
                                            Load(b + x + 1));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x),
                            _mm256_and_si256(_mm256_and_si256(v0, v1), v2));
    }
};

struct DilateBlock {
    void operator()(const unsigned char* t, const unsigned char* m, const unsigned char* b,
                    unsigned char* d, int x) const noexcept
    {
        const __m256i v0 = _mm256_or_si256(_mm256_or_si256(Load(t + x - 1), Load(m + x - 1)),
                                           Load(b + x - 1));
        const __m256i v1 = _mm256_or_si256(_mm256_or_si256(Load(t + x), Load(m + x)), Load(b + x));
        const __m256i v2 = _mm256_or_si256(_mm256_or_si256(Load(t + x + 1), Load(m + x + 1)),
                                           Load(b + x + 1));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x),
                            _mm256_or_si256(_mm256_or_si256(v0, v1), v2));
    }
};

}  // namespace

void ErodeAvx2(const unsigned char* source, unsigned char* destination, int width,
               int height) noexcept
{
    ForEachInteriorRow<32>(source, width, destination, width, width, height, ErodeBlock{},
                           ErodeRowScalar);
}

void DilateAvx2(const unsigned char* source, unsigned char* destination, int width,
                int height) noexcept
{
    ForEachInteriorRow<32>(source, width, destination, width, width, height, DilateBlock{},
                           DilateRowScalar);
}

}  // namespace edgetriangle::toolbox::detail
