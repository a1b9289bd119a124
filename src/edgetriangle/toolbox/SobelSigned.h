#pragma once

class CQelImageData;

namespace edgetriangle::toolbox {

// Signed 16-bit Sobel response -(Gx + Gy) / 2 of an 8-bit one-channel
// source into a signed 16-bit target of at least the source's size:
// positive where the upper and left side is brighter. The first and last
// sample of every row are 0; the rest of the first and last rows is not
// written. 0 for null images or a target that is not signed 16-bit or too small.
int SobelSigned(const CQelImageData* source, CQelImageData* target);

}  // namespace edgetriangle::toolbox
