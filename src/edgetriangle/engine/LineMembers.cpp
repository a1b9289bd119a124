#include "edgetriangle/edge/LineMeasurement.h"

#include "edgetriangle/engine/Engine.h"
#include "edgetriangle/engine/ModelCache.h"

int CEdgeTriangle::Process_MeasureLine(CQelImageData& band, const CRecipeMarker* marker,
                                       CResultMarker& result)
{
    return edgetriangle::edge::MeasureLine(band, marker, result, {m_ImageData, m_EdgeData, m_EdgeType, m_EdgeResult},
                                           &m_ModelCache.Get().Gradient(band.GetWidth(), band.GetHeight()));
}
