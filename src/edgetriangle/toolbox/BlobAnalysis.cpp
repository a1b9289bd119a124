#include "edgetriangle/toolbox/BlobAnalysis.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

namespace edgetriangle::toolbox {

namespace {

constexpr unsigned char kAssigned = 128;
constexpr int kMinRegionPixels = 8;

inline bool IsUnassigned(unsigned char v) noexcept { return v > 200; }

void ClearFrame(unsigned char* raster, std::size_t w, std::size_t h) noexcept
{
    for (std::size_t y = 0; y < h; ++y) {
        raster[y * w] = 0;
        raster[y * w + w - 1] = 0;
    }
    std::fill(raster, raster + w, static_cast<unsigned char>(0));
    std::fill(raster + (h - 1) * w, raster + h * w, static_cast<unsigned char>(0));
}

// The unassigned interior pixels as one bit each, rows of a power of two
// bits, so a pixel is one index (y * row bits + x) and its neighbours are
// that index plus constants. An eighth of the raster or so: it stays in
// cache where the raster would not, and the traversal jumps about.
class UnassignedBits {
public:
    // rowShift: log2 of the row length in bits, at least 6.
    UnassignedBits(const unsigned char* raster, std::size_t w, std::size_t h, int rowShift)
        : m_RowShift(rowShift), m_Words((std::size_t{1} << rowShift) / 64),
          m_Bits(new std::uint64_t[m_Words * h])
    {
        std::size_t count = 0;
        for (std::size_t y = 0; y < h; ++y) {
            std::uint64_t* row = m_Bits.get() + y * m_Words;
            std::fill(row, row + m_Words, std::uint64_t{0});
            if (y == 0 || y + 1 == h) continue;
            const unsigned char* pixels = raster + y * w;
            for (std::size_t x0 = 0; x0 < w; x0 += 64) {
                const std::size_t n = std::min<std::size_t>(64, w - x0);
                std::uint64_t word = 0;
                for (std::size_t i = 0; i < n; ++i) word |= std::uint64_t{IsUnassigned(pixels[x0 + i])} << i;
                if (x0 == 0) word &= ~std::uint64_t{1};
                if (x0 + n == w) word &= ~(std::uint64_t{1} << (n - 1));
                row[x0 / 64] = word;
                count += static_cast<std::size_t>(__builtin_popcountll(word));
            }
        }
        m_Count = count;
    }

    int RowShift() const noexcept { return m_RowShift; }
    std::size_t Count() const noexcept { return m_Count; }
    std::size_t Words() const noexcept { return m_Words; }
    const std::uint64_t* Row(std::size_t y) const noexcept { return m_Bits.get() + y * m_Words; }

    // The 3x3 neighbourhood whose top-left corner is bit i, as bits 0-2 (the
    // row of i), 3-5 and 6-8 (the two rows below), which are then cleared.
    // Rows are whole words apart, so the three share their word and shift.
    // Whole aligned words only: the next pixel's read of the same word is
    // then served from the store just made.
    unsigned Take(std::size_t i) noexcept
    {
        std::uint64_t* word = m_Bits.get() + i / 64;
        const unsigned shift = static_cast<unsigned>(i % 64);
        const std::size_t down = m_Words;
        std::uint64_t a = word[0], b = word[down], c = word[2 * down];
        unsigned mask = static_cast<unsigned>(a >> shift & 7u) | static_cast<unsigned>(b >> shift & 7u) << 3 |
                        static_cast<unsigned>(c >> shift & 7u) << 6;
        word[0] = a & ~(std::uint64_t{7} << shift);
        word[down] = b & ~(std::uint64_t{7} << shift);
        word[2 * down] = c & ~(std::uint64_t{7} << shift);
        if (shift > 61) {
            // The neighbourhood reaches into the next word of each row.
            const unsigned high = 64 - shift, keep = (1u << (3 - high)) - 1;
            a = word[1];
            b = word[down + 1];
            c = word[2 * down + 1];
            mask |= (static_cast<unsigned>(a) & keep) << high | (static_cast<unsigned>(b) & keep) << (high + 3) |
                    (static_cast<unsigned>(c) & keep) << (high + 6);
            word[1] = a & ~std::uint64_t{keep};
            word[down + 1] = b & ~std::uint64_t{keep};
            word[2 * down + 1] = c & ~std::uint64_t{keep};
        }
        return mask;
    }

    void Clear(std::size_t i) noexcept { m_Bits[i / 64] &= ~(std::uint64_t{1} << (i % 64)); }

private:
    int m_RowShift;
    std::size_t m_Words;
    std::unique_ptr<std::uint64_t[]> m_Bits;
    std::size_t m_Count = 0;
};

// Depth-first fill from the seed, on the bits, with pixels as indices of
// type Index. Every pushed pixel lies in the interior (the frame has no
// bits), so its 3x3 neighbourhood is inside. The neighbours of a popped
// pixel are pushed in raster order (row above left to right, then the row
// itself, then the row below); all of them are read and cleared at once,
// which is the same as testing them one by one because clearing one never
// changes another.
//
// The pop that follows a push takes the last neighbour pushed, so that one
// is visited straight from the mask and never goes through the stack: each
// step waits only for its own neighbourhood's bits, not for a stack entry
// just written. Every other neighbour is written to the stack's top whether
// it is taken or not, and the top moves only when it is: no branch depends
// on the image there. The stack has room for every unassigned pixel plus
// the seven written past the top, and points for every pixel still
// unassigned, so neither grows while tracing.
template <class Index>
void TraceRegion(UnassignedBits& bits, Index seed, Index* stack, std::vector<CPoint>& points,
                 CPixelRegion& region)
{
    const int shift = bits.RowShift();
    const Index row = static_cast<Index>(Index{1} << shift);
    const Index column = static_cast<Index>(row - 1);
    Index step[9];
    for (int k = 0; k < 9; ++k) step[k] = static_cast<Index>((k / 3) * row + k % 3 - row - 1);

    points.clear();
    // The seed is the region's first pixel in raster order, so its row is
    // the region's top.
    int minX = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
    const int minY = static_cast<int>(seed >> shift);
    bits.Clear(seed);
    std::size_t depth = 0;
    Index p = seed;
    for (;;) {
        const int x = static_cast<int>(p & column), y = static_cast<int>(p >> shift);
        points.push_back({x, y});
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
        const unsigned mask = bits.Take(static_cast<Index>(p - row - 1));
        if (mask != 0) {
            const int last = 31 - __builtin_clz(mask);
            const unsigned below = mask & ~(1u << last);
            // The centre (bit 4) is never set: it was cleared when pushed.
            for (int k : {0, 1, 2, 3, 5, 6, 7}) {
                stack[depth] = static_cast<Index>(p + step[k]);
                depth += (below >> k) & 1u;
            }
            p = static_cast<Index>(p + step[last]);
            continue;
        }
        if (depth == 0) break;
        p = stack[--depth];
    }
    region.m_MinX = minX;
    region.m_MinY = minY;
    region.m_MaxX = maxX;
    region.m_MaxY = maxY;
}

// Every region of the bits, in raster order of their seeds, appended.
template <class Index>
void Label(UnassignedBits& bits, std::size_t h, std::vector<CPixelRegion>& regions)
{
    std::size_t unassigned = bits.Count();
    // Left uninitialised: the stack is only touched as deep as it goes.
    const std::unique_ptr<Index[]> stack(new Index[unassigned + 7]);
    // Points are traced into room for every pixel still unassigned. A
    // region that fills at least half of it takes the buffer itself;
    // smaller ones are copied out at their size, so the kept lists never
    // carry much unused room and a single large region is written once.
    std::vector<CPoint> points;
    CPixelRegion region;
    for (std::size_t y = 1; y + 1 < h; ++y) {
        const std::uint64_t* row = bits.Row(y);
        for (std::size_t word = 0; word < bits.Words(); ++word) {
            // Re-read after every region: tracing clears bits of this word.
            while (row[word] != 0) {
                const std::size_t x = word * 64 + static_cast<std::size_t>(__builtin_ctzll(row[word]));
                if (points.capacity() < unassigned) {
                    points = std::vector<CPoint>();
                    points.reserve(unassigned);
                }
                TraceRegion(bits, static_cast<Index>(y << bits.RowShift() | x), stack.get(), points, region);
                unassigned -= points.size();
                if (points.size() < static_cast<std::size_t>(kMinRegionPixels)) continue;
                if (2 * points.size() >= points.capacity())
                    region.m_Points = std::move(points);
                else
                    region.m_Points.assign(points.begin(), points.end());
                regions.push_back(std::move(region));
                region = CPixelRegion();
            }
        }
    }
}

// What the traversal leaves in the raster: every unassigned interior pixel
// marked, the rest as it was.
void MarkAssigned(unsigned char* raster, std::size_t w, std::size_t h) noexcept
{
    for (std::size_t y = 1; y + 1 < h; ++y) {
        unsigned char* row = raster + y * w;
        for (std::size_t x = 1; x + 1 < w; ++x) row[x] = IsUnassigned(row[x]) ? kAssigned : row[x];
    }
}

}  // namespace

int BlobAnalysis(unsigned char* raster, int width, int height, std::vector<CPixelRegion>& regions,
                 int /*margin*/)
{
    if (raster == nullptr || width < 0 || height < 0) return 0;
    std::size_t pixels = 0;
    if (__builtin_mul_overflow(static_cast<std::size_t>(width), static_cast<std::size_t>(height),
                               &pixels) ||
        pixels > static_cast<std::size_t>(PTRDIFF_MAX))
        return 0;

    const std::size_t w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    if (pixels != 0) ClearFrame(raster, w, h);

    const std::size_t entrySize = regions.size();
    try {
        int rowShift = 6;
        while ((std::size_t{1} << rowShift) < w) ++rowShift;
        std::size_t bitCount = 0;
        if (__builtin_mul_overflow(std::size_t{1} << rowShift, h, &bitCount)) throw std::bad_alloc();
        UnassignedBits bits(raster, w, h, rowShift);
        if (bitCount <= std::size_t{UINT32_MAX})
            Label<std::uint32_t>(bits, h, regions);
        else
            Label<std::uint64_t>(bits, h, regions);
        MarkAssigned(raster, w, h);
        std::stable_sort(regions.begin(), regions.end(),
                         [](const CPixelRegion& a, const CPixelRegion& b) {
                             return a.GetExtent() > b.GetExtent();
                         });
    } catch (const std::bad_alloc&) {
        // Out of memory on a huge raster: report failure with the list as
        // it came in and the raster with its frame cleared.
        regions.erase(regions.begin() + static_cast<std::ptrdiff_t>(
                                            std::min(entrySize, regions.size())),
                      regions.end());
        return 0;
    }
    return regions.empty() ? 0 : 1;
}

}  // namespace edgetriangle::toolbox
