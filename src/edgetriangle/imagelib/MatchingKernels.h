#pragma once

#include <cstdint>

// Exact integer kernels behind template matching. Each has a scalar
// reference and, on x86-64, vector versions with the same result.
namespace edgetriangle::imagelib::detail {

// Sum of a[i] * b[i] for i in [0, count), count >= 0.
using DotKernel = std::int64_t (*)(const unsigned char* a, const unsigned char* b,
                                   int count) noexcept;

std::int64_t DotScalar(const unsigned char* a, const unsigned char* b, int count) noexcept;
#if defined(__x86_64__)
std::int64_t DotSse2(const unsigned char* a, const unsigned char* b, int count) noexcept;
std::int64_t DotAvx2(const unsigned char* a, const unsigned char* b, int count) noexcept;
#endif

// Approximate scores of one row of positions from FFT correlation values:
// g = factor / sqrt(spread[x]) where spread[x] > 0 (else g = 0), then
// score[x] = correlation[x] * g and margin[x] = error * g.
using ScoreRowKernel = void (*)(const double* correlation, const double* spread, int count,
                                double factor, double error, double* score,
                                double* margin) noexcept;

void ScoreRowScalar(const double*, const double*, int, double, double, double*, double*) noexcept;
#if defined(__x86_64__)
void ScoreRowSse2(const double*, const double*, int, double, double, double*, double*) noexcept;
void ScoreRowAvx2(const double*, const double*, int, double, double, double*, double*) noexcept;
#endif

// The fastest kernels this processor runs, chosen once.
DotKernel PickDot() noexcept;
ScoreRowKernel PickScoreRow() noexcept;

}  // namespace edgetriangle::imagelib::detail
