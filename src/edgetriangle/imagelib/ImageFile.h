#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "edgetriangle/Export.h"
#include "edgetriangle/framework/CString.h"

class CQelImageData;

namespace edgetriangle::imagelib {

enum class ImageFileFormat { Unknown, Pnm, Png, Bmp };

// Limits applied to a file's header before anything is allocated.
constexpr std::int64_t kMaxImageSide = 1000000;
constexpr std::int64_t kMaxImagePixels = std::int64_t{1} << 30;

// Whether a width and height read from a file may be decoded.
constexpr bool ImageSizeAllowed(std::int64_t width, std::int64_t height) noexcept
{
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
           width * height <= kMaxImagePixels;
}

EDGETRIANGLE_API ImageFileFormat ImageFormatFromContent(const unsigned char* data, std::size_t size) noexcept;
// By the extension, letter case ignored: .pgm .ppm .pnm, .png, .bmp.
EDGETRIANGLE_API ImageFileFormat ImageFormatFromPath(const CString& path) noexcept;

// Decoders: 1 and out replaced by the 8-bit image, or 0 and out unchanged.
// PNM: binary P5 / P6, 16-bit samples give their high byte.
// PNG: grey (grey+alpha drops the alpha), RGB (palettes expanded), RGBA.
// BMP: 8-bit palette (grey when the palette is), 24-bit, 32-bit (4 channels
// only when the header gives an alpha mask).
EDGETRIANGLE_API int DecodeImage(const unsigned char* data, std::size_t size, CQelImageData& out);
EDGETRIANGLE_API int DecodePnm(const unsigned char* data, std::size_t size, CQelImageData& out);
EDGETRIANGLE_API int DecodePng(const unsigned char* data, std::size_t size, CQelImageData& out);
EDGETRIANGLE_API int DecodeBmp(const unsigned char* data, std::size_t size, CQelImageData& out);

// Encoders for 8-bit images: 1 and bytes replaced by the file, or 0.
// PNM: one and two channels as P5, three and four as P6 (alpha dropped).
// PNG: grey, grey+alpha, RGB, RGBA as they stand.
// BMP: one and two channels as 8-bit grey, three as 24-bit, four as 32-bit
// with an alpha mask.
EDGETRIANGLE_API int EncodeImage(const CQelImageData& image, ImageFileFormat format, std::vector<unsigned char>& bytes);
EDGETRIANGLE_API int EncodePnm(const CQelImageData& image, std::vector<unsigned char>& bytes);
EDGETRIANGLE_API int EncodePng(const CQelImageData& image, std::vector<unsigned char>& bytes);
EDGETRIANGLE_API int EncodeBmp(const CQelImageData& image, std::vector<unsigned char>& bytes);

// Whole files; 1 on success, 0 on failure (out unchanged).
EDGETRIANGLE_API int LoadImageFile(const CString& path, CQelImageData& out);
EDGETRIANGLE_API int SaveImageFile(const CQelImageData& image, const CString& path);

}  // namespace edgetriangle::imagelib
