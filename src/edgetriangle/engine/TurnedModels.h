#pragma once

#include <memory>
#include <vector>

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
};

class TurnedModels {
public:
    // The set for the model level `model` (its band and level named), made
    // on first use; null when the model is too small to be searched over
    // angle. Throws std::bad_alloc.
    TurnedSet* Get(const CQelImageData& model, int band, int level, double range);
    void Forget() noexcept { m_Sets.clear(); }

private:
    std::vector<std::unique_ptr<TurnedSet>> m_Sets;
};

}  // namespace edgetriangle::engine
