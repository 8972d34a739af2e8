#include "presets/library/AM_PresetsDatabaseImpl.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include <unistd.h>

#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_Path.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "presets/library/AM_PresetFormat.h"
#include "presets/library/AM_PresetsDatabaseUpdatesDelegate.h"

namespace AM_Presets
{

namespace
{
// The slots keep references to their texts, which live as long as the program.
const std::string kInsertPresetSQL =
    "INSERT INTO main.presets (presetID, name, format, path, last, author, desc, "
    "use, bank) VALUES(?, ?, ?, ?, ?,  ?, ?, ?,?);";
const std::string kPresetInfoSQL =
    "SELECT p.presetID, p.name, p.path, p.format, m.tagID FROM main.presets p LEFT "
    "JOIN tagMap m ON m.presetID = p.presetID AND m.tagID < " +
    std::to_string(kFirstTagID) + " WHERE p.presetID=?;";
const std::string kPresetMetaSQL = "SELECT author, desc, use, bank FROM main.presets WHERE presetID=?;";
const std::string kPresetTagsSQL = "SELECT tagID FROM main.tagMap WHERE presetID=? ORDER BY tagID;";

const char* const kCreateGlobalsSQL = "CREATE TABLE main.globals(version INT NOT NULL,product TEXT NOT "
                                      "NULL,creation INT NOT NULL,lastUp INT,count "
                                      "INT,dbcc INT NOT NULL,scan INT NOT NULL,tagCreate INT NO NULL);";
const char* const kCreateTablesSQL = "CREATE TABLE main.presets(presetID INTEGER PRIMARY KEY NOT NULL,name "
                                     "TEXT NOT NULL,format INT NOT NULL,path "
                                     "TEXT NOT NULL,last INT NOT NULL,author TEXT,desc TEXT,use TEXT,bank "
                                     "TEXT);CREATE TABLE main.tagMap(presetID "
                                     "INTEGER NOT NULL,tagID INTEGER NOT NULL);CREATE UNIQUE INDEX idi ON "
                                     "presets(presetID);CREATE INDEX idb ON "
                                     "presets(bank);CREATE INDEX idx ON presets(name, format, path);CREATE "
                                     "INDEX idp ON tagMap(presetID);CREATE "
                                     "INDEX idt ON tagMap(tagID);CREATE INDEX idf ON presets(path);";

struct IndexDefinition
{
    const char* name;
    const char* sql;
};
// Checked on every open of a current file, in this order; idb is left to the next rebuild.
const IndexDefinition kIndexes[] = {
    {"idi", "CREATE UNIQUE INDEX idi ON presets(presetID);"},
    {"idx", "CREATE INDEX idx ON presets(name, format, path);"},
    {"idp", "CREATE INDEX idp ON tagMap(presetID);"},
    {"idt", "CREATE INDEX idt ON tagMap(tagID);"},
    // Every folder's count and list selects by path; without it each one reads all rows.
    // Files made before it gain it on their next open, and builds that do not know it
    // read and write such a file as before.
    {"idf", "CREATE INDEX IF NOT EXISTS idf ON presets(path);"},
};

// How long a write waits for another connection's: the main thread no longer than a
// rescan's one write of all rows takes, the scan as long as an edit or another instance may.
constexpr int kMainBusyMilliseconds = 2000;
constexpr int kScanBusyMilliseconds = 10000;

std::string nowSeconds()
{
    return std::to_string(static_cast<long long>(std::time(nullptr)));
}

double secondsBetween(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// A library in memory is nobody else's: its lock gets a file of its own in the temporary
// folder, so that two of them never refuse each other (or write into the working folder).
std::u16string lockPathFor(const std::u16string& libraryPath)
{
    if (libraryPath != u":memory:") return libraryPath + u".lock";
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("sarvo-memory-library-" + std::to_string(::getpid()) + "-" +
                                        std::to_string(counter.fetch_add(1)) + ".lock");
    return AM_STD::wideOfPath(file);
}
} // namespace

std::u16string damageMarkPath(const std::u16string& libraryPath) { return libraryPath + u".check"; }

Database::Impl::Impl(Database& owner, const std::u16string& path)
    : db(AM_Sqlite::open_database(AM_STD::wideToUtf8(path))), libraryPath(path),
      tags(std::make_unique<AM_Tags::Description>()), lockFile(lockPathFor(path)),
      insertPreset(db, kInsertPresetSQL), presetInfo(db, kPresetInfoSQL), presetMeta(db, kPresetMetaSQL),
      presetTags(db, kPresetTagsSQL), owning(owner)
{
    AM_Sqlite::exec(db, "PRAGMA foreign_keys=OFF");
    AM_Sqlite::exec(db, "PRAGMA synchronous=" + std::to_string(3));
    // An edit made while the scan writes waits for the scan's commit rather than failing.
    AM_Sqlite::exec(db, "PRAGMA busy_timeout=" + std::to_string(kMainBusyMilliseconds));
    if (AM_Sqlite::get_journal_mode(db) != 6) AM_Sqlite::exec(db, "PRAGMA journal_mode = WAL");
}

void Database::Impl::openScanConnection()
{
    if (libraryPath == u":memory:" || scanDb) return;
    try
    {
        AM_Sqlite::database scan = AM_Sqlite::open_database(AM_STD::wideToUtf8(libraryPath));
        AM_Sqlite::exec(scan, "PRAGMA foreign_keys=OFF");
        AM_Sqlite::exec(scan, "PRAGMA synchronous=" + std::to_string(3));
        // The scan waits out the main thread's edits (and other instances' writes).
        AM_Sqlite::exec(scan, "PRAGMA busy_timeout=" + std::to_string(kScanBusyMilliseconds));
        const std::string tagsFile = AM_Sqlite::database_filename(db, "tagsDB");
        if (!tagsFile.empty()) AM_Sqlite::attach_database(scan, AM_STD::utf8ToWideLenient(tagsFile), "tagsDB");
        scanDb = std::move(scan);
        // The editor's connection leaves the checkpoints to the scan's: otherwise the first
        // small write of the editor's after a rescan (a search's history entry) would copy
        // the rescan's whole write-ahead log into the library file and sync it before
        // returning. The scan's connection checkpoints on its commits and when a scan ends.
        AM_Sqlite::exec(db, "PRAGMA wal_autocheckpoint=0");
    }
    catch (const std::runtime_error& e)
    {
        AM_STD::logFormatted("ERROR: the preset scan shares the library's connection: {}", e.what());
    }
}

Database::Impl::~Impl()
{
    try
    {
        if (hooks.stopScan) hooks.stopScan(*this);
        // The scan has let go of the write lock: what the search lists left for it goes in now.
        if (hooks.writeDeferredSearches) hooks.writeDeferredSearches(*this);
    }
    catch (const std::exception& e)
    {
        AM_STD::logFormatted("ERROR[AM_Presets::Database::Impl::~Impl]: {}", e.what());
    }
    // Damage met during the session, in a page the opening's checks never read, is found
    // by the next opening only if something says to look. The report does not tell which
    // file it was, so every library open meanwhile is marked; a clean check clears the mark.
    if (libraryPath != u":memory:" && AM_Sqlite::damage_reports().load(std::memory_order_relaxed) != damageReportsAtOpen)
    {
        const std::filesystem::path mark(AM_STD::wideToUtf8(damageMarkPath(libraryPath)));
        if (std::FILE* file = std::fopen(mark.c_str(), "wb"))
            std::fclose(file);
        else
            AM_STD::logFormatted("ERROR: cannot mark the preset database for a check at its next opening: {}",
                                 mark.string());
    }
}

void Database::Impl::logTiming(const char* label, std::chrono::steady_clock::time_point since) const
{
    const auto now = std::chrono::steady_clock::now();
    AM_STD::logPrintf("%.2f:%s in %.4f sec.", secondsBetween(openBegan, now), label,
                      secondsBetween(since, now));
}

bool Database::Impl::open(const std::u16string& tagListPath, const std::u16string& nksMapPath, bool verbose,
                          bool forceRescan, bool slowScan)
{
    if (status() != kStatusConstructed)
    {
        if (hooks.reloadSearchLists) hooks.reloadSearchLists(*this);
        notifySearchesChanged();
        return false;
    }
    openBegan = std::chrono::steady_clock::now();
    logTimes = verbose;
    setStatus(kStatusOpening);
    const std::int32_t result = createGlobals();
    if ((result == kGlobalsRebuilt || result == kGlobalsCurrent) && hooks.dumpFavourites)
        hooks.dumpFavourites(*this, verbose);
    if (result == kGlobalsCurrent)
    {
        ensureIndexes();
        if (browser.root.children.empty()) loadBrowserTree(verbose);
    }
    else
        createTables();

    const std::u16string tagsDbPath = tagListPath + u"db";
    if (hooks.buildTagsDatabase) hooks.buildTagsDatabase(*this, tagListPath, tagsDbPath, nksMapPath);
    AM_Sqlite::attach_database(db, tagsDbPath, "tagsDB");
    openScanConnection();
    if (hooks.loadTagsDescription) hooks.loadTagsDescription(*this);
    if (hooks.createSearchLists) hooks.createSearchLists(*this);

    if (!lockFile.lock())
    {
        // Another instance owns the library; this one follows it through dbcc.
        const std::int32_t state = getScanState();
        setStatus(state == 1 || state == 3 ? kStatusFullScan : kStatusLockedElsewhere);
        return false;
    }
    if (AM_Sqlite::table_exists(db, "main.globals")) AM_Sqlite::exec(db, "UPDATE main.globals SET dbcc = 0;");
    // A new or rebuilt file scans in full anyway, and its fresh scan state of 1 is no crash.
    bool tagResync = false;
    const bool scanNeeded = result == kGlobalsCurrent && decideRecoveryScan(tagResync);

    if (result == kGlobalsCreated || result == kGlobalsRebuilt)
    {
        setScanState(1);
        if (status() != kStatusFullScan)
        {
            setStatus(kStatusFullScan);
            notifyStateChange();
        }
        if (hooks.startScanThread) hooks.startScanThread(*this, verbose, result, slowScan);
    }
    else if (forceRescan || scanNeeded)
    {
        setScanState(2);
        setStatus(tagResync ? kStatusFullScan : kStatusRescanning);
        notifyStateChange();
        if (hooks.startScanThread) hooks.startScanThread(*this, verbose, result, slowScan);
    }
    else
        setStatus(kStatusReady);
    return true;
}

bool Database::Impl::decideRecoveryScan(bool& tagResync)
{
    const std::int32_t state = getScanState();
    if (state == 1 || state == 2)
    {
        AM_STD::logPrintf("ALERT! Recovering database from crash or misbehaving host...");
        return true;
    }
    if (state == 3)
    {
        AM_STD::logPrintf("Recovering database from quitting while scanning...");
        return true;
    }
    if (!isTagCreationInSync())
    {
        AM_STD::logPrintf("TagsDB and PresetDB out of sync (tag creation changed). Requires scanning...");
        tagResync = true;
        return true;
    }
    return false;
}

void Database::Impl::ensureIndexes()
{
    for (const auto& index : kIndexes)
    {
        try
        {
            if (AM_Sqlite::index_exists(db, index.name)) continue;
            AM_STD::logFormatted("WARNING: index {} didn't exist. Trying to create.", index.name);
            AM_Sqlite::exec(db, index.sql);
        }
        catch (const std::runtime_error& e)
        {
            AM_STD::logFormatted("ERROR: could not create index {}. {}", index.name, e.what());
        }
    }
}

std::int32_t Database::Impl::createGlobals()
{
    std::int32_t result = kGlobalsCreated;
    if (AM_Sqlite::table_exists(db, "main.globals"))
    {
        const std::int64_t fileVersion = AM_Sqlite::query_int64(db, "SELECT version FROM main.globals;");
        if (fileVersion >= kSchemaVersion)
        {
            try
            {
                const std::int64_t count = AM_Sqlite::query_int64(db, "SELECT count FROM main.globals;");
                AM_Sqlite::exec(db, "UPDATE main.globals SET lastUp=" + nowSeconds() +
                                        ", count=" + std::to_string(count + 1) + ";");
            }
            catch (const std::runtime_error& e)
            {
                AM_STD::logPrintf("could not create tables, error: %s\n", e.what());
            }
            try
            {
                version = AM_Sqlite::query_int64(db, "SELECT version FROM globals;");
            }
            catch (const std::runtime_error& e)
            {
                AM_STD::logPrintf("could not find version, error: %s\n", e.what());
            }
            return kGlobalsCurrent;
        }
        AM_Sqlite::exec(db, "DROP TABLE IF EXISTS main.globals;");
        result = kGlobalsRebuilt;
        // Files before version 3 kept the tag vocabulary in the library itself.
        if (fileVersion < 3)
            AM_Sqlite::exec(db, "DROP TABLE IF EXISTS main.tags; DROP TABLE IF EXISTS main.tagGroups;");
    }
    try
    {
        const std::string now = nowSeconds();
        AM_Sqlite::exec(db, kCreateGlobalsSQL);
        AM_Sqlite::statement insert(
            db, AM_Sqlite::bound_sql{"INSERT INTO main.globals(version, product, creation, "
                                     "lastUp, count, dbcc, scan, tagCreate) VALUES(" +
                                         std::to_string(kSchemaVersion) + ", ?1, " + now + "," + now +
                                         ", 1, 0, 1, 0);",
                                     {AM_Sqlite::database_filename(db, "main")}});
        insert.step();
        version = kSchemaVersion;
    }
    catch (const std::runtime_error& e)
    {
        AM_STD::logPrintf("could not create tables, error: %s\n", e.what());
    }
    return result;
}

bool Database::Impl::createTables()
{
    const bool existed = AM_Sqlite::table_exists(db, "main.presets");
    try
    {
        if (existed)
        {
            const auto begin = std::chrono::steady_clock::now();
            AM_Sqlite::exec(
                db, "DROP TABLE IF EXISTS main.tagMap; DROP TABLE IF EXISTS main.search; DROP TABLE IF "
                    "EXISTS main.presets;");
            if (logTimes) logTiming("clean old scan tables", begin);
        }
        const auto begin = std::chrono::steady_clock::now();
        AM_Sqlite::exec(db, kCreateTablesSQL);
        if (logTimes) logTiming("database setup", begin);
    }
    catch (const std::runtime_error& e)
    {
        AM_STD::logPrintf("could not create tables, error: %s\n", e.what());
        throw;
    }
    return existed;
}

bool Database::Impl::isTagCreationInSync()
{
    return AM_Sqlite::query_int64(db, "SELECT creation FROM tagsDB.tagGlobals;") ==
           AM_Sqlite::query_int64(db, "SELECT tagCreate FROM main.globals;");
}

std::vector<std::string> Database::Impl::queryTexts(const AM_Sqlite::bound_sql& statement)
{
    std::vector<std::string> rows;
    try
    {
        AM_Sqlite::statement s(db, statement);
        while (s.step())
            rows.push_back(s.column_text(0));
    }
    catch (const std::runtime_error& e)
    {
        AM_STD::logPrintf("sqlite error:%s\n", e.what());
    }
    return rows;
}

std::vector<PresetInfo> Database::Impl::readPresetRows(AM_Sqlite::statement& rows)
{
    std::vector<PresetInfo> presets;
    while (rows.step())
    {
        PresetInfo info;
        info.presetID = rows.column_int64_or(0, 0);
        info.name = rows.column_text(1);
        info.storedFolder = AM_STD::utf8ToWideLenient(rows.column_text(2));
        info.folder = toFilesystemPath(info.storedFolder);
        info.extension = extensionFromFormat(rows.column_int64_or(3, 0));
        info.tagID = static_cast<std::int32_t>(rows.column_int64_or(4, -1));
        presets.push_back(std::move(info));
    }
    return presets;
}

bool Database::Impl::deletePreset(std::int64_t presetID, bool keepMarks)
{
    bool deleted = false;
    try
    {
        AM_Sqlite::transaction frame(db);
        deleted = deletePresetRows(presetID, keepMarks);
        frame.commit();
    }
    catch (const std::runtime_error& e)
    {
        AM_STD::logPrintf("could not delete preset with id=%d, error: %s\n", static_cast<int>(presetID),
                          e.what());
        return false;
    }
    // Counted only once the deletion is committed, so other instances never chase a change
    // that was rolled back.
    if (deleted) bumpChangeCount();
    return deleted;
}

std::int32_t Database::Impl::getScanState()
{
    try
    {
        const std::int64_t state = AM_Sqlite::query_int64(db, "SELECT scan FROM main.globals;");
        return state >= 1 && state <= 3 ? static_cast<std::int32_t>(state) : 0;
    }
    catch (const std::runtime_error& e)
    {
        // An unreadable state counts as an interrupted scan, so the owner rescans.
        AM_STD::logPrintf("sqlite exception: %s", e.what());
        return 1;
    }
}

void Database::Impl::setScanStateOn(const AM_Sqlite::database& on, std::int32_t value)
{
    if (value < 0 || value > 3) return;
    AM_Sqlite::exec(on, "UPDATE main.globals SET scan=" + std::to_string(value) + ";");
}

void Database::Impl::bumpChangeCountOn(const AM_Sqlite::database& on)
{
    // Counts that found the library written by another connection go with this one.
    const std::int64_t count = 1 + owedChanges.exchange(0);
    if (!addToChangeCount(on, count)) owedChanges += count;
}

void Database::Impl::writeOwedChangeCount()
{
    const std::int64_t owed = owedChanges.exchange(0);
    if (owed > 0 && !addToChangeCount(db, owed)) owedChanges += owed;
}

bool Database::Impl::addToChangeCount(const AM_Sqlite::database& on, std::int64_t count)
{
    const std::string sql = "UPDATE main.globals SET dbcc = dbcc + " + std::to_string(count) + ";";
    try
    {
        // One try, which waits at most the connection's busy timeout: a full rescan holds the
        // lock for as long as it writes its rows, and the main thread must not wait for it
        // over and over. (A count that never waited at all took the lock so often between the
        // edits that the scan could hardly get it back.)
        AM_Sqlite::exec(on, sql);
    }
    catch (const std::exception&)
    {
        return false;
    }
    localChanges += count;
    return true;
}

std::int64_t Database::Impl::getChangeCount()
{
    return AM_Sqlite::query_int64(db, "SELECT dbcc FROM main.globals;");
}

void Database::Impl::addListener(DatabaseUpdatesDelegate* listener)
{
    listeners.push_back(listener);
    listener->stateChanged(owning, reportedStatus, 0);
}

void Database::Impl::removeListener(DatabaseUpdatesDelegate* listener)
{
    std::erase(listeners, listener);
    if (!listeners.empty()) return;
    if (hooks.stopScan) hooks.stopScan(*this);
    stopWatchingFolders();
}

void Database::Impl::notifyStateChange()
{
    directNotify = true;
    const std::int32_t now = status();
    if (now != reportedStatus)
    {
        if (now == kStatusReady) loadBrowserTree(false);
        reportedStatus = now;
        for (auto* l : std::vector(listeners))
            l->stateChanged(owning, now, 0);
    }
    directNotify = false;
}

void Database::Impl::notifyPresetsChanged(DatabaseUpdatesDelegate* caller)
{
    if (directNotify)
    {
        if (caller) caller->presetsChanged(owning);
        return;
    }
    for (auto* l : std::vector(listeners))
        l->presetsChanged(owning);
}

std::int64_t Database::Impl::notifyFolderContentsChanged(DatabaseUpdatesDelegate* caller)
{
    if (directNotify) return caller ? caller->folderContentsChanged(owning) : 0;
    std::int64_t last = 0;
    for (auto* l : std::vector(listeners))
        last = l->folderContentsChanged(owning);
    return last;
}

void Database::Impl::notifyFoldersChanged()
{
    for (auto* l : std::vector(listeners))
        l->foldersChanged(owning, true);
}

void Database::Impl::notifySearchesChanged()
{
    for (auto* l : std::vector(listeners))
        l->searchesChanged(owning);
}

void Database::Impl::notifyTagsChanged()
{
    for (auto* l : std::vector(listeners))
        l->tagsChanged(owning);
}

void Database::Impl::notifyMetaDataChanged(std::int32_t fieldKind)
{
    for (auto* l : std::vector(listeners))
        l->metaDataChanged(owning, fieldKind);
}

void Database::Impl::notifyDatabaseNotice(DatabaseUpdatesDelegate* caller)
{
    if (directNotify)
    {
        if (caller) caller->databaseNotice(owning);
        return;
    }
    for (auto* l : std::vector(listeners))
        l->databaseNotice(owning);
}

} // namespace AM_Presets
