/*
 * Opens a path, judges what was actually opened, and reads it into memory only when it is a
 * regular file within the caller's bound. Both public functions go through openChecked, so they
 * refuse for the same reasons there; a descriptor of -1 is the sign of refusal, and an open one
 * closes itself on return.
 */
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

// Must not be copied: each copy would close the same descriptor number.
struct Descriptor
{
    int fd;
    ~Descriptor()
    {
        if (fd >= 0) ::close(fd);
    }
};
} // namespace

namespace
{
// Opens `path` for reading when it is a regular file within `bound`; `fd` stays -1 with
// `reason` and `error` set otherwise.
struct Opened
{
    Descriptor file{-1};
    std::uint64_t size = 0;
    std::string reason;
    int error = 0;
};

void openChecked(const std::filesystem::path& path, std::uint64_t bound, Opened& out)
{
    auto refuse = [&](int error, std::string text)
    {
        out.reason = std::move(text);
        out.error = error;
        // Closed here, then set to -1 so that the destructor does not close the same number again.
        if (out.file.fd >= 0) ::close(out.file.fd);
        out.file.fd = -1;
    };
    // O_NONBLOCK: opening a pipe with no writer would wait for one.
    out.file.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (out.file.fd < 0) return refuse(errno, std::strerror(errno));
    struct stat info = {};
    // Asks the open descriptor, not the path, so the checks hold for the very file that is read
    // even if the name is changed meanwhile.
    if (::fstat(out.file.fd, &info) != 0) return refuse(errno, std::strerror(errno));
    if (!S_ISREG(info.st_mode)) return refuse(S_ISDIR(info.st_mode) ? EISDIR : EINVAL, kindOf(info.st_mode));
    out.size = static_cast<std::uint64_t>(info.st_size);
    // A size equal to the bound passes: with a bound of 4194304, refusal starts at 4194305.
    if (out.size > bound)
        return refuse(EFBIG, "larger than " + std::to_string(bound) + " bytes (" + std::to_string(out.size) + ")");
}
} // namespace

bool AM_RegularFile::read(const std::filesystem::path& path, std::uint64_t bound, std::string& bytes,
                          std::string& reason, int* osError)
{
    bytes.clear();
    reason.clear();
    auto refuse = [&](int error, std::string text)
    {
        reason = std::move(text);
        if (osError) *osError = error;
        bytes.clear();
        return false;
    };
    Opened file;
    openChecked(path, bound, file);
    if (file.file.fd < 0) return refuse(file.error, std::move(file.reason));
    // The size at opening fixes how much is read, so a file that grows meanwhile cannot exceed the
    // bound. One that reports size 0, as many under /proc do, gives true with empty bytes.
    bytes.resize(static_cast<std::size_t>(file.size));
    std::size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t n = ::read(file.file.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
        {
            const int error = errno;
            return refuse(error, std::strerror(error));
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    // A file that shrank while it was read is taken as far as it went.
    bytes.resize(done);
    if (osError) *osError = 0;
    return true;
}

bool AM_RegularFile::check(const std::filesystem::path& path, std::uint64_t bound, std::string& reason)
{
    Opened file;
    openChecked(path, bound, file);
    reason = std::move(file.reason);
    // The descriptor closes on return, so the answer covers only the moment of the check; the file
    // may change before a library opens it.
    return file.file.fd >= 0;
}
