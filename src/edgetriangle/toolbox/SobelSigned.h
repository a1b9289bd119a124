#pragma once

class CQelImageData;

namespace edgetriangle::toolbox {

// Signed 16-bit Sobel response -(Gx + Gy) / 2 of an 8-bit one-channel
// source into a signed 16-bit one-channel target of at least the source's
// size: positive where the upper and left side is brighter, -765..765,
// stored unlimited. The first and last sample of every row are 0; the rest
// of the first and last rows is not written. 0, with nothing written, for a
// null or empty image, a source that is not 8-bit one-channel, or a target
// that is not signed 16-bit one-channel or is smaller than the source.
int SobelSigned(const CQelImageData* source, CQelImageData* target);

}  // namespace edgetriangle::toolbox
