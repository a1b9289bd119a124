#include "edgetriangle/edge/EdgeExtraction.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <span>

#include "edgetriangle/edge/Profile.h"
#include "edgetriangle/imagelib/SampleFits.h"

namespace edgetriangle::edge {
namespace {

bool Finite(double a, double b) noexcept { return std::isfinite(a) && std::isfinite(b); }

// Samples first..last of the profile, inside it.
bool Inside(const std::vector<double>& edge, int first, int last) noexcept
{
    // The order of the tests matters: with first at least 0 and last not below it, last cannot be
    // negative when it is cast to an unsigned size.
    return first >= 0 && first <= last && static_cast<std::size_t>(last) < edge.size();
}

// A fit's samples: x = origin, origin + 1, ... and the profile's values
// first..last, negated for a falling edge so that it fits as a peak. Short
// windows, the usual case, stay on the stack.
class Samples {
public:
    Samples(const std::vector<double>& edge, int first, int last, int polarity, double origin)
        : m_Count(static_cast<std::size_t>(last - first + 1))
    {
        if (m_Count > kOnStack) {
            m_HeapX.resize(m_Count);
            m_HeapY.resize(m_Count);
        }
        double* x = X();
        double* y = Y();
        for (std::size_t i = 0; i < m_Count; ++i) {
            x[i] = origin + static_cast<int>(i);
            const double v = edge[static_cast<std::size_t>(first) + i];
            y[i] = polarity == kFalling ? -v : v;
        }
    }
    Samples(const Samples&) = delete;
    Samples& operator=(const Samples&) = delete;

    std::span<const double> x() noexcept { return {X(), m_Count}; }
    std::span<const double> y() noexcept { return {Y(), m_Count}; }

private:
    static constexpr std::size_t kOnStack = 32;
    double* X() noexcept { return m_Count > kOnStack ? m_HeapX.data() : m_StackX.data(); }
    double* Y() noexcept { return m_Count > kOnStack ? m_HeapY.data() : m_StackY.data(); }

    std::size_t m_Count;
    std::array<double, kOnStack> m_StackX, m_StackY;
    std::vector<double> m_HeapX, m_HeapY;
};

double SignFor(int polarity) noexcept { return polarity == kFalling ? -1.0 : 1.0; }

// Last step of the interpolations and their common guard. A division by a zero slope or curvature
// gives an infinite or undefined value, which is refused here, leaving the position and strength
// already in result unchanged.
int Place(CEdgeResult& result, double position, double strength) noexcept
{
    if (!Finite(position, strength)) return 0;
    result.m_Position = position;
    result.m_Strength = strength;
    return 1;
}

// Parabola c[0] + c[1] x + c[2] x^2 over x = 0, 1, ... from sample first.
int PlaceParabola(const std::vector<double>& edge, CEdgeResult& result, int first, int last)
{
    Samples samples(edge, first, last, kRising, 0.0);
    std::array<double, 3> c;
    if (!imagelib::FitPolynomialSamples(samples.x(), samples.y(), 2, c)) return 0;
    return Place(result, first - c[1] / (2.0 * c[2]),
                 -(c[1] * c[1] - 4.0 * c[2] * c[0]) / (4.0 * c[2]));
}

// The three-point Gaussian around the peak, window p-1 .. p+1.
int PlaceGaussian3(const std::vector<double>& edge, CEdgeResult& result, int polarity)
{
    const int p = result.m_PeakIndex;
    result.m_FirstIndex = p - 1;
    result.m_LastIndex = p + 1;
    if (!Inside(edge, p - 1, p + 1)) return 0;
    Samples samples(edge, p - 1, p + 1, polarity, 0.0);
    std::array<double, 3> c;
    if (!imagelib::FitGaussianSamples(samples.x(), samples.y(), c)) return 0;
    return Place(result, (p - 1) + c[1], SignFor(polarity) * c[0]);
}

// The run extent, when the peak lies in the profile and the run holds at
// least three samples.
bool RunOfThree(const std::vector<double>& edge, const std::vector<int>& types,
                CEdgeResult& result) noexcept
{
    // The peak is checked before the run is measured. The extent is stored in result even when the
    // run turns out too short, so the window fields can change on a failed call.
    if (edge.empty() || !Inside(edge, result.m_PeakIndex, result.m_PeakIndex)) return false;
    GetRunExtent(types, result);
    return result.m_LastIndex - result.m_FirstIndex >= 2 &&
           Inside(edge, result.m_FirstIndex, result.m_LastIndex);
}

}  // namespace

// Walks outwards from the peak while the codes equal the result's polarity, so both must be set
// beforehand. The backward walk stops at index 1, as the scan for runs also starts there, while
// the forward walk may reach the last sample. A peak with no matching neighbour gives a window of
// one sample.
void GetRunExtent(const std::vector<int>& types, CEdgeResult& result) noexcept
{
    const int p = result.m_PeakIndex;
    const int polarity = result.m_Polarity;
    const int length = static_cast<int>(types.size());
    result.m_FirstIndex = p;
    result.m_LastIndex = p;
    for (int i = p - 1; i >= 1 && i < length && types[i] == polarity; --i) result.m_FirstIndex = i;
    for (int i = p + 1; i >= 0 && i < length && types[i] == polarity; ++i) result.m_LastIndex = i;
}

int CalculateInterpolateLinear(const std::vector<double>& edge, CEdgeResult& result,
                               double threshold)
{
    const int p = result.m_PeakIndex;
    if (!Inside(edge, p - 1, p)) return 0;
    Samples samples(edge, p - 1, p, kRising, p - 1.0);
    std::array<double, 3> c;
    if (!imagelib::FitPolynomialSamples(samples.x(), samples.y(), 1, c)) return 0;
    return Place(result, (threshold - c[0]) / c[1], threshold);
}

int CalculateInterpolateQuadratic(const std::vector<double>& edge, CEdgeResult& result)
{
    if (edge.empty()) return 0;
    const int p = result.m_PeakIndex;
    result.m_FirstIndex = p - 1;
    result.m_LastIndex = p + 1;
    if (!Inside(edge, p - 1, p + 1)) return 0;
    return PlaceParabola(edge, result, p - 1, p + 1);
}

int CalculateInterpolateGaussian(const std::vector<double>& edge, CEdgeResult& result,
                                 int polarity)
{
    if (edge.empty()) return 0;
    return PlaceGaussian3(edge, result, polarity);
}

int CalculateInterpolateQuadraticRegression(const std::vector<double>& edge,
                                            const std::vector<int>& types, CEdgeResult& result)
{
    if (!RunOfThree(edge, types, result)) return 0;
    return PlaceParabola(edge, result, result.m_FirstIndex, result.m_LastIndex);
}

int CalculateInterpolateGaussianRegression(const std::vector<double>& edge,
                                           const std::vector<int>& types, CEdgeResult& result,
                                           int polarity)
{
    if (!RunOfThree(edge, types, result)) return 0;
    const int first = result.m_FirstIndex;
    const int last = result.m_LastIndex;
    Samples samples(edge, first, last, polarity, 0.0);
    std::array<double, 3> c;
    if (!imagelib::FitGaussianSamples(samples.x(), samples.y(), c)) return 0;
    const double d = result.m_PeakIndex - first;
    if (c[1] >= d - 1.0 && c[1] <= d + 1.0)
        return Place(result, first + c[1], SignFor(polarity) * c[0]);
    return PlaceGaussian3(edge, result, polarity);
}

int CalculateInterpolateGaussianRegressionReweight(const std::vector<double>& edge,
                                                   const std::vector<int>& types,
                                                   CEdgeResult& result, int polarity,
                                                   int iterations)
{
    if (!RunOfThree(edge, types, result)) return 0;
    const int first = result.m_FirstIndex;
    const int last = result.m_LastIndex;
    Samples samples(edge, first, last, polarity, first);
    std::array<double, 3> c;
    if (!imagelib::FitGaussianReweightedSamples(samples.x(), samples.y(), iterations, 3.0, 0.0001, c)) return 0;
    return Place(result, c[1], SignFor(polarity) * c[0]);
}

void CalculateEdgePosition(const std::vector<double>& edge, const std::vector<int>& types,
                           std::vector<CEdgeResult>& results, int subpixel, double positive,
                           double negative, int iteration)
{
    results.clear();
    // The shorter of the two lists sets the limit, so an index below length is valid in both.
    const int length = static_cast<int>(edge.size() < types.size() ? edge.size() : types.size());
    int counter = 0;

    if (subpixel == kSubpixelLinear) {
        for (int i = 1; i <= length - 2; ++i) {
            const int code = types[i];
            const int previous = types[i - 1];
            if (code == previous) continue;
            int polarity;
            int transition;
            // Entering a run puts the transition on its first sample, leaving one on its last.
            // Where one polarity follows the other directly, only the new run gets a candidate at
            // that change.
            if (code == kFalling || code == kRising) {
                polarity = code;
                transition = i;
            } else if (previous == kFalling || previous == kRising) {
                polarity = previous;
                transition = i - 1;
            } else {
                continue;
            }
            CEdgeResult candidate(counter, polarity, transition, edge[transition]);
            if (CalculateInterpolateLinear(edge, candidate,
                                           polarity == kRising ? positive : negative)) {
                results.push_back(candidate);
                // The number advances only when a candidate is kept, so it equals the entry's
                // index in results.
                ++counter;
            }
        }
        return;
    }
    if (subpixel < kSubpixelQuadratic || subpixel > kSubpixelGaussianRegression) return;

    int i = 1;
    while (i <= length - 2) {
        const int code = types[i];
        if (code != kFalling && code != kRising) {
            ++i;
            continue;
        }
        int extreme = i;
        int e = i;
        while (e + 1 < length && types[e + 1] == code) {
            ++e;
            // The comparison is strict, so the first of several equal extremes stays the peak: a
            // rising run 2, 5, 5, 3 peaks at its second sample.
            if (code == kRising ? edge[e] > edge[extreme] : edge[e] < edge[extreme]) extreme = e;
        }
        CEdgeResult candidate(counter, code, extreme, edge[extreme]);
        int placed = 0;
        switch (subpixel) {
        case kSubpixelQuadratic: placed = CalculateInterpolateQuadratic(edge, candidate); break;
        case kSubpixelGaussian: placed = CalculateInterpolateGaussian(edge, candidate, code); break;
        case kSubpixelQuadraticRegression:
            placed = CalculateInterpolateQuadraticRegression(edge, types, candidate);
            break;
        default:
            placed = CalculateInterpolateGaussianRegression(edge, types, candidate, code);
            break;
        }
        if (placed) {
            results.push_back(candidate);
            ++counter;
        }
        // Continues right behind the run, which gives at most one result per run and lets a run of
        // the other polarity start on the very next sample.
        i = e + 1;
    }
}

namespace {

// Both limits are inclusive but are compared with the sub-pixel position, so an edge at 10.2 is
// outside a range ending at 10.
bool Qualifies(const CEdgeResult& r, int polarity, int start, int end) noexcept
{
    return r.m_Polarity == polarity && r.m_Position >= static_cast<double>(start) &&
           r.m_Position <= static_cast<double>(end);
}

int SelectEdge(std::vector<CEdgeResult>& results, int polarity, int searchType, int start,
               int end, double& position, bool left)
{
    if (results.empty()) return 0;
    std::ptrdiff_t chosen = -1;
    if (searchType == kSearchStrongest) {
        // Starting from 0 with a strict comparison means an edge of zero strength is not chosen,
        // and the earliest of equally strong edges wins.
        double strongest = 0.0;
        for (std::size_t i = 0; i < results.size(); ++i) {
            if (!Qualifies(results[i], polarity, start, end)) continue;
            const double strength = std::fabs(results[i].m_Strength);
            if (strength > strongest) {
                strongest = strength;
                chosen = static_cast<std::ptrdiff_t>(i);
            }
        }
    } else if (searchType == kSearchOutermost || searchType == kSearchInnermost) {
        // Left outermost and right innermost take the smallest position.
        const bool smallest = (searchType == kSearchOutermost) == left;
        // Preset for the case where no edge qualifies: the call then returns 0 with this limit in
        // position. The strongest search leaves position alone in that case.
        position = smallest ? kPositionHigh : kPositionLow;
        for (std::size_t i = 0; i < results.size(); ++i) {
            if (!Qualifies(results[i], polarity, start, end)) continue;
            const double p = results[i].m_Position;
            // The first qualifying edge is taken without a comparison, which also keeps the index
            // of -1 from being used.
            if (chosen < 0 || (smallest ? p < results[chosen].m_Position
                                        : p > results[chosen].m_Position))
                chosen = static_cast<std::ptrdiff_t>(i);
        }
    } else {
        return 0;
    }
    if (chosen < 0) return 0;
    position = results[chosen].m_Position;
    // The mark tells the sides apart, 1 for left and 2 for right. Earlier marks are not cleared,
    // so an edge chosen for both sides carries that of the later call.
    results[chosen].m_Selected = left ? 1 : 2;
    return 1;
}

}  // namespace

int GetEdgeLeftPosition(std::vector<CEdgeResult>& results, int polarity, int searchType,
                        int start, int end, double& position)
{
    return SelectEdge(results, polarity, searchType, start, end, position, true);
}

int GetEdgeRightPosition(std::vector<CEdgeResult>& results, int polarity, int searchType,
                         int start, int end, double& position)
{
    return SelectEdge(results, polarity, searchType, start, end, position, false);
}

}  // namespace edgetriangle::edge
