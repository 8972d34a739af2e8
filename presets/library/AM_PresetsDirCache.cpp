/*
 * Translates folder paths between disk and stored form through a list of roots, and keeps a folder
 * tree as flat rows in the dirCache table. updateDirCache writes a tree depth first, and
 * restoreDirCache rebuilds it from row order and level alone. loadBrowserTree and
 * reloadFolderTrees run that rebuild on the shared trees under libraryMutex, with the valid flag
 * down while nodes are replaced, whereas replaceScanTree swaps in children built beforehand. Path
 * lookups take the first matching root, so the order of rootList decides when roots overlap.
 */
#include <algorithm>

#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "presets/library/AM_PresetsDatabaseImpl.h"

namespace AM_Presets
{

namespace
{
bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

// A root starts a path only as whole components: "Presets" must not claim "Presets Backup".
bool startsPath(std::string_view path, std::string_view root)
{
    // The match is exact by byte, so letter case and slash direction must agree with the root.
    if (root.empty() || path.substr(0, root.size()) != root) return false;
    // The size test comes first and keeps path[root.size()] in range. A root that ends in a
    // separator already closes its last component.
    return path.size() == root.size() || isSeparator(root.back()) || isSeparator(path[root.size()]);
}

std::string withSeparators(std::string text, char separator)
{
    std::replace_if(text.begin(), text.end(), isSeparator, separator);
    return text;
}

std::string joinPath(std::string first, std::string_view rest, char separator)
{
    // A root given with a trailing separator must not double the one the rest starts with.
    if (!rest.empty() && isSeparator(rest.front()) && !first.empty() && isSeparator(first.back()))
        rest.remove_prefix(1);
    // A separator goes in only when neither side has one and the first part does not end in a
    // colon: "\Local" and "Bass" give "\Local\Bass".
    if (!rest.empty() && !isSeparator(rest.front()) && !first.empty() && !isSeparator(first.back()) &&
        first.back() != ':')
        first += separator;
    first += rest;
    return first;
}

// Both separators alike and a trailing one ignored.
std::string comparablePath(const std::u16string& path)
{
    std::string p = withSeparators(AM_STD::wideToUtf8(path), '/');
    // The size test keeps a lone "/" from shrinking to an empty string.
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}

// The result points into the given vector, so it is valid only until that vector changes.
const LibraryRoot* rootWithStoredStart(const std::vector<LibraryRoot>& roots, const std::string& stored)
{
    for (const auto& r : roots)
        if (startsPath(stored, AM_STD::wideToUtf8(r.storedRoot))) return &r;
    return nullptr;
}

// There is no parent column: level and row order together carry the shape of the tree.
const std::string kDirCacheCreateSQL =
    "CREATE TABLE main.dirCache(level INTEGER NOT NULL,fsPath TEXT NOT NULL,dbPath TEXT NOT NULL);";

// A parent is written before its children, and a whole subtree before the next sibling, which
// restoreDirCache depends on. For example, \Local at level 1 is followed by \Local\Bass at level
// 2.
void writeRows(const DirectoryNode& node, AM_Sqlite::statement& insert, std::int64_t level)
{
    insert.bind_int64(1, level);
    insert.bind_text(2, AM_STD::wideToUtf8(node.fsPath));
    insert.bind_text(3, AM_STD::wideToUtf8(node.dbPath));
    insert.step();
    // The one prepared statement serves the whole recursion, so it is reset before the next row
    // binds its values.
    insert.rewind();
    for (const auto& child : node.children)
        writeRows(*child, insert, level + 1);
}
} // namespace

DirectoryNode* DirectoryNode::findChild(std::string_view name) const
{
    for (const auto& child : children)
    {
        const std::string db = withSeparators(AM_STD::wideToUtf8(child->dbPath), '/');
        const auto cut = db.find_last_of('/');
        // The view points into db, so it must not outlive this pass of the loop.
        const std::string_view last =
            cut == std::string::npos ? std::string_view(db) : std::string_view(db).substr(cut + 1);
        if (last == name) return child.get();
    }
    return nullptr;
}

bool DirectoryNode::containsCanonicalPath(const std::u16string& path) const
{
    // A node without a canonical path never matches itself, but its children are still searched.
    if (!canonicalPath.empty() && comparablePath(canonicalPath) == comparablePath(path)) return true;
    for (const auto& child : children)
        if (child->containsCanonicalPath(path)) return true;
    return false;
}

void Database::Impl::addRoot(const std::u16string& storedRoot, const std::u16string& directory)
{
    const std::string key = comparablePath(storedRoot);
    // The first entry wins: adding "\Local\" after "\Local" changes nothing, even with another
    // directory.
    for (const auto& r : rootList)
        if (comparablePath(r.storedRoot) == key) return;
    rootList.push_back({storedRoot, directory});
}

// Returns an empty string when no root holds the path. With root directory "/Lib/" stored as
// "\Local", "/Lib/Bass" leaves "Bass" and becomes "\Local\Bass".
std::u16string Database::Impl::toStoredPath(const std::u16string& filesystemPath) const
{
    const std::string path = AM_STD::wideToUtf8(filesystemPath);
    for (const auto& r : rootList)
    {
        const std::string dir = AM_STD::wideToUtf8(r.rootDirectory);
        if (!startsPath(path, dir)) continue;
        const std::string rest = withSeparators(path.substr(dir.size()), '\\');
        return AM_STD::utf8ToWideLenient(joinPath(AM_STD::wideToUtf8(r.storedRoot), rest, '\\'));
    }
    return {};
}

// The reverse of toStoredPath, also empty when no root matches: "\Local\Bass" under "/Lib" becomes
// "/Lib/Bass".
std::u16string Database::Impl::toFilesystemPath(const std::u16string& storedPath) const
{
    const std::string path = AM_STD::wideToUtf8(storedPath);
    for (const auto& r : rootList)
    {
        const std::string stored = AM_STD::wideToUtf8(r.storedRoot);
        if (!startsPath(path, stored)) continue;
        const std::string rest = withSeparators(path.substr(stored.size()), '/');
        return AM_STD::utf8ToWideLenient(joinPath(AM_STD::wideToUtf8(r.rootDirectory), rest, '/'));
    }
    return {};
}

std::u16string Database::Impl::rootDirectoryOf(const std::u16string& storedPath) const
{
    const auto* r = rootWithStoredStart(rootList, AM_STD::wideToUtf8(storedPath));
    // Unlike toFilesystemPath, a path under no root comes back unchanged rather than empty.
    return r ? r->rootDirectory : storedPath;
}

std::u16string Database::Impl::rootOf(const std::u16string& storedPath) const
{
    const auto* r = rootWithStoredStart(rootList, AM_STD::wideToUtf8(storedPath));
    return r ? r->storedRoot : storedPath;
}

// No lock is taken here, so the tree passed in must stay unchanged during the walk.
void Database::Impl::updateDirCache(const DirectoryNode& root, const AM_Sqlite::database& target, bool log)
{
    const auto begin = std::chrono::steady_clock::now();
    // A failure part-way rolls back, so the old cache stays whole rather than a cut tree.
    // Immediate: the scan writes it on its own connection, beside the main one's edits.
    AM_Sqlite::transaction frame(target, AM_Sqlite::transaction::Kind::immediate);
    if (AM_Sqlite::table_exists(target, "dirCache"))
        AM_Sqlite::exec(target, "DELETE FROM dirCache;");
    else
        AM_Sqlite::exec(target, kDirCacheCreateSQL);
    AM_Sqlite::statement insert(target, "INSERT INTO main.dirCache (level, fsPath, dbPath) VALUES(?, ?, ?);");
    writeRows(root, insert, 0);
    if (log) logTiming("update directory cache", begin);
    frame.commit();
}

bool restoreDirCache(DirectoryNode& root, const AM_Sqlite::database& db, bool logTimes,
                     std::chrono::steady_clock::time_point reference)
{
    const auto begin = std::chrono::steady_clock::now();
    // The old children go before the first read, so after a failure the root holds only the rows
    // read up to then.
    root.children.clear();
    try
    {
        AM_Sqlite::statement rows(db, "SELECT level, fsPath, dbPath FROM main.dirCache");
        std::int64_t depth = 0;
        DirectoryNode* parent = &root;
        DirectoryNode* last = &root;
        // A stack of the parents to return to. Levels 1, 2, 2, 1 give A, then B and C under A; the
        // last row pops back to the root and adds D beside A.
        std::vector<DirectoryNode*> parents;
        while (rows.step())
        {
            const std::int64_t level = rows.column_int64_or(0, 0);
            // The level 0 row is the root itself, which the caller already owns.
            if (level == 0) continue;
            while (level < depth && !parents.empty())
            {
                parent = parents.back();
                parents.pop_back();
                --depth;
            }
            // A jump of several levels still goes one step down: the row's parent is the
            // node before it.
            if (level > depth)
            {
                parents.push_back(parent);
                parent = last;
                ++depth;
            }
            parent->children.push_back(
                std::make_unique<DirectoryNode>(AM_STD::utf8ToWideLenient(rows.column_text(1)),
                                                AM_STD::utf8ToWideLenient(rows.column_text(2))));
            last = parent->children.back().get();
        }
        if (logTimes)
        {
            const auto now = std::chrono::steady_clock::now();
            AM_STD::logPrintf("%.2f:%s in %.4f sec.", std::chrono::duration<double>(now - reference).count(),
                              "restore directory cache", std::chrono::duration<double>(now - begin).count());
        }
    }
    catch (const std::runtime_error& e)
    {
        AM_STD::logPrintf("sqlite error:%s\n", e.what());
        return false;
    }
    return true;
}

bool Database::Impl::loadBrowserTree(bool log)
{
    std::lock_guard lock(libraryMutex);
    try
    {
        if (!AM_Sqlite::table_exists(db, "dirCache")) return false;
        {
            AM_Sqlite::statement top(db, "SELECT fsPath FROM main.dirCache WHERE level=0");
            if (top.step() && top.column_text(0) != "\\")
            {
                // Assigning an empty statement lets go of the SELECT before its table is emptied.
                top = AM_Sqlite::statement();
                AM_STD::logPrintf("WARNING: directory cache of an older form, emptied until the next scan.");
                AM_Sqlite::exec(db, "DELETE FROM dirCache");
                return false;
            }
        }
        // The flag drops before the nodes are freed, since browser code checks it before reading
        // the tree.
        browser.valid = false;
        restoreDirCache(browser.root, db, log, openBegan);
        browser.valid = true;
        return true;
    }
    catch (const std::runtime_error& e)
    {
        AM_STD::logPrintf("sqlite error:%s\n", e.what());
        return false;
    }
}

void Database::Impl::reloadFolderTrees()
{
    // While an event batch is open, both trees stay as they are.
    if (eventBatchOpen) return;
    std::lock_guard lock(libraryMutex);
    // Both trees are filled from the same table, so they end up as separate copies with equal
    // content.
    for (FolderTree* tree : {&browser, &scanned})
    {
        tree->valid = false;
        restoreDirCache(tree->root, db, false, openBegan);
        tree->valid = true;
    }
}

void Database::Impl::replaceScanTree(std::vector<std::unique_ptr<DirectoryNode>>&& children)
{
    // Declared outside the locked block so that it outlives the lock. Pointers to the former child
    // nodes end with this call, while the root node stays in place.
    std::vector<std::unique_ptr<DirectoryNode>> old;
    {
        std::lock_guard lock(libraryMutex);
        old.swap(scanned.root.children);
        scanned.root.children = std::move(children);
        scanned.valid = true;
    }
    // The old nodes go after the lock is given back.
}

} // namespace AM_Presets
