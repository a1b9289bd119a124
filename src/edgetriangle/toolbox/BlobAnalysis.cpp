#include "edgetriangle/toolbox/BlobAnalysis.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "edgetriangle/framework/CpuDispatch.h"
#include "edgetriangle/toolbox/BlobKernels.h"

namespace edgetriangle::toolbox {

namespace {

constexpr int kMinRegionPixels = 8;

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
    // rowShift: log2 of the row length in bits, at least 6. The raster's
    // frame is already cleared, so it packs to no bits.
    UnassignedBits(const unsigned char* raster, std::size_t w, std::size_t h, int rowShift)
        : m_RowShift(rowShift), m_Words((std::size_t{1} << rowShift) / 64),
          m_Bits(new std::uint64_t[m_Words * h])
    {
        static const detail::PackForegroundKernel pack = framework::PickKernel(
            EDGETRIANGLE_KERNELS(detail::PackForegroundScalar, detail::PackForegroundSse2, detail::PackForegroundSse2));
        const std::size_t used = (w + 63) / 64;
        std::fill(m_Bits.get(), m_Bits.get() + m_Words * h, std::uint64_t{0});
        std::size_t count = 0;
        for (std::size_t y = 1; y + 1 < h; ++y) {
            std::uint64_t* row = m_Bits.get() + y * m_Words;
            pack(raster + y * w, w, row);
            for (std::size_t i = 0; i < used; ++i) count += static_cast<std::size_t>(__builtin_popcountll(row[i]));
        }
        m_Count = count;
    }

    int RowShift() const noexcept { return m_RowShift; }
    std::size_t Count() const noexcept { return m_Count; }
    std::size_t Words() const noexcept { return m_Words; }
    const std::uint64_t* Row(std::size_t y) const noexcept { return m_Bits.get() + y * m_Words; }
    // The word holding bit i.
    std::uint64_t* Word(std::size_t i) noexcept { return m_Bits.get() + i / 64; }

    // The 3x3 neighbourhood whose top-left corner is bit i, as bits 0-2 (the
    // row of i), 4-6 and 8-10 (the two rows below), which are then cleared.
    // Rows are whole words apart, so the three share their word and shift.
    // Whole aligned words only: the next pixel's read of the same word is
    // then served from the store just made. Out of line: the traversal
    // takes from memory only where a neighbourhood crosses a word.
    [[gnu::noinline]] unsigned Take(std::size_t i) noexcept
    {
        std::uint64_t* word = Word(i);
        const unsigned shift = static_cast<unsigned>(i % 64);
        const std::size_t down = m_Words;
        std::uint64_t a = word[0], b = word[down], c = word[2 * down];
        unsigned mask = static_cast<unsigned>(a >> shift & 7u) | static_cast<unsigned>(b >> shift & 7u) << 4 |
                        static_cast<unsigned>(c >> shift & 7u) << 8;
        word[0] = a & ~(std::uint64_t{7} << shift);
        word[down] = b & ~(std::uint64_t{7} << shift);
        word[2 * down] = c & ~(std::uint64_t{7} << shift);
        if (shift > 61) {
            // The neighbourhood reaches into the next word of each row.
            const unsigned high = 64 - shift, keep = (1u << (3 - high)) - 1;
            a = word[1];
            b = word[down + 1];
            c = word[2 * down + 1];
            mask |= (static_cast<unsigned>(a) & keep) << high | (static_cast<unsigned>(b) & keep) << (high + 4) |
                    (static_cast<unsigned>(c) & keep) << (high + 8);
            word[1] = a & ~std::uint64_t{keep};
            word[down + 1] = b & ~std::uint64_t{keep};
            word[2 * down + 1] = c & ~std::uint64_t{keep};
        }
        return mask;
    }

    void Clear(std::size_t i) noexcept { *Word(i) &= ~(std::uint64_t{1} << (i % 64)); }

private:
    int m_RowShift;
    std::size_t m_Words;
    std::unique_ptr<std::uint64_t[]> m_Bits;
    std::size_t m_Count = 0;
};

// Points as the traversal makes them: into a small buffer that stays in
// the first-level cache, moved into the list when full and at the end, the
// bounding box taken on the way. The list has room for every point of the
// region, so moving them never allocates.
class PointChunk {
public:
    static constexpr std::size_t kSize = 1024;

    // Points of a new region go to list, which is emptied.
    void Start(std::vector<CPoint>& list) noexcept
    {
        list.clear();
        m_List = &list;
        m_MinX = INT_MAX;
        m_MaxX = INT_MIN;
        m_MaxY = INT_MIN;
    }

    CPoint* Begin() noexcept { return m_Points; }
    CPoint* End() noexcept { return m_Points + kSize; }

    // Moves [Begin(), end) into the list.
    void Flush(const CPoint* end) noexcept
    {
        int minX = m_MinX, maxX = m_MaxX, maxY = m_MaxY;
        for (const CPoint* p = m_Points; p != end; ++p) {
            minX = std::min(minX, p->x);
            maxX = std::max(maxX, p->x);
            maxY = std::max(maxY, p->y);
        }
        m_MinX = minX;
        m_MaxX = maxX;
        m_MaxY = maxY;
        m_List->insert(m_List->end(), static_cast<const CPoint*>(m_Points), end);
    }

    int MinX() const noexcept { return m_MinX; }
    int MaxX() const noexcept { return m_MaxX; }
    int MaxY() const noexcept { return m_MaxY; }

private:
    std::vector<CPoint>* m_List = nullptr;
    int m_MinX = INT_MAX, m_MaxX = INT_MIN, m_MaxY = INT_MIN;
    CPoint m_Points[kSize];
};

// Writes pixel p (row bits 1 << shift, column mask column) as a point; out
// has room for it.
template <class Index>
inline CPoint* Visit(CPoint* out, Index p, int shift, Index column) noexcept
{
    *out = {static_cast<int>(p & column), static_cast<int>(p >> shift)};
    return out + 1;
}

// For a row of 1 << shift bits: from a neighbourhood's top-left corner to
// its mask bit k, and from a pixel's corner to that of its neighbour at k.
template <class Index>
struct NeighbourSteps {
    Index offset[11], corner[11];

    explicit NeighbourSteps(int shift) noexcept
    {
        const Index row = static_cast<Index>(Index{1} << shift);
        for (unsigned k = 0; k < 11; ++k) {
            offset[k] = static_cast<Index>((k >> 2) * row + (k & 3));
            corner[k] = static_cast<Index>(offset[k] - row - 1);
        }
    }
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
// is visited straight from the mask and never goes through the stack.
// While the walk goes from neighbour to neighbour inside one column of
// words, the three rows of the neighbourhood stay in registers: a step
// reads its neighbourhood from them, clears it there and stores it, and a
// move up or down loads the one new row, which this step did not write. So
// no step waits for a load of what the step before stored. Where the
// neighbourhood crosses a word, or after a pop, the rows are read afresh.
// The stack has room for every unassigned pixel and the list for every
// pixel still unassigned, so neither grows while tracing.
template <class Index>
void TraceRegion(UnassignedBits& bits, const NeighbourSteps<Index>& steps, const Index seed, Index* const stack,
                 PointChunk& chunk, std::vector<CPoint>& points, CPixelRegion& region)
{
    const int shift = bits.RowShift();
    const Index row = static_cast<Index>(Index{1} << shift);
    const Index column = static_cast<Index>(row - 1);
    const std::size_t down = bits.Words();
    CPoint* const outEnd = chunk.End();

    chunk.Start(points);
    CPoint* out = chunk.Begin();
    Index* top = stack;

    bits.Clear(seed);
    out = Visit(out, seed, shift, column);
    Index corner = static_cast<Index>(seed - row - 1);
    // The neighbourhood's rows (y-1, y, y+1) in its word column, w at the
    // first, and the bit of its left column there; the rows are valid
    // only while the neighbourhood lies inside the word (wbit <= 61).
    unsigned wbit = static_cast<unsigned>(corner % 64);
    std::uint64_t* w = bits.Word(corner);
    std::uint64_t r1 = w[0], r2 = w[down], r3 = w[2 * down];
    for (;;) {
        unsigned mask;
        if (wbit <= 61) [[likely]] {
            mask = static_cast<unsigned>(r1 >> wbit & 7u) | static_cast<unsigned>(r2 >> wbit & 7u) << 4 |
                   static_cast<unsigned>(r3 >> wbit & 7u) << 8;
            const std::uint64_t keep = ~(std::uint64_t{7} << wbit);
            r1 &= keep;
            r2 &= keep;
            r3 &= keep;
            w[0] = r1;
            w[down] = r2;
            w[2 * down] = r3;
        } else {
            mask = bits.Take(corner);
            wbit = 64;  // so the move below reads the rows afresh
        }
        if (mask == 0) {
            // Pop until a pixel with an unassigned neighbour, or the end.
            for (;;) {
                if (top == stack) {
                    chunk.Flush(out);
                    region.m_MinX = chunk.MinX();
                    region.m_MinY = static_cast<int>(seed >> shift);  // the seed comes first in raster order
                    region.m_MaxX = chunk.MaxX();
                    region.m_MaxY = chunk.MaxY();
                    return;
                }
                const Index p = *--top;
                out = Visit(out, p, shift, column);
                if (out == outEnd) [[unlikely]] {
                    chunk.Flush(out);
                    out = chunk.Begin();
                }
                corner = static_cast<Index>(p - row - 1);
                wbit = static_cast<unsigned>(corner % 64);
                w = bits.Word(corner);
                r1 = w[0];
                r2 = w[down];
                r3 = w[2 * down];
                if (wbit > 61 || ((r1 | r2 | r3) >> wbit & 7u) != 0) break;
            }
            continue;
        }
        const unsigned last = 31u - static_cast<unsigned>(__builtin_clz(mask));
        const Index from = corner;
        corner = static_cast<Index>(corner + steps.corner[last]);
        const unsigned moved = wbit + (last & 3u) - 1u;
        if (moved <= 61) [[likely]] {
            // One new row when the walk moves up or down; this step did
            // not write it.
            wbit = moved;
            if (last < 4) {
                r3 = r2;
                r2 = r1;
                w -= down;
                r1 = w[0];
            } else if (last >= 8) {
                r1 = r2;
                r2 = r3;
                w += down;
                r3 = w[2 * down];
            }
        } else {
            wbit = static_cast<unsigned>(corner % 64);
            w = bits.Word(corner);
            r1 = w[0];
            r2 = w[down];
            r3 = w[2 * down];
        }
        out = Visit(out, static_cast<Index>(corner + row + 1), shift, column);
        if (out == outEnd) [[unlikely]] {
            chunk.Flush(out);
            out = chunk.Begin();
        }
        for (unsigned below = mask & ~(1u << last); below != 0; below &= below - 1)
            *top++ = static_cast<Index>(from + steps.offset[__builtin_ctz(below)]);
    }
}

// Every region of the bits, in raster order of their seeds, appended.
template <class Index>
void Label(UnassignedBits& bits, std::size_t h, std::vector<CPixelRegion>& regions)
{
    std::size_t unassigned = bits.Count();
    // Left uninitialised: the stack is only touched as deep as it goes, and
    // a pixel is pushed at most once.
    const std::unique_ptr<Index[]> stack(new Index[unassigned]);
    // Points are traced into room for every pixel still unassigned. A
    // region that fills at least half of it takes the buffer itself;
    // smaller ones are copied out at their size, so the kept lists never
    // carry much unused room and a single large region is written once.
    std::vector<CPoint> points;
    const std::unique_ptr<PointChunk> chunk(new PointChunk);
    const NeighbourSteps<Index> steps(bits.RowShift());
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
                TraceRegion(bits, steps, static_cast<Index>(y << bits.RowShift() | x), stack.get(), *chunk, points,
                            region);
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

// What the traversal leaves in the raster: every unassigned pixel marked,
// the rest as it was (the frame is cleared, so it stays).
void MarkAssigned(unsigned char* raster, std::size_t pixels) noexcept
{
    static const detail::MarkForegroundKernel mark = framework::PickKernel(
        EDGETRIANGLE_KERNELS(detail::MarkForegroundScalar, detail::MarkForegroundSse2, detail::MarkForegroundSse2));
    mark(raster, pixels);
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
        MarkAssigned(raster, pixels);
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
