#include "edgetriangle/imagelib/MatchingNcc.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <type_traits>
#include <vector>

#include "edgetriangle/imagelib/FftCorrelation.h"
#include "edgetriangle/imagelib/MatchingExactScore.h"
#include "edgetriangle/imagelib/MatchingFrame.h"
#include "edgetriangle/imagelib/MatchingKernels.h"

namespace edgetriangle::imagelib {

namespace {

using detail::Above;
using detail::Exact;
using detail::ExactCross;
using detail::Frame;
using detail::kNear;
using detail::PlanFrame;
using detail::Score;
using detail::Stats;
using detail::TemplateStats;
using detail::Wide;

// Candidates settled exactly at the end of an FFT search.
constexpr std::size_t kCandidateLimit = 64;
// Measured costs in nanoseconds: per transform element and log2 of the
// frame; per position, template row and template column of the direct
// search (whose short rows cost mostly their setup).
constexpr double kFftPerElement = 0.4;
constexpr double kDirectPerPosition = 10.0;
constexpr double kDirectPerRow = 5.0;
constexpr double kDirectPerPixel = 1.0 / 12.0;

const unsigned char* Row(const Raster8& r, std::int64_t y) noexcept { return r.data + y * r.stride; }

// Sums of s and s^2 over every w x h window of a raster, one row of window
// positions at a time, from running column sums.
class BoxSums {
public:
    // The column sums live in the two buffers, which are resized.
    BoxSums(const Raster8& r, int w, int h, std::vector<std::int64_t>& sum, std::vector<std::int64_t>& squares)
        : m_Raster(r), m_W(w), m_H(h), m_Sum(sum), m_Squares(squares)
    {
        static const detail::ColumnsOverKernel over = detail::PickColumnsOver();
        m_Sum.resize(static_cast<std::size_t>(r.width));
        m_Squares.resize(static_cast<std::size_t>(r.width));
        over(m_Sum.data(), m_Squares.data(), r.data, r.stride, h, r.width);
    }

    // Window sums for x < count (count + w - 1 <= width) at the current row.
    void Windows(std::int64_t* sum, std::int64_t* squares, int count) const noexcept
    {
        std::int64_t s = 0, q = 0;
        for (int x = 0; x < m_W - 1; ++x) {
            s += m_Sum[x];
            q += m_Squares[x];
        }
        for (int x = 0; x < count; ++x) {
            s += m_Sum[x + m_W - 1];
            q += m_Squares[x + m_W - 1];
            sum[x] = s;
            squares[x] = q;
            s -= m_Sum[x];
            q -= m_Squares[x];
        }
    }

    // Sums of s and s^2 down the window rows, one per column.
    const std::int64_t* ColumnSums() const noexcept { return m_Sum.data(); }
    const std::int64_t* ColumnSquares() const noexcept { return m_Squares.data(); }

    // Moves down one row; the row below the windows must exist.
    void Advance() noexcept
    {
        Columns()(m_Sum.data(), m_Squares.data(), Row(m_Raster, m_Top + m_H), Row(m_Raster, m_Top),
                  m_Raster.width);
        ++m_Top;
    }

private:
    static detail::ColumnsKernel Columns() noexcept
    {
        static const detail::ColumnsKernel kernel = detail::PickColumns();
        return kernel;
    }

    Raster8 m_Raster;
    int m_W;
    int m_H;
    int m_Top = 0;
    std::vector<std::int64_t>& m_Sum;
    std::vector<std::int64_t>& m_Squares;
};

// A position offered by the FFT search, with its window sums and, where
// round-off allows, the exact sum of t * s recovered from the transform.
struct Candidate {
    int x = 0;
    int y = 0;
    double upper = 0.0;
    std::int64_t sum = 0;
    std::int64_t squares = 0;
    std::int64_t cross = 0;
    bool recovered = false;
};

// The rows and lists of one search, kept by a cache between searches.
struct Scratch {
    std::vector<double> centred;
    std::vector<std::int64_t> columnSums, columnSquares;
    std::vector<std::int64_t> sums, squares;
    std::vector<double> values, spreads, scores, margins;
    std::vector<Candidate> candidates;
    std::vector<detail::WindowHit> hits;
    std::vector<unsigned char> ones;
};

bool Earlier(int x0, int y0, int x1, int y1) noexcept { return y0 < y1 || (y0 == y1 && x0 < x1); }

void DirectSearch(const Raster8& search, const Raster8& templ, const TemplateStats& t,
                  detail::DotKernel dot, Scratch& scratch, MatchBest& best)
{
    const int ox = search.width - templ.width + 1;
    const int oy = search.height - templ.height + 1;
    std::vector<std::int64_t>& sums = scratch.sums;
    std::vector<std::int64_t>& squares = scratch.squares;
    sums.resize(static_cast<std::size_t>(ox));
    squares.resize(sums.size());
    BoxSums box(search, templ.width, templ.height, scratch.columnSums, scratch.columnSquares);
    bool found = false;
    Exact top;
    for (int y = 0; y < oy; ++y) {
        box.Windows(sums.data(), squares.data(), ox);
        for (int x = 0; x < ox; ++x) {
            Exact e;
            if (Wide{t.n} * squares[x] != Wide{sums[x]} * sums[x]) {
                std::int64_t cross = 0;
                for (int v = 0; v < templ.height; ++v)
                    cross += dot(Row(templ, v), Row(search, y + v) + x, templ.width);
                e = Score(t, cross, sums[x], squares[x]);
            }
            if (!found || Above(e, top)) {
                top = e;
                best = MatchBest{x, y, e.score};
                found = true;
            }
        }
        if (y + 1 < oy) box.Advance();
    }
}

// Positions whose score interval reaches the best lower bound seen so far.
// When too many of them gather, they are settled exactly and only the best
// stays, so the true best is never dropped for want of room.
class Candidates {
public:
    explicit Candidates(std::vector<Candidate>& list) : m_List(list) { m_List.clear(); }
    double Lower() const noexcept { return m_Lower; }

    template <class Settle>
    void Offer(const Candidate& c, double lower, Settle&& settle)
    {
        if (c.upper < m_Lower) return;
        Raise(lower);
        if (m_List.size() >= kCandidateLimit) {
            for (const Candidate& e : m_List) Consider(e.x, e.y, settle(e));
            m_List.clear();
            Raise(m_Top.score - kNear);
        }
        m_List.push_back(c);
    }

    // The best position, the first in raster order among equal scores.
    template <class Settle>
    bool Finish(Settle&& settle, MatchBest& best)
    {
        for (const Candidate& e : m_List) Consider(e.x, e.y, settle(e));
        m_List.clear();
        if (!m_Found) return false;
        best = MatchBest{m_X, m_Y, m_Top.score};
        return true;
    }

private:
    void Raise(double lower)
    {
        if (lower <= m_Lower) return;
        m_Lower = lower;
        std::erase_if(m_List, [&](const Candidate& e) { return e.upper < m_Lower; });
    }

    void Consider(int x, int y, const Exact& e) noexcept
    {
        if (!m_Found || Above(e, m_Top) || (!Above(m_Top, e) && Earlier(x, y, m_X, m_Y))) {
            m_Top = e;
            m_X = x;
            m_Y = y;
            m_Found = true;
        }
    }

    double m_Lower = -std::numeric_limits<double>::infinity();
    std::vector<Candidate>& m_List;
    bool m_Found = false;
    Exact m_Top;
    int m_X = 0;
    int m_Y = 0;
};

enum class FftOutcome {
    Found,
    NoCandidate,  // round-off left none
    OverBudget,   // round-off left more candidates than settling them exactly is worth
};

// The search with the correlation in Real precision. Candidates whose
// score the transform cannot settle are settled by exact sums, at most
// settleLimit of them. NoCandidate also when the frame has no transform
// plan (not even and smooth).
template <class Real>
FftOutcome FftSearch(const Raster8& search, const Raster8& templ, const TemplateStats& t,
                     fft::BasicCorrelator<Real>& correlator, detail::DotKernel dot, Scratch& scratch,
                     std::int64_t settleLimit, MatchBest& best)
{
    static const detail::ScoreRowKernel scoreRow = detail::PickScoreRow();
    static const detail::WindowRowKernel windowRow = detail::PickWindowRow();
    const int w = templ.width, h = templ.height;
    const int outX = search.width - w + 1;
    const int outY = search.height - h + 1;
    const Frame frame{correlator.Nx(), correlator.Ny()};

    // Bound on the round-off of one correlation value: the transforms'
    // error grows with log2 of the frame times the two norms; the rounded
    // template mean adds at most one unit in the last place per sample.
    const double epsilon = std::numeric_limits<Real>::epsilon();
    const double n = static_cast<double>(t.n);
    const double templateNorm = std::sqrt(static_cast<double>(t.spread) / n);
    const double spreadT = static_cast<double>(t.spread);
    const double logFrame = std::log2(static_cast<double>(frame.nx) * frame.ny);
    const double errorScale = epsilon * (16.0 * (logFrame + 4.0) * templateNorm + 256.0 * std::sqrt(n));

    const int blockX = frame.nx - w + 1;
    const int blockY = frame.ny - h + 1;
    const std::size_t row = static_cast<std::size_t>(blockX);
    std::vector<std::int64_t>& sums = scratch.sums;
    std::vector<std::int64_t>& squares = scratch.squares;
    std::vector<double>& values = scratch.values;
    std::vector<double>& spreads = scratch.spreads;
    std::vector<double>& scores = scratch.scores;
    std::vector<double>& margins = scratch.margins;
    for (auto* v : {&sums, &squares}) v->resize(row);
    for (auto* v : {&values, &spreads, &scores, &margins}) v->resize(row);
    // Sums of bytes as dot products with ones, on the vector kernel.
    std::vector<unsigned char>& ones = scratch.ones;
    ones.assign(static_cast<std::size_t>(frame.nx), 1);
    std::vector<detail::WindowHit>& hits = scratch.hits;
    hits.resize(row);
    // Window sums, spreads and scores in one vector pass, exact up to this size.
    const bool fused = t.n <= detail::kWindowRowMaxN;
    const double factor = n / std::sqrt(spreadT);
    // The patch spread n * sum(s^2) - sum(s)^2 fits 64 bits up to this size.
    const bool narrow = t.n <= 11000000;
    std::int64_t settled = 0;
    const auto settle = [&](const Candidate& c) {
        if (c.recovered) return Score(t, c.cross, c.sum, c.squares);
        ++settled;
        return Score(t, ExactCross(search, templ, c.x, c.y, dot), c.sum, c.squares);
    };
    Candidates candidates(scratch.candidates);
    const auto offer = [&](int x, int y, double value, std::int64_t sum, std::int64_t sumSquares,
                           double score, double margin, double error) {
        Candidate c{x, y, score + margin, sum, sumSquares};
        // The transform gives sum((t - mean) * s) within error; the
        // integer sum(t * s) follows when the rounding here, a few
        // units in the last place, leaves it well inside 1/2.
        const double shift = static_cast<double>(t.sum) * static_cast<double>(sum) / n;
        const double estimate = value + shift;
        if (error + 8.0 * DBL_EPSILON * (std::fabs(value) + shift) < 0.25 && std::fabs(estimate) < 9.0e18) {
            c.cross = std::llround(estimate);
            c.recovered = true;
        }
        candidates.Offer(c, score - margin, settle);
    };
    for (int y0 = 0; y0 < outY; y0 += blockY) {
        for (int x0 = 0; x0 < outX; x0 += blockX) {
            const int ox = std::min(blockX, outX - x0);
            const int oy = std::min(blockY, outY - y0);
            const Raster8 region{Row(search, y0) + x0, search.stride, ox + w - 1, oy + h - 1};

            std::int64_t total = 0, totalSquares = 0;
            for (int y = 0; y < region.height; ++y) {
                const unsigned char* r = Row(region, y);
                total += dot(r, ones.data(), region.width);
                totalSquares += dot(r, r, region.width);
            }
            const std::int64_t count = std::int64_t{region.width} * region.height;
            const std::int64_t offset = (total + count / 2) / count;
            const std::int64_t normSquared = totalSquares - 2 * offset * total + count * offset * offset;
            const double error = errorScale * std::sqrt(static_cast<double>(normSquared));

            correlator.Correlate(region.data, region.stride, region.width, region.height,
                                 static_cast<int>(offset), ox);
            BoxSums box(region, w, h, scratch.columnSums, scratch.columnSquares);
            for (int y = 0; y < oy; ++y) {
                correlator.Row(y, ox, values.data());
                if (fused) {
                    const int found = windowRow(box.ColumnSums(), box.ColumnSquares(), w, ox, values.data(),
                                                t.n, factor, error, candidates.Lower(), hits.data());
                    // The bound only rises, so the kernel's hits hold every offer.
                    for (int k = 0; k < found; ++k) {
                        const detail::WindowHit& hit = hits[static_cast<std::size_t>(k)];
                        if (hit.score + hit.margin < candidates.Lower()) continue;
                        offer(x0 + hit.x, y0 + y, values[static_cast<std::size_t>(hit.x)], hit.sum, hit.squares, hit.score, hit.margin, error);
                    }
                    if (settled > settleLimit) return FftOutcome::OverBudget;
                    if (y + 1 < oy) box.Advance();
                    continue;
                }
                box.Windows(sums.data(), squares.data(), ox);
                if (narrow) {
                    for (int x = 0; x < ox; ++x)
                        spreads[x] = static_cast<double>(t.n * squares[x] - sums[x] * sums[x]);
                } else {
                    for (int x = 0; x < ox; ++x)
                        spreads[x] = static_cast<double>(Wide{t.n} * squares[x] - Wide{sums[x]} * sums[x]);
                }
                scoreRow(values.data(), spreads.data(), ox, factor, error, scores.data(), margins.data());
                for (int x = 0; x < ox; ++x) {
                    if (scores[x] + margins[x] < candidates.Lower()) continue;
                    offer(x0 + x, y0 + y, values[x], sums[x], squares[x], scores[x], margins[x], error);
                }
                if (settled > settleLimit) return FftOutcome::OverBudget;
                if (y + 1 < oy) box.Advance();
            }
        }
    }

    return candidates.Finish(settle, best) ? FftOutcome::Found : FftOutcome::NoCandidate;
}

}  // namespace

namespace detail {

// Frames whose template spectra a cache keeps: the full search and the
// windows of a pyramid's levels rarely need more.
constexpr std::size_t kFramesKept = 3;

struct MatchState {
    bool searched = false;  // by an earlier call
    bool hasStats = false;
    TemplateStats stats;
    // The single-precision correlator serves every search; the double one
    // is made only for a search whose round-off leaves too many candidates.
    struct Spectrum {
        Frame frame;
        bool singleSet = false;
        bool doubleSet = false;
        std::unique_ptr<fft::SingleCorrelator> single;
        std::unique_ptr<fft::Correlator> wide;
        template <class Real>
        bool& TemplateSet() noexcept
        {
            if constexpr (std::is_same_v<Real, float>) return singleSet;
            else return doubleSet;
        }
        template <class Real>
        std::unique_ptr<fft::BasicCorrelator<Real>>& Correlator() noexcept
        {
            if constexpr (std::is_same_v<Real, float>) return single;
            else return wide;
        }
    };
    std::vector<Spectrum> spectra;  // oldest first
    Scratch scratch;
};

}  // namespace detail

namespace {

// The correlator of the frame in Real precision with the template's
// spectrum set, from the state or newly made; null when the frame has no
// transform plan.
template <class Real>
fft::BasicCorrelator<Real>* Spectrum(detail::MatchState& state, const Raster8& templ, const Frame& frame)
{
    detail::MatchState::Spectrum* spectrum = nullptr;
    for (detail::MatchState::Spectrum& kept : state.spectra)
        if (kept.frame.nx == frame.nx && kept.frame.ny == frame.ny) spectrum = &kept;
    if (spectrum != nullptr && spectrum->TemplateSet<Real>()) return spectrum->Correlator<Real>().get();
    if (spectrum == nullptr) {
        if (state.spectra.size() >= detail::kFramesKept) state.spectra.erase(state.spectra.begin());
        spectrum = &state.spectra.emplace_back();
        spectrum->frame = frame;
    }
    std::unique_ptr<fft::BasicCorrelator<Real>>& made = spectrum->Correlator<Real>();
    if (!made) {
        auto correlator = std::make_unique<fft::BasicCorrelator<Real>>();
        if (!correlator->Prepare(frame.nx, frame.ny)) return nullptr;
        made = std::move(correlator);
    }
    const TemplateStats& t = state.stats;
    const int w = templ.width, h = templ.height;
    const double mean = static_cast<double>(t.sum) / static_cast<double>(t.n);
    std::vector<double>& centred = state.scratch.centred;
    centred.resize(static_cast<std::size_t>(t.n));
    for (int v = 0; v < h; ++v)
        for (int u = 0; u < w; ++u)
            centred[static_cast<std::size_t>(v) * w + u] = Row(templ, v)[u] - mean;
    made->SetTemplate(centred.data(), w, w, h);
    spectrum->TemplateSet<Real>() = true;
    return made.get();
}

// Candidates a single-precision search may settle by exact sums: about
// half the transforms' cost, beyond which the double search is cheaper.
std::int64_t SettleLimit(const Raster8& templ, double fftCost) noexcept
{
    const double settle = templ.height * (kDirectPerRow + templ.width * kDirectPerPixel);
    const double worth = std::min(1e18, 0.5 * fftCost * kFftPerElement / settle);
    return std::max<std::int64_t>(8, static_cast<std::int64_t>(worth));
}

// The FFT search in single precision, then in double when round-off left
// too many or no candidates; false when neither found the best.
bool FftSearches(const Raster8& search, const Raster8& templ, detail::MatchState& state, const Frame& frame,
                 std::int64_t settleLimit, detail::DotKernel dot, MatchBest& best)
{
    const TemplateStats& t = state.stats;
    fft::SingleCorrelator* single = Spectrum<float>(state, templ, frame);
    if (single == nullptr) return false;
    if (FftSearch(search, templ, t, *single, dot, state.scratch, settleLimit, best) == FftOutcome::Found)
        return true;
    fft::Correlator* wide = Spectrum<double>(state, templ, frame);
    return wide != nullptr && FftSearch(search, templ, t, *wide, dot, state.scratch,
                                        std::numeric_limits<std::int64_t>::max(), best) == FftOutcome::Found;
}

// The search, with what depends on the template alone taken from and kept
// in state; `cached` when state outlives the call.
bool Search(const Raster8& search, const Raster8& templ, MatchBest& best, const MatchOptions& options,
            detail::MatchState& state, bool cached)
{
    static const detail::DotKernel dot = detail::PickDot();
    if (!state.hasStats) {
        state.stats = Stats(templ, dot);
        state.hasStats = true;
    }
    const TemplateStats& t = state.stats;
    MatchBest found;
    if (t.spread == 0) {
        // Every position scores 0; the first one wins.
        best = found;
        return true;
    }
    const double positions = static_cast<double>(search.width - templ.width + 1) *
                             (search.height - templ.height + 1);
    Frame frame;
    double fftCost = 0.0;
    // The template's transforms count as paid once a cache has served a
    // search, so a template used once costs what it cost uncached.
    const bool templatePaid = cached && state.searched;
    state.searched = true;
    const bool fftPossible = PlanFrame(search.width, search.height, templ.width, templ.height,
                                       options.frameLimit, frame, fftCost, templatePaid);
    bool useFft = fftPossible && options.strategy != MatchStrategy::Direct;
    if (useFft && options.strategy == MatchStrategy::Automatic) {
        const double direct =
            positions * (kDirectPerPosition +
                         templ.height * (kDirectPerRow + templ.width * kDirectPerPixel));
        useFft = fftCost * kFftPerElement < direct;
    }
    const std::int64_t settleLimit = options.settleLimit >= 0 ? options.settleLimit : SettleLimit(templ, fftCost);
    if (!useFft || !FftSearches(search, templ, state, frame, settleLimit, dot, found))
        DirectSearch(search, templ, t, dot, state.scratch, found);
    best = found;
    return true;
}

bool Acceptable(const Raster8& search, const Raster8& templ) noexcept
{
    if (search.data == nullptr || templ.data == nullptr) return false;
    if (templ.width < 1 || templ.height < 1) return false;
    return templ.width <= search.width && templ.height <= search.height;
}

}  // namespace

MatchCache::MatchCache() noexcept = default;
MatchCache::MatchCache(const MatchCache&) noexcept {}
MatchCache& MatchCache::operator=(const MatchCache& other) noexcept
{
    if (this != &other) Clear();
    return *this;
}
MatchCache::MatchCache(MatchCache&&) noexcept = default;
MatchCache& MatchCache::operator=(MatchCache&&) noexcept = default;
MatchCache::~MatchCache() = default;
void MatchCache::Clear() noexcept { m_State.reset(); }

void MatchCache::Forget() noexcept
{
    if (!m_State) return;
    m_State->searched = false;
    m_State->hasStats = false;
    for (detail::MatchState::Spectrum& kept : m_State->spectra) kept.singleSet = kept.doubleSet = false;
}

detail::MatchState& MatchCache::Make()
{
    if (!m_State) m_State = std::make_unique<detail::MatchState>();
    return *m_State;
}

bool MatchNcc(const Raster8& search, const Raster8& templ, MatchBest& best,
              const MatchOptions& options) noexcept
{
    if (!Acceptable(search, templ)) return false;
    try {
        detail::MatchState state;
        return Search(search, templ, best, options, state, false);
    } catch (...) {  // allocation failure: nothing leaves the library
        return false;
    }
}

bool MatchNcc(const Raster8& search, const Raster8& templ, MatchBest& best, const MatchOptions& options,
              MatchCache& cache) noexcept
{
    if (!Acceptable(search, templ)) return false;
    try {
        return Search(search, templ, best, options, cache.Make(), true);
    } catch (...) {
        cache.Clear();
        return false;
    }
}

}  // namespace edgetriangle::imagelib
