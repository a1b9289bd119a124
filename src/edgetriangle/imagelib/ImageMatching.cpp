#include "edgetriangle/imagelib/ImageProcess.h"

// Placeholder until template matching lands.
int CQelImageProcess::ImageMatching(CQelImageData*, CQelImageData*, int&, int&, double&, int) { return 0; }
int CQelImageProcess::ImageMatching(CQelImageData*, CQelImageData*, CRect&, int&, int&, double&, int) { return 0; }
int CQelImageProcess::ImageMatching(CQelImageData*, CQelImageData*, double&, double&, double&, int, int) { return 0; }
int CQelImageProcess::ImageMatching(CQelImageData*, CQelImageData*, CRect&, double&, double&, double&, int, int) { return 0; }
