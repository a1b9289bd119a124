#include "edgetriangle/imagelib/FftCorrelation.h"

#include <algorithm>
#include <new>

namespace edgetriangle::imagelib::fft {

namespace {

constexpr std::align_val_t kAlignment{64};
// Columns handled together when transposing, one cache line of doubles.
constexpr int kBlock = 8;

// Whole strips, and an odd number of them, so that rows walked down a
// column do not all land in the same cache sets.
int PaddedStride(int columns) noexcept
{
    int strips = (columns + kStrip - 1) / kStrip;
    if (strips % 2 == 0) ++strips;
    return strips * kStrip;
}

double* AllocateDoubles(std::size_t count)
{
    return static_cast<double*>(::operator new[](count * sizeof(double), kAlignment));
}

}  // namespace

void Correlator::Planes::Free::operator()(double* p) const noexcept
{
    ::operator delete[](p, kAlignment);
}

void Correlator::Planes::Allocate(std::size_t count)
{
    re.reset(AllocateDoubles(count));
    im.reset(AllocateDoubles(count));
}

bool Correlator::Prepare(int nx, int ny)
{
    m_Nx = m_Ny = 0;
    if (nx < 2 || ny < 2 || nx % 2 != 0 || ny % 2 != 0) return false;
    if (!m_PlanX.Build(nx) || !m_PlanY.Build(ny)) return false;
    m_Pairs = nx / 2;
    m_Half = ny / 2 + 1;
    m_PairStride = PaddedStride(m_Pairs);
    m_HalfStride = PaddedStride(m_Half);
    m_Packed.Allocate(static_cast<std::size_t>(ny) * m_PairStride);
    m_Spectrum.Allocate(static_cast<std::size_t>(nx) * m_HalfStride);
    m_Template.Allocate(static_cast<std::size_t>(nx) * m_HalfStride);
    m_Scratch.reset(AllocateDoubles(std::max(m_PlanX.ScratchSize(), m_PlanY.ScratchSize())));
    m_Nx = nx;
    m_Ny = ny;
    return true;
}

void Correlator::ForwardFromPacked(int activePairs, Planes& spectrum) noexcept
{
    const int strips = (activePairs + kStrip - 1) / kStrip;
    const int active = std::min(strips * kStrip, m_Pairs);
    const std::ptrdiff_t ps = m_PairStride;
    const std::ptrdiff_t hs = m_HalfStride;
    Forward(m_PlanY, m_Packed.re.get(), m_Packed.im.get(), ps, strips, m_Scratch.get());

    // Column 2m is the even part of the packed column's spectrum, column
    // 2m + 1 the odd part: A = Z(ky), B = Z(ny - ky),
    // even = (A + conj B) / 2, odd = (A - conj B) / 2i.
    const double* zr = m_Packed.re.get();
    const double* zi = m_Packed.im.get();
    double* sr = spectrum.re.get();
    double* si = spectrum.im.get();
    // Blocks of kBlock columns by kBlock rows keep both sides in cache.
    for (int m0 = 0; m0 < m_Pairs; m0 += kBlock) {
        const int m1 = std::min(m0 + kBlock, m_Pairs);
        const int filled = std::clamp(active, m0, m1);
        for (int k0 = 0; k0 < m_Half && m0 < filled; k0 += kBlock) {
            const int k1 = std::min(k0 + kBlock, m_Half);
            for (int m = m0; m < filled; ++m) {
                double* er = sr + 2 * m * hs;
                double* ei = si + 2 * m * hs;
                double* odr = er + hs;
                double* odi = ei + hs;
                for (int ky = k0; ky < k1; ++ky) {
                    const std::ptrdiff_t a = ky * ps + m;
                    const std::ptrdiff_t b = (ky == 0 ? 0 : m_Ny - ky) * ps + m;
                    er[ky] = 0.5 * (zr[a] + zr[b]);
                    ei[ky] = 0.5 * (zi[a] - zi[b]);
                    odr[ky] = 0.5 * (zi[a] + zi[b]);
                    odi[ky] = 0.5 * (zr[b] - zr[a]);
                }
            }
        }
        for (int m = m0; m < m1; ++m) {
            const int from = m < filled ? m_Half : 0;
            for (std::ptrdiff_t row = 2 * m; row < 2 * m + 2; ++row) {
                std::fill(sr + row * hs + from, sr + (row + 1) * hs, 0.0);
                std::fill(si + row * hs + from, si + (row + 1) * hs, 0.0);
            }
        }
    }
    Forward(m_PlanX, sr, si, hs, m_HalfStride / kStrip, m_Scratch.get());
}

void Correlator::SetTemplate(const double* values, std::ptrdiff_t stride, int tw, int th) noexcept
{
    const int pairs = (tw + 1) / 2;
    const int columns = (pairs + kStrip - 1) / kStrip * kStrip;
    const std::ptrdiff_t ps = m_PairStride;
    double* zr = m_Packed.re.get();
    double* zi = m_Packed.im.get();
    for (int y = 0; y < m_Ny; ++y) {
        double* r = zr + y * ps;
        double* i = zi + y * ps;
        std::fill(r, r + columns, 0.0);
        std::fill(i, i + columns, 0.0);
        if (y >= th) continue;
        const double* row = values + y * stride;
        for (int x = 0; x + 1 < tw; x += 2) {
            r[x / 2] = row[x];
            i[x / 2] = row[x + 1];
        }
        if (tw % 2 != 0) r[tw / 2] = row[tw - 1];
    }
    ForwardFromPacked(pairs, m_Template);
}

void Correlator::Correlate(const unsigned char* source, std::ptrdiff_t stride, int rw, int rh,
                           int offset, int ox) noexcept
{
    const std::ptrdiff_t ps = m_PairStride;
    const std::ptrdiff_t hs = m_HalfStride;
    const int pairs = (rw + 1) / 2;
    const int columns = (pairs + kStrip - 1) / kStrip * kStrip;
    double* zr = m_Packed.re.get();
    double* zi = m_Packed.im.get();
    const double shift = offset;
    for (int y = 0; y < m_Ny; ++y) {
        double* r = zr + y * ps;
        double* i = zi + y * ps;
        if (y >= rh) {
            std::fill(r, r + columns, 0.0);
            std::fill(i, i + columns, 0.0);
            continue;
        }
        const unsigned char* row = source + y * stride;
        const int whole = rw / 2;
        for (int m = 0; m < whole; ++m) {
            r[m] = row[2 * m] - shift;
            i[m] = row[2 * m + 1] - shift;
        }
        for (int m = whole; m < columns; ++m) {
            r[m] = 2 * m < rw ? row[2 * m] - shift : 0.0;
            i[m] = 0.0;
        }
    }
    ForwardFromPacked(pairs, m_Spectrum);

    double* sr = m_Spectrum.re.get();
    double* si = m_Spectrum.im.get();
    const double* tr = m_Template.re.get();
    const double* ti = m_Template.im.get();
    const std::size_t count = static_cast<std::size_t>(m_Nx) * hs;
    for (std::size_t k = 0; k < count; ++k) {
        const double ar = sr[k], ai = si[k];
        sr[k] = ar * tr[k] + ai * ti[k];
        si[k] = ai * tr[k] - ar * ti[k];
    }
    Forward(m_PlanX, si, sr, hs, m_HalfStride / kStrip, m_Scratch.get());

    // Columns 2m and 2m + 1 of the result are real, so they travel as one
    // complex column; rows above ny / 2 are the conjugates of their mirrors.
    const int outPairs = (ox + 1) / 2;
    const int outStrips = (outPairs + kStrip - 1) / kStrip;
    const int outColumns = outStrips * kStrip;
    // Row k and its mirror ny - k come from the same spectrum values, so
    // both are written while those are in cache.
    for (int m0 = 0; m0 < outColumns; m0 += kBlock) {
        const int m1 = std::min(m0 + kBlock, outColumns);
        const int filled = std::clamp(outPairs, m0, m1);
        for (int k0 = 0; k0 < m_Half; k0 += kBlock) {
            const int k1 = std::min(k0 + kBlock, m_Half);
            for (int k = k0; k < k1; ++k) {
                const bool mirrored = k != 0 && 2 * k != m_Ny;
                double* r = zr + k * ps;
                double* i = zi + k * ps;
                double* mr = zr + (m_Ny - k) * ps;
                double* mi = zi + (m_Ny - k) * ps;
                for (int m = m0; m < filled; ++m) {
                    const std::ptrdiff_t even = 2 * m * hs + k;
                    const std::ptrdiff_t odd = even + hs;
                    const double ar = sr[even], ai = si[even], br = sr[odd], bi = si[odd];
                    r[m] = ar - bi;
                    i[m] = ai + br;
                    if (mirrored) {
                        mr[m] = ar + bi;
                        mi[m] = br - ai;
                    }
                }
                for (int m = filled; m < m1; ++m) {
                    r[m] = i[m] = 0.0;
                    if (mirrored) mr[m] = mi[m] = 0.0;
                }
            }
        }
    }
    Forward(m_PlanY, zi, zr, ps, outStrips, m_Scratch.get());

}

void Correlator::Row(int y, int ox, double* out) const noexcept
{
    const double scale = 1.0 / (static_cast<double>(m_Nx) * m_Ny);
    const double* r = m_Packed.re.get() + static_cast<std::ptrdiff_t>(y) * m_PairStride;
    const double* i = m_Packed.im.get() + static_cast<std::ptrdiff_t>(y) * m_PairStride;
    const int pairs = ox / 2;
    for (int m = 0; m < pairs; ++m) {
        out[2 * m] = r[m] * scale;
        out[2 * m + 1] = i[m] * scale;
    }
    if (ox % 2 != 0) out[ox - 1] = r[pairs] * scale;
}

}  // namespace edgetriangle::imagelib::fft
