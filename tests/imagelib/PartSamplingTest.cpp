#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "edgetriangle/framework/CpuDispatch.h"
#include "edgetriangle/imagelib/PartPose.h"
#include "edgetriangle/imagelib/PartSampling.h"

namespace {

namespace il = edgetriangle::imagelib;

constexpr double kPi = 3.14159265358979323846;

template <class T>
using Kernel = void (*)(const T*, std::int64_t, const il::PartMap&, int, int, int, int, double*) noexcept;

// Every vector kernel against the scalar one, bit for bit: rasters of odd
// sizes held in buffers of exactly their size, parts at random angles and
// sub-pixel places (many with a corner by the border), rows of every
// length from a few pixels, so that tails of 1 to 3 pixels occur.
template <class T>
void CompareKernels(const std::vector<Kernel<T>>& kernels, unsigned seed)
{
    std::mt19937 rng(seed);
    struct Case {
        int sw, sh, w, h;
    };
    const Case cases[] = {{7, 7, 3, 3}, {37, 23, 9, 5}, {64, 41, 17, 13}, {101, 77, 31, 30}, {13, 90, 6, 11}};
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (const Case& c : cases) {
        std::vector<T> raster(static_cast<std::size_t>(c.sw) * c.sh);
        for (T& p : raster) p = static_cast<T>(std::uniform_int_distribution<int>(0, 255)(rng));
        int tried = 0;
        for (int placed = 0; placed < 40 && tried < 100000; ++tried) {
            const double angle = (2.0 * unit(rng) - 1.0) * kPi;
            const il::PartMap map = il::PoseMap(unit(rng) * c.sw, unit(rng) * c.sh, angle, c.w, c.h);
            if (!il::PartInside(map, c.w, c.h, c.sw, c.sh)) continue;
            ++placed;
            for (const int step : {1, 2, 3}) {
                for (int v = 0; v < c.h; ++v) {
                    for (int u0 = 0; u0 < c.w; u0 += 2) {
                        const int count = (c.w - u0 + step - 1) / step;
                        std::vector<double> expected(static_cast<std::size_t>(count));
                        il::detail::SampleRowScalar(raster.data(), c.sw, map, u0, step, v, count, expected.data());
                        for (const Kernel<T> kernel : kernels) {
                            std::vector<double> got(static_cast<std::size_t>(count), -1.0);
                            kernel(raster.data(), c.sw, map, u0, step, v, count, got.data());
                            ASSERT_EQ(0, std::memcmp(expected.data(), got.data(), expected.size() * sizeof(double)))
                                << c.sw << "x" << c.sh << " part " << c.w << "x" << c.h << " angle " << angle
                                << " step " << step << " row " << v << " from " << u0;
                        }
                    }
                }
            }
        }
        EXPECT_GT(tried, 0);
    }
}

template <class T>
std::vector<Kernel<T>> VectorKernels()
{
    std::vector<Kernel<T>> kernels;
#if defined(__x86_64__)
    kernels.push_back(il::detail::SampleRowSse2);
    if (edgetriangle::framework::HasAvx2()) kernels.push_back(il::detail::SampleRowAvx2);
#endif
    kernels.push_back(il::detail::SampleRow);
    return kernels;
}

TEST(PartSampling, VectorKernelsEqualScalarOnBytes) { CompareKernels<unsigned char>(VectorKernels<unsigned char>(), 5); }

TEST(PartSampling, VectorKernelsEqualScalarOnFloats) { CompareKernels<float>(VectorKernels<float>(), 11); }

// The scalar kernel is the sampling the part's score and pose fit read: at
// a whole-pixel shift it gives the raster's own samples.
TEST(PartSampling, AWholeShiftGivesTheSamples)
{
    std::vector<unsigned char> raster(15 * 9);
    for (std::size_t i = 0; i < raster.size(); ++i) raster[i] = static_cast<unsigned char>(i * 37 % 251);
    const il::PartMap map = il::PoseMap(7.0, 4.0, 0.0, 8, 4);
    for (const Kernel<unsigned char> kernel : VectorKernels<unsigned char>()) {
        double got[8];
        kernel(raster.data(), 15, map, 0, 1, 1, 8, got);
        for (int u = 0; u < 8; ++u) EXPECT_EQ(raster[static_cast<std::size_t>(3 + 15 * (2 + 1) + u)], got[u]);
    }
}

}  // namespace
