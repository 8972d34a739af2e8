#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

// Reads a whole file that the plug-in was pointed at: its settings, its MIDI maps, its
// presets. Any of these paths can name something that is not a file (a folder left with
// the file's name, a named pipe, a link to a device), and any of them can be far larger
// than anything the product writes. Only a regular file (after following links) is read,
// and only when its size fits the bound of its kind; everything else is refused with a
// reason the caller logs. A named pipe is opened without waiting for a writer, so no
// read ever blocks the host's thread.
namespace AM_RegularFile
{
// Preferences, MIDI assignments, the published-parameter table: lines of text.
inline constexpr std::uint64_t kSettingsBound = 4u << 20;
// The largest preset text the product writes, binary section included, with room.
inline constexpr std::uint64_t kPresetBound = 96u << 20;
// The editor's data folder. A skin script is lines of text, the product's some tens of
// kilobytes; the bound leaves room for hand-made skins of many thousand controls.
inline constexpr std::uint64_t kSkinScriptBound = 32u << 20;
// A compressed bitmap: the decoder's own pixel bound (8192 x 8192) at worst compression.
inline constexpr std::uint64_t kImageBound = 64u << 20;
// A font file handed to FreeType or fontconfig: the largest CJK faces are some 30 MB.
inline constexpr std::uint64_t kFontBound = 64u << 20;

// True with the file's bytes in `bytes`; false with `reason` saying why nothing was read
// and, when asked for, the system's error number for it (EISDIR for a folder, EINVAL for
// another kind that is no file, EFBIG past the bound).
bool read(const std::filesystem::path& path, std::uint64_t bound, std::string& bytes, std::string& reason,
          int* osError = nullptr);

// The same checks without the read, for files a library opens by name itself (fonts): true
// when `path` is a regular file within `bound`, else false with the reason.
bool check(const std::filesystem::path& path, std::uint64_t bound, std::string& reason);
} // namespace AM_RegularFile
