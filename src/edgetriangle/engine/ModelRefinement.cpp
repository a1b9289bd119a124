#include "edgetriangle/engine/ModelRefinement.h"

#include <cmath>

#include "edgetriangle/imagelib/QelImageData.h"
#include "edgetriangle/records/ResultModel.h"

namespace edgetriangle::engine {

imagelib::MatchRefinementOutcome RefineModelCentre(const CQelImageData& search, const CQelImageData& templ,
                                                   int factor, CResultModel& result) noexcept
{
    if (factor < 1) return imagelib::MatchRefinementOutcome::TooFewPixels;
    // The centre is (top-left + size / 2) * factor, the top-left whole.
    const double left = result.m_CenterX / factor - templ.GetWidth() * 0.5;
    const double top = result.m_CenterY / factor - templ.GetHeight() * 0.5;
    if (!(std::fabs(left) < 1e9 && std::fabs(top) < 1e9)) return imagelib::MatchRefinementOutcome::TooFewPixels;
    const imagelib::MatchRefinement refined = imagelib::RefineMatch(
        search, templ, static_cast<int>(std::round(left)), static_cast<int>(std::round(top)));
    if (refined.outcome != imagelib::MatchRefinementOutcome::Made) return refined.outcome;
    result.m_CenterX += refined.dx * factor;
    result.m_CenterY += refined.dy * factor;
    return refined.outcome;
}

}  // namespace edgetriangle::engine
