#include "edgetriangle/engine/Engine.h"

// Placeholder until marker measurement lands: nothing to measure.
int CEdgeTriangle::MarkerProcess(CQelImageData* measured)
{
    m_ResultTriangle.ResetResultMarker();
    if (measured == nullptr || !measured->GetImageExist()) return -2;
    return -7;
}

int CEdgeTriangle::MeasureImage(CQelImageData*, const CRecipeMarker*, CResultMarker&) { return -10; }
