#pragma once

#include <nlohmann/json.hpp>

#include <edgetriangle/EdgeTriangle.h>


namespace edgetriangle::tool::teach {

// A line marker's profiles and edges as the page plots them; positions
// along the profile count samples from the region's start, `first`,
// `second` and `length` are the result's, in the measured image's frame.
nlohmann::ordered_json ProfileJson(const CRecipeMarker& marker, const engine::LineProfile& profile, long number);

}  // namespace edgetriangle::tool::teach
