#include "edgetriangle/engine/LineProfile.h"

#include <new>

#include "edgetriangle/engine/Engine.h"

namespace edgetriangle::engine {

LineProfile MeasureLineProfile(CQelImageData& image, const CRecipeMarker& marker) noexcept
{
    try {
        LineProfile profile;
        CEdgeTriangle engine;
        profile.code = engine.ProcessMarker(&image, marker);
        if (!engine.GetResultTriangle()->m_ResultMarker.empty())
            profile.result = engine.GetResultTriangle()->m_ResultMarker.front();
        profile.intensity = engine.GetImageData();
        profile.edge = engine.GetEdgeData();
        profile.types = engine.GetEdgeType();
        profile.edges = engine.GetEdgeResult();
        return profile;
    } catch (const std::bad_alloc&) {
        LineProfile failed;
        failed.code = status::kMarkerFailed;
        return failed;
    }
}

}  // namespace edgetriangle::engine
