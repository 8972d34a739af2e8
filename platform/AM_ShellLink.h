#pragma once

#include <filesystem>
#include <optional>

// Shortcuts are symbolic links on this platform. A shortcut named after a data folder
// with ".lnk" appended, or one standing where a folder is expected, leads to the folder.
namespace AM_ShellLink
{

struct Resolution
{
    std::optional<std::filesystem::path> target;
    bool wasLink = false;        // the path was a shortcut and its target could be read
    bool targetIsFolder = false; // for a shortcut: its target is a folder; else: the path is one
};

// Resolves a supposed shortcut. A relative target is taken relative to the shortcut's
// folder. For anything that is not a shortcut, wasLink is false and targetIsFolder
// tells whether the path itself is a folder.
Resolution resolve(const std::filesystem::path& link);

// The target of a shortcut when that target exists; no value otherwise.
std::optional<std::filesystem::path> resolveDataShortcut(const std::filesystem::path& link);

} // namespace AM_ShellLink
