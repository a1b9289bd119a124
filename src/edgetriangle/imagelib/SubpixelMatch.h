#pragma once

class CQelImageData;

namespace edgetriangle::imagelib {

// Sub-pixel position of a template matched at whole-pixel top-left (x, y)
// of the searched image (both 8-bit, one channel). The patch under the
// template is modelled as gain x template + offset, shifted by (dx, dy):
// Gauss-Newton on that model (the template's gradients, the searched image
// resampled by cubic convolution at the current shift) to convergence. A
// gradient method has no pull towards whole pixels, which a fit of a
// parabola to the correlation scores around the peak has.
//
// Template pixels whose resampling would read outside the searched image
// are left out of the sums. true with dx, dy in [-1, 1]; false, outputs
// untouched, when the images are of the wrong kind, too few template pixels
// can be used, the template has no texture, the gain is not positive, or
// the shift does not settle within one pixel.
bool RefineMatch(const CQelImageData& search, const CQelImageData& templ, int x, int y, double& dx,
                 double& dy) noexcept;

}  // namespace edgetriangle::imagelib
