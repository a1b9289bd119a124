#include "ProfileJson.h"

#include "results/StatusText.h"

namespace edgetriangle::tool::teach {

using Json = nlohmann::ordered_json;

Json ProfileJson(const CRecipeMarker& marker, const engine::LineProfile& p, long number)
{
    const bool alongX = marker.m_EdgeDirection == 1;
    Json edges = Json::array();
    for (const CEdgeResult& e : p.edges)
        edges.push_back({{"index", e.m_Index},
                         {"polarity", e.m_Polarity == 1 ? "rising" : "falling"},
                         {"position", e.m_Position},
                         {"strength", e.m_Strength},
                         {"peak", e.m_PeakIndex},
                         {"first_index", e.m_FirstIndex},
                         {"last_index", e.m_LastIndex},
                         {"selected", e.m_Selected == 1 ? Json("first") : e.m_Selected == 2 ? Json("second")
                                                                                              : Json(nullptr)}});
    Json types = Json::array();
    for (int t : p.types) types.push_back(t == 1 ? Json("rising") : t == 0 ? Json("falling") : Json(nullptr));
    const bool measured = p.result.m_Status == status::kSuccess;
    return {{"marker", number},
            {"status", p.result.m_Status},
            {"status_text", StatusText(Stage::Marker, p.result.m_Status)},
            {"along", alongX ? "x" : "y"},
            {"origin", alongX ? marker.m_RoiLeft : marker.m_RoiTop},
            {"sobel", marker.m_TypePreprocess == 1},
            {"first", measured ? Json(alongX ? p.result.m_FirstX : p.result.m_FirstY) : Json(nullptr)},
            {"second", measured ? Json(alongX ? p.result.m_SecondX : p.result.m_SecondY) : Json(nullptr)},
            {"length", measured ? Json(p.result.m_Length) : Json(nullptr)},
            {"rising_threshold", marker.m_EdgePosiThres},
            {"falling_threshold", marker.m_EdgeNegaThres},
            {"intensity", p.intensity},
            {"edge", p.edge},
            {"types", types},
            {"edges", edges}};
}

}  // namespace edgetriangle::tool::teach
