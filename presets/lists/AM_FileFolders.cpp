/*
 * Implements the preset tree's folders that stand for directories on disk: what may be done with
 * them, how they are packed into an archive and how they take drops. A merged folder shows several
 * root directories as one; it lists their files together and rebuilds its children from their
 * sub-directories whenever its path is updated. The linked root builds on this by overriding
 * getRootPaths and getRootNames, which the merged folder's listing, search and rescan go through.
 * The directory helpers at the end do the reading and pass over what can't be read. For drops,
 * queryDrop works out the effect and performDrop acts on the session's chosen one.
 */
#include "presets/lists/AM_FileFolders.h"

#include "ObjectLibrary/AM_Clipboard.h"
#include "ObjectLibrary/AM_FileTypes.h"

#include <algorithm>
#include <map>
#include <set>

#include "AM_Files/AM_FileArchiveReader.h"
#include "AM_Files/AM_FileArchiveWriter.h"
#include "ObjectLibrary/AM_Locale.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_Path.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "presets/lists/AM_ModulePresetList.h"
#include "presets/lists/AM_PresetFolderMenu.h"

namespace fs = std::filesystem;

namespace
{
// Through error_code a failed look at the disk counts as "no" instead of throwing, and so does an
// empty path. The same holds for existsOnDisk, which accepts files too.
bool isDirectory(const std::u16string& p)
{
    std::error_code ec;
    return !p.empty() && fs::is_directory(AM_STD::pathOfWide(p), ec);
}

bool existsOnDisk(const std::u16string& p)
{
    std::error_code ec;
    return !p.empty() && fs::exists(AM_STD::pathOfWide(p), ec);
}

// The directories a merged folder and every merged folder above it show, as the disk resolves
// them. A sub-directory resolving to one of them is a link back up the tree (directly, or out of
// the root and in again), which would make the tree endless: the library scan stops such links
// too.
std::set<fs::path> directoriesShownAbove(const PresetMergedFSFolder& folder)
{
    // The walk starts at the folder itself and uses the virtual getRootPaths, so the
    // sub-directories a linked root merges in count as shown. Example: with root /a, a link
    // /a/b/up to /a resolves to /a, which is in the set, and rescan leaves it out.
    std::set<fs::path> shown;
    for (const PresetFolder* f = &folder; f; f = f->getParent())
        if (const auto* merged = dynamic_cast<const PresetMergedFSFolder*>(f))
            for (const auto& root : merged->getRootPaths())
            {
                std::error_code ec;
                fs::path resolved = fs::canonical(AM_STD::pathOfWide(root), ec);
                // A root that can't be resolved, such as a missing one, has no entry to compare
                // with and is skipped.
                if (!ec) shown.insert(std::move(resolved));
            }
    return shown;
}

// Adds a separator only where one is needed: "/p" and "/p/" with "x" both give "/p/x". An empty
// directory gives plain "x", not "/x".
std::u16string joinDirectory(const std::u16string& directory, const std::string& name)
{
    std::u16string out = directory;
    if (!out.empty() && out.back() != u'/') out += u'/';
    return out + AM_STD::utf8ToWideLenient(name);
}
} // namespace

// Root

PresetRootFolder::PresetRootFolder(ModulePresetList* list) : PresetFolder("\\"), owner(list)
{
    path = u"\\";
    expanded = true;
}

// File-system folder

PresetFileFolder::PresetFileFolder(std::string n, std::u16string dir)
    : PresetFolder(std::move(n)), directory(std::move(dir))
{
    // Drops trailing separators, so "/a/b//" is kept as "/a/b". The size test leaves a lone "/"
    // standing, which would otherwise become an empty path.
    while (directory.size() > 1 && (directory.back() == u'/' || directory.back() == u'\\'))
        directory.pop_back();
}

// The same set of effects for each drag mode; whether a move is really possible is told by
// canMove.
std::int32_t PresetFileFolder::getDragEffects(std::int32_t) const
{
    return 0x02 | 0x04 | 0x10 | 0x20;
}

bool PresetFileFolder::canRename() const
{
    // Folders directly below the root keep their names, and so does a folder called "MIDI
    // Programs" at any level.
    return exists() && parent && !parent->isRoot() && name != "MIDI Programs";
}

bool PresetFileFolder::canMove() const
{
    return exists() && depth > 1;
}

bool PresetFileFolder::canCreateSubFolder() const
{
    // Limits the nesting: a folder at depth 5 can still get a sub-folder, one at depth 6 can't.
    return exists() && depth < 6;
}

bool PresetFileFolder::canMoveToTrash() const
{
    return exists() && depth > 1;
}

void PresetFileFolder::performAction(const std::string& label, void*)
{
    ModulePresetList* list = getPresetList();
    // Acts only on the label getTrashLabel gives now, so another action's label is ignored.
    if (list && label == getTrashLabel()) list->moveFolderToTrash(directory);
}

void PresetFileFolder::addTrashAction(PresetFolderMenu* menu)
{
    if (!menu) return;
    ModulePresetList* list = getPresetList();
    // The directory is read when chosen: a rename after the menu opened moves it.
    PresetFolderMenu::Action& action =
        menu->addAction(getTrashLabel(), 0, [this] { performAction(getTrashLabel(), nullptr); });
    // The entry stays in the menu but is greyed out when there is no list or the folder may not go
    // to the trash.
    action.enabled = list && canMoveToTrash();
}

bool PresetFileFolder::rename(void*, const std::string& newName)
{
    ModulePresetList* list = getPresetList();
    return list && list->renameFolder(*this, newName);
}

bool PresetFileFolder::hasPath(const std::u16string& dir) const
{
    return samePath(directory, dir);
}

bool PresetFileFolder::exists() const
{
    return existsOnDisk(directory);
}

void PresetFileFolder::addClipboardItems(AM_Clipboard::Items& items, std::int32_t dragMode)
{
    if (dragMode == 2)
    {
        PresetFolder::addClipboardItems(items, dragMode);
        return;
    }
    // Modes 0 and 1 put the directory itself on the clipboard; mode 2 went to the base class
    // above, and other modes add nothing.
    if (dragMode != 0 && dragMode != 1) return;
    AM_Clipboard::Item item;
    item.addEntry({AM_Clipboard::kPathEntry, kFolder, false, AM_Clipboard::WidePath(directory)});
    stampWithListOrigin(item);
    items.add(item);
}

// Packs the directory into a ZIP file by reading it as an archive and copying entry by entry.
// Trouble with one entry is logged and the rest goes on; trouble with the source or the target
// ends the export. The result is not reported to the caller, only logged.
void PresetFileFolder::exportTo(const fs::path& target) const
{
    const fs::path source = AM_STD::pathOfWide(directory);
    std::unique_ptr<AM_FileArchive::Reader> reader;
    std::error_code ec;
    // The reader stays null both when the source is no directory and when no reader is found for
    // it, so one message serves both.
    if (fs::is_directory(source, ec)) reader = AM_FileArchive::openArchive(source);
    if (!reader)
    {
        AM_STD::logFormatted("ERROR: pack failed, source dir '{}' has not archive format or doesn't exists.",
                             source.string());
        return;
    }
    AM_STD::logFormatted("packing '{}' into '{}'", source.string(), target.string());
    if (!reader->open(source, false, AM_FileArchive::keepEverything))
    {
        AM_STD::logFormatted("ERROR: pack failed, could not load source file list for '{}'.",
                             source.string());
        return;
    }
    AM_FileArchive::ZIP::Writer writer(AM_FileArchive::kZipExtension);
    if (!writer.create(target))
    {
        AM_STD::logFormatted("ERROR: pack failed, writer could not create archive at '{}'.", target.string());
        // The reader is open by now, so this early return has to close it itself.
        reader->close();
        return;
    }
    try
    {
        // Files stay loaded until the writer commits; committing every hundred keeps a large
        // folder from being held in memory whole.
        int pending = 0;
        for (const auto& e : reader->entries())
        {
            if (e.folder)
            {
                if (!writer.addDirectory(e.name))
                    AM_STD::logFormatted("Error: could not add dir '{}' to archive '{}'.", e.name.string(),
                                         target.string());
                continue;
            }
            const fs::path file = source / e.name;
            // The entry names are relative to the source. The file is checked again here because
            // it may have gone since the list was loaded.
            if (!fs::is_regular_file(file, ec))
            {
                AM_STD::logFormatted("Error: could not get file '{}' in archive '{}'.", e.name.string(),
                                     source.string());
                continue;
            }
            // The counter goes up only after a successful add. With 250 good files there are
            // commits after 100 and 200, and the last 50 wait for writer.close().
            if (!writer.addFile(e.name, file, true))
                AM_STD::logFormatted("Error: could not write file '{}' to archive '{}'.", e.name.string(),
                                     target.string());
            else if (++pending == 100)
            {
                writer.commit();
                pending = 0;
            }
        }
    }
    catch (const std::exception& e)
    {
        // Ends the loop but not the method: the writer and the reader are still closed below.
        AM_STD::logFormatted("ERROR: pack failed, {}.", std::string(e.what()));
    }
    writer.close();
    reader->close();
}

// Drops

AM_DragDrop::DropQuery PresetFileFolder::queryDrop(AM_DragDrop::Session& drag)
{
    using namespace AM_DragDrop;
    DropQuery answer;
    ModulePresetList* list = getPresetList();
    if (!list) return answer;
    const PasteQuery p = list->queryPaste(drag, *this);
    // No flags means the list can do nothing with these items here, and the empty answer refuses
    // the drop.
    if (p.flags == 0) return answer;
    const bool m2 = (drag.keyState & kKeyControl) != 0;
    const bool canCopy = (p.flags & kCopy) && (drag.allowedEffects & kCopy);
    const bool canMove = (p.flags & kMove) && (drag.allowedEffects & kMove);
    std::uint32_t accepted = 0;
    bool duplicate = false;
    // The order of these cases matters: packed items, the folder dropped on itself and items
    // already here are special cases that must be caught before the general move and copy.
    if (p.packedCount == p.itemCount)
        accepted = kUnpack;
    else if (p.selfCount == p.itemCount)
        accepted = m2 ? std::uint32_t(kCopy) : 0u;
    else if (p.alreadyHereCount == p.itemCount)
    {
        // Moving items to where they are would do nothing, so only a copy asked for with Control
        // is accepted, and it is shown as a duplicate.
        if (m2 && canCopy)
        {
            accepted = kCopy;
            answer.count = p.itemCount;
            duplicate = true;
        }
    }
    else if (canMove && !(m2 && canCopy))
    {
        // Items already here don't count as moved: of 5 items with 2 already here, 3 are shown. If
        // what remains equals the number of packed items, no effect is accepted. Copy is added
        // where possible, so that chooseDropEffect can pick between the two.
        answer.count = p.itemCount - p.alreadyHereCount;
        if (answer.count != p.packedCount) accepted = kMove | (canCopy ? std::uint32_t(kCopy) : 0u);
    }
    else if (canCopy)
    {
        accepted = kCopy;
        answer.count = p.itemCount;
    }
    // On one volume a move is the natural drop and the second modifier asks for a copy;
    // from another volume copying is, unless the first modifier asks otherwise.
    const std::uint32_t effect = static_cast<std::uint32_t>(
        chooseDropEffect(answer, drag, accepted, p.sameVolumeCount == p.itemCount));
    AM_Locale* locale = list->viewMan() ? list->viewMan()->locale() : nullptr;
    const char* text = nullptr;
    // Handled before the other texts because this one names no folder and needs no argument.
    if (effect == kCopy && duplicate)
    {
        answer.text = AM_Locale::getString(locale, "Duplicate");
        return answer;
    }
    if (effect == kCopy)
        text = p.packedCount != 0 ? "Copy And Unpack To {folder}" : "Copy To {folder}";
    else if (effect == kMove)
        text = "Move To {folder}";
    else if (effect == kUnpack)
        text = "Unpack Into {folder}";
    // No text fits when no effect was chosen; the answer goes back without one.
    if (!text) return answer;
    answer.text = AM_Locale::getString(locale, text);
    answer.argumentName = "folder";
    answer.argumentValue = getExportName();
    return answer;
}

std::vector<std::string> PresetFileFolder::performDrop(AM_DragDrop::Session& drag)
{
    ModulePresetList* list = getPresetList();
    if (!list) return {};
    // The effect must have been settled before the drop; this method doesn't work it out again.
    // Unpacking and copying share pasteItems, and with no known effect nothing happens.
    switch (drag.chosenEffect)
    {
    case AM_DragDrop::kUnpack:
    case AM_DragDrop::kCopy:
        return list->pasteItems(drag, *this);
    case AM_DragDrop::kMove:
        return list->moveItems(drag, *this);
    default:
        return {};
    }
}

// Merged folder

PresetMergedFSFolder::PresetMergedFSFolder(std::string n, std::u16string dir, std::vector<std::u16string> r)
    : PresetFileFolder(std::move(n), std::move(dir)), roots(std::move(r))
{
}

// Points into the stored roots, so the pointer must not be kept beyond a change to them or the
// folder's life. It is null when there are none.
const std::u16string* PresetMergedFSFolder::getMainRoot() const
{
    return roots.empty() ? nullptr : &roots.front();
}

std::vector<std::u16string> PresetMergedFSFolder::getRootPaths() const
{
    return roots;
}

// Names of sub-directories that rescan must not turn into children. A plain merged folder leaves
// none out; the linked root overrides this.
std::vector<std::string> PresetMergedFSFolder::getRootNames() const
{
    return {};
}

bool PresetMergedFSFolder::hasPath(const std::u16string& dir) const
{
    if (PresetFileFolder::hasPath(dir)) return true;
    const auto paths = getRootPaths();
    return std::any_of(paths.begin(), paths.end(), [&](const auto& p) { return samePath(p, dir); });
}

// The folder's own directory may be missing while a root exists: the directory of a merged child
// is put together from names and need not be on disk.
bool PresetMergedFSFolder::exists() const
{
    if (PresetFileFolder::exists()) return true;
    const auto paths = getRootPaths();
    return std::any_of(paths.begin(), paths.end(), existsOnDisk);
}

std::vector<PresetListItem> PresetMergedFSFolder::getPresets()
{
    std::vector<PresetListItem> items;
    const ModulePresetList* list = getPresetList();
    // No list is treated as kind 0. A kind without a filter yields an empty function, which must
    // be tested here because calling it would throw.
    const auto filter = presetFileFilter(list ? list->getModuleKind() : 0);
    if (!filter) return items;
    // Shared by the roots, so the first root wins: if two hold a file of the same name, only the
    // one from the earlier root is listed.
    std::set<std::u16string> seen;
    for (const auto& root : getRootPaths())
        if (isDirectory(root)) listPresetFiles(root, filter, path, this, seen, items);
    PresetListItem::sortItems(items, compareLogicalLenient);
    return items;
}

std::uint32_t PresetMergedFSFolder::getPresetCount()
{
    // Does the full listing and so reads the disk on each call, but the number always fits what
    // getPresets shows at that time.
    return static_cast<std::uint32_t>(getPresets().size());
}

void PresetMergedFSFolder::updatePath()
{
    // The base class goes first, so that the children are rebuilt under the new path.
    PresetFileFolder::updatePath();
    rescan();
}

// Rebuilds the children from the disk. Sub-directories of the same name are gathered across the
// roots: with "Bass" in both /a and /b there is one child "Bass" with the roots /a/Bass and
// /b/Bass. The old children are destroyed, so pointers to them must not be kept across this call.
void PresetMergedFSFolder::rescan()
{
    children.clear();
    const std::vector<std::string> excluded = getRootNames();
    std::map<std::string, std::vector<std::u16string>> byName;
    const std::set<fs::path> shownAbove = directoriesShownAbove(*this);
    for (const auto& root : getRootPaths())
    {
        if (!isDirectory(root)) continue;
        try
        {
            for (const auto& entry : fs::directory_iterator(AM_STD::pathOfWide(root)))
            {
                std::error_code ec;
                if (!fs::is_directory(entry.path(), ec)) continue;
                // Only a directory that resolves to one already shown is skipped. If it can't be
                // resolved, it stays in.
                if (const fs::path resolved = fs::canonical(entry.path(), ec);
                    !ec && shownAbove.count(resolved))
                    continue;
                const std::string childName = entry.path().filename().string();
                if (std::find(excluded.begin(), excluded.end(), childName) != excluded.end()) continue;
                auto& paths = byName[childName];
                const std::u16string p = AM_STD::wideOfPath(entry.path());
                // Keeps a directory from being added twice when the same root occurs more than
                // once.
                if (std::find(paths.begin(), paths.end(), p) == paths.end()) paths.push_back(p);
            }
        }
        catch (const fs::filesystem_error& e)
        {
            // An unreadable root costs only its own remaining entries; what was found so far and
            // the other roots still count.
            AM_STD::logPrintf("Warning: Can't access merged preset folder '%s': %s",
                              AM_STD::wideToUtf8(root).c_str(), e.what());
        }
    }
    for (auto& [childName, paths] : byName)
    {
        // The child's directory follows this folder's directory, not the roots. The real places on
        // disk are in paths, which can be moved out as the map is not used again.
        auto child = std::make_unique<PresetMergedFSFolder>(childName, joinDirectory(directory, childName),
                                                            std::move(paths));
        addChild(std::move(child));
    }
    sortChildrenByName();
}

std::unique_ptr<PresetFolder> PresetMergedFSFolder::makeChildFolder(const std::string& childName,
                                                                    const std::u16string& childDirectory)
{
    // A child made this way starts with its own directory as the single root.
    return std::make_unique<PresetMergedFSFolder>(childName, childDirectory,
                                                  std::vector<std::u16string>{childDirectory});
}

// Linked roots

PresetLinkedRootFSFolder::PresetLinkedRootFSFolder(std::u16string dir, std::u16string linked)
    : PresetMergedFSFolder("Local", std::move(dir), {linked}), linkedDirectory(std::move(linked))
{
}

// The link counts only once the folder hangs below the root of the tree and the linked directory
// exists. Until then getRootPaths gives the linked directory alone and its sub-directories are not
// read.
bool PresetLinkedRootFSFolder::linkUsable() const
{
    bool attached = false;
    for (const PresetFolder* f = getParent(); f && !attached; f = f->getParent())
        attached = f->isRoot();
    return attached && isDirectory(linkedDirectory);
}

// Makes the linked directory and its direct sub-directories roots alike. With /l holding A and B
// the roots are /l, /l/A and /l/B, so files in A and B are listed right here, and the folders
// inside them become the children.
std::vector<std::u16string> PresetLinkedRootFSFolder::getRootPaths() const
{
    std::vector<std::u16string> paths{linkedDirectory};
    if (!linkUsable()) return paths;
    for (const auto& sub : listSubDirectories(linkedDirectory))
        if (std::find(paths.begin(), paths.end(), sub) == paths.end()) paths.push_back(sub);
    return paths;
}

// The counterpart of getRootPaths: A and B are already merged in as roots, so their names are kept
// from showing up again as children. Both methods must go by the same condition and the same
// listing.
std::vector<std::string> PresetLinkedRootFSFolder::getRootNames() const
{
    if (!linkUsable()) return {};
    return uniqueNames(listSubDirectories(linkedDirectory));
}

// Directory helpers

std::function<bool(const std::u16string&)> presetFileFilter(std::int32_t moduleKind)
{
    switch (moduleKind)
    {
    case ModulePresetList::kKindPresets:
    case ModulePresetList::kKindForeignPresets:
        return PresetFolder::isPresetFile;
    case ModulePresetList::kKindModulePresets:
        return PresetFolder::isNativePresetFile;
    case ModulePresetList::kKindTunings:
        return PresetFolder::isTuningFile;
    // An unknown kind gives an empty function, which callers must test before use.
    default:
        return {};
    }
}

void listPresetFiles(const std::u16string& dir, const std::function<bool(const std::u16string&)>& filter,
                     const std::u16string& treePath, PresetFolder* folder, std::set<std::u16string>& seen,
                     std::vector<PresetListItem>& items)
{
    try
    {
        for (const auto& entry : fs::directory_iterator(AM_STD::pathOfWide(dir)))
        {
            std::error_code ec;
            if (!entry.is_regular_file(ec)) continue;
            const std::u16string fileName = AM_STD::wideOfPath(entry.path().filename());
            // "._" files are the resource forks other systems copy beside a file: never a
            // preset, and the library leaves them out as well.
            if (fileName.starts_with(u"._")) continue;
            // The filter comes first, so a rejected name never gets into seen. The insert fails
            // for a name an earlier directory has already supplied, and that file is left out.
            if (!filter(fileName) || !seen.insert(fileName).second) continue;
            // The size before adding serves as the item's number, so numbering runs on from one
            // root to the next: after 4 items from the first, the second starts at 4.
            items.emplace_back(items.size(), entry.path(), treePath, folder);
        }
    }
    catch (const fs::filesystem_error& e)
    {
        AM_STD::logPrintf("Warning: Can't access merged preset folder '%s': %s",
                          AM_STD::wideToUtf8(dir).c_str(), e.what());
    }
}

// Uses the error_code forms throughout the iteration, so an unreadable directory gives an empty
// list and an error midway gives what was found until then.
std::vector<std::u16string> listSubDirectories(const std::u16string& dir)
{
    std::vector<std::u16string> out;
    std::error_code ec;
    for (fs::directory_iterator it(AM_STD::pathOfWide(dir), ec), end; !ec && it != end; it.increment(ec))
    {
        // Kept apart from ec, which steers the loop: a failed check on one entry must skip that
        // entry and not end the listing.
        std::error_code typeError;
        if (!fs::is_directory(it->path(), typeError)) continue;
        const std::u16string p = AM_STD::wideOfPath(it->path());
        if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
    }
    return out;
}

// Reduces paths to their last part and keeps the first of equal names, in order: /l/A, /l/B and
// /m/A give A and B.
std::vector<std::string> uniqueNames(const std::vector<std::u16string>& paths)
{
    std::vector<std::string> names;
    for (const auto& p : paths)
    {
        const std::string n = AM_STD::pathOfWide(p).filename().string();
        if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
    }
    return names;
}
