#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// File-system operations of the preset lists, the clipboard and drag code, the sound-set
// tasks and the editor beyond what std::filesystem offers: following shortcuts, copying a
// folder tree, moving with a copy fallback, making a folder the user can write to, the
// trash, showing an item on the desktop, the volume test and listing a folder.
//
// Every operation catches its own errors, writes at most one line to the debug log and
// reports failure through its result; none throws. Paths are std::filesystem paths;
// narrow texts are UTF-8. No state is shared between calls, so any thread may call them
// (the sound-set tasks list, copy and move on their worker threads). The operating-system
// side (rename, trash, the desktop's opener, volume numbers) goes through
// AM_FileSystemService, which tests replace.
namespace AM_FilesystemSupport
{
namespace fs = std::filesystem;

// The target of a shortcut (a symbolic link here). A link whose target is missing, or a
// path that is no link, gives no value, `isLink` false and `isDirectory` telling whether
// the path itself is a folder. For a link, `isDirectory` tells whether its target is one.
std::optional<fs::path> resolveShellLink(const fs::path& link, bool& isLink, bool& isDirectory);

// Copies the tree at `from` to `to`, which must not exist; a file is copied as one file.
// False when `from` is missing, `to` exists (nothing is written then) or a step fails
// (what was copied so far stays). Links inside the tree are copied as links.
bool copyDirectory(const fs::path& from, const fs::path& to);

// Renames `from` to `to`, replacing a file there. A file on another volume is copied and
// removed; a folder on another volume is refused. When the system denies the rename, the
// tree is copied (which refuses an existing target) and the source removed. Logs nothing
// itself: callers report a failed move in their own words.
bool move(const fs::path& from, const fs::path& to);

// Creates the folder with its parents when missing and gives the owner read, write and
// search rights on it. False when the path is something other than a folder.
bool ensureDirectory(const fs::path& folder);

// The owner's missing read and write rights (and search rights on a folder) are added.
// A missing path counts as complete.
bool fixPermissions(const fs::path& path);

// The words of the permission bits, each followed by a blank ("owner_read owner_write "
// for 0600); "no_perms" for none and "perms_not_known" for unknown.
std::string permissionsToString(fs::perms bits);

// Moves a file or folder into the user's trash, from which a file manager restores it.
bool moveToRecycleBin(const fs::path& path);

// Opens the folder holding the item in the desktop's file manager.
bool revealInShell(const fs::path& path);

// Opens a file in the application the desktop associates with it (a report, a manual).
bool openInShell(const fs::path& path);

// Whether two existing paths lie on one volume; no value when either cannot be resolved.
std::optional<bool> pathsOnSameVolume(const fs::path& a, const fs::path& b);

// The entries of a folder, not recursive, without names beginning with "." or
// "__MACOSX". `includeAll` keeps folders and other kinds too, else only regular files.
// `sortMode` 1 sorts in natural order (a2 before a10, letters without regard to case);
// any other value keeps the order of the walk. A failing walk gives what it found so far.
std::vector<fs::path> list(const fs::path& folder, bool includeAll, int sortMode);

// The process's current folder; throws std::filesystem::filesystem_error when the
// system cannot tell it.
fs::path currentPath();

} // namespace AM_FilesystemSupport

namespace AM_STD
{
// Opens a file by its UTF-8 name with a C mode text ("rb"); null on failure.
std::FILE* openFileByUtf8Name(const char* utf8Name, const char* utf8Mode);
} // namespace AM_STD
