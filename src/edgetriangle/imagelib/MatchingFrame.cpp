#include "edgetriangle/imagelib/MatchingFrame.h"

#include <cmath>
#include <cstdint>

#include "edgetriangle/imagelib/FftCorrelation.h"

namespace edgetriangle::imagelib::detail {

namespace {

int FrameLength(std::int64_t needed, int whole) noexcept
{
    return needed >= whole ? fft::SmoothLength(whole)
                           : fft::SmoothLength(static_cast<int>(needed));
}

// Work of the transforms for one search with a frame of nx x ny.
double FrameCost(int width, int height, int w, int h, int nx, int ny, bool templatePaid = false) noexcept
{
    const double elements = static_cast<double>(nx) * ny;
    const double tiles = std::ceil(static_cast<double>(width - w + 1) / (nx - w + 1)) *
                         std::ceil(static_cast<double>(height - h + 1) / (ny - h + 1));
    // One more frame for the template's transform, unless a cache holds it.
    return (tiles + (templatePaid ? 0.0 : 1.0)) * elements * std::log2(elements);
}

}  // namespace

bool PlanFrame(int width, int height, int w, int h, std::int64_t limit, Frame& frame,
               double& cost, bool templatePaid) noexcept
{
    constexpr std::int64_t kHardLimit = std::int64_t{1} << 25;
    bool found = false;
    bool withinLimit = false;
    for (const std::int64_t block : {std::int64_t{1} << 30, std::int64_t{2048}, std::int64_t{1024},
                                     std::int64_t{512}, std::int64_t{256}, std::int64_t{128},
                                     std::int64_t{64}, std::int64_t{32}, std::int64_t{16}}) {
        const int nx = FrameLength(w + block - 1, width);
        const int ny = FrameLength(h + block - 1, height);
        if (nx == 0 || ny == 0) continue;
        const std::int64_t elements = std::int64_t{nx} * ny;
        if (elements > kHardLimit || (withinLimit && elements > limit)) continue;
        const double c = FrameCost(width, height, w, h, nx, ny, templatePaid);
        const bool within = elements <= limit;
        if (!found || (within && !withinLimit) || c < cost) {
            frame = Frame{nx, ny};
            cost = c;
            found = true;
            withinLimit = within;
        }
    }
    return found;
}

}  // namespace edgetriangle::imagelib::detail
