#include "platform/AM_FolderWatch.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "ObjectLibrary/AM_STD_Log.h"
#include "platform/AM_ThreadName.h"

// The Linux form of the folder watch: one inotify descriptor with a watch per folder of the
// trees (inotify watches no tree as a whole), read on a thread that sleeps in poll.
namespace fs = std::filesystem;

namespace
{
constexpr std::uint32_t kWatchMask = IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                     IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;

bool inside(const fs::path& path, const fs::path& folder)
{
    const std::string& p = path.native();
    const std::string& f = folder.native();
    return p.size() > f.size() && p.compare(0, f.size(), f) == 0 && p[f.size()] == '/';
}
} // namespace

struct AM_FolderWatch::State
{
    std::vector<fs::path> roots;
    std::chrono::milliseconds quiet;
    int descriptor = -1;
    int stopPipe[2] = {-1, -1};
    std::thread reader;

    std::mutex lock;
    std::map<int, fs::path> folders; // watch descriptor to folder
    std::vector<Change> pending;
    std::chrono::steady_clock::time_point first, last;

    // Watches the folder and every folder below it; with files, the regular files found
    // there are reported as appeared: they may have been written before the watch was in place.
    void watchTree(const fs::path& folder, bool files)
    {
        const int wd = descriptor < 0 ? -1 : ::inotify_add_watch(descriptor, folder.c_str(), kWatchMask);
        if (wd < 0)
        {
            if (descriptor >= 0 && errno != ENOENT && errno != ENOTDIR)
                AM_STD::logFormatted("cannot watch folder '{}': {}", folder.string(), std::strerror(errno));
        }
        else
            folders[wd] = folder;
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        {
            const fs::file_status status = it->symlink_status(ec);
            if (ec) continue;
            if (fs::is_directory(status))
            {
                if (files) add({Kind::Appeared, it->path(), {}, true});
                watchTree(it->path(), files);
            }
            else if (files && fs::is_regular_file(status))
                add({Kind::Appeared, it->path(), {}, false});
        }
    }

    void forgetTree(const fs::path& folder)
    {
        for (auto it = folders.begin(); it != folders.end();)
            if (it->second == folder || inside(it->second, folder))
            {
                if (descriptor >= 0) ::inotify_rm_watch(descriptor, it->first);
                it = folders.erase(it);
            }
            else
                ++it;
    }

    void renameTree(const fs::path& from, const fs::path& to)
    {
        for (auto& [wd, folder] : folders)
            if (folder == from)
                folder = to;
            else if (inside(folder, from))
                folder = to / folder.lexically_relative(from);
    }

    // Keeps the batch small and final: a file written again counts once, a file that
    // vanishes needs no earlier appearance, and a temporary file renamed over its target
    // appears as the target.
    void add(Change change)
    {
        const auto now = std::chrono::steady_clock::now();
        if (pending.empty()) first = now;
        last = now;
        auto appearedAt = [&](const fs::path& p)
        {
            return std::find_if(pending.begin(), pending.end(), [&](const Change& c)
                                { return c.kind == Kind::Appeared && c.path == p && !c.isDirectory; });
        };
        if (change.isDirectory && change.kind == Kind::Appeared)
        {
            // A new folder is seen both by its parent's watch and by the walk of the folder
            // above it that was made at the same time.
            const auto same = std::find(pending.begin(), pending.end(), change);
            if (same != pending.end()) return;
        }
        else if (!change.isDirectory && (change.kind == Kind::Appeared || change.kind == Kind::Vanished))
        {
            if (auto earlier = appearedAt(change.path); earlier != pending.end()) pending.erase(earlier);
        }
        else if (!change.isDirectory && change.kind == Kind::Renamed)
        {
            if (auto earlier = appearedAt(change.oldPath); earlier != pending.end())
            {
                pending.erase(earlier);
                change = {Kind::Appeared, change.path, {}, false};
                if (auto target = appearedAt(change.path); target != pending.end()) pending.erase(target);
            }
        }
        pending.push_back(std::move(change));
    }

    void overflow(const fs::path& folder)
    {
        // Folders made while events were lost have no watch yet.
        std::vector<fs::path> watched;
        for (const auto& [wd, f] : folders)
            watched.push_back(f);
        std::error_code ec;
        for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_directory(ec) && !it->is_symlink(ec) &&
                std::find(watched.begin(), watched.end(), it->path()) == watched.end())
                watchTree(it->path(), false);
        add({Kind::Overflow, folder, {}, true});
    }

    void feed(const char* records, std::size_t size)
    {
        std::lock_guard hold(lock);
        struct Move
        {
            std::uint32_t cookie;
            fs::path from;
            bool isDirectory;
        };
        std::optional<Move> moving;
        auto movedOut = [&]
        {
            if (!moving) return;
            if (moving->isDirectory) forgetTree(moving->from);
            add({Kind::Vanished, moving->from, {}, moving->isDirectory});
            moving.reset();
        };
        for (std::size_t at = 0; at + sizeof(inotify_event) <= size;)
        {
            inotify_event header;
            std::memcpy(&header, records + at, sizeof header);
            const std::size_t length = sizeof(inotify_event) + header.len;
            if (at + length > size) break;
            std::string name;
            if (header.len > 0) name.assign(records + at + sizeof(inotify_event), ::strnlen(records + at + sizeof(inotify_event), header.len));
            at += length;

            if (header.mask & IN_Q_OVERFLOW)
            {
                movedOut();
                const auto known = folders.find(header.wd);
                if (known != folders.end())
                    overflow(known->second);
                else
                    for (const auto& root : roots)
                        overflow(root);
                continue;
            }
            const auto known = folders.find(header.wd);
            if (known == folders.end()) continue;
            if (header.mask & IN_IGNORED)
            {
                folders.erase(known);
                continue;
            }
            if (name.empty()) continue;
            const fs::path path = known->second / name;
            const bool isDirectory = (header.mask & IN_ISDIR) != 0;
            if (moving && !((header.mask & IN_MOVED_TO) && header.cookie == moving->cookie)) movedOut();

            if (header.mask & IN_MOVED_FROM)
                moving = Move{header.cookie, path, isDirectory};
            else if (header.mask & IN_MOVED_TO)
            {
                if (moving)
                {
                    if (isDirectory) renameTree(moving->from, path);
                    add({Kind::Renamed, path, moving->from, isDirectory});
                    moving.reset();
                }
                else
                {
                    add({Kind::Appeared, path, {}, isDirectory});
                    if (isDirectory) watchTree(path, true);
                }
            }
            else if ((header.mask & IN_CREATE) && isDirectory)
            {
                add({Kind::Appeared, path, {}, true});
                watchTree(path, true);
            }
            else if (header.mask & IN_CLOSE_WRITE)
                add({Kind::Appeared, path, {}, false});
            else if (header.mask & IN_DELETE)
                add({Kind::Vanished, path, {}, isDirectory});
        }
        // The kernel puts both halves of a move inside the trees next to each other.
        movedOut();
    }

    void read()
    {
        setThreadName("folder watch");
        alignas(inotify_event) char buffer[64 * 1024];
        pollfd waits[2] = {{descriptor, POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
        for (;;)
        {
            if (::poll(waits, 2, -1) < 0)
            {
                if (errno == EINTR) continue;
                AM_STD::logFormatted("folder watch stopped: {}", std::strerror(errno));
                return;
            }
            if (waits[1].revents != 0) return;
            const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
            if (got > 0) feed(buffer, static_cast<std::size_t>(got));
        }
    }
};

AM_FolderWatch::AM_FolderWatch(const std::vector<fs::path>& roots, std::chrono::milliseconds quiet)
    : state(std::make_unique<State>())
{
    state->roots = roots;
    state->quiet = quiet;
    state->descriptor = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (state->descriptor < 0)
    {
        AM_STD::logFormatted("cannot watch preset folders: {}", std::strerror(errno));
        return;
    }
    {
        std::lock_guard hold(state->lock);
        for (const auto& root : roots)
            state->watchTree(root, false);
    }
    if (::pipe2(state->stopPipe, O_CLOEXEC) != 0)
    {
        AM_STD::logFormatted("cannot watch preset folders: {}", std::strerror(errno));
        return;
    }
    state->reader = std::thread([s = state.get()] { s->read(); });
}

AM_FolderWatch::~AM_FolderWatch()
{
    if (state->reader.joinable())
    {
        const char stop = 1;
        (void)!::write(state->stopPipe[1], &stop, 1);
        state->reader.join();
    }
    for (int fd : {state->stopPipe[0], state->stopPipe[1], state->descriptor})
        if (fd >= 0) ::close(fd);
}

bool AM_FolderWatch::watching() const
{
    std::lock_guard hold(state->lock);
    return !state->folders.empty();
}

std::vector<AM_FolderWatch::Change> AM_FolderWatch::takeBatch()
{
    std::lock_guard hold(state->lock);
    if (state->pending.empty()) return {};
    const auto now = std::chrono::steady_clock::now();
    if (now - state->last < state->quiet && now - state->first < 10 * state->quiet) return {};
    return std::exchange(state->pending, {});
}

void AM_FolderWatch::feed(const char* records, std::size_t size)
{
    state->feed(records, size);
}
