#pragma once

#include <cstddef>
#include <cstdint>

// Kernels behind the raster operations. Each family has a scalar reference
// and, on x86-64, vector versions with the same signature; the public entry
// checks the arguments and picks one. Neighbourhood kernels fill only the
// interior (width and height at least 3); the entry writes the frame.
namespace edgetriangle::toolbox::detail {

// One neighbourhood kernel: source and destination rows of exactly width bytes.
using NeighbourhoodKernel = void (*)(const unsigned char* source, unsigned char* destination,
                                     int width, int height) noexcept;

// Signed Sobel: source rows sourceStride bytes apart, target rows
// targetStride bytes apart (int16 samples, unaligned stores allowed).
using SobelSignedKernel = void (*)(const unsigned char* source, std::ptrdiff_t sourceStride,
                                   unsigned char* target, std::ptrdiff_t targetStride, int width,
                                   int height) noexcept;

// Scalar row pieces, columns [from, to) of interior row m (t above, b below).
// Vector kernels finish their rows with them.
void AverageRowScalar(const unsigned char* t, const unsigned char* m, const unsigned char* b,
                      unsigned char* d, int from, int to) noexcept;
void ErodeRowScalar(const unsigned char* t, const unsigned char* m, const unsigned char* b,
                    unsigned char* d, int from, int to) noexcept;
void DilateRowScalar(const unsigned char* t, const unsigned char* m, const unsigned char* b,
                     unsigned char* d, int from, int to) noexcept;
void SobelEdgeRowScalar(const unsigned char* t, const unsigned char* m, const unsigned char* b,
                        unsigned char* d, int from, int to) noexcept;
void SobelSignedRowScalar(const unsigned char* t, const unsigned char* m, const unsigned char* b,
                          unsigned char* d, int from, int to) noexcept;

void AverageScalar(const unsigned char*, unsigned char*, int, int) noexcept;
void ErodeScalar(const unsigned char*, unsigned char*, int, int) noexcept;
void DilateScalar(const unsigned char*, unsigned char*, int, int) noexcept;
void SobelEdgeScalar(const unsigned char*, unsigned char*, int, int) noexcept;
void SobelSignedScalar(const unsigned char*, std::ptrdiff_t, unsigned char*, std::ptrdiff_t, int,
                       int) noexcept;

#if defined(__x86_64__)
void AverageSse2(const unsigned char*, unsigned char*, int, int) noexcept;
void ErodeSse2(const unsigned char*, unsigned char*, int, int) noexcept;
void DilateSse2(const unsigned char*, unsigned char*, int, int) noexcept;
void SobelEdgeSse2(const unsigned char*, unsigned char*, int, int) noexcept;
void SobelSignedSse2(const unsigned char*, std::ptrdiff_t, unsigned char*, std::ptrdiff_t, int,
                     int) noexcept;
void AverageAvx2(const unsigned char*, unsigned char*, int, int) noexcept;
void ErodeAvx2(const unsigned char*, unsigned char*, int, int) noexcept;
void DilateAvx2(const unsigned char*, unsigned char*, int, int) noexcept;
void SobelEdgeAvx2(const unsigned char*, unsigned char*, int, int) noexcept;
void SobelSignedAvx2(const unsigned char*, std::ptrdiff_t, unsigned char*, std::ptrdiff_t, int,
                     int) noexcept;
#endif

// Signed sample store into a byte buffer without aliasing trouble.
inline void StoreSample16(unsigned char* at, int value) noexcept
{
    const auto v = static_cast<std::int16_t>(value);
    __builtin_memcpy(at, &v, sizeof v);
}

}  // namespace edgetriangle::toolbox::detail
