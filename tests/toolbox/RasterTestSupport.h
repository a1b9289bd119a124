/*
 * Supplies random rasters and lists of runnable vector kernels to the raster tests. A test names a
 * kernel family through the macro, then loops over the returned variants and compares each with
 * the scalar kernel. Where no vector kernels exist the list is empty, and the same loops simply do
 * nothing.
 */
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "edgetriangle/toolbox/RasterKernels.h"

namespace rastertest {

using Raster = std::vector<unsigned char>;

// Random content: full range, or only 0 and 255 with the given share of 255.
inline Raster RandomRaster(std::mt19937& rng, int width, int height, bool binary,
                           double foreground = 0.5)
{
    Raster r(static_cast<std::size_t>(width) * height);
    std::uniform_int_distribution<int> value(0, 255);
    std::bernoulli_distribution on(foreground);
    for (auto& p : r) p = binary ? (on(rng) ? 255 : 0) : static_cast<unsigned char>(value(rng));
    return r;
}

template <typename Kernel>
struct Variant {
    std::string name;
    Kernel kernel;
};

#if defined(__x86_64__)
template <typename Kernel>
std::vector<Variant<Kernel>> VectorVariants(Kernel sse2, Kernel avx2)
{
    std::vector<Variant<Kernel>> out{{"sse2", sse2}};
    // SSE2 is part of x86-64, but AVX2 instructions would fault on a processor without them, so
    // that variant needs the check.
    if (edgetriangle::toolbox::detail::HasAvx2()) out.push_back({"avx2", avx2});
    return out;
}
// The vector variants of a family this processor can run.
#define RASTER_VECTOR_VARIANTS(Name)                                          \
    ::rastertest::VectorVariants(::edgetriangle::toolbox::detail::Name##Sse2, \
                                 ::edgetriangle::toolbox::detail::Name##Avx2)
#else
// The scalar kernel is passed only to deduce the function type, so callers get the same kind of
// list on either platform.
template <typename Kernel>
std::vector<Variant<Kernel>> NoVariants(Kernel)
{
    return {};
}
#define RASTER_VECTOR_VARIANTS(Name) \
    ::rastertest::NoVariants(::edgetriangle::toolbox::detail::Name##Scalar)
#endif

}  // namespace rastertest
