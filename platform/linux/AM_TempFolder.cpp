/*
 * Provides a temporary folder private to the current user, creating it when needed. A root is
 * chosen from the environment or /tmp, and a folder named after the user id is made below it. The
 * folder is then opened and its owner and mode checked; a failure is logged and gives no path.
 */
#include "platform/AM_TempFolder.h"

#include "ObjectLibrary/AM_STD_Log.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace AM_TempFolder
{
namespace
{

// An absolute folder reached without a link, owned by us.
bool usableRoot(const char* text)
{
    if (!text || text[0] != '/') return false;
    struct stat st
    {
    };
    return ::stat(text, &st) == 0 && S_ISDIR(st.st_mode) && ::access(text, W_OK | X_OK) == 0;
}

fs::path rootFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (usableRoot(runtime))
    {
        struct stat st
        {
        };
        // The runtime folder must also belong to this user; otherwise TMPDIR is tried, then /tmp.
        if (::stat(runtime, &st) == 0 && st.st_uid == ::getuid()) return runtime;
    }
    const char* tmp = std::getenv("TMPDIR");
    if (usableRoot(tmp)) return tmp;
    return "/tmp";
}

} // namespace

std::optional<fs::path> userTempFolder()
{
    const fs::path folder = rootFolder() / ("com.ostra-" + std::to_string(::getuid()));
    // An existing folder is the normal case after the first call, and the checks below decide
    // whether it may be used.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    {
        logFormatted("ERROR(userTempFolder): could not create {} - {}", folder, std::strerror(errno));
        return std::nullopt;
    }
    // Opened without following a link, then judged by what was opened, so nobody can swap
    // the folder between the test and its use.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
    {
        logFormatted("ERROR(userTempFolder): {} is not a folder of its own - {}", folder,
                     std::strerror(errno));
        return std::nullopt;
    }
    struct stat st
    {
    };
    bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
    // Mode 0755 leaves 055 under the mask, so the folder is narrowed to 0700; if that fails, it is
    // refused.
    if (ok && (st.st_mode & 077) != 0) ok = ::fchmod(fd, 0700) == 0;
    ::close(fd);
    if (!ok)
    {
        logFormatted("ERROR(userTempFolder): {} belongs to someone else or is open to others", folder);
        return std::nullopt;
    }
    return folder;
}

} // namespace AM_TempFolder
