/*
 * Checks how an edge profile is made from an image: a raster is averaged into one mean per row or
 * column, a Gaussian half kernel turns those means into edge strengths, and two thresholds
 * classify them. The averaging and the kernel are tested before whole images and the choice of a
 * colour band, so a failure in an early test often explains later ones. Means of integer samples
 * are compared exactly, while Gaussian values written as decimals get a tolerance. The type codes
 * are 1 for at or above the positive threshold, 0 for at or below the negative one and 2 for
 * neither.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <tuple>
#include <vector>

#include "edgetriangle/edge/Profile.h"
#include "edgetriangle/imagelib/QelImageData.h"

namespace edge = edgetriangle::edge;

namespace {

// Forty samples with the jump between 19 and 20, long enough that with sigma 1 the padded ends
// stay clear of the response around the step.
std::vector<double> Step(double low, double high)
{
    std::vector<double> p(40, low);
    for (int i = 20; i < 40; ++i) p[i] = high;
    return p;
}

// An 8-bit image whose pixel (x, y) is f(x, y) in every channel.
template <class F>
CQelImageData Image(int width, int height, int channels, F f)
{
    CQelImageData image(width, height, QEL_DEPTH_8U, channels);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) image.SetPixelValue(x, y, c, f(x, y, c));
    return image;
}

}  // namespace

TEST(Profile, BandAveragingFollowsTheDirection)
{
    // Rows 10, 20, 30 in a raster padded to a stride of 5 bytes.
    const unsigned char raster[] = {10, 10, 10, 99, 99, 20, 20, 20, 99, 99, 30, 30, 30, 99, 99};
    std::vector<double> profile{7.0};
    // Direction 0 gives one mean per row and direction 1 one mean per column, here (10 + 20 + 30)
    // / 3 = 20. A padding byte of 99 let in would shift either result.
    EXPECT_EQ(edge::CalculateImageValue(0, raster, 3, 3, 5, profile), 1);
    EXPECT_EQ(profile, (std::vector<double>{10, 20, 30}));
    EXPECT_EQ(edge::CalculateImageValue(1, raster, 3, 3, 5, profile), 1);
    EXPECT_EQ(profile, (std::vector<double>{20, 20, 20}));
    // An unknown direction still returns 1 but leaves the profile empty, so the return code alone
    // does not promise any samples.
    EXPECT_EQ(edge::CalculateImageValue(2, raster, 3, 3, 5, profile), 1);
    EXPECT_TRUE(profile.empty());

    struct Bad {
        const unsigned char* buffer;
        int width, height, stride;
    };
    for (const Bad& bad : {Bad{nullptr, 3, 3, 3}, Bad{raster, 0, 3, 3}, Bad{raster, 3, 0, 3},
                           Bad{raster, -1, 3, 3}, Bad{raster, 3, 3, 2}}) {
        // Refilled for each case, so an empty vector afterwards proves that the failing call
        // cleared it.
        profile = {7.0};
        EXPECT_EQ(edge::CalculateImageValue(1, bad.buffer, bad.width, bad.height, bad.stride,
                                            profile),
                  0);
        EXPECT_TRUE(profile.empty());
    }
}

TEST(Profile, ColumnMeansMatchAPlainSumOnRandomRasters)
{
    std::mt19937 rng(7);
    // Heights past 257 rows cross the narrow accumulators' blocks; the
    // all-white raster would overflow them.
    for (const auto& [width, height, white] :
         {std::tuple{1, 1, false}, {3, 7, false}, {17, 5, false}, {104, 100, false},
          {600, 3, false}, {5, 1000, false}, {520, 300, true}}) {
        const int stride = width + 3;
        std::vector<unsigned char> raster(static_cast<std::size_t>(stride) * height);
        // The padding bytes are filled too. A 16-bit sum holds at most 257 white samples, 257 *
        // 255 = 65535, and the white raster has 300 rows, which add up to 76500.
        for (auto& v : raster) v = white ? 255 : static_cast<unsigned char>(rng());
        std::vector<double> profile;
        ASSERT_EQ(edge::CalculateImageValue(1, raster.data(), width, height, stride, profile), 1);
        ASSERT_EQ(profile.size(), static_cast<std::size_t>(width));
        for (int x = 0; x < width; ++x) {
            double sum = 0.0;
            for (int y = 0; y < height; ++y) sum += raster[y * stride + x];
            // Both sides divide an exact integer sum by the height once, so equality holds without
            // a tolerance.
            EXPECT_EQ(profile[x], sum / height) << width << "x" << height << " column " << x;
        }
    }
    // Signed samples over the full range, in both directions.
    for (const auto& [width, height] : {std::pair{7, 5}, {600, 3}, {3, 700}}) {
        const int stride = width + 1;
        std::vector<short> raster(static_cast<std::size_t>(stride) * height);
        for (auto& v : raster) v = static_cast<short>(rng());
        // This vector hides the namespace alias of the same name, but a name before :: is looked
        // up without regard to variables, so edge:: below still reaches the namespace.
        std::vector<double> edge;
        std::vector<int> types;
        ASSERT_EQ(edge::CalculateEdgeValue(1, raster.data(), width, height, stride, edge, types,
                                           5.0, -5.0),
                  1);
        for (int x = 0; x < width; ++x) {
            double sum = 0.0;
            for (int y = 0; y < height; ++y) sum += raster[y * stride + x];
            EXPECT_EQ(edge[x], sum / height) << width << "x" << height << " column " << x;
        }
        ASSERT_EQ(edge::CalculateEdgeValue(0, raster.data(), width, height, stride, edge, types,
                                           5.0, -5.0),
                  1);
        for (int y = 0; y < height; ++y) {
            double sum = 0.0;
            for (int x = 0; x < width; ++x) sum += raster[y * stride + x];
            EXPECT_EQ(edge[y], sum / width) << width << "x" << height << " row " << y;
        }
    }
}

TEST(Profile, SignedAveragingClassifiesEverySample)
{
    // Rows of -40, 5 and -5 (stride 4 samples, one of padding).
    const short raster[] = {-40, -40, -40, 0, 5, 5, 5, 0, -5, -5, -5, 0};
    std::vector<double> edge;
    std::vector<int> types;
    // Both limits are inclusive: 5 gets code 1 and -5 gets code 0, just as -40 does.
    ASSERT_EQ(edge::CalculateEdgeValue(0, raster, 3, 3, 4, edge, types, 5.0, -5.0), 1);
    EXPECT_EQ(edge, (std::vector<double>{-40, 5, -5}));
    EXPECT_EQ(types, (std::vector<int>{0, 1, 0}));
    ASSERT_EQ(edge::CalculateEdgeValue(1, raster, 3, 1, 4, edge, types, 5.0, -5.0), 1);
    EXPECT_EQ(edge, (std::vector<double>{-40, -40, -40}));
    EXPECT_EQ(types, (std::vector<int>{0, 0, 0}));
    ASSERT_EQ(edge::CalculateEdgeValue(3, raster, 3, 3, 4, edge, types, 5.0, -5.0), 1);
    EXPECT_TRUE(edge.empty());
    EXPECT_TRUE(types.empty());
    EXPECT_EQ(edge::CalculateEdgeValue(0, nullptr, 3, 3, 4, edge, types, 5.0, -5.0), 0);
}

TEST(Profile, ThresholdsIncludeTheirOwnValue)
{
    struct Case {
        double value, positive, negative;
        int code;
    };
    // The second row of cases has the positive threshold below the negative one. There 0.0 meets
    // both and gets 1, so the positive test takes precedence; -6.0 misses -5.0 and falls to the
    // negative test, code 0.
    const Case cases[] = {
        {5.0, 5.0, -5.0, 1},  {-5.0, 5.0, -5.0, 0}, {4.999, 5.0, -5.0, 2},
        {0.0, -5.0, 5.0, 1},  {-6.0, -5.0, 5.0, 0},  {5.0, 5.0, 5.0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(edge::ClassifyEdge(c.value, c.positive, c.negative), c.code)
            << c.value << " in " << c.negative << ".." << c.positive;
}

TEST(Profile, HalfKernelLengthFollowsSigma)
{
    // Each pair is sigma and the number of taps kept. Sigma 1.0 keeps g[0] to g[4], where g[4] is
    // about 1.3e-4, and drops g[5] at about 1.5e-6. The count stops at 20, although sigma 5.0
    // still has about 5.8e-5 at i = 19. At 1e6 even the peak of about 4e-7 is dropped, which
    // counts as success with no taps.
    const std::pair<double, int> lengths[] = {{0.5, 3},  {0.7, 4}, {1.0, 5},  {1.5, 7},  {2.0, 9},
                                              {2.5, 11}, {3.0, 14}, {4.0, 18}, {5.0, 20}, {9.0, 20},
                                              {1e6, 0}};
    for (const auto& [sigma, n] : lengths) {
        edge::HalfKernel kernel;
        EXPECT_EQ(edge::BuildHalfKernel(sigma, kernel), 1) << sigma;
        EXPECT_EQ(kernel.n, n) << sigma;
    }
    edge::HalfKernel kernel;
    ASSERT_EQ(edge::BuildHalfKernel(1.0, kernel), 1);
    const double g[] = {0.398942, 0.241971, 0.053991, 0.004432, 0.000134};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(kernel.g[i], g[i], 5e-7) << i;

    // A sigma of 1e-320 is positive, but its square underflows to 0, so it must be refused like
    // zero, negative and non-finite values.
    for (const double sigma : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity(), 1e-320}) {
        EXPECT_EQ(edge::BuildHalfKernel(sigma, kernel), 0) << sigma;
        std::vector<double> out{1.0};
        std::vector<int> types{1};
        EXPECT_EQ(edge::CalculateEdgeValue(Step(0, 100), out, types, 5, -5, sigma), 0);
        EXPECT_TRUE(out.empty());
        EXPECT_TRUE(types.empty());
    }
}

TEST(Profile, HalfKernelIsTheNormalDensity)
{
    for (const double sigma : {0.7, 1.0, 1.5, 2.5, 3.3}) {
        edge::HalfKernel kernel;
        ASSERT_EQ(edge::BuildHalfKernel(sigma, kernel), 1);
        // The comparison is exact, so regrouping this expression or the library's can change the
        // last bit and fail the test.
        for (int i = 0; i < kernel.n; ++i)
            EXPECT_EQ(kernel.g[i], std::exp(-static_cast<double>(i * i) / (2.0 * sigma * sigma)) /
                                       (std::sqrt(2.0 * std::numbers::pi) * sigma))
                << "sigma " << sigma << ", i " << i;
    }
}

TEST(Profile, ZeroEndsAreNeverEdgesWhateverTheThresholds)
{
    // Thresholds that let a value of 0 qualify: the exact zeros computed
    // over the dark part (samples 5..14) take the code, the n = 5 padding
    // samples at each end keep code 2.
    struct Case {
        double positive, negative;
        int zeroCode;
    };
    // Zero counts as positive when the positive threshold is 0 or -5, and as negative when the
    // negative threshold is 0. A plain classification of the padding zeros would therefore give 1
    // or 0 instead of 2.
    for (const Case& c : {Case{0.0, -5.0, 1}, Case{-5.0, 5.0, 1}, Case{5.0, 0.0, 0}}) {
        std::vector<double> out;
        std::vector<int> types;
        ASSERT_EQ(edge::CalculateEdgeValue(Step(0, 100), out, types, c.positive, c.negative, 1.0),
                  1);
        ASSERT_EQ(types.size(), 40u);
        SCOPED_TRACE(testing::Message() << "thresholds " << c.positive << ", " << c.negative);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(types[i], 2) << i;
            EXPECT_EQ(types[39 - i], 2) << 39 - i;
        }
        for (int i = 5; i < 15; ++i) EXPECT_EQ(types[i], c.zeroCode) << i;
        for (int i = 17; i <= 22; ++i) EXPECT_EQ(types[i], 1) << i;
    }
}

TEST(Profile, StepGivesTheGaussianEdgeProfile)
{
    std::vector<double> out;
    std::vector<int> types;
    ASSERT_EQ(edge::CalculateEdgeValue(Step(0, 100), out, types, 5.0, -5.0, 1.0), 1);
    ASSERT_EQ(out.size(), 40u);
    ASSERT_EQ(types.size(), 40u);
    // The kernel moves into the step one tap at a time: with a height of 100, sample 15 gets only
    // g[4], 0.0134, sample 16 adds g[3] for 0.4566, and samples 19 and 20 get all five taps,
    // 69.947.
    const double around[] = {0.0134,  0.4566,  5.8557, 30.0527, 69.947,
                             69.947, 30.0527, 5.8557, 0.4566,  0.0134};
    for (int i = 0; i < 40; ++i) {
        const double expected = i >= 15 && i <= 24 ? around[i - 15] : 0.0;
        EXPECT_NEAR(out[i], expected, 5e-5) << i;
        EXPECT_EQ(types[i], i >= 17 && i <= 22 ? 1 : 2) << i;
    }
    EXPECT_EQ(out[19], out[20]);  // an exact tie: the first maximum must win later

    ASSERT_EQ(edge::CalculateEdgeValue(Step(100, 0), out, types, 5.0, -5.0, 1.0), 1);
    for (int i = 15; i <= 24; ++i) EXPECT_NEAR(out[i], -around[i - 15], 5e-5) << i;
    for (int i = 0; i < 40; ++i) EXPECT_EQ(types[i], i >= 17 && i <= 22 ? 0 : 2) << i;

    // The unclassified overload gives the same values.
    std::vector<double> plain;
    ASSERT_EQ(edge::CalculateEdgeValue(Step(100, 0), plain, 1.0), 1);
    EXPECT_EQ(plain, out);
}

TEST(Profile, ShortProfilesAndHugeSigma)
{
    std::vector<double> out;
    std::vector<int> types;
    // With sigma 1.0 there are five padded samples at each end, so 10 is the shortest profile
    // accepted, and it holds nothing but padding.
    ASSERT_EQ(edge::CalculateEdgeValue(std::vector<double>(10, 50.0), out, types, 5, -5, 1.0), 1);
    EXPECT_EQ(out, std::vector<double>(10, 0.0));
    EXPECT_EQ(types, std::vector<int>(10, 2));
    EXPECT_EQ(edge::CalculateEdgeValue(std::vector<double>(9, 50.0), out, types, 5, -5, 1.0), 0);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(types.empty());
    // No taps above the cut-off: all zeros, nothing classified as an edge.
    ASSERT_EQ(edge::CalculateEdgeValue(Step(0, 100), out, types, 5, -5, 1e6), 1);
    EXPECT_EQ(out, std::vector<double>(40, 0.0));
    EXPECT_EQ(types, std::vector<int>(40, 2));
}

TEST(Profile, ImageDataDirectionFollowsTheShape)
{
    // Pixel value x + 2 y: column means rise by 1, row means by 2.
    auto ramp = [](int x, int y, int) { return x + 2 * y; };
    struct Case {
        int width, height;
        std::size_t samples;
        double step;
    };
    // A width greater than the height selects column means; the square case steps by 2, so a tie
    // goes to row means.
    for (const Case& c : {Case{100, 20, 100, 1.0}, Case{20, 100, 100, 2.0}, Case{30, 30, 30, 2.0}}) {
        const CQelImageData image = Image(c.width, c.height, 1, ramp);
        std::vector<double> profile;
        ASSERT_EQ(edge::GetImageData(&image, profile), 1);
        ASSERT_EQ(profile.size(), c.samples);
        EXPECT_DOUBLE_EQ(profile[1] - profile[0], c.step) << c.width << "x" << c.height;
    }

    const CQelImageData colour = Image(8, 4, 3, ramp);
    const CQelImageData empty;
    const CQelImageData signedImage(8, 4, QEL_DEPTH_16S, 1);
    for (const CQelImageData* bad : {static_cast<const CQelImageData*>(nullptr), &empty, &colour,
                                     &signedImage}) {
        // Unlike the raster function, these calls leave the output untouched on failure, which the
        // surviving 7.0 shows.
        std::vector<double> profile{7.0};
        EXPECT_EQ(edge::GetImageData(bad, profile), 0);
        EXPECT_EQ(profile, std::vector<double>{7.0});
        EXPECT_EQ(edge::GetEdgeData(bad, profile, 1.0), 0);
        EXPECT_EQ(profile, std::vector<double>{7.0});
    }
}

TEST(Profile, EdgeDataChoosesTheBandWithTheLargestEdgeSum)
{
    // Steps along X: R to 100, G to 200, B flat; the luminance is 147.
    const CQelImageData rising = Image(40, 4, 3, [](int x, int, int c) {
        return x < 20 ? 0 : (c == 0 ? 100 : c == 1 ? 200 : 0);
    });
    // Band 4 asks the function to pick a band and is overwritten with its choice. A step of 100
    // gives an edge sum of about 212.7, so R has that, G about 425.3 and the luminance about
    // 312.6, and G wins.
    int band = 4;
    std::vector<double> chosen;
    ASSERT_EQ(edge::GetEdgeData(band, &rising, chosen, 1.0), 1);
    EXPECT_EQ(band, 1);
    CQelImageData green;
    ASSERT_EQ(rising.GetBandImage(1, &green), 1);
    std::vector<double> expected;
    ASSERT_EQ(edge::GetEdgeData(&green, expected, 1.0), 1);
    EXPECT_EQ(chosen, expected);

    // Every band falls: nothing is chosen.
    const CQelImageData falling = Image(40, 4, 3, [](int x, int, int c) { return x < 20 ? 90 + c : 0; });
    band = 4;
    chosen = {7.0};
    EXPECT_EQ(edge::GetEdgeData(band, &falling, chosen, 1.0), 0);
    EXPECT_EQ(band, 4);
    EXPECT_EQ(chosen, std::vector<double>{7.0});

    // Another band number needs a one-channel image and is left alone.
    band = 2;
    EXPECT_EQ(edge::GetEdgeData(band, &rising, chosen, 1.0), 0);
    EXPECT_EQ(band, 2);
    ASSERT_EQ(edge::GetEdgeData(band, &green, chosen, 1.0), 1);
    EXPECT_EQ(band, 2);
    EXPECT_EQ(chosen, expected);
}
