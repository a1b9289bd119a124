#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace edgetriangle::recipe {

// The ordered key/value store behind the recipe file and the recipe list:
// one "key=value" line per entry, in file order. The key is the text before
// the first '=', the value everything after it; nothing is trimmed, keys
// compare exactly, and a lookup finds the first entry with the key.
class CKeyValueFile {
public:
    // Appends the entries of the file (lines without '=' are skipped, a
    // carriage return before the line end is dropped). False, with nothing
    // appended, when the file cannot be read or is no regular file.
    bool Read(const std::string& path);
    // The same for text already in memory.
    void ReadText(std::string_view text);

    // Replaces the file atomically by one line per entry, each ended by a
    // line feed. False when the file cannot be written, or when an entry
    // cannot be stored as a line (a key holding '=', or a key or value
    // holding a line feed, carriage return or NUL); the old file then stays.
    bool Write(const std::string& path) const;
    // The bytes Write would store; false as above for an entry that cannot
    // be stored.
    bool Format(std::string& text) const;

    // Gives every entry with the key the value; appends the pair when there
    // is none.
    void SetValue(std::string_view key, std::string_view value);
    // The value of the first entry with the key, or null.
    const std::string* GetValue(std::string_view key) const noexcept;

    void Empty() noexcept;
    std::size_t Count() const noexcept { return m_Keys.size(); }
    const std::vector<std::string>& Keys() const noexcept { return m_Keys; }
    const std::vector<std::string>& Values() const noexcept { return m_Values; }

    // A text that can stand in a value: no line feed, carriage return or NUL.
    static bool IsStorableText(std::string_view text) noexcept;

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept
        {
            return std::hash<std::string_view>{}(text);
        }
    };
    // First and last entry of a key; the entries between are chained
    // through m_Next.
    struct Slot {
        std::size_t first;
        std::size_t last;
    };

    void Append(std::string_view key, std::string_view value);
    void AddLine(std::string_view line);

    std::vector<std::string> m_Keys;
    std::vector<std::string> m_Values;
    std::vector<std::size_t> m_Next;
    std::unordered_map<std::string, Slot, Hash, std::equal_to<>> m_Index;
};

}  // namespace edgetriangle::recipe
