/*
 * Passes the engine's pixel operations on to the toolbox and returns its codes unchanged. Apart
 * from the CQelImageData form of ImageSobelEdge, the functions take bare buffers with a width and
 * height; no stride goes along, so the toolbox has only the width to work out where a row starts.
 * No engine state is used, so they can be called in any order.
 */
#include "edgetriangle/engine/Engine.h"
#include "edgetriangle/toolbox/BlobAnalysis.h"
#include "edgetriangle/toolbox/NeighbourhoodOps.h"
#include "edgetriangle/toolbox/PixelLogic.h"
#include "edgetriangle/toolbox/SobelSigned.h"
#include "edgetriangle/toolbox/Thinning.h"
#include "edgetriangle/toolbox/Thresholding.h"

namespace tb = edgetriangle::toolbox;

int CEdgeTriangle::ImageAverage(unsigned char* source, unsigned char* destination, int width,
                                int height)
{
    return tb::Average(source, destination, width, height);
}

int CEdgeTriangle::ImageErode(unsigned char* source, unsigned char* destination, int width,
                              int height)
{
    return tb::Erode(source, destination, width, height);
}

int CEdgeTriangle::ImageDilate(unsigned char* source, unsigned char* destination, int width,
                               int height)
{
    return tb::Dilate(source, destination, width, height);
}

int CEdgeTriangle::ImageOR(unsigned char* first, unsigned char* second, unsigned char* destination,
                           int width, int height)
{
    // One width and height describe both inputs and the destination, so the three buffers must
    // cover the same size.
    return tb::LogicOr(first, second, destination, width, height);
}

int CEdgeTriangle::ImageAND(unsigned char* first, unsigned char* second, unsigned char* destination,
                            int width, int height)
{
    return tb::LogicAnd(first, second, destination, width, height);
}

int CEdgeTriangle::ImageExclusiveOR(unsigned char* first, unsigned char* second,
                                    unsigned char* destination, int width, int height)
{
    return tb::LogicXor(first, second, destination, width, height);
}

int CEdgeTriangle::ImageSobelEdge(unsigned char* source, unsigned char* destination, int width,
                                  int height)
{
    return tb::SobelEdge(source, destination, width, height);
}

int CEdgeTriangle::ImageSobelEdge(CQelImageData* source, CQelImageData* target)
{
    // A different operation from the overload above, not the same one on another type: it calls
    // SobelSigned, not SobelEdge.
    return tb::SobelSigned(source, target);
}

int CEdgeTriangle::ImageThresholding(unsigned char* raster, int width, int height, int threshold)
{
    // There is no destination argument: the toolbox is given the caller's own raster, so keep a
    // copy if the original pixels are still needed.
    return tb::Thresholding(raster, width, height, threshold);
}

int CEdgeTriangle::ImageThinning(unsigned char* raster, int width, int height)
{
    return tb::Thinning(raster, width, height);
}

int CEdgeTriangle::ImageBlobAnalysis(unsigned char* raster, int width, int height,
                                     std::vector<CPixelRegion>& regions, int margin)
{
    return tb::BlobAnalysis(raster, width, height, regions, margin);
}
