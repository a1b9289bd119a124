#include "edgetriangle/recipe/KeyValueFile.h"

#include <utility>

#include "edgetriangle/framework/AtomicFile.h"
#include "edgetriangle/framework/TextFile.h"

namespace edgetriangle::recipe {
namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

}  // namespace

bool CKeyValueFile::IsStorableText(std::string_view text) noexcept
{
    return text.find_first_of(std::string_view("\n\r\0", 3)) == std::string_view::npos;
}

void CKeyValueFile::Append(std::string_view key, std::string_view value)
{
    const std::size_t index = m_Keys.size();
    m_Keys.emplace_back(key);
    m_Values.emplace_back(value);
    m_Next.push_back(kNone);
    const auto found = m_Index.find(key);
    if (found == m_Index.end()) {
        m_Index.emplace(std::string(key), Slot{index, index});
    } else {
        m_Next[found->second.last] = index;
        found->second.last = index;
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
    const auto found = m_Index.find(key);
    if (found == m_Index.end()) {
        Append(key, value);
        return;
    }
    for (std::size_t i = found->second.first; i != kNone; i = m_Next[i]) m_Values[i].assign(value);
}

const std::string* CKeyValueFile::GetValue(std::string_view key) const noexcept
{
    const auto found = m_Index.find(key);
    return found == m_Index.end() ? nullptr : &m_Values[found->second.first];
}

void CKeyValueFile::Empty() noexcept
{
    m_Keys.clear();
    m_Values.clear();
    m_Next.clear();
    m_Index.clear();
}

}  // namespace edgetriangle::recipe
