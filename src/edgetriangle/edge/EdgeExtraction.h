#pragma once

#include <vector>

#include "edgetriangle/edge/EdgeResult.h"

namespace edgetriangle::edge {

// Sub-pixel modes: 0 threshold crossing (every change of code), 1 three-
// point parabola, 2 three-point Gaussian, 3 parabola over the run, 4
// Gaussian over the run (three-point Gaussian as fallback); modes 1..4 take
// one candidate per run of code 0 or 1, at its extreme sample.
constexpr int kSubpixelLinear = 0;
constexpr int kSubpixelQuadratic = 1;
constexpr int kSubpixelGaussian = 2;
constexpr int kSubpixelQuadraticRegression = 3;
constexpr int kSubpixelGaussianRegression = 4;

// Search modes of the edge selection.
constexpr int kSearchStrongest = 0;
constexpr int kSearchOutermost = 1;
constexpr int kSearchInnermost = 2;

// Bounds written by the outermost / innermost selection when nothing qualifies.
constexpr double kPositionHigh = 9999.0;
constexpr double kPositionLow = -9999.0;

// Rebuilds results from the classified edge profile, in profile order and
// numbered 0, 1, 2, ... A candidate is dropped (and takes no number) when
// its placement fails: a fit failure, too short a run, a fit window that
// would reach outside the profile, or a position or strength that is not
// finite. An unknown mode stores nothing. The iteration count is unused.
void CalculateEdgePosition(const std::vector<double>& edge, const std::vector<int>& types,
                           std::vector<CEdgeResult>& results, int subpixel, double positive,
                           double negative, int iteration);

// The run of the candidate's polarity around its peak sample into
// m_FirstIndex / m_LastIndex; the backward walk stops at sample 1, the
// forward walk at the profile's end.
void GetRunExtent(const std::vector<int>& types, CEdgeResult& result) noexcept;

// Placements. 1 placed (m_Position, m_Strength written), 0 not (they keep
// their values). All but the linear one set the fit window first. Positions
// are in samples; strengths are negative for falling edges.
//
// Where the line through samples p-1 and p meets the threshold.
int CalculateInterpolateLinear(const std::vector<double>& edge, CEdgeResult& result,
                               double threshold);
// Vertex of the parabola through p-1, p, p+1.
int CalculateInterpolateQuadratic(const std::vector<double>& edge, CEdgeResult& result);
// Centre of the Gaussian through p-1, p, p+1; polarity 0 fits the negated values.
int CalculateInterpolateGaussian(const std::vector<double>& edge, CEdgeResult& result,
                                 int polarity);
// Least-squares parabola over the run (at least three samples).
int CalculateInterpolateQuadraticRegression(const std::vector<double>& edge,
                                            const std::vector<int>& types, CEdgeResult& result);
// Gaussian over the run; when its centre lies more than one sample from the
// peak, the three-point Gaussian around the peak instead.
int CalculateInterpolateGaussianRegression(const std::vector<double>& edge,
                                           const std::vector<int>& types, CEdgeResult& result,
                                           int polarity);
// Reweighted Gaussian over the run, on absolute sample numbers.
int CalculateInterpolateGaussianRegressionReweight(const std::vector<double>& edge,
                                                   const std::vector<int>& types,
                                                   CEdgeResult& result, int polarity,
                                                   int iterations);

// Edge selection among the records of the polarity whose position lies in
// [start, end]. Search mode 0: the largest |strength| (a strength of 0 never
// qualifies; position written only when one is chosen); 1: the outermost,
// 2: the innermost, with the position first set to the bound of the other
// side (left: 9999 / -9999, right: -9999 / 9999). 1 when a record was chosen:
// position written, its m_Selected set to 1 (left) or 2 (right). 0 for an
// empty list or an unknown mode (position untouched) and when none qualifies.
int GetEdgeLeftPosition(std::vector<CEdgeResult>& results, int polarity, int searchType,
                        int start, int end, double& position);
int GetEdgeRightPosition(std::vector<CEdgeResult>& results, int polarity, int searchType,
                         int start, int end, double& position);

}  // namespace edgetriangle::edge
