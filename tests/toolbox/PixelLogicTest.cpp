/*
 * Tests the bytewise OR, AND and XOR of two rasters. A small table fixes the results of the entry
 * points, which take a width and height and check their arguments. The kernels take a plain byte
 * count; the scalar and vector ones are compared with a one-byte reference function, with the
 * output in a separate buffer and, for the vector ones, also written over either source. The table
 * from Ops() feeds both the kernel comparison and the argument test.
 */
#include "edgetriangle/toolbox/PixelLogic.h"

#include <gtest/gtest.h>

#include "RasterTestSupport.h"

namespace tb = edgetriangle::toolbox;
namespace detail = edgetriangle::toolbox::detail;
using rastertest::Raster;

namespace {

using Entry = int (*)(const unsigned char*, const unsigned char*, unsigned char*, int, int);

// One operation with its entry, its kernels and bit, which works out a single byte independently
// of them.
struct Op {
    const char* name;
    Entry entry;
    detail::LogicKernel scalar;
    std::vector<rastertest::Variant<detail::LogicKernel>> vectors;
    unsigned char (*bit)(unsigned char, unsigned char);
};

std::vector<Op> Ops()
{
    // The lambdas capture nothing, so they convert to plain function pointers. The operators
    // promote to int, hence the cast back to a byte.
    return {{"or", tb::LogicOr, detail::LogicOrScalar, RASTER_VECTOR_VARIANTS(LogicOr),
             [](unsigned char a, unsigned char b) { return static_cast<unsigned char>(a | b); }},
            {"and", tb::LogicAnd, detail::LogicAndScalar, RASTER_VECTOR_VARIANTS(LogicAnd),
             [](unsigned char a, unsigned char b) { return static_cast<unsigned char>(a & b); }},
            {"xor", tb::LogicXor, detail::LogicXorScalar, RASTER_VECTOR_VARIANTS(LogicXor),
             [](unsigned char a, unsigned char b) { return static_cast<unsigned char>(a ^ b); }}};
}

TEST(PixelLogic, BitwiseOverWholeBuffer)
{
    // Third column as an example: 0xF0 and 0x3C give 0xFC for OR, 0x30 for AND and 0xCC for XOR.
    const Raster a = {0x00, 0xFF, 0xF0, 0x0F, 0xAA, 0x55};
    const Raster b = {0xFF, 0xFF, 0x3C, 0x3C, 0x55, 0x55};
    struct Case {
        Entry entry;
        Raster expected;
    };
    const Case cases[] = {{tb::LogicOr, {0xFF, 0xFF, 0xFC, 0x3F, 0xFF, 0x55}},
                          {tb::LogicAnd, {0x00, 0xFF, 0x30, 0x0C, 0x00, 0x55}},
                          {tb::LogicXor, {0xFF, 0x00, 0xCC, 0x33, 0xFF, 0x00}}};
    for (const Case& c : cases) {
        Raster out(6, 7);
        // 3 x 2 covers all six bytes, and each is combined; there is no frame rule here.
        ASSERT_EQ(c.entry(a.data(), b.data(), out.data(), 3, 2), 1);
        EXPECT_EQ(out, c.expected);
    }
}

// Every vector kernel equals the scalar one for every tail length, and
// each may write into either of its sources.
TEST(PixelLogic, VectorKernelsEqualScalarAlsoInPlace)
{
    std::mt19937 rng(23);
    std::vector<std::size_t> counts;
    // Starts at 0, so a kernel must also cope with having no byte to process.
    for (std::size_t count = 0; count <= 200; ++count) counts.push_back(count);
    for (std::size_t count : {255, 256, 257, 300, 1000, 1031}) counts.push_back(count);
    for (const Op& op : Ops()) {
        for (std::size_t count : counts) {
            // Offsets move the start against every block boundary.
            for (std::size_t offset : {0, 5, 19}) {
                // The sources are longer by the offset, so count bytes remain after the start is
                // moved.
                const Raster a =
                    rastertest::RandomRaster(rng, static_cast<int>(count + offset), 1, false);
                const Raster b =
                    rastertest::RandomRaster(rng, static_cast<int>(count + offset), 1, false);
                Raster expected(count);
                for (std::size_t i = 0; i < count; ++i)
                    expected[i] = op.bit(a[offset + i], b[offset + i]);
                Raster scalar(count);
                op.scalar(a.data() + offset, b.data() + offset, scalar.data(), count);
                // The scalar kernel is checked against bit first, and the vector kernels below are
                // held to that same reference rather than to the scalar output.
                ASSERT_EQ(scalar, expected) << op.name << " scalar " << count;
                for (const auto& v : op.vectors) {
                    // The output is shifted by the same offset, so its start moves along with the
                    // sources.
                    Raster out(count + offset);
                    v.kernel(a.data() + offset, b.data() + offset, out.data() + offset, count);
                    ASSERT_EQ(Raster(out.begin() + offset, out.end()), expected)
                        << op.name << " " << v.name << " " << count << "+" << offset;
                    // The kernel overwrites this source, so it works on a copy; a itself is needed
                    // again for the next variant.
                    Raster first = a;
                    v.kernel(first.data() + offset, b.data() + offset, first.data() + offset,
                             count);
                    ASSERT_EQ(Raster(first.begin() + offset, first.end()), expected)
                        << op.name << " " << v.name << " into first " << count << "+" << offset;
                    // The same with the second source as the destination: each block must be read
                    // from both inputs before it is stored.
                    Raster second = b;
                    v.kernel(a.data() + offset, second.data() + offset, second.data() + offset,
                             count);
                    ASSERT_EQ(Raster(second.begin() + offset, second.end()), expected)
                        << op.name << " " << v.name << " into second " << count << "+" << offset;
                }
            }
        }
    }
}

TEST(PixelLogic, EmptySucceedsBadArgumentsFail)
{
    Raster a(8, 1), b(8, 2);
    for (const Op& op : Ops()) {
        Raster out(8, 9);
        // An empty raster succeeds whichever side is 0, and out must keep its filler.
        EXPECT_EQ(op.entry(a.data(), b.data(), out.data(), 0, 5), 1) << op.name;
        EXPECT_EQ(op.entry(a.data(), b.data(), out.data(), 8, 0), 1) << op.name;
        EXPECT_EQ(op.entry(nullptr, b.data(), out.data(), 2, 2), 0) << op.name;
        EXPECT_EQ(op.entry(a.data(), nullptr, out.data(), 2, 2), 0) << op.name;
        EXPECT_EQ(op.entry(a.data(), b.data(), nullptr, 2, 2), 0) << op.name;
        EXPECT_EQ(op.entry(a.data(), b.data(), out.data(), -2, 2), 0) << op.name;
        EXPECT_EQ(op.entry(a.data(), b.data(), out.data(), 2, -2), 0) << op.name;
        // The product is 2^32, which is 0 in 32 bits; it must fail and not be taken for the empty
        // case above.
        EXPECT_EQ(op.entry(a.data(), b.data(), out.data(), 1 << 16, 1 << 16), 0) << op.name;
        // Checked after all the calls, so neither the empty nor the refused ones may have written
        // to out.
        EXPECT_EQ(out, Raster(8, 9)) << op.name;
    }
}

}  // namespace
