// The blob analysis against the plain depth-first fill it is defined by:
// the same regions with the same points in the same order.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <vector>

#include "edgetriangle/toolbox/BlobAnalysis.h"

namespace {

// Pop a pixel, record it, push its unassigned neighbours row by row.
std::vector<CPixelRegion> PlainFill(std::vector<unsigned char> px, int w, int h)
{
    auto at = [&](int x, int y) -> unsigned char& { return px[static_cast<std::size_t>(y) * w + x]; };
    for (int x = 0; x < w; ++x) at(x, 0) = at(x, h - 1) = 0;
    for (int y = 0; y < h; ++y) at(0, y) = at(w - 1, y) = 0;
    std::vector<CPixelRegion> regions;
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
            if (at(x, y) <= 200) continue;
            CPixelRegion region;
            std::vector<CPoint> stack{{x, y}};
            at(x, y) = 128;
            while (!stack.empty()) {
                const CPoint p = stack.back();
                stack.pop_back();
                region.m_Points.push_back(p);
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
            if (region.m_Points.size() >= 8) regions.push_back(region);
        }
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
        for (auto& v : px) v = static_cast<unsigned char>(rng() % 100 < density ? 201 + rng() % 55 : rng() % 201);
        const std::vector<CPixelRegion> expected = PlainFill(px, w, h);
        std::vector<CPixelRegion> regions;
        EXPECT_EQ(edgetriangle::toolbox::BlobAnalysis(px.data(), w, h, regions, 3), expected.empty() ? 0 : 1);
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
