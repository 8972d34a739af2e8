/*
 * Gives preset list tests a preferences table over a real file, a list that counts its own
 * notifications, a trash that moves files into a test folder, and a folder with a fixed listing.
 * The preferences and the trash each install themselves as a hook when built and put back the
 * previous hook when destroyed, so nested ones must end in reverse order. A list takes its
 * preferences owner at construction, so the preferences must be built first.
 */
#pragma once

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ObjectLibrary/AM_DirectoryFinderHook.h"
#include "ObjectLibrary/AM_Preferences.h"
#include "ObjectLibrary/AM_PreferencesView.h"
#include "platform/AM_FileSystemService.h"
#include "presets/lists/AM_ModulePresetList.h"
#include "presets/lists/AM_PresetFolder.h"
#include "tests/support/FakeViewMan.h"
#include "tests/support/TempFolder.h"

// The product's preference table over a real preferences file in a temporary support folder
// (the directory finder answers it), with the browser preferences registered as an editor
// would; lists of the test share it like the lists of one editor.
class BrowserPreferences
{
public:
    BrowserPreferences()
    {
        // The folder and the names must be set before open(): finder() answers nothing while
        // current() is empty, and open() passes the names to the load and the registration.
        current() = support.path;
        previousFinder = setDirectoryFinder(&finder);
        names.maker.assign("ostra");
        names.product.assign("SarvoPro");
        names.subName.assign("Sarvo Pro");
        open();
    }
    ~BrowserPreferences()
    {
        // The table is closed while finder() still answers. The support member is destroyed only
        // after this body, so its folder outlasts both steps.
        close();
        setDirectoryFinder(previousFinder);
        current().clear();
    }
    // A copy would destroy the same table and restore the finder a second time.
    BrowserPreferences(const BrowserPreferences&) = delete;
    BrowserPreferences& operator=(const BrowserPreferences&) = delete;

    // A later editor session: the table is dropped and read again from the file.
    void reopen()
    {
        close();
        open();
    }
    PreferencesOwner owner() { return {table, &names}; }
    std::filesystem::path file() const { return support.path / "com.ostra.Sarvo Pro.Preferences.txt"; }
    std::string fileText() const
    {
        std::ifstream in(file(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void writeFile(const std::string& text) const { std::ofstream(file(), std::ios::binary) << text; }

    TempFolder support;
    AM_PluginNames names;
    // Null after close(). reopen() fetches it anew, so don't keep a copy of the pointer across
    // that call.
    AM_PreferencesView* table = nullptr;

private:
    // Adapter that lets AM_Preferences::load read and write entries of the table, adding the
    // plug-in names to each write.
    struct Storage final : AM_IPreferencesStorage
    {
        Storage(AM_PreferencesView* v, const AM_PluginNames* d) : view(v), description(d) {}
        void setPreference(const char* section, const char* name, const char* value, std::int32_t id,
                           std::int32_t kind, bool write) override
        {
            view->setPreference(section, name, value, id, kind, description, write, true);
        }
        std::optional<std::string> getPreference(const char* section, const char* name, std::int32_t id) override
        {
            // A missing entry becomes nullopt, which keeps it distinct from an entry whose value
            // is empty.
            if (const AM_PreferenceEntry* e = view->getSetupPreferences(section, name, id)) return e->value;
            return std::nullopt;
        }
        void setAuthor(const char*) override {}
        AM_PreferencesView* view;
        const AM_PluginNames* description;
    };
    void open()
    {
        table = AM_PreferencesView::instance("SarvoPro");
        // The adapter lives only until open() returns; it serves the load and nothing later.
        Storage storage(table, &names);
        AM_Preferences::load(&names, storage);
        registerPresetBrowserPreferences(*table, &names);
    }
    void close()
    {
        // Clearing the pointer below makes a second close() do nothing.
        if (table) AM_PreferencesView::destroy(table);
        table = nullptr;
    }
    // finder() is a plain function without an object, so the folder it answers with is kept in a
    // static. All BrowserPreferences share it, so use one at a time.
    static std::filesystem::path& current()
    {
        static std::filesystem::path p;
        return p;
    }
    static std::optional<std::filesystem::path> finder(std::int32_t type, std::int32_t domain, std::string_view,
                                                       std::string_view product, std::string_view, std::int32_t)
    {
        // Type 8 with domain 1 and product "SarvoPro" gives the support folder; type 8 with domain
        // 2, or an empty product, gives nullopt.
        if (type != 8 || domain != 1 || product.empty() || current().empty()) return std::nullopt;
        return current();
    }
    AM_DirectoryFinder previousFinder = nullptr;
};

// A preset list of an editor, and the list's notifications counted.
class CountingList : public ModulePresetList
{
public:
    CountingList(FakeViewMan& vm, BrowserPreferences& prefs, std::int32_t kind = kKindPresets,
                 iAM_View_Interface* plugIn = nullptr, std::string name = "Presets", std::string key = "main")
        : ModulePresetList({&vm, plugIn, prefs.owner()}, std::move(name), std::move(key), kind)
    {
    }
    // Raised on entry to the overrides, before the base class acts, and never reset here. Calls
    // made inside the base constructor are not counted, because virtual calls there don't reach
    // this class yet.
    int ownPresetsChanged = 0;
    int defaultFolderSelected = 0;
    int showJunkReactions = 0;

    void showJunkChanged(bool value) override
    {
        ++showJunkReactions;
        ModulePresetList::showJunkChanged(value);
    }
    // The root-view messages of that id.
    static std::vector<FakeViewMan::Message> posted(const FakeViewMan& vm, std::uint32_t id)
    {
        // Copies in posting order, so clearing the view manager's messages later leaves the result
        // intact.
        std::vector<FakeViewMan::Message> out;
        for (const auto& m : vm.messages)
            if (m.message == id) out.push_back(m);
        return out;
    }

    void selectDefaultFolder(bool notify) override
    {
        ++defaultFolderSelected;
        ModulePresetList::selectDefaultFolder(notify);
    }

protected:
    void onPresetsChanged() override
    {
        ++ownPresetsChanged;
        ModulePresetList::onPresetsChanged();
    }
};

// Writes a file (and its folders) below a folder.
inline void writeFileBelow(const std::filesystem::path& base, const std::string& relative,
                           const std::string& text = "x")
{
    // Keep the second path relative: joining an absolute one would discard the base. An existing
    // file is overwritten.
    const auto p = base / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// A trash that keeps what it is given in a folder of the test, or refuses.
class FolderTrash final : public AM_FileSystemService
{
public:
    explicit FolderTrash(std::filesystem::path where) : bin(std::move(where))
    {
        // The bin must exist before the first move, since a filesystem rename doesn't create
        // missing folders.
        std::filesystem::create_directories(bin);
        previous = setFileSystemService(this);
    }
    ~FolderTrash() override { setFileSystemService(previous); }
    int rename(const std::filesystem::path& from, const std::filesystem::path& to) override { return platformFileSystemService().rename(from, to); }
    int moveToTrash(const std::filesystem::path& path) override
    {
        // A refusal returns before anything is recorded or moved, so the file stays where it was.
        if (refuse) return EACCES;
        // Recorded before the move, so the count starts at 1 and keeps equal names apart: two
        // files named Pad.kpz arrive as 1Pad.kpz and 2Pad.kpz.
        trashed.push_back(path);
        std::error_code ec;
        std::filesystem::rename(path, bin / (std::to_string(trashed.size()) + path.filename().string()), ec);
        return ec ? ec.value() : 0;
    }
    int openWithDesktop(const std::filesystem::path&) override { return 0; }
    std::optional<std::uint64_t> volumeOf(const std::filesystem::path& path, std::error_code& ec) override
    {
        return platformFileSystemService().volumeOf(path, ec);
    }
    std::filesystem::path bin;
    bool refuse = false;
    std::vector<std::filesystem::path> trashed;

private:
    AM_FileSystemService* previous = nullptr;
};

// A browser folder (no directory of its own) listing the files it was given.
class ListedFolder : public PresetVirtualFolder
{
public:
    ListedFolder(std::string name, std::vector<std::filesystem::path> files)
        : PresetVirtualFolder(std::move(name)), files(std::move(files))
    {
    }
    std::vector<PresetListItem> getPresets() override
    {
        std::vector<PresetListItem> out;
        // Items are numbered by position, so two files get 0 and 1. The disk isn't consulted here.
        for (std::size_t i = 0; i < files.size(); ++i)
            out.emplace_back(i, files[i], getPath(), this);
        return out;
    }
    // Read afresh by each getPresets() call, so a test may change it between calls.
    std::vector<std::filesystem::path> files;
};
