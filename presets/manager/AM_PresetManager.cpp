/*
 * Builds the folder tree of a preset list and opens the SQLite library behind it. setup() creates
 * the list and then takes one of two ways: "Presets" gets domain folders backed by a library,
 * other modules get folders read straight from disk. Libraries are shared between lists through
 * the manager's libraries vector, where openLibrary looks for a file before opening it. A damaged
 * file is moved aside and replaced by a new one, and a library that cannot be opened at all gives
 * way to one in memory. On destruction the lists let go of their libraries before the manager
 * does.
 */
#include "presets/manager/AM_PresetManager.h"

#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <map>

#include "AM_Files/AM_FilesystemSupport.h"
#include "DovuvUzuzuzuFrame/AM_IParaManEngine.h"
#include "DovuvUzuzuzuFrame/AM_ProcessDescription.h"
#include "DovuvUzuzuzuFrame/iAM_View_Interface.h"
#include "ObjectLibrary/AM_Locale.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_Path.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "platform/AM_DirectoryFinder.h"
#include "presets/library/AM_PresetsDatabase.h"
#include "presets/library/AM_PresetsDatabaseImpl.h"
#include "presets/library/AM_PresetsScan.h"
#include "presets/library/AM_PresetsTagsSteps.h"
#include "presets/lists/AM_ModulePresetList.h"
#include "presets/lists/AM_PresetDBFolder.h"
#include "presets/lists/AM_SpecialFolders.h"
#include "presets/search/AM_PresetsSearchList.h"
#include "presets/search/AM_PresetsSearchLists.h"
#include "presets/tags/AM_TagsDescription.h"

namespace fs = std::filesystem;

namespace
{

// A name that fills the field has no terminating zero, so the length is capped at the 32 bytes of
// the field instead of being left to strlen.
std::string nameField(const char* field)
{
    return std::string(field, strnlen(field, 32));
}

// Maps display name to short name. Being a static inside a function, it is built on first use and
// so does not depend on the order in which other statics are initialised.
std::map<std::string, std::string>& shortNames()
{
    static std::map<std::string, std::string> registry;
    return registry;
}

void fillNamed(std::string& text, const std::string& key, const std::string& value)
{
    // Replaces the first occurrence and no further ones; a text that lacks the placeholder stays
    // as it is.
    if (const auto at = text.find(key); at != std::string::npos) text.replace(at, key.size(), value);
}

// The first free name beside the file ("<name>.damaged", then "<name>.damaged-2" ...).
fs::path damagedName(const fs::path& file)
{
    fs::path aside = file;
    aside += ".damaged";
    // The name tested is the one made in the round before, so n is already the suffix to try next:
    // with ".damaged" and ".damaged-2" present, n reaches 3 and ".damaged-3" is returned. The
    // search stops at suffix 999.
    for (int n = 2; fs::exists(aside) && n < 1000; ++n)
    {
        aside = file;
        aside += ".damaged-" + std::to_string(n);
    }
    return aside;
}

// Moves a damaged library (and the write-ahead log that belongs to it, which must not be
// replayed into the new file) aside, where it is kept. The path it moved to; a failure to
// move throws.
fs::path moveDamagedAside(const fs::path& file)
{
    const fs::path aside = damagedName(file);
    // The library itself moves first, and with the throwing form of rename: if that fails, its
    // companion files are still untouched. The steps after it are done as far as they succeed and
    // report nothing.
    fs::rename(file, aside);
    std::error_code ec;
    fs::path wal = file, walAside = aside, shm = file;
    wal += "-wal";
    walAside += "-wal";
    shm += "-shm";
    if (fs::exists(wal, ec)) fs::rename(wal, walAside, ec);
    // The "-shm" file is SQLite's index into the write-ahead log and is rebuilt when needed, so it
    // is dropped and not kept.
    fs::remove(shm, ec);
    // The mark speaks of the file just moved away. Left in place, it would make libraryLeftOpen
    // report the new library as left open.
    fs::remove(AM_PresetManager::damageMark(file), ec);
    return aside;
}

} // namespace

// --- process-wide helpers ---------------------------------------------------------------

namespace AM_PresetManager
{

AM_PresetManagerImpl& instance()
{
    static AM_PresetManagerImpl manager;
    return manager;
}

// SQLite may call this from whichever thread hits the condition, and the callback must not call
// back into SQLite. It therefore does no more than count and log.
void sqliteLog(void*, int code, const char* text)
{
    // A recovered write-ahead log after a host crash and SQLite's automatic indexes are
    // routine; logging them would bury the messages that matter.
    if (code == SQLITE_NOTICE_RECOVER_WAL || code == SQLITE_WARNING_AUTOINDEX) return;
    // Extended result codes keep the primary code in their low byte: SQLITE_CORRUPT_VTAB is 267,
    // and 267 & 0xff is 11, SQLITE_CORRUPT. Relaxed order is enough for a bare counter that
    // publishes no other data.
    if ((code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB)
        AM_Sqlite::damage_reports().fetch_add(1, std::memory_order_relaxed);
    AM_STD::logPrintf("sqlite log: (%d) %s\n", code, text ? text : "");
}

bool installSqliteLog()
{
    static const bool installed = []
    {
        // SQLite accepts this setting only before it is initialised, which opening a first
        // database does; later the call fails with SQLITE_MISUSE. The static above makes it a
        // single attempt, and a failure is remembered too.
        const int rc = sqlite3_config(SQLITE_CONFIG_LOG, &sqliteLog, nullptr);
        if (rc != SQLITE_OK)
        {
            AM_STD::logPrintf("sqlite log install error: %d.\n", rc);
            return false;
        }
        AM_STD::logPrintf("sqlite log installed.\n");
        return true;
    }();
    return installed;
}

fs::path damageMark(const fs::path& file)
{
    return AM_STD::pathOfWide(AM_Presets::damageMarkPath(AM_STD::wideOfPath(file)));
}

// Tells whether the last use of the file did not end in an orderly way. It has to be asked before
// the library is opened, since opening can create or change the very files it looks at.
bool libraryLeftOpen(const fs::path& file)
{
    std::error_code ec;
    fs::path lock = file, wal = file;
    lock += ".lock";
    wal += "-wal";
    if (fs::exists(lock, ec)) return true;
    if (fs::exists(damageMark(file), ec)) return true;
    // Closing the last connection normally folds the write-ahead log into the database and removes
    // it, so one with content means that did not happen. A missing log sets ec and gives false.
    const auto walSize = fs::file_size(wal, ec);
    return !ec && walSize > 0;
}

// Reports damage by throwing corrupt, or whatever error SQLite raises during the reads; returning
// normally means that no damage was met. The cheap tests run at each call, the full read when
// leftOpen is set.
void checkLibraryFile(const AM_Presets::Database& library, const fs::path& file, bool leftOpen)
{
    const AM_Sqlite::database& db = library.impl->database();
    // What every opening reads first: a damaged page among them fails here, not halfway
    // through the opening.
    if (AM_Sqlite::table_exists(db, "main.globals"))
        AM_Sqlite::query_int64(db, "SELECT version + scan + dbcc FROM main.globals;");
    // A file cut short (a copy or a disk that stopped early) lacks pages its header counts.
    // Pages in a write-ahead log are not in the file yet, so the length only tells without one.
    std::error_code ec;
    fs::path wal = file;
    wal += "-wal";
    const auto walSize = fs::file_size(wal, ec);
    // A missing log shows up as an error from file_size, which here is the ordinary case and means
    // the same as an empty one.
    if (ec || walSize == 0)
    {
        const std::int64_t pages = AM_Sqlite::query_int64(db, "PRAGMA page_count;");
        const std::int64_t pageSize = AM_Sqlite::query_int64(db, "PRAGMA page_size;");
        const auto length = fs::file_size(file, ec);
        // With 100 pages of 4096 bytes the file must hold 409600 bytes; at 204800 the message says
        // it holds 50 of its 100 pages. A file longer than its page count passes.
        if (!ec && static_cast<std::int64_t>(length) < pages * pageSize)
            throw AM_Sqlite::exceptions::corrupt("the file holds " + std::to_string(length / pageSize) +
                                                 " of its " + std::to_string(pages) + " pages");
    }
    if (!leftOpen) return;
    // A quick check reads every page once but compares no index with its table.
    AM_Sqlite::statement check(db, "PRAGMA quick_check(1);");
    // The argument 1 makes SQLite stop at the first problem, so the first row is either "ok" or
    // the description that becomes the exception's text. Getting no row counts as damage.
    const std::string verdict = check.step() ? check.column_text(0) : std::string("no answer");
    if (verdict != "ok") throw AM_Sqlite::exceptions::corrupt(verdict);
    // Reached only after a passed check, so a file that fails keeps its mark. Until the mark goes,
    // each new opening would pay for the full read again.
    fs::remove(damageMark(file), ec);
}

// "Filter/Left" gives "Filter", and a name without a slash comes back whole. The cut is at the
// first slash, so "A/B/C" gives "A".
std::string moduleBaseName(const std::string& name)
{
    const auto slash = name.find('/');
    return slash == std::string::npos ? name : name.substr(0, slash);
}

void registerModuleShortName(const std::string& shortName, const std::string& displayName)
{
    // emplace keeps an existing entry: the first short name registered for a display name stays,
    // and later ones for it are ignored.
    shortNames().emplace(displayName, shortName);
}

std::optional<std::string> findModuleShortName(const std::string& displayName)
{
    const auto found = shortNames().find(displayName);
    if (found == shortNames().end()) return std::nullopt;
    return found->second;
}

std::optional<std::string> findModuleDisplayName(const std::string& shortName)
{
    // The map is keyed the other way round, so this walks it. If several display names share a
    // short name, the one that sorts first is returned.
    for (const auto& [display, name] : shortNames())
        if (name == shortName) return display;
    return std::nullopt;
}

} // namespace AM_PresetManager

// --- folder builders --------------------------------------------------------------------

namespace AM_PresetFolderBuilders
{

std::unique_ptr<PresetFolder> makeFavouritesFolder(AM_Presets::Database& library)
{
    auto folder = std::make_unique<PresetFavouriteParentFolder>("Favourites");
    const auto& groups = library.impl->tagsDescription().groups;
    const std::int32_t marks = groups.empty() ? 0 : static_cast<std::int32_t>(groups.front()->tags.size());
    // The first tag group holds the favourite marks. Mark 0 is left out because
    // buildSpecialFolders gives it a folder of its own at the root; with four tags this adds
    // folders 1, 2 and 3, and with no groups the parent stays empty.
    for (std::int32_t i = 1; i < marks; ++i)
        folder->addChild(
            std::make_unique<PresetFavouriteFolder>(PresetFavouriteFolder::favouriteTypeName(i), i));
    return folder;
}

// Makes a folder with one child for each tag of the group, leaving out excludedTag; callers pass
// -1 when nothing is to be left out. With ownTag the folder itself stands for that tag, otherwise
// it just holds its children. A group that does not exist gives null, so callers test before
// adding.
std::unique_ptr<PresetFolder> makeTagGroupFolder(AM_Presets::Database& library, const std::string& groupName,
                                                 std::optional<std::int64_t> ownTag, std::int64_t excludedTag,
                                                 bool draggable)
{
    const AM_Tags::TagGroup* group = library.impl->tagsDescription().findGroupByName(groupName);
    if (!group) return nullptr;
    std::unique_ptr<PresetFolder> folder;
    if (ownTag)
        folder = std::make_unique<PresetTagFolder>(group->displayName, *ownTag);
    else
        folder = std::make_unique<PresetTagGroupFolder>(group->displayName, draggable);
    for (const AM_Tags::Tag& tag : group->tags)
        if (tag.id != excludedTag) folder->addChild(std::make_unique<PresetTagFolder>(tag, true));
    return folder;
}

std::unique_ptr<PresetFolder> makeCategoryFolder(AM_Presets::Database& library, const std::string& groupName,
                                                 std::int64_t excludedTag)
{
    auto folder = std::make_unique<PresetTagGroupFolder>(groupName, false);
    const AM_Tags::Description& tags = library.impl->tagsDescription();
    const AM_Tags::TagGroup* category = tags.findGroupByName(groupName);
    // An unknown category gives an empty folder, not null as makeTagGroupFolder does.
    if (!category) return folder;
    for (const auto& group : tags.groups)
    {
        // Takes the direct children of the category; groups nested deeper, without a parent or
        // without a name are passed over.
        if (!group->parentID || *group->parentID != category->id || group->name.empty()) continue;
        // A sub-category with its own tag (the tag named as it is, which the tag list gives
        // every sub-category it displays) is a folder of all its presets, its kinds below it.
        const bool ownTag = tags.displaysGroups && !group->tags.empty() && group->tags.front().name == group->name;
        if (ownTag)
        {
            auto sub = std::make_unique<PresetCategoryFolder>(group->displayName, group->firstTagID,
                                                              group->lastTagID);
            // The first tag is the sub-category's own and is already represented by the folder, so
            // listing it again below would show the same presets twice.
            for (const AM_Tags::Tag& tag : group->tags)
                if (tag.id != group->firstTagID && tag.id != excludedTag)
                    sub->addChild(std::make_unique<PresetTagFolder>(tag, true));
            folder->addChild(std::move(sub));
        }
        else if (tags.displaysGroups)
        {
            if (auto sub = makeTagGroupFolder(library, group->name, std::nullopt, excludedTag, false))
                folder->addChild(std::move(sub));
        }
        else
        {
            // When the tag list displays no groups, the sub-category level disappears and its tags
            // sit directly below the category.
            for (const AM_Tags::Tag& tag : group->tags)
                if (tag.id != excludedTag) folder->addChild(std::make_unique<PresetTagFolder>(tag, true));
        }
    }
    return folder;
}

std::unique_ptr<PresetFolder> makeUntaggedFolder()
{
    return std::make_unique<PresetUntaggedFolder>("[no Tags]");
}

std::unique_ptr<PresetFolder> makeShowcaseFolder(const std::string& name, std::int64_t tagID)
{
    return std::make_unique<ShowcaseFolder>(name, tagID);
}

std::unique_ptr<PresetFolder> makeSearchFolder(const std::shared_ptr<AM_Presets::SearchList>& searches,
                                               std::int32_t kind)
{
    // A library may have no search list yet, so the title then comes from the kind: 1 is the
    // history, other values are the saved searches.
    const std::string title =
        searches ? searches->getTitle() : (kind == 1 ? "Search History" : "Saved Searches");
    return std::make_unique<PresetSearchFolder>(title, searches, kind);
}

std::unique_ptr<PresetFolder> makeTuneRootFolder(const std::u16string& mainDirectory,
                                                 const std::u16string& otherDirectory)
{
    return std::make_unique<PresetTuneRootFSFolder>(mainDirectory, otherDirectory);
}

std::unique_ptr<PresetFolder> makeModuleRootFolder(const std::u16string& mainDirectory,
                                                   const std::u16string& otherDirectory)
{
    return std::make_unique<PresetModuleRootFSFolder>(mainDirectory, otherDirectory);
}

} // namespace AM_PresetFolderBuilders

// --- the manager ------------------------------------------------------------------------

AM_PresetManagerImpl::AM_PresetManagerImpl()
{
    // Comes first because the manager's libraries are opened through its methods, and SQLite takes
    // the log callback only before its first use.
    AM_PresetManager::installSqliteLog();
}

AM_PresetManagerImpl::~AM_PresetManagerImpl()
{
    for (const auto& library : libraries)
    {
        if (!library || !library->impl) continue;
        // The lists take themselves off the listener list as they let go.
        const std::vector<AM_Presets::DatabaseUpdatesDelegate*> listening = library->impl->getListeners();
        // Runs over a copy of the listener list, since releaseLibrary shortens the original and
        // would upset a loop over it.
        for (AM_Presets::DatabaseUpdatesDelegate* listener : listening)
            if (auto* list = dynamic_cast<ModulePresetList*>(listener)) list->releaseLibrary();
    }
    // The libraries go after the lists have let go, so that no list is left pointing at a library
    // that is being destroyed.
    libraries.clear();
}

// The ordinary, rebuilt and in-memory libraries in this code all come from here, so they carry the
// same scan, tag and search steps. These are installed before setupDomainFolders calls open() on
// the library.
std::shared_ptr<AM_Presets::Database> AM_PresetManagerImpl::makeLibrary(const std::u16string& path)
{
    auto library = std::make_shared<AM_Presets::Database>(path);
    AM_Presets::Database::Impl& impl = *library->impl;
    AM_Presets::installLibraryScan(impl);
    AM_Presets::installTagsSteps(impl);
    AM_Presets::installSearchLists(impl);
    // A list that stops listening also stops its editor's timer calls into the library.
    impl.hooks.unregisterTimerClient =
        [](AM_Presets::Database::Impl& self, AM_Presets::DatabaseUpdatesDelegate& who)
    {
        if (auto* list = dynamic_cast<ModulePresetList*>(&who); list && list->viewMan())
            list->viewMan()->unregisterClient(&self);
    };
    return library;
}

std::shared_ptr<AM_Presets::Database> AM_PresetManagerImpl::openInMemoryLibrary()
{
    return makeLibrary(u":memory:");
}

std::shared_ptr<AM_Presets::Database> AM_PresetManagerImpl::openLibrary(const fs::path& path,
                                                                        ModulePresetList& list)
{
    for (const auto& library : libraries)
    {
        // SQLite gives no file name, or an empty one, for a database in memory. Such a stand-by
        // library is therefore not matched here, and the file is tried again for the next list.
        const char* file = sqlite3_db_filename(library->impl->database().get(), "main");
        if (file && *file && fs::path(file) == path) return library;
    }
    std::shared_ptr<AM_Presets::Database> library;
    // Two levels are needed because an exception thrown inside a handler is not caught by the same
    // try. The inner one turns damage into a rebuild; the outer one receives other failures,
    // including those of the rebuild itself, and falls back to memory.
    try
    {
        try
        {
            // Has to come before makeLibrary, because an open connection may leave a write-ahead
            // log of its own that would be mistaken for an earlier one.
            const bool leftOpen = AM_PresetManager::libraryLeftOpen(path);
            library = makeLibrary(AM_STD::wideOfPath(path));
            AM_PresetManager::checkLibraryFile(*library, path, leftOpen);
        }
        catch (const AM_Sqlite::sqlite_exception& e)
        {
            // Damage is SQLite's to tell; any other failure (a permission, a full disk) is not.
            if (!dynamic_cast<const AM_Sqlite::exceptions::corrupt*>(&e) &&
                !dynamic_cast<const AM_Sqlite::exceptions::notadb*>(&e))
                throw;
            // Lets go of the connection before the file is moved: Windows refuses to rename a file
            // that is held open, and SQLite could still write to it. The pointer is null already
            // if makeLibrary was what threw.
            library.reset();
            library = rebuildDamagedLibrary(path, e.what(), list);
        }
    }
    catch (const std::exception& e)
    {
        AM_STD::logFormatted(
            "ERROR: Preset Database not accessible at {}, {}. Changes to presets might not be saved.",
            path.string(), e.what());
        if (iAM_ViewMan* host = list.viewMan())
        {
            std::string text = AM_Locale::getString(host->locale(), kInaccessibleLibraryText);
            fillNamed(text, "{path}", path.string());
            fillNamed(text, "{message}", e.what());
            host->showChoiceBox(text, "Preset Database not accessible", {"OK"}, iAM_ViewMan::Icon::Error);
        }
        // Lets the editor go on with a working library whose contents are gone once it is
        // released.
        library = openInMemoryLibrary();
    }
    // This reference keeps the library alive beyond its lists, so that a later list for the same
    // file finds it in the loop above.
    libraries.push_back(library);
    return library;
}

std::shared_ptr<AM_Presets::Database> AM_PresetManagerImpl::rebuildDamagedLibrary(const fs::path& path,
                                                                                  const std::string& cause,
                                                                                  ModulePresetList& list)
{
    // The move must succeed first: makeLibrary below uses the same path and would otherwise open
    // the damaged file again. Exceptions from either step reach the outer handler in openLibrary.
    const fs::path aside = moveDamagedAside(path);
    AM_STD::logFormatted("ERROR: the preset database {} is damaged ({}).", path.string(), cause);
    AM_STD::logFormatted("       It was kept as {}; a new one is built by scanning the preset folders.",
                         aside.string());
    auto library = makeLibrary(AM_STD::wideOfPath(path));
    if (iAM_ViewMan* host = list.viewMan())
    {
        std::string text = AM_Locale::getString(host->locale(), kDamagedLibraryText);
        // Names the file that was kept, not the library's usual path, so that the user can find
        // it.
        fillNamed(text, "{path}", aside.string());
        fillNamed(text, "{message}", cause);
        host->showChoiceBox(text, "Preset Database damaged", {"OK"}, iAM_ViewMan::Icon::Warning);
    }
    return library;
}

// Creates the list in out and fills it. The short name is registered first, then the names that
// the directory search needs are read from the plug-in. Without a plug-in these stay empty, as the
// description is zero-initialised.
void AM_PresetManagerImpl::setup(std::unique_ptr<ModulePresetList>& out, const ModulePresetListContext& host,
                                 const std::string& moduleName, const std::string& shortName,
                                 std::int32_t kind, std::uint64_t maxNameLength)
{
    const std::string display = AM_PresetManager::mapEnvelopeDisplayName(moduleName);
    const std::string shortKey = AM_PresetManager::mapEnvelopeName(shortName);
    AM_PresetManager::registerModuleShortName(shortKey, display);

    AM_ProcessDescription description{};
    std::string presetSubName;
    if (host.plugIn)
    {
        host.plugIn->getProcessDescription(description);
        AM_ParaManPluginInfo info;
        host.plugIn->getPluginInfo(info);
        presetSubName = info.names.subName.c_str();
    }
    // The sub-name is preferred for finding preset folders; a plug-in without one is looked up by
    // its plug-in name.
    if (presetSubName.empty()) presetSubName = nameField(description.pluginName);

    out = std::make_unique<ModulePresetList>(host, moduleName, shortName, kind);
    ModulePresetList& list = *out;
    if (moduleName == "Presets")
    {
        const std::optional<fs::path> data = host.viewMan ? host.viewMan->getFolderPath(3) : std::nullopt;
        if (data)
        {
            // Its answer is not needed: a folder that cannot be made shows as no domains.
            AM_FilesystemSupport::ensureDirectory(*data);
            setupDomainFolders(list, kind, display, description, presetSubName, *data);
        }
    }
    else
        setupModuleRoots(list, kind, display, description);
    // Clamped while still 64 bits wide, because narrowing first could turn a large value negative:
    // 5000000000 becomes 2147483647.
    list.maxNameLength = static_cast<std::int32_t>(std::min<std::uint64_t>(maxNameLength, INT32_MAX));
}

// Finds the directory for one domain and wraps it in a folder labelled folderName. Type 2 is
// searched by module display name, other types by presetSubName. A directory that cannot be found
// gives null, and the caller carries on with the other domain.
std::unique_ptr<PresetDBFolder>
AM_PresetManagerImpl::scanPresetFolders(std::int32_t type, std::int32_t domain, const char* folderName,
                                        const AM_ProcessDescription& d, const std::string& presetSubName,
                                        const std::string& displayName)
{
    const std::optional<fs::path> found =
        type == 2
            ? SFindModuleDirectory(domain, nameField(d.maker), nameField(d.productName),
                                   nameField(d.pluginName), displayName)
            : SFindDirectory(type, domain, nameField(d.maker), nameField(d.productName), presetSubName, 0);
    if (!found)
    {
        AM_STD::logPrintf("AM_View_Interface::scanPresetFolders createDomainFolder failed");
        return nullptr;
    }
    std::string directory = found->string();
    // Drops one trailing separator of either style, so "Presets/User/" is stored as
    // "Presets/User".
    if (!directory.empty() && (directory.back() == '/' || directory.back() == '\\')) directory.pop_back();
    return std::make_unique<PresetDBFolder>(folderName, AM_STD::utf8ToWideLenient(directory));
}

void AM_PresetManagerImpl::setupDomainFolders(ModulePresetList& list, std::int32_t kind,
                                              const std::string& displayName, const AM_ProcessDescription& d,
                                              const std::string& presetSubName, const fs::path& dataFolder)
{
    // Kind 4 searches type 5. Kind 2 searches type 2 unless the display name has a slash after its
    // first character: "Osc/Sub" has one at index 3 and stays with type 1, while "Osc" goes to
    // type 2. Other kinds use type 1.
    std::int32_t type = 1;
    if (kind == 4)
        type = 5;
    else if (kind == 2)
        type = displayName.find('/', 1) != std::string::npos ? 1 : 2;

    PresetRootFolder& root = list.newRootFolder();
    std::unique_ptr<PresetDBFolder> local =
        scanPresetFolders(type, 1, "Local", d, presetSubName, displayName);
    std::unique_ptr<PresetDBFolder> user = scanPresetFolders(type, 0, "User", d, presetSubName, displayName);

    const std::optional<fs::path> databaseFolder =
        SFindDirectory(14, 0, nameField(d.maker), nameField(d.productName), nameField(d.pluginName), 0);
    // The folders found above have not joined the tree yet and are released here, so the list
    // keeps an empty root and gets no library.
    if (!databaseFolder)
    {
        AM_STD::logPrintf("Failed to initialize the database");
        return;
    }
    const std::string product = nameField(d.pluginName);
    // For product "SarvoPro" and display name "Main" this is "SarvoPro_Main.presetsdb". The tag
    // list follows the same pattern in the data folder, while the NKS map is named after the
    // product alone and so is common to its display names.
    const fs::path libraryFile = *databaseFolder / (product + "_" + displayName + ".presetsdb");
    const fs::path tagList = dataFolder / (product + "_" + displayName + ".tags");
    const fs::path nksMap = dataFolder / (product + ".nksmap");

    try
    {
        // An older release named the file ".db"; it moves once, and the new name wins after.
        const fs::path older = *databaseFolder / (product + "_" + displayName + ".db");
        // The move has to happen before openLibrary, which could otherwise create an empty file
        // under the new name and leave the older one unused. A failure is logged and the opening
        // goes on.
        if (!fs::exists(libraryFile) && fs::exists(older)) fs::rename(older, libraryFile);
    }
    catch (const std::exception& e)
    {
        AM_STD::logFormatted("ERROR:{}", e.what());
    }

    std::shared_ptr<AM_Presets::Database> library = openLibrary(libraryFile, list);
    const auto began = std::chrono::steady_clock::now();
    // Done while local and user still own their folders, since both pointers are empty after the
    // moves below. The roots must also be known before open() runs.
    for (PresetDBFolder* domain : {local.get(), user.get()})
        if (domain) library->addRoot(u"\\" + AM_STD::utf8ToWide(domain->getName()), domain->getDirectory());
    // Read before the moves as well; afterwards both tests would be false and the function would
    // return early.
    const bool anyDomain = local || user;
    // The tree takes ownership, and the raw pointers are kept just to choose the folder shown
    // first.
    PresetFolder* shownLocal = local ? root.addChild(std::move(local)) : nullptr;
    PresetFolder* shownUser = user ? root.addChild(std::move(user)) : nullptr;
    AM_STD::logPrintf("added folders for '%s' in %.3f sec.\n", displayName.c_str(),
                      std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
    if (!anyDomain) return;

    AM_Presets::Database::Impl& impl = *library->impl;
    PresetBrowserOptions& options = list.getOptions();
    try
    {
        impl.open(AM_STD::wideOfPath(tagList), AM_STD::wideOfPath(nksMap),
                  options[PresetBrowserPrefs::kProfilePresetScan].get(),
                  options[PresetBrowserPrefs::kScanOnStartup].get(),
                  options[PresetBrowserPrefs::kSlowPresetScan].get());
    }
    catch (const std::exception& e)
    {
        // A broken tag list, NKS map or search table must not take the editor down; the
        // library goes on with what its opening got done.
        AM_STD::logFormatted("ERROR: opening the preset library {} failed: {}", libraryFile.string(),
                             e.what());
    }
    // What other programs save, copy or delete there reaches the lists without a rescan.
    impl.watchFolders();

    list.setLibrary(library);
    // The library reported its state while opening, before this list was attached to it, so the
    // last status is handed over by hand.
    list.stateChanged(*library, impl.lastReportedStatus(), 0);
    // The counterpart is the unregisterTimerClient hook set in makeLibrary, which must name the
    // same impl pointer.
    if (iAM_ViewMan* viewMan = list.viewMan()) viewMan->registerClient(&impl);
    // On a first scan the tree is still empty and there is nothing to build folders from yet.
    const bool cacheLoaded = !impl.browserTree().root.children.empty();
    if (cacheLoaded) list.rebuildFolderTree();

    buildSpecialFolders(list, *library);

    // Prefers a showcase folder unless the user has hidden it, then the local and then the user
    // folder. At least one of these two exists here, so first ends up set. The search needs
    // buildSpecialFolders to have run, as that is what adds the showcase folder.
    PresetFolder* first = nullptr;
    for (const auto& child : root.getChildren())
        if (dynamic_cast<ShowcaseFolder*>(child.get()) &&
            !options[PresetBrowserPrefs::kHideShowcaseFolder].get())
            first = child.get();
    if (!first) first = shownLocal ? shownLocal : shownUser;
    list.showFirstFolder(first);
    list.applyFolderExpansionLevel();
}

void AM_PresetManagerImpl::buildSpecialFolders(ModulePresetList& list, AM_Presets::Database& library)
{
    using namespace AM_PresetFolderBuilders;
    PresetRootFolder& root = list.getRoot();
    AM_Presets::Database::Impl& impl = *library.impl;
    const AM_Tags::Description& tags = impl.tagsDescription();
    // The first group holds the favourite marks, so it takes a second one before there is anything
    // to show under "Tags".
    const bool grouped = tags.groups.size() >= 2;
    std::int64_t excluded = -1;

    if (grouped)
        if (const std::optional<std::int64_t> showcase = tags.getShowcaseTagID())
        {
            const AM_Tags::Tag* tag = tags.findTag(*showcase);
            root.addChildAt(makeShowcaseFolder(tag ? tag->displayName() : "Showcase", *showcase), true);
            // Keeps the showcase tag out of "Categories", where it would repeat the folder just
            // added. With factory content creation switched on, excluded stays -1 and the tag is
            // listed there too.
            if (!list.getOptions()[PresetBrowserPrefs::kFactoryContentCreation].get()) excluded = *showcase;
        }
    root.addChildAt(std::make_unique<DiscoverFolder>("Discover", 50), true);
    root.addChildAt(makeSearchFolder(impl.searchHistory, 1), true);
    root.addChild(makeSearchFolder(impl.savedSearches, 0));
    // The search folders list their entries once told: a library whose tree is still empty
    // (a first scan) already holds the searches the product ships.
    const auto holds = [](const std::shared_ptr<AM_Presets::SearchList>& l)
    { return l && !l->items.empty(); };
    if (!impl.browserTree().root.children.empty() || holds(impl.savedSearches) || holds(impl.searchHistory))
        list.searchesChanged(library);
    root.addChild(std::make_unique<PresetBankParentFolder>("Bank"));
    root.addChild(makeFavouritesFolder(library));
    root.addChild(std::make_unique<PresetFavouriteFolder>(PresetFavouriteFolder::favouriteTypeName(0), 0));
    if (grouped)
    {
        auto tagsFolder = std::make_unique<TagsParentFolder>("Tags");
        if (auto f = makeCategoryFolder(library, "Categories", excluded)) tagsFolder->addChild(std::move(f));
        // A tag list without this group gives null, and the folder is then left out instead of
        // shown empty.
        if (auto f = makeTagGroupFolder(library, "Features", std::nullopt, -1, false))
            tagsFolder->addChild(std::move(f));
        if (auto f = makeTagGroupFolder(library, "Character", std::nullopt, -1, true))
            tagsFolder->addChild(std::move(f));
        tagsFolder->addChild(makeUntaggedFolder());
        root.addChild(std::move(tagsFolder));
    }
    root.addChild(std::make_unique<PresetAuthorParentFolder>("Author"));
    root.addChild(std::make_unique<PresetDoubleNameFolder>("Duplicate Names"));
}

std::optional<fs::path> AM_PresetManagerImpl::moduleLibraryDirectory(const std::string& displayName,
                                                                     const AM_ProcessDescription& d)
{
    const std::optional<fs::path> modules =
        SFindDirectory(2, 1, nameField(d.maker), nameField(d.productName), nameField(d.pluginName), 0);
    if (!modules) return std::nullopt;
    // A slash in the display name becomes a folder level: "Osc/Sub" ends up in "Osc" below the
    // module directory, then "Sub".
    return *modules / displayName;
}

// Puts a folder into the list and shows it. For a folder backed by files the directory is created
// first, so that the later rescan has something to read; if that fails, it is logged and the
// folder is added all the same.
void AM_PresetManagerImpl::addModuleRootFolder(ModulePresetList& list, std::unique_ptr<PresetFolder> folder)
{
    if (auto* files = dynamic_cast<PresetFileFolder*>(folder.get()))
    {
        const fs::path directory(AM_STD::wideToUtf8(files->getDirectory()));
        std::error_code ec;
        if (!fs::exists(directory, ec)) fs::create_directories(directory, ec);
        if (ec) AM_STD::logFormatted("ERROR: could not create {}: {}", directory.string(), ec.message());
    }
    PresetFolder* added = list.getRoot().addChild(std::move(folder));
    // The move above emptied folder, so the pointer returned by addChild is used from here on. The
    // rescan runs once the folder is in the tree.
    if (auto* files = dynamic_cast<PresetFileFolder*>(added)) files->rescan();
    list.showFirstFolder(added);
}

void AM_PresetManagerImpl::setupModuleRoots(ModulePresetList& list, std::int32_t kind,
                                            const std::string& displayName, const AM_ProcessDescription& d)
{
    list.newRootFolder();
    // Kind 4 has one directory for the whole product, so the display name plays no part; other
    // kinds have one for each module. If none is found, the list keeps its empty root.
    const std::optional<fs::path> main =
        kind == 4
            ? SFindDirectory(5, 1, nameField(d.maker), nameField(d.productName), nameField(d.pluginName), 0)
            : moduleLibraryDirectory(displayName, d);
    if (main)
    {
        // The user's own files live in "User" inside the shared directory, so the second path
        // passed on contains the first.
        const std::u16string user = AM_STD::wideOfPath(*main / "User");
        const std::u16string shared = AM_STD::wideOfPath(*main);
        addModuleRootFolder(list, kind == 4 ? AM_PresetFolderBuilders::makeTuneRootFolder(user, shared)
                                            : AM_PresetFolderBuilders::makeModuleRootFolder(user, shared));
    }
    list.applyFolderExpansionLevel();
}
