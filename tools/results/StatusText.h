#pragma once

#include <string>

namespace edgetriangle::tool {

// What a result code means where it was produced; the codes are shared
// between stages, the meanings are not.
enum class Stage { Run, Model, Marker, Formula };

std::string StatusText(Stage stage, int code);
const char* MeasureTypeName(int measureType);

}  // namespace edgetriangle::tool
