#include "ImageFileProblem.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "FileProblem.h"

namespace edgetriangle::tool {
namespace fs = std::filesystem;
namespace {

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::uint32_t kMaxPngChunk = 0x7fffffffu;  // the format's own bound

std::uint32_t BigEndian(const unsigned char* p)
{
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Walks the chunk headers: every step moves on by at least 12 bytes, and
// stops at the file's end.
std::string PngProblem(std::ifstream& in, std::uintmax_t size)
{
    std::uintmax_t at = sizeof kPngSignature;
    while (at + 8 <= size) {
        unsigned char header[8];
        in.seekg(static_cast<std::streamoff>(at));
        if (!in.read(reinterpret_cast<char*>(header), sizeof header)) break;
        const std::uint32_t length = BigEndian(header);
        const std::string type(reinterpret_cast<const char*>(header + 4), 4);
        if (length > kMaxPngChunk)
            return "a damaged PNG file (the chunk at byte " + std::to_string(at) + " has an impossible length)";
        const std::uintmax_t next = at + 12 + length;
        if (next > size)
            return "a PNG file cut off after " + std::to_string(size) + " bytes (its " + type + " chunk needs " +
                   std::to_string(next) + ")";
        if (type == "IEND")
            return "a damaged PNG file (its chunks are complete, but the image data does not decode, or is of a "
                   "size or kind the library does not read)";
        at = next;
    }
    return "a PNG file cut off after " + std::to_string(size) + " bytes (it ends before its last chunk)";
}

bool LooksLikeText(const unsigned char* bytes, std::size_t count)
{
    return std::all_of(bytes, bytes + count, [](unsigned char c) { return c >= 0x20 || c == '\n' || c == '\r' || c == '\t'; });
}

}  // namespace

std::string ImageFileProblem(const std::string& path)
{
    const std::string problem = FileProblem(path);
    if (!problem.empty()) return problem;
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    if (error) return error.message();
    if (size == 0) return "the file is empty (0 bytes)";
    std::ifstream in(path, std::ios::binary);
    unsigned char head[512] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    const std::size_t got = static_cast<std::size_t>(std::max<std::streamsize>(0, in.gcount()));
    in.clear();
    const std::size_t signature = std::min(got, sizeof kPngSignature);
    if (std::memcmp(head, kPngSignature, signature) == 0) {
        if (got < sizeof kPngSignature)
            return "a PNG file cut off after " + std::to_string(size) + " bytes (within its signature)";
        return PngProblem(in, size);
    }
    if (got >= 2 && head[0] == 'P' && head[1] >= '1' && head[1] <= '6')
        return "a damaged PGM/PPM file (its header or pixels do not read: cut off, or not 8-bit)";
    if (got >= 2 && head[0] == 'B' && head[1] == 'M')
        return "a damaged BMP file (its header or pixels do not read: cut off, or a kind of BMP the library does "
               "not read)";
    return std::string("not a readable PGM/PPM, PNG or BMP image: ") +
           (LooksLikeText(head, got) ? "its content is text" : "its first bytes are of no such format");
}

}  // namespace edgetriangle::tool
