#pragma once

#include <cstddef>
#include <limits>
#include <span>
#include <string_view>

#include "edgetriangle/Export.h"
#include "edgetriangle/framework/CString.h"
#include "edgetriangle/records/Codes.h"
#include "edgetriangle/records/RecipeFormula.h"
#include "edgetriangle/records/RecipeMarker.h"
#include "edgetriangle/records/RecipeModel.h"

namespace edgetriangle::recipe {

enum class KeyGroup { Count, Model, Marker, Formula };
enum class KeyType { Integer, Real, Text };

// One value of a field that knows a fixed set of them.
struct FieldChoice {
    int value;
    std::string_view meaning;
};

// The kinds a field acts on, one bit per kind: for a marker its
// m_MeasureType, for a model its m_TypeMethod. No bit: the field is only
// stored. Counts and formula texts act always.
constexpr unsigned KindBit(int kind) noexcept { return 1u << kind; }
inline constexpr unsigned kStoredOnly = 0;
inline constexpr unsigned kLineMarkers = KindBit(measure::kLine);
inline constexpr unsigned kShapeMarkers = KindBit(measure::kCircle) | KindBit(measure::kEllipse);
inline constexpr unsigned kAllMarkers = kLineMarkers | kShapeMarkers;
inline constexpr unsigned kPyramidModels = KindBit(method::kPyramid);
inline constexpr unsigned kAllModels = KindBit(method::kSingleLevel) | KindBit(method::kPyramid);
inline constexpr unsigned kAlways = ~0u;

// The record member behind a numbered model or marker key: exactly one of
// the two is set.
template <class Record>
struct FieldMember {
    int Record::*integer = nullptr;
    double Record::*real = nullptr;
};

inline constexpr double kUnbounded = std::numeric_limits<double>::infinity();

// One key of the recipe file with everything known about it. Numbered keys
// (models, markers, formulas) are the prefix followed by the record's index
// written with "%02d"; a count key is the prefix alone.
struct RecipeField {
    std::string_view prefix;
    std::string_view member;  // the record member, "" for a count
    KeyGroup group = KeyGroup::Count;
    KeyGroup counts = KeyGroup::Count;  // a count key: the group it counts
    KeyType type = KeyType::Integer;
    double missing = 0;        // what a missing key reads as
    double recordDefault = 0;  // the default of a record made in memory
    unsigned kinds = kAlways;
    // Written only when its value is not `missing`, so files that do not
    // use an extension stay as they were.
    bool optIn = false;
    // A real whose value is not a plain number reads as NaN (outside every
    // range) rather than as what strtod makes of it, so text cannot pass
    // for "off".
    bool strict = false;
    // The values that do what `meaning` says: the choices when there are
    // any, else the range (inclusive; above `min` only with minOpen).
    std::span<const FieldChoice> choices;
    double min = -kUnbounded;
    double max = kUnbounded;
    bool minOpen = false;
    std::string_view label;      // a short name
    std::string_view meaning;    // what it does
    std::string_view otherwise;  // what a value outside the valid ones does,
    int failure = 0;             // with the failure code it ends in, if any
    FieldMember<CRecipeModel> model;
    FieldMember<CRecipeMarker> marker;
    CString CRecipeFormula::*text = nullptr;

    bool Numbered() const noexcept { return group != KeyGroup::Count; }
    bool StoredOnly() const noexcept { return kinds == kStoredOnly; }
    bool ActsOn(int kind) const noexcept { return kind >= 0 && kind < 32 && (kinds & KindBit(kind)) != 0; }
    bool HasRange() const noexcept { return choices.empty() && (min > -kUnbounded || max < kUnbounded); }
    // Whether a value read from the file is one of the valid ones.
    bool Accepts(double value) const noexcept
    {
        if (!choices.empty()) {
            for (const FieldChoice& choice : choices)
                if (value == choice.value) return true;
            return false;
        }
        if (!HasRange()) return true;
        return (minOpen ? value > min : value >= min) && value <= max;  // NaN is in no range
    }
    // A value equal to either default: what a file that never set the key holds.
    bool IsDefault(double value) const noexcept { return value == missing || value == recordDefault; }
};

// Every key in writing order: the counts, then the model, marker and
// formula keys.
EDGETRIANGLE_API std::span<const RecipeField> RecipeFields() noexcept;
// The keys of one group, in writing order.
EDGETRIANGLE_API std::span<const RecipeField> RecipeFields(KeyGroup group) noexcept;
// The key with this prefix (a whole key for a count), or null.
EDGETRIANGLE_API const RecipeField* FindRecipeField(std::string_view prefix) noexcept;

// "model", "marker", "formula" or "count".
EDGETRIANGLE_API std::string_view GroupName(KeyGroup group) noexcept;

// The count key of a group of numbered keys.
EDGETRIANGLE_API std::string_view CountKey(KeyGroup group) noexcept;

// The names of the kinds that `kinds` bits stand for in a group.
EDGETRIANGLE_API std::span<const FieldChoice> KindNames(KeyGroup group) noexcept;

}  // namespace edgetriangle::recipe
