#include "edgetriangle/framework/NumberText.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace edgetriangle::framework {
namespace {

bool IsCSpace(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// An immutable "C" locale object, made once.
locale_t CLocale() noexcept
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

}  // namespace

// Parsing stops at the first character that is not a digit, and no digits give 0: " -12x" yields
// -12.
int ParseInt(std::string_view text) noexcept
{
    std::size_t i = 0;
    while (i < text.size() && IsCSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Capping after each digit keeps a long run of digits from overflowing value. The cap is
        // INT_MAX + 1 because its negative is exactly INT_MIN, while a positive 2147483648 is cut
        // to INT_MAX below.
        if (value > static_cast<long long>(INT_MAX) + 1) {
            value = static_cast<long long>(INT_MAX) + 1;
        }
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

double ParseReal(std::string_view text, std::size_t* consumed)
{
    // strtod needs a terminated string; a NUL in the view ends the
    // conversion there just as it would in C. Short values, the usual
    // case, need no allocation.
    text = text.substr(0, text.find('\0'));
    char small[128];
    std::string large;
    const char* terminated = small;
    // The strict comparison leaves room for the terminator: 127 characters fit in small, 128 go to
    // large.
    if (text.size() < sizeof small) {
        text.copy(small, text.size());
        small[text.size()] = '\0';
    } else {
        large.assign(text);
        terminated = large.c_str();
    }
    char* end = nullptr;
    const locale_t locale = CLocale();
    // If the "C" locale could not be created, the conversion uses the locale in force.
    const double value = locale != static_cast<locale_t>(nullptr) ? strtod_l(terminated, &end, locale)
                                                                 : std::strtod(terminated, &end);
    // Both buffers start with the first character of text, so this offset also counts characters
    // of text; it is 0 when nothing converts.
    if (consumed != nullptr) *consumed = static_cast<std::size_t>(end - terminated);
    return value;
}

std::string FormatInt(long long value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::size_t FormatFixed(double value, int decimals, char* first, char* last) noexcept
{
    const auto result = std::to_chars(first, last, value, std::chars_format::fixed, decimals < 0 ? 0 : decimals);
    return result.ec == std::errc() ? static_cast<std::size_t>(result.ptr - first) : 0;
}

std::string FormatFixed(double value, int decimals)
{
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // Up to 309 integer digits plus the decimals.
    std::string buffer(kFixedIntegerCapacity + static_cast<std::size_t>(decimals < 0 ? 0 : decimals), '\0');
    buffer.resize(FormatFixed(value, decimals, buffer.data(), buffer.data() + buffer.size()));
    return buffer;
}

}  // namespace edgetriangle::framework
