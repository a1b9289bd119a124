#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <random>
#include <vector>

#include "edgetriangle/imagelib/ImageProcess.h"
#include "edgetriangle/imagelib/MatchingKernels.h"
#include "edgetriangle/imagelib/MatchingNcc.h"
#include "edgetriangle/imagelib/QelImageData.h"
#include "support/TexturedImage.h"

namespace il = edgetriangle::imagelib;

using edgetriangle::test_support::Cut;
using edgetriangle::test_support::Texture;

namespace {

il::Raster8 View(const CQelImageData& img)
{
    return il::Raster8{img.GetImageBuffer(), img.GetWidthStep(), img.GetWidth(), img.GetHeight()};
}

int At(const CQelImageData& img, int x, int y)
{
    int v = 0;
    img.GetPixelValue(x, y, 0, v);
    return v;
}

// Pearson correlation straight from its definition.
double Pearson(const CQelImageData& s, const CQelImageData& t, int x, int y)
{
    const int w = t.GetWidth(), h = t.GetHeight();
    // Two passes: the means come first so that the second pass can sum products of deviations.
    // Extended precision leaves room for the 1e-12 tolerance used when scores are compared.
    long double mt = 0, ms = 0;
    for (int v = 0; v < h; ++v)
        for (int u = 0; u < w; ++u) {
            mt += At(t, u, v);
            ms += At(s, x + u, y + v);
        }
    mt /= w * h;
    ms /= w * h;
    long double st = 0, ss = 0, c = 0;
    for (int v = 0; v < h; ++v)
        for (int u = 0; u < w; ++u) {
            const long double a = At(t, u, v) - mt, b = At(s, x + u, y + v) - ms;
            st += a * a;
            ss += b * b;
            c += a * b;
        }
    // A flat patch or template has no deviation to divide by. It counts as score 0, which ranks
    // above negative correlations, and the library is held to the same rule.
    if (st == 0 || ss == 0) return 0.0;
    return static_cast<double>(c / std::sqrt(st * ss));
}

il::MatchBest Brute(const CQelImageData& s, const CQelImageData& t)
{
    // The start score of -2 lies below the correlation range of -1 to 1, so position (0, 0) is
    // always taken first. The strict comparison below then keeps the earliest position in raster
    // order when scores are equal.
    il::MatchBest best{0, 0, -2.0};
    for (int y = 0; y + t.GetHeight() <= s.GetHeight(); ++y)
        for (int x = 0; x + t.GetWidth() <= s.GetWidth(); ++x) {
            const double score = Pearson(s, t, x, y);
            if (score > best.score) best = il::MatchBest{x, y, score};
        }
    return best;
}

// Pearson correlation as exact integer sums: numerator n * sum(t s) -
// sum(t) sum(s) and patch spread n * sum(s^2) - sum(s)^2 (1 when flat,
// with numerator 0). Small inputs only: the comparison squares them.
struct ExactPearson {
    __int128 numerator = 0;
    // With numerator 0 and spread 1 a flat patch compares as score 0 and needs no special case in
    // ExactlyAbove.
    __int128 spread = 1;
};

ExactPearson ExactAt(const CQelImageData& s, const CQelImageData& t, int x, int y)
{
    const int w = t.GetWidth(), h = t.GetHeight();
    __int128 st = 0, ss = 0, qs = 0, qt = 0, c = 0;
    for (int v = 0; v < h; ++v)
        for (int u = 0; u < w; ++u) {
            const int a = At(t, u, v), b = At(s, x + u, y + v);
            st += a;
            qt += a * a;
            ss += b;
            qs += b * b;
            c += a * b;
        }
    const __int128 n = w * h;
    ExactPearson e;
    // The template's spread is tested here but not stored. It is the same factor for every patch
    // of one template, so it cannot change their order. Results from different templates must
    // therefore not be compared.
    if (n * qs - ss * ss == 0 || n * qt - st * st == 0) return e;
    e.numerator = n * c - st * ss;
    e.spread = n * qs - ss * ss;
    return e;
}

bool ExactlyAbove(const ExactPearson& a, const ExactPearson& b)
{
    // The sign has to be settled first, because the squares compared below lose it.
    const int sa = (a.numerator > 0) - (a.numerator < 0), sb = (b.numerator > 0) - (b.numerator < 0);
    if (sa != sb) return sa > sb;
    // Compares numerator / sqrt(spread) without roots or division by squaring and
    // cross-multiplying. For 3 over spread 9 against 2 over spread 1 this gives 9 * 1 = 9 and 4 *
    // 9 = 36, so the second is higher (1 against 2). For 48 x 48 patches of bytes a factor stays
    // below 9e10, so the triple product stays near 1e33 and fits in 128 bits.
    const __int128 l = a.numerator * a.numerator * b.spread, r = b.numerator * b.numerator * a.spread;
    // For negative scores the smaller magnitude is the higher score, so the test turns round. Two
    // zero scores give 0 < 0, which is false: neither is above the other.
    return sa > 0 ? l > r : l < r;
}

// The plain search over the area [left, right) x [top, bottom): the
// exactly best position, the first in raster order among exact ties.
il::MatchBest ExactBrute(const CQelImageData& s, const CQelImageData& t, int left, int top, int right,
                         int bottom)
{
    il::MatchBest best{left, top, 0.0};
    // Reads a whole patch at (left, top) before any bounds test, so callers must make sure that
    // the template fits the area.
    ExactPearson top1 = ExactAt(s, t, left, top);
    for (int y = top; y + t.GetHeight() <= bottom; ++y)
        for (int x = left; x + t.GetWidth() <= right; ++x) {
            const ExactPearson e = ExactAt(s, t, x, y);
            if (ExactlyAbove(e, top1)) {
                top1 = e;
                best = il::MatchBest{x, y, 0.0};
            }
        }
    // The search ranks by integers alone. The rounded score is worked out once, for the winner, so
    // rounding cannot influence which position is chosen.
    best.score = Pearson(s, t, best.x, best.y);
    return best;
}

CQelImageData Levels(int width, int height, std::mt19937& rng, int levels)
{
    std::uniform_int_distribution<int> value(0, levels - 1);
    CQelImageData img(width, height, QEL_DEPTH_8U, 1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) img.SetPixelValue(x, y, 0, value(rng));
    return img;
}

const il::MatchStrategy kStrategies[] = {il::MatchStrategy::Direct, il::MatchStrategy::Fft};

il::MatchBest Search(const CQelImageData& s, const CQelImageData& t, il::MatchStrategy strategy,
                  std::int64_t frameLimit = std::int64_t{1} << 21)
{
    // Impossible start values make a search that reports success without writing a result fail the
    // later comparisons.
    il::MatchBest best{-1, -1, -9.0};
    EXPECT_TRUE(il::MatchNcc(View(s), View(t), best, il::MatchOptions{strategy, frameLimit}));
    return best;
}

}  // namespace

TEST(ImageMatching, BothStrategiesFindTheBestPearsonScore)
{
    struct Case {
        int sw, sh, tw, th;
        unsigned seed;
    };
    // The template is noisy and from elsewhere, so the best score is well below 1.
    for (const Case k : {Case{40, 30, 7, 5, 1}, Case{33, 47, 12, 9, 2}, Case{61, 20, 1, 20, 3},
                         Case{25, 25, 25, 25, 4}, Case{70, 9, 13, 3, 5}}) {
        // The shapes include limits: the 1 x 20 template in the 61 x 20 image can move only
        // sideways, and the 25 x 25 pair has a single position.
        const CQelImageData s = Texture(k.sw, k.sh, k.seed);
        const CQelImageData t = Texture(k.tw, k.th, k.seed + 100, 1);
        const il::MatchBest expected = Brute(s, t);
        for (const il::MatchStrategy strategy : kStrategies) {
            const il::MatchBest got = Search(s, t, strategy);
            EXPECT_EQ(got.x, expected.x) << k.sw << "x" << k.sh;
            EXPECT_EQ(got.y, expected.y) << k.sw << "x" << k.sh;
            // The position must match exactly, but the score only to 1e-12, since the reference
            // and the library may round differently.
            EXPECT_NEAR(got.score, expected.score, 1e-12);
        }
    }
}

TEST(ImageMatching, FindsACutPatchAtScoreOne)
{
    const CQelImageData s = Texture(300, 200, 9);
    const CQelImageData t = Cut(s, 171, 62, 41, 30);
    for (const il::MatchStrategy strategy : kStrategies) {
        for (const std::int64_t frame : {std::int64_t{1} << 21, std::int64_t{6000}}) {
            // The patch covers columns 171 to 211 and rows 62 to 91, so it lies wholly inside the
            // 300 x 200 image. The small frame limit must lead to the same position and score as
            // the large one.
            const il::MatchBest got = Search(s, t, strategy, frame);
            EXPECT_EQ(got.x, 171);
            EXPECT_EQ(got.y, 62);
            EXPECT_DOUBLE_EQ(got.score, 1.0);
        }
    }
}

TEST(ImageMatching, TiledSearchAgreesWithWholeSearch)
{
    const CQelImageData s = Texture(157, 111, 21);
    const CQelImageData t = Texture(19, 14, 22, 1);
    const il::MatchBest whole = Search(s, t, il::MatchStrategy::Direct);
    for (const std::int64_t frame : {std::int64_t{2000}, std::int64_t{5000}, std::int64_t{20000}}) {
        const il::MatchBest tiled = Search(s, t, il::MatchStrategy::Fft, frame);
        EXPECT_EQ(tiled.x, whole.x) << frame;
        EXPECT_EQ(tiled.y, whole.y) << frame;
        // Scores are compared for equality, not nearness: the strategy and the way the work is
        // divided must not show even in the last bit.
        EXPECT_EQ(tiled.score, whole.score) << frame;
    }
}

TEST(ImageMatching, EqualScoresGoToTheFirstPositionInRasterOrder)
{
    // A 5 x 3 tile repeated: the template matches exactly at every period.
    const CQelImageData tile = Texture(5, 3, 31, 0);
    CQelImageData s(83, 64, QEL_DEPTH_8U, 1);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 83; ++x) s.SetPixelValue(x, y, 0, At(tile, x % 5, y % 3));
    // The cut starts at phase 22 % 5 = 2 and 7 % 3 = 1 of the tile, so the earliest exact match is
    // at (2, 1), not where the template was taken.
    const CQelImageData t = Cut(s, 22, 7, 10, 6);
    // A checkerboard scores 1 at half of all positions, far more than the
    // candidates the FFT search settles exactly.
    CQelImageData board(120, 90, QEL_DEPTH_8U, 1);
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x) board.SetPixelValue(x, y, 0, (x + y) % 2 ? 200 : 10);
    // The square starts where x + y = 49 is odd, on a 200. At (0, 0) the board starts on a 10 and
    // is the exact inverse, so the first match is (1, 0).
    const CQelImageData square = Cut(board, 31, 18, 8, 8);
    for (const il::MatchStrategy strategy : kStrategies) {
        for (const std::int64_t frame : {std::int64_t{1} << 21, std::int64_t{3000}}) {
            il::MatchBest got = Search(s, t, strategy, frame);
            EXPECT_EQ(got.x, 2);
            EXPECT_EQ(got.y, 1);
            EXPECT_DOUBLE_EQ(got.score, 1.0);
            got = Search(board, square, strategy, frame);
            EXPECT_EQ(got.x, 1);
            EXPECT_EQ(got.y, 0);
            EXPECT_DOUBLE_EQ(got.score, 1.0);
        }
    }
}

TEST(ImageMatching, FlatPatchesAndTemplatesScoreZero)
{
    // Flat everywhere except faint single steps: tiny but exact variances
    // that round-off must not turn into large scores.
    CQelImageData s(90, 70, QEL_DEPTH_8U, 1);
    s.ClearImage(120);
    // A patch holding just this step has a sum of squared deviations of 1 - 1/108 = 107/108 for
    // the 12 x 9 template. Its correlation can still be of ordinary size, so it may not be treated
    // as flat.
    s.SetPixelValue(50, 40, 0, 121);
    s.SetPixelValue(10, 60, 0, 119);
    const CQelImageData t = Texture(12, 9, 41, 1);
    const il::MatchBest expected = Brute(s, t);
    for (const il::MatchStrategy strategy : kStrategies) {
        const il::MatchBest got = Search(s, t, strategy);
        EXPECT_EQ(got.x, expected.x);
        EXPECT_EQ(got.y, expected.y);
        EXPECT_NEAR(got.score, expected.score, 1e-12);
    }

    CQelImageData flat(6, 4, QEL_DEPTH_8U, 1);
    flat.ClearImage(7);
    const CQelImageData big = Texture(30, 20, 42);
    for (const il::MatchStrategy strategy : kStrategies) {
        // With a flat template every position ties at 0, so the tie rule alone decides and gives
        // (0, 0).
        const il::MatchBest got = Search(big, flat, strategy);
        EXPECT_EQ(got.x, 0);
        EXPECT_EQ(got.y, 0);
        EXPECT_EQ(got.score, 0.0);
    }
    // A negatively correlated texture on a flat image: flat patches (0) win.
    CQelImageData dark(40, 40, QEL_DEPTH_8U, 1);
    dark.ClearImage(50);
    int x = 0, y = 0;
    double score = -5;
    ASSERT_EQ(CQelImageProcess::ImageMatching(&dark, &flat, x, y, score, 5), 1);
    EXPECT_EQ(score, 0.0);
}

TEST(ImageMatching, WindowPositionsAreRelativeToTheWindowAsPassed)
{
    const CQelImageData s0 = Texture(120, 90, 51);
    CQelImageData s = s0;
    // Cut from s0, so the exact original at (80, 50) stays the best match in the full image after
    // the weaker copy is drawn into s.
    CQelImageData t = Cut(s0, 80, 50, 16, 12);
    // A weaker copy of the template elsewhere, found only inside a window around it.
    for (int v = 0; v < 12; ++v)
        for (int u = 0; u < 16; ++u) s.SetPixelValue(10 + u, 5 + v, 0, At(t, u, v) / 2 + 60 + (u * v) % 3);

    int x = -1, y = -1;
    double score = 0;
    ASSERT_EQ(CQelImageProcess::ImageMatching(&s, &t, x, y, score, 5), 1);
    EXPECT_EQ(x, 80);
    EXPECT_EQ(y, 50);

    struct Case {
        CRect window;
        int x, y;
    };
    for (const Case k : {Case{CRect(0, 0, 40, 30), 10, 5}, Case{CRect(-7, -4, 35, 25), 17, 9},
                         Case{CRect(8, 3, 26, 17), 2, 2}, Case{CRect(70, 45, 500, 400), 10, 5},
                         Case{CRect(INT_MIN + 1, 40, 100, 70), -1, -1}}) {
        CRect window = k.window;
        // The window is passed as a modifiable object. This copy lets the test show that clipping
        // to the image does not leak back to the caller.
        const CRect passed = window;
        int ix = -1, iy = -1;
        double is = -3, dx = -1, dy = -1, ds = -3;
        // Positions count from the window's own corner, even when that lies outside the image: the
        // copy at (10, 5) seen from (-7, -4) is at (17, 9). The window from (8, 3) to (26, 17)
        // ends exactly where the copy ends, so its last possible position must be searched too.
        // From INT_MIN + 1 the match at x = 80 would be 80 + 2147483647, which overflows.
        const int ok = CQelImageProcess::ImageMatching(&s, &t, window, ix, iy, is, 5);
        const int okd = CQelImageProcess::ImageMatching(&s, &t, window, dx, dy, ds, 5, 0);
        EXPECT_EQ(window.left, passed.left);
        EXPECT_EQ(window.right, passed.right);
        if (k.x < 0) {  // the relative position does not fit an int
            EXPECT_EQ(ok, 0);
            EXPECT_EQ(okd, 0);
            continue;
        }
        ASSERT_EQ(ok, 1);
        ASSERT_EQ(okd, 1);
        EXPECT_EQ(ix, k.x) << k.window.left;
        EXPECT_EQ(iy, k.y) << k.window.top;
        // The overload with double outputs must give the same whole-pixel position and the same
        // score as the int one.
        EXPECT_EQ(dx, ix);
        EXPECT_EQ(dy, iy);
        EXPECT_EQ(ds, is);
    }
}

TEST(ImageMatching, FailuresLeaveEverythingUntouched)
{
    CQelImageData s = Texture(40, 30, 61);
    CQelImageData t = Cut(s, 5, 5, 10, 8);
    CQelImageData colour(40, 30, QEL_DEPTH_8U, 3);
    // At 16 x 8 this image has room for the 10 x 8 template, so only its depth can be the reason
    // for refusal.
    CQelImageData wide(16, 8, QEL_DEPTH_16S, 1);
    CQelImageData empty;
    CQelImageData* sp = &s;
    CQelImageData* tp = &t;
    struct Case {
        CQelImageData* search;
        CQelImageData* templ;
        CRect window;
        int method;
    };
    // Covers the whole image, so the cases that use it fail because of their images or method, not
    // their window.
    const CRect all(0, 0, 40, 30);
    for (const Case k : {Case{sp, tp, all, 4}, Case{sp, tp, all, 0}, Case{&colour, tp, all, 5},
                         Case{sp, &colour, all, 5}, Case{&wide, tp, all, 5}, Case{nullptr, tp, all, 5},
                         Case{sp, nullptr, all, 5}, Case{&empty, tp, all, 5}, Case{tp, sp, all, 5},
                         Case{sp, tp, CRect(0, 0, 9, 30), 5}, Case{sp, tp, CRect(-20, 25, 30, 60), 5},
                         Case{sp, tp, CRect(30, 20, 10, 5), 5}, Case{sp, tp, CRect(INT_MAX - 5, 0, INT_MAX, 30), 5},
                         Case{sp, tp, CRect(INT_MIN, INT_MIN, INT_MIN + 20, INT_MAX), 5}}) {
        // A case with its own window fails only because of that window. The overloads without a
        // window would succeed on the same images, so they are skipped for it.
        const bool windowOnly = k.window.right != 40 || k.window.left != 0;
        CRect window = k.window;
        int x = 123, y = 456;
        double score = 7.5, dx = 1.5, dy = 2.5;
        if (!windowOnly) {
            EXPECT_EQ(CQelImageProcess::ImageMatching(k.search, k.templ, x, y, score, k.method), 0);
            EXPECT_EQ(CQelImageProcess::ImageMatching(k.search, k.templ, dx, dy, score, k.method, 0), 0);
        }
        EXPECT_EQ(CQelImageProcess::ImageMatching(k.search, k.templ, window, x, y, score, k.method), 0);
        // The same output variables go through all the calls, so one check after the last call
        // catches a write by any of them.
        EXPECT_EQ(CQelImageProcess::ImageMatching(k.search, k.templ, window, dx, dy, score, k.method, 0), 0);
        EXPECT_EQ(x, 123);
        EXPECT_EQ(y, 456);
        EXPECT_EQ(score, 7.5);
        EXPECT_EQ(dx, 1.5);
        EXPECT_EQ(dy, 2.5);
        EXPECT_EQ(window.left, k.window.left);
        EXPECT_EQ(window.bottom, k.window.bottom);
    }
}

TEST(ImageMatching, RandomWindowsAgreeWithAnExactPlainSearch)
{
    // Few grey levels make many patches exact ties of one another, some at
    // different contrast (levels 0/1 against 0/2), whose rounded scores may
    // differ in the last place.
    std::mt19937 rng(97);
    std::uniform_int_distribution<int> pick(0, 1 << 20);
    for (int trial = 0; trial < 400; ++trial) {
        const int sw = 1 + pick(rng) % 36, sh = 1 + pick(rng) % 30;
        // Every third trial uses the full grey range; the others use 2 to 5 levels.
        const int levels = trial % 3 == 0 ? 256 : 2 + trial % 4;
        const CQelImageData s = Levels(sw, sh, rng, levels);
        const int tw = 1 + pick(rng) % std::min(sw, 8), th = 1 + pick(rng) % std::min(sh, 8);
        // Odd trials cut the template from the image, which gives a perfect match unless the cut
        // is flat or falls outside the window. Even trials usually have none.
        const CQelImageData t = trial % 2 == 0 ? Levels(tw, th, rng, levels)
                                               : Cut(s, pick(rng) % (sw - tw + 1), pick(rng) % (sh - th + 1), tw, th);
        // Offsets run from 6 before the image to 5 past its end, and sizes from 0 to 7 more than
        // the image, so windows may be empty, partly outside or wholly outside.
        const int l = pick(rng) % (sw + 12) - 6, tp = pick(rng) % (sh + 12) - 6;
        CRect window(l, tp, l + pick(rng) % (sw + 8), tp + pick(rng) % (sh + 8));
        const CRect passed = window;
        const int cl = std::max(0, l), ct = std::max(0, tp);
        const int cr = std::min(sw, passed.right), cb = std::min(sh, passed.bottom);
        // A window beyond the image gives a negative extent here. Since the template is at least 1
        // x 1, this counts as not fitting.
        const bool fits = cr - cl >= tw && cb - ct >= th;

        int x = -99, y = -99;
        double score = -9, dx = -99, dy = -99, ds = -9;
        const int ok = CQelImageProcess::ImageMatching(const_cast<CQelImageData*>(&s),
                                                       const_cast<CQelImageData*>(&t), window, x, y, score, 5);
        const int okd = CQelImageProcess::ImageMatching(const_cast<CQelImageData*>(&s),
                                                        const_cast<CQelImageData*>(&t), window, dx, dy, ds, 5, 7);
        ASSERT_EQ(ok, fits ? 1 : 0) << trial;
        ASSERT_EQ(okd, ok) << trial;
        EXPECT_EQ(window.left, passed.left);
        EXPECT_EQ(window.top, passed.top);
        EXPECT_EQ(window.right, passed.right);
        EXPECT_EQ(window.bottom, passed.bottom);
        if (!fits) {
            EXPECT_EQ(x, -99);
            EXPECT_EQ(score, -9);
            EXPECT_EQ(dx, -99);
            continue;
        }
        const il::MatchBest expected = ExactBrute(s, t, cl, ct, cr, cb);
        // The reference works in image coordinates, so the unclipped corner is subtracted. With l
        // = -4 a match in column 3 is reported as 7, while the search of the clipped area further
        // down reports 3.
        EXPECT_EQ(x, expected.x - l) << trial;
        EXPECT_EQ(y, expected.y - tp) << trial;
        EXPECT_NEAR(score, expected.score, 1e-12) << trial;
        EXPECT_EQ(dx, x);
        EXPECT_EQ(dy, y);
        EXPECT_EQ(ds, score);

        // Both strategies, whole and tiled, on the clipped area.
        const CQelImageData area = Cut(s, cl, ct, cr - cl, cb - ct);
        for (const il::MatchStrategy strategy : kStrategies)
            for (const std::int64_t frame : {std::int64_t{1} << 21, std::int64_t{200}}) {
                const il::MatchBest got = Search(area, t, strategy, frame);
                EXPECT_EQ(got.x, expected.x - cl) << trial << " " << frame;
                EXPECT_EQ(got.y, expected.y - ct) << trial << " " << frame;
            }
    }
}

TEST(ImageMatching, EqualScoresAtDifferentContrastGoToTheFirstPosition)
{
    // The right copy is the left one at three times the contrast: the same
    // correlation, though its rounded score comes out one unit lower.
    const int t0[4] = {36, 54, 51, 48}, p[4] = {4, 16, 7, 31};
    CQelImageData t(2, 2, QEL_DEPTH_8U, 1);
    CQelImageData s(2, 5, QEL_DEPTH_8U, 1);
    s.ClearImage(0);
    // The stronger copy fills rows 0 and 1, the plain one rows 3 and 4. Their numerators are 1350
    // and 450 and their spreads 15876 and 1764, so both products in ExactlyAbove are equal and the
    // upper copy must win by order.
    for (int k = 0; k < 4; ++k) {
        t.SetPixelValue(k % 2, k / 2, 0, t0[k]);
        s.SetPixelValue(k % 2, k / 2, 0, 3 * p[k] + 7);
        s.SetPixelValue(k % 2, 3 + k / 2, 0, p[k]);
    }
    const il::MatchBest expected = ExactBrute(s, t, 0, 0, 2, 5);
    ASSERT_EQ(expected.y, 0);
    for (const il::MatchStrategy strategy : kStrategies) {
        const il::MatchBest got = Search(s, t, strategy);
        EXPECT_EQ(got.x, 0);
        EXPECT_EQ(got.y, 0);
    }
}

TEST(ImageMatching, ManyNearEqualMaximaKeepTheTrueBest)
{
    // 72 copies of a 48 x 48 template, each with one sample raised by 1 at
    // a sample near the template mean: their scores lie within round-off
    // of each other, more of them than the FFT search keeps in hand.
    const int n = 48, cols = 9, rows = 8;
    std::mt19937 rng(5);
    std::vector<int> tv(static_cast<std::size_t>(n) * n);
    // Values stop at 254 so that raising a sample by 1 still fits in a byte.
    for (auto& v : tv) v = static_cast<int>(rng() % 255);
    double mean = 0;
    for (const int v : tv) mean += v;
    mean /= n * n;
    std::vector<int> order(tv.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    const auto spread = [&](int i) { return (tv[i] - mean) * (tv[i] - mean); };
    // Orders the samples by distance from the mean, with the index as a tie-break so that the
    // order does not depend on the sort algorithm.
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return spread(a) != spread(b) ? spread(a) < spread(b) : a < b;
    });
    // Skips samples less than 5 levels from the mean. The 72 that follow are the next nearest, and
    // each copy raises a different one.
    std::size_t first = 0;
    while (spread(order[first]) < 25.0) ++first;
    CQelImageData t(n, n, QEL_DEPTH_8U, 1), s(n * cols, n * rows, QEL_DEPTH_8U, 1);
    for (int i = 0; i < n * n; ++i) t.SetPixelValue(i % n, i / n, 0, tv[i]);
    for (int k = 0; k < cols * rows; ++k) {
        const int cx = (k % cols) * n, cy = (k / cols) * n;
        const int raised = order[first + static_cast<std::size_t>(k)];
        for (int i = 0; i < n * n; ++i)
            s.SetPixelValue(cx + i % n, cy + i / n, 0, tv[i] + (i == raised ? 1 : 0));
    }
    const il::MatchBest direct = Search(s, t, il::MatchStrategy::Direct);
    // The best is one of the copies, and exactly the best of them.
    ASSERT_EQ(direct.x % n, 0);
    ASSERT_EQ(direct.y % n, 0);
    for (int k = 0; k < cols * rows; ++k) {
        const int cx = (k % cols) * n, cy = (k / cols) * n;
        if (cx == direct.x && cy == direct.y) continue;
        const ExactPearson other = ExactAt(s, t, cx, cy), best = ExactAt(s, t, direct.x, direct.y);
        EXPECT_FALSE(ExactlyAbove(other, best)) << k;
        // An exact tie is allowed only if the chosen copy comes first. Since cx is at most 384, y
        // * 10000 + x sorts in raster order.
        if (!ExactlyAbove(best, other)) {
            EXPECT_GT(cy * 10000 + cx, direct.y * 10000 + direct.x) << k;
        }
    }
    for (const std::int64_t frame : {std::int64_t{1} << 21, std::int64_t{30000}}) {
        const il::MatchBest fft = Search(s, t, il::MatchStrategy::Fft, frame);
        EXPECT_EQ(fft.x, direct.x) << frame;
        EXPECT_EQ(fft.y, direct.y) << frame;
        EXPECT_EQ(fft.score, direct.score) << frame;
    }
}

TEST(ImageMatching, ScoreRowKernelsEqualScalar)
{
#if defined(__x86_64__)
    std::mt19937 rng(72);
    std::uniform_real_distribution<double> value(-1e6, 1e6);
    // The counts fall on and beside multiples of 2 and 4, so both full vectors and leftover
    // elements are exercised, as well as an empty row.
    for (int count : {0, 1, 2, 3, 4, 5, 7, 8, 33}) {
        std::vector<double> c(static_cast<std::size_t>(count)), spread(c.size());
        for (int x = 0; x < count; ++x) {
            c[x] = value(rng);
            // Every third spread is 0, which mixes flat patches with ordinary ones inside one
            // vector.
            spread[x] = x % 3 == 0 ? 0.0 : std::fabs(value(rng)) * 1e6;
        }
        // One element more than count, preset to -7, shows a write past the end. Whole vectors are
        // compared, so the check covers both outputs.
        std::vector<double> s0(c.size() + 1, -7.0), m0 = s0, s1 = s0, m1 = s0;
        il::detail::ScoreRowScalar(c.data(), spread.data(), count, 123.25, 1e-9, s0.data(), m0.data());
        il::detail::ScoreRowSse2(c.data(), spread.data(), count, 123.25, 1e-9, s1.data(), m1.data());
        EXPECT_EQ(s0, s1) << count;
        EXPECT_EQ(m0, m1) << count;
        // SSE2 belongs to every x86-64 processor, but AVX2 does not, so it is called only where
        // the processor reports it.
        if (__builtin_cpu_supports("avx2")) {
            il::detail::ScoreRowAvx2(c.data(), spread.data(), count, 123.25, 1e-9, s1.data(), m1.data());
            EXPECT_EQ(s0, s1) << count;
            EXPECT_EQ(m0, m1) << count;
        }
        EXPECT_EQ(s0.back(), -7.0);
    }
#else
    GTEST_SKIP();
#endif
}

TEST(ImageMatching, DotKernelsEqualScalar)
{
#if defined(__x86_64__)
    std::mt19937 rng(71);
    std::uniform_int_distribution<int> value(0, 255);
    // Long runs cross the points where the vector lanes are emptied.
    for (int count : {0, 1, 15, 16, 17, 31, 32, 33, 100, 65536 + 7, 140000}) {
        // The extra byte keeps data() pointing at real storage when count is 0.
        std::vector<unsigned char> a(static_cast<std::size_t>(count) + 1), b(a.size());
        for (auto& v : a) v = static_cast<unsigned char>(value(rng));
        for (auto& v : b) v = static_cast<unsigned char>(count > 1000 ? 255 : value(rng));
        // All bytes at 255 give the largest products, 65025 each. Over 140000 elements they sum to
        // 9103500000, more than 32 bits hold, so a lane emptied too late would show.
        if (count > 1000) std::fill(a.begin(), a.end(), 255);
        const std::int64_t expected = il::detail::DotScalar(a.data(), b.data(), count);
        EXPECT_EQ(il::detail::DotSse2(a.data(), b.data(), count), expected) << count;
        if (__builtin_cpu_supports("avx2")) {
            EXPECT_EQ(il::detail::DotAvx2(a.data(), b.data(), count), expected) << count;
        }
    }
#else
    GTEST_SKIP();
#endif
}

TEST(ImageMatching, EverySettleLimitGivesTheExactBest)
{
    // The single-precision search leaves open positions that round-off
    // cannot order; whether exact sums or the double search settle them,
    // the best is the exact one. Few grey levels make many exact ties,
    // a large template makes the single-precision bound wide.
    struct Case {
        int sw, sh, tw, th, levels;
        bool cut;
    };
    std::mt19937 rng(41);
    for (const Case k : {Case{200, 150, 120, 90, 256, true}, Case{200, 150, 120, 90, 3, false},
                         Case{97, 61, 31, 17, 2, true}, Case{130, 110, 100, 80, 256, false},
                         Case{64, 64, 16, 16, 256, true}}) {
        const CQelImageData s = k.levels == 256 ? Texture(k.sw, k.sh, 11, 6) : Levels(k.sw, k.sh, rng, k.levels);
        const CQelImageData t = k.cut ? Cut(s, (k.sw - k.tw) / 3, (k.sh - k.th) / 2, k.tw, k.th)
                                      : Levels(k.tw, k.th, rng, k.levels == 256 ? 256 : k.levels);
        const il::MatchBest direct = Search(s, t, il::MatchStrategy::Direct);
        for (const std::int64_t limit : {std::int64_t{-1}, std::int64_t{0}, std::int64_t{1}, std::int64_t{1} << 40})
            for (const std::int64_t frame : {std::int64_t{1} << 21, std::int64_t{4096}}) {
                il::MatchBest got{-1, -1, -9.0};
                il::MatchOptions options{il::MatchStrategy::Fft, frame};
                options.settleLimit = limit;
                ASSERT_TRUE(il::MatchNcc(View(s), View(t), got, options));
                EXPECT_EQ(got.x, direct.x) << k.sw << "x" << k.sh << " limit " << limit << " frame " << frame;
                EXPECT_EQ(got.y, direct.y) << k.sw << "x" << k.sh << " limit " << limit << " frame " << frame;
                EXPECT_EQ(got.score, direct.score) << k.sw << "x" << k.sh << " limit " << limit;
            }
    }
}
