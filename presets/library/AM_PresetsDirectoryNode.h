#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace AM_Presets
{

// One root folder of a library: the path the browser shows, which starts every stored path
// below it (a backslash and the domain name, such as \Local), and its directory on disk.
struct LibraryRoot
{
    std::u16string storedRoot;
    std::u16string rootDirectory;
};

// One folder of a folder tree. The root node of a tree has "\" in all three paths and the
// library's root folders as children.
struct DirectoryNode
{
    DirectoryNode() = default;
    DirectoryNode(std::u16string fs, std::u16string db, std::u16string canonical = {})
        : fsPath(std::move(fs)), dbPath(std::move(db)), canonicalPath(std::move(canonical))
    {
    }

    // The first direct child whose stored path ends in the component name (UTF-8), or null.
    DirectoryNode* findChild(std::string_view name) const;
    // Whether this node or a descendant has that canonical path; the scan skips directory
    // links that lead back into the tree with it.
    bool containsCanonicalPath(const std::u16string& path) const;

    std::u16string fsPath;
    std::u16string dbPath;
    // Empty for nodes read back from the directory cache.
    std::u16string canonicalPath;
    std::vector<std::unique_ptr<DirectoryNode>> children;
};

// A tree with the flag the browser checks before it reads it; false while it is rebuilt.
struct FolderTree
{
    FolderTree() : root(u"\\", u"\\", u"\\") {}
    DirectoryNode root;
    std::atomic<bool> valid{true};
};

} // namespace AM_Presets
