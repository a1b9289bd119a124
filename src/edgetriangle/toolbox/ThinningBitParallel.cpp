#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "edgetriangle/toolbox/RasterKernels.h"

// The thinning rule evaluated on 64 pixels at once: the raster is packed
// one bit per pixel, and each sub-pass revisits only words whose 3x3 word
// neighbourhood changed since the same side was last judged; elsewhere the
// outcome would repeat the one found then, which removed nothing.
namespace edgetriangle::toolbox::detail {

namespace {

using Word = std::uint64_t;
using Stamp = std::int64_t;  // sub-pass numbers; 64 bits never run out

enum Side { kNorth, kSouth, kWest, kEast };

// Removal mask of word i of the row cur, with the rows above and below as
// they stood at the start of the sub-pass. Rows carry a zero word on both
// sides, so i - 1 and i + 1 are always readable.
template <Side side>
Word Removable(const Word* up, const Word* cur, const Word* down, int i) noexcept
{
    const Word n = up[i], s = down[i];
    const Word nw = (up[i] << 1) | (up[i - 1] >> 63), ne = (up[i] >> 1) | (up[i + 1] << 63);
    const Word w = (cur[i] << 1) | (cur[i - 1] >> 63), e = (cur[i] >> 1) | (cur[i + 1] << 63);
    const Word sw = (down[i] << 1) | (down[i - 1] >> 63), se = (down[i] >> 1) | (down[i + 1] << 63);

    // Connectivity number 1: exactly one of the four terms is set.
    const Word t1 = ~e & (ne | n), t3 = ~n & (nw | w), t5 = ~w & (sw | s), t7 = ~s & (se | e);
    const Word anyTerm = t1 | t3 | t5 | t7;
    const Word twoTerms = (t1 & t3) | (t5 & t7) | ((t1 | t3) & (t5 | t7));

    // At least two of the eight neighbours.
    const Word a1 = n | ne, b1 = n & ne, a2 = e | se, b2 = e & se;
    const Word a3 = s | sw, b3 = s & sw, a4 = w | nw, b4 = w & nw;
    const Word a12 = a1 | a2, b12 = b1 | b2 | (a1 & a2);
    const Word a34 = a3 | a4, b34 = b3 | b4 | (a3 & a4);
    const Word twoNeighbours = b12 | b34 | (a12 & a34);

    Word open = 0;
    if constexpr (side == kNorth) open = ~n;
    if constexpr (side == kSouth) open = ~s;
    if constexpr (side == kWest) open = ~w;
    if constexpr (side == kEast) open = ~e;
    return cur[i] & open & anyTerm & ~twoTerms & twoNeighbours;
}

void PackRow(const unsigned char* source, int width, Word* out) noexcept
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; x + 16 <= width; x += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x));
        const unsigned set =
            ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero))) & 0xFFFFu;
        out[x >> 6] |= static_cast<Word>(set) << (x & 63);
    }
#endif
    for (; x < width; ++x)
        if (source[x] != 0) out[x >> 6] |= Word{1} << (x & 63);
}

// The packed raster, in the caller's storage.
struct Packed {
    int width = 0;
    int height = 0;
    int words = 0;           // words per row
    std::ptrdiff_t stride;   // words + 2 guard words
    std::vector<Word>& bits;  // row y, word i at y * stride + 1 + i
    std::vector<Word>& interior;
    std::vector<Stamp>& stamp;  // last sub-pass that changed the word; -1: never
    std::vector<Stamp>& rowStamp;
    std::vector<Stamp>& columnStamp;
    std::vector<Word>& removal;
    std::vector<Word>& saved;

    Packed(const unsigned char* raster, int w, int h, ThinningScratch& scratch)
        : width(w),
          height(h),
          words((w + 63) / 64),
          stride(words + 2),
          bits(scratch.bits),
          interior(scratch.interior),
          stamp(scratch.stamp),
          rowStamp(scratch.rowStamp),
          columnStamp(scratch.columnStamp),
          removal(scratch.removal),
          saved(scratch.saved)
    {
        const std::size_t rowWords = static_cast<std::size_t>(stride);
        bits.assign(rowWords * static_cast<std::size_t>(h), 0);
        interior.assign(rowWords, 0);
        stamp.assign(rowWords * static_cast<std::size_t>(h), -1);
        rowStamp.assign(static_cast<std::size_t>(h), -1);
        columnStamp.assign(rowWords, -1);
        removal.assign(rowWords, 0);
        saved.assign(rowWords, 0);
        // The first row and the first column count as background.
        for (int y = 1; y < h; ++y) {
            Word* row = Row(y);
            PackRow(raster + static_cast<std::ptrdiff_t>(y) * w, w, row);
            row[0] &= ~Word{1};
        }
        for (int x = 1; x + 1 < w; ++x) interior[1 + (x >> 6)] |= Word{1} << (x & 63);
    }

    Word* Row(int y) noexcept { return bits.data() + y * stride + 1; }
    Stamp* Stamps(int y) noexcept { return stamp.data() + y * stride + 1; }
};

// One sub-pass numbered pass (counting every sub-pass from 0). Words whose
// neighbourhood is unchanged since sub-pass pass - 4 are skipped.
template <Side side>
bool SubPass(Packed& p, Stamp pass) noexcept
{
    const Stamp since = pass - 4;
    const bool skipping = since >= 0;
    const int words = p.words;
    Word* const removal = p.removal.data() + 1;
    Word* const saved = p.saved.data() + 1;
    Stamp* const columnStamp = p.columnStamp.data() + 1;
    const Word* const interior = p.interior.data() + 1;
    const Word* up = p.Row(0);
    bool removed = false;
    for (int y = 1; y + 1 < p.height; ++y) {
        Word* cur = p.Row(y);
        const Word* down = p.Row(y + 1);
        if (skipping && p.rowStamp[y - 1] < since && p.rowStamp[y] < since &&
            p.rowStamp[y + 1] < since) {
            up = cur;
            continue;
        }
        if (skipping) {
            const Stamp* s0 = p.Stamps(y - 1);
            const Stamp* s1 = p.Stamps(y);
            const Stamp* s2 = p.Stamps(y + 1);
            for (int i = 0; i < words; ++i) {
                const Stamp a = s0[i] > s1[i] ? s0[i] : s1[i];
                columnStamp[i] = a > s2[i] ? a : s2[i];
            }
        }
        Word changed = 0;
        for (int i = 0; i < words; ++i) {
            Word r = 0;
            if (cur[i] != 0 && (!skipping || columnStamp[i - 1] >= since ||
                                columnStamp[i] >= since || columnStamp[i + 1] >= since))
                r = Removable<side>(up, cur, down, i) & interior[i];
            removal[i] = r;
            changed |= r;
        }
        if (changed == 0) {
            up = cur;
            continue;
        }
        // Keep the row's start state for the row below.
        for (int i = 0; i < words; ++i) saved[i] = cur[i];
        Stamp* stamps = p.Stamps(y);
        for (int i = 0; i < words; ++i) {
            if (removal[i] != 0) {
                cur[i] &= ~removal[i];
                stamps[i] = pass;
            }
        }
        p.rowStamp[y] = pass;
        up = saved;
        removed = true;
    }
    return removed;
}

}  // namespace

void ThinningBitParallel(unsigned char* raster, int width, int height, ThinningScratch& scratch)
{
    Packed p(raster, width, height, scratch);
    std::vector<Word>& original = scratch.original;
    original.assign(p.bits.begin(), p.bits.end());

    Stamp pass = 0;
    for (;;) {
        bool removed = SubPass<kNorth>(p, pass++);
        removed |= SubPass<kSouth>(p, pass++);
        removed |= SubPass<kWest>(p, pass++);
        removed |= SubPass<kEast>(p, pass++);
        if (!removed) break;
    }

    for (int y = 1; y + 1 < height; ++y) {
        if (p.rowStamp[y] < 0) continue;
        const Word* now = p.Row(y);
        const Word* before = original.data() + y * p.stride + 1;
        const Stamp* stamps = p.Stamps(y);
        unsigned char* row = raster + static_cast<std::ptrdiff_t>(y) * width;
        for (int i = 0; i < p.words; ++i) {
            if (stamps[i] < 0) continue;
            for (Word gone = before[i] & ~now[i]; gone != 0; gone &= gone - 1)
                row[i * 64 + __builtin_ctzll(gone)] = 0;
        }
    }
}

}  // namespace edgetriangle::toolbox::detail
