#include "edgetriangle/toolbox/Thinning.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "RasterTestSupport.h"

namespace tb = edgetriangle::toolbox;
namespace detail = edgetriangle::toolbox::detail;
using rastertest::Raster;

namespace {

// Rows of text, '#' foreground.
Raster FromText(const std::vector<std::string>& rows)
{
    // Rows are joined without a separator, so they must all be equally long; the width is later
    // taken from the first one.
    Raster r;
    for (const auto& row : rows)
        for (char c : row) r.push_back(c == '#' ? 255 : 0);
    return r;
}

// Takes the raster by value, so the caller still has the source to compare with the result.
Raster Thin(Raster r, int width, int height)
{
    EXPECT_EQ(tb::Thinning(r.data(), width, height), 1);
    return r;
}

Raster Ring(int size, double outer, double inner)
{
    Raster r(static_cast<std::size_t>(size) * size, 0);
    // For an odd size the centre is a pixel, 30 for size 61; for an even size it falls between
    // two.
    const double c = (size - 1) / 2.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double d2 = (x - c) * (x - c) + (y - c) * (y - c);
            if (d2 <= outer * outer && d2 >= inner * inner) r[y * size + x] = 255;
        }
    return r;
}

// Discs and bars in random places, foreground values 1..255 or 255 only.
Raster Blobs(std::mt19937& rng, int width, int height, bool fullRange)
{
    Raster r(static_cast<std::size_t>(width) * height, 0);
    std::uniform_int_distribution<int> value(1, 255);
    const int count = 1 + static_cast<int>(rng() % 6);
    for (int k = 0; k < count; ++k) {
        const int cx = static_cast<int>(rng() % width), cy = static_cast<int>(rng() % height);
        // The added 1 keeps both radii above 0, as they are divisors below.
        const int rx = 1 + static_cast<int>(rng() % (width / 2 + 1));
        const int ry = 1 + static_cast<int>(rng() % (height / 2 + 1));
        const bool disc = (rng() & 1) != 0;
        for (int y = cy - ry; y <= cy + ry; ++y)
            for (int x = cx - rx; x <= cx + rx; ++x) {
                // Shapes may reach over the edge. Without this test x = -1 would land on the last
                // pixel of the row before.
                if (x < 0 || y < 0 || x >= width || y >= height) continue;
                const double u = double(x - cx) / rx, v = double(y - cy) / ry;
                if (!disc || u * u + v * v <= 1.0)
                    r[y * width + x] = fullRange ? static_cast<unsigned char>(value(rng)) : 255;
            }
    }
    return r;
}

int CountForeground(const Raster& r)
{
    int n = 0;
    for (unsigned char p : r) n += p != 0;
    return n;
}

// Labels 8-connected foreground (or 4-connected background) from a seed.
int Flood(const Raster& r, int width, int height, int seed, bool foreground,
          std::vector<char>& seen)
{
    // The seed is taken without a check, so it has to be of the wanted kind. The result is the
    // number of pixels reached, and seen tells the caller which ones.
    std::vector<int> stack{seed};
    seen[seed] = 1;
    int n = 0;
    while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        ++n;
        const int x = i % width, y = i / width;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                // Background spreads through sides only. If it could also step diagonally, it
                // would slip through a diagonal stretch of an 8-connected curve.
                if (!foreground && dx != 0 && dy != 0) continue;
                const int nx = x + dx, ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
                const int j = ny * width + nx;
                if (seen[j] || (r[j] != 0) != foreground) continue;
                // Marking on push rather than on pop keeps a pixel with several reached neighbours
                // from being stacked and counted twice.
                seen[j] = 1;
                stack.push_back(j);
            }
    }
    return n;
}

// Of the 512 neighbourhood codes, 108 meet the rule; 16 more with all four
// side neighbours set would meet it with a connectivity number of 0, but no
// side can ever remove those.
TEST(Thinning, RuleCodes)
{
    int set = 0;
    for (unsigned code = 0; code < 512; ++code) {
        if (!detail::ThinningRule(code)) continue;
        ++set;
        // A code is read in octal, one digit for each row from the top, with 4, 2 and 1 for left,
        // middle and right. So 020 is the centre, and a background pixel must never match the
        // rule.
        EXPECT_NE(code & 020, 0u) << code;
    }
    EXPECT_EQ(set, 108);
    // An end of a line and a pixel whose removal splits the foreground stay.
    EXPECT_FALSE(detail::ThinningRule(0030));  // centre and east
    EXPECT_FALSE(detail::ThinningRule(0272));  // north, west, centre, east, south
    EXPECT_TRUE(detail::ThinningRule(0033));   // centre, east, south, south-east
}

TEST(Thinning, WorkedShapes)
{
    struct Case {
        const char* what;
        std::vector<std::string> before, after;
    };
    // Lines already one pixel wide must come back unchanged. The bar loses a row on either side
    // yet keeps its length of ten, while the five by five square shrinks to three pixels in its
    // middle row.
    const Case cases[] = {
        {"isolated pixel", {".....", "..#..", "....."}, {".....", "..#..", "....."}},
        {"straight line",
         {"..........", ".########.", ".........."},
         {"..........", ".########.", ".........."}},
        {"diagonal line",
         {"......", ".#....", "..#...", "...#..", "....#.", "......"},
         {"......", ".#....", "..#...", "...#..", "....#.", "......"}},
        {"bar of three rows",
         {"..............", "..............", "..##########..", "..##########..", "..##########..",
          "..............", ".............."},
         {"..............", "..............", "..............", "..##########..", "..............",
          "..............", ".............."}},
        {"square of five",
         {".........", ".........", "..#####..", "..#####..", "..#####..", "..#####..", "..#####..",
          ".........", "........."},
         {".........", ".........", ".........", ".........", "...###...", ".........", ".........",
          ".........", "........."}},
    };
    for (const Case& c : cases) {
        const int width = static_cast<int>(c.before[0].size());
        const int height = static_cast<int>(c.before.size());
        EXPECT_EQ(Thin(FromText(c.before), width, height), FromText(c.after)) << c.what;
    }
}

TEST(Thinning, ThickRingBecomesClosedContour)
{
    const int size = 61;
    const Raster out = Thin(Ring(size, 26, 15), size, size);
    // One 8-connected curve, one pixel wide, still separating the inside
    // from the outside.
    int start = -1;
    // Any foreground pixel will do as the seed; this keeps the last one.
    for (int i = 0; i < size * size; ++i)
        if (out[i] != 0) start = i;
    ASSERT_GE(start, 0);
    std::vector<char> seen(out.size(), 0);
    // A flood from one pixel that reaches the full count proves there is a single piece.
    EXPECT_EQ(Flood(out, size, size, start, true, seen), CountForeground(out));
    std::vector<char> outside(out.size(), 0);
    // The ring spans pixels 4 to 56, so index 0 is background outside it. If this flood reached
    // the centre pixel, the contour would have a gap.
    Flood(out, size, size, 0, false, outside);
    EXPECT_FALSE(outside[(size / 2) * size + size / 2]);
    // A 2x2 block of foreground would mean the curve is still thicker than one pixel somewhere.
    for (int y = 0; y + 1 < size; ++y)
        for (int x = 0; x + 1 < size; ++x)
            EXPECT_FALSE(out[y * size + x] && out[y * size + x + 1] && out[(y + 1) * size + x] &&
                         out[(y + 1) * size + x + 1])
                << x << "," << y;
    // The bound is about 163.8, just over the circumference of the outer circle; the unthinned
    // ring has roughly 1400 pixels.
    EXPECT_LT(CountForeground(out), 2 * 3.15 * 26);
}

// The packed thinning equals the plain pixel-by-pixel one, and only turns
// foreground into 0.
TEST(Thinning, FastEqualsReference)
{
    std::mt19937 rng(31);
    struct Size {
        int width, height;
    };
    const Size sizes[] = {{3, 3},   {4, 4},   {5, 9},    {17, 6},  {63, 20},  {64, 21},
                          {65, 33}, {100, 7}, {127, 40}, {128, 3}, {129, 70}, {200, 130}};
    for (const Size s : sizes) {
        for (int trial = 0; trial < 12; ++trial) {
            Raster source;
            switch (trial % 4) {
                case 0:
                    source = Blobs(rng, s.width, s.height, false);
                    break;
                case 1:
                    source = Blobs(rng, s.width, s.height, true);
                    break;
                case 2:
                    // Trials 2, 6 and 10 get foreground shares of 0.5, 0.4 and 0.3.
                    source = rastertest::RandomRaster(rng, s.width, s.height, true,
                                                      0.3 + 0.1 * (trial % 5));
                    break;
                default: {
                    // Only about one value in 256 is 0 here, so this is nearly solid foreground of
                    // mixed values. The square sizes, 3x3 and 4x4, get a ring instead.
                    source = rastertest::RandomRaster(rng, s.width, s.height, false);
                    if (s.width == s.height) source = Ring(s.width, s.width * 0.45, s.width * 0.2);
                }
            }
            Raster expected = source;
            detail::ThinningScalar(expected.data(), s.width, s.height);
            const Raster got = Thin(source, s.width, s.height);
            ASSERT_EQ(got, expected) << s.width << "x" << s.height << " trial " << trial;
            // With sources of mixed values this also catches a result that writes kept pixels back
            // as 255.
            for (std::size_t i = 0; i < got.size(); ++i)
                ASSERT_TRUE(got[i] == source[i] || got[i] == 0);
        }
    }
}

// The same over random sizes: tall and flat rasters, widths on both sides
// of every packing word boundary, foreground of any value on the frame and
// shapes with holes that take many passes.
TEST(Thinning, FastEqualsReferenceOnRandomSizes)
{
    std::mt19937 rng(41);
    const int boundaryWidths[] = {62, 63, 64, 65, 66, 126, 127, 128, 129, 130, 191, 192, 193, 257};
    for (int trial = 0; trial < 240; ++trial) {
        int width = 0, height = 0;
        switch (trial % 4) {
            case 0:
                // Sides start at 3, the smallest that leaves a pixel inside the frame.
                width = 3 + static_cast<int>(rng() % 6), height = 3 + static_cast<int>(rng() % 300);
                break;
            case 1:
                width = 3 + static_cast<int>(rng() % 300), height = 3 + static_cast<int>(rng() % 6);
                break;
            case 2:
                width = boundaryWidths[rng() % std::size(boundaryWidths)];
                height = 3 + static_cast<int>(rng() % 60);
                break;
            default:
                width = 3 + static_cast<int>(rng() % 120), height = 3 + static_cast<int>(rng() % 120);
        }
        // The filling changes once every four trials while the size class changes on each, so
        // twelve trials pair all four classes with noise, mixed-value blobs and blobs of 255.
        Raster source = (trial / 4) % 3 == 0
                            ? rastertest::RandomRaster(rng, width, height, false)
                            : Blobs(rng, width, height, (trial / 4) % 3 == 1);
        // Up to one pixel in sixteen is cleared; draws may repeat or hit background, so there are
        // often fewer holes.
        for (std::size_t holes = source.size() / 16; holes > 0; --holes)
            source[rng() % source.size()] = 0;
        Raster expected = source;
        detail::ThinningScalar(expected.data(), width, height);
        ASSERT_EQ(Thin(source, width, height), expected) << width << "x" << height << " trial " << trial;
    }
}

// One scratch kept over rasters of changing sizes, larger and smaller in
// turn: whatever the last call left in it, each result is the reference's.
TEST(Thinning, KeptScratchEqualsReferenceOverChangingSizes)
{
    std::mt19937 rng(43);
    tb::ThinningScratch scratch;
    for (int trial = 0; trial < 120; ++trial) {
        const int width = 3 + static_cast<int>(rng() % (trial % 2 == 0 ? 200 : 20));
        const int height = 3 + static_cast<int>(rng() % (trial % 3 == 0 ? 150 : 15));
        Raster source = trial % 2 == 0 ? Blobs(rng, width, height, trial % 4 == 0)
                                       : rastertest::RandomRaster(rng, width, height, false);
        Raster expected = source;
        detail::ThinningScalar(expected.data(), width, height);
        ASSERT_EQ(tb::Thinning(source.data(), width, height, scratch), 1);
        ASSERT_EQ(source, expected) << width << "x" << height << " trial " << trial;
    }
}

TEST(Thinning, FrameStaysAndNeighboursReadAsDefined)
{
    // A fully set raster: the frame is never removed; the first row and
    // column count as background for their neighbours, the last ones as
    // they are.
    for (const auto& [width, height] : {std::pair{9, 7}, std::pair{70, 66}}) {
        const Raster source(static_cast<std::size_t>(width) * height, 200);
        Raster expected = source;
        detail::ThinningScalar(expected.data(), width, height);
        const Raster got = Thin(source, width, height);
        EXPECT_EQ(got, expected);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Checked separately, since the comparison above would also pass if both versions
                // removed the frame.
                if (x == 0 || y == 0 || x == width - 1 || y == height - 1) {
                    EXPECT_EQ(got[y * width + x], 200);
                }
            }
        }
    }
}

TEST(Thinning, SmallAndBadArguments)
{
    // With a side below 3 there is no inner pixel, so the call succeeds and changes nothing.
    for (const auto& [width, height] : {std::pair{4, 1}, std::pair{4, 2}, std::pair{2, 4}}) {
        const Raster source(static_cast<std::size_t>(width) * height, 255);
        EXPECT_EQ(Thin(source, width, height), source);
    }
    Raster r(9, 255);
    EXPECT_EQ(tb::Thinning(nullptr, 3, 3), 0);
    EXPECT_EQ(tb::Thinning(r.data(), -3, 3), 0);
    EXPECT_EQ(tb::Thinning(r.data(), 3, -3), 0);
    // The product is 2^32, too large for a 32-bit int, and has to be refused before the nine-byte
    // buffer is touched. A width of 0, by contrast, is an empty raster and succeeds.
    EXPECT_EQ(tb::Thinning(r.data(), 1 << 16, 1 << 16), 0);
    EXPECT_EQ(tb::Thinning(r.data(), 0, 3), 1);
    EXPECT_EQ(r, Raster(9, 255));
}

}  // namespace
