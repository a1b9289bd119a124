/*
 * Copies one byte out of each factor bytes, starting with the first: at factor 4, destination[3]
 * takes source[12].
 */
#include "edgetriangle/toolbox/PyramidKernels.h"

namespace edgetriangle::toolbox::detail {

void DecimateRowScalar(const unsigned char* source, int, unsigned char* destination, int count,
                       int factor) noexcept
{
    for (int x = 0; x < count; ++x) destination[x] = source[static_cast<std::ptrdiff_t>(x) * factor];
}

}  // namespace edgetriangle::toolbox::detail
