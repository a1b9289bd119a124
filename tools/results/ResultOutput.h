#pragma once

#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "Batch.h"

namespace edgetriangle::tool {

// Every model, marker and formula of the recipe is reported: a stage that
// did not run reports its records with status 0 ("not run"). Marker
// positions are given in the model image's frame (the library's) and in the
// source image's frame (plus the found model's top-left).
void WriteTable(std::ostream& out, const CRecipeTriangle& recipe, const Inspection& inspection);

// One object per inspection. Every key is always present; what was not
// measured is null. The opt-in options add their keys only where they are
// set: "subpixel" on a model, "contour" on a circle or ellipse marker; with
// plane results, "mm" (and "mm_reason" where a measured marker has no plane
// value) on every marker and "value_mm" on every formula.
nlohmann::ordered_json ToJson(const CRecipeTriangle& recipe, const Inspection& inspection);
// One line; bytes that are not UTF-8 (names come from recipe files) are
// replaced rather than refused.
std::string JsonLine(const nlohmann::ordered_json& json);

// With `plane`, the plane columns (suffix _mm) follow the pixel columns.
void WriteCsvHeader(std::ostream& out, bool plane = false);
void WriteCsvRows(std::ostream& out, const CRecipeTriangle& recipe, const Inspection& inspection,
                  bool plane = false);

}  // namespace edgetriangle::tool
