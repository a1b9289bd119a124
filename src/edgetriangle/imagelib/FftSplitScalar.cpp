#include <cstddef>

#include "edgetriangle/framework/CpuDispatch.h"
#include "edgetriangle/imagelib/Fft.h"
#include "edgetriangle/imagelib/FftSplit.h"

namespace edgetriangle::imagelib::fft::detail {

void SplitBlockScalar(const double* zr, const double* zi, int k0, int ny, double* sr, double* si) noexcept
{
    for (int m = 0; m < kStrip; ++m) {
        double* er = sr + 2 * m * kStrip;
        double* ei = si + 2 * m * kStrip;
        double* odr = er + kStrip;
        double* odi = ei + kStrip;
        for (int lane = 0; lane < kStrip; ++lane) {
            const int ky = k0 + lane;
            const std::ptrdiff_t a = std::ptrdiff_t{ky} * kStrip + m;
            const std::ptrdiff_t b = std::ptrdiff_t{ky == 0 ? 0 : ny - ky} * kStrip + m;
            er[lane] = 0.5 * (zr[a] + zr[b]);
            ei[lane] = 0.5 * (zi[a] - zi[b]);
            odr[lane] = 0.5 * (zi[a] + zi[b]);
            odi[lane] = 0.5 * (zr[b] - zr[a]);
        }
    }
}

void PackScalar(const unsigned char* source, std::ptrdiff_t stride, int rows, double shift, double* re,
                double* im) noexcept
{
    for (int y = 0; y < rows; ++y) {
        const unsigned char* row = source + y * stride;
        for (int lane = 0; lane < kStrip; ++lane) {
            re[y * kStrip + lane] = row[2 * lane] - shift;
            im[y * kStrip + lane] = row[2 * lane + 1] - shift;
        }
    }
}

void UnpackBlockScalar(const double* sr, const double* si, int k0, int ny, double* zr, double* zi) noexcept
{
    for (int lane = 0; lane < kStrip; ++lane) {
        const int k = k0 + lane;
        const bool mirrored = k != 0 && 2 * k != ny;
        double* r = zr + std::ptrdiff_t{k} * kStrip;
        double* i = zi + std::ptrdiff_t{k} * kStrip;
        const std::ptrdiff_t mirror = std::ptrdiff_t{mirrored ? ny - k : k} * kStrip;
        for (int m = 0; m < kStrip; ++m) {
            const std::ptrdiff_t even = std::ptrdiff_t{2 * m} * kStrip + lane;
            const std::ptrdiff_t odd = even + kStrip;
            const double ar = sr[even], ai = si[even], br = sr[odd], bi = si[odd];
            if (mirrored) {
                zr[mirror + m] = ar + bi;
                zi[mirror + m] = br - ai;
            }
            r[m] = ar - bi;
            i[m] = ai + br;
        }
    }
}

UnpackKernel PickUnpack() noexcept
{
    return framework::PickKernel(EDGETRIANGLE_KERNELS(UnpackBlockScalar, UnpackBlockScalar, UnpackBlockAvx2));
}

PackKernel PickPack() noexcept
{
    return framework::PickKernel(EDGETRIANGLE_KERNELS(PackScalar, PackScalar, PackAvx2));
}

SplitKernel PickSplit() noexcept
{
    return framework::PickKernel(EDGETRIANGLE_KERNELS(SplitBlockScalar, SplitBlockScalar, SplitBlockAvx2));
}

}  // namespace edgetriangle::imagelib::fft::detail
