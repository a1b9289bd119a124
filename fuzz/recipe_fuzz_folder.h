#pragma once

// Shared by the recipe fuzz targets: a scratch folder for the files a run
// writes, and the small checks around them.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <stdlib.h>

namespace recipefuzz {

// A fresh folder, removed when the process ends.
struct ScratchFolder {
    std::string path;
    explicit ScratchFolder(const std::string& name)
    {
        // Memory-backed when possible: every write is flushed to the disk.
        const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/" + name + "-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        path = pattern;
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
};

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void Check(bool condition)
{
    if (!condition) std::abort();
}

}  // namespace recipefuzz
