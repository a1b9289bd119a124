#pragma once

#include <cstdint>

#include "edgetriangle/imagelib/PartPose.h"

// Keys' cubic samples (CubicWeights) of one row of a part through its map:
// for i in [0, count), the part's pixel (u0 + i * step, v) is read from the
// raster s (rows ss apart) and its value written to out[i]. Every 4 x 4 tap
// block must lie inside the raster (PartInside holds for the part). The
// vector kernels give the scalar one's doubles bit for bit: the same
// operations in the same order, lanes across pixels.
namespace edgetriangle::imagelib::detail {

using SampleRowU8Kernel = void (*)(const unsigned char* s, std::int64_t ss, const PartMap& map, int u0, int step,
                                   int v, int count, double* out) noexcept;
using SampleRowF32Kernel = void (*)(const float* s, std::int64_t ss, const PartMap& map, int u0, int step, int v,
                                    int count, double* out) noexcept;

// The dispatched kernels, chosen once.
void SampleRow(const unsigned char* s, std::int64_t ss, const PartMap& map, int u0, int step, int v, int count,
               double* out) noexcept;
void SampleRow(const float* s, std::int64_t ss, const PartMap& map, int u0, int step, int v, int count,
               double* out) noexcept;

void SampleRowScalar(const unsigned char*, std::int64_t, const PartMap&, int, int, int, int, double*) noexcept;
void SampleRowScalar(const float*, std::int64_t, const PartMap&, int, int, int, int, double*) noexcept;
#if defined(__x86_64__)
void SampleRowSse2(const unsigned char*, std::int64_t, const PartMap&, int, int, int, int, double*) noexcept;
void SampleRowSse2(const float*, std::int64_t, const PartMap&, int, int, int, int, double*) noexcept;
void SampleRowAvx2(const unsigned char*, std::int64_t, const PartMap&, int, int, int, int, double*) noexcept;
void SampleRowAvx2(const float*, std::int64_t, const PartMap&, int, int, int, int, double*) noexcept;
#endif

}  // namespace edgetriangle::imagelib::detail
