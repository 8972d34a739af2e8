#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ObjectLibrary/iAM_ViewMan.h"
#include "presets/lists/AM_FileFolders.h"
#include "presets/lists/AM_PresetBrowserOptions.h"

namespace AM_Presets
{
class Database;
}

// The controller behind a preset browser or selector: it owns the folder tree (whose root
// holds it), the browser options of its editor, and the library handle its library-backed
// folders query. This is the part the folders rely on; the folders call it on the editor
// thread only.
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

class ModulePresetList
{
public:
    // Module kinds, which choose the files a list shows.
    enum ModuleKind : std::int32_t
    {
        kKindPresets = 0,
        kKindForeignPresets = 1,
        kKindModulePresets = 2,
        kKindTunings = 4,
    };

    ModulePresetList(iAM_ViewMan* viewMan, const PreferencesOwner& preferences, std::int32_t moduleKind);
    virtual ~ModulePresetList();
    ModulePresetList(const ModulePresetList&) = delete;
    ModulePresetList& operator=(const ModulePresetList&) = delete;

    std::int32_t getModuleKind() const { return moduleKind; }
    iAM_ViewMan* viewMan() const { return viewManager; }
    PresetRootFolder& getRoot() { return root; }
    const PresetFolder* getDisplayRoot() const { return displayRoot ? displayRoot : &root; }
    void setDisplayRoot(PresetFolder* folder);

    const std::shared_ptr<AM_Presets::Database>& getLibrary() const { return library; }
    void setLibrary(std::shared_ptr<AM_Presets::Database> db) { library = std::move(db); }
    // The library answers queries in states 2, 3 and 6 (rescanning, folders walked, ready).
    bool isLibraryReadable() const;

    PresetBrowserOptions& getOptions() { return options; }
    bool showJunk() const { return options[PresetBrowserPrefs::kShowJunk].get(); }

    // False, after telling the user and marking the list for a refresh, when the directory
    // has vanished since the library was scanned.
    bool checkPathExists(const std::u16string& directory);
    // Folder commands of the file-system folders. Without an editor to carry them out they
    // are refused with a log line.
    virtual bool renameFolder(PresetFolder& folder, const std::string& newName);
    virtual void moveFolderToTrash(const std::u16string& directory);
    // The clipboard side of drops on directories. Without the clipboard operations nothing
    // is found to paste, so every drop is refused.
    virtual PasteQuery queryPaste(const AM_DragDrop::DropQuery& query, const PresetFileFolder& target);
    virtual std::vector<std::string> pasteItems(const AM_DragDrop::DropQuery& query, PresetFileFolder& target);
    virtual std::vector<std::string> moveItems(const AM_DragDrop::DropQuery& query, PresetFileFolder& target);

    // "ShowJunk" changed, here or in another list of the product.
    void showJunkChanged(bool value);
    bool needsRefresh() const { return refreshNeeded; }

    // One time-limited step of bringing the counts of the tree's shown folders up to date,
    // run on the editor's timer: a count may be a library query, so only folders the tree
    // view painted (onScreen) are counted, and the step stops once its slice is used up; the
    // next step goes on where it stopped. True when a count was recomputed. Only a ready
    // library (state 6) is counted.
    bool updateFolderCounts(bool enabled, double sliceSeconds = 0.01);
    // The tree or the library changed: the next step starts over.
    void invalidateFolderCounts() { folderCountState = 1; }
    // Counts recomputed by the last step.
    std::size_t lastCountedFolders() const { return countedInLastStep; }
    void clearRefresh() { refreshNeeded = false; }

protected:
    // The list's own reaction to changed presets, when it has no library to tell.
    virtual void presetsChanged() {}
    // Selects the folder the list shows when it has no other to show.
    virtual void selectDefaultFolder() {}

private:
    iAM_ViewMan* viewManager;
    std::int32_t moduleKind;
    PresetRootFolder root;
    PresetFolder* displayRoot = nullptr;
    std::shared_ptr<AM_Presets::Database> library;
    PresetBrowserOptions options;
    bool refreshNeeded = false;
    // 0 nothing to do, 1 collect the shown folders first, 2 walk them.
    std::int32_t folderCountState = 1;
    std::vector<PresetFolder*> visibleFolders;
    std::size_t countWalk = 0;
    std::size_t countedInLastStep = 0;
};
