#pragma once

#include "presets/lists/AM_FileFolders.h"
#include "presets/sqlite/AM_Sqlite.h"

namespace AM_Presets
{
struct DirectoryNode;
}

// A directory folder of a list that has a preset library: it looks and acts like a
// file-system folder, but its presets and count come from the library — the presets whose
// stored path equals the folder's tree path, sub-folders not included. A domain's tree is
// built from the library's directory cache, a sub-tree from the disk.
class PresetDBFolder : public PresetFileFolder
{
public:
    PresetDBFolder(std::string name, std::u16string directory);

    void setPath(const std::u16string& treePath) override;
    std::uint32_t getPresetCount() override;
    std::vector<PresetListItem> getPresets() override;
    void rescan() override;
    std::unique_ptr<PresetFolder> makeChildFolder(const std::string& childName,
                                                  const std::u16string& childDirectory) override;

    // The children from a node of the directory cache; none for a null node.
    void buildFromCache(const AM_Presets::DirectoryNode* node);

    // SQL over the alias p with the tree path bound; empty until the folder is attached
    // below a root.
    const AM_Sqlite::bound_sql& getPathCondition() const { return pathCondition; }

private:
    AM_Sqlite::bound_sql pathCondition;
};
