/*
 * Loads and saves PNM, PNG and BMP images by way of a complete in-memory copy of the file. Loading
 * chooses the decoder from the leading bytes and ignores the file name, while saving chooses the
 * encoder from the extension. Functions that return int give 0 on failure, and running out of
 * memory is turned into that result too.
 */
#include "edgetriangle/imagelib/ImageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

#include "edgetriangle/imagelib/QelImageData.h"

namespace edgetriangle::imagelib {

namespace {

// Larger than any file an allowed image needs (2^30 pixels of 16-bit RGB).
constexpr std::uint64_t kMaxFileBytes = std::uint64_t{8} << 30;

int ReadWholeFile(const CString& path, std::vector<unsigned char>& bytes)
{
    // c_str() ends at the first NUL for open(), so a path with one inside would name a different,
    // shorter file.
    if (path.empty() || path.find('\0') != CString::npos) return 0;
    // Non-blocking so that naming a FIFO cannot hang the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return 0;
    int ok = 0;
    struct stat st {};
    // The first bytes tell the format: a file that is no image is refused
    // before it is read, however large.
    unsigned char head[8];
    // pread leaves the file position alone, so the read loop below still starts at byte 0. A file
    // shorter than head is judged by the bytes it has.
    const auto sniffed = [&] {
        const ssize_t got = ::pread(fd, head, sizeof head, 0);
        return got > 0 &&
               ImageFormatFromContent(head, static_cast<std::size_t>(got)) != ImageFileFormat::Unknown;
    };
    // The tests run left to right: the size is known to be positive before the unsigned cast, and
    // only regular files of acceptable size get as far as sniffed().
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        static_cast<std::uint64_t>(st.st_size) <= kMaxFileBytes && sniffed()) {
        // Exceptions from resize are caught inside the function so that control still reaches
        // close() and the descriptor does not leak.
        try {
            bytes.resize(static_cast<std::size_t>(st.st_size));
            std::size_t done = 0;
            while (done < bytes.size()) {
                // read may deliver less than asked, so each call continues at done; an interrupted
                // call is repeated, and 0 means the end of the file.
                const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
            // A file that shrank while being read is decoded as far as it goes.
            bytes.resize(done);
            ok = done > 0 ? 1 : 0;
        } catch (const std::bad_alloc&) {
            ok = 0;
        } catch (const std::length_error&) {
            ok = 0;
        }
    }
    ::close(fd);
    return ok;
}

int WriteWholeFile(const CString& path, const std::vector<unsigned char>& bytes)
{
    if (path.empty() || path.find('\0') != CString::npos) return 0;
    // The process umask reduces mode 0666 when the file is created.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return 0;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only at close, so its result counts. It is stored
    // first because && would skip the call after a short write.
    const bool closed = ::close(fd) == 0;
    return done == bytes.size() && closed ? 1 : 0;
}

// Handles ASCII only, which keeps extension matching independent of the locale.
char Lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

ImageFileFormat ImageFormatFromContent(const unsigned char* data, std::size_t size) noexcept
{
    static constexpr unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (data == nullptr) return ImageFileFormat::Unknown;
    // Each size test comes before the bytes are touched, so short buffers are never read past
    // their end.
    if (size >= 8 && std::memcmp(data, kPng, 8) == 0) return ImageFileFormat::Png;
    if (size >= 2 && data[0] == 'B' && data[1] == 'M') return ImageFileFormat::Bmp;
    if (size >= 2 && data[0] == 'P' && (data[1] == '5' || data[1] == '6')) return ImageFileFormat::Pnm;
    return ImageFileFormat::Unknown;
}

ImageFileFormat ImageFormatFromPath(const CString& path) noexcept
{
    const std::size_t dot = path.find_last_of('.');
    // A dot followed by a slash belongs to a directory: in "/a.b/img" the last dot is at 2 and a
    // slash follows at 4, so there is no extension.
    if (dot == CString::npos || path.find('/', dot) != CString::npos) return ImageFileFormat::Unknown;
    // "a.PNG" has size 5 and its dot at 1, which leaves 3 characters that match "png" once
    // lowered; "a.jpeg" leaves 4 and is refused.
    const std::size_t n = path.size() - dot - 1;
    if (n != 3) return ImageFileFormat::Unknown;
    const char ext[3] = {Lower(path[dot + 1]), Lower(path[dot + 2]), Lower(path[dot + 3])};
    auto is = [&](const char* e) { return ext[0] == e[0] && ext[1] == e[1] && ext[2] == e[2]; };
    if (is("pgm") || is("ppm") || is("pnm")) return ImageFileFormat::Pnm;
    if (is("png")) return ImageFileFormat::Png;
    if (is("bmp")) return ImageFileFormat::Bmp;
    return ImageFileFormat::Unknown;
}

// Null or unrecognised data ends in the Unknown case and returns 0. The empty handlers fall
// through to the same return.
int DecodeImage(const unsigned char* data, std::size_t size, CQelImageData& out)
{
    try {
        switch (ImageFormatFromContent(data, size)) {
        case ImageFileFormat::Pnm: return DecodePnm(data, size, out);
        case ImageFileFormat::Png: return DecodePng(data, size, out);
        case ImageFileFormat::Bmp: return DecodeBmp(data, size, out);
        case ImageFileFormat::Unknown: break;
        }
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return 0;
}

int EncodeImage(const CQelImageData& image, ImageFileFormat format, std::vector<unsigned char>& bytes)
{
    if (!image.GetImageExist() || image.GetDepth() != QEL_DEPTH_8U) return 0;
    try {
        switch (format) {
        case ImageFileFormat::Pnm: return EncodePnm(image, bytes);
        case ImageFileFormat::Png: return EncodePng(image, bytes);
        case ImageFileFormat::Bmp: return EncodeBmp(image, bytes);
        case ImageFileFormat::Unknown: break;
        }
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return 0;
}

int LoadImageFile(const CString& path, CQelImageData& out)
{
    std::vector<unsigned char> bytes;
    // A failed read returns before out is handed to a decoder, so the caller's image is unchanged
    // in that case.
    if (!ReadWholeFile(path, bytes)) return 0;
    return DecodeImage(bytes.data(), bytes.size(), out);
}

int SaveImageFile(const CQelImageData& image, const CString& path)
{
    // Encoded first, so that a refused image never touches the file.
    std::vector<unsigned char> bytes;
    // An unsupported extension gives Unknown, which EncodeImage answers with 0.
    if (!EncodeImage(image, ImageFormatFromPath(path), bytes)) return 0;
    return WriteWholeFile(path, bytes);
}

}  // namespace edgetriangle::imagelib
