#include "platform/AM_FileSystemService.h"

#include "platform/AM_Trash.h"
#include <algorithm>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

// The opener's full path, looked up before forking: the child may only make calls that
// are safe between fork and exec, and a search of PATH is not one of them.
std::string findProgram(const char* name)
{
    const char* pathVar = std::getenv("PATH");
    const std::string folders = pathVar && *pathVar ? pathVar : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size())
    {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = folders.substr(start, end - start);
        if (!folder.empty())
        {
            const std::string candidate = folder + "/" + name;
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        start = end + 1;
    }
    return {};
}

// Starts a program detached: an intermediate child forks the program and exits at once,
// so the program is never our child and never has to be waited for, and a pipe closed by
// the exec tells whether the program started.
int startDetached(const std::string& program, const std::string& argument)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return errno;
    char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(argument.c_str()), nullptr};
    const pid_t middle = ::fork();
    if (middle < 0)
    {
        const int e = errno;
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return e;
    }
    if (middle == 0)
    {
        ::close(pipeFds[0]);
        const pid_t child = ::fork();
        if (child == 0)
        {
            ::setsid();
            ::execv(argv[0], argv);
            const int e = errno;
            [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &e, sizeof e);
            ::_exit(127);
        }
        if (child < 0)
        {
            const int e = errno;
            [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &e, sizeof e);
        }
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR)
    {
    }
    int childError = 0;
    ssize_t n;
    while ((n = ::read(pipeFds[0], &childError, sizeof childError)) < 0 && errno == EINTR)
    {
    }
    ::close(pipeFds[0]);
    return n == static_cast<ssize_t>(sizeof childError) ? childError : 0;
}

class AM_LinuxFileSystemService final : public AM_FileSystemService
{
public:
    int rename(const fs::path& from, const fs::path& to) override
    {
        return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
    }

    int moveToTrash(const fs::path& path) override { return AM_Trash::moveToTrash(path); }

    int openWithDesktop(const fs::path& path) override
    {
        const std::string program = findProgram("xdg-open");
        if (program.empty()) return ENOENT;
        return startDetached(program, path.string());
    }

    std::optional<std::uint64_t> volumeOf(const fs::path& path, std::error_code& ec) override
    {
        struct stat st = {};
        if (::stat(path.c_str(), &st) != 0)
        {
            ec.assign(errno, std::generic_category());
            return std::nullopt;
        }
        ec.clear();
        return static_cast<std::uint64_t>(st.st_dev);
    }
};

std::atomic<AM_FileSystemService*> gService{nullptr};

} // namespace

AM_FileSystemService& platformFileSystemService()
{
    static AM_LinuxFileSystemService service;
    return service;
}

AM_FileSystemService* setFileSystemService(AM_FileSystemService* service)
{
    return gService.exchange(service);
}

AM_FileSystemService& fileSystemService()
{
    AM_FileSystemService* s = gService.load();
    return s ? *s : platformFileSystemService();
}
