#pragma once

#include <string>

namespace edgetriangle::tool {

// Why a file cannot be read, for one-line errors; empty when nothing stands
// in the way of reading it.
std::string FileProblem(const std::string& path);

}  // namespace edgetriangle::tool
