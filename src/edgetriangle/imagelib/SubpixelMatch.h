#pragma once

class CQelImageData;

namespace edgetriangle::imagelib {

enum class MatchRefinementOutcome {
    Made,
    NotGrey,          // either image is not 8-bit one-channel
    TooFewPixels,     // too little of the template can be resampled inside the image
    NoTexture,        // the template's gradients do not fix a position
    NotLikeTemplate,  // the patch does not follow the template (gain not positive)
    LeftPixel,        // the shift left the whole-pixel match by more than a pixel
    NotConverged,
    NoMemory,
};

struct MatchRefinement {
    MatchRefinementOutcome outcome = MatchRefinementOutcome::NotGrey;
    double dx = 0.0;  // set when made, in [-1, 1]
    double dy = 0.0;
};

// Sub-pixel position of a template matched at whole-pixel top-left (x, y)
// of the searched image (both 8-bit, one channel). The patch under the
// template is modelled as gain x template + offset, shifted by (dx, dy):
// Gauss-Newton on that model (the template's gradients, the searched image
// resampled by cubic convolution at the current shift). A gradient method
// has no pull towards whole pixels, which a parabola through the
// correlation scores around the peak has.
//
// Coarse to fine, on both images smoothed alike by a Gaussian (which moves
// no position): first strongly, so that fine, repetitive texture, whose
// gradients only hold within a fraction of its wavelength, cannot lead the
// steps astray, then lightly. Template pixels whose resampling would read outside
// the searched image for a shift within one pixel are left out.
MatchRefinement RefineMatch(const CQelImageData& search, const CQelImageData& templ, int x, int y) noexcept;

// A short sentence saying why a refinement was not made ("" when made).
const char* MatchRefinementReason(MatchRefinementOutcome outcome) noexcept;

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
// The same on every pixel of both images smoothed alike by a Gaussian of
// sigma (a position it does not move), as RefineMatch does, so that fine
// texture that the cubic resampling damps cannot swing the steps apart.
PoseFit RefinePoseSmoothed(const CQelImageData& source, const CQelImageData& model, double sigma, int iterations,
                           double& cx, double& cy, double& radians) noexcept;

}  // namespace edgetriangle::imagelib
