/*
 * Tests the blob analysis, which collects 8-connected groups of pixels above 200 into regions and
 * sorts them by falling extent. Hand-drawn rasters fix the threshold, the minimum of eight pixels
 * and the order; random rasters are compared with a separate labelling. The analysis writes into
 * the raster it is given, so a raster is built fresh for each run and expected values are worked
 * out before the call. Further tests cover regions already in the list, sizes without an interior,
 * and one very large region.
 */
#include "edgetriangle/toolbox/BlobAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace tb = edgetriangle::toolbox;

namespace {

// A row-major 8-bit image with x running fastest. Neither at() nor Box() checks bounds, so callers
// must stay inside w x h.
struct Raster {
    int w, h;
    std::vector<unsigned char> px;
    // The width is widened before multiplying, so the product is not formed in int.
    Raster(int w_, int h_, unsigned char fill = 0) : w(w_), h(h_), px(std::size_t(w_) * h_, fill) {}
    unsigned char& at(int x, int y) { return px[std::size_t(y) * w + x]; }
    void Box(int x0, int y0, int bw, int bh, unsigned char v = 255)
    {
        for (int y = y0; y < y0 + bh; ++y)
            for (int x = x0; x < x0 + bw; ++x) at(x, y) = v;
    }
};

// Expected bounds of one region. Both ends are inclusive: a bar of 8 pixels starting at x = 2 has
// maxX = 9.
struct Box {
    int minX, minY, maxX, maxY;
    std::size_t points;
};

// The comparison is by position, so it checks the order of the regions too. The size assertion
// leaves this helper before an index could run past the shorter list, but it does not end the
// calling test.
void ExpectBoxes(const std::vector<CPixelRegion>& regions, const std::vector<Box>& expected)
{
    ASSERT_EQ(regions.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(regions[i].m_MinX, expected[i].minX);
        EXPECT_EQ(regions[i].m_MinY, expected[i].minY);
        EXPECT_EQ(regions[i].m_MaxX, expected[i].maxX);
        EXPECT_EQ(regions[i].m_MaxY, expected[i].maxY);
        EXPECT_EQ(regions[i].m_Points.size(), expected[i].points);
    }
}

}  // namespace

TEST(BlobAnalysis, RegionCases)
{
    struct Case {
        std::string name;
        void (*draw)(Raster&);
        std::vector<Box> expected;
    };
    const std::vector<Case> cases = {
        {"all at most 200", [](Raster& r) { r.Box(1, 1, 18, 18, 200); }, {}},
        {"201 is foreground", [](Raster& r) { r.Box(2, 2, 8, 1, 201); }, {{2, 2, 9, 2, 8}}},
        {"200 is background", [](Raster& r) { r.Box(2, 2, 8, 1, 200); }, {}},
        {"corner-touching diagonal",
         [](Raster& r) {
             // Neighbours on this line touch only at corners. Joined through all eight directions
             // they make one region of 8; joined through edges alone they would be eight single
             // pixels, all dropped.
             for (int i = 0; i < 8; ++i) r.at(2 + i, 2 + i) = 255;
         },
         {{2, 2, 9, 9, 8}}},
        {"7 pixels dropped", [](Raster& r) { r.Box(2, 2, 7, 1); }, {}},
        {"8 pixels kept", [](Raster& r) { r.Box(2, 2, 8, 1); }, {{2, 2, 9, 2, 8}}},
        // Rows 0..2 drawn; row 0 is frame and cleared first.
        {"shape on the frame", [](Raster& r) { r.Box(3, 0, 4, 3); }, {{3, 1, 6, 2, 8}}},
        {"10x3 before 9x9",
         [](Raster& r) {
             // The longer side decides, not the area: extent 10 with 30 points goes before extent
             // 9 with 81.
             r.Box(2, 2, 9, 9);
             r.Box(5, 14, 10, 3);
         },
         {{5, 14, 14, 16, 30}, {2, 2, 10, 10, 81}}},
        // Two extent-5 regions after a larger one: the larger moves ahead,
        // the equal pair keeps seed order (the one seeded higher up first).
        {"equal extents keep seed order",
         [](Raster& r) {
             // The extents are 5, 5 and 7. The seeds of the equal pair lie in rows 2 and 3, so the
             // bar at (12, 2) stays ahead of the one at (2, 3).
             r.Box(12, 2, 5, 2);
             r.Box(2, 3, 2, 5);
             r.Box(2, 11, 7, 2);
         },
         {{2, 11, 8, 12, 14}, {12, 2, 16, 3, 10}, {2, 3, 3, 7, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new raster per case, since the previous run has already overwritten its pixels.
        Raster r(20, 20);
        c.draw(r);
        std::vector<CPixelRegion> regions;
        // The result is 1 when the list ends up with regions and 0 when it is empty.
        EXPECT_EQ(tb::BlobAnalysis(r.px.data(), r.w, r.h, regions, 3), c.expected.empty() ? 0 : 1);
        ExpectBoxes(regions, c.expected);
    }
}

TEST(BlobAnalysis, RasterSideEffects)
{
    // Random levels: frame becomes 0, every interior pixel above 200 becomes
    // 128 (kept or dropped), everything else is left as it was.
    std::mt19937 rng(7);
    Raster r(37, 23);
    for (auto& v : r.px) v = static_cast<unsigned char>(rng() % 256);
    // Copied before the run, so the expectation comes from the original levels.
    Raster expected = r;
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x) {
            const bool frame = x == 0 || y == 0 || x == r.w - 1 || y == r.h - 1;
            unsigned char& e = expected.at(x, y);
            if (frame) e = 0;
            else if (e > 200) e = 128;
        }
    std::vector<CPixelRegion> regions;
    tb::BlobAnalysis(r.px.data(), r.w, r.h, regions, 0);
    EXPECT_EQ(r.px, expected.px);
}

TEST(BlobAnalysis, TraversalOrderIsDepthFirst)
{
    Raster r(7, 7);
    r.Box(2, 2, 3, 3);
    std::vector<CPixelRegion> regions;
    ASSERT_EQ(tb::BlobAnalysis(r.px.data(), r.w, r.h, regions, 3), 1);
    ASSERT_EQ(regions.size(), 1u);
    // Neighbours are pushed row by row and the last one pushed is taken first. From (2, 2) the
    // stack gets (3, 2), (2, 3), (3, 3), so (3, 3) comes next; it adds (4, 2), (4, 3), (2, 4), (3,
    // 4), (4, 4), which come off in reverse before (2, 3) and (3, 2).
    const std::vector<CPoint> expected = {{2, 2}, {3, 3}, {4, 4}, {3, 4}, {2, 4},
                                          {4, 3}, {4, 2}, {2, 3}, {3, 2}};
    EXPECT_EQ(regions[0].m_Points, expected);
}

TEST(BlobAnalysis, MatchesReferenceLabellingOnRandomRasters)
{
    // Reference: breadth-first 8-connected labelling of the interior.
    std::mt19937 rng(11);
    for (int trial = 0; trial < 20; ++trial) {
        // Widths run from 3 to 62 and heights from 3 to 42, so there is at least one interior
        // pixel.
        const int w = 3 + static_cast<int>(rng() % 60), h = 3 + static_cast<int>(rng() % 40);
        Raster r(w, h);
        for (auto& v : r.px) v = (rng() % 100) < 45 ? 255 : 0;
        std::vector<std::vector<CPoint>> comps;  // in seed (raster) order
        {
            // Pixels are marked here when they are queued, which keeps each out of a second
            // component and leaves r unchanged for the analysis.
            Raster seen(w, h);
            for (int y = 1; y < h - 1; ++y)
                for (int x = 1; x < w - 1; ++x) {
                    if (r.at(x, y) <= 200 || seen.at(x, y)) continue;
                    std::vector<CPoint> comp{{x, y}};
                    seen.at(x, y) = 1;
                    // comp is its own queue: it grows while it is walked. Access by index stays
                    // valid when push_back moves the storage.
                    for (std::size_t i = 0; i < comp.size(); ++i)
                        for (int dy = -1; dy <= 1; ++dy)
                            for (int dx = -1; dx <= 1; ++dx) {
                                const int nx = comp[i].x + dx, ny = comp[i].y + dy;
                                // Frame pixels are skipped because the analysis clears them;
                                // counting them would enlarge regions or join separate ones.
                                if (nx < 1 || ny < 1 || nx > w - 2 || ny > h - 2) continue;
                                if (r.at(nx, ny) > 200 && !seen.at(nx, ny)) {
                                    seen.at(nx, ny) = 1;
                                    comp.push_back({nx, ny});
                                }
                            }
                    if (comp.size() >= 8) comps.push_back(std::move(comp));
                }
        }
        auto extent = [](const std::vector<CPoint>& pts) {
            // The limits start inverted so the first point replaces them. This needs a non-empty
            // list, which holds because components under eight points were dropped.
            int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
            for (auto p : pts) x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
            return std::max(x1 - x0, y1 - y0) + 1;
        };
        // A stable sort keeps raster order among equal extents, the same tie rule the analysis
        // must follow.
        std::stable_sort(comps.begin(), comps.end(),
                         [&](const auto& a, const auto& b) { return extent(a) > extent(b); });

        std::vector<CPixelRegion> regions;
        // This call overwrites r, so the reference labelling has to be finished by now.
        EXPECT_EQ(tb::BlobAnalysis(r.px.data(), w, h, regions, 3), comps.empty() ? 0 : 1);
        ASSERT_EQ(regions.size(), comps.size());
        auto byRaster = [](CPoint a, CPoint b) { return std::pair(a.y, a.x) < std::pair(b.y, b.x); };
        for (std::size_t i = 0; i < comps.size(); ++i) {
            std::vector<CPoint> got = regions[i].m_Points;
            // Breadth-first and depth-first visits agree only on the seed. It is compared first,
            // then both lists are sorted so the rest compare as sets.
            EXPECT_EQ(got.front(), comps[i].front()) << "seed first";
            std::sort(got.begin(), got.end(), byRaster);
            std::sort(comps[i].begin(), comps[i].end(), byRaster);
            EXPECT_EQ(got, comps[i]);
            EXPECT_EQ(regions[i].GetExtent(), extent(comps[i]));
        }
    }
}

TEST(BlobAnalysis, PrefilledListIsSortedAsAWhole)
{
    // Builds a region one row high, so its extent is maxX - minX + 1; region(0, 19) gives 20.
    auto region = [](int minX, int maxX) {
        CPixelRegion g;
        g.m_MinX = minX, g.m_MaxX = maxX, g.m_MinY = 0, g.m_MaxY = 0;
        g.m_Points.assign(8, CPoint{minX, 0});
        return g;
    };
    {
        std::vector<CPixelRegion> regions{region(0, 2), region(0, 19)};
        // The blank raster adds nothing, yet the existing entries must be sorted, and the result
        // is 1 because the list is not empty.
        Raster empty(10, 10);
        EXPECT_EQ(tb::BlobAnalysis(empty.px.data(), 10, 10, regions, 3), 1);
        ASSERT_EQ(regions.size(), 2u);
        EXPECT_EQ(regions[0].GetExtent(), 20);
        EXPECT_EQ(regions[1].GetExtent(), 3);
    }
    {
        std::vector<CPixelRegion> regions{region(0, 2), region(0, 19)};
        Raster r(20, 20);
        // The new bar has extent 10 and must land between the entries of 20 and 3, not after them.
        r.Box(2, 5, 10, 1);
        EXPECT_EQ(tb::BlobAnalysis(r.px.data(), 20, 20, regions, 3), 1);
        ASSERT_EQ(regions.size(), 3u);
        EXPECT_EQ(regions[0].GetExtent(), 20);
        EXPECT_EQ(regions[1].GetExtent(), 10);
        EXPECT_EQ(regions[2].GetExtent(), 3);
    }
    {
        // Entries a host filled in: the extent comes from the box alone,
        // with or without points, and a box wider than int does not wrap.
        CPixelRegion boxOnly;
        boxOnly.m_MinX = 0, boxOnly.m_MaxX = 29, boxOnly.m_MinY = 0, boxOnly.m_MaxY = 0;
        // The width is 4000000001, which does not fit in int; the extent must stop at INT_MAX and
        // sort first.
        CPixelRegion huge = region(-2000000000, 2000000000);
        std::vector<CPixelRegion> regions{CPixelRegion(), boxOnly, region(0, 2), huge};
        Raster r(20, 20);
        r.Box(2, 5, 10, 1);
        EXPECT_EQ(tb::BlobAnalysis(r.px.data(), 20, 20, regions, 3), 1);
        ASSERT_EQ(regions.size(), 5u);
        EXPECT_EQ(regions[0].m_MinX, huge.m_MinX);
        EXPECT_EQ(regions[0].GetExtent(), INT_MAX);
        EXPECT_EQ(regions[1].GetExtent(), 30);
        EXPECT_TRUE(regions[1].m_Points.empty());
        EXPECT_EQ(regions[2].GetExtent(), 10);
        EXPECT_EQ(regions[3].GetExtent(), 3);
        EXPECT_EQ(regions[4].GetExtent(), 0);  // the empty state
    }
}

TEST(BlobAnalysis, RefusedAndDegenerateSizes)
{
    std::vector<CPixelRegion> regions;
    EXPECT_EQ(tb::BlobAnalysis(nullptr, 10, 10, regions, 3), 0);

    // These 16 bytes must stay at 255: a refused size may not even clear the frame.
    std::vector<unsigned char> buf(16, 255);
    for (auto [w, h] : {std::pair{-1, 4}, std::pair{4, -1}, std::pair{INT_MIN, INT_MIN}}) {
        EXPECT_EQ(tb::BlobAnalysis(buf.data(), w, h, regions, 3), 0);
        EXPECT_EQ(buf, std::vector<unsigned char>(16, 255)) << w << "x" << h;
    }
    EXPECT_TRUE(regions.empty());

    // Exactly sized buffers: no interior, only the frame is cleared.
    for (auto [w, h] : {std::pair{4, 1}, std::pair{4, 2}, std::pair{1, 1}, std::pair{1, 5},
                        std::pair{2, 9}, std::pair{0, 0}, std::pair{0, 7}}) {
        // With a side under 3 every pixel is frame, for instance both columns of 2 x 9, so the
        // whole buffer turns 0 and no region is found.
        std::vector<unsigned char> px(std::size_t(w) * h, 255);
        EXPECT_EQ(tb::BlobAnalysis(px.data(), w, h, regions, 3), 0);
        EXPECT_EQ(px, std::vector<unsigned char>(px.size(), 0)) << w << "x" << h;
    }
    EXPECT_TRUE(regions.empty());
}

TEST(BlobAnalysis, MillionPixelRegion)
{
    // One solid region far beyond any call-stack depth.
    Raster r(1500, 1500, 255);
    std::vector<CPixelRegion> regions;
    ASSERT_EQ(tb::BlobAnalysis(r.px.data(), r.w, r.h, regions, 3), 1);
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0].m_Points.size(), 1498u * 1498u);
    EXPECT_EQ(regions[0].GetExtent(), 1498);
}
