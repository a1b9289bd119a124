#include "edgetriangle/engine/Engine.h"

// Placeholder until the pyramid reductions land.
int CEdgeTriangle::ImageResizeHalf(CQelImageData*, CQelImageData*) { return 0; }
int CEdgeTriangle::ImageResizeQuarter(CQelImageData*, CQelImageData*) { return 0; }
int CEdgeTriangle::ImageResizeOneEighth(CQelImageData*, CQelImageData*) { return 0; }
