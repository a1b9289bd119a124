/*
 * Converts binary PNM images to and from memory. Decoding moves one shared position through the
 * header, past separators and digits, until it rests on the first sample, then copies row by row
 * because image rows may be padded while file rows are not. Encoding prints a short header and
 * appends tightly packed rows. Both directions build the result aside and hand it over once
 * complete.
 */
#include <cstdio>
#include <cstring>
#include <utility>

#include "edgetriangle/imagelib/ImageFile.h"
#include "edgetriangle/imagelib/QelImageData.h"

namespace edgetriangle::imagelib {

namespace {

bool IsSpace(unsigned char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Skips whitespace and '#' comments; false when none was there to separate
// two tokens.
bool SkipSeparator(const unsigned char* data, std::size_t size, std::size_t& pos) noexcept
{
    const std::size_t start = pos;
    // A comment stops at its line end, which the next round skips as whitespace, so blanks and
    // comments may alternate. One that runs to the end of the data simply stops there.
    while (pos < size) {
        if (IsSpace(data[pos])) {
            ++pos;
        } else if (data[pos] == '#') {
            while (pos < size && data[pos] != '\n' && data[pos] != '\r') ++pos;
        } else {
            break;
        }
    }
    return pos > start;
}

bool ReadNumber(const unsigned char* data, std::size_t size, std::size_t& pos, std::int64_t& value) noexcept
{
    // The separator is required before the first number too: "P5 4" passes, "P54" does not.
    if (!SkipSeparator(data, size, pos) || pos >= size || data[pos] < '0' || data[pos] > '9') return false;
    value = 0;
    while (pos < size && data[pos] >= '0' && data[pos] <= '9') {
        value = value * 10 + (data[pos] - '0');
        // Testing after each digit keeps value at 2^30 or less before the next multiplication, so
        // a long run of digits cannot overflow it.
        if (value > kMaxImagePixels) return false;
        ++pos;
    }
    return true;
}

}  // namespace

int DecodePnm(const unsigned char* data, std::size_t size, CQelImageData& out)
{
    if (data == nullptr || size < 2 || data[0] != 'P' || (data[1] != '5' && data[1] != '6')) return 0;
    const int channels = data[1] == '5' ? 1 : 3;
    std::size_t pos = 2;
    std::int64_t width = 0, height = 0, maxval = 0;
    if (!ReadNumber(data, size, pos, width) || !ReadNumber(data, size, pos, height) ||
        !ReadNumber(data, size, pos, maxval))
        return 0;
    // Exactly one whitespace byte ends the header.
    if (pos >= size || !IsSpace(data[pos])) return 0;
    // Only one byte is skipped, since the next is already a sample and may happen to equal a space
    // or '#'.
    ++pos;
    if (maxval < 1 || maxval > 65535 || !ImageSizeAllowed(width, height)) return 0;
    const std::size_t sampleBytes = maxval > 255 ? 2 : 1;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * channels * sampleBytes;
    // A 3 x 2 P6 image with maxval 65535 has rows of 3 * 3 * 2 = 18 bytes and needs 36. Surplus
    // bytes after the last row are ignored.
    if (rowBytes * static_cast<std::size_t>(height) > size - pos) return 0;

    CQelImageData img;
    if (!img.CreateImage(static_cast<int>(width), static_cast<int>(height), QEL_DEPTH_8U, channels)) return 0;
    const std::size_t samples = static_cast<std::size_t>(width) * channels;
    for (std::int64_t y = 0; y < height; ++y) {
        const unsigned char* src = data + pos + static_cast<std::size_t>(y) * rowBytes;
        unsigned char* dst = img.GetImageBuffer() + static_cast<std::size_t>(y) * img.GetWidthStep();
        if (sampleBytes == 1) {
            std::memcpy(dst, src, samples);
        } else {
            for (std::size_t i = 0; i < samples; ++i) dst[i] = src[2 * i];  // big-endian: high byte first
        }
    }
    out = std::move(img);
    return 1;
}

int EncodePnm(const CQelImageData& image, std::vector<unsigned char>& bytes)
{
    if (!image.GetImageExist() || image.GetDepth() != QEL_DEPTH_8U) return 0;
    const int ch = image.GetChannels();
    const int outCh = ch >= 3 ? 3 : 1;
    char header[64];
    // The single newline after 255 is the one whitespace byte DecodePnm expects before the
    // samples. A 4 x 2 RGB image gives an 11-byte header, and n leaves out the terminating null,
    // which must not reach the file.
    const int n = std::snprintf(header, sizeof header, "P%c\n%d %d\n255\n", outCh == 1 ? '5' : '6', image.GetWidth(),
                                image.GetHeight());
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof header) return 0;
    const std::size_t w = static_cast<std::size_t>(image.GetWidth());
    const std::size_t rowBytes = w * outCh;
    std::vector<unsigned char> file(static_cast<std::size_t>(n) + rowBytes * image.GetHeight());
    std::memcpy(file.data(), header, static_cast<std::size_t>(n));
    unsigned char* dst = file.data() + n;
    for (int y = 0; y < image.GetHeight(); ++y, dst += rowBytes) {
        const unsigned char* src = image.GetImageBuffer() + static_cast<std::size_t>(y) * image.GetWidthStep();
        // Equal channel counts allow whole rows to be copied. Otherwise the last channel of each
        // pixel is skipped: from four channels, pixel 1 reads bytes 4 to 6 and writes bytes 3 to
        // 5.
        if (ch == outCh) {
            std::memcpy(dst, src, rowBytes);
        } else {
            for (std::size_t x = 0; x < w; ++x)
                for (int c = 0; c < outCh; ++c) dst[x * outCh + c] = src[x * ch + c];
        }
    }
    bytes.swap(file);
    return 1;
}

}  // namespace edgetriangle::imagelib
