#pragma once

#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "Inspection.h"

namespace edgetriangle::tool {

enum class Format { Table, Json, Csv };

// Marker positions are given in the model image's frame (the library's) and
// in the source image's frame (plus the found model's top-left).
void WriteTable(std::ostream& out, const Inspection& inspection);
nlohmann::json ToJson(const Inspection& inspection);
void WriteCsvHeader(std::ostream& out);
void WriteCsvRows(std::ostream& out, const Inspection& inspection);

}  // namespace edgetriangle::tool
