#pragma once

#include <cstddef>
#include <string>
#include <string_view>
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
    void Append(std::string_view key, std::string_view value);
    void AddLine(std::string_view line);
    // Slot of the key's first entry in m_Slots, or of the empty slot where
    // it would go.
    std::size_t FindSlot(std::string_view key, std::size_t hash) const noexcept;
    void Grow();

    std::vector<std::string> m_Keys;
    std::vector<std::string> m_Values;
    // Per entry: the hash of its key, and the next entry with the same key.
    std::vector<std::size_t> m_Hashes;
    std::vector<std::size_t> m_Next;
    // Open addressing over the first entry of every key (entry + 1; 0 is
    // empty); a power of two in size, never more than half full.
    std::vector<std::size_t> m_Slots;
    std::size_t m_Distinct = 0;
};

}  // namespace edgetriangle::recipe
