#include "edgetriangle/toolbox/BlobKernels.h"

namespace edgetriangle::toolbox::detail {

void PackForegroundScalar(const unsigned char* pixels, std::size_t count, std::uint64_t* words) noexcept
{
    for (std::size_t x0 = 0; x0 < count; x0 += 64) {
        const std::size_t n = count - x0 < 64 ? count - x0 : 64;
        std::uint64_t word = 0;
        for (std::size_t i = 0; i < n; ++i) word |= std::uint64_t{pixels[x0 + i] > 200} << i;
        words[x0 / 64] = word;
    }
}

void MarkForegroundScalar(unsigned char* pixels, std::size_t count) noexcept
{
    for (std::size_t i = 0; i < count; ++i)
        if (pixels[i] > 200) pixels[i] = 128;
}

}  // namespace edgetriangle::toolbox::detail
