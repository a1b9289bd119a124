/*
 * Builds a target's new contents in a freshly created temporary file in the same folder and
 * renames that file over the target as the last step that can fail. WriteFileAtomically refuses
 * unusable paths and turns exceptions into false, while Replace runs the steps in order. Once a
 * step has failed, the later ones are skipped, apart from closing the descriptor and unlinking the
 * temporary file. Sharing the folder matters because rename cannot move a file between file
 * systems.
 */
#include "edgetriangle/framework/AtomicFile.h"

#include <cerrno>
#include <cstdint>
#include <ctime>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace edgetriangle::framework {
namespace {

constexpr int kNameAttempts = 64;

// Without kernel randomness, the clock and process id are mixed instead. The attempt is added
// last, so two calls that read the same clock value still differ when their attempts do.
std::uint64_t RandomBits(int attempt) noexcept
{
    std::uint64_t bits = 0;
    if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof bits)) return bits;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    bits = static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(now.tv_sec) << 30);
    bits ^= static_cast<std::uint64_t>(getpid()) << 40;
    return bits * 0x9E3779B97F4A7C15ull + static_cast<std::uint64_t>(attempt);
}

// Appends ".et-<16 letters>.tmp": short, so that it fits wherever the
// target's own name does not leave room.
void AppendTempName(std::string& path, int attempt)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::uint64_t bits = RandomBits(attempt);
    path += ".et-";
    for (int i = 0; i < 16; ++i) {
        path += kLetters[bits % 36];
        bits /= 36;
        // 64 bits are used up after at most 13 base-36 digits, so 16 letters need a refill;
        // without it the remaining ones would all be "a".
        if (bits == 0) bits = RandomBits(attempt + i + 1);
    }
    path += ".tmp";
}

bool WriteAll(int fd, std::string_view contents) noexcept
{
    const char* data = contents.data();
    std::size_t left = contents.size();
    while (left > 0) {
        const std::size_t chunk = left < (std::size_t{1} << 30) ? left : (std::size_t{1} << 30);
        // write may take fewer bytes than asked for, so the loop moves on by the count it returns.
        const ssize_t written = write(fd, data, chunk);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (written == 0) return false;
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

bool Replace(const std::string& path, std::string_view contents)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);

    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
        temp = folder;
        AppendTempName(temp, attempt);
        // O_EXCL makes a name already in use fail with EEXIST, which leads to another name; a
        // different error ends the attempts.
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;

    struct stat old {};
    bool ok = true;
    if (lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        ok = fchmod(fd, old.st_mode & 07777) == 0;
    }
    ok = ok && WriteAll(fd, contents);
    // Flushing comes before the rename, since otherwise a crash could leave the target's name on a
    // file whose bytes had not reached the disk.
    ok = ok && fsync(fd) == 0;
    // close stands first in the expression so that it runs even when ok is already false.
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        unlink(temp.c_str());
        return false;
    }

    // The rename itself reaches the disk with the folder. The new file is
    // in place whatever this reports, so a failure here changes nothing.
    const std::string folderPath = folder.empty() ? std::string(".") : folder;
    const int dir = open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, std::string_view contents) noexcept
{
    if (path.empty() || path.back() == '/' || path.find('\0') != std::string::npos) return false;
    try {
        return Replace(path, contents);
    } catch (...) {
        return false;
    }
}

}  // namespace edgetriangle::framework
