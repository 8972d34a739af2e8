// What library-backed folders take from a drop: the presets of dragged tree folders, of
// dragged directories inside the list's tree and dragged preset files inside it.
#include <filesystem>
#include <stdexcept>

#include "ObjectLibrary/AM_Clipboard.h"
#include "ObjectLibrary/AM_FileTypes.h"
#include "ObjectLibrary/AM_STD_Path.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "presets/lists/AM_ModulePresetList.h"
#include "presets/lists/AM_PresetFolder.h"

namespace fs = std::filesystem;

// With allFormats the list's own clipboard types apply; otherwise the module kind picks one preset
// type, so a kKindTunings list yields {kTune, kFolder}. kFolder is appended in both cases. A kind
// outside the three cases throws, but just when allFormats is false.
std::vector<std::int32_t> PresetFolder::dropItemTypes(const ModulePresetList& list, bool allFormats)
{
    std::vector<std::int32_t> types;
    if (allFormats)
        types = list.getClipboardTypes();
    else
        switch (list.getModuleKind())
        {
        case ModulePresetList::kKindPresets: types = {kKPZPreset}; break;
        case ModulePresetList::kKindModulePresets: types = {kModulePreset}; break;
        case ModulePresetList::kKindTunings: types = {kTune}; break;
        default: throw std::runtime_error("unsupported type");
        }
    types.push_back(kFolder);
    return types;
}

// Looks the folder up by the UTF-8 path text that addClipboardItems puts on an unpacked folder
// drag. A zip drag carries no such text and gives null here.
PresetFolder* PresetFolder::folderOfDraggedItem(const AM_Clipboard::Item& item, ModulePresetList& list)
{
    const std::optional<std::string> treePath = item.getText(kFolderDBPath);
    if (!treePath) return nullptr;
    return list.folderAt(AM_STD::utf8ToWideLenient(*treePath));
}

std::vector<std::u16string> PresetFolder::presetPathsOfDraggedFolder(const AM_Clipboard::Item& item,
                                                                     ModulePresetList& list)
{
    std::vector<std::u16string> paths;
    PresetFolder* folder = folderOfDraggedItem(item, list);
    if (!folder) return paths;
    for (const PresetListItem& i : folder->getPresets())
        paths.push_back(i.getFullPath());
    // One level down: a dragged bank brings its direct sub-folders' presets, no deeper.
    for (const auto& child : folder->getChildren())
        for (const PresetListItem& i : child->getPresets())
            paths.push_back(i.getFullPath());
    return paths;
}

// Errors end the walk instead of throwing: a directory that cannot be opened gives an empty list,
// and a failure midway keeps the files found so far. An entry whose type cannot be read is
// skipped, as directories are.
std::vector<std::u16string> PresetFolder::listFilesRecursive(const std::u16string& directory,
                                                             const std::function<bool(const std::u16string&)>& filter)
{
    std::vector<std::u16string> out;
    std::error_code ec;
    fs::recursive_directory_iterator it(AM_STD::pathOfWide(directory), ec);
    for (fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec))
    {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        const std::u16string p = AM_STD::wideOfPath(it->path());
        if (filter(p)) out.push_back(p);
    }
    return out;
}

// Tests the path and then each parent against the tree, stopping before the file system root. For
// /a/b/x.kpz it asks about /a/b/x.kpz, /a/b and /a, and one hit is enough.
bool PresetFolder::liesInTree(ModulePresetList& list, const std::u16string& path)
{
    for (fs::path p = AM_STD::pathOfWide(path); !p.empty() && p != p.root_path(); p = p.parent_path())
        if (list.getRoot().findFolderForPath(AM_STD::wideOfPath(p))) return true;
    return false;
}

std::vector<std::u16string> PresetFolder::collectDroppedPresetPaths(const AM_DragDrop::Session& drag,
                                                                    ModulePresetList& list, bool allFormats)
{
    std::vector<std::u16string> out;
    // Used for files found while walking a dropped directory; a file dropped by itself was already
    // chosen by its format key. Names starting with ._ are companion files that macOS writes
    // beside real ones, so they stay out even with allFormats.
    const auto filter = [allFormats](const std::u16string& p)
    {
        const fs::path file = AM_STD::pathOfWide(p);
        const std::string name = file.filename().string();
        if (name.starts_with("._")) return false;
        return allFormats || file.extension() == ".kpz";
    };
    AM_Clipboard::KeyQuery keys;
    keys.formatKeys = dropItemTypes(list, allFormats);
    for (const auto& [item, entry] : drag.items.select(keys))
    {
        // A promised folder is looked up in the live tree, so its presets are listed from there
        // and this branch needs no exported copy on disk.
        if (entry->formatKey == kFolder && entry->promised)
        {
            for (std::u16string& p : presetPathsOfDraggedFolder(*item, list))
                out.push_back(std::move(p));
            continue;
        }
        // Must come before std::get, which throws unless the entry's value really holds a
        // WidePath.
        if (entry->promised || entry->kind != AM_Clipboard::kPathEntry) continue;
        const auto& path = std::get<AM_Clipboard::WidePath>(entry->value);
        if (!liesInTree(list, path)) continue;
        if (entry->formatKey == kFolder)
            for (std::u16string& p : listFilesRecursive(path, filter))
                out.push_back(std::move(p));
        else
            out.push_back(path);
    }
    return out;
}
