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
