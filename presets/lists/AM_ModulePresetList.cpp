/*
 * Keeps one module's preset browser in step with the library, the directories on disk and the
 * engine. The list owns a folder tree and the items of the shown folder, and it remembers folders
 * by tree path because a rebuild replaces the objects. Library reports and file events lead to a
 * rebuild or a new listing, then to messages for the root view. Folder choices travel to and from
 * the engine as text parameters. Folder counts are worked out in time slices, steered by
 * folderCountState: 1 starts a new walk, 2 goes on with it, 0 rests.
 */
#include "presets/lists/AM_ModulePresetList.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "DovuvUzuzuzuFrame/iAM_View_Interface.h"
#include "ObjectLibrary/AM_FileTypes.h"
#include "ObjectLibrary/AM_Locale.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_Path.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "presets/library/AM_PresetsDatabaseImpl.h"
#include "presets/lists/AM_PresetDBFolder.h"
#include "presets/manager/AM_PresetManagerNames.h"

namespace fs = std::filesystem;

namespace
{
// The steady clock keeps the figure right when the system time is changed during the measurement.
double secondsSince(std::chrono::steady_clock::time_point began)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

// Just folders that mirror a directory can be gone. Null and the other kinds give false, since the
// cast yields null for them.
bool isFileFolderGone(const PresetFolder* folder)
{
    const auto* file = dynamic_cast<const PresetFileFolder*>(folder);
    return file && !file->exists();
}
} // namespace

ModulePresetList::ModulePresetList(const ModulePresetListContext& context, std::string name, std::string key,
                                   std::int32_t kind)
    : listName(std::move(name)), listKey(std::move(key)),
      moduleDisplayName(AM_PresetManager::mapEnvelopeDisplayName(listName)), moduleKind(kind),
      rootFolder(std::make_unique<PresetRootFolder>(this)), viewManager(context.viewMan),
      plugInInterface(context.plugIn), preferences(context.preferences), options(context.preferences, [this](bool v) { showJunkChanged(v); })
{
    shownFolderPath = displayRootPath = rootFolder->getPath();
    if (viewManager) viewManager->registerClient(this);
    // The list named "Presets" stands for no single module, so it skips the module table. Like a
    // list whose module isn't found, it takes its folder name from its key below.
    if (listName != "Presets" && plugInInterface)
        if (const AM_ModuleTableEntry* module = plugInInterface->getModuleByName(listName))
            moduleFolderName = AM_PresetManager::normaliseModuleName(*module);
    if (moduleFolderName.empty()) moduleFolderName = AM_PresetManager::mapEnvelopeName(listKey);
}

ModulePresetList::~ModulePresetList()
{
    // Leaving the view manager and the library comes first, so that neither calls a list whose
    // tree is already gone.
    if (viewManager) viewManager->unregisterClient(this);
    releaseLibrary();
    // Items point into the tree: they go first.
    items.clear();
    rootFolder.reset();
}

// --- folder tree ------------------------------------------------------------------------

PresetRootFolder& ModulePresetList::newRootFolder()
{
    // The items go before the old root is replaced, because they point into its tree. The
    // selection holds paths and is emptied along with them.
    setItems({});
    selection.clear();
    rootFolder = std::make_unique<PresetRootFolder>(this);
    rootFolder->setParent(nullptr);
    shownFolderPath = displayRootPath = rootFolder->getPath();
    folderCountState = 1;
    // These pointers died with the old root. State 1 makes the next updateFolderCounts collect the
    // folders anew.
    visibleFolders.clear();
    return *rootFolder;
}

// Adds a database folder for each library root and lets the rebuild fill them. Leading separators
// are cut, so "\Local" becomes "Local". A root without a name, or with one the tree already has,
// is skipped, so a second call adds no duplicates.
void ModulePresetList::buildDomainFolders()
{
    if (!library || !library->impl) return;
    AM_Presets::Database::Impl& impl = *library->impl;
    for (const AM_Presets::LibraryRoot& r : impl.roots())
    {
        std::u16string name = r.storedRoot;
        while (!name.empty() && (name.front() == u'\\' || name.front() == u'/'))
            name.erase(0, 1);
        if (name.empty() || rootFolder->findFolderByName(AM_STD::wideToUtf8(name), false)) continue;
        rootFolder->addChild(std::make_unique<PresetDBFolder>(AM_STD::wideToUtf8(name), r.rootDirectory));
    }
    rebuildFolderTree();
}

// Collapsed folders are walked too, so a folder below a closed one also gets its state. At level 1
// the folders of depth 1 open and those of depth 2 close.
void ModulePresetList::applyFolderExpansionLevel()
{
    const std::int32_t level = getFolderExpansionLevel();
    rootFolder->setExpanded(true);
    for (PresetFolder* f = rootFolder->getNext(true); f; f = f->getNext(true))
        f->setExpanded(level >= f->getDepth());
}

// Reads a name or a whole number. "two down" gives 3, its place in the table, while "all levels"
// and numbers from 5 up give 999. "-2" gives -2, "3x" gives -1 and a missing text gives 1.
std::int32_t ModulePresetList::parseFolderExpansionLevel(const std::optional<std::string>& text)
{
    if (!text) return 1;
    static const char* const kNames[] = {"none", "top level only", "one down", "two down", "three down", "all levels"};
    for (std::int32_t i = 0; i < 6; ++i)
        if (*text == kNames[i]) return i >= 5 ? 999 : i;
    const std::string& t = *text;
    std::size_t at = 0;
    const bool negative = !t.empty() && t[0] == '-';
    if (negative) at = 1;
    if (at >= t.size() || t[at] < '0' || t[at] > '9') return -1;
    long long value = 0;
    // The cap at 1000000 keeps a long row of digits from overflowing, while the loop still runs to
    // the end so that trailing characters are noticed.
    for (; at < t.size() && t[at] >= '0' && t[at] <= '9'; ++at)
        value = std::min<long long>(value * 10 + (t[at] - '0'), 1000000);
    if (at != t.size()) return -1;
    if (negative) return static_cast<std::int32_t>(-value);
    return value >= 5 ? 999 : static_cast<std::int32_t>(value);
}

// Without a preference table or entry the text stays unset, which the parser reads as level 1.
std::int32_t ModulePresetList::getFolderExpansionLevel() const
{
    std::optional<std::string> text;
    if (AM_PreferencesView* table = preferences.table)
        if (const AM_PreferenceEntry* e = table->getSetupPreferences("PresetManager", "Folder Expansion Level", 1))
            text = std::string(e->value);
    return parseFolderExpansionLevel(text);
}

// A kind without a case here throws, so callers with other kinds have to expect the exception.
std::vector<std::int32_t> ModulePresetList::getClipboardTypes() const
{
    switch (moduleKind)
    {
    case kKindPresets:
        return fileTypeDescendants(kPatch, false);
    case kKindModulePresets:
        return {kModulePreset};
    case kKindTunings:
        return {kTune};
    default:
        throw std::runtime_error("unsupported type");
    }
}

// --- library ----------------------------------------------------------------------------

void ModulePresetList::setLibrary(std::shared_ptr<AM_Presets::Database> db)
{
    // The same database again changes nothing, so the list isn't registered as a listener twice. A
    // null database just detaches the list.
    if (db == library) return;
    releaseLibrary();
    library = std::move(db);
    if (library && library->impl)
    {
        library->impl->addListener(this);
        try
        {
            knownChangeCount = library->impl->getChangeCount();
        }
        catch (const std::exception&)
        {
            // Not opened yet: the first updateFolderList reads it.
            knownChangeCount = -1;
        }
    }
}

// The listener is removed before the pointer is let go, since the database may live on with other
// owners and would go on calling this list.
void ModulePresetList::releaseLibrary()
{
    if (library) library->removeListener(this);
    library.reset();
}

// Mode 0 also accepts a library that is still rescanning, which is enough to show folders. Mode 1
// wants the finished state, as counting needs it. Null means the library can't serve that use now.
AM_Presets::Database* ModulePresetList::getDatabase(std::int32_t mode) const
{
    if (!library || !library->impl) return nullptr;
    const std::int32_t s = library->impl->status();
    if (mode == 0 && (s == AM_Presets::kStatusReady || s == AM_Presets::kStatusFoldersWalked ||
                      s == AM_Presets::kStatusRescanning))
        return library.get();
    if (mode == 1 && s == AM_Presets::kStatusReady) return library.get();
    return nullptr;
}

// No library counts as idle. Scan state 3 does too; checkForOtherChanges answers it by starting a
// scan.
bool ModulePresetList::isLibraryIdle() const
{
    if (!library || !library->impl) return true;
    if (library->impl->status() != AM_Presets::kStatusReady) return false;
    const std::int32_t scan = library->impl->getScanState();
    return scan == 0 || scan == 3;
}

// --- options ----------------------------------------------------------------------------

void ModulePresetList::showJunkChanged(bool)
{
    // The junk setting affects both counts and listings, so the counts are invalidated, the walk
    // restarts and the shown folder is listed again. The new value itself isn't needed here.
    notifyFolders([](PresetFolder& f) { f.onCountsInvalid(0); });
    folderCountState = 1;
    forwardPresetsChanged();
    selectDefaultFolder(true);
}

// With a readable library that has one tag group or none, the inspector stays hidden whatever the
// option says. Otherwise the option decides.
bool ModulePresetList::getShowTagInspector() const
{
    if (const AM_Presets::Database* db = getDatabase(0))
        if (db->impl->tagsDescription().groups.size() <= 1) return false;
    return options[PresetBrowserPrefs::kShowTagInspector].get();
}

void ModulePresetList::toggleShowTagInspector()
{
    // From what the user sees: an inspector hidden for want of tag groups turns on.
    options[PresetBrowserPrefs::kShowTagInspector].set(!getShowTagInspector());
    postWithName(kMsg_TagInspectorToggled);
}

void ModulePresetList::hideEmptyFolders()
{
    options[PresetBrowserPrefs::kShowEmptyFolders].set(false);
    selectDefaultFolder(true);
    forwardFolderStructureChanged(true);
}

// --- messages and notifications ---------------------------------------------------------

void ModulePresetList::post(std::uint32_t message, std::int32_t value, std::shared_ptr<void> payload) const
{
    if (viewManager) viewManager->postToRootView(0, message, value, std::move(payload));
}

// The name goes along as the payload so that a receiver can tell which list the message is about.
void ModulePresetList::postWithName(std::uint32_t message, std::int32_t value) const
{
    post(message, value, std::make_shared<std::string>(listName));
}

void ModulePresetList::notifyFolders(const std::function<void(PresetFolder&)>& action)
{
    PresetFolder::visitAll(rootFolder.get(), action);
}

// With a library the report goes through it, so that other lists on the same library can hear it
// as well. It comes back to this list through presetsChanged.
void ModulePresetList::forwardPresetsChanged()
{
    // While the library reports a state change it tells only the caller.
    if (library && library->impl)
        library->impl->notifyPresetsChanged(this);
    else
        onPresetsChanged();
}

void ModulePresetList::forwardFolderContentsChanged()
{
    if (library && library->impl)
        library->impl->notifyFolderContentsChanged(this);
    else
        onFolderContentsChanged();
}

// A report without a rebuild stays within this list even when there is a library.
void ModulePresetList::forwardFolderStructureChanged(bool rebuild)
{
    // The library's report of a changed tree always asks its lists to rebuild.
    if (library && library->impl && rebuild)
        library->impl->notifyFoldersChanged();
    else
        onFolderStructureChanged(rebuild);
}

// The busy states just note that a refresh is due. The costly rebuild waits for the ready state,
// so several busy reports in a row lead to one rebuild.
void ModulePresetList::stateChanged(AM_Presets::Database& db, std::int32_t status, std::int32_t flag)
{
    switch (status)
    {
    case AM_Presets::kStatusFullScan:
        needsLibraryRefresh = true;
        postWithName(kMsg_LibraryFullScan);
        break;
    case AM_Presets::kStatusRescanning:
    case AM_Presets::kStatusFoldersWalked:
    case AM_Presets::kStatusLockedElsewhere:
        needsLibraryRefresh = true;
        // The value is the distance from the rescanning state, so rescanning itself posts 0.
        postWithName(kMsg_LibraryBusy, status - AM_Presets::kStatusRescanning);
        break;
    case AM_Presets::kStatusReady:
        databaseReady(db, flag != 0);
        break;
    default:
        break;
    }
}

void ModulePresetList::presetsChanged(AM_Presets::Database&) { onPresetsChanged(); }

std::int64_t ModulePresetList::folderContentsChanged(AM_Presets::Database&)
{
    onFolderContentsChanged();
    return 0;
}

void ModulePresetList::foldersChanged(AM_Presets::Database&, bool rebuild) { onFolderStructureChanged(rebuild); }

void ModulePresetList::tagsChanged(AM_Presets::Database&)
{
    notifyFolders([](PresetFolder& f) { f.onCountsInvalid(0); });
    forwardPresetsChanged();
    selectDefaultFolder(true);
    folderCountState = 1;
}

void ModulePresetList::metaDataChanged(AM_Presets::Database&, std::int32_t fieldKind)
{
    // The folders hear of the change first, then the structure is reported, since a new author or
    // bank can need a folder of its own. The reports on contents and presets that follow then meet
    // the new tree.
    notifyFolders([fieldKind](PresetFolder& f) { f.onMetaDataChanged(fieldKind); });
    forwardFolderStructureChanged(true);
    forwardFolderContentsChanged();
    forwardPresetsChanged();
    selectDefaultFolder(true);
    folderCountState = 1;
}

void ModulePresetList::searchesChanged(AM_Presets::Database&) { onSearchesChanged(); }

// The editor as a whole starts over after the library changed beside its own edits.
void ModulePresetList::databaseNotice(AM_Presets::Database&)
{
    if (viewManager) viewManager->notifyViewManager(kMsg_FoldersChanged);
}

void ModulePresetList::onPresetsChanged()
{
    postWithName(kMsg_PresetChanged, 0);
    folderCountState = 1;
}

void ModulePresetList::onFolderContentsChanged()
{
    // Lists the folder without notification, because showFolder would otherwise send the same
    // report out a second time.
    selectDefaultFolder(false);
    notifyFolders([](PresetFolder& f) { f.onPresetsChanged(); });
    postWithName(kMsg_PresetListRefreshed);
    folderCountState = 1;
}

void ModulePresetList::onFolderStructureChanged(bool rebuild)
{
    // The rebuild has to come before the listing below, which takes its items from the tree.
    if (rebuild) rebuildFolderTree();
    selectDefaultFolder(false);
    notifyFolders([](PresetFolder& f) { f.onPresetsChanged(); });
    postWithName(kMsg_PresetListRootChanged);
    folderCountState = 1;
}

// Keeps the user on the listed search while the search folders are rebuilt. Afterwards it looks
// for the same id, name and parent, then for a sibling with equal criteria, and at last falls back
// to the "Local" folder. When no search was listed, the shown folder is left alone.
void ModulePresetList::onSearchesChanged()
{
    // The listed search may be rebuilt under another folder: remember what it was.
    struct Remembered
    {
        std::string name;
        std::int64_t id = 0;
        std::u16string parentPath;
        std::optional<std::int64_t> equalID;
    };
    std::optional<Remembered> listed;
    if (PresetFolder* shown = getCurrentFileFolder(); shown && shown->getSearchID())
    {
        Remembered r{shown->getName(), *shown->getSearchID(), shown->getParent() ? shown->getParent()->getPath() : u"",
                     std::nullopt};
        // An equal sibling can step in when the listed search is removed and its twin stays. Empty
        // criteria are left out, or unrelated searches without criteria would pass for equal.
        const std::string criteria = shown->getSearchCriteria();
        if (shown->getParent() && !criteria.empty())
            for (const auto& sibling : shown->getParent()->getChildren())
                if (sibling->getSearchID() && *sibling->getSearchID() != r.id &&
                    sibling->getSearchCriteria() == criteria)
                {
                    r.equalID = sibling->getSearchID();
                    break;
                }
        listed = std::move(r);
    }
    folderCountState = 1;
    // This may destroy the listed folder, so its data had to be copied above; the pointer must not
    // be used from here on.
    notifyFolders([](PresetFolder& f) { f.onSearchesChanged(); });
    post(kMsg_SearchListsRebuilt, 0, std::make_shared<std::string>(moduleFolderName));
    if (listed)
    {
        PresetFolder* target = rootFolder->visit(
            [&](const PresetFolder& f)
            {
                return f.getSearchID() == listed->id && f.getName() == listed->name && f.getParent() &&
                       f.getParent()->getPath() == listed->parentPath;
            });
        if (!target && listed->equalID)
            target = rootFolder->visit([&](const PresetFolder& f) { return f.getSearchID() == listed->equalID; });
        if (!target) target = domainFileFolder("Local");
        if (target) showFolder(target, true);
    }
    folderCountState = 1;
}

// --- file-system notifications ----------------------------------------------------------

void ModulePresetList::fileEvent(std::int32_t isDirectory, bool itemsToo)
{
    // Only gathers flags between beginEvents and endEvents, so a hundred copied files lead to one
    // update. A directory event marks the structure alone.
    if (isDirectory == 1)
        fsStructureChanged = true;
    else
    {
        fsPresetsChanged = true;
        if (itemsToo) fsItemsChanged = true;
    }
}

void ModulePresetList::created(const std::u16string&, std::int32_t isDirectory) { fileEvent(isDirectory, true); }
void ModulePresetList::removed(const std::u16string&, std::int32_t isDirectory) { fileEvent(isDirectory, true); }
// A rewritten file keeps its name and place, so the preset report follows but not the one on
// folder contents.
void ModulePresetList::modified(const std::u16string&, std::int32_t isDirectory) { fileEvent(isDirectory, false); }
void ModulePresetList::nameChanged(const std::u16string&, const std::u16string&, std::int32_t isDirectory)
{
    fileEvent(isDirectory, true);
}
void ModulePresetList::moved(const std::u16string&, const std::u16string&, std::int32_t isDirectory)
{
    fileEvent(isDirectory, true);
}

// Has to open each batch: endEvents leaves the flags set, and without this the next batch would
// repeat the last one's updates.
void ModulePresetList::beginEvents() { fsItemsChanged = fsPresetsChanged = fsStructureChanged = false; }

void ModulePresetList::endEvents(bool inconclusive)
{
    // An inconclusive batch may hide changes of each sort, so all three updates run.
    if (inconclusive) fsItemsChanged = fsPresetsChanged = fsStructureChanged = true;
    if (fsStructureChanged)
    {
        if (AM_Presets::Database* db = getDatabase(0))
            db->impl->rescanDirectory();
        else if (filesystemObserver)
            filesystemObserver->endEvents(inconclusive);
        rebuildFolderTree();
        forwardFolderStructureChanged(true);
    }
    if (fsItemsChanged) forwardFolderContentsChanged();
    if (fsPresetsChanged) forwardPresetsChanged();
}

// --- folder display ---------------------------------------------------------------------

PresetFolder* ModulePresetList::folderAt(const std::u16string& treePath) const
{
    // An empty path means no folder and not the root. The returned pointer is good until the tree
    // is next rebuilt, so callers that need it longer keep the path.
    if (treePath.empty()) return nullptr;
    if (PresetFolder::samePath(treePath, rootFolder->getPath())) return rootFolder.get();
    return rootFolder->findFolderByPath(treePath, false);
}

// Looks at the root's direct children alone and passes over one of that name that isn't a file
// folder.
PresetFileFolder* ModulePresetList::domainFileFolder(const char* domain) const
{
    for (const auto& c : rootFolder->getChildren())
        if (c->getName() == domain)
            if (auto* f = dynamic_cast<PresetFileFolder*>(c.get())) return f;
    return nullptr;
}

// Can return a folder of each kind, a search as well as a directory. Null means that the
// remembered path leads nowhere or that its directory is gone from disk.
PresetFolder* ModulePresetList::getCurrentFileFolder() const
{
    PresetFolder* f = folderAt(shownFolderPath);
    return f && !isFileFolderGone(f) ? f : nullptr;
}

PresetFolder* ModulePresetList::getShownFolder() const { return folderAt(displayRootPath); }

// Falls back to the tree root when the remembered path leads nowhere, where getShownFolder returns
// null.
const PresetFolder* ModulePresetList::getDisplayRoot() const
{
    const PresetFolder* f = folderAt(displayRootPath);
    return f ? f : rootFolder.get();
}

// Changes the path and tells the folders, but unlike setDisplayRootFolder it neither writes to the
// engine nor lists a folder anew. Null goes back to the tree root.
void ModulePresetList::setDisplayRoot(PresetFolder* folder)
{
    displayRootPath = folder ? folder->getPath() : rootFolder->getPath();
    notifyFolders([](PresetFolder& f) { f.onDisplayRootChanged(); });
}

// The tree root sets no limit and gives an empty scope; "\Local" is returned as it stands.
std::u16string ModulePresetList::getDisplayRootScope() const
{
    if (displayRootPath.empty() || displayRootPath == u"\\" || displayRootPath == u"/") return {};
    return displayRootPath;
}

void ModulePresetList::setItems(std::vector<PresetListItem> newItems) { items = std::move(newItems); }

void ModulePresetList::showFolder(PresetFolder* folder, bool notify)
{
    // The flag stops re-entry: the reports at the end reach selectDefaultFolder, which calls this
    // method again. The guard object below resets the flag on each way out, exceptions included.
    if (!folder || showingFolder) return;
    showingFolder = true;
    struct Guard
    {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{showingFolder};

    if (const auto* file = dynamic_cast<const PresetFileFolder*>(folder); file && !file->exists())
    {
        std::error_code ec;
        // A symbolic link whose target is away still exists itself, so it doesn't mark the folder
        // as vanished. In both cases the current listing stays.
        if (!fs::is_symlink(AM_STD::pathOfWide(file->getDirectory()), ec)) folderVanished = true;
        return;
    }
    const bool changed = folder->getPath() != shownFolderPath;
    setItems({});
    shownFolderPath = folder->getPath();
    // Moving to another folder ends the wait that showFirstFolder set up, or the first scan would
    // later pull the user away.
    if (changed && shownFolderPath != firstFolderPending) firstFolderPending.clear();
    // Opens each folder above, so that the listed one can be seen in the tree.
    for (PresetFolder* a = folder->getParent(); a; a = a->getParent())
        if (!a->isExpanded()) a->setExpanded(true);
    setItems(folder->getPresets());

    if (changed)
    {
        selection.clear();
        // Selects the current preset when the newly listed folder holds it. In a file folder the
        // folder path and the name decide; in other folders, such as a search, the same preset
        // appears under another path, so the id decides.
        if (presetID)
        {
            const bool fileFolder = dynamic_cast<const PresetFileFolder*>(folder) != nullptr;
            for (const PresetListItem& item : items)
            {
                const bool match = fileFolder ? (presetFolderPath == folder->getPath() && item.entry->name == presetName)
                                              : static_cast<std::int64_t>(item.entry->number) == *presetID;
                if (match)
                {
                    selection.push_back(item.getFullPath());
                    break;
                }
            }
        }
        post(kMsg_ShownFolderChanged, 0, std::make_shared<std::string>(listKey));
    }
    else
    {
        // The same folder listed again keeps its selection, less the paths that no longer have an
        // item.
        std::erase_if(selection, [this](const std::u16string& p) { return !findItemByPath(p); });
    }
    if (notify)
    {
        forwardFolderContentsChanged();
        forwardPresetsChanged();
        // The aliasing constructor with an empty owner wraps the bare pointer: the message neither
        // keeps the list alive nor deletes it.
        post(kMsg_PresetListItemsChanged, 0, std::shared_ptr<void>(std::shared_ptr<void>(), this));
    }
}

void ModulePresetList::showFirstFolder(PresetFolder* folder)
{
    if (!folder) return;
    PresetFolder* first = folder->firstWithPresets();
    showFolder(first, true);
    // Before the first scan ends a fresh library knows neither the sub-folders nor their presets.
    const bool undecided = first == folder && library && !getDatabase(1);
    // Written after showFolder, which clears a pending path when it moves to another folder.
    // databaseReady takes the path up and looks for the first folder with presets again.
    firstFolderPending = undecided ? folder->getPath() : std::u16string();
}

void ModulePresetList::selectDefaultFolder(bool notify)
{
    // While the library can't be read, the listing is emptied but the remembered folder path
    // stays, so the same folder can come back once the library is readable.
    if (library && !getDatabase(0))
    {
        setItems({});
        presetID.reset();
        return;
    }
    PresetFolder* folder = getCurrentFileFolder();
    if (!folder)
    {
        // Falls back to the root's first child, or to the root itself when it has none. A hidden
        // "Showcase" gives way to "Local" if that exists.
        folder = rootFolder.get();
        if (!rootFolder->getChildren().empty())
        {
            folder = rootFolder->getChildren().front().get();
            if (PresetFolder::samePath(folder->getPath(), u"\\Showcase") &&
                options[PresetBrowserPrefs::kHideShowcaseFolder].get())
                if (PresetFolder* local = domainFileFolder("Local")) folder = local;
        }
    }
    showFolder(folder, notify);
}

void ModulePresetList::setDisplayRootFolder(PresetFolder* folder)
{
    // Only the tree root or a file folder can become the display root; a search or an author
    // folder is ignored. The same path again returns early, which spares the engine a write and
    // the view a new listing.
    if (!folder || !(folder->isRoot() || dynamic_cast<PresetFileFolder*>(folder))) return;
    if (folder->getPath() == displayRootPath) return;
    displayRootPath = folder->getPath();
    sendDisplayRootToAudioMan();
    if (!folder->isExpanded()) folder->setExpanded(true);
    AM_STD::logFormatted("setDisplayRootFolder('{}')", AM_STD::wideToUtf8(displayRootPath));
    notifyFolders([](PresetFolder& f) { f.onDisplayRootChanged(); });
    selectDefaultFolder(true);
    postWithName(kMsg_PresetListRootChanged);
    folderCountState = 1;
}

void ModulePresetList::setDisplayRootFolderFromAudioMan()
{
    // A call that arrives while this list is writing to the engine would only read back its own
    // change, so it is ignored.
    if (sendingToEngine > 0) return;
    const std::string pFold = readPCoreText("PFold");
    PresetFolder* displayFolder = nullptr;
    // While a preset reported by the engine is being applied, the display root stays as it is and
    // DFold isn't read.
    if (applyingFromEngine)
        displayFolder = getShownFolder();
    else
    {
        const std::string dFold = readPCoreText("DFold");
        displayFolder = dFold.empty() ? nullptr : folderAt(AM_STD::utf8ToWideLenient(dFold));
        if (!displayFolder) displayFolder = rootFolder.get();
    }
    PresetFolder* target = nullptr;
    if (!pFold.empty())
    {
        const std::u16string wide = AM_STD::utf8ToWideLenient(pFold);
        target = folderAt(wide);
        // Takes a path without its leading separator too: "Local\Bass" is tried again as
        // "\Local\Bass".
        if (!target && wide.front() != u'\\' && wide.front() != u'/') target = folderAt(u"\\" + wide);
        if (!target)
        {
            // As a last resort the final step of the path is matched against the root's direct
            // children, so "Old\Local" still finds "Local".
            const std::size_t sep = wide.find_last_of(u"\\/");
            const std::string last = AM_STD::wideToUtf8(sep == std::u16string::npos ? wide : wide.substr(sep + 1));
            for (const auto& c : rootFolder->getChildren())
                if (c->getName() == last)
                {
                    target = c.get();
                    break;
                }
        }
    }
    if (target && displayFolder)
    {
        bool underRoot = target == displayFolder;
        for (PresetFolder* a = target->getParent(); a && !underRoot; a = a->getParent())
            underRoot = a == displayFolder;
        bool proceed = true;
        // A listed file folder gives way to the target if that lies under the display root;
        // otherwise nothing changes. When a search or another kind of folder is listed, it stays
        // listed, though the display root may still move.
        if (target != getCurrentFileFolder())
        {
            PresetFolder* shown = folderAt(shownFolderPath);
            if (shown && isFileFolderGone(shown)) shown = nullptr;
            if (dynamic_cast<PresetFileFolder*>(shown))
            {
                if (underRoot)
                    showFolder(target, true);
                else
                    proceed = false;
            }
        }
        if (proceed && underRoot && (displayFolder->isRoot() || dynamic_cast<PresetFileFolder*>(displayFolder)) &&
            !applyingFromEngine && displayFolder->getPath() != displayRootPath)
        {
            // Set here directly because setDisplayRootFolder would write the value straight back
            // to the engine.
            displayRootPath = displayFolder->getPath();
            if (!displayFolder->isExpanded()) displayFolder->setExpanded(true);
            AM_STD::logFormatted("setDisplayRootFolderFromAudioMan('{}')", AM_STD::wideToUtf8(displayRootPath));
            notifyFolders([](PresetFolder& f) { f.onDisplayRootChanged(); });
            folderCountState = 1;
        }
    }
    clearSelection();
}

// --- engine link ------------------------------------------------------------------------

const AM_ParamInfo* ModulePresetList::findPCoreParameter(const char* parameterName) const
{
    return plugInInterface ? plugInInterface->findParameter("PCore", parameterName) : nullptr;
}

std::string ModulePresetList::readPCoreText(const char* parameterName) const
{
    const AM_ParamInfo* info = findPCoreParameter(parameterName);
    if (!info) return {};
    const char* data = static_cast<const char*>(plugInInterface->getParameterValueComplex(info->ParamID, false));
    if (!data) return {};
    // The parameter's maximum serves as the size of its text buffer. The text may fill the buffer
    // without a terminating zero, hence the bounded length; a negative maximum reads as zero.
    const auto capacity = static_cast<std::size_t>(std::max(0.0f, info->maxValue));
    return std::string(data, strnlen(data, capacity));
}

void ModulePresetList::sendPresetNameToAudioMan(const std::optional<std::string>& name,
                                                const std::optional<std::string>& extension)
{
    const AM_ParamInfo* info = findPCoreParameter("PFile");
    if (!info) return;
    const std::string& n = name ? *name : presetName;
    const std::string& e = extension ? *extension : presetExtension;
    std::string text = n;
    // The dot is added when missing: "Pad" with "kpz" or ".kpz" gives "Pad.kpz", and an empty
    // extension gives "Pad.".
    if (e.empty() || e.front() != '.') text += '.';
    text += e;
    AM_STD::logPrintf("AM_View_Interface::sendPresetNameToAudioMan() %s", text.c_str());
    // A counter and not a flag, so that nested sends each take back their own step. While it is
    // above zero, setDisplayRootFolderFromAudioMan returns at once.
    ++sendingToEngine;
    plugInInterface->setParameterString(*info, text.c_str());
    --sendingToEngine;
}

// Null means the folder listed now. If that one is gone too, nothing is sent and the engine keeps
// its last text.
void ModulePresetList::sendShownFolderToAudioMan(PresetFolder* folder)
{
    if (!folder) folder = getCurrentFileFolder();
    if (!folder) return;
    if (const AM_ParamInfo* info = findPCoreParameter("PFold"))
    {
        ++sendingToEngine;
        plugInInterface->setParameterString(*info, AM_STD::wideToUtf8(folder->getPath()).c_str());
        --sendingToEngine;
    }
}

void ModulePresetList::sendDisplayRootToAudioMan()
{
    if (displayRootPath.empty()) return;
    if (const AM_ParamInfo* info = findPCoreParameter("DFold"))
    {
        ++sendingToEngine;
        plugInInterface->setParameterString(*info, AM_STD::wideToUtf8(displayRootPath).c_str());
        --sendingToEngine;
    }
}

void ModulePresetList::sendPresetChangedToAudioMan()
{
    if (plugInInterface) plugInInterface->sendInterComMessage("AudioMan", "PRESET_CHANGED_VIA_GUI", "");
}

void ModulePresetList::reportEnginePreset(const std::string& name, const std::string& extension)
{
    // Only stores the values under the lock and leaves the work to timerTick, so the caller
    // needn't be on the editor's thread. Of two reports between ticks the later one is applied.
    std::lock_guard lock(pendingMutex);
    pendingName = name;
    pendingExtension = extension;
    pendingFromEngine.store(true);
}

void ModulePresetList::applyPendingEngineState()
{
    // A tick without news ends at this atomic test and doesn't touch the lock.
    if (!pendingFromEngine.load()) return;
    std::string name;
    std::string extension;
    {
        // The values are taken and the flag is cleared under the same lock, so a report that comes
        // afterwards sets the flag again and isn't lost. The lock ends before the state is
        // applied, which keeps reporting threads from waiting on it.
        std::lock_guard lock(pendingMutex);
        name = std::move(pendingName);
        extension = std::move(pendingExtension);
        pendingFromEngine.store(false);
    }
    // Keeps the display root in place while the new state is applied;
    // setDisplayRootFolderFromAudioMan reads this flag.
    applyingFromEngine = true;
    applyStateFromEngine(name, extension, std::nullopt);
    applyingFromEngine = false;
    if (viewManager)
    {
        viewManager->markPresetChanged();
        viewManager->handlePresetNameChanged(presetName);
    }
}

bool ModulePresetList::timerTick()
{
    applyPendingEngineState();
    return true;
}

// Just stores the four values: no message is sent, and the selection stays. Without an id,
// findCurrentItem goes by name and extension alone.
void ModulePresetList::setCurrentPreset(std::string name, std::string extension, std::u16string folderPath,
                                        std::optional<std::int64_t> id)
{
    presetName = std::move(name);
    presetExtension = std::move(extension);
    presetFolderPath = std::move(folderPath);
    presetID = id;
}

// --- items and selection ----------------------------------------------------------------

std::vector<PresetListItem*> ModulePresetList::getItemList()
{
    // The pointers lead into the item vector, so a later setItems makes them invalid.
    std::vector<PresetListItem*> out;
    out.reserve(items.size());
    for (PresetListItem& i : items)
        out.push_back(&i);
    return out;
}

std::int32_t ModulePresetList::getItemCount() const
{
    return static_cast<std::int32_t>(std::min<std::size_t>(items.size(), INT_MAX));
}

PresetListItem* ModulePresetList::findItemByPath(const std::u16string& fullPath)
{
    return findItemIndexByPath(fullPath).first;
}

std::pair<PresetListItem*, std::int32_t> ModulePresetList::findItemIndexByPath(const std::u16string& fullPath)
{
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].entry && items[i].getFullPath() == fullPath)
            return {&items[i], static_cast<std::int32_t>(std::min<std::size_t>(i, INT_MAX))};
    return {nullptr, -1};
}

// Splits the path as the records do: "/P/Bass/Sub.kpz" is compared as directory "/P/Bass", name
// "Sub" and extension ".kpz". Each part must match exactly, letter case included.
PresetListItem* ModulePresetList::findItemByFilePath(const std::u16string& path)
{
    const fs::path p = AM_STD::pathOfWide(path);
    const std::string stem = p.stem().string();
    const std::string extension = p.extension().string();
    const std::u16string directory = AM_STD::wideOfPath(p.parent_path());
    for (PresetListItem& i : items)
        if (i.entry && i.entry->name == stem && i.entry->extension == extension && i.entry->directory == directory)
            return &i;
    return nullptr;
}

// With refresh the folder is listed anew first, which invalidates item pointers obtained earlier.
// If the folder is gone, the list becomes empty and the result is null.
PresetListItem* ModulePresetList::findItemByPresetID(std::int64_t id, bool refresh)
{
    if (refresh)
    {
        PresetFolder* f = getCurrentFileFolder();
        setItems(f ? f->getPresets() : std::vector<PresetListItem>{});
    }
    for (PresetListItem& i : items)
        if (i.entry && static_cast<std::int64_t>(i.entry->number) == id) return &i;
    return nullptr;
}

std::pair<PresetListItem*, std::int32_t> ModulePresetList::findCurrentItem()
{
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        const PresetRecord* e = items[i].entry.get();
        // A known id must match as well, which tells presets of equal name and extension apart.
        // Without one the first such item is taken.
        if (e && e->name == presetName && e->extension == presetExtension &&
            (!presetID || static_cast<std::int64_t>(e->number) == *presetID))
            return {&items[i], static_cast<std::int32_t>(std::min<std::size_t>(i, INT_MAX))};
    }
    return {nullptr, -1};
}

// The selection holds paths and not pointers, so it can outlast a new listing. Null, or an item
// without an entry, just empties it.
void ModulePresetList::selectItem(const PresetListItem* item)
{
    selection.clear();
    if (item && item->entry) selection.push_back(item->getFullPath());
    post(kMsg_PresetListItemsChanged, 0, std::shared_ptr<void>(std::shared_ptr<void>(), this));
}

void ModulePresetList::addToSelection(const PresetListItem* item, bool notify)
{
    // An item that is already selected is not added again and sends no message.
    if (!item || !item->entry || isSelected(item)) return;
    selection.push_back(item->getFullPath());
    if (notify) post(kMsg_PresetListItemsChanged, 0, std::shared_ptr<void>(std::shared_ptr<void>(), this));
}

void ModulePresetList::clearSelection()
{
    selection.clear();
    post(kMsg_PresetListItemsChanged, 0, std::shared_ptr<void>(std::shared_ptr<void>(), this));
}

void ModulePresetList::deselectItem(const PresetListItem* item, bool notify)
{
    if (!item || !item->entry) return;
    const auto found = std::find(selection.begin(), selection.end(), item->getFullPath());
    if (found == selection.end()) return;
    selection.erase(found);
    if (notify) post(kMsg_PresetListItemsChanged, 0, std::shared_ptr<void>(std::shared_ptr<void>(), this));
}

bool ModulePresetList::isSelected(const PresetListItem* item) const
{
    if (!item || !item->entry) return false;
    return std::find(selection.begin(), selection.end(), item->getFullPath()) != selection.end();
}

// Returns items in the order they were selected. A path without an item in the current listing is
// passed over, so the result can be shorter than the selection.
std::vector<PresetListItem*> ModulePresetList::getSelectedItems()
{
    std::vector<PresetListItem*> out;
    for (const std::u16string& p : selection)
        if (PresetListItem* i = findItemByFilePath(p)) out.push_back(i);
    return out;
}

// Goes through the folder and its whole sub-tree and appends to ids, which the caller empties
// beforehand if needed.
void ModulePresetList::collectNativePresetIDs(PresetFolder& folder, std::vector<std::int64_t>& ids)
{
    for (const PresetListItem& i : folder.getPresets())
        if (i.entry && i.entry->extension == ".kpz") ids.push_back(static_cast<std::int64_t>(i.entry->number));
    for (const auto& c : folder.getChildren())
        collectNativePresetIDs(*c, ids);
}

// Leaves in each list what the other lacks: {1, 2} and {2, 3} become {1} and {3}. Occurrences are
// simply added up over both lists, so each list must hold an id at most once.
void ModulePresetList::removeCommonPresetIDs(std::vector<std::int64_t>& a, std::vector<std::int64_t>& b)
{
    std::unordered_map<std::int64_t, std::size_t> seen;
    for (std::int64_t id : a)
        ++seen[id];
    for (std::int64_t id : b)
        ++seen[id];
    auto common = [&seen](std::int64_t id) { return seen[id] > 1; };
    std::erase_if(a, common);
    std::erase_if(b, common);
}

// --- counts -----------------------------------------------------------------------------

namespace
{
bool hiddenOrBelowHidden(const PresetFolder* f)
{
    for (; f; f = f->getParent())
        if (f->isHidden()) return true;
    return false;
}
} // namespace

// Returns the folders in display order, each with its depth. Below the shown folder the depth is
// relative: with a display root of depth 2, its children get 1. The pointers last until the tree
// is rebuilt.
std::vector<std::pair<std::int32_t, PresetFolder*>> ModulePresetList::collectVisibleFolders(bool includeCollapsed)
{
    std::vector<std::pair<std::int32_t, PresetFolder*>> out;
    PresetFolder* start = getShownFolder();
    if (!start) return out;
    if (!start->isExpanded()) start->setExpanded(true);
    const std::int32_t d = start->getDepth();
    // Folders come parent first, so the first one that is no deeper than the start marks the end
    // of its sub-tree.
    for (PresetFolder* f = start->getNext(includeCollapsed); f && f->getDepth() > d; f = f->getNext(includeCollapsed))
        if (!hiddenOrBelowHidden(f)) out.emplace_back(f->getDepth() - d, f);
    // From the tree root the walk above has met the whole tree. A deeper display root leaves out
    // the other top folders, so those that aren't file folders, such as searches, are added below.
    if (d < 1) return out;
    for (const auto& child : rootFolder->getChildren())
    {
        PresetFolder* u = child.get();
        bool ancestorOfStart = false;
        for (const PresetFolder* a = start->getParent(); a && !ancestorOfStart; a = a->getParent())
            ancestorOfStart = a == u;
        if (ancestorOfStart || u == start || dynamic_cast<PresetFileFolder*>(u) || hiddenOrBelowHidden(u)) continue;
        out.emplace_back(u->getDepth(), u);
        for (PresetFolder* f = u->getNext(false); f && f->getDepth() > u->getDepth(); f = f->getNext(false))
            out.emplace_back(f->getDepth(), f);
    }
    return out;
}

// Returns true when this step counted a folder, not when the walk is complete; a caller can
// repaint on it. A walk that isn't finished keeps its place in countWalk for the next call.
bool ModulePresetList::updateFolderCounts(bool enabled, double sliceSeconds)
{
    countedInLastStep = 0;
    if (!enabled || folderCountState == 0) return false;
    if (!getDatabase(1)) return false;
    if (folderCountState == 1)
    {
        visibleFolders = collectVisibleFolders(true);
        countWalk = 0;
        folderCountState = 2;
    }
    const auto began = std::chrono::steady_clock::now();
    const auto slice = std::chrono::duration<double>(sliceSeconds);
    bool leftWaiting = false;
    for (; countWalk < visibleFolders.size(); ++countWalk)
    {
        // The time is tested between folders, so one slow count can overrun the slice.
        if (std::chrono::steady_clock::now() - began >= slice) break;
        PresetFolder* f = visibleFolders[countWalk].second;
        if (!f->isCountDirty()) continue;
        // Counting can be slow, so folders that aren't on screen are put off and noted for another
        // walk.
        if (!f->onScreen)
        {
            leftWaiting = true;
            continue;
        }
        f->updatePresetCount();
        ++countedInLastStep;
    }
    if (countWalk >= visibleFolders.size())
    {
        // Folders that were not painted are counted once they are: start over next time.
        folderCountState = leftWaiting ? 1 : 0;
        countWalk = 0;
    }
    return countedInLastStep > 0;
}

// --- refresh ----------------------------------------------------------------------------

bool ModulePresetList::checkPathExists(const std::u16string& directory)
{
    std::error_code ec;
    // The overload with an error code doesn't throw; a path that can't be examined counts as
    // missing.
    if (fs::exists(AM_STD::pathOfWide(directory), ec)) return true;
    const std::string file = AM_STD::wideToUtf8(directory);
    AM_STD::logFormatted("File at '{}' could not be found. Will refresh now.", file);
    if (viewManager)
    {
        std::string text = AM_Locale::getString(viewManager->locale(), "File at '{filename}' could not be found. Will refresh now.");
        const std::string key = "{filename}";
        // A translation without the placeholder is shown as it stands.
        if (const auto at = text.find(key); at != std::string::npos) text.replace(at, key.size(), file);
        viewManager->showChoiceBox(text, viewManager->plugInName(), {"OK"}, iAM_ViewMan::Icon::Warning);
    }
    // Just notes the loss; nothing is refreshed here. refreshFolders clears the flag again.
    folderVanished = true;
    return false;
}

// Follows the order of presetDomains and not that of the tree. A domain without a file folder is
// left out.
std::vector<PresetFileFolder*> ModulePresetList::getDomainFileFolders() const
{
    std::vector<PresetFileFolder*> out;
    for (const char* domain : PresetBrowserPrefs::presetDomains())
        if (PresetFileFolder* f = domainFileFolder(domain)) out.push_back(f);
    return out;
}

namespace
{
// A domain directory that cannot be made leaves the domain empty; the handler that asked
// for the rebuild goes on with the other domains.
bool makeDomainDirectory(const PresetFileFolder& folder)
{
    const fs::path dir(AM_STD::wideToUtf8(folder.getDirectory()));
    std::error_code ec;
    if (fs::is_directory(dir, ec)) return true;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir))
    {
        AM_STD::logFormatted("Error: can't create the preset folder '{}': {}", dir.string(),
                             ec ? ec.message() : std::string("not a directory"));
        return false;
    }
    return true;
}
} // namespace

// Keeps the domain folders themselves and replaces what lies below them, from the library's cached
// tree or, without a library, from disk. Open folders are then reopened, the folders are told, and
// the listed folder is read again.
void ModulePresetList::rebuildFolderTree()
{
    // Open folders are remembered by directory because their objects are about to be replaced; the
    // same directory finds its new folder afterwards.
    std::vector<std::u16string> expanded;
    notifyFolders(
        [&expanded](PresetFolder& f)
        {
            if (auto* file = dynamic_cast<PresetFileFolder*>(&f); file && f.isExpanded())
                expanded.push_back(file->getDirectory());
        });
    const std::vector<PresetFileFolder*> domains = getDomainFileFolders();
    // Items and the counting walk point into the sub-trees about to be replaced.
    setItems({});
    visibleFolders.clear();
    countWalk = 0;
    if (library && library->impl)
    {
        AM_Presets::Database::Impl& impl = *library->impl;
        for (PresetFileFolder* d : domains)
            makeDomainDirectory(*d);
        // The browser tree comes first, and the scan tree serves as long as the other isn't valid.
        // With neither, the sub-trees stay as they are.
        AM_Presets::FolderTree* tree = nullptr;
        if (impl.browserTree().valid.load())
            tree = &impl.browserTree();
        else if (impl.scanTree().valid.load())
            tree = &impl.scanTree();
        if (tree)
        {
            // The lock is held while the folders are built, so the cached nodes don't change under
            // the reader.
            std::lock_guard lock(impl.mutex());
            if (!tree->root.children.empty())
            {
                for (PresetFileFolder* d : domains)
                    if (auto* db = dynamic_cast<PresetDBFolder*>(d))
                        if (const AM_Presets::DirectoryNode* node = tree->root.findChild(d->getName()))
                            db->buildFromCache(node);
                folderCountState = 1;
            }
        }
        else
            folderCountState = 1;
    }
    else
    {
        // Without a library just "Local" is read, straight from the disk, and only if its
        // directory exists or can be made.
        if (PresetFileFolder* local = domainFileFolder("Local"))
        {
            if (makeDomainDirectory(*local)) local->rescan();
        }
        folderCountState = 1;
    }
    if (!expanded.empty())
        notifyFolders(
            [&expanded](PresetFolder& f)
            {
                auto* file = dynamic_cast<PresetFileFolder*>(&f);
                if (file && !f.isExpanded() &&
                    std::find(expanded.begin(), expanded.end(), file->getDirectory()) != expanded.end())
                    f.setExpanded(true);
            });
    // The folders that follow the library (the random pick, the author and bank values, the
    // searches, the counts) catch up with the tree: a pick made before the first scan had
    // found a preset is made again now.
    notifyFolders([](PresetFolder& f) { f.onFoldersRebuilt(); });
    // The listed folder may be gone; what is left of it is listed again.
    if (PresetFolder* shown = getCurrentFileFolder()) setItems(shown->getPresets());
}

void ModulePresetList::databaseReady(AM_Presets::Database& db, bool flag)
{
    // The first part runs once after a busy state; a ready report without one skips it and at most
    // posts a message.
    if (needsLibraryRefresh)
    {
        const auto began = std::chrono::steady_clock::now();
        rebuildFolderTree();
        // Taken before the engine's folders are applied, since that step may list another folder.
        // The folder shown until now is put back further down.
        const std::u16string shownBefore = shownFolderPath;
        needsLibraryRefresh = false;
        applyFolderExpansionLevel();
        setDisplayRootFolderFromAudioMan();
        if (presetExtension != "host" && db.impl)
        {
            try
            {
                // The scan may have changed the library's records, so the id is looked up anew by
                // name, extension and folder. If that fails, the id is dropped.
                presetID = db.impl->getPresetID(presetName, presetExtension, AM_STD::wideToUtf8(shownFolderPath));
            }
            catch (const std::exception& e)
            {
                presetID.reset();
                AM_STD::logFormatted("ERROR(databaseReady): {}", std::string(e.what()));
            }
            if (auto [item, index] = findCurrentItem(); item && !isSelected(item)) selectItem(item);
        }
        // onLibraryChanged may replace or close folders, so the open ones are noted by path first
        // and opened again after it.
        std::vector<std::u16string> expanded;
        notifyFolders(
            [&expanded](PresetFolder& f)
            {
                if (f.isExpanded()) expanded.push_back(f.getPath());
            });
        notifyFolders([](PresetFolder& f) { f.onLibraryChanged(); });
        for (const std::u16string& p : expanded)
            if (PresetFolder* f = folderAt(p)) f->setExpanded(true);
        if (!shownBefore.empty())
        {
            PresetFolder* f = folderAt(shownBefore);
            // If the folder shown before no longer exists, "Local" takes its place; showFolder
            // ignores a null when that is missing too.
            if (!f || isFileFolderGone(f)) f = domainFileFolder("Local");
            showFolder(f, true);
        }
        postWithName(kMsg_LibraryReady);
        if (options[PresetBrowserPrefs::kProfilePresetScan].get())
            AM_STD::logPrintf("database ready update in %.3f sec.\n", secondsSince(began));
    }
    else if (flag)
        postWithName(kMsg_LibraryReady);
    // The first scan of a fresh library has now listed what the opening folder's
    // sub-folders hold.
    if (const std::u16string pending = std::exchange(firstFolderPending, {});
        !pending.empty() && pending == shownFolderPath)
        if (PresetFolder* f = folderAt(pending)) showFolder(f->firstWithPresets(), true);
    folderCountState = 1;
}

// Shows what is known at once and then starts a scan, whose outcome arrives later through
// stateChanged. Without a library there is nothing to scan, so "Local" is listed directly.
void ModulePresetList::refreshFolders()
{
    folderVanished = false;
    const auto began = std::chrono::steady_clock::now();
    rebuildFolderTree();
    AM_STD::logPrintf("update folder list in %.3f sec.\n", secondsSince(began));
    if (library && library->impl)
        library->impl->startScan(options[PresetBrowserPrefs::kProfilePresetScan].get(),
                                 options[PresetBrowserPrefs::kSlowPresetScan].get(), true);
    else
        showFolder(domainFileFolder("Local"), true);
    folderCountState = 1;
}

void ModulePresetList::updateFolderList()
{
    if (!library || !library->impl) return;
    // A failure, such as a library that can't be read at the moment, is logged and goes no
    // further, so the next call can try again.
    try
    {
        checkForOtherChanges();
    }
    catch (const std::exception& e)
    {
        AM_STD::logFormatted("ERROR(updateFolderList): {}", std::string(e.what()));
    }
}

void ModulePresetList::checkForOtherChanges()
{
    AM_Presets::Database::Impl& impl = *library->impl;
    // Only the instance holding the lock scans; one that finds the lock free takes it over
    // (its holder quit, perhaps in the middle of a scan), and while another instance holds
    // it this one just follows the counter.
    if (impl.fileLock().tryLock())
    {
        // State 3 leads to a scan and a return, since its outcome comes through the listener.
        // Another state except 0 returns as well and leaves the counter unread.
        const std::int32_t scan = impl.getScanState();
        if (scan == 3)
        {
            impl.startScan(options[PresetBrowserPrefs::kProfilePresetScan].get(),
                           options[PresetBrowserPrefs::kSlowPresetScan].get(), true);
            return;
        }
        if (scan != 0) return;
    }
    const std::int64_t count = impl.getChangeCount();
    if (count == knownChangeCount) return;
    // Stored before the reload, so a reload that throws isn't repeated for the same count.
    knownChangeCount = count;
    // The cached trees have to be read first, because rebuildFolderTree fills the folders from
    // them.
    impl.reloadFolderTrees();
    folderVanished = false;
    const auto began = std::chrono::steady_clock::now();
    rebuildFolderTree();
    AM_STD::logPrintf("update folder list in %.3f sec.\n", secondsSince(began));
    forwardFolderStructureChanged(true);
    forwardFolderContentsChanged();
    forwardPresetsChanged();
    // The search lists are reloaded before the report, so that listeners who rebuild their search
    // folders find the new ones.
    if (impl.hooks.reloadSearchLists) impl.hooks.reloadSearchLists(impl);
    impl.notifySearchesChanged();
}
