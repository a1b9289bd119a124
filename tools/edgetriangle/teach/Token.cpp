/*
 * Creates the access token, compares tokens and reads cookies; a failed random read yields an
 * empty token, which SameToken never accepts.
 */
#include "Token.h"

#include <cerrno>
#include <sys/random.h>

namespace edgetriangle::tool::teach {

std::string NewToken()
{
    unsigned char bytes[32];
    std::size_t filled = 0;
    // getrandom may deliver fewer bytes or be interrupted, so the loop resumes at `filled`, for at
    // most 16 calls.
    for (int attempt = 0; filled < sizeof bytes && attempt < 16; ++attempt) {
        const ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got > 0) filled += static_cast<std::size_t>(got);
        else if (got < 0 && errno != EINTR) break;
    }
    if (filled < sizeof bytes) return "";
    static constexpr char kHex[] = "0123456789abcdef";
    std::string token;
    for (unsigned char b : bytes) {
        // High half first: 0xa7 becomes "a7".
        token += kHex[b >> 4];
        token += kHex[b & 15];
    }
    return token;
}

bool SameToken(std::string_view given, std::string_view token) noexcept
{
    if (given.size() != token.size() || token.empty()) return false;
    // Differing bits are collected without leaving early, so timing does not reveal the first
    // mismatch.
    unsigned char difference = 0;
    for (std::size_t i = 0; i < token.size(); ++i)
        difference |= static_cast<unsigned char>(given[i] ^ token[i]);
    return difference == 0;
}

std::string CookieValue(std::string_view header, std::string_view name)
{
    while (!header.empty()) {
        const std::size_t end = header.find(';');
        std::string_view pair = header.substr(0, end);
        header = end == std::string_view::npos ? std::string_view() : header.substr(end + 1);
        while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
        // Splits at the first equals sign: in "a=1; b=2=3", b gives "2=3". The first matching name
        // wins.
        const std::size_t equals = pair.find('=');
        if (equals != std::string_view::npos && pair.substr(0, equals) == name)
            return std::string(pair.substr(equals + 1));
    }
    return "";
}

}  // namespace edgetriangle::tool::teach
