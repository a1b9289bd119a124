#pragma once

#include <string>
#include <vector>

namespace edgetriangle::framework {

// Reads every line without its line end; a carriage return before the line
// feed (files written on Windows) is dropped. False when the file cannot be
// opened or is not a regular file.
bool ReadTextLines(const std::string& path, std::vector<std::string>& lines);

// Removes a file; a failure is not reported.
void RemoveFile(const std::string& path) noexcept;

}  // namespace edgetriangle::framework
