/*
 * Scales each correlation and the shared error bound by factor / sqrt(spread); a position without
 * positive spread gets a scale of 0 instead.
 */
#include <cmath>

#include "edgetriangle/imagelib/MatchingKernels.h"

namespace edgetriangle::imagelib::detail {

void ScoreRowScalar(const double* correlation, const double* spread, int count, double factor,
                    double error, double* score, double* margin) noexcept
{
    for (int x = 0; x < count; ++x) {
        const double g = spread[x] > 0.0 ? factor / std::sqrt(spread[x]) : 0.0;
        score[x] = correlation[x] * g;
        margin[x] = error * g;
    }
}

}  // namespace edgetriangle::imagelib::detail
