#pragma once

#include <array>
#include <vector>

class CQelImageData;

namespace edgetriangle::edge {

// Profile directions: 0 one sample per row (mean over the width), 1 one
// sample per column (mean over the height). Any other value gives an
// empty profile.
constexpr int kDirectionRows = 0;
constexpr int kDirectionColumns = 1;

// Edge codes per profile sample and per edge.
constexpr int kFalling = 0;
constexpr int kRising = 1;
constexpr int kNoEdge = 2;

// 1 at or above the positive threshold, else 0 at or below the negative
// one, else 2 (so with reversed thresholds a value meeting both is 1).
constexpr int ClassifyEdge(double value, double positive, double negative) noexcept
{
    if (value >= positive) return kRising;
    if (value <= negative) return kFalling;
    return kNoEdge;
}

// Band averaging of an 8-bit raster (stride in bytes). Clears the profile;
// 0 for a null buffer, and for a size or stride that cannot describe the
// raster (width or height below 1, stride below the width). 1 otherwise,
// also for an unknown direction (empty profile).
int CalculateImageValue(int direction, const unsigned char* buffer, int width, int height,
                        int stride, std::vector<double>& profile);

// Band averaging of a signed 16-bit raster (stride in samples) with each
// mean classified against the thresholds. No smoothing, no zero ends:
// runs may touch the first and last sample. Failures as above.
int CalculateEdgeValue(int direction, const short* buffer, int width, int height, int stride,
                       std::vector<double>& edge, std::vector<int>& types, double positive,
                       double negative);

// The Gaussian half-kernel g[i] = exp(-i^2 / (2 sigma^2)) / (sqrt(2 pi) sigma),
// stopping before the first value below 1e-5, at most 20 values.
struct HalfKernel {
    std::array<double, 20> g{};
    int n = 0;
};
// 0 (no kernel) for sigma zero, negative or not finite, or when the
// formula gives non-finite values; a huge sigma gives n = 0.
int BuildHalfKernel(double sigma, HalfKernel& kernel) noexcept;

// Gaussian edge profile: sample c is sum g[i] (P[c+1+i] - P[c-1-i]); the n
// samples at each end are 0 (code 2). Clears the outputs; 0 (outputs
// empty) without a kernel or for a profile shorter than 2n. Positive
// values: intensity rising with the sample index.
int CalculateEdgeValue(const std::vector<double>& profile, std::vector<double>& edge,
                       double sigma);
int CalculateEdgeValue(const std::vector<double>& profile, std::vector<double>& edge,
                       std::vector<int>& types, double positive, double negative, double sigma);

// Intensity profile of an 8-bit one-channel image, along X when it is
// wider than high, else along Y. 0, profile untouched, for a null, empty,
// multi-channel or non-8-bit image.
int GetImageData(const CQelImageData* image, std::vector<double>& profile);
// Its Gaussian edge profile. 0 when either step fails: edge untouched when
// the image is refused, empty when the profile is too short.
int GetEdgeData(const CQelImageData* image, std::vector<double>& edge, double sigma);
// Band 4 tries bands 0..3 and keeps the last one whose edge sum is not
// below the best so far (starting at 0), reporting it through band; 1 when
// a band was chosen, else 0 (band 4, edge untouched). Any other band: as
// the overload above.
int GetEdgeData(int& band, const CQelImageData* image, std::vector<double>& edge, double sigma);

}  // namespace edgetriangle::edge
