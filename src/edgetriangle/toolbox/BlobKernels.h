#pragma once

#include <cstddef>
#include <cstdint>

// Raster passes of the blob analysis: a scalar reference and, on x86-64,
// an SSE2 version with the same signature (framework/CpuDispatch.h picks).
// A pixel is unassigned foreground above 200.
namespace edgetriangle::toolbox::detail {

// Bit i of words[i / 64] set where pixels[i] is above 200, for i < count;
// the bits of the last word past count are 0.
using PackForegroundKernel = void (*)(const unsigned char* pixels, std::size_t count,
                                      std::uint64_t* words) noexcept;
// Every pixel above 200 set to 128, the others kept.
using MarkForegroundKernel = void (*)(unsigned char* pixels, std::size_t count) noexcept;

void PackForegroundScalar(const unsigned char*, std::size_t, std::uint64_t*) noexcept;
void MarkForegroundScalar(unsigned char*, std::size_t) noexcept;

#if defined(__x86_64__)
void PackForegroundSse2(const unsigned char*, std::size_t, std::uint64_t*) noexcept;
void MarkForegroundSse2(unsigned char*, std::size_t) noexcept;
#endif

}  // namespace edgetriangle::toolbox::detail
