#include <cstddef>

#include "edgetriangle/framework/CpuDispatch.h"
#include "edgetriangle/imagelib/Fft.h"
#include "edgetriangle/imagelib/FftSplit.h"

namespace edgetriangle::imagelib::fft::detail {

namespace {

template <class Real>
void SplitBlock(const Real* zr, const Real* zi, int k0, int ny, Real* sr, Real* si) noexcept
{
    const Real half = 0.5;
    for (int m = 0; m < kStrip; ++m) {
        Real* er = sr + 2 * m * kStrip;
        Real* ei = si + 2 * m * kStrip;
        Real* odr = er + kStrip;
        Real* odi = ei + kStrip;
        for (int lane = 0; lane < kStrip; ++lane) {
            const int ky = k0 + lane;
            const std::ptrdiff_t a = std::ptrdiff_t{ky} * kStrip + m;
            const std::ptrdiff_t b = std::ptrdiff_t{ky == 0 ? 0 : ny - ky} * kStrip + m;
            er[lane] = half * (zr[a] + zr[b]);
            ei[lane] = half * (zi[a] - zi[b]);
            odr[lane] = half * (zi[a] + zi[b]);
            odi[lane] = half * (zr[b] - zr[a]);
        }
    }
}

template <class Real>
void Pack(const unsigned char* source, std::ptrdiff_t stride, int rows, Real shift, Real* re, Real* im) noexcept
{
    for (int y = 0; y < rows; ++y) {
        const unsigned char* row = source + y * stride;
        for (int lane = 0; lane < kStrip; ++lane) {
            re[y * kStrip + lane] = row[2 * lane] - shift;
            im[y * kStrip + lane] = row[2 * lane + 1] - shift;
        }
    }
}

template <class Real>
void UnpackBlock(const Real* sr, const Real* si, int k0, int ny, Real* zr, Real* zi) noexcept
{
    for (int lane = 0; lane < kStrip; ++lane) {
        const int k = k0 + lane;
        const bool mirrored = k != 0 && 2 * k != ny;
        Real* r = zr + std::ptrdiff_t{k} * kStrip;
        Real* i = zi + std::ptrdiff_t{k} * kStrip;
        const std::ptrdiff_t mirror = std::ptrdiff_t{mirrored ? ny - k : k} * kStrip;
        for (int m = 0; m < kStrip; ++m) {
            const std::ptrdiff_t even = std::ptrdiff_t{2 * m} * kStrip + lane;
            const std::ptrdiff_t odd = even + kStrip;
            const Real ar = sr[even], ai = si[even], br = sr[odd], bi = si[odd];
            if (mirrored) {
                zr[mirror + m] = ar + bi;
                zi[mirror + m] = br - ai;
            }
            r[m] = ar - bi;
            i[m] = ai + br;
        }
    }
}

}  // namespace

void SplitBlockScalar(const double* zr, const double* zi, int k0, int ny, double* sr, double* si) noexcept
{
    SplitBlock(zr, zi, k0, ny, sr, si);
}

void SplitBlockScalar(const float* zr, const float* zi, int k0, int ny, float* sr, float* si) noexcept
{
    SplitBlock(zr, zi, k0, ny, sr, si);
}

void PackScalar(const unsigned char* source, std::ptrdiff_t stride, int rows, double shift, double* re,
                double* im) noexcept
{
    Pack(source, stride, rows, shift, re, im);
}

void PackScalar(const unsigned char* source, std::ptrdiff_t stride, int rows, float shift, float* re,
                float* im) noexcept
{
    Pack(source, stride, rows, shift, re, im);
}

void UnpackBlockScalar(const double* sr, const double* si, int k0, int ny, double* zr, double* zi) noexcept
{
    UnpackBlock(sr, si, k0, ny, zr, zi);
}

void UnpackBlockScalar(const float* sr, const float* si, int k0, int ny, float* zr, float* zi) noexcept
{
    UnpackBlock(sr, si, k0, ny, zr, zi);
}

template <class Real>
UnpackKernelOf<Real> PickUnpack() noexcept
{
    const UnpackKernelOf<Real> scalar = UnpackBlockScalar;
#if defined(__x86_64__)
    const UnpackKernelOf<Real> avx2 = UnpackBlockAvx2;
#endif
    return framework::PickKernel(EDGETRIANGLE_KERNELS(scalar, scalar, avx2));
}

template <class Real>
PackKernelOf<Real> PickPack() noexcept
{
    const PackKernelOf<Real> scalar = PackScalar;
#if defined(__x86_64__)
    const PackKernelOf<Real> avx2 = PackAvx2;
#endif
    return framework::PickKernel(EDGETRIANGLE_KERNELS(scalar, scalar, avx2));
}

template <class Real>
SplitKernelOf<Real> PickSplit() noexcept
{
    const SplitKernelOf<Real> scalar = SplitBlockScalar;
#if defined(__x86_64__)
    const SplitKernelOf<Real> avx2 = SplitBlockAvx2;
#endif
    return framework::PickKernel(EDGETRIANGLE_KERNELS(scalar, scalar, avx2));
}

template UnpackKernelOf<double> PickUnpack<double>() noexcept;
template UnpackKernelOf<float> PickUnpack<float>() noexcept;
template PackKernelOf<double> PickPack<double>() noexcept;
template PackKernelOf<float> PickPack<float>() noexcept;
template SplitKernelOf<double> PickSplit<double>() noexcept;
template SplitKernelOf<float> PickSplit<float>() noexcept;

}  // namespace edgetriangle::imagelib::fft::detail
