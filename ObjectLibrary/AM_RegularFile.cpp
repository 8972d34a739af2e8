#include "ObjectLibrary/AM_RegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char* kindOf(mode_t mode)
{
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a regular file";
}

struct Descriptor
{
    int fd;
    ~Descriptor()
    {
        if (fd >= 0) ::close(fd);
    }
};
} // namespace

bool AM_RegularFile::read(const std::filesystem::path& path, std::uint64_t bound, std::string& bytes,
                          std::string& reason)
{
    bytes.clear();
    reason.clear();
    // O_NONBLOCK: opening a pipe with no writer would wait for one.
    Descriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (file.fd < 0)
    {
        reason = std::strerror(errno);
        return false;
    }
    struct stat info = {};
    if (::fstat(file.fd, &info) != 0)
    {
        reason = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode))
    {
        reason = kindOf(info.st_mode);
        return false;
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > bound)
    {
        reason = "larger than " + std::to_string(bound) + " bytes (" + std::to_string(size) + ")";
        return false;
    }
    bytes.resize(static_cast<std::size_t>(size));
    std::size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t n = ::read(file.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
        {
            reason = std::strerror(errno);
            bytes.clear();
            return false;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    // A file that shrank while it was read is taken as far as it went.
    bytes.resize(done);
    return true;
}
