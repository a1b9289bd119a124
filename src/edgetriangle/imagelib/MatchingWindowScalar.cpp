#include <cmath>

#include "edgetriangle/imagelib/MatchingKernels.h"

namespace edgetriangle::imagelib::detail {

int WindowRowScalarFrom(const std::int64_t* columnSums, const std::int64_t* columnSquares, int w, int count,
                        const double* correlation, std::int64_t n, double factor, double error, double lower,
                        WindowHit* hits, std::int64_t s, std::int64_t q) noexcept
{
    int found = 0;
    for (int x = 0; x < count; ++x) {
        s += columnSums[x + w - 1];
        q += columnSquares[x + w - 1];
        const double spread = static_cast<double>(n * q - s * s);
        const double g = spread > 0.0 ? factor / std::sqrt(spread) : 0.0;
        const double score = correlation[x] * g;
        const double margin = error * g;
        if (!(score + margin < lower)) hits[found++] = WindowHit{x, s, q, score, margin};
        s -= columnSums[x];
        q -= columnSquares[x];
    }
    return found;
}

int WindowRowScalar(const std::int64_t* columnSums, const std::int64_t* columnSquares, int w, int count,
                    const double* correlation, std::int64_t n, double factor, double error, double lower,
                    WindowHit* hits) noexcept
{
    std::int64_t s = 0, q = 0;
    for (int x = 0; x < w - 1; ++x) {
        s += columnSums[x];
        q += columnSquares[x];
    }
    return WindowRowScalarFrom(columnSums, columnSquares, w, count, correlation, n, factor, error, lower, hits, s,
                               q);
}

}  // namespace edgetriangle::imagelib::detail
