#include "edgetriangle/framework/TextFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace edgetriangle::framework {
namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) noexcept : m_Fd(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        if (m_Fd >= 0) close(m_Fd);
    }
    int Get() const noexcept { return m_Fd; }

private:
    int m_Fd;
};

void PushLine(std::vector<std::string>& lines, std::string& line)
{
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    line.clear();
}

}  // namespace

bool ReadTextLines(const std::string& path, std::vector<std::string>& lines)
{
    // A NUL would cut the path short and name another file.
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    // Non-blocking, so that a FIFO put in place of the file cannot hang the
    // open; anything but a regular file is refused right after.
    const FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.Get() < 0) return false;
    struct stat status {};
    if (fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode)) return false;

    std::vector<std::string> read;
    std::string line;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (got == 0) break;
        const char* begin = buffer;
        const char* const end = buffer + got;
        while (begin < end) {
            const void* found = std::memchr(begin, '\n', static_cast<std::size_t>(end - begin));
            if (found == nullptr) {
                line.append(begin, end);
                break;
            }
            const char* newline = static_cast<const char*>(found);
            line.append(begin, newline);
            PushLine(read, line);
            begin = newline + 1;
        }
    }
    if (!line.empty()) PushLine(read, line);

    if (lines.empty()) {
        lines = std::move(read);
    } else {
        for (std::string& each : read) lines.push_back(std::move(each));
    }
    return true;
}

void RemoveFile(const std::string& path) noexcept
{
    if (path.empty() || path.find('\0') != std::string::npos) return;
    // Files only, as the platform's file deletion: a folder is never removed,
    // even an empty one.
    unlink(path.c_str());
}

}  // namespace edgetriangle::framework
