#include "edgetriangle/edge/LineMeasurement.h"

#include <cmath>
#include <cstddef>

#include "edgetriangle/edge/EdgeExtraction.h"
#include "edgetriangle/edge/Profile.h"
#include "edgetriangle/imagelib/QelImageData.h"
#include "edgetriangle/records/Codes.h"
#include "edgetriangle/records/RecipeMarker.h"
#include "edgetriangle/records/ResultMarker.h"
#include "edgetriangle/toolbox/SobelSigned.h"

namespace edgetriangle::edge {
namespace {

constexpr int kMeasured = status::kSuccess;
constexpr int kUnsupported = status::kUnknownMeasurement;
constexpr int kFirstMissing = status::kFirstEdgeMissing;
constexpr int kSecondMissing = status::kSecondEdgeMissing;
constexpr int kSobelFailed = status::kSobelFailed;

bool UsableBand(const CQelImageData& band) noexcept
{
    // The step test also rules out a negative step, as the width is known to be positive by then.
    return band.GetImageExist() && band.GetChannels() == 1 && band.GetDepth() == QEL_DEPTH_8U &&
           band.GetWidth() > 0 && band.GetHeight() > 0 && band.GetWidthStep() >= band.GetWidth();
}

// The strongest edge of the polarity (|strength| strictly larger than any
// before, from 0), marked; -1 when there is none.
std::ptrdiff_t Strongest(std::vector<CEdgeResult>& edges, int polarity, int mark)
{
    std::ptrdiff_t chosen = -1;
    double strongest = 0.0;
    for (std::size_t i = 0; i < edges.size(); ++i) {
        if (edges[i].m_Polarity != polarity) continue;
        const double strength = std::fabs(edges[i].m_Strength);
        // The strict comparison keeps the first of equals: strengths -40, -55, -55 choose index 1.
        // A strength of 0 or NaN is never chosen.
        if (strength > strongest) {
            strongest = strength;
            chosen = static_cast<std::ptrdiff_t>(i);
        }
    }
    if (chosen >= 0) edges[chosen].m_Selected = mark;
    return chosen;
}

}  // namespace

int MeasureLine(const CQelImageData& band, const CRecipeMarker* marker, CResultMarker& result,
                const LineProfiles& profiles, CQelImageData* gradient)
{
    profiles.imageData.clear();
    profiles.edgeType.clear();
    profiles.edgeData.clear();
    profiles.edgeResult.clear();
    if (marker == nullptr) return kUnsupported;
    const CRecipeMarker& m = *marker;

    if (m.m_TypePreprocess == preprocess::kIntensity) {
        if (UsableBand(band)) {
            CalculateImageValue(m.m_EdgeDirection, band.GetImageBuffer(), band.GetWidth(),
                                band.GetHeight(), band.GetWidthStep(), profiles.imageData);
            CalculateEdgeValue(profiles.imageData, profiles.edgeData, profiles.edgeType,
                               m.m_EdgePosiThres, m.m_EdgeNegaThres, m.m_EdgeKernelSigma);
        }
    } else if (m.m_TypePreprocess == preprocess::kGradient) {
        if (!UsableBand(band)) return kSobelFailed;
        CQelImageData own;
        CQelImageData& sobel = gradient != nullptr ? *gradient : own;
        // Zeroed as a new image is, in the kept storage when the size is the same.
        if (!sobel.CreateImage(band.GetWidth(), band.GetHeight(), QEL_DEPTH_16S, 1) ||
            !toolbox::SobelSigned(&band, &sobel))
            return kSobelFailed;
        CalculateEdgeValue(m.m_EdgeDirection,
                           reinterpret_cast<const short*>(sobel.GetImageBuffer()),
                           sobel.GetWidth(), sobel.GetHeight(), sobel.GetWidthStep() / 2,
                           profiles.edgeData, profiles.edgeType, m.m_EdgePosiThres,
                           m.m_EdgeNegaThres);
    } else {
        return kUnsupported;
    }

    std::vector<CEdgeResult>& edges = profiles.edgeResult;
    CalculateEdgePosition(profiles.edgeData, profiles.edgeType, edges, m.m_TypeSubpixel,
                          m.m_EdgePosiThres, m.m_EdgeNegaThres, m.m_Iteration);

    double first = kPositionHigh;
    double second = kPositionLow;
    if (m.m_EdgeSearchType != kSearchStrongest) {
        const int count = static_cast<int>(profiles.edgeData.size());
        const int half = count / 2;
        if (!GetEdgeLeftPosition(edges, m.m_EdgeLeft, m.m_EdgeSearchType, 0, half, first))
            return kFirstMissing;
        if (!GetEdgeRightPosition(edges, m.m_EdgeRight, m.m_EdgeSearchType, half, count, second))
            return kSecondMissing;
    } else {
        if (edges.empty()) return kFirstMissing;
        const std::ptrdiff_t left = Strongest(edges, m.m_EdgeLeft, 1);
        if (left < 0) return kFirstMissing;
        first = edges[left].m_Position;
        const std::ptrdiff_t right = Strongest(edges, m.m_EdgeRight, 2);
        if (right < 0) return kSecondMissing;
        second = edges[right].m_Position;
    }

    // Another direction has no profile and cannot get here.
    if (m.m_EdgeDirection != kDirectionColumns && m.m_EdgeDirection != kDirectionRows)
        return kFirstMissing;
    const double left = m.m_RoiLeft;
    const double top = m.m_RoiTop;
    const double across = m.m_EdgeDirection == kDirectionColumns ? top + 0.5 * m.m_RoiHeight
                                                                 : left + 0.5 * m.m_RoiWidth;
    const double origin = m.m_EdgeDirection == kDirectionColumns ? left : top;
    const double along1 = origin + first;
    const double along2 = origin + second;
    const double centre = origin + first + 0.5 * (second - first);

    result.m_Direction = m.m_EdgeDirection;
    result.m_Length = second - first;
    if (m.m_EdgeDirection == kDirectionColumns) {
        result.m_FirstX = along1;
        result.m_FirstY = across;
        result.m_SecondX = along2;
        result.m_SecondY = across;
        result.m_CenterX = centre;
        result.m_CenterY = across;
    } else {
        result.m_FirstX = across;
        result.m_FirstY = along1;
        result.m_SecondX = across;
        result.m_SecondY = along2;
        result.m_CenterX = across;
        result.m_CenterY = centre;
    }
    return kMeasured;
}

}  // namespace edgetriangle::edge
