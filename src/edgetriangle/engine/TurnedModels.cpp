#include "edgetriangle/engine/TurnedModels.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "edgetriangle/engine/Reason.h"
#include "edgetriangle/imagelib/PartPose.h"

namespace edgetriangle::engine {
namespace {

// Squares below this carry too little texture to tell angles apart.
constexpr int kMinSide = 8;
// Recipes of one engine rarely use more than a few ranges; the oldest set
// makes room beyond this.
constexpr std::size_t kMaxSets = 8;

}  // namespace

std::size_t OwnMatchCaches(long long sourcePixels, std::size_t squares) noexcept
{
    const long long perCache = 16 * std::min(std::max(sourcePixels, 1LL), 1LL << 21);
    return std::min(squares, static_cast<std::size_t>(kTurnedMatchBytes / perCache));
}

TurnedSet* TurnedModels::Get(const CQelImageData& model, int band, int level, double range, CString& reason)
{
    for (const std::unique_ptr<TurnedSet>& kept : m_Sets)
        if (kept->band == band && kept->level == level && kept->range == range) return kept.get();
    const int w = model.GetWidth(), h = model.GetHeight();
    // Inside the model at any angle, with the cubic taps' margin.
    const int side = static_cast<int>(std::floor((std::min(w, h) - 4) / std::numbers::sqrt2));
    if (side < kMinSide || !(range > 0.0 && range <= 180.0)) {
        reason = "the model is too small to be searched over angle";
        return nullptr;
    }
    // One step moves the square's corners by about one pixel.
    const double step = 1.0 / (side * 0.5 * std::numbers::sqrt2);
    const double span = range * (std::numbers::pi / 180.0);
    const bool wholeTurn = range == 180.0;
    const int count = wholeTurn ? static_cast<int>(std::ceil(2.0 * std::numbers::pi / step))
                                : static_cast<int>(std::ceil(2.0 * span / step)) + 1;
    const long long bytes = static_cast<long long>(count) * side * side;
    if (bytes > kTurnedSquareBytes) {
        reason = Reason("the search over angle at level %d would turn %d squares of %d x %d pixels (%lld MB): "
                        "start it from a coarser level",
                        level, count, side, side, bytes >> 20);
        return nullptr;
    }
    auto set = std::make_unique<TurnedSet>();
    set->band = band;
    set->level = level;
    set->range = range;
    set->side = side;
    set->stepRadians = wholeTurn ? 2.0 * std::numbers::pi / count : 2.0 * span / (count - 1);
    set->turns.resize(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        TurnedSquare& turn = set->turns[static_cast<std::size_t>(k)];
        turn.radians = (wholeTurn ? -std::numbers::pi : -span) + k * set->stepRadians;
        // The square's pixel d from its centre shows the model at
        // m + Rot(-angle) d: the model turned by the angle.
        const double c = std::cos(turn.radians), s = std::sin(turn.radians);
        imagelib::PartMap map;
        map.xu = c;
        map.xv = -s;
        map.yu = s;
        map.yv = c;
        map.x0 = w * 0.5 - c * side * 0.5 + s * side * 0.5;
        map.y0 = h * 0.5 - s * side * 0.5 - c * side * 0.5;
        if (!imagelib::ResamplePart(model, map, side, side, turn.image)) {
            reason = "the model is too small to be searched over angle";
            return nullptr;
        }
    }
    if (m_Sets.size() >= kMaxSets) m_Sets.erase(m_Sets.begin());
    m_Sets.push_back(std::move(set));
    return m_Sets.back().get();
}

}  // namespace edgetriangle::engine
