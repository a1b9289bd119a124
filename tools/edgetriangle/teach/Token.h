#pragma once

#include <string>
#include <string_view>

namespace edgetriangle::tool::teach {

// 256 bits from the system's random source, as 64 hex digits; empty when the
// source cannot be read.
std::string NewToken();

// Compares in time that depends on the lengths only.
bool SameToken(std::string_view given, std::string_view token) noexcept;

// The value of one cookie in a Cookie header, or empty.
std::string CookieValue(std::string_view header, std::string_view name);

}  // namespace edgetriangle::tool::teach
