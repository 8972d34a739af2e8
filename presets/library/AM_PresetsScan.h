#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "presets/library/AM_PresetsDatabaseImpl.h"

// The scan that fills a library from its root folders.
//
// It runs on a thread of its own ("ostra preset scan"): it walks every root into a folder tree
// of its own, collecting each preset file, writes the directory cache, swaps the new tree in
// as the library's scan tree (the only step that takes the library mutex, so the editor's
// folder-tree steps never wait for the scan), reads the meta block of every native preset (a
// file whose text is no preset is left out, named once in the log) and writes all rows and
// tags in one transaction, all on the library's scan connection (also when a directory rescan runs the
// scan on the main thread: one operation, one connection). The host's main thread keeps reading
// the library meanwhile over the main connection, which in WAL mode shows it the rows of the
// last commit without waiting; it sees the scan itself only through the atomics below
// (status, progress, the scanning flag), each read without the mutex and allowed to be one
// step old.
//
// A scan that does not reach a committed write (aborted, a root that failed, a write that
// failed and was rolled back) leaves the scan state non-zero, so the next instance that
// opens the library with its lock scans again.
namespace AM_Presets
{

// One preset file found by the walk. Format 0 means "not written" (append mode sets it for
// files the library already holds).
struct ScannedPresetFile
{
    std::int64_t format = 0;
    std::u16string file;
    std::u16string storedFolder;
    std::int64_t last = 0; // modification time, seconds since 1970
    std::string author, description, usage, bank;
    std::vector<std::int64_t> tagIDs;
};

// A file with a preset's extension whose text is no preset (no product line, a meta block
// without its end, a quote left open): the scan leaves it out of the library.
class NotAPreset : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Time as the slow scan sees it; tests replace it so that no test waits a minute.
struct ScanClock
{
    std::function<std::chrono::steady_clock::time_point()> now;
    // Waits for the duration or until woken (stop wakes it); the default waits on a condition.
    std::function<void(std::chrono::steady_clock::duration, const std::function<bool()>& woken)> waitFor;
};

class LibraryScan
{
public:
    enum Mode : std::int32_t
    {
        kReplaceAll = 0,
        kAppend = 1,
    };

    explicit LibraryScan(Database::Impl& library);
    ~LibraryScan();
    LibraryScan(const LibraryScan&) = delete;
    LibraryScan& operator=(const LibraryScan&) = delete;

    // Joins a finished thread, then starts the scan on a new one; does nothing while one runs.
    void start(bool verbose, std::int32_t resultKind, bool slow, std::int32_t mode);
    // Asks a running scan to stop and waits for it; nothing on the scan thread itself.
    void stop();
    // Joins a thread whose scan has ended; the timer does this once the status is ready.
    void joinFinished();
    // Waits for a running scan to end by itself.
    void waitForEnd();
    bool threadRunning() const { return worker.joinable(); }

    // The whole scan, on the calling thread. True when it ran to a committed write.
    bool scanLibrary(std::int32_t resultKind, bool verbose, bool slow, std::int32_t mode);
    bool scanDirectory(DirectoryNode& node, bool verbose, const std::filesystem::path& directory,
                       const std::u16string& storedPath, const std::filesystem::path& rootDirectory,
                       const LibraryRoot& root, bool collect, const DirectoryNode& treeRoot);
    void collectPresetFile(const std::filesystem::path& file, const LibraryRoot& root,
                           const std::filesystem::path& rootDirectory);
    // The scan's steps on its connection `on`, which the whole scan uses.
    void parseScannedPresets(const AM_Sqlite::database& on, bool verbose);
    // All rows and tags in one transaction; any failure rolls it back whole and gives false.
    bool insertPresets(const AM_Sqlite::database& on, bool verbose, std::int32_t mode);

    // One file scanned and written at once, under the given ID when there is one; the new
    // presetID, or none (with a log line) for a file that is skipped or fails. Never throws.
    // Edits and folder events call it on the main thread, inside their own transactions on the
    // main connection, so it reads and writes there only.
    std::optional<std::int64_t> scanPresetFile(const std::filesystem::path& file, const LibraryRoot& root,
                                               std::optional<std::int64_t> presetID);
    // One row; -1 (with a log line) when its step fails, as for an ID that exists.
    std::int64_t insertPreset(const std::string& name, std::int64_t format, const std::string& folder,
                              std::int64_t last, const std::string& author, const std::string& description,
                              const std::string& usage, const std::string& bank,
                              std::optional<std::int64_t> presetID);
    // The folder trees from the disk, without collecting presets. False while the file-system
    // observer delivers a batch of events, and while a scan runs: then it is left for
    // takeRebuildWhenEnded to ask for once the scan has ended.
    bool rebuildFolderCache();
    // Whether a rebuild was put off during a scan; true once per rebuild put off.
    bool takeRebuildWhenEnded() { return rebuildWhenEnded.exchange(false); }
    // Whether the scan tree holds a folder of that path; false before the first walk.
    bool isScannedFolder(const std::filesystem::path& path) const;
    // Set by the file-system observer around a batch of events.
    std::atomic<bool> eventBatchOpen{false};
    // Told to restart after the folder cache was rebuilt, when there is an observer.
    std::function<void()> restartObserver;

    float progress() const { return progressFraction.load(std::memory_order_relaxed); }
    bool scanning() const { return scanningFlag.load(std::memory_order_relaxed); }
    bool abortRequested() const { return abortFlag.load(std::memory_order_relaxed); }
    void requestAbort();
    std::vector<ScannedPresetFile>& scannedPresets() { return list; }
    std::int64_t nextPresetID() const { return nextID.load(); }

    ScanClock clock;
    // The parse of one native preset's text into its entry, reading the tags on `on` (the
    // connection of the operation that parses): readNativeMetaBlock once the scan is
    // installed; tests put stand-ins here. Without one, entries keep empty texts and no tags.
    std::function<void(Database::Impl&, const AM_Sqlite::database& on, std::string_view text,
                       ScannedPresetFile& entry, std::map<std::string, std::int32_t>& droppedTags)>
        parseMetaBlock;
    // Author, description, usage, bank and tags of a native preset from its meta block, its
    // tags resolved through the library's tags database, then its tags description; tags no
    // group holds are counted into droppedTags. Other kinds of file are left as they are. A
    // block the reader refuses throws, and the scan logs it against the file; a text that is
    // no preset throws NotAPreset, and the scan leaves the file out.
    static void readNativeMetaBlock(Database::Impl& library, const AM_Sqlite::database& on,
                                    std::string_view text, ScannedPresetFile& entry,
                                    std::map<std::string, std::int32_t>& droppedTags);

private:
    struct Statistic
    {
        double minimum = -1, maximum = 0, sum = 0;
    };
    void launch(bool verbose, std::int32_t resultKind, bool slow, std::int32_t mode);
    void rebuildTrees();
    void resetStatistics();
    void addSample(double d, double l, double p);
    void logStatistics() const;
    void logLibraryCounts(const AM_Sqlite::database& on);
    // The scan state at the scan's end, after a committed write also the tag stamp and the
    // change counter; failures are logged.
    void writeScanEnd(const AM_Sqlite::database& on, std::int32_t state, bool written);
    bool abortPath(const AM_Sqlite::database& on);
    std::optional<std::int64_t> presetIDOf(const AM_Sqlite::database& on, const ScannedPresetFile& entry);
    // The entry of a file that passes the size, name and format checks, or none (logged).
    std::optional<ScannedPresetFile> checkedEntry(const std::filesystem::path& file, const LibraryRoot& root,
                                                  const std::filesystem::path& rootDirectory);

    Database::Impl& library;
    std::thread worker;
    std::atomic<float> progressFraction{0};
    std::atomic<bool> scanningFlag{false};
    std::atomic<bool> abortFlag{false};
    std::atomic<bool> rebuildWhenEnded{false};
    std::mutex wakeLock;
    std::condition_variable wake;
    std::vector<ScannedPresetFile> list;
    // Counted by the scan's write and by single files written on the main thread.
    std::atomic<std::int64_t> nextID{0};
    Statistic scanTime, loadTime, parseTime;
    std::int64_t samples = 0;
};

// Gives the library a scan: the open's scan thread, the favourite dump before a full scan
// and the stop of the destructor and of the last listener. The preset manager installs it
// on every library it opens. The scan lives as long as the library's hooks.
LibraryScan& installLibraryScan(Database::Impl& library);

} // namespace AM_Presets
