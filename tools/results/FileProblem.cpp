#include "FileProblem.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace edgetriangle::tool {
namespace fs = std::filesystem;

std::string FileProblem(const std::string& path)
{
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error && error != std::errc::no_such_file_or_directory) return error.message();
    if (error || !fs::exists(status)) return "no such file";
    if (fs::is_directory(status)) return "is a folder, not a file";
    if (access(path.c_str(), R_OK) != 0) return std::strerror(errno);
    return "";
}

}  // namespace edgetriangle::tool
