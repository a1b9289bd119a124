#include <immintrin.h>

#include <cstddef>

#include "edgetriangle/imagelib/Fft.h"
#include "edgetriangle/imagelib/FftSplit.h"

namespace edgetriangle::imagelib::fft::detail {

namespace {

inline __attribute__((always_inline)) void Transpose(__m256d v[4]) noexcept
{
    const __m256d t0 = _mm256_unpacklo_pd(v[0], v[1]), t1 = _mm256_unpackhi_pd(v[0], v[1]);
    const __m256d t2 = _mm256_unpacklo_pd(v[2], v[3]), t3 = _mm256_unpackhi_pd(v[2], v[3]);
    v[0] = _mm256_permute2f128_pd(t0, t2, 0x20);
    v[1] = _mm256_permute2f128_pd(t1, t3, 0x20);
    v[2] = _mm256_permute2f128_pd(t0, t2, 0x31);
    v[3] = _mm256_permute2f128_pd(t1, t3, 0x31);
}

// Rows of eight floats to columns.
inline __attribute__((always_inline)) void Transpose(__m256 v[8]) noexcept
{
    __m256 t[8], u[8];
    for (int k = 0; k < 4; ++k) {
        t[2 * k] = _mm256_unpacklo_ps(v[2 * k], v[2 * k + 1]);
        t[2 * k + 1] = _mm256_unpackhi_ps(v[2 * k], v[2 * k + 1]);
    }
    for (int k = 0; k < 2; ++k) {
        u[4 * k] = _mm256_shuffle_ps(t[4 * k], t[4 * k + 2], 0x44);
        u[4 * k + 1] = _mm256_shuffle_ps(t[4 * k], t[4 * k + 2], 0xEE);
        u[4 * k + 2] = _mm256_shuffle_ps(t[4 * k + 1], t[4 * k + 3], 0x44);
        u[4 * k + 3] = _mm256_shuffle_ps(t[4 * k + 1], t[4 * k + 3], 0xEE);
    }
    for (int k = 0; k < 4; ++k) {
        v[k] = _mm256_permute2f128_ps(u[k], u[k + 4], 0x20);
        v[k + 4] = _mm256_permute2f128_ps(u[k], u[k + 4], 0x31);
    }
}

}  // namespace

void SplitBlockAvx2(const double* zr, const double* zi, int k0, int ny, double* sr, double* si) noexcept
{
    // The two passes of four over p and q cover a block only when kStrip is 8.
    static_assert(kStrip == 8);
    const __m256d half = _mm256_set1_pd(0.5);
    // Four rows by four packed columns at a time, computed along the rows
    // and transposed so that the rows' lanes become the spectrum's.
    for (int q = 0; q < 2; ++q) {
        for (int p = 0; p < 2; ++p) {
            __m256d er[4], ei[4], odr[4], odi[4];
            for (int j = 0; j < 4; ++j) {
                const int ky = k0 + 4 * q + j;
                const std::ptrdiff_t a = std::ptrdiff_t{ky} * kStrip + 4 * p;
                // Row ky pairs with row ny - ky, for example 14 with 226 when ny is 240. Row 0 is
                // its own partner, because row ny lies past the end.
                const std::ptrdiff_t b = std::ptrdiff_t{ky == 0 ? 0 : ny - ky} * kStrip + 4 * p;
                const __m256d ar = _mm256_loadu_pd(zr + a), ai = _mm256_loadu_pd(zi + a);
                const __m256d br = _mm256_loadu_pd(zr + b), bi = _mm256_loadu_pd(zi + b);
                // Conjugating B flips the sign of bi, so the even part adds the real and subtracts
                // the imaginary parts. Dividing A - conj B by 2i swaps its parts, giving ((ai +
                // bi) / 2, (br - ar) / 2) for the odd one.
                er[j] = _mm256_mul_pd(half, _mm256_add_pd(ar, br));
                ei[j] = _mm256_mul_pd(half, _mm256_sub_pd(ai, bi));
                odr[j] = _mm256_mul_pd(half, _mm256_add_pd(ai, bi));
                odi[j] = _mm256_mul_pd(half, _mm256_sub_pd(br, ar));
            }
            Transpose(er);
            Transpose(ei);
            Transpose(odr);
            Transpose(odi);
            for (int t = 0; t < 4; ++t) {
                // Packed column 4p + t fills two neighbouring spectrum rows: p = 1, t = 2 is
                // column 6 and goes to rows 12 and 13, at lanes 4q to 4q + 3.
                const std::ptrdiff_t even = std::ptrdiff_t{2 * (4 * p + t)} * kStrip + 4 * q;
                _mm256_storeu_pd(sr + even, er[t]);
                _mm256_storeu_pd(si + even, ei[t]);
                _mm256_storeu_pd(sr + even + kStrip, odr[t]);
                _mm256_storeu_pd(si + even + kStrip, odi[t]);
            }
        }
    }
}

void UnpackBlockAvx2(const double* sr, const double* si, int k0, int ny, double* zr, double* zi) noexcept
{
    static_assert(kStrip == 8);
    // Four packed columns by four rows at a time, computed along the
    // spectrum's lanes and transposed into the packed rows.
    for (int p = 0; p < 2; ++p) {
        for (int q = 0; q < 2; ++q) {
            __m256d r[4], i[4], mr[4], mi[4];
            for (int t = 0; t < 4; ++t) {
                const std::ptrdiff_t even = std::ptrdiff_t{2 * (4 * p + t)} * kStrip + 4 * q;
                const __m256d ar = _mm256_loadu_pd(sr + even), ai = _mm256_loadu_pd(si + even);
                const __m256d br = _mm256_loadu_pd(sr + even + kStrip), bi = _mm256_loadu_pd(si + even + kStrip);
                r[t] = _mm256_sub_pd(ar, bi);
                i[t] = _mm256_add_pd(ai, br);
                // The mirrored row is conj A + i conj B, as both columns are real before the
                // transform down the rows and so have conjugate-symmetric spectra.
                mr[t] = _mm256_add_pd(ar, bi);
                mi[t] = _mm256_sub_pd(br, ai);
            }
            Transpose(r);
            Transpose(i);
            Transpose(mr);
            Transpose(mi);
            for (int j = 0; j < 4; ++j) {
                const int k = k0 + 4 * q + j;
                // Rows 0 and ny / 2 are their own mirrors. For k = 0 the mirror index would be ny,
                // one row past the end of the plane.
                if (k != 0 && 2 * k != ny) {
                    _mm256_storeu_pd(zr + std::ptrdiff_t{ny - k} * kStrip + 4 * p, mr[j]);
                    _mm256_storeu_pd(zi + std::ptrdiff_t{ny - k} * kStrip + 4 * p, mi[j]);
                }
                _mm256_storeu_pd(zr + std::ptrdiff_t{k} * kStrip + 4 * p, r[j]);
                _mm256_storeu_pd(zi + std::ptrdiff_t{k} * kStrip + 4 * p, i[j]);
            }
        }
    }
}

void PackAvx2(const unsigned char* source, std::ptrdiff_t stride, int rows, double shift, double* re,
              double* im) noexcept
{
    static_assert(kStrip == 8);
    const __m256d s = _mm256_set1_pd(shift);
    // Even bytes to the low half, odd bytes to the high half.
    const __m128i order = _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
    // Uses only the lowest four bytes of v, zero-extended so that 200 stays 200, and subtracts the
    // shift after the conversion to double.
    const auto widen = [&](__m128i v) { return _mm256_sub_pd(_mm256_cvtepi32_pd(_mm_cvtepu8_epi32(v)), s); };
    for (int y = 0; y < rows; ++y) {
        // Reads 16 bytes at once, so each row must have all 2 kStrip bytes readable, even where
        // the caller needs fewer.
        const __m128i v = _mm_shuffle_epi8(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + y * stride)), order);
        double* r = re + y * kStrip;
        double* i = im + y * kStrip;
        _mm256_storeu_pd(r, widen(v));
        // Each byte shift moves the next group of four down to where widen reads it; the odd bytes
        // start at byte 8.
        _mm256_storeu_pd(r + 4, widen(_mm_srli_si128(v, 4)));
        _mm256_storeu_pd(i, widen(_mm_srli_si128(v, 8)));
        _mm256_storeu_pd(i + 4, widen(_mm_srli_si128(v, 12)));
    }
}

void SplitBlockAvx2(const float* zr, const float* zi, int k0, int ny, float* sr, float* si) noexcept
{
    static_assert(kStrip == 8);
    const __m256 half = _mm256_set1_ps(0.5f);
    __m256 er[8], ei[8], odr[8], odi[8];
    for (int j = 0; j < 8; ++j) {
        const int ky = k0 + j;
        const std::ptrdiff_t a = std::ptrdiff_t{ky} * kStrip;
        const std::ptrdiff_t b = std::ptrdiff_t{ky == 0 ? 0 : ny - ky} * kStrip;
        const __m256 ar = _mm256_loadu_ps(zr + a), ai = _mm256_loadu_ps(zi + a);
        const __m256 br = _mm256_loadu_ps(zr + b), bi = _mm256_loadu_ps(zi + b);
        er[j] = _mm256_mul_ps(half, _mm256_add_ps(ar, br));
        ei[j] = _mm256_mul_ps(half, _mm256_sub_ps(ai, bi));
        odr[j] = _mm256_mul_ps(half, _mm256_add_ps(ai, bi));
        odi[j] = _mm256_mul_ps(half, _mm256_sub_ps(br, ar));
    }
    Transpose(er);
    Transpose(ei);
    Transpose(odr);
    Transpose(odi);
    for (int m = 0; m < 8; ++m) {
        const std::ptrdiff_t even = std::ptrdiff_t{2 * m} * kStrip;
        _mm256_storeu_ps(sr + even, er[m]);
        _mm256_storeu_ps(si + even, ei[m]);
        _mm256_storeu_ps(sr + even + kStrip, odr[m]);
        _mm256_storeu_ps(si + even + kStrip, odi[m]);
    }
}

void UnpackBlockAvx2(const float* sr, const float* si, int k0, int ny, float* zr, float* zi) noexcept
{
    static_assert(kStrip == 8);
    __m256 r[8], i[8], mr[8], mi[8];
    for (int m = 0; m < 8; ++m) {
        const std::ptrdiff_t even = std::ptrdiff_t{2 * m} * kStrip;
        const __m256 ar = _mm256_loadu_ps(sr + even), ai = _mm256_loadu_ps(si + even);
        const __m256 br = _mm256_loadu_ps(sr + even + kStrip), bi = _mm256_loadu_ps(si + even + kStrip);
        r[m] = _mm256_sub_ps(ar, bi);
        i[m] = _mm256_add_ps(ai, br);
        mr[m] = _mm256_add_ps(ar, bi);
        mi[m] = _mm256_sub_ps(br, ai);
    }
    Transpose(r);
    Transpose(i);
    Transpose(mr);
    Transpose(mi);
    for (int j = 0; j < 8; ++j) {
        const int k = k0 + j;
        if (k != 0 && 2 * k != ny) {
            _mm256_storeu_ps(zr + std::ptrdiff_t{ny - k} * kStrip, mr[j]);
            _mm256_storeu_ps(zi + std::ptrdiff_t{ny - k} * kStrip, mi[j]);
        }
        _mm256_storeu_ps(zr + std::ptrdiff_t{k} * kStrip, r[j]);
        _mm256_storeu_ps(zi + std::ptrdiff_t{k} * kStrip, i[j]);
    }
}

void PackAvx2(const unsigned char* source, std::ptrdiff_t stride, int rows, float shift, float* re,
              float* im) noexcept
{
    static_assert(kStrip == 8);
    const __m256 s = _mm256_set1_ps(shift);
    const __m128i order = _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
    const auto widen = [&](__m128i v) { return _mm256_sub_ps(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(v)), s); };
    for (int y = 0; y < rows; ++y) {
        const __m128i v = _mm_shuffle_epi8(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + y * stride)), order);
        _mm256_storeu_ps(re + y * kStrip, widen(v));
        _mm256_storeu_ps(im + y * kStrip, widen(_mm_srli_si128(v, 8)));
    }
}

}  // namespace edgetriangle::imagelib::fft::detail
