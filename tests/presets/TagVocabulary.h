#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "presets/sqlite/AM_Sqlite.h"
#include "presets/tags/AM_TagsDescription.h"

// A small tag vocabulary as a product's tag list gives it: the favourite marks, "Categories"
// with the sub-groups "Bass" and "Lead" (each sub-group's first tag is the sub-group's own
// name; Bass has twelve, more than the ten category tags a preset may hold), "Character" in pairs (mode 1: Bright/Dark, Warm/Cold) and "Features".
namespace TagVocabulary
{
constexpr std::int64_t kBass = 20000, kSub = 20001, kSynthBass = 20002, kAcid = 20003;
constexpr std::int64_t kLead = 30000, kSaw = 30001;
constexpr std::int64_t kBright = 40000, kDark = 40001, kWarm = 40002, kCold = 40003;
constexpr std::int64_t kArp = 50000, kMono = 50001;

inline std::unique_ptr<AM_Tags::TagGroup> group(std::int64_t id, const std::string& name,
                                                std::optional<std::int64_t> parent, std::int32_t mode,
                                                std::int64_t firstTag, const std::vector<std::string>& tags)
{
    auto g = std::make_unique<AM_Tags::TagGroup>();
    g->id = id;
    g->name = name;
    g->displayName = name;
    g->parentID = parent;
    g->mode = mode;
    for (std::size_t i = 0; i < tags.size(); ++i)
        g->addTag({firstTag + static_cast<std::int64_t>(i), tags[i], {}});
    return g;
}

inline void install(AM_Tags::Description& description)
{
    auto& groups = description.groups;
    groups.clear();
    groups.push_back(group(0, "Favourites", std::nullopt, 0, 0, {"Junk", "1", "2", "3", "4"}));
    groups.push_back(group(1, "Categories", std::nullopt, 0, 10000, {}));
    groups.push_back(group(2, "Bass", 1, 0, kBass, {"Bass", "Sub", "Synth Bass", "Acid", "Reese", "Wobble", "Pluck", "Fingered",
                                                          "Slap", "Fretless", "Upright", "Rubber"}));
    groups.push_back(group(3, "Lead", 1, 0, kLead, {"Lead", "Saw"}));
    groups.push_back(group(4, "Character", std::nullopt, 1, kBright, {"Bright", "Dark", "Warm", "Cold"}));
    groups.push_back(group(5, "Features", std::nullopt, 0, kArp, {"Arp", "Mono"}));
    description.displaysGroups = true;
}

// The same vocabulary in the tables of the library's attached tags database, where a scan
// looks tag names up.
inline void store(const AM_Tags::Description& description, const AM_Sqlite::database& db)
{
    AM_Sqlite::exec(db, "CREATE TABLE IF NOT EXISTS tagsDB.tagGroups(tagGroupID INTEGER PRIMARY KEY NOT NULL, name TEXT "
                        "NOT NULL, mode INTEGER NOT NULL, parentID INTEGER, alt TEXT);"
                        "CREATE TABLE IF NOT EXISTS tagsDB.tags(tagID INTEGER PRIMARY KEY NOT NULL, name TEXT NOT NULL, "
                        "tagGroupID INTEGER NOT NULL, alt TEXT);");
    for (const auto& g : description.groups)
    {
        AM_Sqlite::statement group(db, "INSERT INTO tagsDB.tagGroups VALUES(?, ?, ?, ?, NULL);");
        group.bind_int64(1, g->id);
        group.bind_text(2, g->name);
        group.bind_int64(3, g->mode);
        if (g->parentID) group.bind_int64(4, *g->parentID);
        group.step();
        for (const auto& t : g->tags)
        {
            AM_Sqlite::statement tag(db, "INSERT INTO tagsDB.tags VALUES(?, ?, ?, NULL);");
            tag.bind_int64(1, t.id);
            tag.bind_text(2, t.name);
            tag.bind_int64(3, g->id);
            tag.step();
        }
    }
}
} // namespace TagVocabulary
