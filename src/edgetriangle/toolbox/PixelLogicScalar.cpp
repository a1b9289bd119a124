/*
 * Combines two byte runs one index at a time, both as complete kernels and as the tail for the
 * vector versions.
 */
#include "edgetriangle/toolbox/RasterKernels.h"

namespace edgetriangle::toolbox::detail {

void LogicOrScalar(const unsigned char* first, const unsigned char* second,
                   unsigned char* destination, std::size_t count) noexcept
{
    // Index i depends on no other index, so the destination may equal a source; a count of 0
    // writes nothing.
    for (std::size_t i = 0; i < count; ++i)
        destination[i] = static_cast<unsigned char>(first[i] | second[i]);
}

void LogicAndScalar(const unsigned char* first, const unsigned char* second,
                    unsigned char* destination, std::size_t count) noexcept
{
    for (std::size_t i = 0; i < count; ++i)
        destination[i] = static_cast<unsigned char>(first[i] & second[i]);
}

void LogicXorScalar(const unsigned char* first, const unsigned char* second,
                    unsigned char* destination, std::size_t count) noexcept
{
    // The operands promote to int, hence the cast back. Equal bytes give 0, and 0xF0 with 0xFF
    // gives 0x0F.
    for (std::size_t i = 0; i < count; ++i)
        destination[i] = static_cast<unsigned char>(first[i] ^ second[i]);
}

}  // namespace edgetriangle::toolbox::detail
