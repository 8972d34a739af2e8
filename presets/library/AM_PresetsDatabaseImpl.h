#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ObjectLibrary/iAM_ViewMan.h"
#include "platform/AM_FolderWatch.h"
#include "presets/library/AM_FileLock.h"
#include "presets/library/AM_FilesystemObserver.h"
#include "presets/library/AM_PresetsDatabase.h"
#include "presets/library/AM_PresetsDirectoryNode.h"
#include "presets/sqlite/AM_Sqlite.h"
#include "presets/tags/AM_TagsDescription.h"

// The preset library file and everything that lives as long as its connection.
//
// The file (schema main) lists every preset file below the library's root folders with its
// meta data and tags; the tags database is a second file attached to the same connection as
// tagsDB. Opening creates or upgrades the tables, attaches and reads the tags, takes the lock
// file and decides whether a scan must run: a scan state of 1 or 2 found at open means the
// last process died while scanning, 3 that an instance was closed while scanning.
//
// Threads: open, the edits and the notifications run on the host's main thread. The scan
// runs on a thread of its own and takes the library mutex only to swap in the folder tree it
// walked; the folder-tree loads and look-ups take the same mutex, and a folder-cache rebuild
// asked for during a scan runs once the scan has ended. A library file has two connections in WAL mode:
// the main one for the readers and the edits, and the scan's own, on which the scan reads
// tags and writes its rows. An operation keeps to one of them and hands it to the steps it
// calls: an edit or a folder event (a single file scanned for it included) the main one, the
// scan its own, whichever thread runs it. Readers thus never wait for the scan, and see the
// library as the scan's last commit left it: a rescan replaces all rows in one transaction,
// so a reader sees the old library or the new one, never part of either. A library in
// memory has the one connection, which the scan shares. Instances of the plug-in coordinate
// only through the lock file, the scan state and the change counter dbcc of main.globals.
// What other programs do in the root folders is read by the folder watch's thread
// (watchFolders); its settled batches become event batches on the timer.
namespace AM_Presets
{

class DatabaseUpdatesDelegate;
class LibraryScan;

// A library closed after SQLite reported damage during its session (AM_Sqlite::damage_reports)
// leaves this mark beside its file, so that its next opening reads every page instead of
// trusting a clean close.
std::u16string damageMarkPath(const std::u16string& libraryPath);

struct PresetMetaData;
struct FavouritesFileInfo;
struct FavouritesImportResult;
class SearchHistory;
class SavedSearches;

// Library status, as listeners see it.
enum LibraryStatus : std::int32_t
{
    kStatusConstructed = 0,
    kStatusOpening = 1,
    kStatusRescanning = 2,
    kStatusFoldersWalked = 3,
    kStatusLockedElsewhere = 4,
    kStatusFullScan = 5,
    kStatusReady = 6,
};

// Result of createGlobals.
enum GlobalsResult : std::int32_t
{
    kGlobalsCreated = 0,
    kGlobalsRebuilt = 1,
    kGlobalsCurrent = 2,
};

// Meta fields of presets, as edits and metaDataChanged name them.
enum MetaFieldKind : std::int32_t
{
    kMetaAuthor = 1,
    kMetaDescription = 2,
    kMetaUsage = 3,
    kMetaName = 4,
    kMetaBank = 7,
};

constexpr std::int64_t kSchemaVersion = 9;
// Tag IDs below this are favourite marks (0 is "Junk"); from here on, tags of the tag list.
constexpr std::int64_t kFirstTagID = 10000;

struct PresetInfo
{
    std::int64_t presetID = 0;
    std::string name;
    std::string extension;
    std::u16string folder;
    std::u16string storedFolder;
    std::int32_t tagID = -1;
    // Filled from name on first use; sorting compares it.
    std::u16string wideName;
};

// Orders two preset names: positive when the first sorts after the second.
using NameComparison = std::function<int(std::u16string_view, std::u16string_view)>;

class Database::Impl : public AM_TimerClient, public AM_FilesystemObserver::Listener
{
public:
    // Steps of the open and of the handle that other parts of the library provide: the
    // favourite dump, the tags database and its description, the search lists, the scan
    // thread, the single-file scan and the view manager's timer list. An
    // empty step is skipped.
    struct Hooks
    {
        std::function<bool(Impl&, bool logTimes)> dumpFavourites;
        std::function<void(Impl&, const std::u16string& tagListPath, const std::u16string& tagsDbPath,
                           const std::u16string& nksMapPath)>
            buildTagsDatabase;
        std::function<void(Impl&)> loadTagsDescription;
        std::function<void(Impl&)> createSearchLists;
        std::function<void(Impl&)> reloadSearchLists;
        // Writes the search lists' changes that waited for the write lock, when it is free.
        std::function<void(Impl&)> writeDeferredSearches;
        std::function<void(Impl&, bool logTimes, std::int32_t globalsResult, bool slowScan)> startScanThread;
        std::function<void(Impl&)> stopScan;
        // Stands in for the installed scan's single-file scan when set.
        std::function<std::optional<std::int64_t>(Impl&, const std::u16string& file,
                                                  std::optional<std::int64_t> presetID)>
            scanFileInRoot;
        std::function<void(Impl&, DatabaseUpdatesDelegate& listener)> unregisterTimerClient;
    };

    // Opens the connection (sync EXTRA, foreign keys off, WAL); failures throw.
    Impl(Database& owner, const std::u16string& libraryPath);
    ~Impl() override;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // True when this instance holds the library's lock. A later call only reloads the
    // search lists and returns false.
    bool open(const std::u16string& tagListPath, const std::u16string& nksMapPath, bool verbose,
              bool forceRescan, bool slowScan);
    std::int32_t createGlobals();
    // Whether main.presets existed before; failures throw.
    bool createTables();
    bool isTagCreationInSync();
    // Column 0 of every row; none, logged, when the statement fails.
    std::vector<std::string> queryTexts(const AM_Sqlite::bound_sql& statement);
    // Rows of presetID, name, path, format, tagID.
    std::vector<PresetInfo> readPresetRows(AM_Sqlite::statement& rows);
    bool deletePreset(std::int64_t presetID, bool keepMarks);
    // The two deletes of deletePreset without its transaction, for callers that hold one;
    // true when both ran to their end. Failures throw.
    bool deletePresetRows(std::int64_t presetID, bool keepMarks);

    // Finding presets. Names compare without regard to case, the exact-case row first.
    std::optional<std::int64_t> getPresetID(const std::string& name, const std::string& extension,
                                            const std::string& storedFolder);
    // None for a file below no root.
    std::optional<std::int64_t> getPresetIDForFile(const std::u16string& file);
    // The look-ups a list makes when the engine names a preset without its folder: every
    // preset of that name (exact case) and extension, oldest row first; the stored tree path
    // of a preset's folder (empty without a row); the tree path of a directory below one of
    // the library's roots (empty outside them).
    std::vector<std::int64_t> getPresetIDsByName(const std::string& name, const std::string& extension);
    std::u16string getPresetTreePath(std::int64_t presetID);
    std::u16string getTreePathForDirectory(const std::u16string& directory) const;
    // Null without a row; SQLite failures throw.
    std::unique_ptr<PresetInfo> getPresetInfo(std::int64_t presetID);
    // Never null; marks and tags no group holds are left out. SQLite failures throw.
    std::unique_ptr<PresetMetaData> getPresetMetaData(std::int64_t presetID);

    // Scanning single files again (through the installed scan; none without one).
    void rescanPresetKeepingID(std::int64_t presetID, const std::u16string& file);
    std::optional<std::int64_t> scanFileInRoot(const std::u16string& file,
                                               std::optional<std::int64_t> presetID);
    std::optional<std::int64_t> rescanPresetFile(const std::u16string& folder, const std::string& stem,
                                                 const std::string& extension);
    // The folder trees from the disk; false without a scan or during an event batch.
    bool rebuildFolderCache();
    // True when the scan tree holds a folder of that file-system path (false before the first
    // scan or cache rebuild). Editor thread, like the tree's other readers.
    bool isScannedFolder(const std::u16string& directory) const;

    // Edits of presets and folders (stored paths). Failures are logged; nothing is counted.
    void renamePreset(std::int64_t presetID, const std::string& name);
    void setPresetPath(std::int64_t presetID, const std::u16string& storedFolder);
    void setPresetMetaField(std::int64_t presetID, std::int32_t kind, const std::string& value);
    // Authors (kind 1) and banks (kind 7) only.
    void updateBankName(std::int32_t kind, const std::string& oldValue, const std::string& newValue);
    std::vector<std::u16string> getPathsInFolder(const std::u16string& folder);
    void movePresetPaths(const std::u16string& oldFolder, const std::u16string& newFolder, bool rescan);
    void deletePresetsWhere(const std::u16string& folder);

    // The rows of a listing statement (see AM_PresetsFolderQueries.h), sorted ascending by
    // name under compare when one is given. The parameter texts bind to ?1, ?2 ... in order.
    // A statement that cannot be prepared throws.
    std::vector<PresetInfo> queryPresets(const std::string& sql, const NameComparison& compare = {});
    std::vector<PresetInfo> queryPresets(const AM_Sqlite::bound_sql& statement,
                                         const NameComparison& compare = {});

    // Scan state of main.globals: 0 done, 1 full scan started, 2 rescan started, 3 aborted.
    std::int32_t getScanState();
    void setScanState(std::int32_t value) { setScanStateOn(db, value); }
    // Never throws, and waits for another connection's write lock once at most, for the
    // connection's busy timeout: a count that cannot be written then is owed, and written
    // with the next one or on the timer.
    void bumpChangeCount() { bumpChangeCountOn(db); }
    // The same on a connection of the caller's: the scan thread writes on its own, since a
    // write on the main connection could meet a reader's older snapshot there.
    void setScanStateOn(const AM_Sqlite::database& on, std::int32_t value);
    void bumpChangeCountOn(const AM_Sqlite::database& on);
    void writeOwedChangeCount();
    std::int64_t getChangeCount();
    // "%s%s:%d" with the count the SQL gives; a failure is logged instead.
    static void logCount(const std::string& prefix, const std::string& label, const std::string& sql,
                         const AM_Sqlite::database& database);

    // The view manager's tick: follows the scan state (another process's too), joins a
    // finished scan, starts the rescan that blocked events asked for, reports the status.
    bool onTimer();
    bool timerTick() override { return onTimer(); }
    // A rescan on a thread of its own; false (and nothing done) unless ready or opening with
    // no scan in progress.
    bool startScan(bool logTimes, bool slow, bool incremental);
    // How far the running scan has come, 0 to 1, from any thread; 1 without a scan
    // installed or while none has begun.
    float scanProgress() const;
    // Changed files scanned again under their presetIDs, added files new, in one transaction;
    // progress(last index, index) after each. False (rolled back, logged) on a failure.
    bool rescanFiles(const std::vector<std::u16string>& changed, const std::vector<std::u16string>& added,
                     const std::function<void(std::int32_t, std::int32_t)>& progress);
    // The library's folders walked again on the calling thread, the files it does not hold
    // yet added and the folder cache rewritten in one transaction, then the listeners told
    // that folders, presets and contents changed. For changes made beside the library (an
    // install placing a set's folders). False, logged and nothing written unless this
    // instance holds the lock, the library is ready and no scan runs.
    bool rescanDirectory();

    // File-system events become edits at once; the listeners hear of them once per batch.
    void created(const std::u16string& path, std::int32_t isDirectory) override;
    void removed(const std::u16string& path, std::int32_t isDirectory) override;
    void modified(const std::u16string& path, std::int32_t isDirectory) override;
    void nameChanged(const std::u16string& oldPath, const std::u16string& newPath,
                     std::int32_t isDirectory) override;
    void moved(const std::u16string& oldPath, const std::u16string& newPath,
               std::int32_t isDirectory) override;
    void beginEvents() override;
    void endEvents(bool inconclusive) override;

    // Watches the roots' folders (the lock holder only: the others follow it through dbcc)
    // while lists listen: the last list to go stops the watch and its thread (an editor
    // closed leaves none behind), and the next call after that first reads the roots again
    // for what changed meanwhile. The timer takes the watch's settled changes and delivers
    // them as one event batch each.
    void watchFolders(std::chrono::milliseconds quiet = std::chrono::milliseconds(100));
    void stopWatchingFolders();
    AM_FolderWatch* folderWatch() { return watch.get(); }
    // The events a batch of folder changes means: a file that appeared is created or, with a
    // row already, modified; a rename keeps the preset's row; lost events have their folder
    // read again.
    void applyFolderChanges(const std::vector<AM_FolderWatch::Change>& changes);
    // Inside an event batch: every row below the folder whose file is gone is removed, every
    // file there is scanned again or added. While a scan runs it is blocked like any other
    // event, and the full rescan after the scan reads the folder. With `changedSince`, files
    // the library holds are scanned again only when written after that time.
    void rescanFolder(const std::u16string& directory,
                      std::optional<std::filesystem::file_time_type> changedSince = std::nullopt);

    void addListener(DatabaseUpdatesDelegate* listener);
    void removeListener(DatabaseUpdatesDelegate* listener);
    const std::vector<DatabaseUpdatesDelegate*>& getListeners() const { return listeners; }
    void notifyStateChange();
    void notifyPresetsChanged(DatabaseUpdatesDelegate* caller = nullptr);
    std::int64_t notifyFolderContentsChanged(DatabaseUpdatesDelegate* caller = nullptr);
    void notifyFoldersChanged();
    void notifySearchesChanged();
    void notifyTagsChanged();
    // A meta field (MetaFieldKind) of presets was edited.
    void notifyMetaDataChanged(std::int32_t fieldKind);
    void notifyDatabaseNotice(DatabaseUpdatesDelegate* caller = nullptr);

    // Root folders and the stored form of folder paths ("\" separators, starting with the
    // root's stored path). A root starts a path only where a separator or the end follows.
    void addRoot(const std::u16string& storedRoot, const std::u16string& directory);
    std::u16string toStoredPath(const std::u16string& filesystemPath) const;
    std::u16string toFilesystemPath(const std::u16string& storedPath) const;
    std::u16string rootDirectoryOf(const std::u16string& storedPath) const;
    std::u16string rootOf(const std::u16string& storedPath) const;

    // Directory cache: the folder tree in main.dirCache, one row per node in preorder.
    // Written in one transaction: a failure leaves the old rows and throws.
    void updateDirCache(const DirectoryNode& root, const AM_Sqlite::database& db, bool logTimes);
    bool loadBrowserTree(bool logTimes);
    void reloadFolderTrees();
    // The scan's walk becomes the scan tree, under the library mutex for just the swap.
    void replaceScanTree(std::vector<std::unique_ptr<DirectoryNode>>&& children);

    // Tag map and favourite marks.
    bool hasPresetTag(std::int64_t presetID, std::int64_t tagID);
    bool addPresetTag(std::int64_t presetID, std::int64_t tagID);
    bool tagsNoCheck(std::int64_t presetID, const std::vector<std::int64_t>& tagIDs);
    bool deletePresetTag(std::int64_t presetID, std::int64_t tagID);
    bool deletePresetTagsInRange(std::int64_t presetID, std::int64_t lowest, std::int64_t highest);
    std::int64_t countPresetTags(std::int64_t presetID);
    void setPresetTagInRange(std::int64_t presetID, std::int32_t markIndex)
    {
        setPresetTagInRangeOn(db, presetID, markIndex);
    }
    // The same on the connection of the caller's operation (the scan's, for the older marks).
    void setPresetTagInRangeOn(const AM_Sqlite::database& on, std::int64_t presetID, std::int32_t markIndex);
    std::optional<std::int32_t> getPresetTagInRange(std::int64_t presetID);

    // Favourite marks live only in the library, so a full scan, which inserts every preset
    // under a new presetID, would lose them: they are copied into main.favDump by folder,
    // name and format before the scan and put back on the presets found again inside the
    // scan's transaction. dumpFavourites holds the library mutex and replaces the old dump in
    // one transaction on the main connection (it runs on the main thread, before the scan
    // starts); the others run inside the scan, on the connection `on` it hands them.
    // refreshFavouritesDump runs in the scan's write transaction before the rows go: the
    // marks the user set or cleared while the scan walked and parsed replace the dumped ones
    // of the presets the library still holds; false when it failed (the scan then writes
    // nothing, so no mark is lost).
    bool dumpFavourites(bool logTimes);
    bool refreshFavouritesDump(const AM_Sqlite::database& on, bool logTimes);
    void cleanFavouritesDump(const AM_Sqlite::database& on, bool logTimes);
    void restoreFavourites(const AM_Sqlite::database& on, bool logTimes);
    // Applies one mark to every preset a mark list of the older product names; SQLite
    // failures leave as exceptions, which the scan logs.
    void restoreOldFavourites(const AM_Sqlite::database& on, const std::u16string& listFile,
                              std::int32_t markIndex, bool logTimes);

    // Favourites files. Export writes the given mark, or every numbered mark (never Junk
    // unasked), and logs its failures; import applies a file's marks to the presets it names
    // (the file's product identity must match); scan reads a file's identity and marks.
    // Clearing removes the given marks, or every numbered one, from every preset.
    void exportFavourites(const std::string& path, const std::string& manufacturer,
                          const std::string& mainProduct, const std::string& subProduct,
                          std::optional<std::int32_t> mark);
    FavouritesImportResult importFavourites(const std::u16string& path, const std::string& manufacturer,
                                            const std::string& mainProduct, const std::string& subProduct,
                                            std::optional<std::int32_t> sourceMark,
                                            std::optional<std::int32_t> targetMark);
    FavouritesFileInfo scanFavouritesFile(const std::u16string& path);
    void clearFavouriteMarks(const std::optional<std::vector<std::int32_t>>& marks);

    // "%.2f:%s in %.4f sec.": seconds since the open began, label, seconds since `since`.
    void logTiming(const char* label, std::chrono::steady_clock::time_point since) const;

    const AM_Sqlite::database& database() const { return db; }
    // The scan's connection once the opening made it, the main one before or without it.
    const AM_Sqlite::database& scanConnection() const { return scanDb ? scanDb : db; }
    Database& owner() { return owning; }
    // A scan that could not bring the library up to date says so here (scan thread); the
    // folder tree reads and clears it once to tell the user (editor thread).
    void noteUpdateFailed() { updateFailed.store(true); }
    bool takeUpdateFailed() { return updateFailed.exchange(false); }
    std::int32_t status() const { return currentStatus.load(); }
    void setStatus(std::int32_t s) { currentStatus.store(s); }
    std::int32_t lastReportedStatus() const { return reportedStatus; }
    std::int64_t localChangeCount() const { return localChanges; }
    std::int64_t schemaVersion() const { return version; }
    const std::vector<LibraryRoot>& roots() const { return rootList; }
    AM_Tags::Description& tagsDescription() { return *tags; }
    const AM_FileLock& fileLock() const { return lockFile; }
    AM_FileLock& fileLock() { return lockFile; }
    std::mutex& mutex() { return libraryMutex; }
    FolderTree& browserTree() { return browser; }
    FolderTree& scanTree() { return scanned; }
    std::chrono::steady_clock::time_point openStart() const { return openBegan; }

    Hooks hooks;
    // The installed scan (installLibraryScan); shared with the hooks that start and stop it.
    std::shared_ptr<LibraryScan> scanner;
    // Made by the opening's search-list step, then kept for the library's lifetime; the
    // search folders share them.
    std::shared_ptr<SearchHistory> searchHistory;
    std::shared_ptr<SavedSearches> savedSearches;

private:
    void ensureIndexes();
    // The scan's connection on a library file, the tags database attached; without it (in
    // memory, or when it cannot be opened, logged) the scan uses the main connection.
    void openScanConnection();
    // Logs why a current file must be scanned again, if it must.
    bool decideRecoveryScan(bool& tagResync);
    // Opens or closes an event batch for the library and its scan's folder-cache rebuild.
    void setEventBatch(bool open);
    // False for an event this instance must not act on: without the lock, or while not
    // ready (then logged with logBlocked and remembered for a rescan).
    bool acceptEvent(const std::function<void()>& logBlocked);
    // A folder given another name or place: its rows and the folders follow.
    void moveFolderRows(const std::u16string& oldPath, const std::u16string& newPath);
    // startScan for the timer and the event batches, its failures logged.
    void startScanLogged(bool incremental);
    bool markRowOf(const AM_Sqlite::database& on, std::int64_t presetID, std::int64_t& first,
                   std::int64_t& last, std::optional<std::int64_t>& old);
    // True when the count is written.
    bool addToChangeCount(const AM_Sqlite::database& on, std::int64_t count);
    std::vector<std::int64_t> presetTagIDs(std::int64_t presetID);

    AM_Sqlite::database db;
    AM_Sqlite::database scanDb;
    std::u16string libraryPath;
    std::uint64_t damageReportsAtOpen = AM_Sqlite::damage_reports().load(std::memory_order_relaxed);
    std::vector<LibraryRoot> rootList;
    std::unique_ptr<AM_Tags::Description> tags;
    AM_FileLock lockFile;
    std::atomic<std::int32_t> currentStatus{kStatusConstructed};
    std::atomic<bool> updateFailed{false};
    std::int32_t reportedStatus = kStatusFullScan;
    bool directNotify = false;
    std::vector<DatabaseUpdatesDelegate*> listeners;
    AM_Sqlite::query insertPreset;
    AM_Sqlite::query presetInfo;
    AM_Sqlite::query presetMeta;
    AM_Sqlite::query presetTags;
    std::atomic<std::int64_t> localChanges{0}; // counted by the scan thread too, read on the main thread
    std::atomic<std::int64_t> owedChanges{0};  // counts not yet written, by either thread
    std::int64_t version = 0;
    FolderTree browser;
    FolderTree scanned;
    // Guards the two folder trees; held only for short steps, never across a scan's walk,
    // parse or write.
    mutable std::mutex libraryMutex;
    Database& owning;
    bool logTimes = false;
    // Set while the file-system observer delivers a batch of events.
    bool eventBatchOpen = false;
    // What a batch of events must tell the listeners at its end; blockedByScan outlives the
    // batch until a rescan starts.
    bool presetsChangedFlag = false;
    bool folderContentsChangedFlag = false;
    bool foldersChangedFlag = false;
    bool rescanNeeded = false;
    bool blockedByScan = false;
    std::chrono::steady_clock::time_point openBegan = std::chrono::steady_clock::now();
    // When the last list stopped the watch; the next watch reads the roots again for what
    // was written since.
    std::optional<std::filesystem::file_time_type> watchStoppedAt;
    // Last, so its thread stops before anything else goes.
    std::unique_ptr<AM_FolderWatch> watch;
};

// Rebuilds the tree below root from main.dirCache; false (with the nodes read so far kept)
// when reading fails.
// The timing line counts its first figure from reference.
bool restoreDirCache(DirectoryNode& root, const AM_Sqlite::database& db, bool logTimes,
                     std::chrono::steady_clock::time_point reference = std::chrono::steady_clock::now());

} // namespace AM_Presets
