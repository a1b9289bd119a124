#pragma once

#include <vector>

#include "edgetriangle/edge/EdgeResult.h"

class CQelImageData;
class CRecipeMarker;
class CResultMarker;

namespace edgetriangle::edge {

// The profiles and edges a line measurement rebuilds; the engine keeps them
// for the host to read.
struct LineProfiles {
    std::vector<double>& imageData;  // intensity profile (empty with the gradient preprocessing)
    std::vector<double>& edgeData;
    std::vector<int>& edgeType;
    std::vector<CEdgeResult>& edgeResult;  // the chosen pair marked 1 and 2
};

// Distance between two edges across an 8-bit one-channel band image whose
// column 0, row 0 lie at (m_RoiLeft, m_RoiTop) of the measured image.
//
// Preprocessing 0 averages the band into an intensity profile and takes its
// Gaussian edge profile (positive: brighter with increasing sample index).
// Preprocessing 1 averages the signed 16-bit Sobel response instead, which
// is positive where the upper and left side is brighter: a dark-to-bright
// step along the profile then reads as a falling edge (code 0).
//
// Results: 1 measured (result's geometric fields and m_Direction written);
// -10 unknown preprocessing (or null marker); -15 first edge not found
// (also for no profile: unknown direction, kernel, sub-pixel or search
// mode, or with preprocessing 0 a band that is not 8-bit one-channel);
// -16 second edge not found; -17 the Sobel preprocessing failed (also for
// such a band). On failure the result is untouched. `gradient`, when
// given, is the storage of the Sobel response (its contents between calls
// mean nothing): kept by the caller, a band of the size it last had
// allocates nothing.
int MeasureLine(const CQelImageData& band, const CRecipeMarker* marker, CResultMarker& result,
                const LineProfiles& profiles, CQelImageData* gradient = nullptr);

}  // namespace edgetriangle::edge
