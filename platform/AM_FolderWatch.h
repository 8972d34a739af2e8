#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <vector>

// Watches folder trees for what other programs do to the files in them: files written,
// deleted, renamed or moved, folders made or removed. Folders made below a root are watched
// as they appear.
//
// Data flow and threads: a thread of the watcher walks the trees to watch every folder,
// then reads the system's events and turns them into changes, kept until the trees have
// been quiet for a moment; whoever owns the watcher takes the settled changes on its own
// thread with takeBatch and acts on them there. That thread never waits for a walk: while
// one runs, takeBatch answers nothing and the batch comes with a later call. A file
// counts once it is closed after writing (or moved in), so one that another program writes
// in several steps arrives once, complete; a file written to a temporary name and renamed
// over the real one arrives as the real one. When the system drops events (its queue
// overflowed) the affected folders arrive as Overflow: only reading them again can tell
// what changed there.
class AM_FolderWatch
{
public:
    enum class Kind
    {
        Appeared, // a file closed after writing or moved in, or a new folder
        Vanished, // deleted or moved out of the trees
        Renamed,  // oldPath to path, both inside the trees
        Overflow, // events were lost below path
    };
    struct Change
    {
        Kind kind = Kind::Appeared;
        std::filesystem::path path;
        std::filesystem::path oldPath;
        bool isDirectory = false;
        bool operator==(const Change&) const = default;
    };

    // quiet: how long the trees must stay still before a batch is taken; a batch waits no
    // longer than ten times that while changes keep coming. Roots that cannot be watched are
    // logged and left out; so is the whole watch when the system gives no thread for it.
    explicit AM_FolderWatch(const std::vector<std::filesystem::path>& roots,
                            std::chrono::milliseconds quiet = std::chrono::milliseconds(100));
    ~AM_FolderWatch();
    AM_FolderWatch(const AM_FolderWatch&) = delete;
    AM_FolderWatch& operator=(const AM_FolderWatch&) = delete;

    // False when the system gave no watch at all.
    bool watching() const;
    // True once the thread's first walk has put a watch on every folder of the trees; what
    // happens below a root before that may go unseen.
    bool ready() const;
    // The settled changes in the order they happened; empty while none are, or while the
    // trees are still changing.
    std::vector<Change> takeBatch();
    // Event records as a read of the system's event queue returns them; the watcher's
    // thread calls it, and a test can hand in records of its own.
    void feed(const char* records, std::size_t size);

    // For tests: called on the walking thread with each folder a walk has just put a watch
    // on (process-wide; null takes it away). A test holds a walk midway with it.
    using WalkHook = void (*)(const std::filesystem::path& folder, void* context);
    static void setWalkHookForTesting(WalkHook hook, void* context);

private:
    struct State;
    std::unique_ptr<State> state;
};
