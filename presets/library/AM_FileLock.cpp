#include "presets/library/AM_FileLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_String.h"

namespace
{
// A holder that releases the lock deletes the file first; an opener that got the old file
// then holds a lock on a name nobody sees any more and must try the new file.
bool stillNamesLockedFile(int fd, const std::string& path)
{
    struct stat opened
    {
    }, named{};
    if (fstat(fd, &opened) != 0 || stat(path.c_str(), &named) != 0) return false;
    return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}
} // namespace

bool AM_FileLock::lock()
{
    if (held()) return false;
    const std::string p = AM_STD::wideToUtf8(path);
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        const int fd = ::open(p.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
        {
            // Not another instance's lock but a folder, a read-only place or the like: say so,
            // since this instance will only follow the library from now on.
            AM_STD::logFormatted("ERROR[AM_FileLock::lock]: cannot open '{}': {}", p, std::strerror(errno));
            return false;
        }
        int rc;
        do
            rc = ::flock(fd, LOCK_EX | LOCK_NB);
        while (rc != 0 && errno == EINTR);
        if (rc != 0)
        {
            ::close(fd);
            return false;
        }
        if (stillNamesLockedFile(fd, p))
        {
            handle = fd;
            return true;
        }
        ::close(fd);
    }
    return false;
}

AM_FileLock::~AM_FileLock()
{
    if (!held()) return;
    // The name goes while the lock is still held, so no opener can lock the dying file and
    // believe it owns the library.
    ::unlink(AM_STD::wideToUtf8(path).c_str());
    ::flock(handle, LOCK_UN);
    ::close(handle);
    handle = -1;
}
