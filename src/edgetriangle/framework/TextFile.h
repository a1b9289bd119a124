#pragma once

#include <string>
#include <vector>

namespace edgetriangle::framework {

// Reads every line without its line end; a carriage return before the line
// feed (files written on Windows) is dropped. False when the file cannot be
// opened or read, is not a regular file, or the path holds a NUL.
bool ReadTextLines(const std::string& path, std::vector<std::string>& lines);

// Removes a file (never a folder); a failure is not reported.
void RemoveFile(const std::string& path) noexcept;

}  // namespace edgetriangle::framework
