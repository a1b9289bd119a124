#include "edgetriangle/framework/TextFile.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace edgetriangle::framework {

bool ReadTextLines(const std::string& path, std::vector<std::string>& lines)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return true;
}

void RemoveFile(const std::string& path) noexcept
{
    std::error_code error;
    std::filesystem::remove(path, error);
}

}  // namespace edgetriangle::framework
