#pragma once

#include <filesystem>
#include <optional>

// The user's folders as the freedesktop.org base-directory and user-dirs conventions
// name them. The debug log finds the Desktop here; the platform layer builds its known
// folders on the same answers. No value when not even a home folder can be found.
namespace AM_XdgFolders
{
// $HOME, else the password database's home of the current user.
std::optional<std::filesystem::path> home();
// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
std::optional<std::filesystem::path> configHome();
// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
std::optional<std::filesystem::path> dataHome();
// The entry of user-dirs.dirs in the config folder, else ~/Desktop.
std::optional<std::filesystem::path> desktop();
// The entry of user-dirs.dirs in the config folder, else ~/Documents.
std::optional<std::filesystem::path> documents();
// Any user-dirs.dirs entry by its key ("XDG_MUSIC_DIR"); no value when it is not set.
std::optional<std::filesystem::path> userDir(const char* key);
} // namespace AM_XdgFolders
