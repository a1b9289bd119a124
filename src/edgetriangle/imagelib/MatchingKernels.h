#pragma once

#include <cstddef>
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

// One row of window positions of the FFT search, scored as ScoreRow
// scores them. From the sums of s and s^2 down the template's rows in each
// column, the window sums over w columns at x < count (count + w - 1
// columns readable), spread n * squares - sum^2, and the positions whose
// score + margin is not below `lower`, written in order into hits. Returns
// how many. Exact for 1 <= n <= kWindowRowMaxN, window sums below 2^52,
// factor > 0 and error >= 0.
struct WindowHit {
    int x = 0;
    std::int64_t sum = 0;
    std::int64_t squares = 0;
    double score = 0.0;
    double margin = 0.0;
};

// Here n * squares and sum^2 stay below 2^53, so doubles hold them exactly.
constexpr std::int64_t kWindowRowMaxN = std::int64_t{1} << 18;

using WindowRowKernel = int (*)(const std::int64_t* columnSums, const std::int64_t* columnSquares, int w,
                                int count, const double* correlation, std::int64_t n, double factor,
                                double error, double lower, WindowHit* hits) noexcept;

int WindowRowScalar(const std::int64_t*, const std::int64_t*, int, int, const double*, std::int64_t, double,
                    double, double, WindowHit*) noexcept;
// The same with s and q the sums over columns [0, w - 1) already made.
int WindowRowScalarFrom(const std::int64_t*, const std::int64_t*, int, int, const double*, std::int64_t, double,
                        double, double, WindowHit*, std::int64_t s, std::int64_t q) noexcept;
#if defined(__x86_64__)
int WindowRowSse2(const std::int64_t*, const std::int64_t*, int, int, const double*, std::int64_t, double,
                  double, double, WindowHit*) noexcept;
int WindowRowAvx2(const std::int64_t*, const std::int64_t*, int, int, const double*, std::int64_t, double,
                  double, double, WindowHit*) noexcept;
#endif

// Moves running column sums of s and s^2 down one row: adds row `add` and
// takes row `remove` away (none when null), over width columns.
using ColumnsKernel = void (*)(std::int64_t* sums, std::int64_t* squares, const unsigned char* add,
                               const unsigned char* remove, int width) noexcept;

void ColumnsScalar(std::int64_t*, std::int64_t*, const unsigned char*, const unsigned char*, int) noexcept;
#if defined(__x86_64__)
void ColumnsAvx2(std::int64_t*, std::int64_t*, const unsigned char*, const unsigned char*, int) noexcept;
#endif

// Column sums of s and s^2 over `rows` rows of width bytes from first,
// rows stride apart, written to sums and squares.
using ColumnsOverKernel = void (*)(std::int64_t* sums, std::int64_t* squares, const unsigned char* first,
                                   std::ptrdiff_t stride, int rows, int width) noexcept;

void ColumnsOverScalar(std::int64_t*, std::int64_t*, const unsigned char*, std::ptrdiff_t, int, int) noexcept;
#if defined(__x86_64__)
void ColumnsOverAvx2(std::int64_t*, std::int64_t*, const unsigned char*, std::ptrdiff_t, int, int) noexcept;
#endif

// The fastest kernels this processor runs, chosen once.
DotKernel PickDot() noexcept;
ScoreRowKernel PickScoreRow() noexcept;
WindowRowKernel PickWindowRow() noexcept;
ColumnsKernel PickColumns() noexcept;
ColumnsOverKernel PickColumnsOver() noexcept;

}  // namespace edgetriangle::imagelib::detail
