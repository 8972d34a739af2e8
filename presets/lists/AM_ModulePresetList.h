#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_Messages.h"
#include "ObjectLibrary/iAM_ViewMan.h"
#include "presets/library/AM_FilesystemObserver.h"
#include "presets/library/AM_PresetsDatabaseUpdatesDelegate.h"
#include "presets/lists/AM_FileFolders.h"
#include "presets/lists/AM_PresetBrowserOptions.h"
#include "presets/lists/AM_PresetFileLoader.h"

class iAM_View_Interface;
class ControllerAssignmentChunk;
struct AM_ParamInfo;

namespace AM_Presets
{
class Database;
}

// What the list finds about dragged items for a drop on a directory.
struct PasteQuery
{
    // 1: some items are packed folders; 2: every item is a plain path from another
    // directory; 4: not all items are packed folders.
    std::uint32_t flags = 0;
    std::int32_t itemCount = 0;
    std::int32_t alreadyHereCount = 0; // items whose parent directory is the target
    std::int32_t sameVolumeCount = 0;  // plain paths from elsewhere on the target's volume
    std::int32_t packedCount = 0;
    std::int32_t selfCount = 0; // items that are the target directory itself
};

// Where a list lives: the editor's view manager, its door to the plug-in (the engine's
// parameters and messages) and the product's preference table. Either pointer may be
// null in a list without an editor; the steps that need it then do nothing.
struct ModulePresetListContext
{
    iAM_ViewMan* viewMan = nullptr;
    iAM_View_Interface* plugIn = nullptr;
    PreferencesOwner preferences;
};

// The controller behind every preset browser and selector: the main list "Presets" (key
// "main"), a module's own list, and the tuning list "Tuning". It owns the folder tree
// (whose root holds it), knows the listed folder and its items, the display root and the
// selection, tells the engine its preset, folder and display root through the PCore text
// parameters, and rebuilds when the library or the disk changes.
//
// Threads: everything runs on the editor thread, except reportEnginePreset, which the
// format interface may call while a host restores a state; it only hands the name over
// under pendingMutex, and the next editor timer tick applies it.
class ModulePresetList : public AM_Presets::DatabaseUpdatesDelegate,
                         public AM_FilesystemObserver::Listener,
                         public AM_TimerClient
{
public:
    // List kinds, which choose the files a list shows.
    enum ModuleKind : std::int32_t
    {
        kKindPresets = 0,
        kKindForeignPresets = 1,
        kKindModulePresets = 2,
        kKindTunings = 4,
    };

    // Registers with the editor timer; the module folder name comes from the plug-in's
    // module of that name, else from the key.
    ModulePresetList(const ModulePresetListContext& context, std::string name, std::string key, std::int32_t kind);
    ~ModulePresetList() override;
    ModulePresetList(const ModulePresetList&) = delete;
    ModulePresetList& operator=(const ModulePresetList&) = delete;

    const std::string& getName() const { return listName; }
    const std::string& getKey() const { return listKey; }
    const std::string& getModuleDisplayName() const { return moduleDisplayName; }
    const std::string& getModuleFolderName() const { return moduleFolderName; }
    std::int32_t getModuleKind() const { return moduleKind; }
    iAM_ViewMan* viewMan() const { return viewManager; }
    iAM_View_Interface* plugIn() const { return plugInInterface; }
    std::int32_t maxNameLength = 64;
    std::optional<std::int32_t> tuningParameter;
    std::optional<std::int32_t> nameParameter;

    // --- folder tree ---------------------------------------------------------------------
    PresetRootFolder& getRoot() { return *rootFolder; }
    // A new, empty root replaces the tree; listed folder and display root become the root.
    PresetRootFolder& newRootFolder();
    // The library's domains ("Local", "User") as directory folders from its cache.
    void buildDomainFolders();
    // Expands every folder down to the level the preferences ask for.
    void applyFolderExpansionLevel();
    // "Folder Expansion Level" of "PresetManager": 1 when missing; the names "none" to
    // "all levels" give their index (999 from "four down" on), numbers read as such (999
    // from 5 on), anything else -1.
    std::int32_t getFolderExpansionLevel() const;
    static std::int32_t parseFolderExpansionLevel(const std::optional<std::string>& text);
    // The clipboard item types this kind of list accepts; any other kind throws
    // std::runtime_error("unsupported type").
    std::vector<std::int32_t> getClipboardTypes() const;

    // --- library -------------------------------------------------------------------------
    const std::shared_ptr<AM_Presets::Database>& getLibrary() const { return library; }
    // Listens to the library (and stops listening to the previous one).
    void setLibrary(std::shared_ptr<AM_Presets::Database> db);
    // The library is going away: stop listening and drop the share.
    void releaseLibrary();
    // Mode 0: when the library answers queries (states 2, 3, 6); mode 1: when ready (6).
    AM_Presets::Database* getDatabase(std::int32_t mode) const;
    bool isLibraryReadable() const { return getDatabase(0) != nullptr; }
    // No library, or ready with no scan running.
    bool isLibraryIdle() const;
    void setFilesystemObserver(std::shared_ptr<AM_FilesystemObserver> observer) { filesystemObserver = std::move(observer); }

    // --- options -------------------------------------------------------------------------
    PresetBrowserOptions& getOptions() { return options; }
    bool showJunk() const { return options[PresetBrowserPrefs::kShowJunk].get(); }
    // "ShowJunk" changed, here or in another list of the product.
    virtual void showJunkChanged(bool value);
    // "ShowTagInspector", except that a readable library whose tags have at most one group
    // has nothing to inspect: off then, whatever is stored.
    bool getShowTagInspector() const;
    // Flips the stored choice and tells the views (kMsg_TagInspectorToggled with the list's name).
    void toggleShowTagInspector();
    // The editor's empty-folders action: "ShowEmptyFolders" off, the default folder listed
    // and the folders rebuilt.
    void hideEmptyFolders();

    // --- folder display ------------------------------------------------------------------
    void showFolder(PresetFolder* folder, bool notify);
    // Opens the list on `folder`'s first folder with presets (PresetFolder::firstWithPresets).
    // While the library is not ready yet the choice is made again once it is, unless another
    // folder was shown in between.
    void showFirstFolder(PresetFolder* folder);
    virtual void selectDefaultFolder(bool notify);
    void setDisplayRootFolder(PresetFolder* folder);
    // Follows the folder and display root the engine reports ("PFold", "DFold").
    void setDisplayRootFolderFromAudioMan();
    // Sets the display root without the notifications (folders that limit their queries
    // read it).
    void setDisplayRoot(PresetFolder* folder);
    // The display root: the folder at its path, else the root.
    const PresetFolder* getDisplayRoot() const;
    PresetFolder* getCurrentFileFolder() const;
    PresetFolder* getShownFolder() const;
    std::u16string getDisplayRootScope() const;
    const std::u16string& getShownFolderPath() const { return shownFolderPath; }
    const std::u16string& getDisplayRootPath() const { return displayRootPath; }
    // The folder at that tree path, or null.
    PresetFolder* folderAt(const std::u16string& treePath) const;
    // The root's child of that name, when it is a file folder.
    PresetFileFolder* domainFileFolder(const char* domain) const;

    // --- engine link ---------------------------------------------------------------------
    // The PCore parameter of that name, or null.
    const AM_ParamInfo* findPCoreParameter(const char* parameterName) const;
    // The text of a PCore text parameter; empty when it is missing.
    std::string readPCoreText(const char* parameterName) const;
    void sendPresetNameToAudioMan(const std::optional<std::string>& name = std::nullopt,
                                  const std::optional<std::string>& extension = std::nullopt);
    void sendShownFolderToAudioMan(PresetFolder* folder = nullptr);
    void sendDisplayRootToAudioMan();
    // Tells the engine a preset was loaded from the editor.
    void sendPresetChangedToAudioMan();
    // Any thread: the engine reports its preset; applied on the next timer tick.
    void reportEnginePreset(const std::string& name, const std::string& extension);
    // Editor thread: takes over a reported preset name, if one waits.
    void applyPendingEngineState();
    bool timerTick() override;

    // --- current preset ------------------------------------------------------------------
    const std::string& getPresetName() const { return presetName; }
    const std::string& getPresetExtension() const { return presetExtension; }
    const std::u16string& getPresetFolderPath() const { return presetFolderPath; }
    std::optional<std::int64_t> getPresetID() const { return presetID; }
    void setCurrentPreset(std::string name, std::string extension, std::u16string folderPath,
                          std::optional<std::int64_t> id);

    // --- items and selection -------------------------------------------------------------
    std::vector<PresetListItem*> getItemList();
    std::int32_t getItemCount() const;
    PresetListItem* findItemByPath(const std::u16string& fullPath);
    std::pair<PresetListItem*, std::int32_t> findItemIndexByPath(const std::u16string& fullPath);
    PresetListItem* findItemByFilePath(const std::u16string& path);
    PresetListItem* findItemByPresetID(std::int64_t id, bool refresh);
    std::pair<PresetListItem*, std::int32_t> findCurrentItem();
    void selectItem(const PresetListItem* item);
    // Appends the item to the selection (the selectors' modifier clicks), unless it is in it.
    void addToSelection(const PresetListItem* item, bool notify);
    void clearSelection();
    void deselectItem(const PresetListItem* item, bool notify);
    bool isSelected(const PresetListItem* item) const;
    std::vector<PresetListItem*> getSelectedItems();
    const std::vector<std::u16string>& getSelection() const { return selection; }
    static void collectNativePresetIDs(PresetFolder& folder, std::vector<std::int64_t>& ids);
    static void removeCommonPresetIDs(std::vector<std::int64_t>& a, std::vector<std::int64_t>& b);

    // --- counts --------------------------------------------------------------------------
    // Folders below the display root with their level relative to it, then the other
    // top-level branches (not file folders) with their own depth; hidden ones left out.
    std::vector<std::pair<std::int32_t, PresetFolder*>> collectVisibleFolders(bool includeCollapsed);
    // One time-limited step of bringing the counts of the visible folders up to date, run
    // on the editor's timer: a count may be a library query, so only folders the tree view
    // painted (onScreen) are counted, and the step stops once its slice is used up; the
    // next step goes on where it stopped. True when a count was recomputed. Only a ready
    // library (state 6) is counted.
    bool updateFolderCounts(bool enabled, double sliceSeconds = 0.01);
    // The tree or the library changed: the next step starts over.
    void invalidateFolderCounts() { folderCountState = 1; }
    std::int32_t getFolderCountState() const { return folderCountState; }
    // Counts recomputed by the last step.
    std::size_t lastCountedFolders() const { return countedInLastStep; }

    // --- refresh -------------------------------------------------------------------------
    // False, after telling the user and marking the list for a refresh, when the directory
    // has vanished since the library was scanned.
    bool checkPathExists(const std::u16string& directory);
    bool needsRefresh() const { return folderVanished; }
    void clearRefresh() { folderVanished = false; }
    void rebuildFolderTree();
    std::vector<PresetFileFolder*> getDomainFileFolders() const;
    void databaseReady(AM_Presets::Database& db, bool flag);
    void refreshFolders();
    // Another process may have changed the library: rebuild when its change counter moved.
    void updateFolderList();

    // --- folder commands -----------------------------------------------------------------
    // A file folder's directory gets the new name (cleaned, trimmed); refusals and system
    // errors are shown in a box. False when nothing was renamed, true when renamed or when
    // the name was taken (the box said so).
    virtual bool renameFolder(PresetFolder& folder, const std::string& newName);
    // The new directory's folder, shown; null after a box.
    virtual PresetFolder* createFolder(PresetFolder& parent, const std::string& name);
    // The directory goes to the trash (unless alreadyGone) and the folder leaves the tree;
    // a listed folder hands over to the one above it, else below it.
    virtual bool deleteFolder(PresetFolder& folder, bool alreadyGone);
    virtual void moveFolderToTrash(const std::u16string& directory);
    // Drops and pastes of plain file and directory paths on a directory folder: what a drop
    // would do, and the copy or move, with one prompt for existing targets ("Replace",
    // "Keep Both", "Cancel") and the library following. Promised items are not taken here.
    // The paths written, in the items' order.
    // Appends one item per path, of the list's content type (the main list: the patch type the
    // path's extension is registered for, else a patch), stamped with the list's origin.
    // Nothing is added while the library is not ready; a list of another content kind raises
    // std::runtime_error("unsupported type").
    void getClipboardItem(const std::vector<std::u16string>& paths, AM_Clipboard::Items& items) const;
    virtual PasteQuery queryPaste(const AM_DragDrop::Session& drag, const PresetFileFolder& target);
    virtual std::vector<std::string> pasteItems(const AM_DragDrop::Session& drag, PresetFileFolder& target);
    virtual std::vector<std::string> moveItems(const AM_DragDrop::Session& drag, PresetFileFolder& target);

    // --- library notifications -----------------------------------------------------------
    void stateChanged(AM_Presets::Database& owner, std::int32_t status, std::int32_t flag) override;
    void presetsChanged(AM_Presets::Database& owner) override;
    std::int64_t folderContentsChanged(AM_Presets::Database& owner) override;
    void foldersChanged(AM_Presets::Database& owner, bool rebuild) override;
    void tagsChanged(AM_Presets::Database& owner) override;
    void metaDataChanged(AM_Presets::Database& owner, std::int32_t fieldKind) override;
    void searchesChanged(AM_Presets::Database& owner) override;
    void databaseNotice(AM_Presets::Database& owner) override;

    // --- file-system notifications -------------------------------------------------------
    void created(const std::u16string& path, std::int32_t isDirectory) override;
    void removed(const std::u16string& path, std::int32_t isDirectory) override;
    void modified(const std::u16string& path, std::int32_t isDirectory) override;
    void nameChanged(const std::u16string& oldPath, const std::u16string& newPath, std::int32_t isDirectory) override;
    void moved(const std::u16string& oldPath, const std::u16string& newPath, std::int32_t isDirectory) override;
    void beginEvents() override;
    void endEvents(bool inconclusive) override;

    // --- loading, navigation and following the engine (AM_ModulePresetListLoading.cpp) -----
    // The one way a file reaches the engine: by the list's kind, under pendingMutex.
    bool loadPath(const std::u16string& path);
    PresetFileLoader& getFileLoader();
    // Loads a file or an item as the current preset, with an undo record of the state before.
    void loadPresetPath(const std::u16string& path);
    void loadItem(const PresetListItem& item);
    // The index of the loaded item, or -1 when the step wrapped to the first or last preset of
    // the tree or loaded nothing.
    std::int32_t loadNextPreset();
    std::int32_t loadPreviousPreset();
    // List folders one after another (which changes the listed folder) until one has items.
    PresetListItem* findFirstPreset();
    PresetListItem* findLastPreset(bool fileFoldersOnly);
    void notifyPresetChanged(bool loadedByEditor);
    // The engine, the host or undo report the current preset; ignored while the list writes
    // its own.
    void applyStateFromEngine(const std::string& name, const std::string& extension,
                              std::optional<std::int64_t> id);
    // The state at the first engine report, to go back to.
    struct RevertPoint
    {
        std::string presetName;
        std::string presetExtension;
        std::u16string folderPath;
        std::optional<std::int64_t> presetID;
        std::vector<char> state;
    };
    void takeRevertPoint();
    void revertToRevertPoint();
    void dropRevertPoint() { revertPoint.reset(); }
    const std::optional<RevertPoint>& getRevertPoint() const { return revertPoint; }

    // --- tags, favourites and meta parameters (AM_ModulePresetListTags.cpp) ----------------
    // Level 0 only stores the tag; 1 also rewrites the preset's meta block; 2 also tells the
    // engine the tag group's meta parameter and the lists that tags changed.
    bool addTagAndUpdate(std::int64_t id, std::int64_t tagID, std::int32_t level);
    // A native preset gets the tag; a pair's partner or a sub-group's other tags make room.
    // A refusal at level 2 is shown in a box.
    bool setTag(std::int64_t id, std::int64_t tagID, std::int32_t level);
    // The native presets among the paths that the library holds; one box for all refusals.
    std::int32_t addTagToPresets(const std::vector<std::u16string>& paths, std::int64_t tagID);
    void setFeatureTags(std::int64_t tagID);
    void sendCategoriesToEngine();
    void sendFeaturesToEngine();
    void sendCharacterToEngine();
    void updateAuthorParameter();
    void sendBankToAudioMan();
    // All five from the library's row of the current preset.
    void sendMetaParameters();
    void clearMetaParameters();
    // The mark (-1 none) becomes the presets' only favourite mark.
    void setFavouriteForItems(const std::vector<PresetListItem*>& chosen, std::int32_t favouriteTag);
    std::int32_t markFavourites(const std::vector<std::u16string>& paths, std::int32_t favouriteTag);
    void importFavouritesFile(const std::u16string& file, bool replace, std::optional<std::int32_t> fromSlot,
                              std::optional<std::int32_t> toSlot);
    // Dropped paths that a folder of the tree holds: a directory by itself, a file the filter
    // accepts by its parent directory.
    std::int32_t countPathsInTree(const std::vector<std::u16string>& paths,
                                      const std::function<bool(const std::u16string&)>& accept) const;
    bool isPathInTree(const std::optional<std::u16string>& path,
                          const std::function<bool(const std::u16string&)>& accept) const;
    static bool folderContainsPresets(const std::u16string& directory,
                                       const std::function<bool(const std::u16string&)>& accept);
    // Writes a PCore text parameter; nothing without it.
    void writePCoreText(const char* parameterName, const std::string& text);

    // --- renaming presets, backups, removing moved paths (AM_ModulePresetListRename.cpp) ----
    struct BackupResult
    {
        std::string message;
        bool failed = false;
    };
    // Moves the file aside to ".bak" (or ".bak1"; with both taken the old ones go and ".bak"
    // is used again) before it is overwritten. Never shows a box.
    static BackupResult moveToBackup(const std::u16string& path);
    // True when the file got the new name; the library row, the current preset, the
    // selection and the engine's "PFile" follow.
    virtual bool renamePreset(const PresetListItem& item, const std::string& newName);
    // After a clipboard move: the path goes to the trash and leaves tree and library.
    bool removePath(const std::u16string& path);
    // After a drag that moved the paths away: the tree (kind 1, folders) or the library
    // (presets) forgets those that are gone.
    bool deleteItems(const std::vector<std::u16string>& paths, std::int32_t kind);

    // --- authors, banks and meta blocks (AM_ModulePresetListMeta.cpp) -----------------------
    // Meta kinds 1 author and 7 bank.
    std::int32_t removeMetaData(const std::vector<std::u16string>& paths, std::int32_t kind, const std::string& value);
    bool renameMetaData(std::int32_t kind, const std::string& oldValue, const std::string& newValue);
    bool setMetaData(std::int32_t kind, const std::vector<std::u16string>& paths, const std::string& value,
                         bool skipQuestion);
    void writeMetaForPreset(std::int64_t id);
    void rewriteMetaHeaders(const std::vector<PresetListItem*>& chosen);
    void writeMetaForPaths(const std::vector<std::u16string>& paths);
    // "Consolidate Presets": every native preset in the folders and below gets its meta block
    // rewritten from the library.
    void consolidatePresets(const std::vector<PresetFolder*>& folders);

    // --- saving, duplicating, converting and NKS export (AM_ModulePresetListSaving.cpp) ------
    // Where a save in a format goes: the extension with its dot, the format kind (0 FXP
    // program, 1 native text, 3 NKS, 45 patch text) and the path, empty when the NKS preset
    // folder cannot be used.
    struct ConversionTarget
    {
        std::string extension;
        std::int32_t format = 1;
        std::u16string path;
    };
    // The name is checked, cleaned and trimmed, then saved by the list's kind.
    bool savePresetToFolder(const std::string& name, bool quiet, PresetFolder* folder);
    // The engine's state in the interface's current format into the folder (the save folder
    // when null), asking before an existing file is replaced unless told not to.
    bool savePresetAs(const std::string& name, bool overwriteWithoutAsking, bool quiet, PresetFolder* folder);
    // A module list's preset into the listed folder, whose directory is made when it vanished.
    bool saveModulePreset(const std::string& name);
    ConversionTarget getConversionTarget(const std::string& name, const PresetFolder* folder, std::int32_t format);
    PresetFileFolder* getSaveFolder();
    std::string proposeSaveName(const std::string& name);
    // The file's path in the user's NKS preset folder, when the owner may read and write it.
    std::optional<std::u16string> getNksPresetPath(const std::string& fileName);
    bool saveNksPreset(const std::string& name, const std::u16string& path);
    // The controller pages the engine reports; the page list stays empty when it has none.
    ControllerAssignmentChunk& buildControllerAssignments(ControllerAssignmentChunk& out);
    bool duplicatePresets(const std::vector<PresetListItem*>& selected);
    bool convertPresets(const std::vector<PresetListItem*>& selected);
    // Lets a save go outside "User" although "Always Save Into User Folder" is on.
    bool saveOutsideUserAllowed = false;
    bool generationalSaveSuppressed = false;

    // Posts message N with int and pointer to the editor's root view; nothing without one.
    void post(std::uint32_t message, std::int32_t value, std::shared_ptr<void> payload) const;
    void postWithName(std::uint32_t message, std::int32_t value = 0) const;

protected:
    // The list's reactions to the library's notifications; without a library they are
    // called directly.
    virtual void onPresetsChanged();
    virtual void onFolderContentsChanged();
    virtual void onFolderStructureChanged(bool rebuild);
    virtual void onSearchesChanged();
    // The forwarded notifications: through the library to all its lists, else here.
    void forwardPresetsChanged();
    void forwardFolderContentsChanged();
    void forwardFolderStructureChanged(bool rebuild);

    void notifyFolders(const std::function<void(PresetFolder&)>& action);

    std::recursive_mutex pendingMutex;

private:
    void setItems(std::vector<PresetListItem> newItems);
    void checkForOtherChanges();
    void showErrorBox(const std::string& title, const std::string& text) const;
    // The one box at the end of a conversion: the rescan notice for NKS with the number
    // saved, and every preset not saved with its reason.
    void reportConversion(std::int32_t format, const std::string& extension, std::int32_t saved,
                          std::int32_t failed, const std::vector<std::string>& notSaved) const;
    std::string localised(const char* key) const;
    void forwardMetaDataChanged(std::int32_t fieldKind);
    // The current preset's tags of one top-level group into one PCore text parameter.
    void sendGroupTagsToAudioMan(const char* groupName, const char* parameterName);
    // Presets below the display root whose author (kind 1) or bank (7) is the value; the list
    // of them holds the native ones only, whose files carry the value.
    std::int32_t countPresetsWithMetaValue(std::int32_t kind, const std::string& value);
    std::vector<std::int64_t> presetsWithMetaValue(std::int32_t kind, const std::string& value);
    bool askMetaQuestion(const char* title, const char* text, std::int32_t kind, const std::string& value,
                         const char* confirm);
    std::vector<std::string> transferItems(const AM_DragDrop::Session& drag, PresetFileFolder& target, bool moving);
    void folderTreeChangedOnDisk(PresetFileFolder* parentFolder);
    // A folder of the tree now lies at another tree path: the remembered paths in or below it
    // (listed folder, root of the shown tree, current preset's folder, and the engine's copies
    // of the latter two) follow it.
    void followMovedFolder(const std::u16string& oldTree, const std::u16string& newTree);
    void fileEvent(std::int32_t isDirectory, bool itemsToo);

    std::string listName;
    std::string listKey;
    std::string moduleDisplayName;
    std::string moduleFolderName;
    std::int32_t moduleKind;
    std::unique_ptr<PresetRootFolder> rootFolder;
    std::shared_ptr<AM_Presets::Database> library;
    bool needsLibraryRefresh = true;
    std::shared_ptr<AM_FilesystemObserver> filesystemObserver;
    std::u16string shownFolderPath;
    // The folder showFirstFolder opened on before the library could tell its presets; empty
    // once settled.
    std::u16string firstFolderPending;
    std::u16string displayRootPath;
    std::string presetName = "...";
    std::string presetExtension = "host";
    std::u16string presetFolderPath;
    std::optional<std::int64_t> presetID;
    iAM_ViewMan* viewManager;
    iAM_View_Interface* plugInInterface;
    PreferencesOwner preferences;
    std::vector<std::u16string> selection;
    std::vector<PresetListItem> items;
    std::int32_t sendingToEngine = 0;
    bool folderVanished = false;
    PresetBrowserOptions options;
    // 0 counts current, 1 collect the visible folders first, 2 walk them.
    std::int32_t folderCountState = 1;
    std::vector<std::pair<std::int32_t, PresetFolder*>> visibleFolders;
    std::size_t countWalk = 0;
    std::size_t countedInLastStep = 0;
    bool showingFolder = false;
    bool applyingFromEngine = false;
    // While a batch runs, the error boxes of its presets gather here to be shown as one at
    // its end instead of one box per preset in its middle.
    std::vector<std::string>* batchErrors = nullptr;
    bool fsItemsChanged = false;
    bool fsPresetsChanged = false;
    bool fsStructureChanged = false;
    std::int64_t knownChangeCount = -1;
    std::string pendingName;
    std::string pendingExtension;
    std::atomic<bool> pendingFromEngine{false};

    class LoaderOwner;
    bool hasListedPreset(const std::optional<std::int64_t>& id);
    bool mayNavigate() const;
    void pushStateUndo();
    void finishLoad();
    std::unique_ptr<PresetFileLoader::Owner> loaderOwner;
    std::unique_ptr<PresetFileLoader> fileLoader;
    bool revertPointTaken = false;
    std::optional<RevertPoint> revertPoint;
};
