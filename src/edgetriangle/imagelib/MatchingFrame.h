#pragma once

#include <cstdint>

// The transform frame of an FFT search.
namespace edgetriangle::imagelib::detail {

struct Frame {
    int nx = 0;
    int ny = 0;
};

// The transform frame: the whole search or a tile of the template plus a
// block of positions, the cheapest within the limit; for a template too
// large for any tile within it, the cheapest up to the hard limit. false
// beyond that.
bool PlanFrame(int width, int height, int w, int h, std::int64_t limit, Frame& frame,
               double& cost, bool templatePaid) noexcept;

}  // namespace edgetriangle::imagelib::detail
