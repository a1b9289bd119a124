#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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

// Reads and writes whole files; 1 on success, 0 on failure (out unchanged).
int LoadImageFile(const CString& path, CQelImageData& out);
int SaveImageFile(const CQelImageData& image, const CString& path);

}  // namespace edgetriangle::imagelib
