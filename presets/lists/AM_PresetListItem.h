#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One preset file as the browser lists it. Items come from a directory listing (the
// file-system folders) or from the rows of a library query (the library-backed folders);
// the module preset list, the views and the clipboard operations work on them.
//
// Directories on disk use "/" (this system's separator); tree paths keep the library's
// "\" form, so a tree path compares equal to the library's path column.

class PresetFolder;

namespace AM_Presets
{
struct PresetInfo;
}

// The file data of an item. Items own it and move it, never copy it, since lists of tens
// of thousands are built and sorted on every folder change.
struct PresetRecord
{
    // The library's presetID for rows (0 when the row has none); the list position at
    // creation for items made from a directory listing.
    std::uint64_t number = 0;
    std::string name;      // file name without extension, UTF-8
    std::string extension; // with its dot, as written on disk
    std::u16string directory;
    std::u16string treePath;
    // The mark the library query delivered, -1 for none and for directory listings.
    std::int32_t favourite = -1;

    // A library row as the query runner reads it.
    static PresetRecord fromRow(AM_Presets::PresetInfo&& row);
};

// Orders two sort keys (UTF-8): negative when the first comes first.
using PresetKeyComparison = std::function<int(std::string_view, std::string_view)>;

class PresetListItem
{
public:
    using Entry = PresetRecord;

    // From a directory listing: the stem and extension of fullPath, its parent directory.
    PresetListItem(std::uint64_t index, const std::filesystem::path& fullPath, std::u16string treePath,
                   PresetFolder* folder);
    PresetListItem(std::unique_ptr<Entry> entry, PresetFolder* folder);
    virtual ~PresetListItem() = default;
    PresetListItem(PresetListItem&& other) noexcept;
    PresetListItem& operator=(PresetListItem&& other) noexcept;
    PresetListItem(const PresetListItem&) = delete;
    PresetListItem& operator=(const PresetListItem&) = delete;

    // The file on disk. A moved-from item has no entry and throws std::logic_error.
    std::u16string getFullPath() const;
    // The shown name when there is one, else the file name.
    const std::string& sortKey() const;

    // Takes over the entries in order; sorted by compare when one is given.
    static std::vector<PresetListItem> makeItems(std::vector<Entry>&& entries, PresetFolder* folder,
                                                 const PresetKeyComparison& compare = {});
    static void sortItems(std::vector<PresetListItem>& items, const PresetKeyComparison& compare);
    // Empty for native presets and tuning files, whose plain names are shown; foreign
    // formats get their format after the name so that Pad.kpz and Pad.fxp tell apart.
    static std::string displayNameOf(const Entry& entry);

    std::unique_ptr<Entry> entry;
    std::string displayName;
    PresetFolder* folder = nullptr;
};

// The shell's natural file order (case-blind, digit runs by value). File names on Linux
// need not be UTF-8: malformed bytes compare as replacement characters instead of throwing.
int compareLogicalLenient(std::string_view a, std::string_view b);
