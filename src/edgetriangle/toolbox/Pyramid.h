#pragma once

class CQelImageData;

namespace edgetriangle::toolbox {

// Decimation by factor 2, 4 or 8: destination(x, y) = source(f x, f y) of
// an image with one channel, read as 8-bit. The destination is created as
// (width / f) x (height / f). 1, or 0 for null or empty images, a channel
// count other than 1, or when the destination cannot be created.
int ResizeHalf(const CQelImageData* source, CQelImageData* destination);
int ResizeQuarter(const CQelImageData* source, CQelImageData* destination);
int ResizeOneEighth(const CQelImageData* source, CQelImageData* destination);

}  // namespace edgetriangle::toolbox
