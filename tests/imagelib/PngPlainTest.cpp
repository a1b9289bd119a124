// The plain PNG path against libpng on the same files: every filter, grey,
// RGB and RGBA, odd sizes, many IDAT chunks; and damaged files, which it
// either decodes exactly as libpng does or leaves to the general decoder.

#include <gtest/gtest.h>

#include <png.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "edgetriangle/imagelib/ImageFile.h"
#include "edgetriangle/imagelib/PngPlain.h"
#include "edgetriangle/imagelib/QelImageData.h"

namespace {

using Bytes = std::vector<unsigned char>;
using edgetriangle::imagelib::DecodePlainPng;

struct Written {
    int colourType, channels, width, height, filters;
    std::size_t idatSize;  // the writer's buffer, so the IDAT chunk size
};

void Append(png_structp png, png_bytep d, png_size_t n)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), d, d + n);
}

bool WriteCore(png_structp png, png_infop info, const Written* w, png_bytep* rows, Bytes* out)
{
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, out, Append, nullptr);
    png_set_IHDR(png, info, w->width, w->height, 8, w->colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, w->filters);
    png_set_compression_buffer_size(png, w->idatSize);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

Bytes Write(const Written& w, Bytes pixels)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    const std::size_t rowBytes = static_cast<std::size_t>(w.width) * w.channels;
    for (int y = 0; y < w.height; ++y) rows.push_back(pixels.data() + y * rowBytes);
    const bool ok = WriteCore(png, info, &w, rows.data(), &out);
    png_destroy_write_struct(&png, &info);
    EXPECT_TRUE(ok);
    return out;
}

// libpng's own reading of the file as 8-bit samples of its channels;
// empty when libpng refuses it.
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

Bytes Pixels(const CQelImageData& img)
{
    Bytes out;
    const std::size_t rowBytes = static_cast<std::size_t>(img.GetWidth()) * img.GetChannels();
    for (int y = 0; y < img.GetHeight(); ++y) {
        const unsigned char* row = img.GetImageBuffer() + static_cast<std::size_t>(y) * img.GetWidthStep();
        out.insert(out.end(), row, row + rowBytes);
    }
    return out;
}

Bytes Random(std::mt19937& rng, std::size_t n, bool smooth)
{
    Bytes px(n);
    unsigned v = 100;
    for (auto& p : px) p = static_cast<unsigned char>(smooth ? (v += rng() % 5) : rng());
    return px;
}

}  // namespace

TEST(PngPlain, SameImagesAsLibpng)
{
    std::mt19937 rng(41);
    const int filters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH,
                           PNG_ALL_FILTERS};
    const Written kinds[] = {{PNG_COLOR_TYPE_GRAY, 1, 1, 1, 0, 8192},    {PNG_COLOR_TYPE_GRAY, 1, 37, 23, 0, 8192},
                             {PNG_COLOR_TYPE_GRAY, 1, 641, 5, 0, 100},   {PNG_COLOR_TYPE_RGB, 3, 19, 11, 0, 8192},
                             {PNG_COLOR_TYPE_RGB, 3, 1, 9, 0, 64},       {PNG_COLOR_TYPE_RGB_ALPHA, 4, 13, 17, 0, 8192},
                             {PNG_COLOR_TYPE_RGB_ALPHA, 4, 2, 2, 0, 8192}};
    for (Written w : kinds)
        for (int f : filters)
            for (bool smooth : {false, true}) {
                w.filters = f;
                const Bytes pixels = Random(rng, static_cast<std::size_t>(w.width) * w.height * w.channels, smooth);
                const Bytes file = Write(w, pixels);
                CQelImageData img;
                ASSERT_EQ(DecodePlainPng(file.data(), file.size(), img), 1) << w.width << "x" << w.height << " " << f;
                EXPECT_EQ(img.GetChannels(), w.channels);
                EXPECT_EQ(Pixels(img), pixels) << w.width << "x" << w.height << " filter " << f;
                EXPECT_EQ(Libpng(file, w.channels), pixels);
            }
}

// Every byte changed and every length cut short: the plain path decodes
// only what libpng decodes, to the same pixels, and leaves the rest.
TEST(PngPlain, DamagedFilesDecodedAsLibpngOrLeft)
{
    std::mt19937 rng(43);
    for (const Written w : {Written{PNG_COLOR_TYPE_GRAY, 1, 9, 7, PNG_ALL_FILTERS, 24},
                            Written{PNG_COLOR_TYPE_RGB, 3, 5, 4, PNG_ALL_FILTERS, 8192}}) {
        const Bytes good = Write(w, Random(rng, static_cast<std::size_t>(w.width) * w.height * w.channels, false));
        std::vector<Bytes> damaged;
        for (std::size_t at = 8; at < good.size(); ++at)
            for (unsigned char flip : {0x01, 0x80, 0xff}) {
                Bytes f = good;
                f[at] ^= flip;
                damaged.push_back(f);
            }
        for (std::size_t n = 8; n < good.size(); ++n) damaged.emplace_back(good.begin(), good.begin() + n);
        Bytes longer = good;
        longer.push_back(0);
        damaged.push_back(longer);
        for (const Bytes& f : damaged) {
            CQelImageData img;
            if (DecodePlainPng(f.data(), f.size(), img) != 1) continue;
            EXPECT_EQ(Pixels(img), Libpng(f, w.channels));
        }
    }
}

// The filters against their definition, byte by byte, on random rows.
TEST(PngPlain, UnfilterRowAsDefined)
{
    std::mt19937 rng(47);
    for (std::size_t bpp : {1, 3, 4})
        for (int filter = 0; filter <= 4; ++filter)
            for (bool first : {false, true}) {
                const std::size_t n = bpp * (1 + rng() % 40);
                const Bytes raw = Random(rng, n, false), above = Random(rng, n, false);
                const unsigned char* prior = first ? nullptr : above.data();
                Bytes expected(n), out(n);
                for (std::size_t i = 0; i < n; ++i) {
                    const int a = i >= bpp ? expected[i - bpp] : 0, b = prior ? prior[i] : 0;
                    const int c = i >= bpp && prior ? prior[i - bpp] : 0;
                    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                    const int paeth = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                    const int predicted[] = {0, a, b, (a + b) / 2, paeth};
                    expected[i] = static_cast<unsigned char>(raw[i] + predicted[filter]);
                }
                ASSERT_TRUE(edgetriangle::imagelib::detail::UnfilterRow(filter, raw.data(), prior, out.data(), n, bpp));
                EXPECT_EQ(out, expected) << "filter " << filter << " bpp " << bpp;
            }
    Bytes row(4);
    EXPECT_FALSE(edgetriangle::imagelib::detail::UnfilterRow(5, row.data(), nullptr, row.data(), 4, 1));
    EXPECT_FALSE(edgetriangle::imagelib::detail::UnfilterRow(0, row.data(), nullptr, row.data(), 4, 2));
}
