// PNG decoding: the library's decoder against libpng read row by row as
// the general path does, libpng with its Adler-32 check left to the chunk
// CRCs, and libspng (when present), on the rendered sample's source and on
// 2048x2048 grey images, camera-like (a textured plate with unit noise)
// and smooth (no noise), each written by the library's encoder and by
// zlib's default level.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <png.h>
#include <zlib.h>

#include <edgetriangle/EdgeTriangle.h>

#include "edgetriangle/imagelib/ImageFile.h"
#include "support/MedianRatio.h"

#if EDGETRIANGLE_HAVE_SPNG
#include <spng.h>
#endif

namespace {

using edgetriangle::imagelib::DecodePng;

std::vector<unsigned char> ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

CQelImageData Plate(int n, double noise)
{
    CQelImageData image;
    image.CreateImage(n, n, QEL_DEPTH_8U, 1);
    std::mt19937 random(5);
    std::normal_distribution<double> unit(0.0, 1.0);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            double v = 96.0 + 5.0 * std::sin(x * 0.073 + y * 0.033) + 4.0 * std::sin(x * 0.021 - y * 0.087 + 1.3);
            if ((x / 256 + y / 256) % 3 == 0) v = 200.0;
            image.SetPixelValue(x, y, 0, static_cast<int>(std::lround(v + noise * unit(random))));
        }
    return image;
}

// A grey 8-bit PNG of the image at a zlib level, written with libpng.
std::vector<unsigned char> EncodeAtLevel(CQelImageData& image, int level)
{
    std::vector<unsigned char> bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &bytes,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(p));
            out->insert(out->end(), data, data + n);
        },
        [](png_structp) {});
    png_set_IHDR(png, info, image.GetWidth(), image.GetHeight(), 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, level);
    png_write_info(png, info);
    for (int y = 0; y < image.GetHeight(); ++y)
        png_write_row(png, image.GetImageBuffer() + static_cast<std::size_t>(y) * image.GetWidthStep());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

struct Files {
    std::vector<std::pair<std::string, std::vector<unsigned char>>> list;
    Files()
    {
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / "edgetriangle-bench-decode";
        std::filesystem::create_directories(dir);
        const std::string command = std::string(EDGETRIANGLE_RENDER_SAMPLE) + " " + dir.string() + " >/dev/null";
        if (std::system(command.c_str()) == 0) list.emplace_back("sample", ReadFile(dir / "source.png"));
        CQelImageData camera = Plate(2048, 1.0), smooth = Plate(2048, 0.0);
        std::vector<unsigned char> bytes;
        edgetriangle::imagelib::EncodePng(camera, bytes);
        list.emplace_back("camera2048", bytes);
        list.emplace_back("camera2048_level6", EncodeAtLevel(camera, 6));
        edgetriangle::imagelib::EncodePng(smooth, bytes);
        list.emplace_back("smooth2048", bytes);
        list.emplace_back("smooth2048_level6", EncodeAtLevel(smooth, 6));
    }
};

Files& TheFiles()
{
    static Files files;
    return files;
}

void BM_DecodeLibrary(benchmark::State& state, std::size_t which)
{
    const std::vector<unsigned char>& bytes = TheFiles().list[which].second;
    CQelImageData decoded;
    for (auto _ : state)
        if (!DecodePng(bytes.data(), bytes.size(), decoded)) state.SkipWithError("cannot decode");
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

// libpng row by row into a kept buffer; without the stream's Adler-32,
// which the chunk CRCs cover too, when asked.
void BM_DecodeLibpng(benchmark::State& state, std::size_t which, bool adler)
{
    const std::vector<unsigned char>& bytes = TheFiles().list[which].second;
    std::vector<unsigned char> pixels;
    for (auto _ : state) {
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        struct Source {
            const unsigned char* data;
            std::size_t size, pos;
        } source{bytes.data(), bytes.size(), 0};
        if (setjmp(png_jmpbuf(png))) {
            png_destroy_read_struct(&png, &info, nullptr);
            state.SkipWithError("cannot decode");
            break;
        }
        png_set_read_fn(png, &source, [](png_structp p, png_bytep out, png_size_t n) {
            auto* s = static_cast<Source*>(png_get_io_ptr(p));
            if (n > s->size - s->pos) png_error(p, "truncated");
            std::memcpy(out, s->data + s->pos, n);
            s->pos += n;
        });
#ifdef PNG_IGNORE_ADLER32
        if (!adler) png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
        png_read_info(png, info);
        const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
        pixels.resize(static_cast<std::size_t>(w) * h);
        for (png_uint_32 y = 0; y < h; ++y) png_read_row(png, pixels.data() + static_cast<std::size_t>(y) * w, nullptr);
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
}

#if EDGETRIANGLE_HAVE_SPNG
void BM_DecodeSpng(benchmark::State& state, std::size_t which)
{
    const std::vector<unsigned char>& bytes = TheFiles().list[which].second;
    std::vector<unsigned char> pixels;
    for (auto _ : state) {
        spng_ctx* ctx = spng_ctx_new(0);
        spng_set_png_buffer(ctx, bytes.data(), bytes.size());
        std::size_t size = 0;
        if (spng_decoded_image_size(ctx, SPNG_FMT_G8, &size) != 0) {
            spng_ctx_free(ctx);
            state.SkipWithError("cannot decode");
            break;
        }
        pixels.resize(size);
        if (spng_decode_image(ctx, pixels.data(), size, SPNG_FMT_G8, 0) != 0) state.SkipWithError("cannot decode");
        spng_ctx_free(ctx);
        benchmark::DoNotOptimize(pixels.data());
    }
}
#endif

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Files& files = TheFiles();
    for (std::size_t i = 0; i < files.list.size(); ++i) {
        const std::string name = files.list[i].first;
        benchmark::RegisterBenchmark(("BM_Decode/" + name + "/library").c_str(), BM_DecodeLibrary, i)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_Decode/" + name + "/libpng").c_str(), BM_DecodeLibpng, i, true)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_Decode/" + name + "/libpng_no_adler").c_str(), BM_DecodeLibpng, i, false)
            ->Unit(benchmark::kMicrosecond);
#if EDGETRIANGLE_HAVE_SPNG
        benchmark::RegisterBenchmark(("BM_Decode/" + name + "/spng").c_str(), BM_DecodeSpng, i)
            ->Unit(benchmark::kMicrosecond);
#endif
    }
    edgetriangle::bench::MedianRecorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    for (const auto& [name, bytes] : files.list) {
        std::printf("%s: %zu bytes\n", name.c_str(), bytes.size());
        const std::string base = "BM_Decode/" + name + "/libpng";
        for (const char* other : {"/library", "/libpng_no_adler", "/spng"})
            edgetriangle::bench::PrintRatio(recorder, "BM_Decode/" + name + other, base);
    }
    benchmark::Shutdown();
    return 0;
}
