#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

// File-type keys: one integer space names the kinds of files and data that travel
// through the clipboard and drag and drop; the clipboard items use the same keys as
// their format keys. 0 means "no type" everywhere.
enum AM_FileTypeKey : std::int32_t
{
    kNone = 0,
    kFile = 1,
    kFolder = 2,
    kFolderPacked = 3,
    kZIPArchive = 4,
    kPreset = 5,
    kPatch = 6,
    kNativePatch = 7,
    kModulePreset = 8,
    kKPZPreset = 9,
    kVST2Preset = 10,
    kVST3Preset = 11,
    kAUPreset = 12,
    kNKSPreset = 13,
    kNKSSynthPreset = 14,
    kNKSEffectPreset = 15,
    kTune = 16,
    kMidiFile = 17,
    kFavourites = 18,
    kSoundset = 19,
    kOSM_Script = 20,
    kSVG_Image = 21,
    kPNG_Image = 22,
    kWav_Audio = 23,
    kText = 24,
    kXML = 25,
    kJSON = 26,
    kPrivate = 27,
    kProduct = 28,
    kSubProduct = 29,
    kShortModuleType = 30,
    kFolderDBPath = 31,
    kShortModuleName = 32,
    kPresetName = 33,
};

struct AM_FileTypeDescriptor
{
    std::string name;                    // display name, UTF-8
    std::vector<std::string> extensions; // each with its dot, lower case; may be empty
    std::int32_t parent = 0;             // the more general type, 0 for none
    std::int32_t productBound = 0;       // 1: items carry the product and sub-product texts (28, 29)
};

using AM_FileTypeTable = std::map<std::int32_t, AM_FileTypeDescriptor>;

// The process-wide table of keys 1 to 33, built while the library loads and only read
// afterwards, so any thread may read it.
const AM_FileTypeTable& fileTypeTable();

// The key's enumerator name ("kKPZPreset"), for log lines; empty outside 0 to 33.
const char* fileTypeKeyName(std::int32_t key);

// True when key equals type or type lies on key's parent chain; false for key 0.
// A key outside the table raises std::out_of_range ("invalid map<K, T> key").
bool isFileTypeKindOf(std::int32_t key, std::int32_t type);
// A kind of Text (24); false for a key outside the table.
bool isTextType(std::int32_t key);
// The first key, in ascending order, with the path's extension (exact, case included),
// counting only the kinds of restrictTo when given. None for a path without extension.
std::optional<std::int32_t> fileTypeForPath(const std::filesystem::path& path,
                                            std::optional<std::int32_t> restrictTo = std::nullopt);
// The types whose parent chain reaches type, in stack order; with all clear only
// those without descendants of their own.
std::vector<std::int32_t> fileTypeDescendants(std::int32_t type, bool all);
