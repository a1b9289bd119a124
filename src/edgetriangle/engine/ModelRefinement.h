#pragma once

#include "edgetriangle/imagelib/SubpixelMatch.h"

class CQelImageData;
class CResultModel;

namespace edgetriangle::engine {

// The opt-in sub-pixel centre of a found model: `result` holds the integer
// match's centre, `factor` times its place on the level's images `search`
// and `templ` (2^(level - 1)). Only m_CenterX and m_CenterY change; a match
// that cannot be refined keeps its integer centre, and the outcome says why.
imagelib::MatchRefinementOutcome RefineModelCentre(const CQelImageData& search, const CQelImageData& templ,
                                                   int factor, CResultModel& result) noexcept;

}  // namespace edgetriangle::engine
