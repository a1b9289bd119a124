// A match cache changes the work, never the result: the same template on
// searches of changing sizes, strategies and frame limits gives exactly
// what an uncached search gives.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "edgetriangle/imagelib/MatchingNcc.h"
#include "edgetriangle/imagelib/QelImageData.h"
#include "support/TexturedImage.h"

namespace il = edgetriangle::imagelib;

using edgetriangle::test_support::Cut;
using edgetriangle::test_support::Texture;

namespace {

il::Raster8 View(const CQelImageData& img, int x = 0, int y = 0, int w = -1, int h = -1)
{
    return il::Raster8{img.GetImageBuffer() + y * img.GetWidthStep() + x, img.GetWidthStep(),
                       w < 0 ? img.GetWidth() - x : w, h < 0 ? img.GetHeight() - y : h};
}

void ExpectSame(const il::MatchBest& a, const il::MatchBest& b, const char* what)
{
    EXPECT_EQ(a.x, b.x) << what;
    EXPECT_EQ(a.y, b.y) << what;
    EXPECT_EQ(a.score, b.score) << what;  // bit for bit
}

}  // namespace

TEST(MatchCache, GivesTheUncachedResultOnEverySearchOfOneTemplate)
{
    struct Case {
        int sw, sh, tw, th;
        unsigned seed;
    };
    const il::MatchStrategy strategies[] = {il::MatchStrategy::Automatic, il::MatchStrategy::Direct,
                                            il::MatchStrategy::Fft};
    for (const Case k : {Case{97, 61, 13, 9, 1}, Case{64, 64, 31, 17, 2}, Case{150, 41, 40, 40, 3},
                         Case{37, 29, 1, 29, 4}, Case{203, 157, 64, 48, 5}}) {
        const CQelImageData s = Texture(k.sw, k.sh, k.seed);
        // A noisy cut of the search, so that the best score is high but not 1.
        CQelImageData t = Cut(s, (k.sw - k.tw) / 3, (k.sh - k.th) / 4, k.tw, k.th);
        std::mt19937 rng(k.seed);
        for (int y = 0; y < k.th; ++y)
            for (int x = 0; x < k.tw; ++x) {
                int v = 0;
                t.GetPixelValue(x, y, 0, v);
                t.SetPixelValue(x, y, 0, v + static_cast<int>(rng() % 9) - 4);
            }
        il::MatchCache cache;
        // Windows of changing size and place, the whole search twice, tiled
        // and untiled frames: the cache keeps spectra of several frames.
        std::uniform_int_distribution<int> extra(0, 20);
        for (int round = 0; round < 12; ++round) {
            const int w = std::min(k.sw, k.tw + extra(rng)), h = std::min(k.sh, k.th + extra(rng));
            const int x = static_cast<int>(rng() % (k.sw - w + 1)), y = static_cast<int>(rng() % (k.sh - h + 1));
            const il::Raster8 area = round % 3 == 0 ? View(s) : View(s, x, y, w, h);
            const il::MatchOptions options{strategies[round % 3], round % 4 == 1 ? std::int64_t{256} : std::int64_t{1} << 21};
            il::MatchBest plain{-1, -1, -9}, cached{-2, -2, -8};
            ASSERT_TRUE(il::MatchNcc(area, View(t), plain, options));
            ASSERT_TRUE(il::MatchNcc(area, View(t), cached, options, cache));
            ExpectSame(cached, plain, "round");
        }
        // Cleared, the cache serves another template.
        cache.Clear();
        const CQelImageData other = Texture(k.tw, k.th, k.seed + 50);
        il::MatchBest plain, cached;
        ASSERT_TRUE(il::MatchNcc(View(s), View(other), plain));
        ASSERT_TRUE(il::MatchNcc(View(s), View(other), cached, {}, cache));
        ExpectSame(cached, plain, "other template");
    }
}

TEST(MatchCache, RefusalsLeaveItUsableAndCopiesStartEmpty)
{
    const CQelImageData s = Texture(50, 40, 9);
    const CQelImageData t = Cut(s, 10, 10, 12, 8);
    il::MatchCache cache;
    il::MatchBest best{7, 7, 0.5};
    EXPECT_FALSE(il::MatchNcc(View(t), View(s), best, {}, cache));  // template larger than the search
    EXPECT_EQ(best.x, 7);
    il::MatchBest plain;
    ASSERT_TRUE(il::MatchNcc(View(s), View(t), plain));
    ASSERT_TRUE(il::MatchNcc(View(s), View(t), best, {}, cache));
    ExpectSame(best, plain, "after a refusal");
    il::MatchCache copy(cache);
    EXPECT_EQ(copy.State(), nullptr);
    copy = cache;
    EXPECT_EQ(copy.State(), nullptr);
    EXPECT_NE(cache.State(), nullptr);
}
