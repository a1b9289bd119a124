#include <utility>

#include "edgetriangle/edge/MarkerWindow.h"
#include "edgetriangle/engine/Engine.h"
#include "edgetriangle/engine/ModelCache.h"

namespace measure = edgetriangle::measure;
namespace status = edgetriangle::status;

namespace {

// A line marker's or a dispatch failure's reason; circles and ellipses
// bring their own from the contour.
const char* MarkerReason(int code, const CRecipeMarker& marker)
{
    switch (code) {
    case status::kWindowNotCut: return "the region is empty or not inside the image";
    case status::kUnknownMeasurement:
        return marker.m_MeasureType == measure::kLine ? "the preprocessing is neither 0 (intensity) nor 1 (gradient)"
                                                      : "the measure type is not 0 (line), 1 (circle) or 2 (ellipse)";
    case status::kFirstEdgeMissing: return "no first edge of the asked polarity above the threshold on the profile";
    case status::kSecondEdgeMissing: return "no second edge of the asked polarity above the threshold on the profile";
    case status::kSobelFailed: return "the gradient preprocessing failed";
    default: return "the marker could not be measured";
    }
}

}  // namespace

int CEdgeTriangle::MarkerProcess(CQelImageData* measured)
{
    m_ResultTriangle.ResetResultMarker();
    m_ContourPoints.clear();
    m_MarkerNotes.clear();
    if (measured == nullptr || !measured->GetImageExist()) return status::kNoMeasuredImage;
    if (m_RecipeTriangle.m_RecipeMarker.empty()) return status::kNoMarkers;
    int overall = status::kSuccess;
    for (const CRecipeMarker& marker : m_RecipeTriangle.m_RecipeMarker) {
        CResultMarker result;
        m_MarkerContour.clear();
        m_ContourFit = edgetriangle::edge::CContourFit();
        result.m_Status = MeasureImage(measured, &marker, result);
        if (result.m_Status != status::kSuccess) overall = status::kMarkerFailed;
        m_ResultTriangle.m_ResultMarker.push_back(result);
        CResultMarkerNote note;
        const bool contour = marker.m_MeasureType == measure::kCircle || marker.m_MeasureType == measure::kEllipse;
        if (result.m_Status != status::kSuccess)
            note.m_Reason = contour && !m_ContourFit.m_Reason.empty() ? m_ContourFit.m_Reason
                                                                       : MarkerReason(result.m_Status, marker);
        else if (contour && marker.m_TypeContour == 1) {
            note.m_Refined = 1;
            note.m_Residual = m_ContourFit.m_Residual;
            note.m_PointsUsed = m_ContourFit.m_Used;
            note.m_PointsRejected = m_ContourFit.m_Rejected;
        }
        m_MarkerNotes.push_back(note);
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
    // A region that is empty or reaches outside the image is refused before
    // the window is cut: the window's extra columns may pass the right edge,
    // the region may not.
    if (!edgetriangle::edge::MarkerWindow(*marker, measured->GetWidth(), measured->GetHeight(), region))
        return status::kWindowNotCut;
    CQelImageData& window = m_ModelCache.Get().Window(region.Width(), region.Height());
    if (!measured->GetBandImage(marker->m_TypeBand, region.left, region.top, region.Width(), region.Height(),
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
