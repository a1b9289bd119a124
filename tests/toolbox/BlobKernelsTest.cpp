// The blob analysis's vector raster passes against their scalar reference.

#include "edgetriangle/toolbox/BlobKernels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace detail = edgetriangle::toolbox::detail;

#if defined(__x86_64__)

namespace {

// Pixels around the 200/201 edge and anything else, at an odd start.
std::vector<unsigned char> Pixels(std::mt19937& rng, std::size_t count)
{
    const unsigned char edge[] = {0, 199, 200, 201, 202, 255, 127, 128};
    std::vector<unsigned char> px(count + 3);
    for (auto& v : px) v = rng() % 2 ? edge[rng() % 8] : static_cast<unsigned char>(rng());
    return px;
}

std::vector<std::size_t> Counts()
{
    std::vector<std::size_t> counts;
    for (std::size_t c = 0; c <= 200; ++c) counts.push_back(c);
    for (std::size_t c : {255, 256, 257, 1000, 2047, 2048, 2049}) counts.push_back(c);
    return counts;
}

}  // namespace

TEST(BlobKernels, PackForegroundSse2EqualsScalar)
{
    std::mt19937 rng(7);
    for (std::size_t count : Counts()) {
        const std::vector<unsigned char> px = Pixels(rng, count);
        const std::size_t words = (count + 63) / 64;
        // One word past the end shows nothing is written there.
        std::vector<std::uint64_t> expected(words + 1, 0x5a5a5a5a5a5a5a5aull), got = expected;
        detail::PackForegroundScalar(px.data() + 3, count, expected.data());
        detail::PackForegroundSse2(px.data() + 3, count, got.data());
        ASSERT_EQ(got, expected) << count;
        for (std::size_t i = 0; i < count; ++i) {
            ASSERT_EQ(expected[i / 64] >> (i % 64) & 1, px[3 + i] > 200 ? 1u : 0u) << count << " " << i;
        }
        if (count % 64 != 0) {
            EXPECT_EQ(expected[words - 1] >> (count % 64), 0u) << count;
        }
        EXPECT_EQ(expected[words], 0x5a5a5a5a5a5a5a5aull);
    }
}

TEST(BlobKernels, MarkForegroundSse2EqualsScalar)
{
    std::mt19937 rng(11);
    for (std::size_t count : Counts()) {
        const std::vector<unsigned char> px = Pixels(rng, count);
        std::vector<unsigned char> expected = px, got = px;
        detail::MarkForegroundScalar(expected.data() + 3, count);
        detail::MarkForegroundSse2(got.data() + 3, count);
        ASSERT_EQ(got, expected) << count;
        for (std::size_t i = 0; i < px.size(); ++i) {
            ASSERT_EQ(expected[i], i >= 3 && i < 3 + count && px[i] > 200 ? 128 : px[i]) << count << " " << i;
        }
    }
}

#endif
