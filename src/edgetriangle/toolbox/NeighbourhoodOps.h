#pragma once

// 3x3 neighbourhood operations on 8-bit rasters whose rows are exactly
// width bytes. Source and destination are different buffers. 1 when the
// operation ran; 0 for a null pointer or a negative or overflowing size
// (nothing written). Sizes below 3 have no interior: frame rule only.
namespace edgetriangle::toolbox {

// Sum of the nine pixels >> 3, limited to 255. First and last rows copied.
int Average(const unsigned char* source, unsigned char* destination, int width, int height);
// AND of the nine pixels; frame 0.
int Erode(const unsigned char* source, unsigned char* destination, int width, int height);
// OR of the nine pixels; frame 0.
int Dilate(const unsigned char* source, unsigned char* destination, int width, int height);
// (|Gx| + |Gy|) >> 1 limited to 255; frame 0.
int SobelEdge(const unsigned char* source, unsigned char* destination, int width, int height);

}  // namespace edgetriangle::toolbox
