#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/presets/PresetsTestSupport.h"

// A small vocabulary in the shape of the product's: favourite marks, a top-level category
// with two sub-categories (each led by its own tag), the "Features" group and a group of
// opposite pairs. "Showcase" is held by two groups.
inline std::unique_ptr<AM_Tags::TagGroup> searchTagGroup(std::int64_t id, const std::string& name,
                                                         std::optional<std::int64_t> parent, std::int32_t mode,
                                                         const std::vector<std::pair<std::int64_t, std::string>>& tags)
{
    auto g = std::make_unique<AM_Tags::TagGroup>();
    g->id = id;
    g->name = name;
    g->parentID = parent;
    g->mode = mode;
    for (const auto& [tagID, tagName] : tags)
        g->addTag({tagID, tagName, {}});
    return g;
}

inline void fillSearchVocabulary(AM_Tags::Description& tags)
{
    std::vector<std::pair<std::int64_t, std::string>> marks{{0, "Junk"}};
    for (int i = 1; i < 8; ++i)
        marks.emplace_back(i, "Favourite " + std::to_string(i));
    tags.groups.clear();
    tags.groups.push_back(searchTagGroup(0, "Favourites", std::nullopt, 0, marks));
    tags.groups.push_back(searchTagGroup(1, "Category", std::nullopt, 0, {{10000, "Pad"}, {10001, "Keys"}}));
    tags.groups.push_back(searchTagGroup(2, "Bass", 1, 0, {{20000, "Bass"}, {20001, "Sub Bass"}, {20002, "Synth Bass"}}));
    tags.groups.push_back(
        searchTagGroup(3, "Lead", 1, 0, {{30000, "Lead"}, {30001, "Mono Lead"}, {30002, "Showcase"}}));
    tags.groups.push_back(
        searchTagGroup(4, "Features", std::nullopt, 0, {{40000, "Mono"}, {40001, "Poly"}, {40002, "Arp"}, {40003, "Showcase"}}));
    tags.groups.push_back(
        searchTagGroup(5, "Character", std::nullopt, 1, {{50000, "Bright"}, {50001, "Dark"}, {50002, "Warm"}, {50003, "Cold"}}));
}

// An open library (no scan) with the vocabulary above in its tags description.
class SearchLibrary
{
public:
    SearchLibrary() : library(folder.wide("SarvoPro_Presets.presetsdb"))
    {
        writeTagsDatabase(folder.file("SarvoPro_Presets.tagsdb"), 0);
    }
    void open()
    {
        library.impl->open(folder.wide("SarvoPro_Presets.tags"), folder.wide("SarvoPro.nksmap"), false, false, false);
        fillSearchVocabulary(impl().tagsDescription());
    }
    AM_Presets::Database::Impl& impl() { return *library.impl; }
    const AM_Sqlite::database& db() { return impl().database(); }
    AM_Tags::Description& tags() { return impl().tagsDescription(); }

    TempFolder folder;
    AM_Presets::Database library;
};
