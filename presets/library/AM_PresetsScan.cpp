/*
 * Walks the library's root folders, reads the preset files found there and writes their rows, for
 * a whole library or a single file. scanLibrary works in stages: scanDirectory fills a new folder
 * tree and the entry list, parseScannedPresets completes the entries through parseMetaBlock, and
 * insertPresets writes them in one transaction. An entry whose format is set to 0 is passed over
 * by the later stages. The start method runs this on a worker thread, with abortFlag asking it to
 * stop and scanningFlag and the library's status telling other threads where it stands.
 * installLibraryScan ties the scanner to the library's hooks.
 */
#include "presets/library/AM_PresetsScan.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include "AM_Files/AM_FileView.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "platform/AM_ThreadName.h"
#include "presets/library/AM_PresetFormat.h"
#include "presets/library/AM_PresetParseDelegate.h"
#include "presets/manager/AM_PresetFileType.h"

namespace AM_Presets
{

namespace
{
namespace fs = std::filesystem;

double secondsBetween(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

std::string utf8(const fs::path& path)
{
    return path.string();
}

// Tags a scan found in no tag group, with the files that named them.
struct DroppedTags
{
    // Bounds the length of a log line. A tag met in five files names the first three and ends with
    // "and 2 more".
    static constexpr std::size_t kFilesNamed = 3;
    struct Tag
    {
        std::int32_t count = 0;
        std::vector<std::string> files; // the first kFilesNamed, in scan order
        std::size_t moreFiles = 0;
    };
    std::map<std::string, Tag> tags;

    void add(const std::map<std::string, std::int32_t>& ofFile, const std::string& file)
    {
        for (const auto& [tag, count] : ofFile)
        {
            Tag& t = tags[tag];
            // Counts occurrences, not files: a file that uses the tag twice adds 2 here but is
            // listed once.
            t.count += count;
            if (t.files.size() < kFilesNamed)
                t.files.push_back(file);
            else
                ++t.moreFiles;
        }
    }
    // One line per tag, in ascending order of its text, naming where it was met.
    void log() const
    {
        for (const auto& [tag, t] : tags)
        {
            std::string files;
            for (const std::string& f : t.files)
                files += (files.empty() ? "'" : ", '") + f + "'";
            if (t.moreFiles > 0) files += " and " + std::to_string(t.moreFiles) + " more";
            AM_STD::logPrintf("Dropping tag '%s' %d times. Files: %s\n", tag.c_str(), t.count, files.c_str());
        }
    }
};

// Without a trailing separator, so that cutting its length off a path below it leaves the
// separator that starts the rest.
fs::path normalDirectory(const fs::path& directory)
{
    fs::path d = fs::absolute(directory).lexically_normal();
    // A normalised "/lib/Bass/" has an empty filename, and its parent path is "/lib/Bass". A bare
    // root has no relative path and is left whole, as there is nothing to cut.
    if (d.has_relative_path() && !d.has_filename()) d = d.parent_path();
    return d;
}

std::int64_t secondsSince1970(const fs::path& file)
{
    const auto written = fs::last_write_time(file);
    // The file clock's epoch depends on the platform, so the time is converted to the system clock
    // before seconds are counted. The cast drops the fraction. A file whose time cannot be read
    // throws, and the callers catch that for each file.
    const auto system = std::chrono::file_clock::to_sys(written);
    return std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
}

ScanClock defaultClock()
{
    // The empty second member makes scanLibrary wait on its condition variable, which an abort
    // request can wake.
    return {[] { return std::chrono::steady_clock::now(); }, nullptr};
}
} // namespace

LibraryScan::LibraryScan(Database::Impl& owner) : clock(defaultClock()), library(owner) {}

LibraryScan::~LibraryScan()
{
    // Destroying a std::thread that is still joinable ends the program, so the worker is stopped
    // and joined first.
    stop();
}

void LibraryScan::start(bool verbose, std::int32_t resultKind, bool slow, std::int32_t mode)
{
    joinFinished();
    // A worker that could not be joined above has not reported its end yet. Assigning a new thread
    // over it would call std::terminate, so the request is dropped instead.
    if (worker.joinable()) return;
    abortFlag.store(false);
    // Raised before the thread runs: until the scan takes the library mutex the timer would
    // otherwise read the scan state it was started with and report the library as locked
    // by another instance.
    scanningFlag.store(true);
    try
    {
        launch(verbose, resultKind, slow, mode);
    }
    catch (...)
    {
        // If the thread cannot be created, no scan is left to lower the flag, and the timer would
        // wait for one that does not exist.
        scanningFlag.store(false);
        throw;
    }
}

void LibraryScan::launch(bool verbose, std::int32_t resultKind, bool slow, std::int32_t mode)
{
    // The arguments are captured by value, because launch returns while the thread is still using
    // them. The captured this requires the scanner to outlive the thread.
    worker = std::thread(
        [this, verbose, resultKind, slow, mode]
        {
            setThreadName("ostra preset scan");
            try
            {
                scanLibrary(resultKind, verbose, slow, mode);
            }
            catch (const std::exception& e)
            {
                // An exception that left the thread function would end the program. The flag and
                // status are set as at a normal end, so that joinFinished can collect the thread
                // and the timer reports a final status.
                AM_STD::logFormatted("ERROR[AM_Presets::Database::Impl::scanLibrary]: {}", e.what());
                library.noteUpdateFailed();
                scanningFlag.store(false);
                library.setStatus(kStatusReady);
            }
        });
}

void LibraryScan::joinFinished()
{
    // Joins only a worker that has lowered its flag and whose library is ready again, so the
    // caller waits for no more than the thread's last steps. The id test matters because a thread
    // that joins itself gets an exception.
    if (worker.joinable() && !scanningFlag.load() && worker.get_id() != std::this_thread::get_id() &&
        library.status() == kStatusReady)
        worker.join();
}

void LibraryScan::waitForEnd()
{
    // Waits for the whole scan without asking it to abort. On the worker itself it returns at
    // once.
    if (worker.joinable() && worker.get_id() != std::this_thread::get_id()) worker.join();
}

void LibraryScan::requestAbort()
{
    {
        // The flag is changed under the lock the sleeping scan uses. Set without it, the change
        // could fall between the scan's test and its sleep, the wake-up would be missed, and the
        // scan would sleep out its full wait.
        std::lock_guard<std::mutex> hold(wakeLock);
        abortFlag.store(true);
    }
    wake.notify_all();
}

void LibraryScan::stop()
{
    // The worker cannot wait for its own end, so a call from it changes nothing.
    if (worker.joinable() && worker.get_id() == std::this_thread::get_id()) return;
    if (worker.joinable())
    {
        AM_STD::logPrintf("waiting for preset scan to abort...");
        requestAbort();
        // The scan looks at the flag after each directory entry and each parsed file, so this
        // lasts until the current one is done. Once writing has begun, it lasts until the write
        // has ended.
        worker.join();
    }
    // Also after a scan that was aborted and ended by itself: its entries go, and the next
    // scan starts without the request.
    abortFlag.store(false);
    // The worker uses the list without a lock, so it may be touched only after the join.
    list.clear();
    list.shrink_to_fit();
}

void LibraryScan::logLibraryCounts(const AM_Sqlite::database& on)
{
    AM_STD::logPrintf("preset library stats");
    // The tag rows are split by id: 0 is junk, 1 to 9999 are favourites and 10000 upwards is the
    // rest. The three counts add up to the total as long as no id is negative.
    static const struct
    {
        const char* indent;
        const char* label;
        const char* sql;
    } counts[] = {
        {"  ", "presets", "SELECT COUNT(*) FROM main.presets;"},
        {"    ", "kpz", "SELECT COUNT(*) FROM main.presets WHERE format=1;"},
        {"    ", "other", "SELECT COUNT(*) FROM main.presets WHERE NOT format=1;"},
        {"  ", "tags in presets", "SELECT COUNT(*) FROM main.tagMap;"},
        {"    ", "fav", "SELECT COUNT(*) FROM main.tagMap WHERE tagID > 0 AND tagID < 10000;"},
        {"    ", "junk", "SELECT COUNT(*) FROM main.tagMap WHERE tagID = 0;"},
        {"    ", "other", "SELECT COUNT(*) FROM main.tagMap WHERE tagID >= 10000;"},
        {"  ", "search entries", "SELECT COUNT(*) FROM main.searchHistory;"},
        {"  ", "saved searches", "SELECT COUNT(*) FROM main.savedSearches;"},
        {"  ", "fav dump cache", "SELECT COUNT(*) FROM main.favDump;"},
        {"  ", "soundbanks cnt", "SELECT COUNT(DISTINCT bank) FROM main.presets;"},
    };
    for (const auto& c : counts)
    {
        // A table an older file lacks counts as empty; the stats are only a report.
        std::int64_t n = 0;
        try
        {
            n = AM_Sqlite::query_int64(on, c.sql);
        }
        catch (const std::runtime_error&)
        {
        }
        AM_STD::logPrintf("%s%s:%lld", c.indent, c.label, static_cast<long long>(n));
    }
    AM_STD::logPrintf("scanning presets:");
}

// Returns true once the rows are committed, and false after an abort or a failure, when the preset
// rows stay as they were. Each return lowers scanningFlag and sets the status to ready. It runs on
// the worker or, from rescanDirectory, on the caller's thread, where an exception that escapes
// reaches that caller.
bool LibraryScan::scanLibrary(std::int32_t resultKind, bool verbose, bool slow, std::int32_t mode)
{
    const AM_Sqlite::database& on = library.scanConnection();
    if (verbose) logLibraryCounts(on);

    // Raised here as well, because a direct call does not pass through start.
    scanningFlag.store(true);
    resetStatistics();
    progressFraction.store(0);
    const auto started = clock.now();
    // The walk fills a tree of its own: the editor keeps reading the library's scan tree as
    // the last walk left it, and the library mutex is held only to swap the new one in.
    FolderTree walked;
    // Entries an aborted scan left behind would be written twice.
    list.clear();
    if (list.capacity() < 30000) list.reserve(30000);

    for (const LibraryRoot& root : library.roots())
    {
        fs::path directory;
        try
        {
            directory = normalDirectory(fs::path(root.rootDirectory));
            std::error_code ec;
            // A root that is not there is passed over without an error. A replacing scan then
            // writes no rows for it, so its presets leave the library until a later scan finds the
            // folder again.
            if (!fs::is_directory(directory, ec)) continue;
            scanDirectory(walked.root, verbose, directory, root.storedRoot, directory, root, true,
                          walked.root);
            AM_STD::logPrintf("%.2f:scan directory '%s' in %.4f sec.",
                              secondsBetween(library.openStart(), clock.now()), utf8(directory).c_str(),
                              secondsBetween(started, clock.now()));
        }
        catch (const std::exception& e)
        {
            AM_STD::logFormatted("ERROR: during directory scan '{}' - {}", utf8(directory), e.what());
            AM_STD::logPrintf("       preset browser content might not be correct.");
            library.noteUpdateFailed();
            // Nothing is written and the scan state stays, so the next opening scans again;
            // status and flag end as after an abort so that the timer reports a final status.
            scanningFlag.store(false);
            library.setStatus(kStatusReady);
            return false;
        }
        // The result of scanDirectory is not used. An abort is recognised here by the flag, while
        // a folder that could not be read is only left out.
        if (abortFlag.load()) return abortPath(on);
    }

    try
    {
        library.updateDirCache(walked.root, on, verbose);
    }
    catch (const std::runtime_error& e)
    {
        // The old cache stays whole; the next scan writes it again.
        AM_STD::logPrintf("sqlite error:%s\n", e.what());
    }
    library.replaceScanTree(std::move(walked.root.children));
    if (library.status() != kStatusFullScan) library.setStatus(kStatusFoldersWalked);

    // An append scan adds only what has no row yet. Known entries get format 0, so the later
    // stages neither parse their files nor insert them again.
    if (mode == kAppend)
        for (auto& entry : list)
            if (presetIDOf(on, entry)) entry.format = 0;

    parseScannedPresets(on, verbose);
    if (abortFlag.load()) return abortPath(on);

    if (slow)
    {
        // A slow scan is stretched to about a minute: after 12 seconds it waits another 48, after
        // 75 it does not wait. Whole seconds are compared, so 12.9 counts as 12.
        const auto passed = std::chrono::duration_cast<std::chrono::seconds>(clock.now() - started);
        if (passed < std::chrono::seconds(60))
        {
            const auto wait = std::chrono::seconds(60) - passed;
            const auto woken = [this] { return abortFlag.load(); };
            // A wait supplied with the clock replaces the real sleep. In both cases the condition
            // is handed over, so an abort can cut the wait short.
            if (clock.waitFor)
                clock.waitFor(wait, woken);
            else
            {
                std::unique_lock<std::mutex> sleeping(wakeLock);
                wake.wait_for(sleeping, wait, woken);
            }
        }
        if (abortFlag.load()) return abortPath(on);
    }

    // The last abort check lies above. From here the write runs until it is committed or fails,
    // whatever abortFlag says.
    library.setStatus(kStatusFullScan);
    const bool written = insertPresets(on, verbose, mode);
    list.clear();
    list.shrink_to_fit();
    if (!written)
    {
        AM_STD::logPrintf(
            "ERROR: preset scan could not write the library; it keeps its presets and is scanned "
            "again when it is next opened.");
        library.noteUpdateFailed();
        scanningFlag.store(false);
        library.setStatus(kStatusReady);
        return false;
    }

    // The two text files are read only after a scan started with kGlobalsCreated, and only from
    // the first root. An error is logged and the scan still counts as complete, as its rows are
    // committed by now.
    if (resultKind == kGlobalsCreated && !library.roots().empty())
    {
        const fs::path first(library.roots().front().rootDirectory);
        try
        {
            library.restoreOldFavourites(on, (first / "Junk.db.txt").u16string(), 0, verbose);
            library.restoreOldFavourites(on, (first / "Favourites.db.txt").u16string(), 1, verbose);
        }
        catch (const std::exception& e)
        {
            AM_STD::logPrintf("sqlite error:%s\n", e.what());
        }
    }
    AM_STD::logPrintf("preset scan completed in %.3f seconds.", secondsBetween(started, clock.now()));
    if (verbose) logStatistics();
    writeScanEnd(on, 0, true);
    // The editor's connection does not checkpoint (see Database::Impl::openScanConnection):
    // what the editor wrote beside the scan goes into the library file here, off its thread.
    if (&on != &library.database())
    {
        try
        {
            // A passive checkpoint copies what it can without waiting for readers or writers, so
            // it does not hold up the editor. It is skipped when the scan ran on the library's
            // main connection.
            AM_Sqlite::exec(on, "PRAGMA wal_checkpoint(PASSIVE);");
        }
        catch (const std::runtime_error& e)
        {
            AM_STD::logPrintf("sqlite error:%s\n", e.what());
        }
    }
    progressFraction.store(1);
    // The status is set before the flag falls. While the flag is up, onTimer leaves the status
    // alone, so it cannot derive another one from the scan state in between.
    library.setStatus(kStatusReady);
    scanningFlag.store(false);
    return true;
}

void LibraryScan::writeScanEnd(const AM_Sqlite::database& db, std::int32_t state, bool written)
{
    // One immediate transaction: an autocommit write whose snapshot an edit of the main
    // thread overtook would fail at once instead of waiting its turn.
    try
    {
        AM_Sqlite::transaction end(db, AM_Sqlite::transaction::Kind::immediate);
        if (written)
        {
            // Caught separately, so that a failed copy of the tag stamp does not keep the change
            // count and the scan state from being written.
            try
            {
                AM_Sqlite::exec(db, "UPDATE main.globals SET tagCreate = (SELECT creation FROM tagsDB.tagGlobals);");
            }
            catch (const std::runtime_error& e)
            {
                // The next opening then sees the tags out of sync and scans again, which is safe.
                AM_STD::logPrintf("sqlite error:%s\n", e.what());
            }
            library.bumpChangeCountOn(db);
        }
        // The state is committed together with the change count, so another connection cannot see
        // one without the other.
        library.setScanStateOn(db, state);
        end.commit();
    }
    catch (const std::runtime_error& e)
    {
        // The scan state stays as it was, and the next opening scans again.
        AM_STD::logPrintf("sqlite error:%s\n", e.what());
    }
}

// The common end of an aborted scan. State 3 allows startScan to run again, and the change count
// is left alone because no preset rows were written. The collected entries remain until stop or
// the next scan clears them.
bool LibraryScan::abortPath(const AM_Sqlite::database& on)
{
    writeScanEnd(on, 3, false);
    scanningFlag.store(false);
    library.setStatus(kStatusReady);
    return false;
}

// Adds one child to node for the directory and recurses into its subfolders. With collect off,
// only the folders are recorded and the entry list is not touched, which is what rebuildTrees
// needs. False means that this directory could not be read or that the scan was aborted; the
// recursion ignores it, so one unreadable subfolder does not end the walk of its neighbours.
bool LibraryScan::scanDirectory(DirectoryNode& node, bool verbose, const fs::path& directoryArgument,
                                const std::u16string& storedPath, const fs::path& rootDirectory,
                                const LibraryRoot& root, bool collect, const DirectoryNode& treeRoot)
{
    try
    {
        const fs::path absolute = fs::absolute(directoryArgument);
        // Links are resolved here, so a folder reached by two ways has one name, and only the
        // first way walked enters the tree. As the roots of a walk share one tree, a root that
        // lies inside an earlier one is not listed twice either.
        const std::u16string canonical = fs::canonical(absolute).u16string();
        // A link back into what the tree already holds would make the walk endless.
        if ((fs::is_symlink(absolute) && canonical == treeRoot.canonicalPath) ||
            treeRoot.containsCanonicalPath(canonical))
            return true;
        fs::directory_iterator entries;
        try
        {
            entries = fs::directory_iterator(absolute);
        }
        catch (const std::exception& e)
        {
            AM_STD::logFormatted("ERROR: during directory scan(w) '{}' - {}", utf8(directoryArgument),
                                 e.what());
            return false;
        }
        // The node is added after the folder could be opened, so an unreadable one leaves no empty
        // node. It has to be in the tree before the recursion, or a link back to this folder would
        // not be recognised.
        node.children.push_back(
            std::make_unique<DirectoryNode>(directoryArgument.u16string(), storedPath, canonical));
        // The children are held by pointer, so the reference stays valid when the vector grows.
        DirectoryNode& added = *node.children.back();
        for (const auto& entry : entries)
        {
            // With an error code these queries answer false instead of throwing, so an entry that
            // vanishes during the walk is passed over and the rest of the folder is still read.
            std::error_code ec;
            const fs::path& path = entry.path();
            // Names that start with "._" are companion files macOS writes on some volumes. They
            // carry the preset's extension but not its content.
            if (collect && entry.is_regular_file(ec) && isPresetFileExtension(path) &&
                !path.filename().string().starts_with("._"))
                collectPresetFile(path, root, rootDirectory);
            else if (entry.is_directory(ec))
                scanDirectory(added, verbose, path, storedPath + u"\\" + path.filename().u16string(),
                              rootDirectory, root, collect, treeRoot);
            if (abortFlag.load()) return false;
        }
        return true;
    }
    catch (const std::exception& e)
    {
        AM_STD::logFormatted("ERROR: during directory scan '{}' - {}", utf8(directoryArgument), e.what());
        return false;
    }
}

// Decides for both the full scan and the single-file scan whether a file gets an entry, and fills
// in what can be known without opening it. The file must lie below rootDirectory and be spelled
// the same way, because the root is cut off by length and not compared.
std::optional<ScannedPresetFile> LibraryScan::checkedEntry(const fs::path& file, const LibraryRoot& root,
                                                           const fs::path& rootDirectory)
{
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    if (ec || size == 0)
    {
        AM_STD::logPrintf("scanPresetFile: skipping preset file %s with byte size 0.", utf8(file).c_str());
        return std::nullopt;
    }
    if (file.filename() == "default.kpz") return std::nullopt;
    const std::string parent = utf8(file.parent_path());
    const std::string base = utf8(rootDirectory);
    // With the root "/lib" and the file "/lib/Bass/Deep/a.kpz", the rest is "/Bass/Deep". It
    // becomes "\Bass\Deep" and is appended to the stored root. A file directly in the root has an
    // empty rest and gets the stored root alone.
    std::string rest = parent.size() > base.size() ? parent.substr(base.size()) : std::string();
    for (char& c : rest)
        if (c == '/') c = '\\';
    const std::int64_t format = formatFromExtension(file.extension().string());
    // An extension without a format must not enter the list, where 0 already means an entry to
    // pass over.
    if (format == 0)
    {
        AM_STD::logPrintf("skipping scanning file %s", utf8(file).c_str());
        return std::nullopt;
    }
    ScannedPresetFile entry;
    entry.format = format;
    entry.file = file.u16string();
    entry.storedFolder = root.storedRoot + AM_STD::utf8ToWideLenient(rest);
    entry.last = secondsSince1970(file);
    return entry;
}

void LibraryScan::collectPresetFile(const fs::path& file, const LibraryRoot& root,
                                    const fs::path& rootDirectory)
{
    // Errors are caught for each file, so a file that cannot be examined is left out and the
    // directory walk goes on.
    try
    {
        if (auto entry = checkedEntry(file, root, rootDirectory)) list.push_back(std::move(*entry));
    }
    catch (const std::exception& e)
    {
        AM_STD::logFormatted("ERROR: during preset scan of '{}' - {}", utf8(file), e.what());
    }
}

// Reads one file on the caller's thread and on the library's main connection. With presetID given,
// the row is written under that id, which must be free by then; without it a new id is taken. An
// empty result means that no row was written: the file was passed over, could not be read or
// parsed, or the insert failed.
std::optional<std::int64_t> LibraryScan::scanPresetFile(const fs::path& file, const LibraryRoot& root,
                                                        std::optional<std::int64_t> presetID)
{
    try
    {
        auto entry = checkedEntry(file, root, normalDirectory(fs::path(root.rootDirectory)));
        if (!entry) return std::nullopt;
        // Only format 1 is opened. Presets of other formats get a row from their name, folder,
        // format and time, with the text fields as the entry was created.
        if (entry->format == 1)
        {
            AM_FileView::Buffer view = AM_FileView::createFileMapView(file);
            if (view.empty()) throw std::runtime_error("cannot map the file");
            std::map<std::string, std::int32_t> droppedHere;
            if (parseMetaBlock) parseMetaBlock(library, library.database(), view.text(), *entry, droppedHere);
            DroppedTags dropped;
            dropped.add(droppedHere, utf8(file));
            dropped.log();
        }
        const std::int64_t id =
            insertPreset(file.stem().string(), entry->format, AM_STD::wideToUtf8(entry->storedFolder),
                         entry->last, entry->author, entry->description, entry->usage, entry->bank, presetID);
        if (id == -1) return std::nullopt;
        // The tags come after the row, because a new preset's id is known only then.
        if (entry->format == 1) library.tagsNoCheck(id, entry->tagIDs);
        return id;
    }
    catch (const std::exception& e)
    {
        AM_STD::logFormatted("ERROR: scan single preset file '{}' - {}", utf8(file), e.what());
        return std::nullopt;
    }
}

std::int64_t LibraryScan::insertPreset(const std::string& name, std::int64_t format,
                                       const std::string& folder, std::int64_t last,
                                       const std::string& author, const std::string& description,
                                       const std::string& usage, const std::string& bank,
                                       std::optional<std::int64_t> presetID)
{
    const AM_Sqlite::database& db = library.database();
    std::int64_t id = 0;
    if (presetID)
        id = *presetID;
    else
    {
        AM_Sqlite::statement highest(db, "SELECT MAX(presetID) FROM main.presets;");
        highest.step();
        // MAX over an empty table yields NULL, which is read as 0, so the first preset gets 1.
        // With 41 as the highest id the new one is 42, and nextID ends at 43.
        id = highest.column_int64_or(0, 0) + 1;
        nextID = id;
    }
    AM_Sqlite::statement insert(db,
                                "INSERT INTO main.presets (presetID, name, format, path, last, author, desc, "
                                "use, bank) VALUES(?, ?, ?, ?, ?,  ?, ?, ?,?);");
    insert.bind_int64(1, id);
    insert.bind_text(2, name);
    insert.bind_int64(3, format);
    insert.bind_text(4, folder);
    insert.bind_int64(5, last);
    insert.bind_text(6, author);
    insert.bind_text(7, description);
    insert.bind_text(8, usage);
    insert.bind_text(9, bank);
    try
    {
        insert.step();
    }
    catch (const AM_Sqlite::sqlite_exception& e)
    {
        // The result code travels in the exception's text as "(rc=N".
        const std::string text = e.what();
        const auto at = text.find("(rc=");
        // Skips the four characters of the marker and reads the digits behind it: "(rc=19)" gives
        // 19. A text without the marker is logged as -1.
        const int code = at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 4);
        AM_STD::logPrintf("preset %s @ %s format: %d could not be saved with error code: %d\n", name.c_str(),
                          folder.c_str(), static_cast<int>(format), code);
        // Callers test for -1, which no successful insert of a newly numbered preset returns.
        return -1;
    }
    if (!presetID) ++nextID;
    return id;
}

// Returns true only when the trees were rebuilt here and now. The caller must not hold the library
// mutex, because it is taken below and is not recursive.
bool LibraryScan::rebuildFolderCache()
{
    // While an event batch is open the request is refused without being remembered; endEvents
    // rebuilds once after closing the batch if folders have changed.
    if (eventBatchOpen.load()) return false;
    if (scanningFlag.load())
    {
        // The running scan walks the folders itself and may hold the write lock for as long
        // as it writes its rows: the editor keeps the trees it has, and the rebuild runs
        // when the scan has reported its end.
        rebuildWhenEnded.store(true);
        return false;
    }
    std::lock_guard<std::mutex> hold(library.mutex());
    try
    {
        rebuildTrees();
    }
    catch (const std::runtime_error& e)
    {
        // A failed cache write keeps the old rows; the browser then shows the old folders.
        AM_STD::logPrintf("sqlite error:%s\n", e.what());
        // rebuildTrees lowers these marks before it clears the trees, and an exception skips the
        // lines that raise them again. Left down, they would mark both trees as unusable until the
        // next successful rebuild.
        library.scanTree().valid.store(true);
        library.browserTree().valid.store(true);
        return false;
    }
    library.bumpChangeCount();
    return true;
}

void LibraryScan::rebuildTrees()
{
    FolderTree& tree = library.scanTree();
    // The mark stays down while the children are cleared and filled again, so that a reader who
    // checks it does not take a half-built tree for a whole one.
    tree.valid.store(false);
    tree.root.children.clear();
    for (const LibraryRoot& root : library.roots())
    {
        fs::path directory;
        try
        {
            directory = normalDirectory(fs::path(root.rootDirectory));
            std::error_code ec;
            if (fs::is_directory(directory, ec))
                scanDirectory(tree.root, false, directory, root.storedRoot, directory, root, false,
                              tree.root);
        }
        catch (const std::exception& e)
        {
            // A root that fails is logged and the loop goes on, so the other roots still reach the
            // cache.
            AM_STD::logFormatted("ERROR: during recreating folder cache '{}' - {}", utf8(directory),
                                 e.what());
            AM_STD::logPrintf("       some folders and presets might be missing in the preset browser.");
        }
    }
    library.updateDirCache(tree.root, library.database(), false);
    tree.valid.store(true);
    FolderTree& browser = library.browserTree();
    browser.valid.store(false);
    browser.root.children.clear();
    // The browser's tree is read back from the cache just written and not copied from the scan
    // tree, so the cache has to be updated first.
    restoreDirCache(browser.root, library.database(), false);
    browser.valid.store(true);
    // The observer is told last, when both trees are complete. An error there is logged and does
    // not undo the rebuild.
    if (restartObserver)
    {
        try
        {
            restartObserver();
        }
        catch (const std::exception& e)
        {
            AM_STD::logFormatted("ERROR: during update of filesystem obsercer: {}", e.what());
            AM_STD::logPrintf("       browser database will require manual updates.");
        }
    }
}

bool LibraryScan::isScannedFolder(const fs::path& path) const
{
    // The scan swaps its walk in under the mutex.
    std::lock_guard<std::mutex> hold(library.mutex());
    // The search goes depth first and stops at the first match. It needs a std::function because
    // it calls itself. Paths are compared as written, without resolving links, so "/lib/Bass/"
    // does not match a node stored as "/lib/Bass".
    const std::function<bool(const DirectoryNode&)> search = [&](const DirectoryNode& node)
    {
        for (const auto& child : node.children)
            if (fs::path(child->fsPath) == path || search(*child)) return true;
        return false;
    };
    return search(library.scanTree().root);
}

// Completes the collected entries from their files before the write transaction is opened, so slow
// file access does not hold the write lock. Errors are handled for each file and do not end the
// loop.
void LibraryScan::parseScannedPresets(const AM_Sqlite::database& on, bool verbose)
{
    DroppedTags dropped;
    const std::size_t n = list.size();
    const auto begin = clock.now();
    std::size_t parsed = 0;
    for (auto& entry : list)
    {
        if (entry.format == 0) continue;
        try
        {
            const fs::path path(entry.file);
            const auto loadStart = clock.now();
            AM_FileView::Buffer view = AM_FileView::createFileMapView(path);
            if (view.empty()) throw std::runtime_error("cannot map the file");
            const auto parseStart = clock.now();
            std::map<std::string, std::int32_t> droppedHere;
            if (parseMetaBlock) parseMetaBlock(library, on, view.text(), entry, droppedHere);
            dropped.add(droppedHere, utf8(path));
            const auto done = clock.now();
            const double p = secondsBetween(parseStart, done);
            const double l = secondsBetween(begin, loadStart);
            const double d = secondsBetween(begin, done);
            if (verbose)
                AM_STD::logPrintf("%.2f:%s in %.4f sec. l:%.6f p:%.6f",
                                  secondsBetween(library.openStart(), done),
                                  ("scan kpz preset '" + utf8(path) + "'").c_str(), d, l, p);
            addSample(d, l, p);
        }
        catch (const NotAPreset& e)
        {
            AM_STD::logFormatted("ERROR: '{}' is not a preset and is left out of the library - {}",
                                 AM_STD::wideToUtf8(entry.file), e.what());
            // Format 0 keeps the entry out of insertPresets, so the file gets no row.
            entry.format = 0;
        }
        catch (const std::exception& e)
        {
            // Here the format is kept, unlike above. A file that could not be mapped still gets a
            // row with its name, folder and time, but without author, description or tags.
            AM_STD::logFormatted("ERROR: file not found during scan '{}' - {}",
                                 AM_STD::wideToUtf8(entry.file), e.what());
        }
        ++parsed;
        progressFraction.store(n ? static_cast<float>(parsed) / static_cast<float>(n) : 1.0f);
        // Tested after each file, so an abort waits for one file at most. The caller tests the
        // flag again, as nothing is returned here.
        if (abortFlag.load())
        {
            AM_STD::logPrintf("terminate during scan presets detected.");
            return;
        }
    }
    dropped.log();
}

// A file counts as known when folder, name and format all agree. Its time is not compared, so an
// edited file is known as well.
std::optional<std::int64_t> LibraryScan::presetIDOf(const AM_Sqlite::database& on,
                                                    const ScannedPresetFile& entry)
{
    AM_Sqlite::statement find(on, "SELECT presetID FROM main.presets WHERE path=? AND name=? AND format=?;");
    find.bind_text(1, AM_STD::wideToUtf8(entry.storedFolder));
    find.bind_text(2, fs::path(entry.file).stem().string());
    find.bind_int64(3, entry.format);
    if (find.step()) return find.column_int64_or(0, 0);
    return std::nullopt;
}

// Writes all entries with a format in one transaction and returns true after the commit. The
// returns before that leave without committing, so the library keeps its earlier rows and marks.
bool LibraryScan::insertPresets(const AM_Sqlite::database& db, bool verbose, std::int32_t mode)
{
    // On the scan's own connection: until the commit, readers see the library as it was.
    AM_Sqlite::transaction write(db, AM_Sqlite::transaction::Kind::immediate);
    const auto begin = std::chrono::steady_clock::now();
    // A replacing scan numbers its presets from 0. An append scan starts one past the highest id,
    // so with rows up to 41 its first preset gets 42.
    std::int64_t firstID = 0;
    if (mode == kReplaceAll)
    {
        // Taken under the write lock, so that it holds every mark committed before the rows
        // go, those the user set while the scan walked and parsed included.
        if (!library.refreshFavouritesDump(db, verbose)) return false;
        try
        {
            AM_Sqlite::exec(db, "DELETE FROM presets; DELETE FROM tagMap;");
        }
        catch (const std::runtime_error& e)
        {
            AM_STD::logPrintf("could not clear tables, error: %s\n", e.what());
            return false;
        }
    }
    else if (mode == kAppend)
    {
        AM_Sqlite::statement highest(db, "SELECT MAX(presetID) FROM main.presets;");
        highest.step();
        firstID = highest.column_int64_or(0, 0) + 1;
        nextID = firstID;
    }

    // Any failure from here on rolls the whole write back: a library holding half of a scan
    // would pass for the whole one.
    const char* stage = "preset";
    try
    {
        AM_Sqlite::statement insert(db,
                                    "INSERT INTO main.presets (presetID, name, format, path, last, author, "
                                    "desc, use, bank) VALUES(?, ?, ?, ?, ?,  ?, ?, ?, ?);");
        std::int64_t id = firstID;
        for (const auto& entry : list)
        {
            if (entry.format == 0) continue;
            insert.bind_int64(1, id);
            insert.bind_text(2, fs::path(entry.file).stem().string());
            insert.bind_int64(3, entry.format);
            insert.bind_text(4, AM_STD::wideToUtf8(entry.storedFolder));
            insert.bind_int64(5, entry.last);
            insert.bind_text(6, entry.author);
            insert.bind_text(7, entry.description);
            insert.bind_text(8, entry.usage);
            insert.bind_text(9, entry.bank);
            insert.step();
            // The prepared statement is used for all rows. SQLite refuses new bindings on a
            // statement that was stepped and not reset.
            insert.rewind();
            ++id;
        }
        if (verbose)
            AM_STD::logPrintf("%.2f:preset inserted in: %.6f",
                              secondsBetween(library.openStart(), clock.now()),
                              secondsBetween(begin, std::chrono::steady_clock::now()));

        stage = "analyse";
        const auto analyse = std::chrono::steady_clock::now();
        // A missing index costs only a warning, whereas an error from ANALYZE itself ends in the
        // catch below and discards the whole write.
        if (AM_Sqlite::index_exists(db, "idt"))
            AM_Sqlite::exec(db, "ANALYZE idt;");
        else
            AM_STD::logPrintf("Performane Warning: index 'idt' does not exist. Operations might be slow.");
        if (verbose)
            AM_STD::logPrintf("%.2f:index analysed in: %.6f",
                              secondsBetween(library.openStart(), clock.now()),
                              secondsBetween(analyse, std::chrono::steady_clock::now()));

        stage = "tags";
        const auto tagsBegin = std::chrono::steady_clock::now();
        AM_Sqlite::statement tag(db, "INSERT INTO main.tagMap(presetID,tagID) VALUES(?,?);");
        // The second pass repeats the numbering of the first instead of storing ids. Both must
        // start at firstID and pass over the same entries, or tags would land on the wrong
        // presets: with firstID 42 and the second of three entries at format 0, the first is 42
        // and the third 43 in both loops.
        id = firstID;
        for (const auto& entry : list)
        {
            if (entry.format == 0) continue;
            for (const std::int64_t tagID : entry.tagIDs)
            {
                tag.bind_int64(1, id);
                tag.bind_int64(2, tagID);
                tag.step();
                tag.rewind();
            }
            ++id;
        }
        if (verbose)
            AM_STD::logPrintf("%.2f:tags inserted in: %.6f", secondsBetween(library.openStart(), clock.now()),
                              secondsBetween(tagsBegin, std::chrono::steady_clock::now()));
    }
    catch (const std::runtime_error& e)
    {
        // The string_view makes this a comparison of the text; comparing the plain pointers would
        // compare addresses.
        if (stage == std::string_view("analyse"))
            AM_STD::logPrintf("could not analyse index, error: %s\n", e.what());
        else
            AM_STD::logPrintf("Database::Impl::insertPresets(%s) - sqlite error:%s\n", stage, e.what());
        return false;
    }

    if (mode == kReplaceAll)
    {
        // The marks go back on only now that the new rows exist, and still before the commit, so
        // no reader sees the library without them. The dump is cleaned after it has been used.
        library.restoreFavourites(db, verbose);
        library.cleanFavouritesDump(db, verbose);
    }
    const auto commit = std::chrono::steady_clock::now();
    write.commit();
    if (verbose)
        AM_STD::logPrintf("%.2f:transaction in: %.6f", secondsBetween(library.openStart(), clock.now()),
                          secondsBetween(commit, std::chrono::steady_clock::now()));
    return true;
}

void LibraryScan::resetStatistics()
{
    scanTime = loadTime = parseTime = Statistic{};
    samples = 0;
}

void LibraryScan::addSample(double d, double l, double p)
{
    // The test for the first sample is made once, when the lambda is created, so all three
    // statistics treat this sample alike. The first value sets minimum, maximum and sum; the
    // values 2, 5 and 3 end as 2, 5 and 10.
    const auto fold = [first = samples == 0](Statistic& s, double v)
    {
        if (first)
            s = {v, v, v};
        else
        {
            if (v < s.minimum)
                s.minimum = v;
            else if (v > s.maximum)
                s.maximum = v;
            s.sum += v;
        }
    };
    fold(scanTime, d);
    fold(loadTime, l);
    fold(parseTime, p);
    ++samples;
}

void LibraryScan::logStatistics() const
{
    // With no samples or a zero total, 1 is the divisor, so the report prints zeros instead of
    // dividing by zero.
    const double count = samples ? static_cast<double>(samples) : 1.0;
    const double total = scanTime.sum > 0 ? scanTime.sum : 1.0;
    AM_STD::logPrintf("  scan   time min %.6f avg %.6f max %.6f total %.4f", scanTime.minimum,
                      scanTime.sum / count, scanTime.maximum, scanTime.sum);
    AM_STD::logPrintf("  load   time min %.6f avg %.6f max %.6f total %.4f(%.1f)", loadTime.minimum,
                      loadTime.sum / count, loadTime.maximum, loadTime.sum, 100.0 * loadTime.sum / total);
    AM_STD::logPrintf("  parse  time min %.6f avg %.6f max %.6f total %.4f(%.1f)", parseTime.minimum,
                      parseTime.sum / count, parseTime.maximum, parseTime.sum, 100.0 * parseTime.sum / total);
}

void LibraryScan::readNativeMetaBlock(Database::Impl& library, const AM_Sqlite::database& on,
                                      std::string_view text, ScannedPresetFile& entry,
                                      std::map<std::string, std::int32_t>& droppedTags)
{
    // Other formats have no header to test, and their entries are left as checkedEntry made them.
    if (entry.format != 1) return;
    // Every state text the engine writes names its product ("#AM=", or "M=" in the
    // predecessor's); random bytes and other text do not.
    std::string module, product;
    if (!AM_Parser::scanHeaderKeys(text, module, product)) throw NotAPreset("no preset header");
    ScannedPreset meta;
    meta.fileName = AM_STD::wideToUtf8(entry.file);
    meta.storedFolder = AM_STD::wideToUtf8(entry.storedFolder);
    DroppedTagTally tally;
    // The delegate fills meta and tally while parseMeta runs, which is why both are read only
    // afterwards.
    PresetParseDelegate delegate(on, library.tagsDescription(), meta, tally);
    AM_Parser::parseMeta(text, delegate);
    // The fault is tested before anything is moved into the entry, so a rejected file leaves the
    // entry unchanged.
    if (!meta.fault.empty()) throw NotAPreset(meta.fault);
    entry.author = std::move(meta.author);
    entry.description = std::move(meta.description);
    entry.usage = std::move(meta.usage);
    entry.bank = std::move(meta.bank);
    entry.tagIDs = std::move(meta.tags);
    for (const auto& [tag, count] : tally.snapshot())
        droppedTags[tag] += count;
}

// Creates the scanner and connects it to the library. The library and two of its hooks share
// ownership, so the returned reference is valid as long as one of them still holds the scanner.
// The scanner itself keeps only a plain reference to the library, which must therefore outlive it.
LibraryScan& installLibraryScan(Database::Impl& library)
{
    auto scan = std::make_shared<LibraryScan>(library);
    // The parser is a replaceable member. Where it is empty, files are still mapped and listed,
    // but their text fields and tags are not filled in.
    scan->parseMetaBlock = &LibraryScan::readNativeMetaBlock;
    library.scanner = scan;
    // A scan started through this hook always replaces all rows; an append scan is reached through
    // startScan or rescanDirectory.
    library.hooks.startScanThread = [scan](Database::Impl&, bool verbose, std::int32_t result, bool slow)
    { scan->start(verbose, result, slow, LibraryScan::kReplaceAll); };
    library.hooks.stopScan = [scan](Database::Impl&) { scan->stop(); };
    library.hooks.dumpFavourites = [](Database::Impl& impl, bool logTimes)
    { return impl.dumpFavourites(logTimes); };
    return *scan;
}

float Database::Impl::scanProgress() const
{
    // The local copy keeps the scanner alive for the length of the call. Without a running scan
    // the answer is 1, the same as for a finished one.
    const std::shared_ptr<LibraryScan> scan = scanner;
    return scan && scan->scanning() ? scan->progress() : 1.0f;
}

} // namespace AM_Presets
