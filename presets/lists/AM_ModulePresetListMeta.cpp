// Authors and banks of presets, edited through the browser's author and bank folders, and
// the rewrite of native presets' meta blocks from the library, so that a preset file carries
// what the library says about it when it is copied, shared or scanned elsewhere. Editor
// thread only; a file that cannot be rewritten is logged and leaves the library change.
#include <chrono>
#include <deque>
#include <filesystem>
#include <set>
#include <system_error>

#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_Path.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "presets/library/AM_PresetMetaData.h"
#include "presets/library/AM_PresetsDatabaseImpl.h"
#include "presets/library/AM_PresetsFolderQueries.h"
#include "presets/lists/AM_ModulePresetList.h"
#include "presets/lists/AM_ModulePresetListText.h"
#include "presets/lists/AM_SpecialFolders.h"
#include "presets/manager/AM_PresetMetaHeader.h"

namespace fs = std::filesystem;
using ModulePresetListText::fill;

namespace
{
// The where-clause and the label of the two meta kinds the folders edit.
struct MetaKind
{
    // Holds exactly one placeholder, because the queries that use it pass exactly one value
    // alongside it.
    const char* condition;
    // Replaces {type} in the question texts, so that "Same {type}" reads "Same Bank" for a bank.
    const char* label;
};
// Doubles as the validity test for a kind: renameMetaData and setMetaData refuse when it yields
// nothing, and the helpers they call then dereference the result without testing it again. A new
// kind needs both its condition and its label here before the folders can edit it.
std::optional<MetaKind> metaKind(std::int32_t kind)
{
    if (kind == AM_Presets::kMetaAuthor) return MetaKind{"p.author=?", "Author"};
    if (kind == AM_Presets::kMetaBank) return MetaKind{"p.bank=?", "Bank"};
    return std::nullopt;
}

// Reads the steady clock, which never runs backwards, so a change of the system time during a long
// run cannot distort the logged duration.
double secondsSince(std::chrono::steady_clock::time_point began)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

// Author and bank folders are named by their value: a remembered tree path whose last
// component is the old value names the renamed folder.
void renameLastComponent(std::u16string& treePath, const std::u16string& oldValue, const std::u16string& newValue)
{
    // Both separators are accepted. With the tree path "x/Old", the old value "Old" and the new
    // value "New", sep is 1 and start is 2, and the path becomes "x/New". A path without a
    // separator is compared as a whole, and one whose last component differs in any way stays
    // untouched.
    const std::size_t sep = treePath.find_last_of(u"\\/");
    const std::size_t start = sep == std::u16string::npos ? 0 : sep + 1;
    if (treePath.compare(start, std::u16string::npos, oldValue) == 0) treePath.replace(start, std::u16string::npos, newValue);
}
} // namespace

// --- meta blocks -------------------------------------------------------------------------

void ModulePresetList::writeMetaForPreset(std::int64_t id)
{
    // Reads everything back from the library, so a caller has to store its change there before
    // calling this. Exceptions end here as a log line, which lets the loops in consolidatePresets,
    // renameMetaData and setMetaData go on with the next preset after one file fails.
    AM_Presets::Database* db = getDatabase(0);
    if (!db) return;
    try
    {
        const auto info = db->impl->getPresetInfo(id);
        // An id without a row and a preset in another format are both passed over silently; only
        // .kpz files get their block rewritten.
        if (!info || info->extension != ".kpz") return;
        const auto meta = db->impl->getPresetMetaData(id);
        AM_PresetManager::writeMetaHeader(AM_STD::pathOfWide(info->folder) / (info->name + info->extension),
                                          *meta, *db);
    }
    catch (const std::exception& e)
    {
        AM_STD::logFormatted("ERROR(writeMetaForPreset): {}", std::string(e.what()));
    }
}

// Works from list items that already carry their library id in entry->number, so no lookup by path
// is needed. The try sits inside the loop so that one unwritable file does not stop the rest.
void ModulePresetList::rewriteMetaHeaders(const std::vector<PresetListItem*>& chosen)
{
    AM_Presets::Database* db = getDatabase(0);
    if (!db) return;
    for (const PresetListItem* item : chosen)
    {
        if (!item || !item->entry || item->entry->extension != ".kpz") continue;
        try
        {
            const auto meta = db->impl->getPresetMetaData(static_cast<std::int64_t>(item->entry->number));
            AM_PresetManager::writeMetaHeader(AM_STD::pathOfWide(item->getFullPath()), *meta, *db);
        }
        catch (const std::exception& e)
        {
            AM_STD::logFormatted("ERROR(rewriteMetaHeaders): {}", std::string(e.what()));
        }
    }
}

// The variant for callers that hold only paths: each path is first resolved to a library id. A
// file the library does not know is left as it is, since there is nothing to write into it.
void ModulePresetList::writeMetaForPaths(const std::vector<std::u16string>& paths)
{
    AM_Presets::Database* db = getDatabase(0);
    if (!db) return;
    for (const std::u16string& path : paths)
    {
        if (!AM_Presets::isNativePresetPath(AM_STD::pathOfWide(path))) continue;
        try
        {
            if (const auto id = db->impl->getPresetIDForFile(path))
                AM_PresetManager::writeMetaHeader(AM_STD::pathOfWide(path), *db->impl->getPresetMetaData(*id),
                                                  *db);
        }
        catch (const std::exception& e)
        {
            AM_STD::logFormatted("ERROR(writeMetaForPaths): {}", std::string(e.what()));
        }
    }
}

// Does nothing for a list other than "Presets", for no folders or without a database. The ids of
// all folders are collected before the first file is written, so the work is known and logged up
// front.
void ModulePresetList::consolidatePresets(const std::vector<PresetFolder*>& folders)
{
    if (listName != "Presets" || folders.empty() || !getDatabase(1)) return;
    AM_STD::logText("Starting to consolidate presets...");
    const auto began = std::chrono::steady_clock::now();
    // May hold the same id more than once: 7, 3, 7 collected from two folders becomes the set 3,
    // 7, and the log then reports 2 presets.
    std::vector<std::int64_t> listed;
    for (PresetFolder* folder : folders)
        if (folder) collectNativePresetIDs(*folder, listed);
    // A preset listed by two of the folders is rewritten once.
    const std::set<std::int64_t> ids(listed.begin(), listed.end());
    AM_STD::logFormatted("Found {} presets to consolidate in {:.6f} seconds.", ids.size(), secondsSince(began));
    for (const std::int64_t id : ids)
        writeMetaForPreset(id);
    // Measured from the same start as the earlier line, so this figure includes the time spent
    // collecting.
    AM_STD::logFormatted("Finished consolidating in {:.6f} seconds.", secondsSince(began));
}

// --- authors and banks -------------------------------------------------------------------

std::int32_t ModulePresetList::countPresetsWithMetaValue(std::int32_t kind, const std::string& value)
{
    // The kind must be one that metaKind knows, because the result is dereferenced below without a
    // test. Both callers reach this only after checking it.
    const auto k = metaKind(kind);
    // An empty scope is turned into no folder at all, so the query is then not limited to a part
    // of the tree.
    const std::u16string scope = getDisplayRootScope();
    const std::optional<std::u16string> folder = scope.empty() ? std::nullopt : std::optional(scope);
    return library->queryInt(AM_Presets::countPresetsWithTags({k->condition, {value}}, showJunk(), folder));
}

std::vector<std::int64_t> ModulePresetList::presetsWithMetaValue(std::int32_t kind, const std::string& value)
{
    const auto k = metaKind(kind);
    const std::u16string scope = getDisplayRootScope();
    const std::optional<std::u16string> folder = scope.empty() ? std::nullopt : std::optional(scope);
    std::vector<std::int64_t> ids;
    for (const AM_Presets::PresetInfo& row : library->impl->queryPresets(
             AM_Presets::queryPresetsWithTags({k->condition, {value}}, showJunk(), folder)))
        if (row.extension == ".kpz") ids.push_back(row.presetID);
    return ids;
}

// True only when the user pressed the confirming button. Without a view manager nobody can be
// asked, and that counts as a refusal, so the calling operation stops before it changes anything.
bool ModulePresetList::askMetaQuestion(const char* title, const char* text, std::int32_t kind, const std::string& value,
                                       const char* confirm)
{
    if (!viewManager) return false;
    const std::string type = metaKind(kind)->label;
    const auto answer = viewManager->showChoiceBox(fill(localised(text), {{"type", type}, {"name", value}}),
                                                   fill(localised(title), {{"type", type}}),
                                                   {localised("Cancel"), localised(confirm)}, iAM_ViewMan::Icon::None);
    // The index follows the button order above: 0 is Cancel, 1 confirms. Swapping the buttons
    // would invert the answer; a box without an answer counts as Cancel.
    return answer && *answer == 1;
}

// Stores the given value in the field of each native preset the library knows, so what the field
// holds afterwards is the caller's choice. Returns how many of the paths were updated, with 0 also
// standing for no database.
std::int32_t ModulePresetList::removeMetaData(const std::vector<std::u16string>& paths, std::int32_t kind,
                                            const std::string& value)
{
    AM_Presets::Database* db = getDatabase(1);
    if (!db) return 0;
    std::int32_t count = 0;
    for (const std::u16string& path : paths)
    {
        if (!AM_Presets::isNativePresetPath(AM_STD::pathOfWide(path))) continue;
        if (const auto id = db->impl->getPresetIDForFile(path))
        {
            db->impl->setPresetMetaField(*id, kind, value);
            ++count;
        }
    }
    // Runs after the whole loop because it reads the values back from the library.
    writeMetaForPaths(paths);
    sendMetaParameters();
    forwardMetaDataChanged(kind);
    return count;
}

bool ModulePresetList::renameMetaData(std::int32_t kind, const std::string& oldValue, const std::string& newValue)
{
    if (!getDatabase(1) || !metaKind(kind)) return false;
    // Only a remembered path that names this kind's folder of the old value follows the
    // rename; a file folder, or an author's folder when a bank is renamed, keeps its name.
    // Looked at before the library changes, while the tree still holds the old folder.
    std::vector<std::u16string*> following;
    for (std::u16string* path : {&displayRootPath, &shownFolderPath, &presetFolderPath})
        if (const auto* folder = dynamic_cast<const PresetMetaDataFolder*>(folderAt(*path));
            folder && folder->getMetaKind() == kind)
            following.push_back(path);
    try
    {
        // A new value already in use means two folders would become one, so the user has to agree
        // to the merge. Declining returns before the library or a file is touched.
        if (countPresetsWithMetaValue(kind, newValue) >= 1 &&
            !askMetaQuestion("Same {type}", "There is already a {type} named '{name}'", kind, newValue, "Merge"))
            return false;
        // The ids are taken before the update. Afterwards the old value would no longer find these
        // presets, and after a merge the new value would also find those that had it all along.
        const std::vector<std::int64_t> renamed = presetsWithMetaValue(kind, oldValue);
        library->impl->updateBankName(kind, oldValue, newValue);
        for (const std::int64_t id : renamed)
            writeMetaForPreset(id);
    }
    catch (const std::exception& e)
    {
        AM_STD::logFormatted("ERROR(renameMetaData): {}", std::string(e.what()));
        return false;
    }
    // The values are UTF-8 while the remembered tree paths are UTF-16, so both are converted
    // before comparing.
    const std::u16string oldWide = AM_STD::utf8ToWideLenient(oldValue);
    const std::u16string newWide = AM_STD::utf8ToWideLenient(newValue);
    // These pointers lead to the list's own members, which are changed in place. It happens only
    // after the update went through, so a failure above leaves the remembered paths on the old
    // name.
    for (std::u16string* path : following)
        renameLastComponent(*path, oldWide, newWide);
    sendMetaParameters();
    forwardMetaDataChanged(kind);
    return true;
}

bool ModulePresetList::setMetaData(std::int32_t kind, const std::vector<std::u16string>& paths,
                                       const std::string& value, bool skipQuestion)
{
    if (!getDatabase(1) || !metaKind(kind)) return false;
    try
    {
        if (!skipQuestion && countPresetsWithMetaValue(kind, value) > 0 &&
            !askMetaQuestion("{type} already exists", "A {type} named '{name}' already exists", kind, value, "Add"))
            return false;
        // Breadth first: the given paths, then what their directories hold.
        std::deque<fs::path> queue;
        for (const std::u16string& p : paths)
            queue.push_back(AM_STD::pathOfWide(p));
        std::vector<std::int64_t> ids;
        // A file given directly and met again through its directory yields the same id twice; the
        // set lets only the first one into ids.
        std::set<std::int64_t> seen;
        while (!queue.empty())
        {
            const fs::path p = queue.front();
            queue.pop_front();
            std::error_code ec;
            if (fs::is_directory(p, ec))
            {
                // An error while opening or advancing sets ec and ends this directory's loop
                // without throwing, so the remaining queue is still worked through.
                for (fs::directory_iterator it(p, ec), end; !ec && it != end; it.increment(ec))
                    queue.push_back(it->path());
            }
            else if (fs::is_regular_file(p, ec) && AM_Presets::isNativePresetPath(p))
                if (const auto id = library->impl->getPresetIDForFile(AM_STD::wideOfPath(p));
                    id && seen.insert(*id).second)
                    ids.push_back(*id);
        }
        // Starts only when the walk is complete. For each preset the library field comes first,
        // since writeMetaForPreset copies from the library into the file.
        for (const std::int64_t id : ids)
        {
            library->impl->setPresetMetaField(id, kind, value);
            writeMetaForPreset(id);
        }
    }
    catch (const std::exception& e)
    {
        AM_STD::logFormatted("ERROR(setMetaData): {}", std::string(e.what()));
        return false;
    }
    sendMetaParameters();
    forwardMetaDataChanged(kind);
    return true;
}
