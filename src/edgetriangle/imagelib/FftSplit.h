#pragma once

// The split of packed column spectra behind the correlation, one block of
// kStrip x kStrip at a time: packed column m of a strip holds frame columns
// 2m and 2m + 1 as one complex column, transformed down the rows. For rows
// ky = k0 + lane (lane < kStrip, k0 + kStrip - 1 <= ny / 2) with A = Z(ky)
// and B = Z(ny - ky) (B = A at ky = 0), the block writes
// even = (A + conj B) / 2 to row 2m and odd = (A - conj B) / 2i to row
// 2m + 1 of the spectrum block. Both blocks have rows of kStrip lanes.
// Every kernel comes in double and single precision.
#include <cstddef>

namespace edgetriangle::imagelib::fft::detail {

template <class Real>
using SplitKernelOf = void (*)(const Real* zr, const Real* zi, int k0, int ny, Real* sr, Real* si) noexcept;
using SplitKernel = SplitKernelOf<double>;

void SplitBlockScalar(const double* zr, const double* zi, int k0, int ny, double* sr, double* si) noexcept;
void SplitBlockScalar(const float* zr, const float* zi, int k0, int ny, float* sr, float* si) noexcept;
#if defined(__x86_64__)
void SplitBlockAvx2(const double* zr, const double* zi, int k0, int ny, double* sr, double* si) noexcept;
void SplitBlockAvx2(const float* zr, const float* zi, int k0, int ny, float* sr, float* si) noexcept;
#endif

// The inverse direction for the result, one block at a time: from the
// spectrum block (rows 2m and 2m + 1 of lanes ky = k0 + lane, transformed
// back along x) with A = even row, B = odd row, writes A + iB to packed
// row ky and, unless ky is 0 or ny / 2, (Ar + Bi, Br - Ai) to row ny - ky,
// both at lane m.
template <class Real>
using UnpackKernelOf = void (*)(const Real* sr, const Real* si, int k0, int ny, Real* zr, Real* zi) noexcept;
using UnpackKernel = UnpackKernelOf<double>;

void UnpackBlockScalar(const double*, const double*, int, int, double*, double*) noexcept;
void UnpackBlockScalar(const float*, const float*, int, int, float*, float*) noexcept;
#if defined(__x86_64__)
void UnpackBlockAvx2(const double*, const double*, int, int, double*, double*) noexcept;
void UnpackBlockAvx2(const float*, const float*, int, int, float*, float*) noexcept;
#endif

// Packs rows of 2 kStrip bytes, rows stride apart, into a strip of
// packed columns: byte 2 lane - shift to re, byte 2 lane + 1 - shift to
// im of row y (rows kStrip lanes apart).
template <class Real>
using PackKernelOf = void (*)(const unsigned char* source, std::ptrdiff_t stride, int rows, Real shift, Real* re,
                              Real* im) noexcept;
using PackKernel = PackKernelOf<double>;

void PackScalar(const unsigned char*, std::ptrdiff_t, int, double, double*, double*) noexcept;
void PackScalar(const unsigned char*, std::ptrdiff_t, int, float, float*, float*) noexcept;
#if defined(__x86_64__)
void PackAvx2(const unsigned char*, std::ptrdiff_t, int, double, double*, double*) noexcept;
void PackAvx2(const unsigned char*, std::ptrdiff_t, int, float, float*, float*) noexcept;
#endif

// The fastest this processor runs, chosen once; for double and float.
template <class Real>
SplitKernelOf<Real> PickSplit() noexcept;
template <class Real>
PackKernelOf<Real> PickPack() noexcept;
template <class Real>
UnpackKernelOf<Real> PickUnpack() noexcept;

}  // namespace edgetriangle::imagelib::fft::detail
