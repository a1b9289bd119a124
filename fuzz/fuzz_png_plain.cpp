// PNG files built from the input with every CRC right, so the fuzzer gets
// past the chunk checks into the header, the chunk sequence, the deflate
// stream and the row filters. The input is a small header (size, colour
// type, how to split the stream), then the zlib stream: half the time as it
// stands, half the time as stored blocks of filtered rows, so the filters
// are reached with valid streams too. What the plain path decodes, libpng
// must decode to the same pixels.
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "edgetriangle/imagelib/ImageFile.h"
#include "edgetriangle/imagelib/PngPlain.h"
#include "edgetriangle/imagelib/QelImageData.h"

namespace {

using Bytes = std::vector<unsigned char>;

void Check(bool ok)
{
    if (!ok) __builtin_trap();
}

void Put32(Bytes& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (24 - 8 * i)));
}

void Chunk(Bytes& out, const char* type, const unsigned char* data, std::size_t n)
{
    Put32(out, static_cast<std::uint32_t>(n));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (n != 0) out.insert(out.end(), data, data + n);
    Put32(out, static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(n + 4))));
}

Bytes Libpng(const Bytes& file, int channels)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return {};
    image.format = channels == 1 ? PNG_FORMAT_GRAY : channels == 3 ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
    Bytes pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    return pixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 6) return 0;
    const int width = 1 + data[0] % 64, height = 1 + data[1] % 64;
    static constexpr int kColours[] = {0, 2, 6, 4, 3};  // the last two go to the general decoder
    const int colour = kColours[data[2] % 5];
    const std::size_t split = 1 + data[3] * 16u;  // bytes per IDAT chunk
    const bool stored = (data[4] & 1) != 0;
    const bool extra = (data[4] & 2) != 0;  // an ancillary chunk before IDAT
    Bytes payload(data + 5, data + size);
    if (stored) {
        // The input as filtered rows, in stored deflate blocks.
        Bytes deflated(compressBound(static_cast<uLong>(payload.size())) + 16);
        uLongf n = deflated.size();
        if (compress2(deflated.data(), &n, payload.data(), static_cast<uLong>(payload.size()), 0) != Z_OK) return 0;
        deflated.resize(n);
        payload.swap(deflated);
    }

    Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes ihdr;
    Put32(ihdr, static_cast<std::uint32_t>(width));
    Put32(ihdr, static_cast<std::uint32_t>(height));
    for (int v : {8, colour, 0, 0, 0}) ihdr.push_back(static_cast<unsigned char>(v));
    Chunk(file, "IHDR", ihdr.data(), ihdr.size());
    if (extra) Chunk(file, "tEXt", reinterpret_cast<const unsigned char*>("a\0b"), 3);
    for (std::size_t at = 0; at < payload.size(); at += split)
        Chunk(file, "IDAT", payload.data() + at, std::min(split, payload.size() - at));
    Chunk(file, "IEND", nullptr, 0);

    CQelImageData plain, general;
    const int decoded = edgetriangle::imagelib::DecodePlainPng(file.data(), file.size(), plain);
    edgetriangle::imagelib::DecodePng(file.data(), file.size(), general);
    if (decoded != 1) {
        Check(!plain.GetImageExist());
        return 0;
    }
    Check(colour == 0 || colour == 2 || colour == 6);
    const int channels = plain.GetChannels();
    const Bytes expected = Libpng(file, channels);
    Check(!expected.empty());
    const std::size_t rowBytes = static_cast<std::size_t>(plain.GetWidth()) * channels;
    for (int y = 0; y < plain.GetHeight(); ++y)
        Check(std::memcmp(plain.GetImageBuffer() + static_cast<std::size_t>(y) * plain.GetWidthStep(),
                          expected.data() + y * rowBytes, rowBytes) == 0);
    return 0;
}
