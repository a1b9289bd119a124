#include <immintrin.h>

#include "edgetriangle/toolbox/RasterKernels.h"

namespace edgetriangle::toolbox::detail {

namespace {

__m256i Load(const unsigned char* at) noexcept
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

struct And {
    static __m256i Apply(__m256i a, __m256i b) noexcept { return _mm256_and_si256(a, b); }
};
struct Or {
    static __m256i Apply(__m256i a, __m256i b) noexcept { return _mm256_or_si256(a, b); }
};

// 32 pixels from nine loads; usable at any column of the interior.
template <typename Op>
struct Block {
    void operator()(const unsigned char* t, const unsigned char* m, const unsigned char* b,
                    unsigned char* d, int x) const noexcept
    {
        const __m256i v0 = Op::Apply(Op::Apply(Load(t + x - 1), Load(m + x - 1)), Load(b + x - 1));
        const __m256i v1 = Op::Apply(Op::Apply(Load(t + x), Load(m + x)), Load(b + x));
        const __m256i v2 = Op::Apply(Op::Apply(Load(t + x + 1), Load(m + x + 1)), Load(b + x + 1));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), Op::Apply(Op::Apply(v0, v1), v2));
    }
};

template <typename Op>
__m256i Column(const unsigned char* t, const unsigned char* m, const unsigned char* b,
               int x) noexcept
{
    return Op::Apply(Op::Apply(Load(t + x), Load(m + x)), Load(b + x));
}

// The middle of a row combines each column of three rows once and takes
// the left and right neighbours from the blocks beside it by byte shifts.
// The first and last columns and the end of the row use the nine-load
// block; overlapping it with the shifted blocks is harmless because every
// output pixel depends on the source alone.
template <typename Op, typename Row>
void Rows(const unsigned char* source, unsigned char* destination, int width, int height,
          Row row) noexcept
{
    const Block<Op> block;
    const int end = width - 1;
    for (int y = 1; y + 1 < height; ++y) {
        const unsigned char* m = source + static_cast<std::ptrdiff_t>(y) * width;
        const unsigned char* t = m - width;
        const unsigned char* b = m + width;
        unsigned char* d = destination + (m - source);
        if (end - 1 < 32) {
            row(t, m, b, d, 1, end);
            continue;
        }
        block(t, m, b, d, 1);
        int x = 32;
        if (x + 64 <= width) {
            __m256i previous = Column<Op>(t, m, b, 0);
            __m256i current = Column<Op>(t, m, b, 32);
            for (; x + 64 <= width; x += 32) {
                const __m256i next = Column<Op>(t, m, b, x + 32);
                const __m256i left = _mm256_alignr_epi8(
                    current, _mm256_permute2x128_si256(previous, current, 0x21), 15);
                const __m256i right =
                    _mm256_alignr_epi8(_mm256_permute2x128_si256(current, next, 0x21), current, 1);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x),
                                    Op::Apply(Op::Apply(left, current), right));
                previous = current;
                current = next;
            }
        }
        for (; x + 32 <= end; x += 32) block(t, m, b, d, x);
        if (x < end) block(t, m, b, d, end - 32);
    }
}

}  // namespace

void ErodeAvx2(const unsigned char* source, unsigned char* destination, int width,
               int height) noexcept
{
    Rows<And>(source, destination, width, height, ErodeRowScalar);
}

void DilateAvx2(const unsigned char* source, unsigned char* destination, int width,
                int height) noexcept
{
    Rows<Or>(source, destination, width, height, DilateRowScalar);
}

}  // namespace edgetriangle::toolbox::detail
