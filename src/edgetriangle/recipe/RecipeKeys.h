#pragma once

#include <span>
#include <string_view>

#include "edgetriangle/Export.h"

namespace edgetriangle::recipe {

enum class KeyGroup { Count, Model, Marker, Formula };
enum class KeyType { Integer, Real, Text };

// One key of the recipe file. Numbered keys (models, markers, formulas) are
// the prefix followed by the index written with "%02d".
struct RecipeKey {
    std::string_view prefix;
    KeyGroup group;
    KeyType type;
    double missing;        // the value a missing key reads as
    double recordDefault;  // the default of a record made in memory
};

// The 38 keys in writing order (the same table the recipe file is read and
// written with).
EDGETRIANGLE_API std::span<const RecipeKey> RecipeKeys() noexcept;

}  // namespace edgetriangle::recipe
