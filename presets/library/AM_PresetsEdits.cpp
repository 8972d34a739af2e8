/*
 * Finds rows of main.presets by file, name or presetID, and changes, deletes or rescans them along
 * with their tagMap rows. A file path is split into stored folder, stem and extension, and these
 * lead to the presetID that the single-preset edits take. Folder-wide edits pick their rows with
 * subtreeCondition(), so a folder and what lies below it are handled together. The UPDATE methods
 * and deletePresetsWhere() log an SQLite error and then skip bumpChangeCount(), while
 * deletePresetRows() leaves both errors and counting to its caller.
 */
#include <filesystem>

#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_Path.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "presets/library/AM_PresetFormat.h"
#include "presets/library/AM_PresetMetaData.h"
#include "presets/library/AM_PresetsDatabaseImpl.h"
#include "presets/library/AM_PresetsFolderQueries.h"
#include "presets/library/AM_PresetsScan.h"

// Edits of single presets and folders of a library. Every write counts itself in dbcc once
// its statements ran, so other instances sharing the file reload; the callers notify.
namespace AM_Presets
{

namespace fs = std::filesystem;

namespace
{
std::string utf8(const std::u16string& text)
{
    return AM_STD::wideToUtf8(text);
}

// Cuts the last extension and no more: "Pad.v2.kpz" gives "Pad.v2".
std::string stemOf(const fs::path& p)
{
    return p.stem().string();
}

// macOS writes "._" companion files on volumes that cannot hold its extra file data. "._Pad.kpz"
// has a preset's extension but no preset in it, so the scans below must pass it by.
bool isResourceFork(const fs::path& file)
{
    return file.filename().string().starts_with("._");
}

// The column of a meta field kind; empty for a kind that names none.
std::string metaColumn(std::int32_t kind)
{
    switch (kind)
    {
    case kMetaAuthor:
        return "author";
    case kMetaDescription:
        return "desc";
    case kMetaUsage:
        return "use";
    case kMetaName:
        return "name";
    case kMetaBank:
        return "bank";
    default:
        return {};
    }
}
} // namespace

// Returns nullopt both when no row matches and when SQLite fails, so a caller cannot tell the two
// apart except by the log. In the ORDER BY, name=?1 yields 1 for the exact spelling and 0 for a
// mere case variant, so descending order puts the exact row ahead of the LIMIT.
std::optional<std::int64_t> Database::Impl::getPresetID(const std::string& name, const std::string& extension,
                                                        const std::string& storedFolder)
{
    try
    {
        // Names match without regard to case (favourites files and other systems write names
        // in their own case), but a Linux folder may hold "Pad.kpz" beside "PAD.kpz": the row
        // of exactly that name wins, so an edit through a file path touches its own preset.
        AM_Sqlite::statement s(db,
                               "SELECT presetID FROM main.presets WHERE name=?1 COLLATE NOCASE AND format=?2 "
                               "AND path=?3 ORDER BY name=?1 DESC LIMIT 1;");
        // The numbered ?1 stands in the WHERE and in the ORDER BY, and this single bind fills
        // both.
        s.bind_text(1, name);
        s.bind_int64(2, formatFromExtension(extension));
        s.bind_text(3, storedFolder);
        if (!s.step()) return std::nullopt;
        return s.column_int64_or(0, -1);
    }
    catch (const std::runtime_error& e)
    {
        AM_STD::logPrintf("sqlite error:%s\n", e.what());
        return std::nullopt;
    }
}

// For "Pad.kpz" in a folder stored as "\Local\Bass" this looks up the name "Pad", the extension
// ".kpz" with its dot, and that stored path. A folder without a stored path ends the lookup before
// the database is asked.
std::optional<std::int64_t> Database::Impl::getPresetIDForFile(const std::u16string& file)
{
    const fs::path path(utf8(file));
    const std::u16string folder = toStoredPath(AM_STD::wideOfPath(path.parent_path()));
    if (folder.empty()) return std::nullopt;
    return getPresetID(stemOf(path), path.extension().string(), utf8(folder));
}

// Searches all folders, so one name can give several IDs. Unlike getPresetID() it asks for no
// NOCASE match.
std::vector<std::int64_t> Database::Impl::getPresetIDsByName(const std::string& name,
                                                             const std::string& extension)
{
    std::vector<std::int64_t> ids;
    try
    {
        // By presetID, so "the first" is the same row whichever index the query uses.
        AM_Sqlite::statement s(db, "SELECT presetID FROM main.presets WHERE name=? AND format=? ORDER BY presetID;");
        s.bind_text(1, name);
        s.bind_int64(2, formatFromExtension(extension));
        while (s.step())
            ids.push_back(s.column_int64_or(0, 0));
    }
    catch (const std::runtime_error& e)
    {
        AM_STD::logPrintf("sqlite error:%s\n", e.what());
    }
    // After an error this still returns the IDs read before it, so an empty or short list does not
    // prove that no further preset has the name.
    return ids;
}

// The result is the stored path, not a file-system path. It is empty for an unknown presetID and
// after an SQLite error alike.
std::u16string Database::Impl::getPresetTreePath(std::int64_t presetID)
{
    try
    {
        AM_Sqlite::statement s(db, "SELECT path FROM main.presets WHERE presetID=?;");
        s.bind_int64(1, presetID);
        if (!s.step()) return {};
        return AM_STD::utf8ToWideLenient(s.column_text(0));
    }
    catch (const std::runtime_error& e)
    {
        AM_STD::logPrintf("sqlite error:%s\n", e.what());
        return {};
    }
}

std::u16string Database::Impl::getTreePathForDirectory(const std::u16string& directory) const
{
    // A trailing separator names the same directory; without the cut it would leave an
    // empty last segment in the tree path.
    std::u16string d = directory;
    // The size test keeps "/" itself from being cut to nothing, while "/Presets//" becomes
    // "/Presets".
    while (d.size() > 1 && d.back() == u'/')
        d.pop_back();
    return toStoredPath(d);
}

// Returns null when no row has this presetID. The statement is a member that serves one call after
// another, so it is reset before the bind, and the row's values are put into info before drop()
// ends the use of the row.
std::unique_ptr<PresetInfo> Database::Impl::getPresetInfo(std::int64_t presetID)
{
    presetInfo.reset().bind_int64(presetID);
    std::unique_ptr<PresetInfo> info;
    if (presetInfo.step())
    {
        auto& row = presetInfo.current();
        info = std::make_unique<PresetInfo>();
        // The indexes follow the column order of the member statement's SELECT and must change
        // with it. The folder is kept in both forms: as stored, and converted to a file-system
        // path.
        info->presetID = row.column_int64_or(0, 0);
        info->name = row.column_text(1);
        info->storedFolder = AM_STD::utf8ToWideLenient(row.column_text(2));
        info->folder = toFilesystemPath(info->storedFolder);
        info->extension = extensionFromFormat(row.column_int64_or(3, 0));
        info->tagID = static_cast<std::int32_t>(row.column_int64_or(4, -1));
    }
    presetInfo.drop();
    return info;
}

// Unlike getPresetInfo() this returns an object even for an unknown presetID, with empty texts and
// no tags. The keys of tagsByGroup point at groups owned by tags, so the result must not be used
// after those groups are gone.
std::unique_ptr<PresetMetaData> Database::Impl::getPresetMetaData(std::int64_t presetID)
{
    auto meta = std::make_unique<PresetMetaData>();
    presetMeta.reset().bind_int64(presetID);
    if (presetMeta.step())
    {
        auto& row = presetMeta.current();
        meta->author = row.column_text(0);
        meta->description = row.column_text(1);
        meta->usage = row.column_text(2);
        meta->bank = row.column_text(3);
    }
    presetMeta.drop();

    presetTags.reset().bind_int64(presetID);
    while (presetTags.step())
    {
        const std::int64_t tagID = presetTags.current().column_int64_or(0, 0);
        const AM_Tags::TagGroup* holder = nullptr;
        // Sub-groups first: a top-level group's range may span its sub-groups' tags.
        for (const bool withParent : {true, false})
        {
            // The first pass takes groups with a parent, the second those without. If a top-level
            // group held tags 10000 to 10999 and a sub-group of it 10100 to 10199, tag 10150 would
            // be filed under the sub-group and 10500 under the top-level one.
            for (const auto& g : tags->groups)
                if (g->parentID.has_value() == withParent && g->holds(tagID))
                {
                    holder = g.get();
                    break;
                }
            if (holder) break;
        }
        // Tags that no group holds, and those of the group with id 0, are left out of the result.
        if (holder && holder->id != 0) meta->tagsByGroup[holder].push_back(tagID);
    }
    presetTags.drop();
    return meta;
}

// With keepMarks, tagMap rows below 10000 stay: 9999 is kept and 10000 goes. They still carry the
// presetID, so they fit again once a preset is stored under the same ID. No transaction is opened
// here and nothing is caught, so a caller who wants both deletes to stand or fall together has to
// supply the frame.
bool Database::Impl::deletePresetRows(std::int64_t presetID, bool keepMarks)
{
    AM_Sqlite::statement tagRows(db, keepMarks
                                         ? "DELETE FROM main.tagMap WHERE presetID=? AND tagID >= 10000;"
                                         : "DELETE FROM main.tagMap WHERE presetID=?;");
    tagRows.bind_int64(1, presetID);
    // step() reports whether a row came back. A DELETE returns none, so a true here counts as
    // failure and leaves the preset row in place.
    if (tagRows.step()) return false;
    AM_Sqlite::statement presetRow(db, "DELETE FROM main.presets WHERE presetID=?;");
    presetRow.bind_int64(1, presetID);
    return !presetRow.step();
}

// The old entry goes first, then the file is scanned in under the same presetID, so that whatever
// refers to the ID still finds this preset. For a "._" file the entry is deleted and nothing
// replaces it.
void Database::Impl::rescanPresetKeepingID(std::int64_t presetID, const std::u16string& file)
{
    deletePreset(presetID, true);
    if (!isResourceFork(fs::path(utf8(file)))) scanFileInRoot(file, presetID);
    bumpChangeCount();
    // Inside a batch of file-system events the batch's end tells the listeners, once.
    if (eventBatchOpen) return;
    notifyPresetsChanged();
    notifyFolderContentsChanged();
}

// A hook, when set, takes over the whole scan. Otherwise the first root in rootList that contains
// the file is handed to the scanner, or an empty root if none does. With nested roots the order of
// rootList therefore decides.
std::optional<std::int64_t> Database::Impl::scanFileInRoot(const std::u16string& file,
                                                           std::optional<std::int64_t> presetID)
{
    if (hooks.scanFileInRoot) return hooks.scanFileInRoot(*this, file, presetID);
    if (!scanner) return std::nullopt;
    const std::string path = utf8(file);
    LibraryRoot root;
    for (const auto& r : rootList)
    {
        std::string dir = utf8(r.rootDirectory);
        // The separator test below looks at the character right after the root. With "/Presets/"
        // cut to "/Presets", index 8 of "/Presets/Pad.kpz" is the slash; uncut, index 9 would be
        // the "P" and the root would be missed.
        while (dir.size() > 1 && dir.back() == '/')
            dir.pop_back();
        // A root claims a file only up to a separator: "Presets" is no root of "Presets Backup".
        if (!dir.empty() && path.starts_with(dir) && (path.size() == dir.size() || path[dir.size()] == '/'))
        {
            root = r;
            break;
        }
    }
    return scanner->scanPresetFile(fs::path(path), root, presetID);
}

// Scans a file named by its parts, where the extension brings its own dot. No presetID is passed
// on, so the file is not tied to an existing entry. The root comes from the folder's stored path
// instead of a search through rootList, and the scan hook is not consulted.
std::optional<std::int64_t> Database::Impl::rescanPresetFile(const std::u16string& folder,
                                                             const std::string& stem,
                                                             const std::string& extension)
{
    const fs::path file = fs::path(utf8(folder)) / (stem + extension);
    if (isResourceFork(file) || !scanner) return std::nullopt;
    const std::u16string stored = toStoredPath(folder);
    LibraryRoot root;
    // A folder outside the library has no stored path to derive a root from, so the scanner then
    // gets an empty one.
    if (!stored.empty()) root = {rootOf(stored), rootDirectoryOf(stored)};
    return scanner->scanPresetFile(file, root, std::nullopt);
}

// Changes the name in the database and leaves the file on disk alone. An unknown presetID is no
// error to SQLite: the UPDATE matches no row, and the change is still counted.
void Database::Impl::renamePreset(std::int64_t presetID, const std::string& name)
{
    try
    {
        AM_Sqlite::transaction frame(db);
        AM_Sqlite::statement s(db, "UPDATE main.presets SET name=? WHERE presetID=?;");
        s.bind_text(1, name);
        s.bind_int64(2, presetID);
        s.step();
        frame.commit();
    }
    catch (const std::runtime_error& e)
    {
        AM_STD::logPrintf("sqlite error:%s\n", e.what());
        return;
    }
    bumpChangeCount();
}

// Expects a stored path such as "\Local\Bass", not a file-system path. Tags and marks hang on the
// presetID, so they follow the preset without an edit of their own.
void Database::Impl::setPresetPath(std::int64_t presetID, const std::u16string& storedFolder)
{
    try
    {
        AM_Sqlite::statement s(db, "UPDATE main.presets SET path=? WHERE presetID=?;");
        s.bind_text(1, utf8(storedFolder));
        s.bind_int64(2, presetID);
        s.step();
    }
    catch (const std::runtime_error& e)
    {
        AM_STD::logPrintf("sqlite error:%s\n", e.what());
        return;
    }
    bumpChangeCount();
}

void Database::Impl::setPresetMetaField(std::int64_t presetID, std::int32_t kind, const std::string& value)
{
    const std::string column = metaColumn(kind);
    try
    {
        // A placeholder can stand for a value but not for a column name, so the column is joined
        // into the text. It comes from the fixed names in metaColumn(), never from the caller's
        // text. For an unknown kind it is empty, and SQLite rejects the statement.
        AM_Sqlite::statement s(db, "UPDATE main.presets SET " + column + "=? WHERE presetID=?;");
        s.bind_text(1, value);
        s.bind_int64(2, presetID);
        s.step();
    }
    catch (const std::runtime_error& e)
    {
        // The log's printf takes integers as 32 bits; presetIDs are wider.
        AM_STD::logFormatted("could not change field {} to '{}' for presetID {}, error: {}\n", column, value,
                             presetID, e.what());
        return;
    }
    bumpChangeCount();
}

// Replaces one author or bank name by another throughout the library, in the rows that hold
// exactly oldValue. Other meta kinds return before anything is run or counted.
void Database::Impl::updateBankName(std::int32_t kind, const std::string& oldValue,
                                    const std::string& newValue)
{
    std::string sql;
    if (kind == kMetaAuthor)
        sql = "UPDATE main.presets SET author=? WHERE author=?;";
    else if (kind == kMetaBank)
        sql = "UPDATE main.presets SET bank=? WHERE bank=?;";
    else
        return;
    try
    {
        AM_Sqlite::statement s(db, sql);
        // The placeholders count from the left: SET comes before WHERE, so the new value is bound
        // first.
        s.bind_text(1, newValue);
        s.bind_text(2, oldValue);
        s.step();
    }
    catch (const std::runtime_error& e)
    {
        AM_STD::logPrintf("ERROR: Database::Impl::updateBankName() query '%s' sqlite error:%s\n", sql.c_str(),
                          e.what());
        return;
    }
    bumpChangeCount();
}

// Lists the stored paths that hold at least one preset, the folder itself included, with GROUP BY
// reducing them to one entry per path. A subfolder without presets of its own does not show up.
std::vector<std::u16string> Database::Impl::getPathsInFolder(const std::u16string& folder)
{
    std::vector<std::u16string> paths;
    try
    {
        const bound_sql inFolder = subtreeCondition("path", folder);
        AM_Sqlite::statement s(
            db, bound_sql{"SELECT path FROM main.presets WHERE " + inFolder.sql + " GROUP BY path;",
                          inFolder.params});
        while (s.step())
            paths.push_back(AM_STD::utf8ToWideLenient(s.column_text(0)));
    }
    catch (const std::runtime_error& e)
    {
        AM_STD::logPrintf("sqlite error:%s\n", e.what());
    }
    return paths;
}

void Database::Impl::movePresetPaths(const std::u16string& oldFolder, const std::u16string& newFolder,
                                     bool rescan)
{
    try
    {
        std::vector<std::u16string> paths = getPathsInFolder(oldFolder);
        paths.push_back(oldFolder);
        AM_Sqlite::statement update(db, "UPDATE main.presets SET path=? WHERE path=?;");
        for (const auto& path : paths)
        {
            // What follows the old folder is kept: moving "\Local\Bass" to "\Local\Low" cuts 11
            // characters from "\Local\Bass\Deep" and gives "\Local\Low\Deep".
            const std::u16string moved =
                path == oldFolder ? newFolder : newFolder + path.substr(oldFolder.size());
            update.bind_text(1, utf8(moved));
            update.bind_text(2, utf8(path));
            update.step();
            // SQLite accepts new bindings only after a reset, so the statement has to be rewound
            // before the next path.
            update.rewind();
        }
        // The cache is rebuilt once the rows carry their new paths.
        if (rescan) rebuildFolderCache();
    }
    catch (const std::runtime_error& e)
    {
        AM_STD::logPrintf("sqlite error:%s\n", e.what());
        return;
    }
    bumpChangeCount();
}

// Deletes the folder's presets, their tagMap rows and its cached folders in one transaction, so
// they go together or stay together.
void Database::Impl::deletePresetsWhere(const std::u16string& folder)
{
    bool committed = false;
    try
    {
        AM_Sqlite::transaction frame(db);
        bool failed = false;
        try
        {
            const bound_sql presetRows = subtreeCondition("path", folder);
            // The tagMap rows must go first: their subquery finds the IDs through main.presets,
            // and once those rows were gone it would match nothing and leave the tags behind.
            std::vector<bound_sql> statements = {
                {"DELETE FROM main.tagMap WHERE presetID IN (SELECT presetID FROM main.presets WHERE " +
                     presetRows.sql + ");",
                 presetRows.params},
                {"DELETE FROM main.presets WHERE " + presetRows.sql + ";", presetRows.params}};
            // The cache table comes with the first finished walk; without it there is nothing
            // to forget, and the presets must go all the same.
            if (AM_Sqlite::table_exists(db, "main.dirCache"))
            {
                const bound_sql cacheRows = subtreeCondition("dbPath", folder);
                statements.push_back(
                    {"DELETE FROM main.dirCache WHERE " + cacheRows.sql + ";", cacheRows.params});
            }
            for (const bound_sql& statement : statements)
            {
                AM_Sqlite::statement s(db, statement);
                s.step();
            }
        }
        catch (const std::runtime_error& e)
        {
            AM_STD::logPrintf("could not delete presets in dir '%s', error: %s\n", utf8(folder).c_str(),
                              e.what());
            // The inner catch rolls back before the trees are reloaded, so after a failure they
            // are built from the restored cache.
            frame.rollback();
            failed = true;
        }
        // The trees follow the cache, deleted or kept.
        reloadFolderTrees();
        if (!failed)
        {
            frame.commit();
            committed = true;
        }
    }
    catch (const std::runtime_error& e)
    {
        AM_STD::logPrintf("could not delete presets in dir '%s', error: %s\n", utf8(folder).c_str(),
                          e.what());
    }
    // Counted outside the try block, when the transaction object is gone, and only if its commit
    // went through.
    if (committed) bumpChangeCount();
}

// Without a scanner nothing is rebuilt and the result is false.
bool Database::Impl::rebuildFolderCache()
{
    return scanner && scanner->rebuildFolderCache();
}

// Tells whether the last valid walk saw this directory, by comparing path text; the disk is not
// asked and links are not resolved. The mutex is a plain std::mutex, so a caller that already
// holds it must not come here.
bool Database::Impl::isScannedFolder(const std::u16string& directory) const
{
    // While a rebuild on this thread replaces the tree it is not read; the scan swaps its
    // walk in under the mutex.
    std::lock_guard lock(libraryMutex);
    if (!scanned.valid.load()) return false;
    const std::filesystem::path wanted = std::filesystem::path(utf8(directory)).lexically_normal();
    // An explicit stack replaces recursion, so deep trees cost no call depth. The plain pointers
    // in it hold because the lock is kept until the search ends.
    std::vector<const DirectoryNode*> open{&scanned.root};
    while (!open.empty())
    {
        const DirectoryNode* node = open.back();
        open.pop_back();
        // The top node only gathers the roots' nodes and is not itself a match. Both sides are
        // normalised, so "/Presets/./Bass" equals "/Presets/Bass".
        if (node != &scanned.root && std::filesystem::path(utf8(node->fsPath)).lexically_normal() == wanted) return true;
        for (const auto& child : node->children)
            open.push_back(child.get());
    }
    return false;
}

} // namespace AM_Presets
