#include <cstring>
#include <utility>

#include "edgetriangle/imagelib/ImageFile.h"
#include "edgetriangle/imagelib/QelImageData.h"

namespace edgetriangle::imagelib {

namespace {

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::uint32_t kInfoHeaderBytes = 40;
constexpr std::uint32_t kV4HeaderBytes = 108;

// Values are assembled byte by byte, lowest first, because header fields may sit at addresses a
// direct load could not use: 0x36 0x04 gives 0x36 + 0x400 = 1078.
std::uint32_t U16(const unsigned char* p) noexcept { return p[0] | (std::uint32_t{p[1]} << 8); }
std::uint32_t U32(const unsigned char* p) noexcept
{
    return p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}
// DecodeBmp needs the sign of the height to tell the row order: 0xFFFFFFFE reads as -2, two rows
// stored top-down.
std::int32_t S32(const unsigned char* p) noexcept { return static_cast<std::int32_t>(U32(p)); }

void Put16(unsigned char* p, std::uint32_t v) noexcept
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void Put32(unsigned char* p, std::uint32_t v) noexcept
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

constexpr int kNoWholeByte = -1;

// The byte of a 32-bit pixel a mask selects: 0..3, or kNoWholeByte unless
// the mask is one whole byte.
int MaskByte(std::uint32_t mask) noexcept
{
    for (int i = 0; i < 4; ++i)
        if (mask == (std::uint32_t{0xFF} << (8 * i))) return i;
    return kNoWholeByte;
}

}  // namespace

int DecodeBmp(const unsigned char* data, std::size_t size, CQelImageData& out)
{
    if (data == nullptr || size < kFileHeaderBytes + 12 || data[0] != 'B' || data[1] != 'M') return 0;
    const std::uint32_t offset = U32(data + 10);
    const std::uint32_t infoSize = U32(data + 14);
    if (infoSize > size - kFileHeaderBytes) return 0;

    std::int64_t width = 0, height = 0;
    std::uint32_t bpp = 0, compression = kBiRgb, colours = 0;
    std::size_t paletteEntry = 4;
    if (infoSize == 12) {
        width = U16(data + 18);
        height = U16(data + 20);
        bpp = U16(data + 24);
        paletteEntry = 3;
    } else if (infoSize == 40 || infoSize == 52 || infoSize == 56 || infoSize == 108 || infoSize == 124) {
        width = S32(data + 18);
        height = S32(data + 22);
        bpp = U16(data + 28);
        compression = U32(data + 30);
        colours = U32(data + 46);
    } else {
        return 0;
    }
    const bool topDown = height < 0;
    if (topDown) height = -height;
    if (!ImageSizeAllowed(width, height)) return 0;

    int channels = 0;
    int byteOf[4] = {2, 1, 0, kNoWholeByte};  // source byte of R, G, B, A
    if (bpp == 8 && compression == kBiRgb) {
        channels = 1;  // or 3, once the palette is seen
    } else if (bpp == 24 && compression == kBiRgb) {
        channels = 3;
    } else if (bpp == 32 && compression == kBiRgb) {
        channels = 3;  // the fourth byte is unused
    } else if (bpp == 32 && compression == kBiBitfields) {
        // The masks follow a 40-byte header or sit inside a longer one.
        const std::size_t maskEnd = kFileHeaderBytes + kInfoHeaderBytes + (infoSize >= 56 ? 16 : 12);
        if (maskEnd > size) return 0;
        for (int c = 0; c < 3; ++c) {
            byteOf[c] = MaskByte(U32(data + 54 + 4 * c));
            if (byteOf[c] < 0) return 0;
        }
        const std::uint32_t alpha = infoSize >= 56 ? U32(data + 66) : 0;
        byteOf[3] = alpha == 0 ? kNoWholeByte : MaskByte(alpha);
        if (alpha != 0 && byteOf[3] < 0) return 0;
        channels = byteOf[3] < 0 ? 3 : 4;
    } else {
        return 0;
    }

    std::size_t headersEnd = kFileHeaderBytes + infoSize;
    if (infoSize == kInfoHeaderBytes && compression == kBiBitfields) headersEnd += 12;
    if (offset < headersEnd || offset >= size) return 0;
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * bpp + 31) / 32 * 4;
    if (rowBytes * static_cast<std::size_t>(height) > size - offset) return 0;

    unsigned char palette[256][3] = {};
    if (bpp == 8) {
        std::size_t count = infoSize == 12 ? 256 : (colours == 0 ? 256 : colours);
        if (count > 256) return 0;
        if (count * paletteEntry > offset - headersEnd) return 0;
        bool grey = true;
        for (std::size_t i = 0; i < count; ++i) {
            const unsigned char* e = data + headersEnd + i * paletteEntry;
            palette[i][0] = e[2];
            palette[i][1] = e[1];
            palette[i][2] = e[0];
            grey = grey && e[0] == e[1] && e[1] == e[2];
        }
        // Indices past the palette read the unset entries: black.
        channels = grey ? 1 : 3;
    }

    CQelImageData img;
    if (!img.CreateImage(static_cast<int>(width), static_cast<int>(height), QEL_DEPTH_8U, channels)) return 0;
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t pixelBytes = bpp / 8;
    for (std::int64_t r = 0; r < height; ++r) {
        const unsigned char* src = data + offset + static_cast<std::size_t>(r) * rowBytes;
        const std::int64_t y = topDown ? r : height - 1 - r;
        unsigned char* dst = img.GetImageBuffer() + static_cast<std::size_t>(y) * img.GetWidthStep();
        if (bpp == 8) {
            for (std::size_t x = 0; x < w; ++x) {
                const unsigned char* c = palette[src[x]];
                if (channels == 1) {
                    dst[x] = c[0];
                } else {
                    std::memcpy(dst + 3 * x, c, 3);
                }
            }
        } else {
            for (std::size_t x = 0; x < w; ++x) {
                const unsigned char* s = src + x * pixelBytes;
                for (int c = 0; c < channels; ++c) dst[x * channels + c] = s[byteOf[c]];
            }
        }
    }
    out = std::move(img);
    return 1;
}

int EncodeBmp(const CQelImageData& image, std::vector<unsigned char>& bytes)
{
    if (!image.GetImageExist() || image.GetDepth() != QEL_DEPTH_8U) return 0;
    const int ch = image.GetChannels();
    const std::uint32_t bpp = ch <= 2 ? 8 : static_cast<std::uint32_t>(ch) * 8;
    // The longer header has room for the alpha mask at offset 66; DecodeBmp takes alpha only from
    // headers of 56 bytes or more.
    const std::uint32_t infoSize = ch == 4 ? kV4HeaderBytes : kInfoHeaderBytes;
    const std::size_t paletteBytes = bpp == 8 ? 256 * 4 : 0;
    const std::size_t w = static_cast<std::size_t>(image.GetWidth());
    const std::size_t h = static_cast<std::size_t>(image.GetHeight());
    const std::size_t rowBytes = (w * bpp + 31) / 32 * 4;
    const std::size_t offset = kFileHeaderBytes + infoSize + paletteBytes;
    // The size field has 32 bits, so the total is formed in 64 and larger files are refused. A 3 x
    // 2 RGB image has rows of 12 bytes after 54 header bytes, 78 in all.
    const std::uint64_t total = offset + std::uint64_t{rowBytes} * h;
    if (total > 0xFFFFFFFFu || w > 0x7FFFFFFF || h > 0x7FFFFFFF) return 0;

    // Zero filling settles the row padding, the fourth byte of palette entries and the header
    // fields not set below.
    std::vector<unsigned char> file(static_cast<std::size_t>(total), 0);
    unsigned char* p = file.data();
    p[0] = 'B';
    p[1] = 'M';
    Put32(p + 2, static_cast<std::uint32_t>(total));
    Put32(p + 10, static_cast<std::uint32_t>(offset));
    Put32(p + 14, infoSize);
    Put32(p + 18, static_cast<std::uint32_t>(w));
    Put32(p + 22, static_cast<std::uint32_t>(h));  // bottom-up
    Put16(p + 26, 1);
    Put16(p + 28, bpp);
    Put32(p + 30, ch == 4 ? kBiBitfields : kBiRgb);
    Put32(p + 34, static_cast<std::uint32_t>(rowBytes * h));
    Put32(p + 38, 2835);  // 72 dpi
    Put32(p + 42, 2835);
    if (ch == 4) {
        Put32(p + 54, 0x00FF0000u);
        Put32(p + 58, 0x0000FF00u);
        Put32(p + 62, 0x000000FFu);
        Put32(p + 66, 0xFF000000u);
        Put32(p + 70, 0x73524742u);  // sRGB colour space
    }
    if (bpp == 8) {
        Put32(p + 46, 256);
        for (std::uint32_t i = 0; i < 256; ++i) {
            unsigned char* e = p + kFileHeaderBytes + infoSize + 4 * i;
            e[0] = e[1] = e[2] = static_cast<unsigned char>(i);
        }
    }
    for (std::size_t y = 0; y < h; ++y) {
        const unsigned char* src = image.GetImageBuffer() + y * static_cast<std::size_t>(image.GetWidthStep());
        // Image row 0 goes to the last stored row, as the positive height in the header requires.
        unsigned char* dst = p + offset + (h - 1 - y) * rowBytes;
        for (std::size_t x = 0; x < w; ++x) {
            const unsigned char* s = src + x * ch;
            if (bpp == 8) {
                dst[x] = s[0];
            } else {
                unsigned char* d = dst + x * (bpp / 8);
                d[0] = s[2];
                d[1] = s[1];
                d[2] = s[0];
                if (ch == 4) d[3] = s[3];
            }
        }
    }
    bytes.swap(file);
    return 1;
}

}  // namespace edgetriangle::imagelib
