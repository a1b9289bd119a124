/*
 * Tests four filters over 3x3 neighbourhoods: average, erode, dilate and Sobel. Each has an entry
 * point, which checks its arguments and sets the one-pixel frame, and kernels that fill only the
 * interior. Small drawn images fix the arithmetic; random rasters then tie the vector kernels to
 * the scalar one, and the entry to the scalar kernel plus its frame rule. The table from Ops()
 * drives the comparisons, so an operation added there is covered by them.
 */
#include "edgetriangle/toolbox/NeighbourhoodOps.h"

#include <gtest/gtest.h>

#include "RasterTestSupport.h"

namespace tb = edgetriangle::toolbox;
namespace detail = edgetriangle::toolbox::detail;
using rastertest::Raster;

namespace {

using Entry = int (*)(const unsigned char*, unsigned char*, int, int);

// One filter with everything the shared tests need. The entry returns a status and writes the
// frame; the kernels take the same sizes but leave the frame alone.
struct Op {
    const char* name;
    Entry entry;
    detail::NeighbourhoodKernel scalar;
    std::vector<rastertest::Variant<detail::NeighbourhoodKernel>> vectors;
    // Only the average copies its frame from the source; the other three set it to 0.
    bool copiesFrame;  // else the frame is 0
};

std::vector<Op> Ops()
{
    return {{"average", tb::Average, detail::AverageScalar, RASTER_VECTOR_VARIANTS(Average), true},
            {"erode", tb::Erode, detail::ErodeScalar, RASTER_VECTOR_VARIANTS(Erode), false},
            {"dilate", tb::Dilate, detail::DilateScalar, RASTER_VECTOR_VARIANTS(Dilate), false},
            {"sobel", tb::SobelEdge, detail::SobelEdgeScalar, RASTER_VECTOR_VARIANTS(SobelEdge),
             false}};
}

Raster Constant(int width, int height, unsigned char value)
{
    // Parentheses matter here: braces would build a raster of two elements instead of width *
    // height.
    return Raster(static_cast<std::size_t>(width) * height, value);
}

Raster Apply(Entry entry, const Raster& source, int width, int height)
{
    // The output starts at 77, so a pixel the entry failed to write does not pass for a 0 or a
    // copied level.
    Raster out(source.size(), 77);
    EXPECT_EQ(entry(source.data(), out.data(), width, height), 1);
    return out;
}

bool IsFrame(int x, int y, int width, int height)
{
    // When a side is 1 or 2, this holds for every pixel.
    return x == 0 || y == 0 || x == width - 1 || y == height - 1;
}

TEST(NeighbourhoodOps, AverageDividesByEightAndLimits)
{
    // All nine pixels are summed but divided by eight: 900 / 8 gives 112, and 2070 / 8 gives 258,
    // which is limited to 255. The frame keeps the source level.
    for (const auto& [level, expected] : {std::pair{100, 112}, std::pair{230, 255}}) {
        const Raster source = Constant(9, 6, static_cast<unsigned char>(level));
        const Raster out = Apply(tb::Average, source, 9, 6);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 9; ++x)
                EXPECT_EQ(out[y * 9 + x], IsFrame(x, y, 9, 6) ? level : expected)
                    << level << " at " << x << "," << y;
    }
}

TEST(NeighbourhoodOps, ErodeShrinksBlockAndClearsFrame)
{
    Raster source = Constant(10, 10, 0);
    // The block covers 3 to 6 in both directions. Its outer ring has dark neighbours, so only 4 to
    // 5 survives.
    for (int y = 3; y <= 6; ++y)
        for (int x = 3; x <= 6; ++x) source[y * 10 + x] = 255;
    Raster out = Apply(tb::Erode, source, 10, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(out[y * 10 + x], (x >= 4 && x <= 5 && y >= 4 && y <= 5) ? 255 : 0);

    // A block in the corner keeps only pixels whose whole neighbourhood is
    // inside it, and none on the frame.
    source = Constant(10, 10, 0);
    // Pixel (1, 1) has its neighbourhood 0 to 2 inside the block and stays. Column and row 3 touch
    // darkness at 4, and column and row 0 are frame, so 1 to 2 is left.
    for (int y = 0; y <= 3; ++y)
        for (int x = 0; x <= 3; ++x) source[y * 10 + x] = 255;
    out = Apply(tb::Erode, source, 10, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(out[y * 10 + x], (x >= 1 && x <= 2 && y >= 1 && y <= 2) ? 255 : 0);
}

TEST(NeighbourhoodOps, DilateGrowsPixelButNotFrame)
{
    Raster source = Constant(10, 10, 0);
    source[4 * 10 + 4] = 255;
    Raster out = Apply(tb::Dilate, source, 10, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(out[y * 10 + x], (x >= 3 && x <= 5 && y >= 3 && y <= 5) ? 255 : 0);

    source = Constant(10, 10, 0);
    // The bright pixel sits on the left frame. It still spreads into column 1, rows 3 to 5, while
    // its own place in the output becomes 0.
    source[4 * 10 + 0] = 255;
    out = Apply(tb::Dilate, source, 10, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(out[y * 10 + x], (x == 1 && y >= 3 && y <= 5) ? 255 : 0);
}

TEST(NeighbourhoodOps, SobelOfVerticalStep)
{
    // Only columns 4 and 5 have a window that straddles the step. The weights 1, 2, 1 give 4 x 40
    // = 160 and the expected 80 is half of that; for 200 the half is 400, limited to 255.
    for (const auto& [bright, expected] : {std::pair{40, 80}, std::pair{200, 255}}) {
        Raster source = Constant(10, 6, 0);
        for (int y = 0; y < 6; ++y)
            for (int x = 5; x < 10; ++x) source[y * 10 + x] = static_cast<unsigned char>(bright);
        const Raster out = Apply(tb::SobelEdge, source, 10, 6);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 10; ++x)
                EXPECT_EQ(out[y * 10 + x],
                          (!IsFrame(x, y, 10, 6) && (x == 4 || x == 5)) ? expected : 0)
                    << bright << " at " << x << "," << y;
    }
}

// Every vector kernel writes what the scalar kernel writes, and nothing on
// the frame, over widths that leave every tail of a 16- and 32-pixel block,
// short and long rows.
TEST(NeighbourhoodOps, VectorKernelsEqualScalar)
{
    std::mt19937 rng(7);
    std::vector<int> widths;
    // Widths 3 to 100 give interior rows of 1 to 98 pixels, so each remainder after 16- and
    // 32-pixel blocks occurs, including rows shorter than one block.
    for (int width = 3; width <= 100; ++width) widths.push_back(width);
    for (int width : {127, 128, 129, 130, 159, 160, 161, 191, 223, 256, 257, 290})
        widths.push_back(width);
    const int heights[] = {3, 4, 7, 33};
    for (const Op& op : Ops()) {
        for (int width : widths) {
            for (int height : heights) {
                for (bool binary : {false, true}) {
                    const Raster source = rastertest::RandomRaster(rng, width, height, binary);
                    // Both outputs start with the same filler and are compared whole, so a vector
                    // kernel that strays onto the frame differs from the scalar result.
                    Raster expected(source.size(), 0xCD);
                    op.scalar(source.data(), expected.data(), width, height);
                    for (const auto& v : op.vectors) {
                        Raster got(source.size(), 0xCD);
                        v.kernel(source.data(), got.data(), width, height);
                        ASSERT_EQ(got, expected) << op.name << " " << v.name << " " << width << "x"
                                                 << height << (binary ? " binary" : "");
                    }
                }
            }
        }
    }
}

// The entry: the interior from the kernel, the frame from the frame rule.
TEST(NeighbourhoodOps, EntryAppliesFrameRule)
{
    std::mt19937 rng(11);
    for (const Op& op : Ops()) {
        for (const auto& [width, height] : {std::pair{67, 5}, std::pair{3, 3}, std::pair{130, 9}}) {
            const Raster source = rastertest::RandomRaster(rng, width, height, false);
            // The frame of this buffer is never used as an expectation; the check below takes
            // frame values from the frame rule.
            Raster interior(source.size(), 0);
            op.scalar(source.data(), interior.data(), width, height);
            const Raster out = Apply(op.entry, source, width, height);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const int i = y * width + x;
                    const int frame = op.copiesFrame ? source[i] : 0;
                    ASSERT_EQ(out[i], IsFrame(x, y, width, height) ? frame : interior[i])
                        << op.name << " " << width << "x" << height << " at " << x << "," << y;
                }
        }
    }
}

// Rasters without interior get the frame rule alone, touching no byte
// outside the raster (the sanitizer build checks the exact-size buffers).
TEST(NeighbourhoodOps, SizesBelowThreeGetFrameOnly)
{
    std::mt19937 rng(3);
    for (const Op& op : Ops()) {
        for (const auto& [width, height] : {std::pair{4, 1}, std::pair{4, 2}, std::pair{1, 4},
                                            std::pair{2, 2}, std::pair{1, 1}, std::pair{2, 5}}) {
            // Source and output hold exactly width * height bytes, so a kernel run without an
            // interior would step outside them.
            const Raster source = rastertest::RandomRaster(rng, width, height, false);
            const Raster out = Apply(op.entry, source, width, height);
            EXPECT_EQ(out, op.copiesFrame ? source : Constant(width, height, 0))
                << op.name << " " << width << "x" << height;
        }
        // A zero side counts as success with nothing to do. Passing one byte as both source and
        // destination shows that it is not written.
        unsigned char byte = 9;
        EXPECT_EQ(op.entry(&byte, &byte, 0, 5), 1) << op.name;
        EXPECT_EQ(op.entry(&byte, &byte, 5, 0), 1) << op.name;
        EXPECT_EQ(byte, 9) << op.name;
    }
}

TEST(NeighbourhoodOps, BadArgumentsWriteNothing)
{
    Raster source(16, 200);
    for (const Op& op : Ops()) {
        // One output serves all the refused calls and is checked once at the end, so a write by
        // any of them shows.
        Raster out(16, 5);
        EXPECT_EQ(op.entry(nullptr, out.data(), 4, 4), 0) << op.name;
        EXPECT_EQ(op.entry(source.data(), nullptr, 4, 4), 0) << op.name;
        EXPECT_EQ(op.entry(source.data(), out.data(), -4, 4), 0) << op.name;
        EXPECT_EQ(op.entry(source.data(), out.data(), 4, -1), 0) << op.name;
        // 65536 * 65536 is 2^32, which wraps to 0 in 32 bits and could pass for an empty raster;
        // it must be refused instead.
        EXPECT_EQ(op.entry(source.data(), out.data(), 65536, 65536), 0) << op.name;
        EXPECT_EQ(out, Raster(16, 5)) << op.name;
    }
}

}  // namespace
