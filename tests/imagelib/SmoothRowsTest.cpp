#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "edgetriangle/framework/CpuDispatch.h"
#include "edgetriangle/imagelib/SmoothRows.h"

namespace {

namespace il = edgetriangle::imagelib;

struct Kernels {
    il::detail::SmoothAcrossKernel across;
    il::detail::SmoothDownKernel down;
};

std::vector<Kernels> VectorKernels()
{
    std::vector<Kernels> kernels;
#if defined(__x86_64__)
    kernels.push_back({il::detail::SmoothAcrossSse2, il::detail::SmoothDownSse2});
    if (edgetriangle::framework::HasAvx2())
        kernels.push_back({il::detail::SmoothAcrossAvx2, il::detail::SmoothDownAvx2});
#endif
    kernels.push_back({il::detail::SmoothAcross, il::detail::SmoothDown});
    return kernels;
}

bool SameFloats(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Every vector kernel against the scalar one, bit for bit, on rows held in
// buffers of exactly their size: odd widths, windows by either end of the
// row (where the border repeats), tails of 1 to 7 pixels.
TEST(SmoothRows, VectorKernelsEqualScalar)
{
    std::mt19937 rng(29);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (const int r : {1, 2, 3, 5}) {
        std::vector<float> taps(static_cast<std::size_t>(2 * r + 1));
        for (float& t : taps) t = unit(rng);
        for (const int width : {1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 64, 101}) {
            std::vector<unsigned char> row(static_cast<std::size_t>(width));
            for (unsigned char& p : row) p = static_cast<unsigned char>(byte(rng));
            for (int count = 1; count <= width; ++count) {
                for (const int left : {0, 1, (width - count) / 2, width - count}) {
                    if (left < 0 || left + count > width) continue;
                    std::vector<float> expected(static_cast<std::size_t>(count));
                    il::detail::SmoothAcrossScalar(row.data(), width, left, count, taps.data(), r, expected.data());
                    for (const Kernels& k : VectorKernels()) {
                        std::vector<float> got(static_cast<std::size_t>(count), -1.0f);
                        k.across(row.data(), width, left, count, taps.data(), r, got.data());
                        ASSERT_TRUE(SameFloats(expected, got)) << "r " << r << " width " << width << " left " << left;
                    }
                }
                std::vector<float> plane(static_cast<std::size_t>(width) * (2 * r + 1));
                for (float& p : plane) p = unit(rng) * 255.0f;
                std::vector<float> expected(static_cast<std::size_t>(count));
                il::detail::SmoothDownScalar(plane.data(), width, count, taps.data(), r, expected.data());
                for (const Kernels& k : VectorKernels()) {
                    std::vector<float> got(static_cast<std::size_t>(count), -1.0f);
                    k.down(plane.data(), width, count, taps.data(), r, got.data());
                    ASSERT_TRUE(SameFloats(expected, got)) << "r " << r << " width " << width << " count " << count;
                }
            }
        }
    }
}

}  // namespace
