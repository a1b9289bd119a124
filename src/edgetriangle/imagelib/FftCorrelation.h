#pragma once

#include <cstddef>
#include <memory>

#include "edgetriangle/imagelib/Fft.h"

namespace edgetriangle::imagelib::fft {

// Valid cross-correlation by FFT over an nx x ny frame:
//   c(x, y) = sum over u < tw, v < th of t(u, v) * (s(x + u, y + v) - offset)
// for a real template t and an 8-bit region s of at most nx x ny pixels.
// The frame is the period of the transforms, so every position whose
// template footprint lies inside the region is exact up to round-off.
class Correlator {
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
    struct Planes {
        struct Free {
            void operator()(double* p) const noexcept;
        };
        std::unique_ptr<double[], Free> re;
        std::unique_ptr<double[], Free> im;
        void Allocate(std::size_t count);
    };

    // Column pairs (2m, 2m + 1) of the frame packed as one complex column,
    // transformed down the rows, split into the spectra of both columns and
    // written transposed into spectrum, which is then transformed along x.
    void ForwardFromPacked(int activePairs, Planes& spectrum) noexcept;

    int m_Nx = 0;
    int m_Ny = 0;
    int m_Pairs = 0;     // nx / 2 packed columns
    int m_Half = 0;      // ny / 2 + 1 spectrum columns
    int m_PairStride = 0;
    int m_HalfStride = 0;
    Plan m_PlanX;
    Plan m_PlanY;
    Planes m_Packed;      // ny rows of m_PairStride
    Planes m_Spectrum;    // nx rows of m_HalfStride: the region's, then the product
    Planes m_Template;    // nx rows of m_HalfStride: the template's spectrum
    std::unique_ptr<double[], Planes::Free> m_Scratch;
};

}  // namespace edgetriangle::imagelib::fft
