#include "edgetriangle/imagelib/PngPlain.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "edgetriangle/imagelib/ImageFile.h"
#include "edgetriangle/imagelib/QelImageData.h"

namespace edgetriangle::imagelib {

namespace {

// No deflate stream expands a byte into more than this many.
constexpr std::uint64_t kMaxDeflateRatio = 1032;
// Images whose filtered rows take at most this many bytes are inflated in
// one go, the fastest way; larger ones a batch of rows at a time, so the
// memory beside the image stays small.
constexpr std::size_t kWholeBytes = std::size_t{64} << 20;
constexpr std::size_t kBatchBytes = std::size_t{1} << 18;

std::uint32_t BigEndian(const unsigned char* p) noexcept
{
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

bool IsType(const unsigned char* p, const char* type) noexcept { return std::memcmp(p, type, 4) == 0; }

// One chunk: its type and data inside the file, the CRC checked.
struct Chunk {
    const unsigned char* type = nullptr;
    const unsigned char* data = nullptr;
    std::uint32_t length = 0;
};

// The chunk at pos, pos moved past it; false when it does not fit the file
// or its CRC is wrong.
bool NextChunk(const unsigned char* file, std::size_t size, std::size_t& pos, Chunk& chunk) noexcept
{
    if (size - pos < 12) return false;
    const std::uint32_t length = BigEndian(file + pos);
    if (length > 0x7fffffffu || length > size - pos - 12) return false;
    chunk = Chunk{file + pos + 4, file + pos + 8, length};
    if (libdeflate_crc32(0, chunk.type, std::size_t{length} + 4) != BigEndian(file + pos + 8 + length))
        return false;
    pos += std::size_t{length} + 12;
    return true;
}

struct Header {
    std::uint32_t width = 0, height = 0;
    int channels = 0;
    std::size_t idatStart = 0;  // file offset of the first IDAT chunk
    std::size_t idatChunks = 0;
    std::size_t idatBytes = 0;
};

// Checks the whole chunk sequence (IHDR, IDAT..., IEND, the end of the
// file) before anything is allocated.
bool ReadLayout(const unsigned char* file, std::size_t size, Header& h) noexcept
{
    std::size_t pos = 8;
    Chunk c;
    if (!NextChunk(file, size, pos, c) || !IsType(c.type, "IHDR") || c.length != 13) return false;
    h.width = BigEndian(c.data);
    h.height = BigEndian(c.data + 4);
    const int depth = c.data[8], colour = c.data[9];
    if (depth != 8 || c.data[10] != 0 || c.data[11] != 0 || c.data[12] != 0) return false;
    h.channels = colour == 0 ? 1 : colour == 2 ? 3 : colour == 6 ? 4 : 0;
    if (h.channels == 0 || !ImageSizeAllowed(h.width, h.height)) return false;
    const std::uint64_t rowFactor = std::uint64_t{h.width} * h.channels + 1;
    if (rowFactor * h.height > kMaxDeflateRatio * size) return false;
    // The general decoder's bound on one IDAT chunk.
    std::uint64_t idatLimit = rowFactor * h.height;
    idatLimit += 6 + 5 * (idatLimit / (rowFactor > 32566 ? 32566 : rowFactor) + 1);
    if (idatLimit > 0x7fffffffu) idatLimit = 0x7fffffffu;

    h.idatStart = pos;
    bool anyIdat = false;
    while (pos < size) {
        if (!NextChunk(file, size, pos, c)) return false;
        if (IsType(c.type, "IDAT")) {
            if (c.length > idatLimit) return false;
            anyIdat = true;
            ++h.idatChunks;
            h.idatBytes += c.length;
            continue;
        }
        return anyIdat && IsType(c.type, "IEND") && c.length == 0 && pos == size;
    }
    return false;
}

// The IDAT chunks' data in turn, as zlib input.
class IdatReader {
public:
    IdatReader(const unsigned char* file, std::size_t size, std::size_t pos) : m_File(file), m_Size(size), m_Pos(pos) {}
    // The next IDAT chunk's data into the stream; false after the last.
    bool Feed(z_stream& z) noexcept
    {
        Chunk c;
        while (m_Pos < m_Size && NextChunk(m_File, m_Size, m_Pos, c)) {
            if (!IsType(c.type, "IDAT")) return false;
            if (c.length == 0) continue;
            z.next_in = const_cast<Bytef*>(c.data);
            z.avail_in = c.length;
            return true;
        }
        return false;
    }

private:
    const unsigned char* m_File;
    std::size_t m_Size;
    std::size_t m_Pos;
};

struct Inflater {
    z_stream z{};
    bool ready = false;
    bool ended = false;  // the stream's end and checksum were read
    Inflater() { ready = inflateInit(&z) == Z_OK; }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    ~Inflater()
    {
        if (ready) inflateEnd(&z);
    }
};

// Exactly n bytes of the stream into out; false on damaged or short data.
// Every round either takes input, gives output or fails, so it ends.
bool InflateExactly(Inflater& in, IdatReader& idat, unsigned char* out, std::size_t n) noexcept
{
    z_stream& z = in.z;
    z.next_out = out;
    z.avail_out = static_cast<uInt>(n);
    while (z.avail_out != 0) {
        if (z.avail_in == 0 && !idat.Feed(z)) return false;
        const int ret = inflate(&z, Z_NO_FLUSH);
        if (ret == Z_STREAM_END) {
            in.ended = true;
            return z.avail_out == 0;
        }
        if (ret != Z_OK) return false;
    }
    return true;
}

// The stream ends here, its checksum right, with no data left over.
bool InflateEnd(Inflater& in, IdatReader& idat) noexcept
{
    z_stream& z = in.z;
    unsigned char spare = 0;
    while (!in.ended) {
        if (z.avail_in == 0 && !idat.Feed(z)) return false;
        z.next_out = &spare;
        z.avail_out = 1;
        const int ret = inflate(&z, Z_NO_FLUSH);
        if (z.avail_out == 0) return false;
        if (ret == Z_STREAM_END) in.ended = true;
        else if (ret != Z_OK) return false;
    }
    return z.avail_in == 0 && !idat.Feed(z);
}

}  // namespace

namespace detail {

namespace {

// One row's filter undone for B bytes per pixel (n a multiple of B). The
// left pixel's bytes are carried in registers: read back from the row just
// written, each byte would wait for its own store.
template <std::size_t B>
bool Unfilter(int filter, const unsigned char* raw, const unsigned char* prior, unsigned char* out,
              std::size_t n) noexcept
{
    // Without a row above, up is 0: up leaves the row as it is, Paeth
    // predicts the left pixel (sub). Left of the first pixel is 0.
    if (prior == nullptr && filter == 2) filter = 0;
    if (prior == nullptr && filter == 4) filter = 1;
    unsigned left[B] = {};
    switch (filter) {
    case 0:
        std::memcpy(out, raw, n);
        return true;
    case 1:
        for (std::size_t i = 0; i < n; i += B)
            for (std::size_t k = 0; k < B; ++k) out[i + k] = static_cast<unsigned char>(left[k] += raw[i + k]);
        return true;
    case 2:
        for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(raw[i] + prior[i]);
        return true;
    case 3:
        for (std::size_t i = 0; i < n; i += B)
            for (std::size_t k = 0; k < B; ++k) {
                const unsigned up = prior != nullptr ? prior[i + k] : 0u;
                left[k] = (raw[i + k] + (((left[k] & 255u) + up) >> 1)) & 255u;
                out[i + k] = static_cast<unsigned char>(left[k]);
            }
        return true;
    case 4: {
        int a[B] = {}, c[B] = {};
        for (std::size_t i = 0; i < n; i += B)
            for (std::size_t k = 0; k < B; ++k) {
                // With p = a + b - c: |p - a| = |b - c|, |p - b| = |a - c|,
                // |p - c| = |(a - c) + (b - c)|; only the last two wait for a.
                const int b = prior[i + k];
                const int up = b - c[k], toLeft = a[k] - c[k];
                const int pa = up < 0 ? -up : up;
                const int pb = toLeft < 0 ? -toLeft : toLeft;
                const int sum = up + toLeft;
                const int pc = sum < 0 ? -sum : sum;
                const int predicted = pa <= pb && pa <= pc ? a[k] : pb <= pc ? b : c[k];
                a[k] = (raw[i + k] + predicted) & 255;
                c[k] = b;
                out[i + k] = static_cast<unsigned char>(a[k]);
            }
        return true;
    }
    default:
        return false;
    }
}

}  // namespace

bool UnfilterRow(int filter, const unsigned char* raw, const unsigned char* prior, unsigned char* out,
                 std::size_t n, std::size_t bpp) noexcept
{
    if (bpp == 0 || n % bpp != 0) return false;
    switch (bpp) {
    case 1: return Unfilter<1>(filter, raw, prior, out, n);
    case 3: return Unfilter<3>(filter, raw, prior, out, n);
    case 4: return Unfilter<4>(filter, raw, prior, out, n);
    default: return false;
    }
}

}  // namespace detail

namespace {

// The filtered rows into the image, row by row.
bool Unfilter(const unsigned char* lines, std::size_t y0, std::size_t count, const Header& h, CQelImageData& img)
{
    const std::size_t rowBytes = std::size_t{h.width} * static_cast<std::size_t>(h.channels);
    const std::size_t stride = static_cast<std::size_t>(img.GetWidthStep());
    unsigned char* rows = img.GetImageBuffer();
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t y = y0 + k;
        const unsigned char* line = lines + k * (rowBytes + 1);
        unsigned char* row = rows + y * stride;
        if (!detail::UnfilterRow(line[0], line + 1, y == 0 ? nullptr : row - stride, row, rowBytes,
                                 static_cast<std::size_t>(h.channels)))
            return false;
    }
    return true;
}

// The whole stream at once, which must fill the rows exactly and end with
// the last IDAT byte.
bool InflateWhole(const unsigned char* data, std::size_t size, const Header& h, CQelImageData& img)
{
    std::vector<unsigned char> joined;
    const unsigned char* stream = data + h.idatStart + 8;
    if (h.idatChunks != 1) {
        joined.reserve(h.idatBytes);
        std::size_t pos = h.idatStart;
        Chunk c;
        while (NextChunk(data, size, pos, c) && IsType(c.type, "IDAT"))
            joined.insert(joined.end(), c.data, c.data + c.length);
        stream = joined.data();
    }
    const std::size_t lineBytes = std::size_t{h.width} * h.channels + 1;
    std::vector<unsigned char> lines(lineBytes * h.height);
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    if (d == nullptr) return false;
    std::size_t in = 0, out = 0;
    const libdeflate_result result =
        libdeflate_zlib_decompress_ex(d, stream, h.idatBytes, lines.data(), lines.size(), &in, &out);
    libdeflate_free_decompressor(d);
    if (result != LIBDEFLATE_SUCCESS || in != h.idatBytes || out != lines.size()) return false;
    return Unfilter(lines.data(), 0, h.height, h, img);
}

// A batch of rows per inflate call: zlib's fast loop needs room to write
// into, and a row or two at a time keeps it on its slow path.
bool InflateInBatches(const unsigned char* data, std::size_t size, const Header& h, CQelImageData& img)
{
    Inflater inflater;
    if (!inflater.ready) return false;
    const std::size_t lineBytes = std::size_t{h.width} * h.channels + 1;
    const std::size_t batch = std::max<std::size_t>(1, kBatchBytes / lineBytes);
    std::vector<unsigned char> lines(std::min<std::size_t>(batch, h.height) * lineBytes);
    IdatReader idat(data, size, h.idatStart);
    for (std::size_t y0 = 0; y0 < h.height; y0 += batch) {
        const std::size_t count = std::min<std::size_t>(batch, h.height - y0);
        if (!InflateExactly(inflater, idat, lines.data(), count * lineBytes)) return false;
        if (!Unfilter(lines.data(), y0, count, h, img)) return false;
    }
    return InflateEnd(inflater, idat);
}

}  // namespace

int DecodePlainPng(const unsigned char* data, std::size_t size, CQelImageData& out)
{
    Header h;
    if (data == nullptr || size < 8 || !ReadLayout(data, size, h)) return 0;
    try {
        CQelImageData img;
        if (!img.CreateImage(static_cast<int>(h.width), static_cast<int>(h.height), QEL_DEPTH_8U, h.channels))
            return 0;
        const std::size_t filteredBytes = std::size_t{h.height} * (std::size_t{h.width} * h.channels + 1);
        if (!(filteredBytes <= kWholeBytes ? InflateWhole(data, size, h, img)
                                            : InflateInBatches(data, size, h, img)))
            return 0;
        out = std::move(img);
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

}  // namespace edgetriangle::imagelib
