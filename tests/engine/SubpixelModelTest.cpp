/*
 * Checks subpixel refinement of model matches against positions known in advance. One continuous
 * texture is rendered twice, as the template at origin (0, 0) and as the source at a chosen
 * fractional origin, so the true centre follows from arithmetic instead of from a reference
 * result. Each case is located with refinement off and on; score, status and rectangle must agree,
 * while the centre must reach the true position or, where refinement has nothing to gain, stay
 * put.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "edgetriangle/EdgeTriangle.h"
#include "support/TexturedImage.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Wave {
    // kx and ky are radians per pixel along each axis: a wave of length 6 running along x has kx =
    // 2 * pi / 6, about 1.047, and ky = 0.
    double kx, ky, phase, amplitude;
};

// A part whose texture is known between pixels: plane waves of 6 to 30 px,
// area-sampled, the texture's origin at (ox, oy).
class WaveTexture {
public:
    explicit WaveTexture(unsigned seed)
    {
        // The fixed seed makes the waves repeatable, so all renders from one object show the same
        // texture.
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        for (int i = 0; i < 30; ++i) {
            const double length = 6.0 + 24.0 * unit(rng), direction = 2 * kPi * unit(rng);
            m_Waves.push_back({2 * kPi / length * std::cos(direction), 2 * kPi / length * std::sin(direction),
                               2 * kPi * unit(rng), 14.0 * unit(rng)});
        }
    }

    CQelImageData Render(int w, int h, double ox, double oy) const
    {
        CQelImageData image(w, h, QEL_DEPTH_8U, 1);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                double sum = 0;
                for (int k = 0; k < 16; ++k) {
                    // Pixel x covers x - 0.5 to x + 0.5. k % 4 picks the column and k / 4 the row
                    // of a 4 by 4 grid, at offsets -0.375, -0.125, 0.125 and 0.375. Subtracting
                    // the origin moves the texture by exactly (ox, oy), fractions included.
                    const double px = x - 0.5 + (k % 4 + 0.5) / 4 - ox, py = y - 0.5 + (k / 4 + 0.5) / 4 - oy;
                    double v = 128;
                    // Inside this loop w is the wave and hides the width parameter.
                    for (const Wave& w : m_Waves) v += w.amplitude * std::cos(w.kx * px + w.ky * py + w.phase);
                    sum += v;
                }
                // Thirty waves can add up to more than 128 either way, so the mean is clamped
                // before it is rounded to 8 bits.
                image.SetPixelValue(x, y, 0, static_cast<int>(std::lround(std::clamp(sum / 16, 0.0, 255.0))));
            }
        return image;
    }

private:
    std::vector<Wave> m_Waves;
};

CResultModel Locate(CQelImageData& model, CQelImageData& source, const CRecipeModel& recipe)
{
    CEdgeTriangle engine;
    EXPECT_EQ(engine.ProcessModel(&model, &source, recipe), 1);
    const CResultModel* r = engine.GetResultTriangle()->GetResultModel(0u);
    // Returned by value, because the record belongs to the local engine.
    return r ? *r : CResultModel();
}

CRecipeModel Recipe(int method, int subpixel)
{
    CRecipeModel m;
    m.m_TypeMethod = method;
    m.m_TypeSubpixel = subpixel;
    // A fractional shift lowers the score of the whole-pixel match, so the threshold leaves room
    // for it.
    m.m_ScoreThres = 0.5;
    return m;
}

// Only the centre moves: the rectangle and score are the integer match's.
void ExpectSameMatch(const CResultModel& refined, const CResultModel& integer)
{
    EXPECT_EQ(refined.m_Status, integer.m_Status);
    EXPECT_EQ(refined.m_Score, integer.m_Score);
    EXPECT_EQ(refined.m_Left, integer.m_Left);
    EXPECT_EQ(refined.m_Top, integer.m_Top);
    EXPECT_EQ(refined.m_Right, integer.m_Right);
    EXPECT_EQ(refined.m_Bottom, integer.m_Bottom);
}

TEST(SubpixelModel, KnownShiftsAtBothMethods)
{
    const WaveTexture texture(7);
    CQelImageData model = texture.Render(64, 48, 0, 0);
    const struct {
        // Whole, quarter, half and uneven shifts; at a half, two neighbouring pixels are equally
        // near.
        double ox, oy;
    } shifts[] = {{50.0, 40.0}, {50.25, 40.75}, {61.5, 33.5}, {47.9, 41.1}, {55.37, 38.62}};
    for (const auto& s : shifts) {
        SCOPED_TRACE(s.ox);
        CQelImageData source = texture.Render(180, 140, s.ox, s.oy);
        for (int method : {0, 1}) {
            const CResultModel integer = Locate(model, source, Recipe(method, 0));
            const CResultModel refined = Locate(model, source, Recipe(method, 1));
            ASSERT_EQ(refined.m_Status, 1);
            ExpectSameMatch(refined, integer);
            // The centre is the origin plus half of the 64 by 48 template: a shift of (50.25,
            // 40.75) must give (82.25, 64.75).
            EXPECT_NEAR(refined.m_CenterX, s.ox + 32, 0.02);
            EXPECT_NEAR(refined.m_CenterY, s.oy + 24, 0.02);
            // Values other than 1 keep the integer centre.
            const CResultModel other = Locate(model, source, Recipe(method, 2));
            EXPECT_EQ(other.m_CenterX, integer.m_CenterX);
            EXPECT_EQ(other.m_CenterY, integer.m_CenterY);
        }
    }
}

// At the image's border, or on a template without texture, the resampling
// cannot be made or tells nothing: the integer centre stays.
TEST(SubpixelModel, MatchesThatCannotBeRefinedKeepTheirCentre)
{
    CQelImageData source = edgetriangle::test_support::Texture(120, 90, 3);
    struct Case {
        const char* name;
        CQelImageData model;
    };
    CQelImageData flat(20, 16, QEL_DEPTH_8U, 1);
    const Case cases[] = {
        {"top-left corner", edgetriangle::test_support::Cut(source, 0, 0, 40, 30)},
        {"bottom-right corner", edgetriangle::test_support::Cut(source, 80, 60, 40, 30)},
        {"whole image", edgetriangle::test_support::Cut(source, 0, 0, 120, 90)},
        {"tiny", edgetriangle::test_support::Cut(source, 50, 40, 3, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Locate takes a non-const reference, so the const case is copied.
        CQelImageData model = c.model;
        const CResultModel integer = Locate(model, source, Recipe(0, 0));
        const CResultModel refined = Locate(model, source, Recipe(0, 1));
        // Without this, two identical failure records would also pass the comparison below.
        ASSERT_EQ(integer.m_Status, 1);
        ExpectSameMatch(refined, integer);
        // An exact cut: whatever the refinement does, it stays at the whole pixel.
        EXPECT_NEAR(refined.m_CenterX, integer.m_CenterX, 0.01);
        EXPECT_NEAR(refined.m_CenterY, integer.m_CenterY, 0.01);
    }
    // A flat patch in a flat image scores 0: not found either way.
    CQelImageData flatSource(60, 40, QEL_DEPTH_8U, 1);
    CRecipeModel recipe = Recipe(0, 1);
    recipe.m_ScoreThres = -1.0;
    const CResultModel found = Locate(flat, flatSource, recipe);
    recipe.m_TypeSubpixel = 0;
    const CResultModel plain = Locate(flat, flatSource, recipe);
    // Centres alone are compared, so the check does not depend on the status of the two runs.
    EXPECT_EQ(found.m_CenterX, plain.m_CenterX);
    EXPECT_EQ(found.m_CenterY, plain.m_CenterY);
}

}  // namespace
