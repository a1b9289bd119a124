#include "edgetriangle/engine/Engine.h"

// Placeholder until line measurement lands.
int CEdgeTriangle::Process_MeasureLine(CQelImageData&, const CRecipeMarker*, CResultMarker&) { return -15; }
