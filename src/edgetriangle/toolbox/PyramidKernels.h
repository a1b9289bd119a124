#pragma once

#include <cstddef>

// Row kernels of the decimation: destination[x] = source[factor * x] for
// x in [0, count). The source row holds at least factor * (count - 1) + 1
// readable bytes, and sourceWidth of them belong to the row: vector
// kernels load only inside [0, sourceWidth).
namespace edgetriangle::toolbox::detail {

using DecimateRowKernel = void (*)(const unsigned char* source, int sourceWidth,
                                   unsigned char* destination, int count, int factor) noexcept;

void DecimateRowScalar(const unsigned char* source, int sourceWidth, unsigned char* destination,
                       int count, int factor) noexcept;
#if defined(__x86_64__)
void DecimateRowSse2(const unsigned char* source, int sourceWidth, unsigned char* destination,
                     int count, int factor) noexcept;
#endif

}  // namespace edgetriangle::toolbox::detail
