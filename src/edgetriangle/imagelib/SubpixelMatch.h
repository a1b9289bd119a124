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

namespace edgetriangle::imagelib {

// The same refinement over a turned pose: the model's centre (w / 2, h / 2)
// at (cx, cy) of the source, turned by `radians` (the part's pixel p at
// c + Rot(radians)(p - m)). The resampled part is modelled as gain x model +
// offset under a small shift and turn, so the angle is solved together with
// the centre; every `step`-th model pixel in each direction is used.
enum class PoseFit {
    Settled,      // moved to the pose where the step vanishes
    NotSettled,   // stopped after the iterations, pose moved that far
    NoAngle,      // the model does not fix an angle (it looks alike turned)
    Failed,       // wrong images, part outside the source, no texture, lost
};
PoseFit RefinePose(const CQelImageData& source, const CQelImageData& model, int step, int iterations,
                   double& cx, double& cy, double& radians) noexcept;

}  // namespace edgetriangle::imagelib
