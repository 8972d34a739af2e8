#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "presets/library/AM_Parser.h"
#include "presets/sqlite/AM_Sqlite.h"
#include "presets/tags/AM_TagsDescription.h"

namespace AM_Presets
{

// What a scan reads of one preset file's meta block.
struct ScannedPreset
{
    std::string author;
    std::string description;
    std::string usage;
    std::string bank;
    std::vector<std::int64_t> tags;
    // For messages only.
    std::string fileName;
    std::string storedFolder;
    // Why the block cannot be read as written; empty when it can. A scan leaves such a file
    // out of the library.
    std::string fault;
};

// Tags a batch parse found in no tag group, with how often. Each scan owns one; the lock
// lets the parses of one batch share it across threads.
class DroppedTagTally
{
public:
    void add(const std::string& tag)
    {
        std::lock_guard<std::mutex> guard(lock);
        ++counts[tag];
    }
    void clear()
    {
        std::lock_guard<std::mutex> guard(lock);
        counts.clear();
    }
    std::map<std::string, std::int32_t> snapshot() const
    {
        std::lock_guard<std::mutex> guard(lock);
        return counts;
    }

private:
    mutable std::mutex lock;
    std::map<std::string, std::int32_t> counts;
};

// Fills a scanned preset from its meta block. Tags resolve through the attached tags
// database first, then through the library's tags description. One per preset.
class PresetParseDelegate : public AM_Parser::Delegate
{
public:
    PresetParseDelegate(const AM_Sqlite::database& db, const AM_Tags::Description& tags, ScannedPreset& preset,
                        DroppedTagTally& tally)
        : connection(db), description(tags), target(preset), dropped(tally)
    {
    }

    void favourites(std::int32_t count) override;
    void key(std::string_view name) override;
    void category(std::string_view key, std::string_view name, std::optional<std::string_view> alternative) override;
    void value(std::string_view key, std::string_view category, std::string_view text,
               std::optional<std::string_view> alternative, std::int32_t headerKind) override;
    bool end() override { return true; }
    bool categoriesAreTags() override { return false; }
    bool requiresMetaHeader() override { return true; }
    void displaysGroups(bool) override {}
    // Recorded in the preset's fault; stops the parse.
    bool malformed(std::string_view what) override;

private:
    enum KeyKind : std::int32_t
    {
        kNone = 0,
        kAuthorKey = 1,
        kUsageKey = 2,
        kDescriptionKey = 3,
        kBankKey = 4,
        kTagKey = 5,
    };

    void addTag(std::string_view key, std::string_view category, std::string_view text);
    // The text of a value as UTF-8, unescaped; invalid bytes become U+FFFD, logged once per
    // file, so that the library never holds text that is not UTF-8.
    std::string metaText(std::string_view text, std::int32_t headerKind);

    const AM_Sqlite::database& connection;
    const AM_Tags::Description& description;
    ScannedPreset& target;
    DroppedTagTally& dropped;
    KeyKind keyKind = kNone;
    std::optional<std::int64_t> groupID;
    std::optional<std::int64_t> subGroupID;
    bool invalidTextLogged = false;
};

} // namespace AM_Presets
