#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "edgetriangle/EdgeTriangle.h"
#include "support/CoinRegions.h"
#include "support/Photographs.h"

namespace {

using edgetriangle::test_support::CoinBox;
using edgetriangle::test_support::kCoins;
using edgetriangle::test_support::LoadPhotograph;

struct Measured {
    CResultMarker result;
    CResultMarkerNote note;
};

CRecipeMarker CoinMarker(int left, int top, int width, int height)
{
    CRecipeMarker m;
    m.m_MeasureType = 1;
    m.m_CircleThreshold = 50;
    m.m_TypeContour = 1;
    m.m_RoiLeft = left;
    m.m_RoiTop = top;
    m.m_RoiWidth = width;
    m.m_RoiHeight = height;
    return m;
}

// The coin's box grown by 6 px, clipped to the photograph.
CRecipeMarker CoinMarker(const CoinBox& coin, int w, int h)
{
    const int left = std::max(0, coin.left - 6), top = std::max(0, coin.top - 6);
    return CoinMarker(left, top, std::min(w, coin.left + coin.width + 6) - left,
                      std::min(h, coin.top + coin.height + 6) - top);
}

std::vector<Measured> Measure(CQelImageData& image, const std::vector<CRecipeMarker>& markers)
{
    CEdgeTriangle engine;
    engine.ProcessMarker(&image, markers);
    std::vector<Measured> out;
    EXPECT_EQ(engine.GetResultMarkerNotes().size(), markers.size());
    for (unsigned i = 0; i < markers.size() && i < engine.GetResultMarkerNotes().size(); ++i)
        out.push_back({*engine.GetResultTriangle()->GetResultMarker(i), engine.GetResultMarkerNotes()[i]});
    return out;
}

CQelImageData Mirror(const CQelImageData& image, bool leftRight)
{
    const int w = image.GetWidth(), h = image.GetHeight();
    CQelImageData out(w, h, QEL_DEPTH_8U, 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int v = 0;
            image.GetPixelValue(x, y, 0, v);
            out.SetPixelValue(leftRight ? w - 1 - x : x, leftRight ? y : h - 1 - y, 0, v);
        }
    return out;
}

CRecipeMarker Mirrored(CRecipeMarker m, int w, int h, bool leftRight)
{
    if (leftRight)
        m.m_RoiLeft = w - (m.m_RoiLeft + m.m_RoiWidth);
    else
        m.m_RoiTop = h - (m.m_RoiTop + m.m_RoiHeight);
    return m;
}

class CoinContour : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadPhotograph("coins", m_Photo)) << edgetriangle::test_support::PhotographPath("coins");
        m_W = m_Photo.GetWidth();
        m_H = m_Photo.GetHeight();
    }
    CQelImageData m_Photo;
    int m_W = 0, m_H = 0;
};

// Every coin the pixel chain measures is refined, and the mirrored
// photograph gives the mirrored circle (x' = W - 1 - x): a measurement that
// needs no ground truth. The chain itself is off by about 0.4 px there.
TEST_F(CoinContour, EveryCoinIsRefinedAndMirrorsAgree)
{
    std::vector<CRecipeMarker> markers;
    for (const CoinBox& coin : kCoins) markers.push_back(CoinMarker(coin, m_W, m_H));
    const std::vector<Measured> original = Measure(m_Photo, markers);
    for (const bool leftRight : {true, false}) {
        SCOPED_TRACE(leftRight ? "left-right" : "top-bottom");
        CQelImageData mirrored = Mirror(m_Photo, leftRight);
        std::vector<CRecipeMarker> flipped;
        for (const CRecipeMarker& m : markers) flipped.push_back(Mirrored(m, m_W, m_H, leftRight));
        const std::vector<Measured> other = Measure(mirrored, flipped);
        ASSERT_EQ(other.size(), original.size());
        double centre = 0.0, radius = 0.0;
        for (std::size_t i = 0; i < original.size(); ++i) {
            SCOPED_TRACE(i + 1);
            const Measured& a = original[i];
            const Measured& b = other[i];
            ASSERT_EQ(a.result.m_Status, 1) << a.note.m_Reason;
            ASSERT_EQ(b.result.m_Status, 1) << b.note.m_Reason;
            EXPECT_EQ(a.note.m_Refined, 1);
            EXPECT_GT(a.note.m_PointsUsed, 40);
            // Real rims: a few tenths of a pixel, up to about one on oval, worn coins.
            EXPECT_GT(a.note.m_Residual, 0.1);
            EXPECT_LT(a.note.m_Residual, 1.5);
            const double dx = leftRight ? b.result.m_CenterX - (m_W - 1 - a.result.m_CenterX)
                                        : b.result.m_CenterX - a.result.m_CenterX;
            const double dy = leftRight ? b.result.m_CenterY - a.result.m_CenterY
                                        : b.result.m_CenterY - (m_H - 1 - a.result.m_CenterY);
            centre += dx * dx + dy * dy;
            radius += (b.result.m_Length - a.result.m_Length) * (b.result.m_Length - a.result.m_Length);
        }
        // What is aimed at: 0.05 px for centres, 0.03 px for radii (the
        // benchmark accuracy_circle_photographs measures 0.023 / 0.011 px
        // left-right and 0.047 / 0.024 px top-bottom).
        EXPECT_LT(std::sqrt(centre / original.size()), 0.05);
        EXPECT_LT(std::sqrt(radius / original.size()), 0.03);
    }
}

// Bad input on a real photograph: either a fit of the shape meant, with
// its residual, or -18 with a reason; never a crash, never a fit that
// follows the wrong object.
TEST_F(CoinContour, BadInputGivesTheShapeOrAReason)
{
    // The references: coins 13 and 14 of the table, each in its own region.
    const CRecipeMarker own = CoinMarker(kCoins[13], m_W, m_H);
    const Measured reference = Measure(m_Photo, {own})[0];
    const Measured neighbour = Measure(m_Photo, {CoinMarker(kCoins[12], m_W, m_H)})[0];
    ASSERT_EQ(reference.result.m_Status, 1) << reference.note.m_Reason;
    ASSERT_EQ(neighbour.result.m_Status, 1) << neighbour.note.m_Reason;

    struct Case {
        std::string name;
        CQelImageData image;
        CRecipeMarker marker;
        bool mayFit;        // a fit of the reference coin (or, for two coins, of either) is acceptable
        std::string reason;  // the reason when it must fail ("" : any)
    };
    std::vector<Case> cases;
    {
        // Two coins in one region: the chain picks one, the fit stays on it.
        cases.push_back({"two coins in one region", m_Photo, CoinMarker(19, 168, 112, 58), true, ""});
    }
    {
        // The left half of the coin and its surroundings in a shadow: a third of the light.
        CQelImageData shadow = m_Photo;
        for (int y = own.m_RoiTop; y < own.m_RoiTop + own.m_RoiHeight; ++y)
            for (int x = own.m_RoiLeft; x < static_cast<int>(reference.result.m_CenterX); ++x) {
                int v = 0;
                shadow.GetPixelValue(x, y, 0, v);
                shadow.SetPixelValue(x, y, 0, v / 3);
            }
        cases.push_back({"half in shadow", shadow, own, true, ""});
    }
    {
        // A saturated specular spot of 4 px radius on the rim, at the top.
        CQelImageData spot = m_Photo;
        const double cx = reference.result.m_CenterX, cy = reference.result.m_CenterY - reference.result.m_Length;
        for (int y = static_cast<int>(cy) - 5; y <= static_cast<int>(cy) + 5; ++y)
            for (int x = static_cast<int>(cx) - 5; x <= static_cast<int>(cx) + 5; ++x)
                if (std::hypot(x - cx, y - cy) <= 4.0) spot.SetPixelValue(x, y, 0, 255);
        cases.push_back({"specular spot on the rim", spot, own, true, ""});
    }
    {
        // Plain background between the rows of coins, and fine texture with no shape.
        cases.push_back({"plain background", m_Photo, CoinMarker(70, 80, 60, 20), false, ""});
        CQelImageData grass;
        ASSERT_TRUE(LoadPhotograph("grass", grass));
        cases.push_back({"grass, no shape", grass, CoinMarker(200, 200, 60, 60), false, ""});
    }
    {
        // The region cuts the coin: only its right part lies inside.
        CRecipeMarker cut = own;
        cut.m_RoiLeft = static_cast<int>(reference.result.m_CenterX) - 4;
        cut.m_RoiWidth = own.m_RoiLeft + own.m_RoiWidth - cut.m_RoiLeft;
        cases.push_back({"cut by the region", m_Photo, cut, false, "the shape is cut by the region's left border"});
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Measured m = Measure(c.image, {c.marker})[0];
        if (m.result.m_Status == 1) {
            ASSERT_TRUE(c.mayFit) << "fitted " << m.result.m_CenterX << " " << m.result.m_CenterY << " "
                                  << m.result.m_Length;
            EXPECT_EQ(m.note.m_Refined, 1);
            EXPECT_EQ(m.note.m_Reason, "");
            EXPECT_GT(m.note.m_PointsUsed, 0);
            EXPECT_GE(m.note.m_Residual, 0.0);
            // On one coin, not dragged off by what was added or by the other coin.
            const Measured& meant =
                std::hypot(m.result.m_CenterX - neighbour.result.m_CenterX,
                           m.result.m_CenterY - neighbour.result.m_CenterY) < 5.0
                    ? neighbour
                    : reference;
            EXPECT_LT(std::hypot(m.result.m_CenterX - meant.result.m_CenterX,
                                 m.result.m_CenterY - meant.result.m_CenterY),
                      0.5);
            EXPECT_NEAR(m.result.m_Length, meant.result.m_Length, 0.5);
        } else {
            EXPECT_EQ(m.result.m_Status, -18);
            EXPECT_NE(m.note.m_Reason, "");
            if (!c.reason.empty()) {
                EXPECT_EQ(m.note.m_Reason, c.reason);
            }
        }
    }
}

// A round hole seen at a tilt is an ellipse: a circle marker measures it,
// and its residual says how far from a circle it is; noise alone is no shape.
TEST_F(CoinContour, AnOvalUnderACircleMarkerIsFittedWithItsResidual)
{
    const struct {
        double ratio;
        double residualAtLeast, residualAtMost;
    } cases[] = {{1.0, 0.0, 0.05}, {0.97, 0.2, 0.6}, {0.9, 0.8, 2.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ratio);
        // A dark hole of radius 25 px on a bright plate, blurred by about 1 px.
        const int size = 80;
        const double cx = 40.3, cy = 39.6, a = 25.0, b = 25.0 * c.ratio;
        CQelImageData plate(size, size, QEL_DEPTH_8U, 1);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                double inside = 0.0;
                for (int k = 0; k < 16; ++k) {
                    const double u = x - 0.5 + (k % 4 + 0.5) / 4 - cx, v = y - 0.5 + (k / 4 + 0.5) / 4 - cy;
                    inside += (u * u) / (a * a) + (v * v) / (b * b) <= 1.0;
                }
                plate.SetPixelValue(x, y, 0, static_cast<int>(std::lround(200 - 150 * inside / 16)));
            }
        const Measured m = Measure(plate, {CoinMarker(4, 4, 72, 72)})[0];
        ASSERT_EQ(m.result.m_Status, 1) << m.note.m_Reason;
        EXPECT_NEAR(m.result.m_CenterX, cx, 0.05);
        EXPECT_NEAR(m.result.m_CenterY, cy, 0.05);
        EXPECT_GE(m.note.m_Residual, c.residualAtLeast);
        EXPECT_LE(m.note.m_Residual, c.residualAtMost);
    }
}

}  // namespace
