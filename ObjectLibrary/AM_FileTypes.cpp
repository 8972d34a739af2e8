/*
 * Builds the file-type table once and answers questions about it through the parent keys. Whether
 * a key is a kind of some type is found by walking up from parent to parent until 0; descendants
 * are found the other way, by searching the table for rows that name a type as parent. Lookups by
 * extension follow the map's ascending key order, so a lower key wins where types share an
 * extension.
 */
#include "ObjectLibrary/AM_FileTypes.h"

#include <stdexcept>

namespace
{
AM_FileTypeTable buildTable()
{
    // Each row holds name, extensions, parent and productBound. Parents must have a row of their
    // own and lead to 0 without a loop, because isFileTypeKindOf follows them with no other stop
    // and at() throws on a missing key.
    return {
        {1, {"File", {}, 0, 0}},
        {2, {"Folder", {}, 0, 0}},
        {3, {"Packed Folder", {".zip"}, 4, 1}},
        {4, {"ZIP Archive", {".zip"}, 0, 0}},
        {5, {"Preset", {}, 0, 1}},
        {6, {"Patch", {}, 5, 1}},
        {7, {"Native Patch", {}, 6, 1}},
        {8, {"Module Preset", {".kpz"}, 5, 1}},
        {9, {"Ostra Preset", {".kpz"}, 6, 1}},
        {10, {"VST2 Preset", {".fxp"}, 7, 1}},
        {11, {"VST3 Preset", {".vstpreset"}, 7, 1}},
        {12, {"Audio Unit Preset", {".aupreset"}, 7, 1}},
        {13, {"NKS Preset", {}, 7, 1}},
        {14, {"NKS Synth Preset", {".nksf"}, 13, 1}},
        {15, {"NKS Effekt Preset", {".nksfx"}, 13, 1}},
        {16, {"Tuning", {".tun"}, 24, 0}},
        {17, {"MIDI File", {".mid", ".midi"}, 0, 0}},
        {18, {"Favourites", {".ostra-fav"}, 26, 1}},
        {19, {"Soundset", {".ostra-soundset"}, 0, 1}},
        {20, {"OSM Script", {".osm"}, 24, 0}},
        {21, {"SVG Image", {".svg"}, 25, 0}},
        {22, {"PNG Image", {".png"}, 0, 0}},
        {23, {"Wav Audio", {".wav"}, 0, 0}},
        {24, {"Text", {".txt", ".text"}, 0, 0}},
        {25, {"XML", {".xml"}, 24, 0}},
        {26, {"JSON", {".json"}, 24, 0}},
        {27, {"Private", {}, 24, 0}},
        {28, {"Product", {}, 27, 0}},
        {29, {"Sub-Product", {}, 27, 0}},
        {30, {"Short-Module-Type", {}, 27, 0}},
        {31, {"FolderDBPath", {}, 27, 0}},
        {32, {"Short-Module-Name", {}, 27, 0}},
        {33, {"Preset-Name", {}, 27, 0}},
    };
}

const AM_FileTypeDescriptor& at(std::int32_t key)
{
    const auto& table = fileTypeTable();
    const auto it = table.find(key);
    if (it == table.end()) throw std::out_of_range("invalid map<K, T> key");
    return it->second;
}

// Built while the library loads, before any entry point runs.
[[maybe_unused]] const AM_FileTypeTable& builtAtLoad = fileTypeTable();
} // namespace

const AM_FileTypeTable& fileTypeTable()
{
    // Local to the function, so a static initialiser elsewhere that asks before builtAtLoad is set
    // still gets a built table.
    static const AM_FileTypeTable table = buildTable();
    return table;
}

const char* fileTypeKeyName(std::int32_t key)
{
    // Indexed by key: the order has to match AM_FileTypeKey, and the bound below has to match the
    // last entry.
    static const char* const kNames[] = {
        "kNone",
        "kFile",
        "kFolder",
        "kFolderPacked",
        "kZIPArchive",
        "kPreset",
        "kPatch",
        "kNativePatch",
        "kModulePreset",
        "kKPZPreset",
        "kVST2Preset",
        "kVST3Preset",
        "kAUPreset",
        "kNKSPreset",
        "kNKSSynthPreset",
        "kNKSEffectPreset",
        "kTune",
        "kMidiFile",
        "kFavourites",
        "kSoundset",
        "kOSM_Script",
        "kSVG_Image",
        "kPNG_Image",
        "kWav_Audio",
        "kText",
        "kXML",
        "kJSON",
        "kPrivate",
        "kProduct",
        "kSubProduct",
        "kShortModuleType",
        "kFolderDBPath",
        "kShortModuleName",
        "kPresetName",
    };
    return key >= 0 && key <= 33 ? kNames[key] : "";
}

bool isFileTypeKindOf(std::int32_t key, std::int32_t type)
{
    // Starts at the key itself, so a type is a kind of itself. Key 18 against type 24 passes 26
    // and then matches.
    for (std::int32_t k = key; k != 0; k = at(k).parent)
        if (k == type) return true;
    return false;
}

bool isTextType(std::int32_t key)
{
    // The lookup comes first because the walk would throw for an unknown key.
    return fileTypeTable().contains(key) && isFileTypeKindOf(key, kText);
}

std::optional<std::int32_t> fileTypeForPath(const std::filesystem::path& path,
                                            std::optional<std::int32_t> restrictTo)
{
    const std::string extension = path.extension().string();
    if (extension.empty()) return std::nullopt;
    // ".kpz" gives 8, but 9 when restricted to 6, since 8 hangs directly under 5.
    for (const auto& [key, descriptor] : fileTypeTable())
    {
        if (restrictTo && !isFileTypeKindOf(key, *restrictTo)) continue;
        for (const auto& e : descriptor.extensions)
            if (e == extension) return key;
    }
    return std::nullopt;
}

std::vector<std::int32_t> fileTypeDescendants(std::int32_t type, bool all)
{
    const auto& table = fileTypeTable();
    const auto hasChildren = [&](std::int32_t key)
    {
        for (const auto& [k, d] : table)
            if (d.parent == key) return true;
        return false;
    };
    // Type 5 with all set gives 6, 8, 7, 9, 10, 11, 12, 13, 14, 15; with all clear, 6, 7 and 13
    // drop out because they have children.
    std::vector<std::int32_t> result;
    std::vector<std::int32_t> stack{type};
    while (!stack.empty())
    {
        const std::int32_t top = stack.back();
        stack.pop_back();
        if (top == 0) continue; // a parent key of 0 never counts
        for (const auto& [key, descriptor] : table)
        {
            if (descriptor.parent != top) continue;
            stack.push_back(key);
            if (all || !hasChildren(key)) result.push_back(key);
        }
    }
    return result;
}
