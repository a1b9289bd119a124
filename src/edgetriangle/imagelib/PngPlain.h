#pragma once

#include <cstddef>

class CQelImageData;

namespace edgetriangle::imagelib {

// The common PNG straight from zlib: 8-bit grey, RGB or RGBA, not
// interlaced, holding only IHDR, IDAT and IEND, every CRC right, the image
// data exactly filling the rows. 1 and out replaced by the image; 0 and out
// unchanged for anything else, which the general decoder then takes, so a
// file is accepted or refused as that decoder would.
int DecodePlainPng(const unsigned char* data, std::size_t size, CQelImageData& out);

namespace detail {

// Undoes a PNG row filter (0 none, 1 sub, 2 up, 3 average, 4 Paeth) of n
// bytes with bpp (1, 3 or 4) bytes per pixel, n a multiple of bpp; prior is
// the row above as decoded, null for the first. false for another filter
// type or pixel size.
bool UnfilterRow(int filter, const unsigned char* raw, const unsigned char* prior, unsigned char* out,
                 std::size_t n, std::size_t bpp) noexcept;

}  // namespace detail

}  // namespace edgetriangle::imagelib
