/*
 * Forwards the three image reductions to the toolbox, the same functions ReduceToLevel picks for
 * pyramid levels 2, 3 and 4, so a change there alters matching too.
 */
#include "edgetriangle/engine/Engine.h"
#include "edgetriangle/toolbox/Pyramid.h"

int CEdgeTriangle::ImageResizeHalf(CQelImageData* source, CQelImageData* destination)
{
    return edgetriangle::toolbox::ResizeHalf(source, destination);
}

int CEdgeTriangle::ImageResizeQuarter(CQelImageData* source, CQelImageData* destination)
{
    return edgetriangle::toolbox::ResizeQuarter(source, destination);
}

int CEdgeTriangle::ImageResizeOneEighth(CQelImageData* source, CQelImageData* destination)
{
    return edgetriangle::toolbox::ResizeOneEighth(source, destination);
}
