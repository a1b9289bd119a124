#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// Zero-mean normalised cross-correlation (the Pearson correlation of the
// template and the image patch under it), the matching behind method 5.
namespace edgetriangle::imagelib {

// 8-bit samples, rows stride bytes apart.
struct Raster8 {
    const unsigned char* data = nullptr;
    std::ptrdiff_t stride = 0;
    int width = 0;
    int height = 0;
};

struct MatchBest {
    int x = 0;  // the template's top-left corner in the searched raster
    int y = 0;
    double score = 0.0;  // in [-1, 1]; 0 where the patch or the template is flat
};

enum class MatchStrategy {
    Automatic,  // the cheaper of the two for the sizes at hand
    Direct,     // exact integer sums at every position
    Fft,        // correlation by FFT, exact sums at the best candidates
};

struct MatchOptions {
    MatchStrategy strategy = MatchStrategy::Automatic;
    // Most elements of one transform frame (about 24 bytes each); larger
    // searches are tiled. A template too large for any tile within it gets
    // the smallest frame that holds it, up to 2^25 elements, and beyond
    // that is matched directly.
    std::int64_t frameLimit = std::int64_t{1} << 21;
    // The FFT search correlates in single precision and settles the
    // positions its round-off leaves open by exact sums; past this many
    // such positions it searches again in double precision. Negative: as
    // many as cost about half the transforms. The result is the same for
    // every value.
    std::int64_t settleLimit = -1;
};

// The best position, the first in raster order among equal scores; scores
// are compared exactly, so round-off never reorders positions. The reported
// score comes from exact integer sums. The FFT strategy settles its
// candidates exactly too. false when the template is empty or larger than
// the searched raster, or when memory runs out.
bool MatchNcc(const Raster8& search, const Raster8& templ, MatchBest& best,
              const MatchOptions& options = MatchOptions()) noexcept;

namespace detail {
struct MatchState;
}

// What repeated searches with one template keep between calls: its
// statistics, its spectra for the last few transform frames, and the
// scratch rows of a search. It holds no pixels, so it belongs to the
// template it was first used with: Clear it before searching with another
// (or with changed pixels). Copies start empty.
class MatchCache {
public:
    MatchCache() noexcept;
    MatchCache(const MatchCache&) noexcept;
    MatchCache& operator=(const MatchCache&) noexcept;
    MatchCache(MatchCache&&) noexcept;
    MatchCache& operator=(MatchCache&&) noexcept;
    ~MatchCache();
    void Clear() noexcept;
    // Forgets the template but keeps the memory (transform plans, planes,
    // scratch rows) for the next one.
    void Forget() noexcept;
    detail::MatchState* State() noexcept { return m_State.get(); }
    // Creates the state when there is none; throws std::bad_alloc.
    detail::MatchState& Make();

private:
    std::unique_ptr<detail::MatchState> m_State;
};

// The same search, keeping what depends on the template alone in `cache`
// for the next call with the same template. With a cache the template's
// transform counts as paid when choosing between FFT and direct search;
// the result is the same either way. On failure the cache is left empty.
bool MatchNcc(const Raster8& search, const Raster8& templ, MatchBest& best,
              const MatchOptions& options, MatchCache& cache) noexcept;

}  // namespace edgetriangle::imagelib
