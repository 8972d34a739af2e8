#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

// Finds the product's data folder ("<product>.data", holding an entry "Data") wherever
// the installer or the user put it, and maps a directory type and a domain to a folder
// below it or to one of the user's shell folders, creating the folder on demand.
//
// Nothing is cached: every look-up probes the file system again, so a folder stored by
// storeDataPath is found by the next call. All functions may be called from any thread.

namespace DirectoryType
{
enum : std::int32_t
{
    Data = 0,
    Presets = 1,
    Modules = 2,
    NKS = 3,
    MetaAssignment = 4,
    Tunefiles = 5,
    CCMaps = 6,
    Documents = 7,
    Support = 8,
    Desktop = 11,
    Documentation = 12,
    Downloads = 13,
    PresetDatabase = 14,
    Wavetables = 15,
    ModalProfiles = 16,
    Previews = 17,
    Backups = 20,
    Receipts = 21,
    BinaryPath = 22,
    Themes = 23,
    Locale = 24,
    MidiPrograms = 25,
    MakerAppData = 26,
    Samples = 27,
};
}

namespace DirectoryDomain
{
enum : std::int32_t
{
    User = 0,   // the user's own folders
    Common = 1, // folders shared by all users
};
}

namespace DirectoryCreateMode
{
enum : std::int32_t
{
    Create = 0,    // create the folder and all missing parents
    MustExist = 1, // no value when the folder is missing
    PathOnly = 2,  // the path even when it is missing; nothing is created
};
}

// Folder names below the data folder.
namespace AM_FolderNames
{
inline constexpr const char* kData = "Data";
inline constexpr const char* kSupport = "Support";
inline constexpr const char* kModules = "Modules";
inline constexpr const char* kTunefiles = "Tunefiles";
inline constexpr const char* kPresets = "Presets";
inline constexpr const char* kUserPresets = "UserPresets";
inline constexpr const char* kNKS = "NKS";
inline constexpr const char* kCCMaps = "CCMaps";
inline constexpr const char* kMetaAssignment = "MetaAssignment";
inline constexpr const char* kPresetDatabase = "PresetDatabase";
inline constexpr const char* kWavetables = "Wavetables";
inline constexpr const char* kModalProfiles = "Modal Profiles";
inline constexpr const char* kSamples = "Samples";
inline constexpr const char* kPreviews = ".previews";
inline constexpr const char* kThemes = "Themes";
inline constexpr const char* kBackups = "Backups";
inline constexpr const char* kReceipts = "Receipts";
inline constexpr const char* kDocumentation = "Documentation";
inline constexpr const char* kMidiPrograms = "MIDI Programs";
inline constexpr const char* kLocale = "Locale";
inline constexpr const char* kDefaultMaker = "ostra";
} // namespace AM_FolderNames

// The folder of a directory type. maker names the maker's folder of type 26 only;
// product names the data folder and the registry key; subName is the product or
// sub-product folder of types 1, 3, 17 and 25. All three are UTF-8. Never throws.
std::optional<std::filesystem::path> SFindDirectory(std::int32_t type, std::int32_t domain,
                                                    std::string_view maker, std::string_view product,
                                                    std::string_view subName, std::int32_t createMode);

// The folder of one module's files below "Modules" (or the "Tunefiles" folder for the
// module "Tuning"), created when missing.
std::optional<std::filesystem::path> SFindModuleDirectory(std::int32_t domain, std::string_view maker,
                                                          std::string_view product, std::string_view subName,
                                                          std::string_view moduleName);

// The data folder of a product, trying in order: beside the library (directly or
// through a "<product>.data.lnk" shortcut), the user's "DataPath" value, the
// machine-wide install folder, the "*.data.lnk" shortcuts beside the library, and the
// shared folder the install makes (sharedDataFolder).
// File-system errors other than those of resolving a candidate reach the caller.
std::optional<std::filesystem::path> findDataFolder(std::string_view product);

// Where the install puts the data folder that both plug-in formats share and that holds
// the user's presets, library, preferences and MIDI assignments outside any installed
// bundle: $XDG_DATA_HOME/ostra/<product>.data (else ~/.local/share/ostra/<product>.data).
// The path whether or not it exists; no value without a home folder.
std::optional<std::filesystem::path> sharedDataFolder(std::string_view product);

// True when folder exists, is a folder, is named "<product>.data" exactly and holds an
// entry "Data".
bool isValidDataFolder(const std::filesystem::path& folder, std::string_view product);

// Writes the data folder into the user's "DataPath" value under
// "Software\OSTRA\<product>" when it is valid; true when it was written.
bool storeDataPath(const std::filesystem::path& folder, std::string_view product);

// Applies a creation mode to a folder path (see DirectoryCreateMode). A shortcut that
// stands where the folder is expected is followed when its target is a folder.
std::optional<std::filesystem::path> ensureDirectory(const std::filesystem::path& folder,
                                                     std::int32_t createMode);

// Clears a missing owner-write permission; true when nothing was needed or the change
// succeeded. Failures are logged, never thrown.
bool makeWritable(const std::filesystem::path& path);
