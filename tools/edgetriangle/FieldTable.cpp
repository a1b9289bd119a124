#include "FieldTable.h"

#include <cmath>
#include <ostream>

#include <edgetriangle/EdgeTriangle.h>

namespace edgetriangle::tool {
namespace {

using Json = nlohmann::ordered_json;
using recipe::FieldChoice;
using recipe::KeyGroup;
using recipe::KeyType;
using recipe::RecipeField;

const char* TypeName(KeyType type)
{
    switch (type) {
    case KeyType::Integer: return "integer";
    case KeyType::Real: return "real";
    default: return "text";
    }
}

Json Choices(std::span<const FieldChoice> choices)
{
    Json list = Json::array();
    for (const FieldChoice& choice : choices) list.push_back({choice.value, choice.meaning});
    return list;
}

// The kinds of its group a field acts on, by value.
Json Kinds(const RecipeField& field)
{
    Json kinds = Json::array();
    for (const FieldChoice& kind : recipe::KindNames(field.group))
        if (field.ActsOn(kind.value)) kinds.push_back(kind.value);
    return kinds;
}

std::string Otherwise(const RecipeField& field)
{
    std::string text(field.otherwise);
    if (field.failure != 0) text += " with " + std::to_string(field.failure);
    return text;
}

// Shortest text that reads back as the value.
std::string Number(double value)
{
    std::string text = recipe::FormatRecipeReal(value);
    while (text.size() > 1 && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

Json Field(const RecipeField& field)
{
    Json j = {{"key", field.prefix},
              {"group", recipe::GroupName(field.group)},
              {"member", field.member},
              {"type", TypeName(field.type)},
              {"label", field.label},
              {"meaning", field.meaning}};
    if (field.type != KeyType::Text) {
        j["missing"] = field.missing;
        j["default"] = field.recordDefault;
    } else {
        j["missing"] = "";
        j["default"] = "";
    }
    if (field.group == KeyGroup::Model || field.group == KeyGroup::Marker) j["kinds"] = Kinds(field);
    j["opt_in"] = field.optIn;
    if (!field.choices.empty()) j["choices"] = Choices(field.choices);
    if (std::isfinite(field.min)) j["min"] = field.min;
    if (std::isfinite(field.max)) j["max"] = field.max;
    if (field.minOpen) j["min_open"] = true;
    if (!field.otherwise.empty()) j["otherwise"] = Otherwise(field);
    return j;
}

// "1 rising, 0 falling", "0 to 255", "above 0", "any".
std::string ValidValues(const RecipeField& field)
{
    std::string text;
    for (const FieldChoice& choice : field.choices)
        text += (text.empty() ? "" : "; ") + std::to_string(choice.value) + " " + std::string(choice.meaning);
    if (!text.empty()) return text;
    if (field.type == KeyType::Text) return "any text";
    const bool low = std::isfinite(field.min), high = std::isfinite(field.max);
    if (low && high) return Number(field.min) + " to " + Number(field.max);
    if (low) return (field.minOpen ? "above " : "from ") + Number(field.min);
    if (high) return "up to " + Number(field.max);
    return "any";
}

std::string ActsOn(const RecipeField& field)
{
    if (field.group != KeyGroup::Model && field.group != KeyGroup::Marker) return "";
    if (field.StoredOnly()) return "stored only";
    std::string text;
    std::size_t acting = 0;
    const auto kinds = recipe::KindNames(field.group);
    for (const FieldChoice& kind : kinds)
        if (field.ActsOn(kind.value)) {
            text += (text.empty() ? "" : ", ") + std::string(kind.meaning);
            ++acting;
        }
    return acting == kinds.size() ? "all" : text;
}

// A table cell: a '|' would end it.
std::string Cell(std::string text)
{
    for (std::size_t at = text.find('|'); at != std::string::npos; at = text.find('|', at + 2))
        text.replace(at, 1, "\\|");
    return text;
}

}  // namespace

nlohmann::ordered_json FieldsJson()
{
    Json groups = Json::object();
    for (KeyGroup group : {KeyGroup::Model, KeyGroup::Marker, KeyGroup::Formula}) {
        Json g = {{"count", recipe::CountKey(group)}};
        if (!recipe::KindNames(group).empty()) {
            g["kind_key"] = group == KeyGroup::Model ? "MODEL_TYPE_METHOD_" : "MARKER_MEASURE_TYPE_";
            g["kinds"] = Choices(recipe::KindNames(group));
        }
        groups[std::string(recipe::GroupName(group))] = g;
    }
    Json fields = Json::array();
    for (const RecipeField& field : recipe::RecipeFields()) fields.push_back(Field(field));
    return {{"groups", groups}, {"fields", fields}};
}

std::string FieldsMarkdown()
{
    std::string out = "| Key | Member | Type | Missing reads as | Record default | Acts on | Valid values | Meaning | "
                      "Other values |\n"
                      "|---|---|---|---|---|---|---|---|---|\n";
    for (const RecipeField& field : recipe::RecipeFields()) {
        const bool text = field.type == KeyType::Text;
        const std::string key = std::string(field.prefix) + (field.Numbered() ? "nn" : "");
        std::string meaning(field.meaning);
        if (field.optIn) meaning += "; opt-in: written only when not " + Number(field.missing);
        out += "| `" + key + "` | " + (field.member.empty() ? "" : "`" + std::string(field.member) + "`") + " | " +
               TypeName(field.type) + " | " + (text ? "empty" : Number(field.missing)) + " | " +
               (text || !field.Numbered() ? "" : Number(field.recordDefault)) + " | " + ActsOn(field) + " | " +
               Cell(ValidValues(field)) + " | " + Cell(meaning) + " | " + Cell(Otherwise(field)) + " |\n";
    }
    return out;
}

int RunKeys(const KeysOptions& options, std::ostream& out)
{
    if (options.format == "json")
        out << FieldsJson().dump(2) << "\n";
    else
        out << FieldsMarkdown();
    return 0;
}

}  // namespace edgetriangle::tool
