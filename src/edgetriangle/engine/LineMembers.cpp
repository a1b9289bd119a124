#include "edgetriangle/edge/LineMeasurement.h"

#include "edgetriangle/engine/Engine.h"

int CEdgeTriangle::Process_MeasureLine(CQelImageData& band, const CRecipeMarker* marker,
                                       CResultMarker& result)
{
    return edgetriangle::edge::MeasureLine(band, marker, result,
                                           {m_ImageData, m_EdgeData, m_EdgeType, m_EdgeResult});
}
