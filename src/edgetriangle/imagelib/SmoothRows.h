#pragma once

#include <cstdint>

// The two passes of a Gaussian (or any symmetric-size) smoothing in float,
// taps[0 .. 2r] summed in order from the first: the vector kernels give the
// scalar one's floats bit for bit (lanes across pixels, no fused
// multiply-add).
namespace edgetriangle::imagelib::detail {

// out[i] for i in [0, count): the taps over row[x - r .. x + r] at
// x = left + i, indices clamped to [0, rowWidth) (the border repeated).
// rowWidth >= 1.
using SmoothAcrossKernel = void (*)(const unsigned char* row, int rowWidth, std::int64_t left, int count,
                                    const float* taps, int r, float* out) noexcept;
// out[i] for i in [0, count): the taps down first[k * stride + i], k in [0, 2r].
using SmoothDownKernel = void (*)(const float* first, std::int64_t stride, int count, const float* taps, int r,
                                  float* out) noexcept;

// The dispatched kernels, chosen once.
void SmoothAcross(const unsigned char* row, int rowWidth, std::int64_t left, int count, const float* taps, int r,
                  float* out) noexcept;
void SmoothDown(const float* first, std::int64_t stride, int count, const float* taps, int r, float* out) noexcept;

void SmoothAcrossScalar(const unsigned char*, int, std::int64_t, int, const float*, int, float*) noexcept;
void SmoothDownScalar(const float*, std::int64_t, int, const float*, int, float*) noexcept;
#if defined(__x86_64__)
void SmoothAcrossSse2(const unsigned char*, int, std::int64_t, int, const float*, int, float*) noexcept;
void SmoothDownSse2(const float*, std::int64_t, int, const float*, int, float*) noexcept;
void SmoothAcrossAvx2(const unsigned char*, int, std::int64_t, int, const float*, int, float*) noexcept;
void SmoothDownAvx2(const float*, std::int64_t, int, const float*, int, float*) noexcept;
#endif

}  // namespace edgetriangle::imagelib::detail
