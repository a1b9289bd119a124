/*
 * Helpers for tests on real files: a temporary folder, an override of the recipe folder variable,
 * and reading, writing and comparing of exact bytes. Both classes undo their effect in the
 * destructor, so a scope that points into a temporary folder belongs after it. The environment is
 * shared by the whole process, so scopes must nest and not overlap across threads.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace recipetest {

// A fresh folder under $EDGETRIANGLE_TEST_TMP (or /tmp), removed afterwards.
class TempFolder {
public:
    TempFolder()
    {
        const char* base = std::getenv("EDGETRIANGLE_TEST_TMP");
        std::filesystem::path root = base != nullptr && *base != '\0' ? base : "/tmp";
        std::filesystem::create_directories(root);
        std::string pattern = (root / "recipe-XXXXXX").string();
        // mkdtemp creates the folder and replaces the X characters in place, so pattern then holds
        // the real path.
        if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
        m_Path = pattern;
    }
    ~TempFolder()
    {
        // The overload with an error code reports a failed removal there instead of throwing,
        // which would end the program if it left a destructor.
        std::error_code error;
        std::filesystem::remove_all(m_Path, error);
    }
    const std::string& Path() const { return m_Path; }
    std::string Path(const std::string& name) const { return m_Path + "/" + name; }

private:
    std::string m_Path;
};

// Points the recipe folder at `folder` for the life of the object.
class RecipeDirScope {
public:
    explicit RecipeDirScope(const std::string& folder)
    {
        const char* old = std::getenv("EDGETRIANGLE_RECIPE_DIR");
        // Remembers unset apart from empty, so the destructor can restore either.
        m_HadOld = old != nullptr;
        if (m_HadOld) m_Old = old;
        setenv("EDGETRIANGLE_RECIPE_DIR", folder.c_str(), 1);
    }
    ~RecipeDirScope()
    {
        if (m_HadOld) {
            setenv("EDGETRIANGLE_RECIPE_DIR", m_Old.c_str(), 1);
        } else {
            unsetenv("EDGETRIANGLE_RECIPE_DIR");
        }
    }

private:
    bool m_HadOld = false;
    std::string m_Old;
};

inline std::string ReadBytes(const std::string& path)
{
    // A file that does not open reads as an empty string.
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string Lines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// Every entry below `root` with the contents of its files ("/" for folders),
// to show that nothing was created, changed or removed.
inline std::map<std::string, std::string> Snapshot(const std::string& root)
{
    std::map<std::string, std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string path = entry.path().string();
        entries[path] = entry.is_directory() ? std::string("/") : ReadBytes(path);
    }
    return entries;
}

}  // namespace recipetest
