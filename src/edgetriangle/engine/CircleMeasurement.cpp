#include "edgetriangle/engine/Engine.h"

// Placeholder until circle and ellipse measurement lands.
int CEdgeTriangle::Process_MeasureCircle(CQelImageData&, const CRecipeMarker*, CResultMarker&) { return -18; }
int CEdgeTriangle::Process_MeasureEllipse(CQelImageData&, const CRecipeMarker*, CResultMarker&) { return -18; }
