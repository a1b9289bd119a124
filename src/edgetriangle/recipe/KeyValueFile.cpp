/*
 * Keeps entries in parallel arrays, one index per entry in file order, with a hash table over the
 * distinct keys for lookup. Text enters through Read or ReadText, is cut at the first '=' by
 * AddLine and stored by Append, the only method that adds entries. SetValue overwrites through the
 * same table and falls back to Append for a new key. Format checks the entries before it produces
 * text, and Write stores that text only when they all passed.
 */
#include "edgetriangle/recipe/KeyValueFile.h"

#include <functional>
#include <utility>

#include "edgetriangle/framework/AtomicFile.h"
#include "edgetriangle/framework/TextFile.h"

namespace edgetriangle::recipe {
namespace {

// Ends a chain in m_Next, which holds plain indexes, unlike the index + 1 in m_Slots.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Makes sure the next push_back need not allocate, and so cannot fail; capacity starts at 16 and
// doubles.
template <class T>
void MakeRoom(std::vector<T>& list)
{
    if (list.size() == list.capacity()) list.reserve(list.empty() ? 16 : list.size() * 2);
}

}  // namespace

bool CKeyValueFile::IsStorableText(std::string_view text) noexcept
{
    // The length 3 keeps the NUL in the set; without it the view would end before that character.
    return text.find_first_of(std::string_view("\n\r\0", 3)) == std::string_view::npos;
}

std::size_t CKeyValueFile::FindSlot(std::string_view key, std::size_t hash) const noexcept
{
    // The table must not be empty here, as a size of 0 gives no usable mask; callers check for
    // that or grow first. The probe ends because at least half the slots are free.
    const std::size_t mask = m_Slots.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const std::size_t entry = m_Slots[slot];
        if (entry == 0) return slot;
        if (m_Hashes[entry - 1] == hash && m_Keys[entry - 1] == key) return slot;
    }
}

void CKeyValueFile::Grow()
{
    std::vector<std::size_t> old(m_Slots.empty() ? 64 : m_Slots.size() * 2, 0);
    old.swap(m_Slots);
    const std::size_t mask = m_Slots.size() - 1;
    for (const std::size_t entry : old) {
        if (entry == 0) continue;
        // The stored hashes spare hashing the keys again, and as the old slots hold distinct keys,
        // a free slot is all that must be found.
        std::size_t slot = m_Hashes[entry - 1] & mask;
        while (m_Slots[slot] != 0) slot = (slot + 1) & mask;
        m_Slots[slot] = entry;
    }
}

void CKeyValueFile::Append(std::string_view key, std::string_view value)
{
    // Growth comes before the search because it moves slots. With 64 slots, the 33rd distinct key
    // gives 66 > 64 and doubles the table to 128.
    if ((m_Distinct + 1) * 2 > m_Slots.size()) Grow();
    const std::size_t hash = std::hash<std::string_view>{}(key);
    const std::size_t slot = FindSlot(key, hash);
    // Everything that can fail comes first, so the arrays stay parallel.
    std::string keyCopy(key);
    std::string valueCopy(value);
    MakeRoom(m_Keys);
    MakeRoom(m_Values);
    MakeRoom(m_Hashes);
    MakeRoom(m_Next);
    const std::size_t index = m_Keys.size();
    m_Keys.push_back(std::move(keyCopy));
    m_Values.push_back(std::move(valueCopy));
    m_Hashes.push_back(hash);
    m_Next.push_back(kNone);
    const std::size_t first = m_Slots[slot];
    if (first == 0) {
        m_Slots[slot] = index + 1;
        ++m_Distinct;
    } else {
        // Later duplicates hang behind the first entry; SetValue visits
        // them all, so their order in the chain does not matter.
        m_Next[index] = m_Next[first - 1];
        // With one key at entries 0, 3 and 5, the chain from 0 runs to 5, then 3, then kNone.
        m_Next[first - 1] = index;
    }
}

void CKeyValueFile::AddLine(std::string_view line)
{
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return;
    Append(line.substr(0, equals), line.substr(equals + 1));
}

bool CKeyValueFile::Read(const std::string& path)
{
    std::vector<std::string> lines;
    if (!framework::ReadTextLines(path, lines)) return false;
    for (const std::string& line : lines) AddLine(line);
    return true;
}

void CKeyValueFile::ReadText(std::string_view text)
{
    // Splits exactly as the file reader does.
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        AddLine(line);
        if (newline == std::string_view::npos) break;
        text.remove_prefix(newline + 1);
    }
}

bool CKeyValueFile::Format(std::string& text) const
{
    std::size_t size = 0;
    for (std::size_t i = 0; i < m_Keys.size(); ++i) {
        const std::string& key = m_Keys[i];
        // A refusal comes before the caller's string is touched. A value may hold '=', since
        // reading splits at the first one only.
        if (key.find('=') != std::string::npos || !IsStorableText(key) || !IsStorableText(m_Values[i])) {
            return false;
        }
        size += key.size() + m_Values[i].size() + 2;
    }
    text.clear();
    text.reserve(size);
    for (std::size_t i = 0; i < m_Keys.size(); ++i) {
        text += m_Keys[i];
        text += '=';
        text += m_Values[i];
        text += '\n';
    }
    return true;
}

bool CKeyValueFile::Write(const std::string& path) const
{
    std::string text;
    return Format(text) && framework::WriteFileAtomically(path, text);
}

void CKeyValueFile::SetValue(std::string_view key, std::string_view value)
{
    if (!m_Slots.empty()) {
        const std::size_t entry = m_Slots[FindSlot(key, std::hash<std::string_view>{}(key))];
        if (entry != 0) {
            for (std::size_t i = entry - 1; i != kNone; i = m_Next[i]) m_Values[i].assign(value);
            return;
        }
    }
    Append(key, value);
}

const std::string* CKeyValueFile::GetValue(std::string_view key) const noexcept
{
    if (m_Slots.empty()) return nullptr;
    const std::size_t entry = m_Slots[FindSlot(key, std::hash<std::string_view>{}(key))];
    // The pointer leads into m_Values, so a later append may invalidate it.
    return entry == 0 ? nullptr : &m_Values[entry - 1];
}

void CKeyValueFile::Empty() noexcept
{
    m_Keys.clear();
    m_Values.clear();
    m_Hashes.clear();
    m_Next.clear();
    m_Slots.clear();
    m_Distinct = 0;
}

}  // namespace edgetriangle::recipe
