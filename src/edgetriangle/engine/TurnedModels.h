#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "edgetriangle/framework/CString.h"

#include "edgetriangle/imagelib/MatchingNcc.h"
#include "edgetriangle/imagelib/QelImageData.h"

namespace edgetriangle::engine {

// The coarse stage of the search over angle: the central square of one
// model level (the largest that stays inside the model at every angle),
// turned to every angle step of a range, each with its match cache. Made
// once per model, band, level and range; the model cache forgets them with
// everything else when the model changes.
struct TurnedSquare {
    double radians = 0.0;
    CQelImageData image;
    imagelib::MatchCache match;
};

struct TurnedSet {
    int band = 0;
    int level = 0;
    double range = 0.0;  // degrees, as the recipe gave it
    int side = 0;        // of the squares, in pixels of the level
    double stepRadians = 0.0;
    std::vector<TurnedSquare> turns;
    // Serves, one after the other, the squares beyond those whose own
    // caches fit the memory kept for a search.
    imagelib::MatchCache shared;
};

// The squares of a set take at most this many bytes; a larger set is
// refused.
constexpr long long kTurnedSquareBytes = 256LL << 20;
// The match caches kept for the squares of one search take about this
// many bytes at most: a cache holds some 16 bytes per element of its
// single-precision transform frame, which tiling keeps to 2^21 elements.
constexpr long long kTurnedMatchBytes = 256LL << 20;

// How many squares of a search over `sourcePixels` keep caches of their own.
std::size_t OwnMatchCaches(long long sourcePixels, std::size_t squares) noexcept;

class TurnedModels {
public:
    // The set for the model level `model` (its band and level named), made
    // on first use; null, with the reason, when the model is too small to be
    // searched over angle or its squares would take more than
    // kTurnedSquareBytes. Throws std::bad_alloc.
    TurnedSet* Get(const CQelImageData& model, int band, int level, double range, CString& reason);
    void Forget() noexcept { m_Sets.clear(); }

private:
    std::vector<std::unique_ptr<TurnedSet>> m_Sets;
};

}  // namespace edgetriangle::engine
