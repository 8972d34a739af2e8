/*
 * Shows a directory whose presets and count come from library queries on the folder's tree path,
 * while its sub-folders come from the directory cache or from disk. setPath has to run before the
 * queries give anything, because it builds the condition that both share. buildFromCache and
 * rescan each replace the whole sub-tree recursively.
 */
#include "presets/lists/AM_PresetDBFolder.h"

#include <filesystem>

#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_Path.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "platform/AM_LogicalCompare.h"
#include "presets/library/AM_PresetsDatabaseImpl.h"
#include "presets/library/AM_PresetsFolderQueries.h"
#include "presets/lists/AM_ModulePresetList.h"

namespace fs = std::filesystem;

PresetDBFolder::PresetDBFolder(std::string n, std::u16string dir) : PresetFileFolder(std::move(n), std::move(dir)) {}

void PresetDBFolder::setPath(const std::u16string& treePath)
{
    PresetFileFolder::setPath(treePath);
    // The path is bound as a parameter, so quotes in a folder name need no escaping.
    pathCondition = {"p.path = ?", {AM_STD::wideToUtf8(treePath)}};
}

std::uint32_t PresetDBFolder::getPresetCount()
{
    ModulePresetList* list = getPresetList();
    if (!list || !list->isLibraryReadable() || pathCondition.sql.empty()) return 0;
    const std::int32_t n =
        list->getLibrary()->queryInt(AM_Presets::countPresetsWithTags(pathCondition, list->showJunk()));
    // A negative result becomes 0; cast directly, -1 would turn into 4294967295.
    return n > 0 ? static_cast<std::uint32_t>(n) : 0;
}

std::vector<PresetListItem> PresetDBFolder::getPresets()
{
    ModulePresetList* list = getPresetList();
    if (!list || !list->isLibraryReadable() || pathCondition.sql.empty()) return {};
    // The count skips this check, so it can be above zero while the list here is empty.
    if (!list->checkPathExists(directory)) return {};
    auto rows = list->getLibrary()->impl->queryPresets(
        AM_Presets::queryPresetsWithTags(pathCondition, list->showJunk()), compareLogicalWide);
    std::vector<PresetRecord> entries;
    entries.reserve(rows.size());
    for (auto& r : rows)
        entries.push_back(PresetRecord::fromRow(std::move(r)));
    // The library already sorted them.
    return PresetListItem::makeItems(std::move(entries), this);
}

void PresetDBFolder::rescan()
{
    children.clear();
    std::error_code ec;
    fs::directory_iterator it(AM_STD::pathOfWide(directory), ec);
    for (fs::directory_iterator end; !ec && it != end; it.increment(ec))
    {
        // A separate error code, so an entry whose type can't be read is skipped without ending
        // the loop through ec.
        std::error_code typeError;
        if (!it->is_directory(typeError)) continue;
        addChild(
            std::make_unique<PresetDBFolder>(it->path().filename().string(), AM_STD::wideOfPath(it->path())));
    }
    // Reached for a failed open or a failed step; children found before the error are kept.
    if (ec)
        AM_STD::logPrintf("Warning: Can't access directory: %s error: %s\n", AM_STD::wideToUtf8(directory).c_str(),
                          ec.message().c_str());
    sortChildrenByName();
    // The cast holds because the list was cleared above and refilled with PresetDBFolder objects
    // only.
    for (const auto& c : children)
        static_cast<PresetDBFolder*>(c.get())->rescan();
}

std::unique_ptr<PresetFolder> PresetDBFolder::makeChildFolder(const std::string& childName,
                                                              const std::u16string& childDirectory)
{
    return std::make_unique<PresetDBFolder>(childName, childDirectory);
}

void PresetDBFolder::buildFromCache(const AM_Presets::DirectoryNode* node)
{
    children.clear();
    // A null node still leaves the folder without its former children.
    if (!node) return;
    for (const auto& childNode : node->children)
    {
        const std::string childName = AM_STD::pathOfWide(childNode->fsPath).filename().string();
        auto child = std::make_unique<PresetDBFolder>(childName, childNode->fsPath);
        child->buildFromCache(childNode.get());
        addChild(std::move(child));
    }
    sortChildrenByName();
}
