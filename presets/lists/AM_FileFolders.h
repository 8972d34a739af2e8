#pragma once

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "presets/lists/AM_PresetFolder.h"

// The part of a browser tree that mirrors directories on disk: the tree root, the abstract
// file-system folder and the merged folder, which shows one directory level assembled from
// several roots (the user's folder and the factory folders of installed sound sets show as
// one tree, the first root winning on equal file names). The Tune and Module roots list
// the files of a linked directory and of its sub-directories together.
//
// Directories are "/" paths on disk; tree paths stay in the "\" form of PresetFolder.

class PresetRootFolder : public PresetFolder
{
public:
    explicit PresetRootFolder(ModulePresetList* list);

    bool isRoot() const override { return true; }
    void updatePath() override {}
    ModulePresetList* getPresetList() const override { return owner; }
    bool isFileSystemBacked() const override { return true; }
    std::string getTypeName() const override { return {}; }

private:
    ModulePresetList* owner;
};

class PresetFileFolder : public PresetFolder
{
public:
    // A trailing separator of the directory is dropped.
    PresetFileFolder(std::string name, std::u16string directory);

    // Offers unpacking, moving, copying or duplicating the dragged items into this
    // directory, as the list's paste query finds them; performDrop has the list carry out
    // the chosen effect.
    AM_DragDrop::DropQuery queryDrop(AM_DragDrop::Session& drag) override;
    std::vector<std::string> performDrop(AM_DragDrop::Session& drag) override;
    std::int32_t getDragEffects(std::int32_t dragMode) const override;
    // Library folders of a domain look the same.
    AM_Graphic* getIcon(iAM_ViewMan* viewMan, bool wanted) override
    {
        return findIconGraphic(viewMan, wanted, "BrowserIcon-FileFolder");
    }
    bool canRename() const override;
    bool canMove() const override;
    bool canCreateSubFolder() const override;
    bool canMoveToTrash() const override;
    void performAction(const std::string& label, void* context) override;
    bool rename(void* context, const std::string& newName) override;
    bool hasPath(const std::u16string& directory) const override;
    bool exists() const override;
    bool hasContent() const override { return true; }
    bool isFileSystemBacked() const override { return true; }
    std::string getTypeName() const override { return "File Folder"; }

    virtual void rescan() = 0;
    virtual std::unique_ptr<PresetFolder> makeChildFolder(const std::string& childName,
                                                          const std::u16string& childDirectory) = 0;

    const std::u16string& getDirectory() const { return directory; }

    // Packs the directory into a zip archive at target; every failure is logged, nothing
    // is thrown, and a partly written archive stays.
    void exportTo(const std::filesystem::path& target) const;
    // Choosing it moves the directory to the trash through the list.
    void addTrashAction(PresetFolderMenu* menu) override;
    // A plain drag hands over the directory itself; only a zip drag is a promise.
    void addClipboardItems(AM_Clipboard::Items& items, std::int32_t dragMode) override;
    // Whatever the format asked, the directory goes into a zip archive at the target.
    void exportTo(const AM_Clipboard::Item&, std::int32_t, const std::filesystem::path& target) override
    {
        exportTo(target);
    }

protected:
    std::u16string directory;
};

class PresetMergedFSFolder : public PresetFileFolder
{
public:
    PresetMergedFSFolder(std::string name, std::u16string directory, std::vector<std::u16string> roots);

    bool hasPath(const std::u16string& directory) const override;
    bool exists() const override;
    std::uint32_t getPresetCount() override;
    std::vector<PresetListItem> getPresets() override;
    void updatePath() override;
    void rescan() override;
    std::unique_ptr<PresetFolder> makeChildFolder(const std::string& childName,
                                                  const std::u16string& childDirectory) override;

    virtual const std::u16string* getMainRoot() const;
    virtual std::vector<std::u16string> getRootPaths() const;
    virtual std::vector<std::string> getRootNames() const;

protected:
    std::vector<std::u16string> roots;
};

// The two roots behave alike; one serves the tuning files, the other the module presets.
class PresetLinkedRootFSFolder : public PresetMergedFSFolder
{
public:
    PresetLinkedRootFSFolder(std::u16string directory, std::u16string linkedDirectory);

    const std::u16string* getMainRoot() const override { return &linkedDirectory; }
    std::vector<std::u16string> getRootPaths() const override;
    std::vector<std::string> getRootNames() const override;

private:
    bool linkUsable() const;
    std::u16string linkedDirectory;
};

class PresetTuneRootFSFolder : public PresetLinkedRootFSFolder
{
public:
    using PresetLinkedRootFSFolder::PresetLinkedRootFSFolder;
};

class PresetModuleRootFSFolder : public PresetLinkedRootFSFolder
{
public:
    using PresetLinkedRootFSFolder::PresetLinkedRootFSFolder;
};

// The file filter of a list's module kind: every preset format for kinds 0 and 1, native
// presets for 2, tuning files for 4; none for other kinds.
std::function<bool(const std::u16string&)> presetFileFilter(std::int32_t moduleKind);

// One item per regular file directly in the directory that the filter accepts and whose
// name the set does not hold yet (the name is added); resource forks ("._") left out.
void listPresetFiles(const std::u16string& directory, const std::function<bool(const std::u16string&)>& filter,
                     const std::u16string& treePath, PresetFolder* folder, std::set<std::u16string>& seen,
                     std::vector<PresetListItem>& items);
// The directories directly in the directory (links followed), in the iterator's order.
std::vector<std::u16string> listSubDirectories(const std::u16string& directory);
// The file names of the paths, each once, in first-seen order.
std::vector<std::string> uniqueNames(const std::vector<std::u16string>& paths);
