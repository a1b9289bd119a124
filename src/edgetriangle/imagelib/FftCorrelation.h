#pragma once

#include <cstddef>
#include <memory>

#include "edgetriangle/imagelib/Fft.h"

namespace edgetriangle::imagelib::fft {

// Valid cross-correlation by FFT over an nx x ny frame:
//   c(x, y) = sum over u < tw, v < th of t(u, v) * (s(x + u, y + v) - offset)
// for a real template t and an 8-bit region s of at most nx x ny pixels.
// The frame is the period of the transforms, so every position whose
// template footprint lies inside the region is exact up to round-off,
// which Real (double or float) decides.
template <class Real>
class BasicCorrelator {
public:
    // nx, ny even and smooth. false when they are not; throws std::bad_alloc
    // when the planes cannot be allocated.
    bool Prepare(int nx, int ny);
    int Nx() const noexcept { return m_Nx; }
    int Ny() const noexcept { return m_Ny; }

    // The template: th rows of tw doubles, rows stride apart; tw <= nx, th <= ny.
    void SetTemplate(const double* values, std::ptrdiff_t stride, int tw, int th) noexcept;

    // The region: rh rows of rw bytes (rw <= nx, rh <= ny) at source, rows
    // stride apart. Computes c(x, y) for x < ox (ox + tw - 1 <= rw); Row
    // then reads rows y with y + th - 1 < rh.
    void Correlate(const unsigned char* source, std::ptrdiff_t stride, int rw, int rh, int offset,
                   int ox) noexcept;
    // c(x, y) for x < ox of the last Correlate into out.
    void Row(int y, int ox, double* out) const noexcept;

private:
    struct Free {
        void operator()(Real* p) const noexcept;
    };
    using Buffer = std::unique_ptr<Real[], Free>;
    // Split planes in strips (see Fft.h): element (row, column) at
    // (column / kStrip) * rows * kStrip + row * kStrip + column % kStrip.
    struct Planes {
        Buffer re;
        Buffer im;
        int rows = 0;
        void Allocate(int rowCount, int strips);
        std::ptrdiff_t At(int row, int column) const noexcept
        {
            return (static_cast<std::ptrdiff_t>(column / kStrip) * rows + row) * kStrip + column % kStrip;
        }
    };

    // The packed columns (2m, 2m + 1) of the frame, transformed down the
    // rows, split into the spectra of both columns and written transposed
    // into spectrum, which is then transformed along x.
    void ForwardFromPacked(int activePairs, Planes& spectrum) noexcept;
    // Spectrum columns of strip ks from the packed columns transformed
    // down the rows, of which the first `active` hold data.
    void Split(int ks, int active, Planes& spectrum) noexcept;
    // The result's packed rows of spectrum strip ks, transformed back
    // along x, for the first outPairs packed columns.
    void Unpack(int ks, int outPairs) noexcept;

    int m_Nx = 0;
    int m_Ny = 0;
    int m_TemplateRows = 1;
    int m_Pairs = 0;        // nx / 2 packed columns: frame columns 2m and 2m + 1
    int m_Half = 0;         // ny / 2 + 1 spectrum columns
    int m_PairStrips = 0;
    int m_HalfStrips = 0;
    BasicPlan<Real> m_PlanX;
    BasicPlan<Real> m_PlanY;
    Planes m_Packed;        // ny rows, m_Pairs columns
    Planes m_Spectrum;      // nx rows, m_Half columns: the region's, then the product
    Planes m_Template;      // nx rows, m_Half columns: the template's spectrum
    Buffer m_Scratch;
};

using Correlator = BasicCorrelator<double>;
using SingleCorrelator = BasicCorrelator<float>;

}  // namespace edgetriangle::imagelib::fft
