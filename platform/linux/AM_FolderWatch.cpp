#include "platform/AM_FolderWatch.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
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
std::atomic<AM_FolderWatch::WalkHook> walkHook{nullptr};
std::atomic<void*> walkHookContext{nullptr};
} // namespace

void AM_FolderWatch::setWalkHookForTesting(WalkHook hook, void* context)
{
    walkHookContext.store(context);
    walkHook.store(hook);
}

struct AM_FolderWatch::State
{
    using Clock = std::chrono::steady_clock;

    std::vector<fs::path> roots;
    std::chrono::milliseconds quiet;
    int descriptor = -1;
    int stopPipe[2] = {-1, -1};
    std::thread reader;
    // Read without the lock, so that the owner's thread never waits for a walk.
    std::atomic<std::size_t> watchCount{0};
    std::atomic<bool> walked{false};

    // Held while records become changes, through every walk of a tree that they cause.
    // takeBatch only tries it: a walk means the trees are still changing anyway.
    std::mutex lock;
    std::map<int, fs::path> folders; // watch descriptor to folder
    std::vector<Change> pending;
    std::set<fs::path> appearedFiles, appearedFolders; // the Appeared entries of pending
    Clock::time_point first, last;
    // The first half of a move waits for its second, which may come with the next read:
    // the kernel queues both halves together, but a read can end between them. When the
    // trees have been quiet for a moment without it, the path was moved out.
    struct Move
    {
        std::uint32_t cookie = 0;
        fs::path from;
        bool isDirectory = false;
        Clock::time_point since;
    };
    std::optional<Move> moving;

    void countWatches() { watchCount.store(folders.size()); }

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
        {
            folders[wd] = folder;
            if (const WalkHook hook = walkHook.load(std::memory_order_relaxed)) hook(folder, walkHookContext.load());
        }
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

    // Something happened at `when`: the quiet time starts again.
    void touch(Clock::time_point when)
    {
        if (pending.empty() && !moving) first = when;
        if (when > last) last = when;
    }

    // Keeps the batch small and final: a file written again counts once, a file that
    // vanishes needs no earlier appearance, and a temporary file renamed over its target
    // appears as the target. The sets spare a search of the batch for every change (a
    // folder moved in may bring thousands).
    void add(Change change, Clock::time_point when = Clock::now())
    {
        touch(when);
        auto dropAppeared = [&](const fs::path& p)
        {
            if (!appearedFiles.erase(p)) return false;
            pending.erase(std::find_if(pending.begin(), pending.end(), [&](const Change& c)
                                       { return c.kind == Kind::Appeared && c.path == p && !c.isDirectory; }));
            return true;
        };
        if (change.isDirectory && change.kind == Kind::Appeared)
        {
            // A new folder is seen both by its parent's watch and by the walk of the folder
            // above it that was made at the same time.
            if (!appearedFolders.insert(change.path).second) return;
        }
        else if (!change.isDirectory && (change.kind == Kind::Appeared || change.kind == Kind::Vanished))
            dropAppeared(change.path);
        else if (!change.isDirectory && change.kind == Kind::Renamed && dropAppeared(change.oldPath))
        {
            change = {Kind::Appeared, change.path, {}, false};
            dropAppeared(change.path);
        }
        if (!change.isDirectory && change.kind == Kind::Appeared) appearedFiles.insert(change.path);
        pending.push_back(std::move(change));
    }

    std::vector<Change> takePending()
    {
        appearedFiles.clear();
        appearedFolders.clear();
        return std::exchange(pending, {});
    }

    // The waiting half of a move never found its other half: the path left the trees.
    void movedOut()
    {
        if (!moving) return;
        const Move move = std::move(*moving);
        moving.reset();
        if (move.isDirectory) forgetTree(move.from);
        add({Kind::Vanished, move.from, {}, move.isDirectory}, move.since);
    }

    void overflow(const fs::path& folder)
    {
        // Folders made while events were lost have no watch yet.
        std::set<fs::path> watched;
        for (const auto& [wd, f] : folders)
            watched.insert(f);
        std::error_code ec;
        for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_directory(ec) && !it->is_symlink(ec) && !watched.count(it->path()))
            {
                // The walk watches everything below it too.
                watchTree(it->path(), false);
                it.disable_recursion_pending();
            }
        add({Kind::Overflow, folder, {}, true});
    }

    void feed(const char* records, std::size_t size)
    {
        std::lock_guard hold(lock);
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
            {
                const auto now = Clock::now();
                touch(now);
                moving = Move{header.cookie, path, isDirectory, now};
            }
            else if (header.mask & IN_MOVED_TO)
            {
                if (moving)
                {
                    if (isDirectory) renameTree(moving->from, path);
                    const fs::path from = std::move(moving->from);
                    moving.reset();
                    add({Kind::Renamed, path, from, isDirectory});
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
        countWatches();
    }

    std::vector<Change> takeSettled()
    {
        std::unique_lock hold(lock, std::try_to_lock);
        if (!hold.owns_lock() || (pending.empty() && !moving)) return {};
        const auto now = Clock::now();
        if (now - last < quiet && now - first < 10 * quiet) return {};
        if (moving)
        {
            movedOut();
            countWatches();
        }
        return takePending();
    }

    void read()
    {
        setThreadName("folder watch");
        {
            // The roots themselves are watched already; the folders below them are walked
            // here, off the owner's thread.
            std::lock_guard hold(lock);
            for (const auto& root : roots)
                watchTree(root, false);
            countWatches();
        }
        walked.store(true);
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

    void closeAll()
    {
        for (int* fd : {&stopPipe[0], &stopPipe[1], &descriptor})
            if (*fd >= 0)
            {
                ::close(*fd);
                *fd = -1;
            }
        folders.clear();
        countWatches();
    }
};

AM_FolderWatch::AM_FolderWatch(const std::vector<fs::path>& roots, std::chrono::milliseconds quiet)
    : state(std::make_unique<State>())
{
    state->roots = roots;
    state->quiet = quiet;
    state->descriptor = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (state->descriptor < 0 || ::pipe2(state->stopPipe, O_CLOEXEC) != 0)
    {
        AM_STD::logFormatted("cannot watch folders: {}", std::strerror(errno));
        state->closeAll();
        return;
    }
    // Only the roots here, so that changes right beside them count from now on; the
    // thread walks the trees below.
    for (const auto& root : roots)
        if (const int wd = ::inotify_add_watch(state->descriptor, root.c_str(), kWatchMask); wd >= 0)
            state->folders[wd] = root;
        else if (errno != ENOENT && errno != ENOTDIR)
            AM_STD::logFormatted("cannot watch folder '{}': {}", root.string(), std::strerror(errno));
    state->countWatches();
    try
    {
        state->reader = std::thread([s = state.get()] { s->read(); });
    }
    catch (const std::system_error& e)
    {
        AM_STD::logFormatted("cannot watch folders: {}", e.what());
        state->closeAll();
    }
}

AM_FolderWatch::~AM_FolderWatch()
{
    if (state->reader.joinable())
    {
        const char stop = 1;
        (void)!::write(state->stopPipe[1], &stop, 1);
        state->reader.join();
    }
    state->closeAll();
}

bool AM_FolderWatch::watching() const
{
    return state->watchCount.load() > 0;
}

bool AM_FolderWatch::ready() const
{
    return state->walked.load();
}

std::vector<AM_FolderWatch::Change> AM_FolderWatch::takeBatch()
{
    return state->takeSettled();
}

void AM_FolderWatch::feed(const char* records, std::size_t size)
{
    state->feed(records, size);
}
