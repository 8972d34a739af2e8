#pragma once

#include <ctime>
#include <filesystem>
#include <string>

// The desktop trash as file managers share it (the freedesktop.org trash layout): a
// trashed item moves into the "files" folder of a trash and gets an "info" record of the
// same name plus ".trashinfo" holding its original path and the time it was trashed, from
// which a file manager restores it.
//
// An item on the volume of the user's data folder goes to the home trash
// ($XDG_DATA_HOME/Trash, else ~/.local/share/Trash). An item on another volume goes to the
// trash at the top of its own volume: "$top/.Trash/$uid" when the administrator made
// "$top/.Trash" a sticky folder that is no link, else "$top/.Trash-$uid". Items are never
// copied between volumes: an item whose volume offers no usable trash is refused.
namespace AM_Trash
{

// 0 on success, else the system's error number of the step that failed. A failed step
// leaves the item where it was and no info record behind.
int moveToTrash(const std::filesystem::path& path);

// The trash a path would go to (not created).
std::filesystem::path homeTrash();

// The text of an info record. `originalPath` is absolute for the home trash and relative
// to the volume's top for a volume trash; bytes outside the unreserved set are
// percent-escaped, the slashes stay.
std::string trashInfoText(const std::string& originalPath, std::time_t deletedAt);

// Percent-escaping of a path for the info record, and its inverse (false for a broken
// escape).
std::string escapePath(const std::string& path);
bool unescapePath(const std::string& escaped, std::string& path);

} // namespace AM_Trash
