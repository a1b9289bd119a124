#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

#include "edgetriangle/framework/CpuDispatch.h"
#include "edgetriangle/toolbox/Thinning.h"

// Kernels behind the raster operations. Each family has a scalar reference
// and, on x86-64, vector versions with the same signature; the public entry
// checks the arguments and picks one. Neighbourhood kernels fill only the
// interior (width and height at least 3); the entry writes the frame.
//
// Everything here has internal linkage or is a plain function defined in
// exactly one file, so nothing compiled with -mavx2 can be picked by the
// linker for code that runs on a CPU without it.
namespace edgetriangle::toolbox::detail {

// Source and destination rows of exactly width bytes, different buffers.
using NeighbourhoodKernel = void (*)(const unsigned char* source, unsigned char* destination,
                                     int width, int height) noexcept;
// Source rows sourceStride bytes apart, target rows targetStride bytes
// apart holding int16 samples (stores are unaligned).
using SobelSignedKernel = void (*)(const unsigned char* source, std::ptrdiff_t sourceStride,
                                   unsigned char* target, std::ptrdiff_t targetStride, int width,
                                   int height) noexcept;
// count bytes; destination may equal either source.
using LogicKernel = void (*)(const unsigned char* first, const unsigned char* second,
                             unsigned char* destination, std::size_t count) noexcept;
// In place over count bytes, threshold 0..254.
using ThresholdKernel = void (*)(unsigned char* raster, std::size_t count,
                                 unsigned char threshold) noexcept;

// Scalar row pieces: columns [from, to) of the interior row m, with t the
// row above and b the row below. Vector kernels finish short rows with them.
void AverageRowScalar(const unsigned char* t, const unsigned char* m, const unsigned char* b,
                      unsigned char* d, int from, int to) noexcept;
void ErodeRowScalar(const unsigned char* t, const unsigned char* m, const unsigned char* b,
                    unsigned char* d, int from, int to) noexcept;
void DilateRowScalar(const unsigned char* t, const unsigned char* m, const unsigned char* b,
                     unsigned char* d, int from, int to) noexcept;
void SobelEdgeRowScalar(const unsigned char* t, const unsigned char* m, const unsigned char* b,
                        unsigned char* d, int from, int to) noexcept;
// d is the target row; sample x at byte 2x.
void SobelSignedRowScalar(const unsigned char* t, const unsigned char* m, const unsigned char* b,
                          unsigned char* d, int from, int to) noexcept;

void AverageScalar(const unsigned char*, unsigned char*, int, int) noexcept;
void ErodeScalar(const unsigned char*, unsigned char*, int, int) noexcept;
void DilateScalar(const unsigned char*, unsigned char*, int, int) noexcept;
void SobelEdgeScalar(const unsigned char*, unsigned char*, int, int) noexcept;
void SobelSignedScalar(const unsigned char*, std::ptrdiff_t, unsigned char*, std::ptrdiff_t, int,
                       int) noexcept;
void LogicOrScalar(const unsigned char*, const unsigned char*, unsigned char*,
                   std::size_t) noexcept;
void LogicAndScalar(const unsigned char*, const unsigned char*, unsigned char*,
                    std::size_t) noexcept;
void LogicXorScalar(const unsigned char*, const unsigned char*, unsigned char*,
                    std::size_t) noexcept;
void ThresholdingScalar(unsigned char*, std::size_t, unsigned char) noexcept;

#if defined(__x86_64__)
void AverageSse2(const unsigned char*, unsigned char*, int, int) noexcept;
void ErodeSse2(const unsigned char*, unsigned char*, int, int) noexcept;
void DilateSse2(const unsigned char*, unsigned char*, int, int) noexcept;
void SobelEdgeSse2(const unsigned char*, unsigned char*, int, int) noexcept;
void SobelSignedSse2(const unsigned char*, std::ptrdiff_t, unsigned char*, std::ptrdiff_t, int,
                     int) noexcept;
void LogicOrSse2(const unsigned char*, const unsigned char*, unsigned char*, std::size_t) noexcept;
void LogicAndSse2(const unsigned char*, const unsigned char*, unsigned char*, std::size_t) noexcept;
void LogicXorSse2(const unsigned char*, const unsigned char*, unsigned char*, std::size_t) noexcept;
void ThresholdingSse2(unsigned char*, std::size_t, unsigned char) noexcept;

void AverageAvx2(const unsigned char*, unsigned char*, int, int) noexcept;
void ErodeAvx2(const unsigned char*, unsigned char*, int, int) noexcept;
void DilateAvx2(const unsigned char*, unsigned char*, int, int) noexcept;
void SobelEdgeAvx2(const unsigned char*, unsigned char*, int, int) noexcept;
void SobelSignedAvx2(const unsigned char*, std::ptrdiff_t, unsigned char*, std::ptrdiff_t, int,
                     int) noexcept;
void LogicOrAvx2(const unsigned char*, const unsigned char*, unsigned char*, std::size_t) noexcept;
void LogicAndAvx2(const unsigned char*, const unsigned char*, unsigned char*, std::size_t) noexcept;
void LogicXorAvx2(const unsigned char*, const unsigned char*, unsigned char*, std::size_t) noexcept;
void ThresholdingAvx2(unsigned char*, std::size_t, unsigned char) noexcept;
#endif
using framework::HasAvx2;

// Thinning. A neighbourhood code holds, from bit 8 down to bit 0, the
// north-west, north, north-east, west, centre, east, south-west, south and
// south-east pixel (1 = foreground). ThinningRule is the removal rule apart
// from the side: centre set, at least two neighbours set, 8-connectivity
// number 1. Both thinnings need width and height of at least 3 and may
// throw std::bad_alloc before the raster is touched.
inline constexpr unsigned kThinningSideMask[4] = {0200, 0002, 0040, 0010};  // N, S, W, E
bool ThinningRule(unsigned code) noexcept;
void ThinningScalar(unsigned char* raster, int width, int height);
void ThinningBitParallel(unsigned char* raster, int width, int height, ThinningScratch& scratch);

// Frame treatment of the neighbourhood operations, for any size of 0 or
// more: every frame pixel 0, or copied from the source.
void ZeroFrame(unsigned char* destination, int width, int height) noexcept;
void CopyFrame(const unsigned char* source, unsigned char* destination, int width,
               int height) noexcept;

// Raster size check shared by the raw-buffer entries: 1 and the byte
// count for sizes of 0 or more whose product fits in int, else 0.
[[maybe_unused]] static inline bool RasterSize(int width, int height, std::size_t& count) noexcept
{
    if (width < 0 || height < 0) return false;
    if (width != 0 && height > INT_MAX / width) return false;
    count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    return true;
}

// An int16 sample stored into a byte buffer without aliasing trouble.
[[maybe_unused]] static inline void StoreSample16(unsigned char* at, int value) noexcept
{
    const auto v = static_cast<std::int16_t>(value);
    __builtin_memcpy(at, &v, sizeof v);
}

// Runs block(t, m, b, d, x) over the interior columns of every interior
// row, Width pixels at a time, and the scalar row piece where a row is
// shorter than one block. The last block of a row may overlap the one
// before it: only neighbourhood operations from one buffer into another
// use this, and each output pixel depends on the source alone, so writing
// a pixel twice writes the same value.
template <int Width, typename Block, typename Row>
static inline void ForEachInteriorRow(const unsigned char* source, std::ptrdiff_t sourceStride,
                                      unsigned char* destination, std::ptrdiff_t destinationStride,
                                      int width, int height, Block block, Row row) noexcept
{
    const int end = width - 1;
    for (int y = 1; y + 1 < height; ++y) {
        const unsigned char* m = source + y * sourceStride;
        const unsigned char* t = m - sourceStride;
        const unsigned char* b = m + sourceStride;
        unsigned char* d = destination + y * destinationStride;
        if (end - 1 < Width) {
            row(t, m, b, d, 1, end);
            continue;
        }
        int x = 1;
        for (; x + Width <= end; x += Width) block(t, m, b, d, x);
        if (x < end) block(t, m, b, d, end - Width);
    }
}

}  // namespace edgetriangle::toolbox::detail
