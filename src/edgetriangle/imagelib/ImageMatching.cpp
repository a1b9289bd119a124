/*
 * Finds where a grey template fits best inside a grey image, for entry points that differ in
 * window, coordinate type and use of a cache. They all lead to one helper, which clips the window,
 * describes both images by pointer, step and size, runs the correlation search and converts the
 * position back to the window as passed. Outputs are written after the last check, so a failed
 * call leaves them as they were.
 */
#include <algorithm>
#include <climits>
#include <cstdint>

#include "edgetriangle/imagelib/CachedMatching.h"
#include "edgetriangle/imagelib/ImageProcess.h"
#include "edgetriangle/imagelib/MatchingNcc.h"
#include "edgetriangle/imagelib/QelImageData.h"

namespace {

constexpr int kMethodNcc = 5;

bool IsGrey8(const CQelImageData* image) noexcept
{
    return image != nullptr && image->GetImageExist() && image->GetDepth() == QEL_DEPTH_8U &&
           image->GetChannels() == 1;
}

// The best match inside the window (the whole image without one), its
// position relative to the window's left and top as passed.
bool Match(const CQelImageData* search, const CQelImageData* templ, const CRect* window, int method, int& x,
           int& y, double& score, edgetriangle::imagelib::MatchCache* cache = nullptr) noexcept
{
    using edgetriangle::imagelib::MatchBest;
    using edgetriangle::imagelib::Raster8;
    if (method != kMethodNcc || !IsGrey8(search) || !IsGrey8(templ)) return false;
    const CQelImageData* s = search;
    std::int64_t left = 0, top = 0, right = s->GetWidth(), bottom = s->GetHeight();
    if (window != nullptr) {
        // Clipping works on local copies, so the caller's window stays as it was. Right and bottom
        // are exclusive: columns -10 to 50 on a 40-wide image become 0 to 40.
        left = std::max<std::int64_t>(window->left, 0);
        top = std::max<std::int64_t>(window->top, 0);
        right = std::min<std::int64_t>(window->right, s->GetWidth());
        bottom = std::min<std::int64_t>(window->bottom, s->GetHeight());
    }
    // This also ends windows that miss the image or are inverted: left 50 on a 40-wide image gives
    // an extent of -10.
    if (right - left < templ->GetWidth() || bottom - top < templ->GetHeight()) return false;

    // The area starts at the window's first pixel but keeps the whole image's width step, since
    // its rows lie that far apart.
    const Raster8 area{s->GetImageBuffer() + top * s->GetWidthStep() + left, s->GetWidthStep(),
                       static_cast<int>(right - left), static_cast<int>(bottom - top)};
    const CQelImageData* t = templ;
    const Raster8 pattern{t->GetImageBuffer(), t->GetWidthStep(), t->GetWidth(), t->GetHeight()};
    MatchBest best;
    const bool matched = cache != nullptr
                             ? edgetriangle::imagelib::MatchNcc(area, pattern, best, {}, *cache)
                             : edgetriangle::imagelib::MatchNcc(area, pattern, best);
    if (!matched) return false;

    // Relative to the window as passed, which may start outside the image.
    const std::int64_t rx = best.x + left - (window != nullptr ? window->left : 0);
    // With top -10 clipped to 0, a best row of 3 gives 3 + 0 + 10 = 13.
    const std::int64_t ry = best.y + top - (window != nullptr ? window->top : 0);
    // Clipping never moves left or top outward, so neither result falls below the position found
    // and only the upper limit needs a test. A window starting near INT_MIN can exceed it.
    if (rx > INT_MAX || ry > INT_MAX) return false;
    x = static_cast<int>(rx);
    y = static_cast<int>(ry);
    score = best.score;
    return true;
}

}  // namespace

namespace edgetriangle::imagelib {

int ImageMatchingCached(const CQelImageData* search, const CQelImageData* templ, const CRect* window, int& x,
                        int& y, double& score, MatchCache& cache) noexcept
{
    return Match(search, templ, window, kMethodNcc, x, y, score, &cache) ? 1 : 0;
}

}  // namespace edgetriangle::imagelib

int CQelImageProcess::ImageMatching(CQelImageData* search, CQelImageData* templ, int& x, int& y,
                                    double& score, int method)
{
    return Match(search, templ, nullptr, method, x, y, score) ? 1 : 0;
}

int CQelImageProcess::ImageMatching(CQelImageData* search, CQelImageData* templ, CRect& window,
                                    int& x, int& y, double& score, int method)
{
    return Match(search, templ, &window, method, x, y, score) ? 1 : 0;
}

int CQelImageProcess::ImageMatching(CQelImageData* search, CQelImageData* templ, double& x,
                                    double& y, double& score, int method, int)
{
    // Match fills int references, so locals take the position and the caller's doubles are set on
    // success alone.
    int ix = 0, iy = 0;
    if (!Match(search, templ, nullptr, method, ix, iy, score)) return 0;
    x = ix;
    y = iy;
    return 1;
}

int CQelImageProcess::ImageMatching(CQelImageData* search, CQelImageData* templ, CRect& window,
                                    double& x, double& y, double& score, int method, int)
{
    int ix = 0, iy = 0;
    if (!Match(search, templ, &window, method, ix, iy, score)) return 0;
    x = ix;
    y = iy;
    return 1;
}
