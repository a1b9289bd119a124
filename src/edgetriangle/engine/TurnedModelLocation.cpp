#include "edgetriangle/engine/TurnedModelLocation.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "edgetriangle/engine/ModelCache.h"
#include "edgetriangle/imagelib/MatchingNcc.h"
#include "edgetriangle/imagelib/PartPose.h"
#include "edgetriangle/imagelib/SubpixelMatch.h"
#include "edgetriangle/records/Codes.h"
#include "edgetriangle/records/RecipeModel.h"
#include "edgetriangle/records/ResultModel.h"
#include "edgetriangle/records/ResultNote.h"

namespace edgetriangle::engine {
namespace {

constexpr double kPi = std::numbers::pi;
// The coarsest level keeps at least this much of the model's short side.
constexpr int kMinCoarseSide = 24;
// Places followed from the coarse level, and past the first fit.
constexpr std::size_t kCoarseCandidates = 8;
constexpr std::size_t kKeptCandidates = 3;
// Pixels a fit reads on a level it only passes through.
constexpr double kPassSamples = 6000.0;
// Two poses at one place whose scores differ by less than this cannot be
// told apart.
constexpr double kAmbiguousScore = 0.02;
// The refinement's smoothing, px: the translation refinement's last pass.
// Its first, stronger pass brings a whole-pixel match near; the sampled fit
// has brought the pose within a few hundredths of a pixel already.
constexpr double kRefineSigmas[] = {1.0};

struct Candidate {
    double x = 0.0, y = 0.0, radians = 0.0;
    double score = -2.0;
    bool noAngle = false;
};

double Wrap(double radians) noexcept
{
    const double wrapped = std::remainder(radians, 2.0 * kPi);
    return wrapped <= -kPi ? wrapped + 2.0 * kPi : wrapped;
}

imagelib::Raster8 RasterOf(const CQelImageData& image) noexcept
{
    return {image.GetImageBuffer(), image.GetWidthStep(), image.GetWidth(), image.GetHeight()};
}

CQelImageData* SourceLevel(int level, CQelImageData& source, ModelCache& cache)
{
    if (level == 1) return &source;
    CQelImageData& reduced = cache.ReducedSource(level);
    return ReduceToLevel(level, &source, &reduced) == 1 ? &reduced : nullptr;
}

// Every step-th pixel, so that a fit reads about `samples` of them.
int StepFor(const CQelImageData& model, double samples) noexcept
{
    const double pixels = double(model.GetWidth()) * model.GetHeight();
    return std::max(1, static_cast<int>(std::floor(std::sqrt(pixels / samples))));
}

int RoundToInt(double v) noexcept
{
    const double r = std::floor(v + 0.5);
    if (!(r > INT_MIN)) return INT_MIN;
    if (!(r < INT_MAX)) return INT_MAX;
    return static_cast<int>(r);
}

// A pose found on a level whose model is w x h, moved to a level k times
// finer whose model is fineW x fineH. The levels decimate, so pixel x of the
// coarse level is pixel k x of the fine one; the models' centres need not
// scale exactly when their sizes are odd.
void ScaleCentre(double k, int w, int h, int fineW, int fineH, Candidate& c) noexcept
{
    const double dx = fineW * 0.5 - k * w * 0.5, dy = fineH * 0.5 - k * h * 0.5;
    const double cs = std::cos(c.radians), sn = std::sin(c.radians);
    c.x = k * c.x + cs * dx + sn * dy;
    c.y = k * c.y - sn * dx + cs * dy;
}

bool FollowOneLevel(const CQelImageData& source, const CQelImageData& model, int step, int iterations,
                    double limit, Candidate& c)
{
    const imagelib::PoseFit fit = imagelib::RefinePose(source, model, step, iterations, c.x, c.y, c.radians);
    if (fit == imagelib::PoseFit::Failed) return false;
    if (fit == imagelib::PoseFit::NoAngle) c.noAngle = true;
    c.radians = Wrap(c.radians);
    if (limit < kPi) c.radians = std::clamp(c.radians, -limit, limit);
    return imagelib::PartScore(source, model, imagelib::PoseMap(c.x, c.y, c.radians, model.GetWidth(),
                                                                model.GetHeight()),
                               step, c.score);
}

}  // namespace

int LocateTurned(CQelImageData& source, const CRecipeModel& recipe, ModelCache& cache, CResultModel& result,
                 CResultModelNote& note)
{
    result = CResultModel();
    CString& reason = note.m_Reason;
    const double range = recipe.m_AngleRange;
    if (!(range > 0.0 && range <= 180.0)) {
        reason = "the angle range is not a number of degrees above 0 and up to 180";
        return status::kModelNotFound;
    }
    const bool pyramid = recipe.m_TypeMethod == method::kPyramid;
    const int finest = pyramid ? recipe.m_LevelSecond : 1;
    const int first = pyramid ? recipe.m_LevelFirst : 4;
    if (finest < 1 || first > 4 || first < finest) {
        reason = "the pyramid levels are not within 1 to 4, coarsest first";
        return status::kModelNotFound;
    }
    // The coarsest level that keeps enough of the model to tell angles by.
    int coarse = first;
    for (; coarse > finest; --coarse) {
        const ModelCache::Level* level = cache.Template(recipe.m_TypeBand, coarse);
        if (level != nullptr &&
            std::min(level->image.GetWidth(), level->image.GetHeight()) >= kMinCoarseSide)
            break;
    }
    ModelCache::Level* coarseModel = cache.Template(recipe.m_TypeBand, coarse);
    CQelImageData* coarseSource = SourceLevel(coarse, source, cache);
    if (coarseModel == nullptr || coarseSource == nullptr) {
        reason = "the model or the source cannot be reduced to the pyramid level";
        return status::kModelNotFound;
    }
    TurnedSet* turned = cache.Turned().Get(coarseModel->image, recipe.m_TypeBand, coarse, range, reason);
    if (turned == nullptr) return status::kModelNotFound;

    // Coarse: every turned square over the whole level. The squares past
    // the memory for caches share one, which then keeps only its planes.
    std::vector<Candidate> found;
    found.reserve(turned->turns.size());
    const imagelib::Raster8 searched = RasterOf(*coarseSource);
    const std::size_t own = OwnMatchCaches(static_cast<long long>(searched.width) * searched.height,
                                           turned->turns.size());
    for (std::size_t k = 0; k < turned->turns.size(); ++k) {
        TurnedSquare& turn = turned->turns[k];
        imagelib::MatchCache* match = &turn.match;
        if (k >= own) {
            turn.match.Clear();
            turned->shared.Forget();
            match = &turned->shared;
        }
        imagelib::MatchBest best;
        if (!imagelib::MatchNcc(searched, RasterOf(turn.image), best, imagelib::MatchOptions(), *match))
            continue;
        found.push_back({best.x + turned->side * 0.5, best.y + turned->side * 0.5, turn.radians, best.score});
    }
    if (found.empty()) {
        reason = "the model does not fit inside the source at any angle";
        return status::kModelNotFound;
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    std::vector<Candidate> followed;
    for (const Candidate& c : found) {
        if (followed.size() == kCoarseCandidates) break;
        bool near = false;
        for (const Candidate& kept : followed)
            near = near || (std::hypot(c.x - kept.x, c.y - kept.y) < turned->side * 0.5 &&
                            std::fabs(Wrap(c.radians - kept.radians)) < 2.5 * turned->stepRadians);
        if (!near) followed.push_back(c);
    }

    // Down the levels: a joint fit of centre and angle on the whole model.
    const double limit = range * (kPi / 180.0);
    int level = coarse;
    bool outside = false;
    for (;;) {
        ModelCache::Level* model = cache.Template(recipe.m_TypeBand, level);
        CQelImageData* levelSource = SourceLevel(level, source, cache);
        if (model == nullptr || levelSource == nullptr) {
            reason = "the model or the source cannot be reduced to the pyramid level";
            return status::kModelNotFound;
        }
        const bool last = level == finest;
        const int step = StepFor(model->image, kPassSamples);
        std::vector<Candidate> kept;
        for (Candidate c : followed) {
            if (FollowOneLevel(*levelSource, model->image, step, 8, limit, c))
                kept.push_back(c);
            else
                outside = true;
        }
        std::stable_sort(kept.begin(), kept.end(),
                         [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
        if (kept.size() > kKeptCandidates) kept.resize(kKeptCandidates);
        if (kept.empty()) {
            reason = outside ? "at every pose followed the part reaches outside the source, or the fit was lost"
                             : "no place matched";
            return status::kModelNotFound;
        }
        const Candidate& best = kept.front();
        if (last) {
            // The sub-pixel pose: the fit again on every pixel, from the
            // pose found on a sample of them; then the reported score, on
            // every pixel of the whole model.
            Candidate chosen = best;
            bool scored = step == 1 && recipe.m_TypeSubpixel != 1;
            if (recipe.m_TypeSubpixel == 1) {
                // Every pixel, both images smoothed alike, as the
                // translation refinement does.
                Candidate refined = chosen;
                bool made = true;
                for (const double sigma : kRefineSigmas) {
                    const imagelib::PoseFit fit = imagelib::RefinePoseSmoothed(
                        *levelSource, model->image, sigma, 12, refined.x, refined.y, refined.radians);
                    made = made && (fit == imagelib::PoseFit::Settled || fit == imagelib::PoseFit::NotSettled);
                }
                refined.radians = Wrap(refined.radians);
                if (limit < kPi) refined.radians = std::clamp(refined.radians, -limit, limit);
                note.m_Subpixel = made ? 1 : 0;
                if (made) {
                    chosen = refined;
                } else {
                    note.m_SubpixelReason = "the fit on every pixel was lost: the pose of the sampled fit is kept";
                }
            }
            if (!scored)
                imagelib::PartScore(*levelSource, model->image,
                                    imagelib::PoseMap(chosen.x, chosen.y, chosen.radians, model->image.GetWidth(),
                                                      model->image.GetHeight()),
                                    1, chosen.score);
            const int f = 1 << (level - 1);
            const CQelImageData& full = cache.Template(recipe.m_TypeBand, 1)->image;
            Candidate placed = chosen;
            ScaleCentre(f, model->image.GetWidth(), model->image.GetHeight(), full.GetWidth(), full.GetHeight(),
                        placed);
            result.m_Score = chosen.score;
            result.m_CenterX = placed.x;
            result.m_CenterY = placed.y;
            for (std::size_t i = 1; i < kept.size(); ++i) {
                const Candidate& other = kept[i];
                if (std::hypot(other.x - best.x, other.y - best.y) < 2.0 &&
                    std::fabs(Wrap(other.radians - best.radians)) > 4.0 * turned->stepRadians / f &&
                    other.score >= best.score - kAmbiguousScore)
                    chosen.noAngle = true;
            }
            if (chosen.noAngle) {
                reason = "the model looks alike at several angles: its angle is ambiguous";
                return status::kModelNotFound;
            }
            result.m_Angle = chosen.radians * (180.0 / kPi);
            if (chosen.score < recipe.m_ScoreThres) {
                reason = "the best pose scores below the threshold";
                return status::kModelNotFound;
            }
            // The integer box of the turned model rectangle.
            const imagelib::PartMap map =
                imagelib::PoseMap(placed.x, placed.y, chosen.radians, full.GetWidth(), full.GetHeight());
            double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
            for (const double u : {0.0, double(full.GetWidth())})
                for (const double v : {0.0, double(full.GetHeight())}) {
                    const double x = map.x0 + map.xu * u + map.xv * v, y = map.y0 + map.yu * u + map.yv * v;
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            result.m_Left = RoundToInt(left);
            result.m_Top = RoundToInt(top);
            result.m_Right = RoundToInt(right);
            result.m_Bottom = RoundToInt(bottom);
            return status::kSuccess;
        }
        std::vector<Candidate> next;
        for (const Candidate& c : kept)
            if (c.score >= recipe.m_ScoreThres || c.noAngle) next.push_back(c);
        if (next.empty()) {
            reason = "no pose scores the threshold at pyramid level " + std::to_string(level);
            result.m_Score = best.score;
            return status::kModelNotFound;
        }
        const int below = pyramid && best.score > recipe.m_ScoreStop ? finest : level - 1;
        const ModelCache::Level* finer = cache.Template(recipe.m_TypeBand, below);
        if (finer == nullptr) {
            reason = "the model cannot be reduced to the pyramid level";
            return status::kModelNotFound;
        }
        for (Candidate& c : next)
            ScaleCentre(double(1 << (level - below)), model->image.GetWidth(), model->image.GetHeight(),
                        finer->image.GetWidth(), finer->image.GetHeight(), c);
        followed = std::move(next);
        level = below;
    }
}

}  // namespace edgetriangle::engine
