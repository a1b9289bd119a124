/*
 * Follows synthetic one-dimensional profiles through edge extraction. CalculateEdgeValue turns a
 * profile into an edge response and one code per sample, where 0 is falling and 1 is rising.
 * CalculateEdgePosition then turns runs of equal codes into edge records, with the mode choosing
 * threshold crossings, a three-sample window or the whole run. The left and right selections
 * finally pick one record and mark it. Many tests skip the first step and give the response by
 * hand, so expected positions can be worked out on paper.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "edgetriangle/edge/EdgeExtraction.h"
#include "edgetriangle/edge/Profile.h"
#include "edgetriangle/imagelib/DataFitting.h"

namespace edge = edgetriangle::edge;

namespace {

// 20 samples at 0, 20 at 100, sigma 1, thresholds +-5: code 1 on 17..22.
struct StepProfile {
    // The edge response, not the raw step: the constructor's local profile is gone once this and
    // the codes have been computed.
    std::vector<double> data;
    std::vector<int> types;
    StepProfile()
    {
        std::vector<double> p(40, 0.0);
        for (int i = 20; i < 40; ++i) p[i] = 100.0;
        edge::CalculateEdgeValue(p, data, types, 5.0, -5.0, 1.0);
    }
};

// Uses the same limits of 5 and -5 as StepProfile and Codes. They have to agree, because the codes
// decide where a run lies and the limits decide where its crossings are placed.
std::vector<CEdgeResult> Extract(const std::vector<double>& data, const std::vector<int>& types,
                                 int mode)
{
    std::vector<CEdgeResult> results(3);  // stale records must go
    edge::CalculateEdgePosition(data, types, results, mode, 5.0, -5.0, 10);
    return results;
}

// Codes the samples as they stand, with no smoothing, so handwritten data serves directly as the
// edge response.
std::vector<int> Codes(const std::vector<double>& data)
{
    std::vector<int> types;
    for (const double v : data) types.push_back(edge::ClassifyEdge(v, 5.0, -5.0));
    return types;
}

CEdgeResult Edge(int polarity, double position, double strength)
{
    return CEdgeResult(0, polarity, position, strength);
}

}  // namespace

TEST(EdgeExtraction, PeakModesPlaceTheStepEdge)
{
    const StepProfile step;
    struct Case {
        int mode;
        int first, last;
        double strength;  // 0: not pinned
    };
    // Modes 1 and 2 use the peak sample 19 and its two neighbours, hence 18 to 20. Modes 3 and 4
    // use the whole run from 17 to 22. Where the strength is not pinned, it only has to exceed the
    // largest sample.
    const Case cases[] = {{1, 18, 20, 74.9337}, {2, 18, 20, 0}, {3, 17, 22, 64.5104}, {4, 17, 22, 0}};
    for (const Case& c : cases) {
        const std::vector<CEdgeResult> edges = Extract(step.data, step.types, c.mode);
        ASSERT_EQ(edges.size(), 1u) << "mode " << c.mode;
        const CEdgeResult& e = edges[0];
        EXPECT_EQ(e.m_Index, 0);
        EXPECT_EQ(e.m_Polarity, 1);
        EXPECT_EQ(e.m_Selected, 0);
        EXPECT_EQ(e.m_PeakIndex, 19) << "the first of two equal maxima";
        EXPECT_NEAR(e.m_PeakValue, 69.947, 5e-4);
        // Samples 19 and 20 are equal, so a symmetric curve through both has its centre halfway
        // between them, although the recorded peak index is 19.
        EXPECT_NEAR(e.m_Position, 19.5, 1e-9) << "mode " << c.mode;
        EXPECT_EQ(e.m_FirstIndex, c.first) << "mode " << c.mode;
        EXPECT_EQ(e.m_LastIndex, c.last) << "mode " << c.mode;
        if (c.strength != 0) EXPECT_NEAR(e.m_Strength, c.strength, 5e-5) << "mode " << c.mode;
        else EXPECT_GT(e.m_Strength, 69.947);
    }
}

TEST(EdgeExtraction, ThresholdCrossingsBeginAndEndEveryRun)
{
    const StepProfile step;
    const std::vector<CEdgeResult> edges = Extract(step.data, step.types, 0);
    ASSERT_EQ(edges.size(), 2u);
    EXPECT_EQ(edges[0].m_PeakIndex, 17);
    // A crossing lies on the line through the transition sample and the one before it. At the
    // start of the run that is samples 16 and 17, so the position falls between them.
    EXPECT_NEAR(edges[0].m_Position, 16.8415, 5e-5);
    EXPECT_EQ(edges[1].m_PeakIndex, 22);
    // At the end of a run the line still goes through the transition sample and its predecessor,
    // here 21 and 22, and is extended forward to the threshold. The position can therefore lie
    // beyond the last sample of the run.
    EXPECT_NEAR(edges[1].m_Position, 22.0354, 5e-5);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(edges[i].m_Index, i);
        EXPECT_EQ(edges[i].m_Polarity, 1);
        EXPECT_EQ(edges[i].m_Strength, 5.0);
    }

    // A falling run that turns straight into a rising one: only the runs
    // that begin give an edge at the change.
    const std::vector<double> flip = {0, 0, -20, -20, 20, 10, 0, 0};
    const std::vector<CEdgeResult> changes = Extract(flip, Codes(flip), 0);
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].m_Polarity, 0);
    // The line from 0 at sample 1 to -20 at sample 2 reaches -5 after a quarter step: 1 + 5 / 20 =
    // 1.25.
    EXPECT_NEAR(changes[0].m_Position, 1.25, 1e-12);
    EXPECT_EQ(changes[1].m_Polarity, 1);
    // From -20 at sample 3 to 20 at sample 4, the level 5 is reached after 25 of 40 units: 3 + 25
    // / 40 = 3.625.
    EXPECT_NEAR(changes[1].m_Position, 3.625, 1e-12);
    EXPECT_EQ(changes[2].m_Polarity, 1);
    EXPECT_NEAR(changes[2].m_Position, 5.5, 1e-12);
}

TEST(EdgeExtraction, UnknownModeStoresNothing)
{
    const StepProfile step;
    for (const int mode : {5, -1, 99}) EXPECT_TRUE(Extract(step.data, step.types, mode).empty());
    EXPECT_TRUE(Extract({}, {}, 1).empty());
}

TEST(EdgeExtraction, ShortRunsNeedThreeSamplesForTheRegressions)
{
    const std::vector<double> one = {1, 2, 10, 3, 1, 1};
    const std::vector<double> two = {1, 2, 10, 8, 1, 1};
    // Mode 0 gives a beginning and an end even when both fall on the same sample. Modes 1 and 2
    // take neighbours from outside the run, so a short run is enough. Modes 3 and 4 fit three
    // coefficients to the run's own samples and find too few.
    const int expected[] = {2, 1, 1, 0, 0};  // edges per mode 0..4
    for (int mode = 0; mode <= 4; ++mode) {
        EXPECT_EQ(Extract(one, Codes(one), mode).size(), static_cast<std::size_t>(expected[mode]))
            << "one sample, mode " << mode;
        EXPECT_EQ(Extract(two, Codes(two), mode).size(), static_cast<std::size_t>(expected[mode]))
            << "two samples, mode " << mode;
    }
}

TEST(EdgeExtraction, RunsTouchingTheProfileEndsReadNothingOutside)
{
    // As a signed gradient profile gives them: no zero ends, so runs reach
    // the first and the last sample. The peaks sit on the end samples.
    const std::vector<double> data = {-70, -60, -40, 0, 0, 0, 50, 60, 70};
    const std::vector<int> types = Codes(data);
    // Every mode is held to the index bounds, including 3 and 4, for which no count or position is
    // pinned here.
    for (int mode = 0; mode <= 4; ++mode) {
        const std::vector<CEdgeResult> edges = Extract(data, types, mode);
        for (const CEdgeResult& e : edges) {
            EXPECT_GE(e.m_FirstIndex, 0);
            EXPECT_LT(e.m_LastIndex, 9);
        }
        if (mode == 0) {
            // The falling run ends at 2 (line through 1, 2), the rising run
            // begins at 6; sample 0's code is never a transition.
            ASSERT_EQ(edges.size(), 2u);
            EXPECT_NEAR(edges[0].m_Position, 2.0 + 35.0 / 20.0, 1e-12);
            EXPECT_NEAR(edges[1].m_Position, 5.1, 1e-12);
        }
        if (mode == 1 || mode == 2) {
            // Falling extreme at sample 1 (the walk starts there): window 0..2.
            // Rising extreme at 8: its window would need sample 9, so it is dropped.
            ASSERT_EQ(edges.size(), 1u) << "mode " << mode;
            EXPECT_EQ(edges[0].m_Polarity, 0);
            EXPECT_EQ(edges[0].m_FirstIndex, 0);
        }
    }
    // The run walk starts at sample 1 and stops at the last sample.
    CEdgeResult rising(0, 1, 8, 70.0);
    edge::GetRunExtent(types, rising);
    EXPECT_EQ(rising.m_FirstIndex, 6);
    EXPECT_EQ(rising.m_LastIndex, 8);
    // Sample 0 carries the falling code too, yet the extent is expected to stop at 1.
    CEdgeResult falling(0, 0, 2, -40.0);
    edge::GetRunExtent(types, falling);
    EXPECT_EQ(falling.m_FirstIndex, 1);
    EXPECT_EQ(falling.m_LastIndex, 2);

    // Placements handed a peak at either end refuse instead of reading out.
    CEdgeResult atStart(0, 0, 0, -70.0);
    EXPECT_EQ(edge::CalculateInterpolateLinear(data, atStart, -5.0), 0);
    EXPECT_EQ(edge::CalculateInterpolateQuadratic(data, atStart), 0);
    CEdgeResult atEnd(0, 1, 8, 70.0);
    EXPECT_EQ(edge::CalculateInterpolateGaussian(data, atEnd, 1), 0);
    // A peak index of 40 lies far beyond the nine samples, so the regressions have to reject it
    // before looking up a code or a value.
    CEdgeResult outside(0, 1, 40, 0.0);
    EXPECT_EQ(edge::CalculateInterpolateQuadraticRegression(data, types, outside), 0);
    EXPECT_EQ(edge::CalculateInterpolateGaussianRegression(data, types, outside, 1), 0);
    EXPECT_EQ(edge::CalculateInterpolateGaussianRegressionReweight(data, types, outside, 1, 10), 0);
}

TEST(EdgeExtraction, NonFinitePlacementsAreDropped)
{
    // A run ending on a plateau: the crossing line is flat and never meets
    // the threshold.
    const std::vector<double> data = {0, 0, 20, 20, 0, 0};
    const std::vector<CEdgeResult> edges = Extract(data, Codes(data), 0);
    ASSERT_EQ(edges.size(), 1u);
    EXPECT_EQ(edges[0].m_Index, 0);
    EXPECT_NEAR(edges[0].m_Position, 1.25, 1e-12);
    // A flat top has no parabola vertex.
    CEdgeResult flat(0, 1, 2, 20.0);
    const std::vector<double> plateau = {20, 20, 20, 20};
    // A value no fit would give here, to show that a refused placement leaves the position as it
    // was.
    flat.m_Position = 7.0;
    EXPECT_EQ(edge::CalculateInterpolateQuadratic(plateau, flat), 0);
    EXPECT_EQ(flat.m_Position, 7.0);
}

TEST(EdgeExtraction, GaussianRegressionFallsBackNearTheExtreme)
{
    // A broad hump and a sharp maximum at its far end: the whole-run
    // Gaussian centres on the hump.
    const std::vector<double> data = {0, 17, 27, 36, 40, 36, 27, 17, 11, 7, 50, 6, 0};
    const std::vector<int> types = Codes(data);
    // Takes samples 1 to 11, the whole run above 5, but counts x from 0. The sharp maximum at
    // sample 10 is therefore at x = 9, which is what the fitted centre c[1] is compared with
    // below.
    std::vector<double> x, y(data.begin() + 1, data.begin() + 12), c;
    for (int i = 0; i < 11; ++i) x.push_back(i);
    ASSERT_EQ(CQelDataFitting::GaussianFitting(x, y, c), 1);
    ASSERT_GT(std::abs(c[1] - 9.0), 1.0) << "the fixture must take the fallback";

    CEdgeResult regression(0, 1, 10, 50.0);
    ASSERT_EQ(edge::CalculateInterpolateGaussianRegression(data, types, regression, 1), 1);
    CEdgeResult three(0, 1, 10, 50.0);
    ASSERT_EQ(edge::CalculateInterpolateGaussian(data, three, 1), 1);
    // The window shrinks from the run's 1 to 11 to the three samples around the peak. Position and
    // strength must then equal the three-sample Gaussian exactly, not just closely.
    EXPECT_EQ(regression.m_FirstIndex, 9);
    EXPECT_EQ(regression.m_LastIndex, 11);
    EXPECT_EQ(regression.m_Position, three.m_Position);
    EXPECT_EQ(regression.m_Strength, three.m_Strength);
}

TEST(EdgeExtraction, FallingEdgesFitAsNegatedPeaks)
{
    StepProfile step;
    for (double& v : step.data) v = -v;
    // The codes have to be computed again after the sign change; the old ones would still call the
    // run rising.
    step.types = Codes(step.data);
    for (const int mode : {1, 2, 3, 4}) {
        const std::vector<CEdgeResult> edges = Extract(step.data, step.types, mode);
        ASSERT_EQ(edges.size(), 1u);
        EXPECT_EQ(edges[0].m_Polarity, 0);
        EXPECT_NEAR(edges[0].m_Position, 19.5, 1e-9) << "mode " << mode;
        EXPECT_LT(edges[0].m_Strength, -60.0) << "mode " << mode;
    }
    CEdgeResult reweighted(0, 0, 19, step.data[19]);
    ASSERT_EQ(edge::CalculateInterpolateGaussianRegressionReweight(step.data, step.types,
                                                                   reweighted, 0, 10),
              1);
    EXPECT_EQ(reweighted.m_FirstIndex, 17);
    EXPECT_EQ(reweighted.m_LastIndex, 22);
    EXPECT_NEAR(reweighted.m_Position, 19.5, 1e-6);
    // The sign is restored after the fit, so the extreme lies below the lowest sample, -69.947,
    // just as a rising peak lies above its highest.
    EXPECT_LT(reweighted.m_Strength, -69.947);
}

TEST(EdgeExtraction, SelectionByStrengthPositionAndRange)
{
    // The two rising edges have equal strength, so mode 0 also shows that a tie goes to the
    // earlier record. The falling edge has a negative strength and must still be selectable.
    const std::vector<CEdgeResult> two = {Edge(1, 16.8415, 5.0), Edge(1, 22.0354, 5.0),
                                          Edge(0, 25.0, -9.0)};
    struct Case {
        bool left;
        int polarity, mode, start, end;
        int found;
        double position;
        int marked;  // index of the record marked, -1 none
    };
    const double untouched = 123.0;
    // For the left side, mode 1 takes the smallest position and mode 2 the largest; the right side
    // swaps them. If no edge qualifies, these modes leave 9999 or -9999, the starting value of
    // their search, while mode 0 and unknown modes leave the position alone. With a range starting
    // at 17, the edge at 16.8415 drops out and 22.0354 is taken.
    const Case cases[] = {
        {true, 1, 1, 0, 30, 1, 16.8415, 0},      {true, 1, 2, 0, 30, 1, 22.0354, 1},
        {true, 1, 0, 0, 30, 1, 16.8415, 0},      {false, 1, 1, 0, 30, 1, 22.0354, 1},
        {false, 1, 2, 0, 30, 1, 16.8415, 0},     {true, 0, 0, 25, 25, 1, 25.0, 2},
        {true, 1, 1, 17, 30, 1, 22.0354, 1},     {true, 1, 1, 23, 30, 0, 9999.0, -1},
        {true, 1, 2, 23, 30, 0, -9999.0, -1},    {false, 1, 1, 23, 30, 0, -9999.0, -1},
        {false, 1, 2, 23, 30, 0, 9999.0, -1},    {true, 1, 0, 23, 30, 0, untouched, -1},
        {true, 1, 3, 0, 30, 0, untouched, -1},   {false, 1, -1, 0, 30, 0, untouched, -1},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, because selection writes its mark into the records: 1 from
        // the left, 2 from the right.
        std::vector<CEdgeResult> edges = two;
        double position = untouched;
        const int found =
            c.left ? edge::GetEdgeLeftPosition(edges, c.polarity, c.mode, c.start, c.end, position)
                   : edge::GetEdgeRightPosition(edges, c.polarity, c.mode, c.start, c.end, position);
        SCOPED_TRACE(testing::Message() << (c.left ? "left" : "right") << " mode " << c.mode
                                        << " [" << c.start << ", " << c.end << "]");
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(position, c.position);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(edges[i].m_Selected, i == c.marked ? (c.left ? 1 : 2) : 0) << i;
    }

    // A bound equal to the position qualifies; an empty list leaves the position.
    std::vector<CEdgeResult> exact = {Edge(1, 16.0, 5.0)};
    double position = 0.0;
    EXPECT_EQ(edge::GetEdgeRightPosition(exact, 1, 1, 10, 16, position), 1);
    EXPECT_EQ(position, 16.0);
    std::vector<CEdgeResult> none;
    position = untouched;
    EXPECT_EQ(edge::GetEdgeLeftPosition(none, 1, 1, 0, 30, position), 0);
    EXPECT_EQ(position, untouched);
    // Strength 0 is never the strongest.
    std::vector<CEdgeResult> weak = {Edge(1, 3.0, 0.0)};
    EXPECT_EQ(edge::GetEdgeLeftPosition(weak, 1, 0, 0, 30, position), 0);
}

TEST(EdgeExtraction, RandomProfilesGiveFiniteEdgesInsideTheProfile)
{
    // The fixed seed repeats the same trials on every run, so a failure can be reproduced.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> value(-50.0, 50.0);
    for (int trial = 0; trial < 3000; ++trial) {
        const int length = static_cast<int>(rng() % 12);
        std::vector<double> data(length);
        // Every third trial rounds to multiples of 20, which produces the plateaus and equal
        // maxima that continuous values would hardly ever give.
        for (double& v : data) v = trial % 3 == 0 ? std::round(value(rng) / 20.0) * 20.0 : value(rng);
        std::vector<int> types(length);
        // Codes are drawn independently of the values, so runs can contradict their data, for
        // instance a rising run of negative samples. Fits then often have no usable answer, and
        // whatever is stored must still be finite.
        for (int& t : types) t = static_cast<int>(rng() % 3);
        // Includes 5, a mode that stores nothing; lengths from 0 up cover empty and very short
        // profiles.
        const int mode = static_cast<int>(rng() % 6);
        std::vector<CEdgeResult> edges;
        edge::CalculateEdgePosition(data, types, edges, mode, 5.0, -5.0, 10);
        for (std::size_t i = 0; i < edges.size(); ++i) {
            const CEdgeResult& e = edges[i];
            EXPECT_EQ(e.m_Index, static_cast<int>(i));
            EXPECT_TRUE(std::isfinite(e.m_Position) && std::isfinite(e.m_Strength));
            EXPECT_GE(e.m_FirstIndex, 0);
            EXPECT_LT(e.m_LastIndex, length);
            EXPECT_EQ(e.m_Polarity, types[e.m_PeakIndex]);
        }
    }
}
