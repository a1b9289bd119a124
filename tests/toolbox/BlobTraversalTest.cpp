// The blob analysis against the plain depth-first fill it is defined by:
// the same regions with the same points in the same order.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <vector>

#include "edgetriangle/toolbox/BlobAnalysis.h"

namespace {

// Pop a pixel, record it, push its unassigned neighbours row by row.
std::vector<CPixelRegion> PlainFill(std::vector<unsigned char> px, int w, int h)
{
    // px is passed by value, so the marks made here do not reach the caller's raster.
    auto at = [&](int x, int y) -> unsigned char& { return px[static_cast<std::size_t>(y) * w + x]; };
    // With the frame at 0, no frame pixel is ever pushed. Each popped pixel is therefore interior,
    // and its eight neighbours can be read without bounds checks.
    for (int x = 0; x < w; ++x) at(x, 0) = at(x, h - 1) = 0;
    for (int y = 0; y < h; ++y) at(0, y) = at(w - 1, y) = 0;
    std::vector<CPixelRegion> regions;
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
            if (at(x, y) <= 200) continue;
            CPixelRegion region;
            std::vector<CPoint> stack{{x, y}};
            // Pixels are marked when pushed, not when popped; otherwise one with several
            // neighbours in the region would be stacked and recorded more than once.
            at(x, y) = 128;
            while (!stack.empty()) {
                const CPoint p = stack.back();
                stack.pop_back();
                region.m_Points.push_back(p);
                // The box is folded in point by point, which needs a new region to start with
                // limits that its first point replaces.
                region.m_MinX = std::min(region.m_MinX, p.x);
                region.m_MinY = std::min(region.m_MinY, p.y);
                region.m_MaxX = std::max(region.m_MaxX, p.x);
                region.m_MaxY = std::max(region.m_MaxY, p.y);
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (at(p.x + dx, p.y + dy) > 200) {
                            at(p.x + dx, p.y + dy) = 128;
                            stack.push_back({p.x + dx, p.y + dy});
                        }
            }
            // Regions under eight points are dropped, but their pixels stay at 128 and cannot seed
            // again.
            if (region.m_Points.size() >= 8) regions.push_back(region);
        }
    // Stability keeps equal extents in seed order, so the lists can be compared index by index.
    std::stable_sort(regions.begin(), regions.end(),
                     [](const CPixelRegion& a, const CPixelRegion& b) { return a.GetExtent() > b.GetExtent(); });
    return regions;
}

}  // namespace

TEST(BlobTraversal, SamePointsInTheSameOrderAsThePlainFill)
{
    std::mt19937 rng(29);
    for (int trial = 0; trial < 60; ++trial) {
        const int w = 3 + static_cast<int>(rng() % 90), h = 3 + static_cast<int>(rng() % 70);
        const unsigned density = 20 + static_cast<unsigned>(trial % 7) * 10;  // 20 % to 80 %
        std::vector<unsigned char> px(static_cast<std::size_t>(w) * h);
        // Foreground takes levels 201 to 255 and background 0 to 200, so both sides of the
        // threshold occur with varied values, not just 0 and 255.
        for (auto& v : px) v = static_cast<unsigned char>(rng() % 100 < density ? 201 + rng() % 55 : rng() % 201);
        // The reference must run first: the analysis below rewrites px, and filling afterwards
        // would find no foreground.
        const std::vector<CPixelRegion> expected = PlainFill(px, w, h);
        std::vector<CPixelRegion> regions;
        EXPECT_EQ(edgetriangle::toolbox::BlobAnalysis(px.data(), w, h, regions, 3), expected.empty() ? 0 : 1);
        // A differing count ends the test here, before the loop could index past the shorter list.
        ASSERT_EQ(regions.size(), expected.size()) << w << "x" << h;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(regions[i].m_Points, expected[i].m_Points) << w << "x" << h << " region " << i;
            EXPECT_EQ(regions[i].m_MinX, expected[i].m_MinX);
            EXPECT_EQ(regions[i].m_MinY, expected[i].m_MinY);
            EXPECT_EQ(regions[i].m_MaxX, expected[i].m_MaxX);
            EXPECT_EQ(regions[i].m_MaxY, expected[i].m_MaxY);
        }
    }
}

TEST(BlobTraversal, SolidAndCheckerboardRegionsAsThePlainFill)
{
    // Sizes around the 64-pixel words the traversal keeps its bits in.
    struct Case {
        int w, h;
        bool checker;
    };
    const Case cases[] = {{3, 3, false},  {63, 9, false},  {64, 7, false},  {65, 65, false}, {130, 4, false},
                          {129, 70, false}, {9, 9, true},  {64, 31, true},  {66, 66, true},  {131, 17, true}};
    for (const Case& c : cases) {
        std::vector<unsigned char> px(static_cast<std::size_t>(c.w) * c.h, 255);
        if (c.checker)
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x) px[static_cast<std::size_t>(y) * c.w + x] = (x + y) % 2 == 0 ? 255 : 0;
        const std::vector<CPixelRegion> expected = PlainFill(px, c.w, c.h);
        std::vector<CPixelRegion> regions;
        edgetriangle::toolbox::BlobAnalysis(px.data(), c.w, c.h, regions, 3);
        ASSERT_EQ(regions.size(), expected.size()) << c.w << "x" << c.h;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(regions[i].m_Points, expected[i].m_Points) << c.w << "x" << c.h;
            EXPECT_EQ(regions[i].m_MaxX, expected[i].m_MaxX);
            EXPECT_EQ(regions[i].m_MaxY, expected[i].m_MaxY);
        }
    }
}

namespace {

void ExpectAsThePlainFill(std::vector<unsigned char> px, int w, int h, const std::string& what)
{
    const std::vector<CPixelRegion> expected = PlainFill(px, w, h);
    std::vector<CPixelRegion> regions;
    edgetriangle::toolbox::BlobAnalysis(px.data(), w, h, regions, 3);
    ASSERT_EQ(regions.size(), expected.size()) << what << " " << w << "x" << h;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(regions[i].m_Points, expected[i].m_Points) << what << " " << w << "x" << h << " region " << i;
        EXPECT_EQ(regions[i].m_MinX, expected[i].m_MinX) << what;
        EXPECT_EQ(regions[i].m_MinY, expected[i].m_MinY) << what;
        EXPECT_EQ(regions[i].m_MaxX, expected[i].m_MaxX) << what;
        EXPECT_EQ(regions[i].m_MaxY, expected[i].m_MaxY) << what;
    }
}

}  // namespace

TEST(BlobTraversal, ShapesAcrossWordColumnsAsThePlainFill)
{
    // The traversal keeps 64 pixels of a row in one word: shapes that sit
    // on, cross or run along the columns where one word meets the next.
    struct Case {
        const char* name;
        int w, h;
        int x0, y0, bw, bh;  // a filled box
        bool checker;        // only the box's pixels with x + y even
    };
    const Case cases[] = {
        {"column 63", 130, 40, 63, 1, 1, 38, false},       {"column 64", 130, 40, 64, 1, 1, 38, false},
        {"columns 62-65", 130, 40, 62, 2, 4, 30, false},   {"columns 61-66", 200, 90, 61, 1, 6, 88, false},
        {"columns 126-129", 200, 50, 126, 3, 4, 40, false}, {"box 60-70", 140, 70, 60, 5, 11, 60, false},
        {"two words", 129, 129, 1, 1, 127, 127, false},     {"checker 56-72", 140, 60, 56, 1, 17, 58, true},
        {"checker 120-136", 257, 66, 120, 2, 17, 60, true}, {"odd 257x65", 257, 65, 1, 1, 255, 63, false},
        {"odd checker 257x65", 257, 65, 1, 1, 255, 63, true}, {"tall 5x300", 5, 300, 1, 1, 3, 298, false},
        {"wide 300x5", 300, 5, 1, 1, 298, 3, false},        {"tall checker 4x301", 4, 301, 1, 1, 2, 299, true},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> px(static_cast<std::size_t>(c.w) * c.h, 0);
        for (int y = c.y0; y < c.y0 + c.bh; ++y)
            for (int x = c.x0; x < c.x0 + c.bw; ++x)
                if (!c.checker || (x + y) % 2 == 0) px[static_cast<std::size_t>(y) * c.w + x] = 255;
        ExpectAsThePlainFill(px, c.w, c.h, c.name);
    }
}

TEST(BlobTraversal, LargeRandomRegionsAsThePlainFill)
{
    // Dense enough that a few regions fill most of the image, so the walk
    // crosses word columns often, up and down as well as sideways.
    std::mt19937 rng(31);
    for (int trial = 0; trial < 24; ++trial) {
        const int w = 60 + static_cast<int>(rng() % 200), h = 40 + static_cast<int>(rng() % 140);
        const unsigned density = 45 + static_cast<unsigned>(trial % 6) * 10;  // 45 % to 95 %
        std::vector<unsigned char> px(static_cast<std::size_t>(w) * h);
        for (auto& v : px) v = static_cast<unsigned char>(rng() % 100 < density ? 201 + rng() % 55 : rng() % 201);
        ExpectAsThePlainFill(px, w, h, "random");
    }
}
