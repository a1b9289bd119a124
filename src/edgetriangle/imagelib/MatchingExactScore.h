#pragma once

#include <cstdint>

#include "edgetriangle/imagelib/MatchingKernels.h"
#include "edgetriangle/imagelib/MatchingNcc.h"

// Correlation scores as exact integer sums, and their exact order.
namespace edgetriangle::imagelib::detail {

using Wide = __int128;

struct TemplateStats {
    std::int64_t n = 0;
    std::int64_t sum = 0;
    std::int64_t sumSquares = 0;
    Wide spread = 0;  // n * sum of squares - sum^2, n^2 times the variance
};

TemplateStats Stats(const Raster8& t, DotKernel dot) noexcept;

// A patch's score as exact sums: the numerator n * sum(t * s) - sum(t) *
// sum(s) and the patch spread (1 for a flat patch, whose numerator is 0),
// beside the rounded score. The template spread is common to all patches.
struct Exact {
    Wide numerator = 0;
    Wide spread = 1;
    double score = 0.0;
};

// Scores this far apart are ordered by their rounded values, which are off
// by a few units in the last place at most.
constexpr double kNear = 1e-13;

Exact Score(const TemplateStats& t, std::int64_t cross, std::int64_t sum,
            std::int64_t sumSquares) noexcept;

// a's Pearson correlation strictly above b's, decided exactly when the
// rounded scores are close.
bool Above(const Exact& a, const Exact& b) noexcept;

// The sum of t * s over the template placed at (x, y) of the search.
std::int64_t ExactCross(const Raster8& search, const Raster8& templ, int x, int y, DotKernel dot) noexcept;

}  // namespace edgetriangle::imagelib::detail
