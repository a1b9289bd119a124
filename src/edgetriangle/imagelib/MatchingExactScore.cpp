#include "edgetriangle/imagelib/MatchingExactScore.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace edgetriangle::imagelib::detail {

namespace {

const unsigned char* Row(const Raster8& r, std::int64_t y) noexcept { return r.data + y * r.stride; }

// Unsigned integers of 384 bits, enough for numerator^2 * spread.
struct Big {
    std::uint64_t limb[6] = {};
};

Big Times(const Big& a, unsigned __int128 b) noexcept
{
    using U = unsigned __int128;
    Big r;
    const std::uint64_t parts[2] = {static_cast<std::uint64_t>(b), static_cast<std::uint64_t>(b >> 64)};
    for (int j = 0; j < 2; ++j) {
        U carry = 0;
        for (int i = 0; i + j < 6; ++i) {
            const U p = U{a.limb[i]} * parts[j] + r.limb[i + j] + carry;
            r.limb[i + j] = static_cast<std::uint64_t>(p);
            carry = p >> 64;
        }
    }
    return r;
}

Big SquareTimes(Wide v, Wide factor) noexcept
{
    const auto magnitude = static_cast<unsigned __int128>(v < 0 ? -v : v);
    Big one;
    one.limb[0] = 1;
    return Times(Times(Times(one, magnitude), magnitude), static_cast<unsigned __int128>(factor));
}

int Compare(const Big& a, const Big& b) noexcept
{
    for (int i = 5; i >= 0; --i)
        if (a.limb[i] != b.limb[i]) return a.limb[i] < b.limb[i] ? -1 : 1;
    return 0;
}

}  // namespace

TemplateStats Stats(const Raster8& t, DotKernel dot) noexcept
{
    TemplateStats s;
    s.n = std::int64_t{t.width} * t.height;
    for (int y = 0; y < t.height; ++y) {
        const unsigned char* row = Row(t, y);
        for (int x = 0; x < t.width; ++x) s.sum += row[x];
        s.sumSquares += dot(row, row, t.width);
    }
    s.spread = Wide{s.n} * s.sumSquares - Wide{s.sum} * s.sum;
    return s;
}

Exact Score(const TemplateStats& t, std::int64_t cross, std::int64_t sum,
            std::int64_t sumSquares) noexcept
{
    const Wide spread = Wide{t.n} * sumSquares - Wide{sum} * sum;
    if (spread <= 0 || t.spread <= 0) return Exact{};
    const Wide numerator = Wide{t.n} * cross - Wide{t.sum} * sum;
    const double score = static_cast<double>(numerator) /
                         std::sqrt(static_cast<double>(t.spread) * static_cast<double>(spread));
    return Exact{numerator, spread, std::clamp(score, -1.0, 1.0)};
}

bool Above(const Exact& a, const Exact& b) noexcept
{
    if (a.score > b.score + kNear) return true;
    if (a.score < b.score - kNear) return false;
    const int sa = (a.numerator > 0) - (a.numerator < 0);
    const int sb = (b.numerator > 0) - (b.numerator < 0);
    if (sa != sb) return sa > sb;
    if (sa == 0) return false;
    // a / sqrt(sa) against b / sqrt(sb), compared through their squares.
    const int c = Compare(SquareTimes(a.numerator, b.spread), SquareTimes(b.numerator, a.spread));
    return sa > 0 ? c > 0 : c < 0;
}

std::int64_t ExactCross(const Raster8& search, const Raster8& templ, int x, int y, DotKernel dot) noexcept
{
    std::int64_t cross = 0;
    for (int v = 0; v < templ.height; ++v) cross += dot(Row(templ, v), Row(search, y + v) + x, templ.width);
    return cross;
}

}  // namespace edgetriangle::imagelib::detail
