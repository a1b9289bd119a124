#include <png.h>

#include <cstring>
#include <utility>

#include "edgetriangle/imagelib/ImageFile.h"
#include "edgetriangle/imagelib/PngPlain.h"
#include "edgetriangle/imagelib/QelImageData.h"

// libpng reports errors by longjmp. Every function below that calls setjmp
// holds only trivially destructible locals, and the C++ objects (the image,
// the byte vector) live in callers whose frames the jump never crosses.

namespace edgetriangle::imagelib {

namespace {

// No deflate stream expands a byte into more than this many.
constexpr std::uint64_t kMaxDeflateRatio = 1032;
constexpr png_alloc_size_t kMaxChunkBytes = 8u << 20;

// libpng requires that its error handler does not return. The jump needs a setjmp whose function
// is still active, so reading and writing calls belong inside the helpers that set one.
[[noreturn]] void OnPngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// An empty handler replaces the default one, which would print warnings to stderr.
void OnPngWarning(png_structp, png_const_charp) {}

struct PngSource {
    const unsigned char* data;
    std::size_t size;
    std::size_t pos;
};

void ReadPngBytes(png_structp png, png_bytep out, png_size_t n)
{
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    // pos never passes size, so the subtraction cannot wrap, whereas pos + n might. png_error does
    // not return, so the copy runs only when n bytes are left.
    if (n > src->size - src->pos) png_error(png, "truncated");
    std::memcpy(out, src->data + src->pos, n);
    src->pos += n;
}

// Owns the libpng read state and carries the header's results from ReadPngHeader to ReadPngRows.
// libpng keeps the address of source, so the object must stay in place; the deleted copies ensure
// that.
struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngSource source{};
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int channels = 0;
    int passes = 1;

    PngReader() = default;
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;
    // Also runs when creating either struct failed: libpng ignores a null png, and info is passed
    // only if it exists.
    ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// Reads the header, sets the conversions to 8-bit grey, RGB or RGBA and
// checks the size before any pixel memory is taken.
int ReadPngHeader(PngReader* r)
{
    png_structp png = r->png;
    png_infop info = r->info;
    if (setjmp(png_jmpbuf(png))) return 0;
    png_set_read_fn(png, &r->source, ReadPngBytes);
    png_set_user_limits(png, static_cast<png_uint_32>(kMaxImageSide), static_cast<png_uint_32>(kMaxImageSide));
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    png_set_chunk_cache_max(png, 64);
    // Ancillary chunks carry nothing an 8-bit raster uses.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(png, info);

    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0, interlace = 0;
    if (!png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, &interlace, nullptr, nullptr)) return 0;
    if (!ImageSizeAllowed(width, height)) return 0;
    const std::uint64_t bitsPerPixel = std::uint64_t(bitDepth) * png_get_channels(png, info);
    // The uncompressed size counts one filter byte per row. A 10000 x 10000 image of 8-bit RGB
    // gives 30001 * 10000 = 300010000 bytes, so a file shorter than 290708 bytes cannot hold it
    // and is refused before the image is created.
    const std::uint64_t rawBytes = ((std::uint64_t{width} * bitsPerPixel + 7) / 8 + 1) * height;
    if (rawBytes > kMaxDeflateRatio * r->source.size) return 0;

    if (bitDepth == 16) png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    // Transparency is dropped, except an RGBA file's alpha channel.
    if (colourType != PNG_COLOR_TYPE_RGB_ALPHA) png_set_strip_alpha(png);
    // Gives 7 for an interlaced file and 1 otherwise; ReadPngRows must go over all rows that many
    // times.
    r->passes = png_set_interlace_handling(png);
    // Applies the conversions requested above, so it has to come after them and before the channel
    // count, depth and row size are queried.
    png_read_update_info(png, info);

    const int channels = png_get_channels(png, info);
    if (png_get_bit_depth(png, info) != 8 || (channels != 1 && channels != 3 && channels != 4)) return 0;
    // The caller sizes its image from width and channels alone; a longer libpng row would run past
    // the end of an image row.
    if (png_get_rowbytes(png, info) != std::size_t{width} * channels) return 0;
    r->width = width;
    r->height = height;
    r->channels = channels;
    return 1;
}

int ReadPngRows(PngReader* r, unsigned char* buffer, std::size_t stride)
{
    png_structp png = r->png;
    // The jump target set in ReadPngHeader died when that function returned, so a new one is
    // needed before libpng is called again.
    if (setjmp(png_jmpbuf(png))) return 0;
    // Later passes of an interlaced file add pixels to rows already partly filled, so the buffer
    // must keep its contents between passes.
    for (int pass = 0; pass < r->passes; ++pass)
        for (png_uint_32 y = 0; y < r->height; ++y) png_read_row(png, buffer + y * stride, nullptr);
    // Reads on to the end chunk, so a file cut off after its last row still fails.
    png_read_end(png, nullptr);
    return 1;
}

struct PngSink {
    std::vector<unsigned char>* bytes;
};

void WritePngBytes(png_structp png, png_bytep data, png_size_t n)
{
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    // An exception must not travel through libpng's C frames. The error is raised after the
    // handler has ended, because jumping out of it would skip the release of the caught exception.
    bool stored = true;
    try {
        sink->bytes->insert(sink->bytes->end(), data, data + n);
    } catch (...) {
        stored = false;
    }
    if (!stored) png_error(png, "out of memory");
}

// Passing null instead would select libpng's own flush, which takes the io pointer for a FILE.
void FlushPng(png_structp) {}

struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;

    PngWriter() = default;
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;
    ~PngWriter() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

int WritePngImage(png_structp png, png_infop info, PngSink* sink, const CQelImageData* image)
{
    if (setjmp(png_jmpbuf(png))) return 0;
    static constexpr int kColourTypes[4] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                            PNG_COLOR_TYPE_RGB_ALPHA};
    png_set_write_fn(png, sink, WritePngBytes, FlushPng);
    // The colour type is looked up by channels - 1, so the image must have one to four channels: 3
    // picks entry 2, RGB.
    png_set_IHDR(png, info, static_cast<png_uint_32>(image->GetWidth()), static_cast<png_uint_32>(image->GetHeight()),
                 8, kColourTypes[image->GetChannels() - 1], PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Fast deflate: these files are written often (overlays, samples) and
    // read rarely; level 3 is close to the default size at a fraction of the time.
    png_set_compression_level(png, 3);
    png_write_info(png, info);
    const unsigned char* row = image->GetImageBuffer();
    for (int y = 0; y < image->GetHeight(); ++y, row += image->GetWidthStep()) png_write_row(png, row);
    png_write_end(png, nullptr);
    return 1;
}

}  // namespace

int DecodePng(const unsigned char* data, std::size_t size, CQelImageData& out)
{
    if (data == nullptr || size < 8 || png_sig_cmp(data, 0, 8) != 0) return 0;
    if (DecodePlainPng(data, size, out)) return 1;
    PngReader r;
    r.source = PngSource{data, size, 0};
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (r.png == nullptr) return 0;
    r.info = png_create_info_struct(r.png);
    if (r.info == nullptr || !ReadPngHeader(&r)) return 0;

    CQelImageData img;
    if (!img.CreateImage(static_cast<int>(r.width), static_cast<int>(r.height), QEL_DEPTH_8U, r.channels)) return 0;
    if (!ReadPngRows(&r, img.GetImageBuffer(), static_cast<std::size_t>(img.GetWidthStep()))) return 0;
    out = std::move(img);
    return 1;
}

int EncodePng(const CQelImageData& image, std::vector<unsigned char>& bytes)
{
    if (!image.GetImageExist() || image.GetDepth() != QEL_DEPTH_8U) return 0;
    PngWriter w;
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (w.png == nullptr) return 0;
    w.info = png_create_info_struct(w.png);
    if (w.info == nullptr) return 0;
    // Output collects here, so a file broken off by an error is dropped and bytes keeps its old
    // contents.
    std::vector<unsigned char> file;
    PngSink sink{&file};
    if (!WritePngImage(w.png, w.info, &sink, &image)) return 0;
    bytes.swap(file);
    return 1;
}

}  // namespace edgetriangle::imagelib
