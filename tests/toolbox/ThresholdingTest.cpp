/*
 * Checks an in-place threshold that turns pixels strictly above the limit into 255 and the others
 * into 0. The public call takes any int as the limit, while the kernels take a byte. The scalar
 * kernel is first held against the plain comparison and then serves as the reference for the
 * vector ones.
 */
#include "edgetriangle/toolbox/Thresholding.h"

#include <gtest/gtest.h>

#include "RasterTestSupport.h"

namespace tb = edgetriangle::toolbox;
namespace detail = edgetriangle::toolbox::detail;
using rastertest::Raster;

namespace {

TEST(Thresholding, StrictlyAboveBecomes255)
{
    struct Case {
        int threshold;
        Raster expected;  // for the pixels 0, 1, 100, 101, 254, 255
    };
    // Limits outside 0..255 must not be cut to a byte: 1000 would turn into 232 and still set 254
    // and 255, and -1 would turn into 255 and clear everything.
    const Case cases[] = {
        {100, {0, 0, 0, 255, 255, 255}},
        {0, {0, 255, 255, 255, 255, 255}},
        {254, {0, 0, 0, 0, 0, 255}},
        {255, {0, 0, 0, 0, 0, 0}},
        {1000, {0, 0, 0, 0, 0, 0}},
        {-1, {255, 255, 255, 255, 255, 255}},
        {-2147483647 - 1, {255, 255, 255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        Raster r = {0, 1, 100, 101, 254, 255};
        ASSERT_EQ(tb::Thresholding(r.data(), 2, 3, c.threshold), 1);
        EXPECT_EQ(r, c.expected) << c.threshold;
    }
}

TEST(Thresholding, VectorKernelsEqualScalar)
{
    std::mt19937 rng(29);
    const auto vectors = RASTER_VECTOR_VARIANTS(Thresholding);
    std::vector<std::size_t> counts;
    for (std::size_t count = 0; count <= 150; ++count) counts.push_back(count);
    for (std::size_t count : {255, 256, 257, 300, 1000, 1031}) counts.push_back(count);
    for (std::size_t count : counts) {
        // Offset 7 shifts the start off its alignment, and the seven bytes in front must stay as
        // they were.
        for (std::size_t offset : {0, 7}) {
            // SSE2 and AVX2 compare bytes as signed, so 127 and 128 test both sides of the sign
            // change.
            for (int threshold : {0, 1, 100, 127, 128, 200, 254}) {
                const Raster source =
                    rastertest::RandomRaster(rng, static_cast<int>(count + offset), 1, false);
                Raster expected = source;
                detail::ThresholdingScalar(expected.data() + offset, count,
                                           static_cast<unsigned char>(threshold));
                for (std::size_t i = 0; i < count + offset; ++i)
                    ASSERT_EQ(expected[i],
                              i < offset ? source[i] : (source[i] > threshold ? 255 : 0));
                for (const auto& v : vectors) {
                    Raster got = source;
                    v.kernel(got.data() + offset, count, static_cast<unsigned char>(threshold));
                    ASSERT_EQ(got, expected)
                        << v.name << " " << count << "+" << offset << " " << threshold;
                }
            }
        }
    }
}

TEST(Thresholding, EmptySucceedsBadArgumentsFail)
{
    // The value 150 exceeds each limit used below, so any pixel processed by mistake would become
    // 255.
    Raster r(4, 150);
    EXPECT_EQ(tb::Thresholding(r.data(), 0, 4, 100), 1);
    EXPECT_EQ(tb::Thresholding(nullptr, 2, 2, 100), 0);
    EXPECT_EQ(tb::Thresholding(r.data(), -2, 2, 100), 0);
    EXPECT_EQ(tb::Thresholding(r.data(), 2, -2, -1), 0);
    EXPECT_EQ(tb::Thresholding(r.data(), 1 << 16, 1 << 16, 100), 0);
    EXPECT_EQ(r, Raster(4, 150));
}

}  // namespace
