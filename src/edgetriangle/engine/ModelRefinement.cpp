/*
 * Turns a found centre back into the template's whole-pixel corner on the level's images, refines
 * it there and scales the shift up again.
 */
#include "edgetriangle/engine/ModelRefinement.h"

#include <cmath>

#include "edgetriangle/imagelib/QelImageData.h"
#include "edgetriangle/imagelib/SubpixelMatch.h"
#include "edgetriangle/records/ResultModel.h"

namespace edgetriangle::engine {

void RefineModelCentre(const CQelImageData& search, const CQelImageData& templ, int factor,
                       CResultModel& result) noexcept
{
    if (factor < 1) return;
    // The centre is (top-left + size / 2) * factor, the top-left whole.
    const double left = result.m_CenterX / factor - templ.GetWidth() * 0.5;
    const double top = result.m_CenterY / factor - templ.GetHeight() * 0.5;
    // Also refuses NaN, and the bound keeps the casts below within int.
    if (!(std::fabs(left) < 1e9 && std::fabs(top) < 1e9)) return;
    // Centre 100 at factor 4 with width 10 gives corner 20; a shift of 0.25 moves the centre by 1.
    const double x = std::round(left), y = std::round(top);
    double dx = 0.0, dy = 0.0;
    if (!imagelib::RefineMatch(search, templ, static_cast<int>(x), static_cast<int>(y), dx, dy)) return;
    result.m_CenterX += dx * factor;
    result.m_CenterY += dy * factor;
}

}  // namespace edgetriangle::engine
