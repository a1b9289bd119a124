#include <utility>

#include "edgetriangle/edge/MarkerWindow.h"
#include "edgetriangle/engine/Engine.h"
#include "edgetriangle/engine/ModelCache.h"

namespace measure = edgetriangle::measure;
namespace status = edgetriangle::status;

int CEdgeTriangle::MarkerProcess(CQelImageData* measured)
{
    m_ResultTriangle.ResetResultMarker();
    m_ContourPoints.clear();
    if (measured == nullptr || !measured->GetImageExist()) return status::kNoMeasuredImage;
    if (m_RecipeTriangle.m_RecipeMarker.empty()) return status::kNoMarkers;
    int overall = status::kSuccess;
    for (const CRecipeMarker& marker : m_RecipeTriangle.m_RecipeMarker) {
        CResultMarker result;
        m_MarkerContour.clear();
        result.m_Status = MeasureImage(measured, &marker, result);
        if (result.m_Status != status::kSuccess) overall = status::kMarkerFailed;
        m_ResultTriangle.m_ResultMarker.push_back(result);
        if (result.m_Status != status::kSuccess) m_MarkerContour.clear();
        m_ContourPoints.push_back(std::move(m_MarkerContour));
    }
    return overall;
}

int CEdgeTriangle::MeasureImage(CQelImageData* measured, const CRecipeMarker* marker,
                                CResultMarker& result)
{
    if (measured == nullptr || marker == nullptr) return status::kWindowNotCut;
    CRect region;
    CQelImageData& window = m_ModelCache.Get().Window();
    // A region that is empty or reaches outside the image is refused before
    // the window is cut: the window's extra columns may pass the right edge,
    // the region may not.
    if (!edgetriangle::edge::MarkerWindow(*marker, measured->GetWidth(), measured->GetHeight(), region) ||
        !measured->GetBandImage(marker->m_TypeBand, region.left, region.top, region.Width(), region.Height(),
                                &window))
        return status::kWindowNotCut;
    result.m_MeasureType = marker->m_MeasureType;
    switch (marker->m_MeasureType) {
    case measure::kLine: return Process_MeasureLine(window, marker, result);
    case measure::kCircle: return Process_MeasureCircle(window, marker, result);
    case measure::kEllipse: return Process_MeasureEllipse(window, marker, result);
    default: return status::kUnknownMeasurement;
    }
}
