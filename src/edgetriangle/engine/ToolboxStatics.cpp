#include "edgetriangle/engine/Engine.h"

// Placeholder until the raster toolbox lands.
int CEdgeTriangle::ImageAverage(unsigned char*, unsigned char*, int, int) { return 0; }
int CEdgeTriangle::ImageErode(unsigned char*, unsigned char*, int, int) { return 0; }
int CEdgeTriangle::ImageDilate(unsigned char*, unsigned char*, int, int) { return 0; }
int CEdgeTriangle::ImageOR(unsigned char*, unsigned char*, unsigned char*, int, int) { return 0; }
int CEdgeTriangle::ImageAND(unsigned char*, unsigned char*, unsigned char*, int, int) { return 0; }
int CEdgeTriangle::ImageExclusiveOR(unsigned char*, unsigned char*, unsigned char*, int, int) { return 0; }
int CEdgeTriangle::ImageSobelEdge(unsigned char*, unsigned char*, int, int) { return 0; }
int CEdgeTriangle::ImageSobelEdge(CQelImageData*, CQelImageData*) { return 0; }
int CEdgeTriangle::ImageThresholding(unsigned char*, int, int, int) { return 0; }
int CEdgeTriangle::ImageThinning(unsigned char*, int, int) { return 0; }
int CEdgeTriangle::ImageBlobAnalysis(unsigned char*, int, int, std::vector<CPixelRegion>&, int) { return 0; }
