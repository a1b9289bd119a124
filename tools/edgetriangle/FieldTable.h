#pragma once

#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

namespace edgetriangle::tool {

// The recipe-field catalogue for the teach page: every key with its member,
// type, both defaults, the kinds it acts on, its valid values and meaning.
nlohmann::ordered_json FieldsJson();

// The same as the Markdown table of the README.
std::string FieldsMarkdown();

struct KeysOptions {
    std::string format = "markdown";
};

// Prints the catalogue: a Markdown table, or JSON. Exit code 0.
int RunKeys(const KeysOptions& options, std::ostream& out);

}  // namespace edgetriangle::tool
