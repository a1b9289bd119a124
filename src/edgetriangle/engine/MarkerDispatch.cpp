#include "edgetriangle/edge/MarkerWindow.h"
#include "edgetriangle/engine/Engine.h"
#include "edgetriangle/engine/ModelCache.h"

namespace measure = edgetriangle::measure;
namespace status = edgetriangle::status;

int CEdgeTriangle::MarkerProcess(CQelImageData* measured)
{
    m_ResultTriangle.ResetResultMarker();
    if (measured == nullptr || !measured->GetImageExist()) return status::kNoMeasuredImage;
    if (m_RecipeTriangle.m_RecipeMarker.empty()) return status::kNoMarkers;
    int overall = status::kSuccess;
    for (const CRecipeMarker& marker : m_RecipeTriangle.m_RecipeMarker) {
        CResultMarker result;
        result.m_Status = MeasureImage(measured, &marker, result);
        if (result.m_Status != status::kSuccess) overall = status::kMarkerFailed;
        m_ResultTriangle.m_ResultMarker.push_back(result);
    }
    return overall;
}

int CEdgeTriangle::MeasureImage(CQelImageData* measured, const CRecipeMarker* marker,
                                CResultMarker& result)
{
    if (measured == nullptr || marker == nullptr) return status::kWindowNotCut;
    int width = 0;
    CQelImageData& window = m_ModelCache.Get().Window();
    // A region that is empty or reaches outside the image is refused before
    // the window is cut: the window's extra columns may pass the right edge,
    // the region may not.
    if (!edgetriangle::edge::MarkerWindowWidth(marker->m_RoiLeft, marker->m_RoiTop,
                                               marker->m_RoiWidth, marker->m_RoiHeight,
                                               measured->GetWidth(), measured->GetHeight(),
                                               width) ||
        !measured->GetBandImage(marker->m_TypeBand, marker->m_RoiLeft, marker->m_RoiTop, width,
                                marker->m_RoiHeight, &window))
        return status::kWindowNotCut;
    result.m_MeasureType = marker->m_MeasureType;
    switch (marker->m_MeasureType) {
    case measure::kLine: return Process_MeasureLine(window, marker, result);
    case measure::kCircle: return Process_MeasureCircle(window, marker, result);
    case measure::kEllipse: return Process_MeasureEllipse(window, marker, result);
    default: return status::kUnknownMeasurement;
    }
}
