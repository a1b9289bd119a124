/*
 * Reduces a raster to one mean per row or column, turns such a profile into an edge profile with a
 * Gaussian-weighted difference, and codes samples as rising, falling or no edge. Both sample types
 * share Average, which sums rows with SumRun and columns with ColumnMeans. The 16-bit path
 * classifies the means directly, while the image functions at the end run their 8-bit profile
 * through EdgeProfile. A failure in one step is passed up as 0, and no state is kept between
 * calls.
 */
#include "edgetriangle/edge/Profile.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>

#include "edgetriangle/imagelib/QelImageData.h"

namespace edgetriangle::edge {
namespace {

// Sums are taken in integers and divided once: every partial sum is exact,
// so the means equal the double accumulation the profile is defined by.
// Narrow integer lanes keep the passes vectorisable; the blocks keep them
// from overflowing (255 * 257 fits in 16 bits, 32768 * 65535 in 31).
template <class Sample>
struct Lanes;
template <>
struct Lanes<unsigned char> {
    using Column = std::uint16_t;
    // 257 rows of 255 sum to 65535, the largest value a 16-bit column holds; a 258th row could
    // wrap it.
    static constexpr std::ptrdiff_t kColumnBlock = 257;
    // 8421504 * 255 is 2147483520, just inside int32; one more sample of 255 would overflow the
    // partial sum in SumRun.
    static constexpr std::ptrdiff_t kRowBlock = 8421504;
};
template <>
struct Lanes<short> {
    using Column = std::int32_t;
    // 65535 values of -32768 sum to -2147450880, which int32 still holds.
    static constexpr std::ptrdiff_t kColumnBlock = 65535;
    static constexpr std::ptrdiff_t kRowBlock = 65535;
};
// Columns handled per pass, which keeps the sum array small and on the stack: a width of 1300
// takes passes of 512, 512 and 276.
constexpr int kChunk = 512;

template <class Sample>
double SumRun(const Sample* row, std::ptrdiff_t count) noexcept
{
    constexpr std::ptrdiff_t block = Lanes<Sample>::kRowBlock;
    std::int64_t total = 0;
    for (std::ptrdiff_t start = 0; start < count; start += block) {
        const std::ptrdiff_t end = count - start < block ? count : start + block;
        std::int32_t part = 0;
        for (std::ptrdiff_t x = start; x < end; ++x) part += row[x];
        total += part;
    }
    return static_cast<double>(total);
}

// Column means, row-wise: each row is added into a small column-sum array.
template <class Sample>
void ColumnMeans(const Sample* buffer, int width, int height, std::ptrdiff_t stride, double* out)
{
    using Column = typename Lanes<Sample>::Column;
    constexpr std::ptrdiff_t block = Lanes<Sample>::kColumnBlock;
    Column sums[kChunk];
    for (int x0 = 0; x0 < width; x0 += kChunk) {
        const int count = width - x0 < kChunk ? width - x0 : kChunk;
        for (int x = 0; x < count; ++x) out[x0 + x] = 0.0;
        for (std::ptrdiff_t y0 = 0; y0 < height; y0 += block) {
            const std::ptrdiff_t y1 = height - y0 < block ? height : y0 + block;
            for (int x = 0; x < count; ++x) sums[x] = 0;
            for (std::ptrdiff_t y = y0; y < y1; ++y) {
                const Sample* row = buffer + y * stride + x0;
                // The addition is done in int; the cast back to the lane type loses nothing
                // because the block length bounds the sum.
                for (int x = 0; x < count; ++x) sums[x] = static_cast<Column>(sums[x] + row[x]);
            }
            // Block sums are whole numbers and their total stays far below 2^53, so adding them as
            // doubles is exact and the division below is the only rounding.
            for (int x = 0; x < count; ++x) out[x0 + x] += static_cast<double>(sums[x]);
        }
        for (int x = 0; x < count; ++x) out[x0 + x] /= height;
    }
}

template <class Sample>
int Average(int direction, const Sample* buffer, int width, int height, int stride,
            std::vector<double>& profile)
{
    profile.clear();
    if (buffer == nullptr) return 0;
    // The order of the checks shapes the result: an unknown direction returns 1 even when the size
    // or stride is bad, but a null buffer gives 0 whatever the direction.
    if (direction != kDirectionRows && direction != kDirectionColumns) return 1;
    if (width < 1 || height < 1 || stride < width) return 0;
    if (direction == kDirectionRows) {
        profile.resize(static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y)
            profile[y] = SumRun(buffer + static_cast<std::ptrdiff_t>(y) * stride, width) / width;
    } else {
        profile.resize(static_cast<std::size_t>(width));
        ColumnMeans(buffer, width, height, stride, profile.data());
    }
    return 1;
}

void Classify(const std::vector<double>& edge, std::vector<int>& types, double positive,
              double negative)
{
    types.resize(edge.size());
    for (std::size_t i = 0; i < edge.size(); ++i)
        types[i] = ClassifyEdge(edge[i], positive, negative);
}

}  // namespace

int CalculateImageValue(int direction, const unsigned char* buffer, int width, int height,
                        int stride, std::vector<double>& profile)
{
    return Average(direction, buffer, width, height, stride, profile);
}

int CalculateEdgeValue(int direction, const short* buffer, int width, int height, int stride,
                       std::vector<double>& edge, std::vector<int>& types, double positive,
                       double negative)
{
    // Cleared first, so that a failed average leaves codes and means both empty instead of keeping
    // codes from an earlier call.
    types.clear();
    const int done = Average(direction, buffer, width, height, stride, edge);
    if (done) Classify(edge, types, positive, negative);
    return done;
}

int BuildHalfKernel(double sigma, HalfKernel& kernel) noexcept
{
    kernel.n = 0;
    // The negated comparison also refuses NaN, for which sigma > 0.0 is false.
    if (!(sigma > 0.0) || !std::isfinite(sigma)) return 0;
    const double norm = std::sqrt(2.0 * std::numbers::pi) * sigma;
    for (int i = 0; i < 20; ++i) {
        const double g = std::exp(-static_cast<double>(i * i) / (2.0 * sigma * sigma)) / norm;
        // A sigma so small that its square underflows to 0 makes the exponent 0/0 at i = 0, which
        // is NaN.
        if (!std::isfinite(g)) {
            kernel.n = 0;
            return 0;
        }
        // With sigma 1, g[4] is about 0.000134 and g[5] about 0.0000015, so the loop stops with n
        // = 5.
        if (g < 0.00001) break;
        kernel.g[i] = g;
        kernel.n = i + 1;
    }
    return 1;
}

namespace {

// ends, when given, receives the count of padding samples at each end.
int EdgeProfile(const std::vector<double>& profile, std::vector<double>& edge, double sigma,
                std::size_t* ends = nullptr)
{
    edge.clear();
    HalfKernel half;
    if (!BuildHalfKernel(sigma, half)) return 0;
    const std::size_t n = static_cast<std::size_t>(half.n);
    if (ends != nullptr) *ends = n;
    const std::size_t length = profile.size();
    // A length of exactly 2n passes here but has no room for the full kernel, so it yields zeros
    // only: with n = 5, 10 samples give all zeros and 11 give one computed value, at index 5.
    if (length < 2 * n) return 0;

    // Taps -g[n-1] .. -g[0], 0, g[0] .. g[n-1].
    const std::size_t taps = 2 * n + 1;
    // Room for the longest kernel: 20 values on each side and the zero centre.
    double kernel[41];
    // Mirrors the half-kernel with opposite signs; n = 2 gives -g[1], -g[0], 0, g[0], g[1]. The
    // taps cancel, so a flat profile gives about 0.
    for (std::size_t i = 0; i < n; ++i) {
        kernel[n - 1 - i] = -half.g[i];
        kernel[n + 1 + i] = half.g[i];
    }
    kernel[n] = 0.0;

    edge.assign(length, 0.0);
    if (length < taps) return 1;
    // Loop over the taps outside: every sample still accumulates in
    // ascending tap order from 0.0, and the inner loop vectorises.
    const std::size_t count = length - taps + 1;
    // Result j is centred on sample j + n, so writing starts n samples in, and count = length - 2n
    // leaves n zeros at the far end too. With n = 1, samples 10, 10, 30 give edge[1] = 20 * g[0].
    double* out = edge.data() + n;
    const double* in = profile.data();
    for (std::size_t k = 0; k < taps; ++k) {
        const double tap = kernel[k];
        const double* src = in + k;
        for (std::size_t j = 0; j < count; ++j) out[j] += src[j] * tap;
    }
    return 1;
}

}  // namespace

int CalculateEdgeValue(const std::vector<double>& profile, std::vector<double>& edge,
                       double sigma)
{
    return EdgeProfile(profile, edge, sigma);
}

int CalculateEdgeValue(const std::vector<double>& profile, std::vector<double>& edge,
                       std::vector<int>& types, double positive, double negative, double sigma)
{
    types.clear();
    std::size_t ends = 0;
    if (!EdgeProfile(profile, edge, sigma, &ends)) return 0;
    // The padding is no edge even where a threshold admits 0, so no run
    // ever reaches either end of the profile.
    types.assign(edge.size(), kNoEdge);
    // Adding ends to i avoids subtracting from an unsigned size. With 12 samples and ends = 5,
    // only samples 5 and 6 are classified.
    for (std::size_t i = ends; i + ends < edge.size(); ++i)
        types[i] = ClassifyEdge(edge[i], positive, negative);
    return 1;
}

int GetImageData(const CQelImageData* image, std::vector<double>& profile)
{
    if (image == nullptr || !image->GetImageExist() || image->GetChannels() != 1 ||
        image->GetDepth() != QEL_DEPTH_8U)
        return 0;
    // A square image counts as not wider, so it gets one mean per row.
    const int direction =
        image->GetWidth() > image->GetHeight() ? kDirectionColumns : kDirectionRows;
    return CalculateImageValue(direction, image->GetImageBuffer(), image->GetWidth(),
                               image->GetHeight(), image->GetWidthStep(), profile);
}

int GetEdgeData(const CQelImageData* image, std::vector<double>& edge, double sigma)
{
    std::vector<double> profile;
    if (!GetImageData(image, profile)) return 0;
    return EdgeProfile(profile, edge, sigma);
}

int GetEdgeData(int& band, const CQelImageData* image, std::vector<double>& edge, double sigma)
{
    if (band != 4) return GetEdgeData(image, edge, sigma);
    if (image == nullptr) return 0;
    CQelImageData single;
    std::vector<double> profile;
    // Each band is worked out here, so edge keeps its old content until a band is chosen.
    std::vector<double> candidate;
    double best = 0.0;
    for (int b = 0; b < 4; ++b) {
        if (!image->GetBandImage(b, &single) || !single.GetImageExist() ||
            single.GetChannels() != 1)
            continue;
        if (!GetImageData(&single, profile) || !EdgeProfile(profile, candidate, sigma)) continue;
        double score = 0.0;
        for (const double v : candidate) score += v;
        // The sum is signed, so a band whose negative values outweigh its positive ones cannot
        // win. Sums of 3, 5, 5 and -1 choose band 2, as a tie goes to the later band.
        if (score >= best) {
            band = b;
            edge = candidate;
            best = score;
        }
    }
    // b stops at 3, so a band still equal to 4 means that none was chosen.
    return band != 4 ? 1 : 0;
}

}  // namespace edgetriangle::edge
