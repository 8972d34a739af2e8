#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>

class AM_ViewControl;
class AM_ViewMan;

// Saving a skin script without ever losing the one on disk.
//
// The text goes into a file beside the skin first; only when every write and the close
// succeeded is the old skin moved to its backup and the new file renamed into its place.
// Any failure is logged and leaves the old skin where it was, so a full disk or a folder
// that refuses new files costs the edit, never the skin. GUI thread only.
namespace AM_ViewSkinFileSave
{
// Writes the skin text; false when the writer itself gave up.
using Writer = std::function<bool(std::FILE* file)>;
// Moves the existing file aside and answers where it went; nothing when it could not
// (the backup has logged why).
using Backup = std::function<std::optional<std::filesystem::path>(const std::filesystem::path& file)>;

// The file the text is written to before it replaces the skin.
std::filesystem::path pendingPath(const std::filesystem::path& target);

// True when the target now holds the new text.
bool save(const std::filesystem::path& target, const Writer& write, const Backup& backup);

// A section banner of a saved skin around its title line.
void writeBanner(std::FILE* file, const char* titleLine);

// The file a container's controls are saved to: the skin file's path without its ".txt",
// then the container's name and ".txt" (pane Pads of Skin.txt: SkinPads.txt).
std::filesystem::path controlSetupPath(const AM_ViewMan& viewMan, const AM_ViewControl& container);

// Whether a container's name may become part of a file name beside the skin: not empty,
// no path separator ('/' or '\\'), no "..", no control character.
bool isSafeFileName(const char* name);

// Saves the controls below the container into controlSetupPath, the container named
// "*placeholder*" in their lines, so the file can be read below any parent. A container
// without children gives an empty file. True when the file was replaced; a container
// whose name is no safe file name writes nothing (logged).
bool saveControlSetup(AM_ViewMan& viewMan, AM_ViewControl& container, const Backup& backup);
} // namespace AM_ViewSkinFileSave
