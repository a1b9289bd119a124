#pragma once

#include <string>
#include <vector>

#include "edgetriangle/Export.h"

namespace edgetriangle::framework {

// Reads every line without its line end; a carriage return before the line
// feed (files written on Windows) is dropped. False when the file cannot be
// opened or read, is not a regular file, or the path holds a NUL.
EDGETRIANGLE_API bool ReadTextLines(const std::string& path, std::vector<std::string>& lines);

// Removes a file (never a folder); a failure is not reported.
EDGETRIANGLE_API void RemoveFile(const std::string& path) noexcept;

}  // namespace edgetriangle::framework
