#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

#include "edgetriangle/engine/Engine.h"
#include "edgetriangle/engine/ModelCache.h"
#include "edgetriangle/engine/ModelRefinement.h"
#include "edgetriangle/engine/Reason.h"
#include "edgetriangle/engine/TurnedModelLocation.h"
#include "edgetriangle/imagelib/CachedMatching.h"
#include "edgetriangle/imagelib/ImageProcess.h"

namespace {

namespace method = edgetriangle::method;
namespace status = edgetriangle::status;

constexpr int kMethodNcc = 5;

// Nearest integer, ties to even, whatever rounding mode the host has set.
int RoundHalfEven(double v) noexcept
{
    // 2.5 gives 2 and 3.5 gives 4; -2.5 has low -3, which is odd, and gives -2. The negated
    // comparisons send NaN to INT_MIN and keep the cast in range.
    const double low = std::floor(v);
    const double rest = v - low;
    double r = low;
    if (rest > 0.5 || (rest == 0.5 && std::fmod(low, 2.0) != 0.0)) r = low + 1.0;
    if (!(r > INT_MIN)) return INT_MIN;
    if (!(r < INT_MAX)) return INT_MAX;
    return static_cast<int>(r);
}

// The template half size the integer steps add: floor(w * 0.5 + 0.5).
int HalfUp(int size) noexcept { return static_cast<int>((std::int64_t{size} + 1) / 2); }

using edgetriangle::engine::ModelCache;

// The images of pyramid level L (1 to 4): the given ones at level 1, else
// both reduced by 2^(L - 1), the template (kept in the cache) first.
bool PrepareLevel(int level, int band, CQelImageData* search, ModelCache& cache, CQelImageData*& levelSearch,
                  ModelCache::Level*& levelTempl)
{
    if (level < 1 || level > 4) return false;
    // The template is fetched first so that a band or level the cache cannot give is refused
    // before the source is reduced.
    levelTempl = cache.Template(band, level);
    if (levelTempl == nullptr) return false;
    if (level == 1) {
        levelSearch = search;
        return true;
    }
    CQelImageData& reduced = cache.ReducedSource(level);
    if (edgetriangle::engine::ReduceToLevel(level, search, &reduced) != 1) return false;
    levelSearch = &reduced;
    return true;
}

// ImageMatching's int and double forms, the template's work kept.
int Match(CQelImageData* search, ModelCache::Level& templ, const CRect* window, int& x, int& y, double& score)
{
    return edgetriangle::imagelib::ImageMatchingCached(search, &templ.image, window, x, y, score, templ.match);
}

int Match(CQelImageData* search, ModelCache::Level& templ, const CRect* window, double& x, double& y,
          double& score)
{
    // The match itself is made in whole pixels; x and y are left alone when it fails.
    int ix = 0, iy = 0;
    if (!Match(search, templ, window, ix, iy, score)) return 0;
    x = ix;
    y = iy;
    return 1;
}

// The source's band: a grey 8-bit source is its own band for every band
// taken (0 to 3) and is searched in place; others are copied into scratch.
CQelImageData* SourceBand(CQelImageData* source, int band, CQelImageData& scratch)
{
    // Returns either the source itself or the scratch, so the result must not be written to and
    // lasts only until the next band is taken.
    if (source->GetDepth() == QEL_DEPTH_8U && source->GetChannels() == 1 && band >= 0 && band <= 3) return source;
    return source->GetBandImage(band, &scratch) ? &scratch : nullptr;
}

bool FitsInt(std::int64_t v) noexcept { return v >= INT_MIN && v <= INT_MAX; }

using edgetriangle::engine::Reason;

// Why a search at one level found nothing acceptable.
CString NotFound(bool matched, int level, double score, double threshold)
{
    if (!matched) return Reason("the model does not fit inside the searched area at level %d", level);
    return Reason("the best score %.3f at level %d is below the threshold %.3f", score, level, threshold);
}

void RefineCentre(const CRecipeModel& recipe, const CQelImageData& search, const CQelImageData& templ, int factor,
                  CResultModel& result, CResultModelNote& note)
{
    if (recipe.m_TypeSubpixel != 1) return;
    const auto outcome = edgetriangle::engine::RefineModelCentre(search, templ, factor, result);
    note.m_Subpixel = outcome == edgetriangle::imagelib::MatchRefinementOutcome::Made ? 1 : 0;
    note.m_SubpixelReason = edgetriangle::imagelib::MatchRefinementReason(outcome);
}

}  // namespace

int CEdgeTriangle::ModelProcess(CQelImageData* model, CQelImageData* source)
{
    m_ResultTriangle.ResetResultModel();
    m_ModelNotes.clear();
    if (model == nullptr || !model->GetImageExist()) return status::kNoModelImage;
    if (source == nullptr || !source->GetImageExist()) return status::kNoSourceImage;
    if (m_RecipeTriangle.m_RecipeModel.empty()) return status::kNoModels;
    ModelCache& cache = m_ModelCache.Get();
    cache.Validate(*model);
    for (const CRecipeModel& recipe : m_RecipeTriangle.m_RecipeModel) {
        CResultModel result;
        CResultModelNote note;
        ModelCache::Level* modelBand = cache.Template(recipe.m_TypeBand, 1);
        CQelImageData* sourceBand = nullptr;
        if (modelBand == nullptr) {
            result.m_Status = status::kModelBandMissing;
            note.m_Reason = Reason("band %d cannot be taken from the model image", recipe.m_TypeBand);
        } else if ((sourceBand = SourceBand(source, recipe.m_TypeBand, cache.SourceBand())) == nullptr) {
            result.m_Status = status::kSourceBandMissing;
            note.m_Reason = Reason("band %d cannot be taken from the source image", recipe.m_TypeBand);
        } else if (recipe.m_AngleRange != 0.0 &&
                   (recipe.m_TypeMethod == method::kSingleLevel || recipe.m_TypeMethod == method::kPyramid)) {
            result.m_Status = edgetriangle::engine::LocateTurned(*sourceBand, recipe, cache, result, note);
        } else if (recipe.m_TypeMethod == method::kSingleLevel) {
            result.m_Status = MatchFull(sourceBand, &modelBand->image, &recipe, result, note, cache);
        } else if (recipe.m_TypeMethod == method::kPyramid) {
            result.m_Status = MatchLevel(sourceBand, &modelBand->image, &recipe, result, note, cache);
        } else {
            result.m_Status = status::kUnknownMethod;
            note.m_Reason = Reason("the search method %d is neither 0 (single level) nor 1 (pyramid)",
                                   recipe.m_TypeMethod);
        }
        m_ResultTriangle.AddResultModel(result);
        m_ModelNotes.push_back(note);
    }
    return status::kSuccess;
}

int CEdgeTriangle::MatchFull(CQelImageData* search, CQelImageData* templ, const CRecipeModel* recipe,
                             CResultModel& result, CResultModelNote& note, ModelCache& cache)
{
    result = CResultModel();
    if (recipe == nullptr || search == nullptr || templ == nullptr) return status::kModelNotFound;
    ModelCache::Level* level = cache.Template(recipe->m_TypeBand, 1);
    if (level == nullptr) {
        note.m_Reason = "the model image cannot be prepared";
        return status::kModelNotFound;
    }
    const bool matched = Match(search, *level, nullptr, result.m_CenterX, result.m_CenterY, result.m_Score) != 0;
    if (!matched || result.m_Score < recipe->m_ScoreThres) {
        note.m_Reason = NotFound(matched, 1, result.m_Score, recipe->m_ScoreThres);
        return status::kModelNotFound;
    }
    const double w = templ->GetWidth();
    const double h = templ->GetHeight();
    result.m_CenterX += w * 0.5;
    result.m_CenterY += h * 0.5;
    result.m_Left = RoundHalfEven(result.m_CenterX - w * 0.5);
    result.m_Top = RoundHalfEven(result.m_CenterY - h * 0.5);
    result.m_Right = result.m_Left + templ->GetWidth();
    result.m_Bottom = result.m_Top + templ->GetHeight();
    RefineCentre(*recipe, *search, *templ, 1, result, note);
    return status::kSuccess;
}

int CEdgeTriangle::MatchLevel(CQelImageData* search, CQelImageData* templ, const CRecipeModel* recipe,
                              CResultModel& result, CResultModelNote& note, ModelCache& cache)
{
    result = CResultModel();
    if (recipe == nullptr || search == nullptr || templ == nullptr) return status::kModelNotFound;
    if (recipe->m_LevelFirst < recipe->m_LevelSecond) {
        note.m_Reason = Reason("the first level %d is finer than the last level %d", recipe->m_LevelFirst,
                               recipe->m_LevelSecond);
        return status::kModelNotFound;
    }
    const int last = recipe->m_LevelSecond;
    int level = recipe->m_LevelFirst;
    bool windowed = false;
    CRect window(0, 0, 0, 0);
    // Every pass moves at least one level down, so at most four passes match.
    for (;;) {
        CQelImageData* s = nullptr;
        ModelCache::Level* t = nullptr;
        if (!PrepareLevel(level, recipe->m_TypeBand, search, cache, s, t)) {
            note.m_Reason = Reason("level %d is not one of 1 to 4 or cannot be made", level);
            return status::kModelNotFound;
        }
        const int w = t->image.GetWidth();
        const int h = t->image.GetHeight();

        if (level == last) {
            const int found =
                Match(s, *t, windowed ? &window : nullptr, result.m_CenterX, result.m_CenterY, result.m_Score);
            if (!found || result.m_Score < recipe->m_ScoreThres) {
                note.m_Reason = NotFound(found != 0, level, result.m_Score, recipe->m_ScoreThres);
                return status::kModelNotFound;
            }
            result.m_CenterX += w * 0.5 + (windowed ? window.left : 0);
            result.m_CenterY += h * 0.5 + (windowed ? window.top : 0);
            const int f = 1 << (level - 1);
            result.m_CenterX *= f;
            result.m_CenterY *= f;
            result.m_Left = RoundHalfEven(result.m_CenterX - f * w * 0.5);
            result.m_Top = RoundHalfEven(result.m_CenterY - f * h * 0.5);
            result.m_Right = result.m_Left + f * w;
            result.m_Bottom = result.m_Top + f * h;
            RefineCentre(*recipe, *s, t->image, f, result, note);
            return status::kSuccess;
        }

        int x = 0;
        int y = 0;
        double score = 0.0;
        const int found = Match(s, *t, windowed ? &window : nullptr, x, y, score);
        if (!found || score < recipe->m_ScoreThres) {
            note.m_Reason = NotFound(found != 0, level, score, recipe->m_ScoreThres);
            return status::kModelNotFound;
        }
        std::int64_t cx = std::int64_t{x} + HalfUp(w) + (windowed ? window.left : 0);
        std::int64_t cy = std::int64_t{y} + HalfUp(h) + (windowed ? window.top : 0);
        int k = 2;
        if (score > recipe->m_ScoreStop) {
            // A jump below level 1 could only fail there.
            if (last < 1) {
                note.m_Reason = Reason("the last level %d is below 1", last);
                return status::kModelNotFound;
            }
            k = 1 << (level - last);
            level = last;
        } else {
            level -= 1;
        }
        cx *= k;
        cy *= k;
        const std::int64_t hw = std::int64_t{w} * k / 2;
        const std::int64_t hh = std::int64_t{h} * k / 2;
        const std::int64_t m = recipe->m_LevelRange;
        const std::int64_t left = cx - hw - m, top = cy - hh - m;
        const std::int64_t right = cx + hw + m, bottom = cy + hh + m;
        // A window that does not fit the rectangle type cannot be searched.
        if (!FitsInt(left) || !FitsInt(top) || !FitsInt(right) || !FitsInt(bottom)) {
            note.m_Reason = Reason("the search window at level %d is too large", level - 1);
            return status::kModelNotFound;
        }
        window = CRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right),
                       static_cast<int>(bottom));
        windowed = true;
    }
}

int CEdgeTriangle::MatchImage(CQelImageData* search, CQelImageData* templ, CRect* window,
                              double threshold, int& x, int& y, double& score)
{
    const int found = window != nullptr
                          ? CQelImageProcess::ImageMatching(search, templ, *window, x, y, score, kMethodNcc)
                          : CQelImageProcess::ImageMatching(search, templ, x, y, score, kMethodNcc);
    if (!found || score < threshold) return 0;
    // Odd sizes round up here: width 5 adds 3, where the double overload adds 2.5.
    const std::int64_t cx = std::int64_t{x} + HalfUp(templ->GetWidth()) + (window != nullptr ? window->left : 0);
    const std::int64_t cy = std::int64_t{y} + HalfUp(templ->GetHeight()) + (window != nullptr ? window->top : 0);
    x = static_cast<int>(cx);
    y = static_cast<int>(cy);
    return 1;
}

int CEdgeTriangle::MatchImage(CQelImageData* search, CQelImageData* templ, CRect* window,
                              double threshold, double& x, double& y, double& score)
{
    const int found =
        window != nullptr
            ? CQelImageProcess::ImageMatching(search, templ, *window, x, y, score, kMethodNcc, 0)
            : CQelImageProcess::ImageMatching(search, templ, x, y, score, kMethodNcc, 0);
    if (!found || score < threshold) return 0;
    // The window's corner is added because the matcher counts from it; without a window nothing is
    // added.
    x += templ->GetWidth() * 0.5 + (window != nullptr ? window->left : 0);
    y += templ->GetHeight() * 0.5 + (window != nullptr ? window->top : 0);
    return 1;
}
