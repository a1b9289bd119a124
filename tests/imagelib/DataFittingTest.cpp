/*
 * Checks the curve fits of CQelDataFitting on data whose true coefficients are known. Range,
 * GaussianAt and EllipsePoints generate exact samples, Noise disturbs them repeatably, and the
 * tests compare the fitted coefficients with the values the samples came from. A fit returns 1 and
 * fills the coefficient vector, or returns 0 and leaves it alone. Polynomials give the constant
 * term first, Gaussians height, centre and sigma, circles centre and radius, and ellipses centre,
 * both full axes and the angle in degrees.
 */
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "edgetriangle/imagelib/DataFitting.h"

namespace {

using Vec = std::vector<double>;
constexpr double kPi = std::numbers::pi;
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Works out each value from its index instead of adding the step repeatedly, so rounding errors do
// not pile up. Range(250.0, 3) gives 250, 251 and 252, and a count of 0 gives an empty vector.
Vec Range(double first, int count, double step = 1.0) {
    Vec v;
    for (int i = 0; i < count; ++i) {
        v.push_back(first + step * i);
    }
    return v;
}

// h is the height at x = mu, and at a distance of sigma the curve has fallen to exp(-0.5), about
// 0.61 of h. sigma must not be 0, since it is divided by.
Vec GaussianAt(const Vec& x, double h, double mu, double sigma) {
    Vec y;
    for (double xi : x) {
        y.push_back(h * std::exp(-(xi - mu) * (xi - mu) / (2.0 * sigma * sigma)));
    }
    return y;
}

// Points of an ellipse with semi-axes a >= b whose major axis points along
// (cos t, sin t) in image coordinates (x right, y down), from angle first
// over span radians.
void EllipsePoints(double cx, double cy, double a, double b, double thetaDeg, int count, Vec& x, Vec& y,
                   double first = 0.0, double span = 2.0 * kPi) {
    const double t = thetaDeg * kPi / 180.0;
    // The outputs are replaced, not extended, so callers can use the same vectors again.
    x.clear();
    y.clear();
    for (int i = 0; i < count; ++i) {
        // Dividing by count rather than count - 1 leaves out the end angle, so a full turn does
        // not repeat its first point. Four points over a full turn lie at 0, 90, 180 and 270
        // degrees from first.
        const double s = first + span * i / count;
        // The point (a cos s, b sin s) is turned by t and then moved to the centre. With a equal
        // to b this gives a circle, which the circle tests make use of.
        x.push_back(cx + a * std::cos(s) * std::cos(t) - b * std::sin(s) * std::sin(t));
        y.push_back(cy + a * std::cos(s) * std::sin(t) + b * std::sin(s) * std::cos(t));
    }
}

double AngleGap(double a, double b) {
    const double d = std::fmod(std::abs(a - b), 180.0);
    return std::min(d, 180.0 - d);
}

// Small deterministic noise in [-1, 1].
struct Noise {
    // The fixed start value gives every new Noise the same sequence, so a test sees the same
    // disturbance on each run.
    unsigned state = 12345u;
    double operator()() {
        state = state * 1664525u + 1013904223u;
        // With a 32-bit unsigned, the shift keeps the upper 24 bits, a number from 0 to 2^24 - 1.
        // Divided by 2^23 it lies from 0 to just below 2, and subtracting 1 centres it on zero.
        return (state >> 8) / double(1u << 23) - 1.0;
    }
};

TEST(DataFittingTest, PolynomialRecoversExactData) {
    struct Case {
        const char* name;
        Vec x;
        Vec c;
        int degree;
    };
    // Rows far from the origin are the hard ones: for x from 250 to 256 the columns 1, x and x * x
    // are nearly proportional, so a fit that works on the raw powers can lose digits.
    const Case cases[] = {
        {"line through two absolute samples", {99.0, 100.0}, {993.0, -10.0}, 1},
        {"line far from the origin", Range(1000.0, 10), {-2.0, 0.5}, 1},
        {"three-point parabola", {0.0, 1.0, 2.0}, {2.0, -3.0, 0.5}, 2},
        {"parabola far from the origin", Range(250.0, 7), {-7.0, 0.3, -0.002}, 2},
        {"parabola on uneven spacing", {-3.0, -1.5, 0.25, 2.0, 7.0}, {1.0, 4.0, -0.75}, 2},
    };
    for (const Case& k : cases) {
        Vec y;
        for (double xi : k.x) {
            // Coefficients are in rising powers. The degree is tested before c[2] is read, because
            // the line cases hold just two coefficients.
            y.push_back(k.c[0] + k.c[1] * xi + (k.degree == 2 ? k.c[2] * xi * xi : 0.0));
        }
        Vec c;
        ASSERT_EQ(CQelDataFitting::PolynomialFitting(k.x, y, c, k.degree), 1) << k.name;
        ASSERT_EQ(c.size(), static_cast<std::size_t>(k.degree + 1)) << k.name;
        for (std::size_t i = 0; i < c.size(); ++i) {
            // The tolerance grows with the coefficient but never falls below 1e-10: it is about
            // 1e-7 for 993 and about 1e-10 for -0.002.
            EXPECT_NEAR(c[i], k.c[i], 1e-10 * (std::abs(k.c[i]) + 1.0)) << k.name << " c" << i;
        }
    }
}

TEST(DataFittingTest, PolynomialLeastSquaresAndFlatCurvature) {
    // Symmetric two-plateau run: the vertex sits in the middle.
    Vec c;
    // The values mirror each other about 2.5, the middle of the positions 0 to 5. The vertex of
    // the parabola, -c1 / (2 * c2), must therefore fall there, whatever the exact heights are.
    const Vec run = {5.8557, 30.0527, 69.947, 69.947, 30.0527, 5.8557};
    ASSERT_EQ(CQelDataFitting::PolynomialFitting(Range(0.0, 6), run, c, 2), 1);
    EXPECT_NEAR(-c[1] / (2.0 * c[2]), 2.5, 1e-12);

    // Collinear samples give exactly zero curvature, not rounding noise.
    ASSERT_EQ(CQelDataFitting::PolynomialFitting({0.0, 1.0, 2.0}, {1.0, 2.0, 3.0}, c, 2), 1);
    // Compared exactly on purpose. The vertex formula divides by c[2], so a tiny leftover would
    // yield a far-off vertex instead of showing a straight line.
    EXPECT_EQ(c[2], 0.0);
    EXPECT_NEAR(c[0], 1.0, 1e-15);
    EXPECT_NEAR(c[1], 1.0, 1e-15);
}

TEST(DataFittingTest, GaussianRecoversExactData) {
    struct Case {
        const char* name;
        Vec x;
        double h, mu, sigma;
    };
    // The logarithm of a Gaussian is a parabola, so three samples are just enough to determine
    // one. In the last row x runs from -10 to 0 with the centre at -1.5, which leaves only the
    // samples at -1 and 0 on the far side.
    const Case cases[] = {
        {"three points, peak off centre", {0.0, 1.0, 2.0}, 69.947, 1.3, 0.9},
        {"three points, narrow", {0.0, 1.0, 2.0}, 1.0, 0.8, 0.35},
        {"run of eleven", Range(0.0, 11), 100.0, 5.3, 2.0},
        {"absolute sample numbers", Range(250.0, 8), 5.0, 253.7, 0.7},
        {"mostly one flank", Range(-10.0, 11), 1e-3, -1.5, 4.0},
    };
    for (const Case& k : cases) {
        Vec c;
        ASSERT_EQ(CQelDataFitting::GaussianFitting(k.x, GaussianAt(k.x, k.h, k.mu, k.sigma), c), 1) << k.name;
        ASSERT_EQ(c.size(), 3u) << k.name;
        // Scaled by the height, because the heights in the table range from 0.001 to 100 and one
        // absolute tolerance would be too loose for the smallest.
        EXPECT_NEAR(c[0], k.h, 1e-9 * k.h) << k.name;
        EXPECT_NEAR(c[1], k.mu, 1e-9) << k.name;
        EXPECT_NEAR(c[2], k.sigma, 1e-9) << k.name;
    }
    // Two equal maxima: the centre lies between them.
    Vec c;
    // By symmetry the equal samples at 1 and 2 fix the centre at 1.5; the sample at 0 then settles
    // height and width.
    ASSERT_EQ(CQelDataFitting::GaussianFitting({0.0, 1.0, 2.0}, {30.0527, 69.947, 69.947}, c), 1);
    EXPECT_NEAR(c[1], 1.5, 1e-12);
}

TEST(DataFittingTest, GaussianFindsANarrowPeakBesideAFlatShoulder) {
    // The log-parabola over all samples lies far from the peak here; the fit
    // still has to settle on it, nearer the larger of the two top samples.
    const Vec x = Range(0.0, 8);
    // The top samples are 78.31 at 1 and 47.74 at 2, so the centre belongs between 1 and 1.5. The
    // five samples around 3 that follow pull a parabola through the logarithms away from the peak,
    // since there the small values weigh as much as the large ones.
    const Vec y = {4.86, 78.31, 47.74, 3.17, 2.73, 2.73, 2.73, 2.73};
    Vec plain, robust;
    ASSERT_EQ(CQelDataFitting::GaussianFitting(x, y, plain), 1);
    ASSERT_EQ(CQelDataFitting::IRLS_GaussianFitting(x, y, robust, 10, 3.0, 0.0001), 1);
    for (const Vec* c : {&plain, &robust}) {
        EXPECT_GT((*c)[1], 1.0);
        EXPECT_LT((*c)[1], 1.5);
        // The centre lies between two samples, so the fitted height has to exceed the largest
        // sample.
        EXPECT_GT((*c)[0], 78.31);
        EXPECT_LT((*c)[2], 1.0);
    }
}

TEST(DataFittingTest, ReweightedGaussianIgnoresAnOutlier) {
    const Vec x = Range(100.0, 15);
    const double h = 80.0, mu = 106.4, sigma = 2.5;
    Vec exact = GaussianAt(x, h, mu, sigma);
    // x[9] is 109, on the right flank at 1.04 sigma from the centre, where the true value is about
    // 46.6. The outlier lifts it to about 86.6, above the real peak of 80.
    exact[9] += 40.0;

    Vec plain, robust;
    ASSERT_EQ(CQelDataFitting::GaussianFitting(x, exact, plain), 1);
    // Makes sure that the outlier really shifts the plain fit; without this the close match of the
    // reweighted fit would prove nothing.
    EXPECT_GT(std::abs(plain[1] - mu), 0.05);
    ASSERT_EQ(CQelDataFitting::IRLS_GaussianFitting(x, exact, robust, 20, 3.0, 0.0001), 1);
    EXPECT_NEAR(robust[1], mu, 1e-6);
    EXPECT_NEAR(robust[0], h, 1e-5);
    EXPECT_NEAR(robust[2], sigma, 1e-6);

    // With 1 % noise on every sample the outlier still has no say.
    Noise noise;
    Vec noisy = GaussianAt(x, h, mu, sigma);
    for (double& v : noisy) {
        // 0.8 is 1 % of the height 80, and the noise factor lies between -1 and 1.
        v += 0.8 * noise();
    }
    noisy[9] += 40.0;
    ASSERT_EQ(CQelDataFitting::GaussianFitting(x, noisy, plain), 1);
    ASSERT_EQ(CQelDataFitting::IRLS_GaussianFitting(x, noisy, robust, 20, 3.0, 0.0001), 1);
    EXPECT_NEAR(robust[1], mu, 0.03);
    // Ties the two fits together: the reweighted centre must be at least four times closer to the
    // truth than the plain one on the same data.
    EXPECT_LT(std::abs(robust[1] - mu), 0.25 * std::abs(plain[1] - mu));

    // No iterations: the plain fit.
    ASSERT_EQ(CQelDataFitting::IRLS_GaussianFitting(x, noisy, robust, 0, 3.0, 0.0001), 1);
    // Compared without a tolerance: with no iterations the result must be the plain fit's own
    // numbers, not a refit that comes close.
    EXPECT_EQ(robust, plain);
}

TEST(DataFittingTest, CircleRecoversExactPoints) {
    struct Case {
        const char* name;
        double cx, cy, r;
        int count;
        double first, span;
    };
    // Three points determine a circle exactly, and the quarter arc shows just one side of it. In
    // the row far from the origin the squared coordinates reach 4 million while the squared radius
    // is 2500, so digits lost in such sums would show at a tolerance of 1e-9.
    const Case cases[] = {
        {"three points", 5.0, -2.0, 3.0, 3, 0.3, 2.0 * kPi},
        {"ring of radius 10", 31.25, 17.5, 10.0, 36, 0.0, 2.0 * kPi},
        {"ring of radius 50 far from the origin", 1000.5, 2000.25, 50.0, 200, 0.1, 2.0 * kPi},
        {"quarter arc", 40.0, 40.0, 30.0, 25, 0.2, 0.5 * kPi},
    };
    for (const Case& k : cases) {
        Vec x, y, c;
        EllipsePoints(k.cx, k.cy, k.r, k.r, 0.0, k.count, x, y, k.first, k.span);
        ASSERT_EQ(CQelDataFitting::CircleFitting(x, y, c), 1) << k.name;
        ASSERT_EQ(c.size(), 3u) << k.name;
        EXPECT_NEAR(c[0], k.cx, 1e-9) << k.name;
        EXPECT_NEAR(c[1], k.cy, 1e-9) << k.name;
        EXPECT_NEAR(c[2], k.r, 1e-9) << k.name;
    }
}

TEST(DataFittingTest, CircleOnPixelRing) {
    // The pixels within half a pixel of the ideal circle.
    const double cx = 40.3, cy = 35.6, r = 20.0;
    Vec x, y;
    // The grid holds the whole ring: the pixels taken lie between 35.6 - 20.5 = 15.1 and 40.3 +
    // 20.5 = 60.8. A ring cut off at one side would no longer surround its centre evenly.
    for (int row = 0; row < 80; ++row) {
        for (int col = 0; col < 80; ++col) {
            const double d = std::hypot(col - cx, row - cy);
            if (std::abs(d - r) < 0.5) {
                x.push_back(col);
                y.push_back(row);
            }
        }
    }
    // Rounding to whole pixels moves points by up to half a pixel; over a
    // ring of ~170 pixels that leaves the fit within a tenth of a pixel.
    Vec c;
    ASSERT_EQ(CQelDataFitting::CircleFitting(x, y, c), 1);
    EXPECT_NEAR(c[0], cx, 0.1);
    EXPECT_NEAR(c[1], cy, 0.1);
    EXPECT_NEAR(c[2], r, 0.1);
}

TEST(DataFittingTest, EllipseRecoversExactPointsAndAngle) {
    struct Case {
        double angle;
        int count;
        double span;
    };
    // Angles are measured from +x towards +y, and +y points down the image:
    // at 45 degrees the major axis runs from the top left to the bottom right.
    const Case cases[] = {{0.0, 40, 2.0 * kPi}, {30.0, 40, 2.0 * kPi},   {45.0, 40, 2.0 * kPi},
                          {90.0, 40, 2.0 * kPi}, {135.0, 40, 2.0 * kPi}, {179.5, 40, 2.0 * kPi},
                          {60.0, 5, 2.0 * kPi},  {120.0, 20, kPi}};
    // Five points are the fewest that determine an ellipse, and the last case covers only half of
    // the outline. The 179.5 degree case sits next to the end of the angle range, where a result
    // can jump to the other end.
    for (const Case& k : cases) {
        Vec x, y, c;
        EllipsePoints(50.5, 40.25, 20.0, 12.0, k.angle, k.count, x, y, 0.1, k.span);
        ASSERT_EQ(CQelDataFitting::EllipseFitting(x, y, c), 1) << k.angle;
        ASSERT_EQ(c.size(), 5u) << k.angle;
        EXPECT_NEAR(c[0], 50.5, 1e-8) << k.angle;
        EXPECT_NEAR(c[1], 40.25, 1e-8) << k.angle;
        // c[2] and c[3] are full axis lengths, twice the semi-axes 20 and 12 given to
        // EllipsePoints, with the longer one first.
        EXPECT_NEAR(c[2], 40.0, 1e-8) << k.angle;
        EXPECT_NEAR(c[3], 24.0, 1e-8) << k.angle;
        EXPECT_GE(c[4], 0.0) << k.angle;
        EXPECT_LT(c[4], 180.0) << k.angle;
        // Goes through AngleGap because an axis at 0 degrees may come back as a value just below
        // 180, which is the same direction.
        EXPECT_NEAR(AngleGap(c[4], k.angle), 0.0, 1e-7) << k.angle;
    }

    // Hand-made: u^2/8 + v^2/2 = 1 with u along (1, 1): the major axis runs
    // from (-2, -2) to (2, 2), top left to bottom right on screen.
    const double h = std::sqrt(0.5);
    Vec c;
    ASSERT_EQ(CQelDataFitting::EllipseFitting({2.0, -2.0, -1.0, 1.0, h, 3.0 * h}, {2.0, -2.0, 1.0, -1.0, 3.0 * h, h}, c),
              1);
    EXPECT_NEAR(c[0], 0.0, 1e-12);
    EXPECT_NEAR(c[1], 0.0, 1e-12);
    // The semi-axes are sqrt(8) and sqrt(2), the roots of the two denominators, and the fit
    // returns them doubled.
    EXPECT_NEAR(c[2], 2.0 * std::sqrt(8.0), 1e-12);
    EXPECT_NEAR(c[3], 2.0 * std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(c[4], 45.0, 1e-10);

    // A circle: equal axes, any angle in range.
    Vec x, y;
    EllipsePoints(10.0, 12.0, 7.0, 7.0, 0.0, 30, x, y);
    ASSERT_EQ(CQelDataFitting::EllipseFitting(x, y, c), 1);
    EXPECT_NEAR(c[2], 14.0, 1e-9);
    EXPECT_NEAR(c[3], 14.0, 1e-9);
    EXPECT_TRUE(std::isfinite(c[4]) && c[4] >= 0.0 && c[4] < 180.0);
}

TEST(DataFittingTest, FailuresLeaveCoefficientsUntouched) {
    const Vec three = {0.0, 1.0, 2.0};
    // Six points on a circle of radius 10, the last two rounded: 49 + 7.1414^2 is 99.9996. The
    // ring itself is sound data, so the case that puts an infinity into it fails for that value
    // alone.
    const Vec ringX = {10.0, 0.0, -10.0, 0.0, 7.0, -7.0};
    const Vec ringY = {0.0, 10.0, 0.0, -10.0, 7.1414, -7.1414};
    Vec hypX, hypY;
    // Steps of 0.25 are exact in binary, so the loop does reach 1.5 and makes 13 passes.
    for (double t = -1.5; t <= 1.5; t += 0.25) {
        // Each pass adds one point to either branch of x^2 - y^2 = 25, since cosh^2 - sinh^2 = 1.
        hypX.push_back(5.0 * std::cosh(t));
        hypY.push_back(5.0 * std::sinh(t));
        hypX.push_back(-5.0 * std::cosh(t));
        hypY.push_back(5.0 * std::sinh(t));
    }
    using Fit = std::function<int(Vec&)>;
    // Wrapping each call in a function that takes just the coefficient vector lets one loop run
    // fits with different argument lists.
    struct Case {
        const char* name;
        Fit fit;
    };
    // Several rows have enough samples but too little information. Four samples on two x values
    // leave the parabola open, and two samples at x = 4 give a line no slope. For the Gaussians,
    // zero and negative values have no logarithm, the valley 2, 1, 2 opens upwards and has no
    // peak, and the exponential has the logarithms 0, 1, 2, a straight line without a width.
    const Case cases[] = {
        {"degree 3", [&](Vec& c) { return CQelDataFitting::PolynomialFitting(three, three, c, 3); }},
        {"degree 0", [&](Vec& c) { return CQelDataFitting::PolynomialFitting(three, three, c, 0); }},
        {"line from one point", [](Vec& c) { return CQelDataFitting::PolynomialFitting({1.0}, {1.0}, c, 1); }},
        {"parabola from two points",
         [](Vec& c) { return CQelDataFitting::PolynomialFitting({1.0, 2.0}, {1.0, 3.0}, c, 2); }},
        {"polynomial size mismatch",
         [&](Vec& c) { return CQelDataFitting::PolynomialFitting(three, {1.0, 2.0}, c, 1); }},
        {"polynomial NaN", [&](Vec& c) { return CQelDataFitting::PolynomialFitting(three, {1.0, kNan, 2.0}, c, 2); }},
        {"polynomial infinite x",
         [&](Vec& c) { return CQelDataFitting::PolynomialFitting({0.0, kInf, 1.0}, three, c, 1); }},
        {"line on one x", [](Vec& c) { return CQelDataFitting::PolynomialFitting({4.0, 4.0}, {1.0, 2.0}, c, 1); }},
        {"parabola on two x",
         [](Vec& c) { return CQelDataFitting::PolynomialFitting({4.0, 5.0, 4.0, 5.0}, {1.0, 2.0, 1.5, 2.5}, c, 2); }},
        {"gaussian from two points",
         [](Vec& c) { return CQelDataFitting::GaussianFitting({0.0, 1.0}, {1.0, 2.0}, c); }},
        {"gaussian with zero", [&](Vec& c) { return CQelDataFitting::GaussianFitting(three, {1.0, 0.0, 1.0}, c); }},
        {"gaussian with negative",
         [&](Vec& c) { return CQelDataFitting::GaussianFitting(three, {1.0, 2.0, -1.0}, c); }},
        {"gaussian valley", [&](Vec& c) { return CQelDataFitting::GaussianFitting(three, {2.0, 1.0, 2.0}, c); }},
        {"gaussian exponential",
         [&](Vec& c) { return CQelDataFitting::GaussianFitting(three, {1.0, std::exp(1.0), std::exp(2.0)}, c); }},
        {"gaussian infinite", [&](Vec& c) { return CQelDataFitting::GaussianFitting(three, {1.0, kInf, 1.0}, c); }},
        {"gaussian size mismatch",
         [&](Vec& c) { return CQelDataFitting::GaussianFitting(three, {1.0, 2.0, 1.0, 0.5}, c); }},
        {"reweighted with y <= 0",
         [&](Vec& c) { return CQelDataFitting::IRLS_GaussianFitting(three, {1.0, 0.0, 1.0}, c, 5, 3.0, 1e-4); }},
        {"reweighted with k = 0",
         [&](Vec& c) { return CQelDataFitting::IRLS_GaussianFitting(three, {1.0, 2.0, 1.0}, c, 5, 0.0, 1e-4); }},
        {"reweighted NaN",
         [&](Vec& c) { return CQelDataFitting::IRLS_GaussianFitting({0.0, kNan, 2.0}, three, c, 5, 3.0, 1e-4); }},
        {"circle from two points",
         [](Vec& c) { return CQelDataFitting::CircleFitting({0.0, 1.0}, {0.0, 1.0}, c); }},
        {"circle on a line",
         [](Vec& c) { return CQelDataFitting::CircleFitting({0.0, 1.0, 2.0, 3.0}, {1.0, 3.0, 5.0, 7.0}, c); }},
        {"circle on one point",
         [](Vec& c) { return CQelDataFitting::CircleFitting({2.0, 2.0, 2.0}, {3.0, 3.0, 3.0}, c); }},
        {"circle NaN", [&](Vec& c) { return CQelDataFitting::CircleFitting(three, {0.0, kNan, 1.0}, c); }},
        {"circle size mismatch", [&](Vec& c) { return CQelDataFitting::CircleFitting(three, ringY, c); }},
        {"ellipse from four points",
         [](Vec& c) { return CQelDataFitting::EllipseFitting({1.0, 0.0, -1.0, 0.0}, {0.0, 1.0, 0.0, -1.0}, c); }},
        {"ellipse on a line", [](Vec& c) {
             // All six points satisfy y = 2x. That is more than the five an ellipse needs, but any
             // pair of lines that includes this one passes through them, so no ellipse is
             // determined.
             return CQelDataFitting::EllipseFitting({0.0, 1.0, 2.0, 3.0, 4.0, 5.0}, {0.0, 2.0, 4.0, 6.0, 8.0, 10.0}, c);
         }},
        {"ellipse on a hyperbola", [&](Vec& c) { return CQelDataFitting::EllipseFitting(hypX, hypY, c); }},
        {"ellipse on crossing lines", [](Vec& c) {
             // The points lie on y = x and y = -x. The conic through them is x^2 - y^2 = 0, a pair
             // of lines and not an ellipse.
             return CQelDataFitting::EllipseFitting({-2.0, -1.0, 1.0, 2.0, -2.0, -1.0, 1.0, 2.0},
                                                    {-2.0, -1.0, 1.0, 2.0, 2.0, 1.0, -1.0, -2.0}, c);
         }},
        {"ellipse infinite", [&](Vec& c) {
             // Works on a copy, because ringX is captured by reference and has to keep its values.
             Vec x = ringX;
             x[2] = -kInf;
             return CQelDataFitting::EllipseFitting(x, ringY, c);
         }},
    };
    for (const Case& k : cases) {
        // Made anew for each case with known numbers, so a fit that clears, resizes or partly
        // fills the vector before it gives up is caught, and one case cannot affect the next.
        Vec c = {7.0, 8.0, 9.0};
        EXPECT_EQ(k.fit(c), 0) << k.name;
        EXPECT_EQ(c, (Vec{7.0, 8.0, 9.0})) << k.name;
    }
}

}  // namespace
