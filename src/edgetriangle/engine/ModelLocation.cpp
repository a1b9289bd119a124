#include <climits>
#include <cmath>
#include <cstdint>

#include "edgetriangle/engine/Engine.h"
#include "edgetriangle/engine/ModelRefinement.h"
#include "edgetriangle/imagelib/ImageProcess.h"
#include "edgetriangle/toolbox/Pyramid.h"

namespace {

constexpr int kMethodNcc = 5;

// Nearest integer, ties to even, whatever rounding mode the host has set.
int RoundHalfEven(double v) noexcept
{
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

// The images of pyramid level L (1 to 4): the given ones at level 1, else
// both reduced by 2^(L - 1), the template first.
bool PrepareLevel(int level, CQelImageData* search, CQelImageData* templ, CQelImageData& reducedSearch,
                  CQelImageData& reducedTempl, CQelImageData*& levelSearch, CQelImageData*& levelTempl)
{
    using Reduce = int (*)(const CQelImageData*, CQelImageData*);
    static constexpr Reduce kReduce[] = {edgetriangle::toolbox::ResizeHalf,
                                         edgetriangle::toolbox::ResizeQuarter,
                                         edgetriangle::toolbox::ResizeOneEighth};
    if (level < 1 || level > 4) return false;
    if (level == 1) {
        levelSearch = search;
        levelTempl = templ;
        return true;
    }
    const Reduce reduce = kReduce[level - 2];
    if (reduce(templ, &reducedTempl) != 1) return false;
    if (reduce(search, &reducedSearch) != 1) return false;
    levelSearch = &reducedSearch;
    levelTempl = &reducedTempl;
    return true;
}

bool FitsInt(std::int64_t v) noexcept { return v >= INT_MIN && v <= INT_MAX; }

}  // namespace

int CEdgeTriangle::ModelProcess(CQelImageData* model, CQelImageData* source)
{
    m_ResultTriangle.ResetResultModel();
    if (model == nullptr || !model->GetImageExist()) return -1;
    if (source == nullptr || !source->GetImageExist()) return -2;
    if (m_RecipeTriangle.m_RecipeModel.empty()) return -6;
    for (const CRecipeModel& recipe : m_RecipeTriangle.m_RecipeModel) {
        CResultModel result;
        CQelImageData modelBand;
        CQelImageData sourceBand;
        if (!model->GetBandImage(recipe.m_TypeBand, &modelBand)) {
            result.m_Status = -4;
        } else if (!source->GetBandImage(recipe.m_TypeBand, &sourceBand)) {
            result.m_Status = -5;
        } else if (recipe.m_TypeMethod == 0) {
            result.m_Status = MatchFull(&sourceBand, &modelBand, &recipe, result);
        } else if (recipe.m_TypeMethod == 1) {
            result.m_Status = MatchLevel(&sourceBand, &modelBand, &recipe, result);
        } else {
            result.m_Status = -6;
        }
        m_ResultTriangle.AddResultModel(result);
    }
    return 1;
}

int CEdgeTriangle::MatchFull(CQelImageData* search, CQelImageData* templ, const CRecipeModel* recipe,
                             CResultModel& result)
{
    result = CResultModel();
    if (recipe == nullptr || search == nullptr || templ == nullptr) return -9;
    if (!CQelImageProcess::ImageMatching(search, templ, result.m_CenterX, result.m_CenterY,
                                         result.m_Score, kMethodNcc, 0) ||
        result.m_Score < recipe->m_ScoreThres) {
        return -9;
    }
    const double w = templ->GetWidth();
    const double h = templ->GetHeight();
    result.m_CenterX += w * 0.5;
    result.m_CenterY += h * 0.5;
    result.m_Left = RoundHalfEven(result.m_CenterX - w * 0.5);
    result.m_Top = RoundHalfEven(result.m_CenterY - h * 0.5);
    result.m_Right = result.m_Left + templ->GetWidth();
    result.m_Bottom = result.m_Top + templ->GetHeight();
    if (recipe->m_TypeSubpixel == 1) edgetriangle::engine::RefineModelCentre(*search, *templ, 1, result);
    return 1;
}

int CEdgeTriangle::MatchLevel(CQelImageData* search, CQelImageData* templ, const CRecipeModel* recipe,
                              CResultModel& result)
{
    result = CResultModel();
    if (recipe == nullptr || search == nullptr || templ == nullptr) return -9;
    if (recipe->m_LevelFirst < recipe->m_LevelSecond) return -9;
    const int last = recipe->m_LevelSecond;
    int level = recipe->m_LevelFirst;
    bool windowed = false;
    CRect window(0, 0, 0, 0);
    // Every pass moves at least one level down, so at most four passes match.
    for (;;) {
        CQelImageData reducedSearch;
        CQelImageData reducedTempl;
        CQelImageData* s = nullptr;
        CQelImageData* t = nullptr;
        if (!PrepareLevel(level, search, templ, reducedSearch, reducedTempl, s, t)) return -9;
        const int w = t->GetWidth();
        const int h = t->GetHeight();

        if (level == last) {
            const int found =
                windowed ? CQelImageProcess::ImageMatching(s, t, window, result.m_CenterX, result.m_CenterY,
                                                           result.m_Score, kMethodNcc, 0)
                         : CQelImageProcess::ImageMatching(s, t, result.m_CenterX, result.m_CenterY,
                                                           result.m_Score, kMethodNcc, 0);
            if (!found || result.m_Score < recipe->m_ScoreThres) return -9;
            result.m_CenterX += w * 0.5 + (windowed ? window.left : 0);
            result.m_CenterY += h * 0.5 + (windowed ? window.top : 0);
            const int f = 1 << (level - 1);
            result.m_CenterX *= f;
            result.m_CenterY *= f;
            result.m_Left = RoundHalfEven(result.m_CenterX - f * w * 0.5);
            result.m_Top = RoundHalfEven(result.m_CenterY - f * h * 0.5);
            result.m_Right = result.m_Left + f * w;
            result.m_Bottom = result.m_Top + f * h;
            if (recipe->m_TypeSubpixel == 1) edgetriangle::engine::RefineModelCentre(*s, *t, f, result);
            return 1;
        }

        int x = 0;
        int y = 0;
        double score = 0.0;
        const int found = windowed ? CQelImageProcess::ImageMatching(s, t, window, x, y, score, kMethodNcc)
                                   : CQelImageProcess::ImageMatching(s, t, x, y, score, kMethodNcc);
        if (!found || score < recipe->m_ScoreThres) return -9;
        std::int64_t cx = std::int64_t{x} + HalfUp(w) + (windowed ? window.left : 0);
        std::int64_t cy = std::int64_t{y} + HalfUp(h) + (windowed ? window.top : 0);
        int k = 2;
        if (score > recipe->m_ScoreStop) {
            // A jump below level 1 could only fail there.
            if (last < 1) return -9;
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
        if (!FitsInt(left) || !FitsInt(top) || !FitsInt(right) || !FitsInt(bottom)) return -9;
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
    x += templ->GetWidth() * 0.5 + (window != nullptr ? window->left : 0);
    y += templ->GetHeight() * 0.5 + (window != nullptr ? window->top : 0);
    return 1;
}
