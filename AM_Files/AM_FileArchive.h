#pragma once

// Sound-set archives: a zip file (".ostra-soundset", ".ostra-locale", ".zip") or a plain
// folder laid out the same way, with a "config.json" at the root.
//
// Archives are often made by other people, so every entry name is checked before anything
// is done with it: readers leave out (with a log line) names that are absolute, climb with
// "..", hold empty, "." or drive-like components or a NUL, and every file-system target of
// an entry is made by joinInside, the one checked join that keeps it inside its destination.
// Zip files whose entry count, declared entry size or declared total size pass the limits
// are refused before any member is read.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace AM_FileArchive
{

enum class ArchiveType : std::int32_t
{
    None = 0,
    Folder = 1,
    Zip = 2,
    SoundSet = 3,
    Locale = 4,
};

inline constexpr const char* kZipExtension = ".zip";
inline constexpr const char* kSoundSetExtension = ".ostra-soundset";
inline constexpr const char* kLocaleExtension = ".ostra-locale";
inline constexpr const char* kConfigFileName = "config.json";

// An existing directory is a folder; otherwise the exact extension decides (letter case
// counts), whether or not the file exists.
ArchiveType getArchiveType(const std::filesystem::path& path);

struct Entry
{
    std::filesystem::path name; // relative, "/"-separated, no trailing separator
    std::uint64_t size = 0;
    std::uint64_t compressedSize = 0;
    std::optional<std::uint32_t> crc; // none for folders of the folder reader
    bool folder = false;              // told by the listing, never by the size
};

// What a zip may declare before it is refused unread.
struct Limits
{
    std::uint64_t maxEntries = 200000;
    std::uint64_t maxEntrySize = std::uint64_t(1) << 30;
    std::uint64_t maxTotalSize = std::uint64_t(16) << 30;
    // An install writes at most this many bytes per byte of a zip archive. Presets and
    // wavetables pack by well under this; deflate's own ceiling is about a thousand.
    std::uint64_t installRatio = 200;
};
// The limits every reader starts with; tests and fuzzers lower them for the process.
Limits defaultLimits();
void setDefaultLimits(const Limits& limits);

// The name as stored and looked up: UTF-8 with every "\" turned into "/".
std::string slashName(const std::filesystem::path& name);

// Why an entry name is refused; none when it is acceptable. Both "/" and "\" separate.
std::optional<std::string> entryNameProblem(std::string_view name);

// destination / name when the name is acceptable and no existing part of the result
// below the destination is a symbolic link; none otherwise (the caller logs).
std::optional<std::filesystem::path> joinInside(const std::filesystem::path& destination,
                                                const std::filesystem::path& name);

// Problems fail an archive's verification; notes make its manifest.
struct VerifyResult
{
    std::filesystem::path path;
    std::vector<std::string> problems;
    std::vector<std::string> notes;
};

// Configuration keys.
namespace ConfigKey
{
inline constexpr const char* kType = "type";
inline constexpr const char* kManufacturer = "manufacturer";
inline constexpr const char* kMainProduct = "main_product";
inline constexpr const char* kSubProduct = "sub_product";
inline constexpr const char* kMinProductVersion = "min_product_version";
inline constexpr const char* kTitle = "title";
inline constexpr const char* kAuthor = "author";
inline constexpr const char* kCopyright = "copyright";
inline constexpr const char* kDescription = "description";
inline constexpr const char* kRevision = "revision";
inline constexpr const char* kFactoryContent = "factory_content";
inline constexpr const char* kInstallNksContent = "install_nks_content";
inline constexpr const char* kLanguage = "language";
} // namespace ConfigKey
inline constexpr const char* kSoundSetType = "ostra-soundset";
inline constexpr const char* kLocaleType = "ostra-locale";

// (major << 16) | (minor << 8) | patch, major keeping 16 bits and the others 8.
constexpr std::uint32_t packVersion(std::int32_t major, std::int32_t minor, std::int32_t patch)
{
    return ((std::uint32_t(major) & 0xFFFFu) << 16) | ((std::uint32_t(minor) & 0xFFu) << 8) |
           (std::uint32_t(patch) & 0xFFu);
}

// True when folder / "config.json" exists, of any kind.
bool hasConfigFile(const std::filesystem::path& folder);

} // namespace AM_FileArchive
