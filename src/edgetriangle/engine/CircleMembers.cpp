#include "edgetriangle/edge/CircleMeasurement.h"
#include "edgetriangle/engine/Engine.h"
#include "edgetriangle/engine/ModelCache.h"

int CEdgeTriangle::Process_MeasureCircle(CQelImageData& band, const CRecipeMarker* marker,
                                         CResultMarker& result)
{
    if (marker == nullptr) return edgetriangle::status::kContourFailed;
    return edgetriangle::edge::MeasureCircle(band, *marker, result, &m_MarkerContour, &m_ContourFit,
                                             &m_ModelCache.Get().Contour());
}

int CEdgeTriangle::Process_MeasureEllipse(CQelImageData& band, const CRecipeMarker* marker,
                                          CResultMarker& result)
{
    if (marker == nullptr) return edgetriangle::status::kContourFailed;
    return edgetriangle::edge::MeasureEllipse(band, *marker, result, &m_MarkerContour, &m_ContourFit,
                                              &m_ModelCache.Get().Contour());
}
