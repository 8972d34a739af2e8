#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "DovuvUzuzuzuFrame/AM_Tree.h"

class AM_ViewMan;

// A folder of data files as a tree: the root names an absolute directory, every node below
// it a folder or a file by its own name. Built once from the file system (files of the
// allowed extensions only, empty folders left out, files before folders, each in name
// order), then only read: full and relative paths, the node of a path, and the view
// manager's popup entries of its folders and files. A rebuild deletes the old root.
//
// Paths are std::filesystem paths, as everywhere else in this code, in place of Boost's
// filesystem paths: on this platform both are UTF-8 narrow texts, so no wide conversion is
// needed. Names are UTF-8.
// Editor thread only: no locking.
class AM_FileTree : public AM_Tree
{
public:
    // The popup entries' kind and flags (the view manager's table).
    static constexpr std::int32_t kMenuKind = 5;
    static constexpr std::uint32_t kCheckable = 0x20000;
    static constexpr std::uint32_t kChecked = 0x40000;
    static constexpr std::uint32_t kOwnText = 0x100000;

    AM_FileTree() = default;
    ~AM_FileTree() override = default;

    // "Top" for the root, the node's name otherwise.
    const char* getName() const override;

    // Fills the node from the directory. The root takes the directory's text as its name
    // and zeroes the counters; the counters (when given) add the folders and files kept.
    // Folders that cannot be listed, and links that lead back to a folder the walk is
    // inside, are skipped with a log line, so any directory gives a usable tree.
    static void build(AM_FileTree* node, const std::filesystem::path& directory,
                      const std::vector<std::string>& extensions, bool isRoot,
                      std::int32_t* folders = nullptr, std::int32_t* files = nullptr);
    // The display order: the names upper-cased by the global locale, then collateLess.
    static bool lessByName(const AM_FileTree* a, const AM_FileTree* b);
    // Both texts in Unicode form D, compared by the global locale's collation; false when
    // either is not valid UTF-8.
    static bool collateLess(const std::string& a, const std::string& b);

    std::filesystem::path getFullPath() const;
    // Empty for the root, else the path below it.
    std::filesystem::path getRelativePath() const;
    // The first node in pre-order (this node, its children, its following siblings) whose
    // full path is the path; null for none.
    AM_FileTree* findByPath(const std::filesystem::path& path);
    // Follows first children while a node has exactly one child.
    AM_FileTree* firstBranchingNode();

    // The popup entries: addToMenu of the node (and with `siblings` its following
    // siblings) into sub-menu `menu`, a sub-menu per folder with children; the folders
    // alone as a flat list; or the files of one sibling chain. `strip` shows file names
    // without their extension. `current` carries the check mark (its folder does in the
    // folder list).
    static void addToMenu(AM_FileTree* node, std::int32_t menu, AM_ViewMan& viewMan,
                          const AM_FileTree* current, bool siblings, bool strip);
    static void addFoldersToMenu(AM_FileTree* node, AM_ViewMan& viewMan, const AM_FileTree* current);
    static void addFilesToMenu(AM_FileTree* node, AM_ViewMan& viewMan, const AM_FileTree* current,
                               bool strip);

    AM_FileTree* firstChild() const { return static_cast<AM_FileTree*>(getFirstChild()); }
    AM_FileTree* nextSibling() const { return static_cast<AM_FileTree*>(getNext()); }
    AM_FileTree* parentNode() const { return static_cast<AM_FileTree*>(getParent()); }

    std::string name;
    bool folder = false;

private:
    static void buildBelow(AM_FileTree* node, const std::filesystem::path& directory,
                           const std::vector<std::string>& extensions, std::int32_t* folders,
                           std::int32_t* files, std::vector<std::filesystem::path>& inside);
    static void addItem(AM_FileTree* node, std::int32_t menu, AM_ViewMan& viewMan, bool checked, bool strip);
};

// Walks two trees of the same shape together in pre-order, a's links deciding: the
// function sees each node of a (this one, its children, its following siblings) with the
// node at the same place in b. b must have at least a's shape.
void forEachTreePair(AM_Tree* a, AM_Tree* b, const std::function<void(AM_Tree*, AM_Tree*)>& function);
