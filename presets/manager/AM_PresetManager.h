#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "presets/manager/AM_PresetManagerNames.h"

class ModulePresetList;
class PresetFolder;
class PresetDBFolder;
struct ModulePresetListContext;
struct AM_ProcessDescription;
namespace AM_Presets
{
class Database;
class SearchList;
} // namespace AM_Presets

class AM_PresetManagerImpl;

// The editor's way into the preset library: one preset list per module that shows presets.
// The main list "Presets" gets the library of its product (one SQLite file shared by every
// list and editor of the process that names it) and the browser tree of the two domains and
// the special folders; module and tuning lists get one merged file-system folder.
//
// Threads: editor thread only; nothing here locks.
namespace AM_PresetManager
{

class Interface
{
public:
    virtual ~Interface() = default;
    // Kinds: 0 the main list, 2 a module's own presets, 4 the tuning list. The caller owns
    // the list made into `out`; the list holds a share of its library.
    virtual void setup(std::unique_ptr<ModulePresetList>& out, const ModulePresetListContext& host,
                       const std::string& moduleName, const std::string& shortName, std::int32_t kind,
                       std::uint64_t maxNameLength) = 0;
};

// The process-wide manager, made (and the SQLite log hook installed) on first use.
AM_PresetManagerImpl& instance();

// The SQLite log callback: "sqlite log: (code) text" to the debug log, except the notices
// of a recovered write-ahead log and of automatic indexes, which say nothing wrong.
void sqliteLog(void* userData, int code, const char* text);
// Installs sqliteLog once per process; false (logged) when SQLite refuses, which it does
// once a connection was opened before.
bool installSqliteLog();

// The mark a library leaves when SQLite reported damage while it was open.
std::filesystem::path damageMark(const std::filesystem::path& file);
// Whether the last owner of a library file left it open: its lock file or a write-ahead log
// with frames is still there (a process that died, or one that has it open now), or it
// left the damage mark. Asked before the file is opened here.
bool libraryLeftOpen(const std::filesystem::path& file);
// Throws SQLite's corrupt or not-a-database error for a library file that reads as damaged.
// The header, the schema and the globals row the opening reads are read always, and the
// file's length is held against the pages its header counts; every page is read only when
// the file was left open, since that reading costs tens of milliseconds for a large library.
void checkLibraryFile(const AM_Presets::Database& library, const std::filesystem::path& file, bool leftOpen);

// The text before the first '/', or all of it.
std::string moduleBaseName(const std::string& name);
// Display name -> short name, for the sound-set code; the first entry for a name stays.
void registerModuleShortName(const std::string& shortName, const std::string& displayName);
std::optional<std::string> findModuleShortName(const std::string& displayName);
// The other way: the first display name (in name order) whose short name is that one.
std::optional<std::string> findModuleDisplayName(const std::string& shortName);

} // namespace AM_PresetManager

class AM_PresetManagerImpl : public AM_PresetManager::Interface
{
public:
    AM_PresetManagerImpl();
    // Every list still listening to one of the libraries lets go of it first.
    ~AM_PresetManagerImpl() override;
    AM_PresetManagerImpl(const AM_PresetManagerImpl&) = delete;
    AM_PresetManagerImpl& operator=(const AM_PresetManagerImpl&) = delete;

    void setup(std::unique_ptr<ModulePresetList>& out, const ModulePresetListContext& host,
               const std::string& moduleName, const std::string& shortName, std::int32_t kind,
               std::uint64_t maxNameLength) override;

    // The library already open on that file, else a new one. A file SQLite finds damaged is
    // moved aside (kept, its new name logged and shown) and a new library is built in its
    // place by the opening's full scan; a file that cannot be opened otherwise is reported
    // to the user and replaced by an empty library in memory. Never null.
    std::shared_ptr<AM_Presets::Database> openLibrary(const std::filesystem::path& path,
                                                      ModulePresetList& list);
    // The texts of those two boxes (keys of the locale's string table; {path} and {message}
    // are filled in).
    static constexpr const char* kDamagedLibraryText =
        "The preset database was damaged and is built anew from the preset folders; presets missing from the "
        "browser appear again when the scan ends. The damaged file was kept as '{path}'. Error: '{message}'";
    static constexpr const char* kInaccessibleLibraryText =
        "Please fix permission, then restart. Path: '{path}' Error: '{message}'";
    // The preset folders are named after presetSubName, the sub-name of the plug-in name
    // record; the library files keep the description's plug-in name.
    void setupDomainFolders(ModulePresetList& list, std::int32_t kind, const std::string& displayName,
                            const AM_ProcessDescription& description, const std::string& presetSubName,
                            const std::filesystem::path& dataFolder);
    void setupModuleRoots(ModulePresetList& list, std::int32_t kind, const std::string& displayName,
                          const AM_ProcessDescription& description);
    // The shared folder of a module's presets: the display name below the "Modules" folder.
    static std::optional<std::filesystem::path>
    moduleLibraryDirectory(const std::string& displayName, const AM_ProcessDescription& description);
    // Appends the folder to the list's root (its directory made when missing) and shows it,
    // or its first child with presets when it holds none itself.
    static void addModuleRootFolder(ModulePresetList& list, std::unique_ptr<PresetFolder> folder);

    static std::unique_ptr<PresetDBFolder> scanPresetFolders(std::int32_t directoryType, std::int32_t domain,
                                                             const char* folderName,
                                                             const AM_ProcessDescription& description,
                                                             const std::string& presetSubName,
                                                             const std::string& displayName);
    // A library with the steps of a real one (scan, tags, searches) on `path`; ":memory:"
    // makes a private empty one.
    static std::shared_ptr<AM_Presets::Database> makeLibrary(const std::u16string& path);
    static std::shared_ptr<AM_Presets::Database> openInMemoryLibrary();

    const std::vector<std::shared_ptr<AM_Presets::Database>>& getLibraries() const { return libraries; }

private:
    void buildSpecialFolders(ModulePresetList& list, AM_Presets::Database& library);
    // Moves the damaged file aside and makes a new library on its path; failures throw.
    std::shared_ptr<AM_Presets::Database> rebuildDamagedLibrary(const std::filesystem::path& path,
                                                                const std::string& cause,
                                                                ModulePresetList& list);

    std::vector<std::shared_ptr<AM_Presets::Database>> libraries;
};

// The builders of the main tree's special folders.
namespace AM_PresetFolderBuilders
{
std::unique_ptr<PresetFolder> makeFavouritesFolder(AM_Presets::Database& library);
// Null when the tags description has no group of that name.
std::unique_ptr<PresetFolder> makeTagGroupFolder(AM_Presets::Database& library, const std::string& groupName,
                                                 std::optional<std::int64_t> ownTag, std::int64_t excludedTag,
                                                 bool draggable = true);
std::unique_ptr<PresetFolder> makeCategoryFolder(AM_Presets::Database& library, const std::string& groupName,
                                                 std::int64_t excludedTag);
std::unique_ptr<PresetFolder> makeUntaggedFolder();
std::unique_ptr<PresetFolder> makeShowcaseFolder(const std::string& name, std::int64_t tagID);
std::unique_ptr<PresetFolder> makeSearchFolder(const std::shared_ptr<AM_Presets::SearchList>& searches,
                                               std::int32_t kind);
std::unique_ptr<PresetFolder> makeTuneRootFolder(const std::u16string& mainDirectory,
                                                 const std::u16string& otherDirectory);
std::unique_ptr<PresetFolder> makeModuleRootFolder(const std::u16string& mainDirectory,
                                                   const std::u16string& otherDirectory);
} // namespace AM_PresetFolderBuilders
