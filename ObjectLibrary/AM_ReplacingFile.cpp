#include "ObjectLibrary/AM_ReplacingFile.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <string>
#include <system_error>
#include <unistd.h>

namespace
{
std::atomic<unsigned> gTempCounter{0};

// Exclusive and without following a link, so that nothing planted at the hidden name is
// overwritten or written through.
std::FILE* createHidden(const std::filesystem::path& target, std::filesystem::path& temp)
{
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        // Unique per process and per writer, so concurrent writers never share a file.
        temp = target.parent_path() / ("." + target.filename().string() + "." + std::to_string(::getpid()) +
                                       "." + std::to_string(gTempCounter.fetch_add(1)) + ".tmp");
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0)
        {
            if (errno == EEXIST) continue;
            return nullptr;
        }
        if (std::FILE* file = ::fdopen(fd, "wb")) return file;
        const int error = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        errno = error;
        return nullptr;
    }
    return nullptr;
}
} // namespace

AM_ReplacingFile::AM_ReplacingFile(const std::filesystem::path& target, Placement placement)
    : target_(target), placement_(placement)
{
    std::error_code ec;
    if (placement == Placement::replace &&
        std::filesystem::is_symlink(std::filesystem::symlink_status(target, ec)))
    {
        const auto resolved = std::filesystem::weakly_canonical(target, ec);
        if (!ec) target_ = resolved;
    }
    file_ = createHidden(target_, temp_);
}

AM_ReplacingFile::~AM_ReplacingFile()
{
    if (file_)
    {
        std::fclose(file_);
        ::unlink(temp_.c_str());
    }
}

std::size_t AM_ReplacingFile::write(const void* data, std::size_t size)
{
    if (!file_) return 0;
    const std::size_t written = std::fwrite(data, 1, size, file_);
    if (written != size) failed_ = true;
    return written;
}

bool AM_ReplacingFile::place()
{
    if (placement_ == Placement::replace) return ::rename(temp_.c_str(), target_.c_str()) == 0;
    if (::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // File systems without an exclusive rename still refuse a link over an existing name.
    if (::link(temp_.c_str(), target_.c_str()) != 0) return false;
    ::unlink(temp_.c_str());
    return true;
}

bool AM_ReplacingFile::commit()
{
    if (!file_) return false;
    bool ok = !failed_ && std::fflush(file_) == 0 && ::fsync(::fileno(file_)) == 0;
    int error = errno;
    if (std::fclose(file_) != 0 && ok)
    {
        // A failed close can be a write that failed late.
        ok = false;
        error = errno;
    }
    file_ = nullptr;
    if (ok)
    {
        ok = place();
        error = errno;
    }
    if (!ok) ::unlink(temp_.c_str());
    errno = error;
    return ok;
}
