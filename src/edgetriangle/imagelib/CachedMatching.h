#pragma once

#include "edgetriangle/framework/Rect.h"
#include "edgetriangle/imagelib/MatchingNcc.h"

class CQelImageData;

namespace edgetriangle::imagelib {

// CQelImageProcess::ImageMatching with method 5 (window null: the whole
// image), the same rules and results, keeping the template's statistics
// and spectra in `cache` for the next call with the same template.
int ImageMatchingCached(const CQelImageData* search, const CQelImageData* templ, const CRect* window, int& x,
                        int& y, double& score, MatchCache& cache) noexcept;

}  // namespace edgetriangle::imagelib
