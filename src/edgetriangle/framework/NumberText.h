#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Number conversions of the C library, always in the "C" locale whatever
// locale the host has set.
namespace edgetriangle::framework {

// Like atoi, but a value outside int saturates (as strtol does) instead of
// being undefined.
int ParseInt(std::string_view text) noexcept;

// Like strtod: leading white space, sign, decimal or hex forms, inf and nan;
// 0.0 when nothing converts. `consumed` receives the characters used.
// Values of 128 characters and more are copied: that may throw bad_alloc.
double ParseReal(std::string_view text, std::size_t* consumed = nullptr);

// "%d"
std::string FormatInt(long long value);

// "%.<decimals>lf": fixed point, never shortened, however long.
std::string FormatFixed(double value, int decimals);

// The same text of a finite value written into [first, last), unterminated:
// its length, or 0 when it does not fit. 400 characters beyond the decimals
// hold every finite double.
std::size_t FormatFixed(double value, int decimals, char* first, char* last) noexcept;
constexpr std::size_t kFixedIntegerCapacity = 400;

}  // namespace edgetriangle::framework
