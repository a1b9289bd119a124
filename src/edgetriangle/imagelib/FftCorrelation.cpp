#include "edgetriangle/imagelib/FftCorrelation.h"

#include "edgetriangle/imagelib/FftSplit.h"

#include <algorithm>
#include <new>

namespace edgetriangle::imagelib::fft {

namespace {

constexpr std::align_val_t kAlignment{64};

template <class Real>
Real* Allocate(std::size_t count)
{
    return static_cast<Real*>(::operator new[](count * sizeof(Real), kAlignment));
}

// Rounds up, so 17 columns take 3 strips.
int Strips(int columns) noexcept { return (columns + kStrip - 1) / kStrip; }

}  // namespace

template <class Real>
void BasicCorrelator<Real>::Free::operator()(Real* p) const noexcept
{
    ::operator delete[](p, kAlignment);
}

template <class Real>
void BasicCorrelator<Real>::Planes::Allocate(int rowCount, int strips)
{
    const std::size_t count = static_cast<std::size_t>(rowCount) * strips * kStrip;
    re.reset(fft::Allocate<Real>(count));
    im.reset(fft::Allocate<Real>(count));
    rows = rowCount;
}

template <class Real>
bool BasicCorrelator<Real>::Prepare(int nx, int ny)
{
    m_Nx = m_Ny = 0;
    if (nx < 2 || ny < 2 || nx % 2 != 0 || ny % 2 != 0) return false;
    if (!m_PlanX.Build(nx) || !m_PlanY.Build(ny)) return false;
    m_Pairs = nx / 2;
    m_Half = ny / 2 + 1;
    m_PairStrips = Strips(m_Pairs);
    m_HalfStrips = Strips(m_Half);
    m_Packed.Allocate(ny, m_PairStrips);
    m_Spectrum.Allocate(nx, m_HalfStrips);
    m_Template.Allocate(nx, m_HalfStrips);
    m_Scratch.reset(Allocate<Real>(std::max(m_PlanX.ScratchSize(), m_PlanY.ScratchSize())));
    m_Nx = nx;
    m_Ny = ny;
    return true;
}

template <class Real>
void BasicCorrelator<Real>::ForwardFromPacked(int activePairs, Planes& spectrum) noexcept
{
    const int strips = Strips(activePairs);
    Forward(m_PlanY, m_Packed.re.get(), m_Packed.im.get(), strips, m_Scratch.get());
    const int active = std::min(strips * kStrip, m_Pairs);
    for (int ks = 0; ks < m_HalfStrips; ++ks) Split(ks, active, spectrum);
    Forward(m_PlanX, spectrum.re.get(), spectrum.im.get(), m_HalfStrips, m_Scratch.get());
}

template <class Real>
void BasicCorrelator<Real>::Split(int ks, int active, Planes& spectrum) noexcept
{
    // Column 2m is the even part of the packed column's spectrum, column
    // 2m + 1 the odd part: with A = Z(ky) and B = Z(ny - ky),
    // even = (A + conj B) / 2 and odd = (A - conj B) / 2i. One strip of
    // packed columns and one of spectrum columns at a time: both blocks
    // are contiguous.
    const Real* zr = m_Packed.re.get();
    const Real* zi = m_Packed.im.get();
    Real* sr = spectrum.re.get();
    Real* si = spectrum.im.get();
    static const detail::SplitKernelOf<Real> block = detail::PickSplit<Real>();
    const int k0 = ks * kStrip;
    const int k1 = std::min(k0 + kStrip, m_Half);
    for (int ms = 0; ms < m_PairStrips; ++ms) {
        const int m0 = ms * kStrip;
        const int m1 = std::min(m0 + kStrip, m_Pairs);
        const int filled = std::clamp(active, m0, m1);
        if (k1 - k0 == kStrip && filled - m0 == kStrip) {
            block(zr + m_Packed.At(0, m0), zi + m_Packed.At(0, m0), k0, m_Ny, sr + spectrum.At(2 * m0, k0),
                  si + spectrum.At(2 * m0, k0));
            continue;
        }
        for (int m = m0; m < m1; ++m) {
            Real* er = sr + spectrum.At(2 * m, k0);
            Real* ei = si + spectrum.At(2 * m, k0);
            Real* odr = er + kStrip;
            Real* odi = ei + kStrip;
            int lane = 0;
            if (m < filled) {
                for (; lane < k1 - k0; ++lane) {
                    const int ky = k0 + lane;
                    const std::ptrdiff_t a = m_Packed.At(ky, m);
                    const std::ptrdiff_t b = m_Packed.At(ky == 0 ? 0 : m_Ny - ky, m);
                    er[lane] = Real{0.5} * (zr[a] + zr[b]);
                    ei[lane] = Real{0.5} * (zi[a] - zi[b]);
                    odr[lane] = Real{0.5} * (zi[a] + zi[b]);
                    odi[lane] = Real{0.5} * (zr[b] - zr[a]);
                }
            }
            for (; lane < kStrip; ++lane) er[lane] = ei[lane] = odr[lane] = odi[lane] = 0;
        }
    }
}

template <class Real>
void BasicCorrelator<Real>::SetTemplate(const double* values, std::ptrdiff_t stride, int tw, int th) noexcept
{
    const int pairs = (tw + 1) / 2;
    m_TemplateRows = th;
    Real* zr = m_Packed.re.get();
    Real* zi = m_Packed.im.get();
    for (int ms = 0; ms < Strips(pairs); ++ms)
        for (int y = 0; y < m_Ny; ++y) {
            const std::ptrdiff_t at = m_Packed.At(y, ms * kStrip);
            for (int lane = 0; lane < kStrip; ++lane) {
                const int x = 2 * (ms * kStrip + lane);
                const double* row = y < th ? values + y * stride : nullptr;
                zr[at + lane] = static_cast<Real>(row != nullptr && x < tw ? row[x] : 0.0);
                zi[at + lane] = static_cast<Real>(row != nullptr && x + 1 < tw ? row[x + 1] : 0.0);
            }
        }
    ForwardFromPacked(pairs, m_Template);
}

template <class Real>
void BasicCorrelator<Real>::Correlate(const unsigned char* source, std::ptrdiff_t stride, int rw, int rh,
                                      int offset, int ox) noexcept
{
    const int pairs = (rw + 1) / 2;
    Real* zr = m_Packed.re.get();
    Real* zi = m_Packed.im.get();
    const Real shift = static_cast<Real>(offset);
    for (int ms = 0; ms < Strips(pairs); ++ms) {
        const int x0 = 2 * ms * kStrip;
        // Whole pairs of this strip inside the region; the rest is padding.
        const int whole = std::clamp((rw - x0) / 2, 0, kStrip);
        if (whole == kStrip) {
            static const detail::PackKernelOf<Real> pack = detail::PickPack<Real>();
            pack(source + x0, stride, rh, shift, zr + m_Packed.At(0, ms * kStrip), zi + m_Packed.At(0, ms * kStrip));
            const std::ptrdiff_t filled = m_Packed.At(rh, ms * kStrip);
            std::fill(zr + filled, zr + m_Packed.At(m_Ny - 1, ms * kStrip) + kStrip, Real{0});
            std::fill(zi + filled, zi + m_Packed.At(m_Ny - 1, ms * kStrip) + kStrip, Real{0});
            continue;
        }
        for (int y = 0; y < m_Ny; ++y) {
            Real* r = zr + m_Packed.At(y, ms * kStrip);
            Real* i = zi + m_Packed.At(y, ms * kStrip);
            int lane = 0;
            if (y < rh) {
                const unsigned char* row = source + y * stride + x0;
                for (; lane < whole; ++lane) {
                    r[lane] = row[2 * lane] - shift;
                    i[lane] = row[2 * lane + 1] - shift;
                }
                if (lane < kStrip && x0 + 2 * lane < rw) {
                    r[lane] = row[2 * lane] - shift;
                    i[lane] = 0;
                    ++lane;
                }
            }
            for (; lane < kStrip; ++lane) r[lane] = i[lane] = 0;
        }
    }
    const int strips = Strips(pairs);
    Forward(m_PlanY, zr, zi, strips, m_Scratch.get());
    const int active = std::min(strips * kStrip, m_Pairs);
    const int outPairs = (ox + 1) / 2;
    const int outStrips = Strips(outPairs);
    // Each strip of spectrum columns goes through both transforms along x
    // and the product while it is in cache. It reads and then rewrites the
    // same packed rows, which no other strip touches.
    const std::size_t stripSize = static_cast<std::size_t>(m_Nx) * kStrip;
    for (int ks = 0; ks < m_HalfStrips; ++ks) {
        Split(ks, active, m_Spectrum);
        Real* sr = m_Spectrum.re.get() + ks * stripSize;
        Real* si = m_Spectrum.im.get() + ks * stripSize;
        const Real* tr = m_Template.re.get() + ks * stripSize;
        const Real* ti = m_Template.im.get() + ks * stripSize;
        Forward(m_PlanX, sr, si, 1, m_Scratch.get());
        for (std::size_t k = 0; k < stripSize; ++k) {
            const Real ar = sr[k], ai = si[k];
            sr[k] = ar * tr[k] + ai * ti[k];
            si[k] = ai * tr[k] - ar * ti[k];
        }
        // Unpack reads frame columns below 2 outPairs only, Row the first
        // rows of the region's positions.
        Forward(m_PlanX, si, sr, 1, m_Scratch.get(), 2 * outPairs);
        Unpack(ks, outPairs);
    }
    Forward(m_PlanY, zi, zr, outStrips, m_Scratch.get(), std::max(rh - m_TemplateRows + 1, 1));
}

template <class Real>
void BasicCorrelator<Real>::Unpack(int ks, int outPairs) noexcept
{
    // Result columns 2m and 2m + 1 are real, so they travel as one complex
    // column; rows above ny / 2 are the conjugates of their mirrors, so
    // row k and row ny - k are written from the same values.
    Real* zr = m_Packed.re.get();
    Real* zi = m_Packed.im.get();
    const Real* sr = m_Spectrum.re.get();
    const Real* si = m_Spectrum.im.get();
    const int k0 = ks * kStrip;
    const int k1 = std::min(k0 + kStrip, m_Half);
    static const detail::UnpackKernelOf<Real> block = detail::PickUnpack<Real>();
    for (int ms = 0; ms < Strips(outPairs); ++ms) {
        const int m0 = ms * kStrip;
        const int filled = std::clamp(outPairs - m0, 0, kStrip);
        if (k1 - k0 == kStrip && filled == kStrip) {
            block(sr + m_Spectrum.At(2 * m0, k0), si + m_Spectrum.At(2 * m0, k0), k0, m_Ny,
                  zr + m_Packed.At(0, m0), zi + m_Packed.At(0, m0));
            continue;
        }
        for (int k = k0; k < k1; ++k) {
            const bool mirrored = k != 0 && 2 * k != m_Ny;
            Real* r = zr + m_Packed.At(k, m0);
            Real* i = zi + m_Packed.At(k, m0);
            Real* mr = zr + m_Packed.At(mirrored ? m_Ny - k : k, m0);
            Real* mi = zi + m_Packed.At(mirrored ? m_Ny - k : k, m0);
            for (int lane = 0; lane < filled; ++lane) {
                const std::ptrdiff_t even = m_Spectrum.At(2 * (m0 + lane), k);
                const std::ptrdiff_t odd = even + kStrip;
                const Real ar = sr[even], ai = si[even], br = sr[odd], bi = si[odd];
                if (mirrored) {
                    mr[lane] = ar + bi;
                    mi[lane] = br - ai;
                }
                r[lane] = ar - bi;
                i[lane] = ai + br;
            }
            for (int lane = filled; lane < kStrip; ++lane) r[lane] = i[lane] = mr[lane] = mi[lane] = 0;
        }
    }
}

template <class Real>
void BasicCorrelator<Real>::Row(int y, int ox, double* out) const noexcept
{
    const double scale = 1.0 / (static_cast<double>(m_Nx) * m_Ny);
    const Real* r = m_Packed.re.get();
    const Real* i = m_Packed.im.get();
    for (int x = 0; x < ox; x += 2 * kStrip) {
        const std::ptrdiff_t at = m_Packed.At(y, x / 2);
        const int count = std::min(2 * kStrip, ox - x);
        for (int k = 0; k + 1 < count; k += 2) {
            out[x + k] = r[at + k / 2] * scale;
            out[x + k + 1] = i[at + k / 2] * scale;
        }
        if (count % 2 != 0) out[x + count - 1] = r[at + count / 2] * scale;
    }
}

template class BasicCorrelator<double>;
template class BasicCorrelator<float>;

}  // namespace edgetriangle::imagelib::fft
