#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The in-memory copy of a library's tags database: tag groups with their tags. The library's
// tag and mark edits resolve groups and ID ranges through it. Group 0 is "Favourites" (tag 0
// "Junk", then the numbered marks); the tags of group g are numbered from g * 10000 on, and
// one group's IDs are consecutive, so firstTagID..lastTagID is exactly the group's range.
namespace AM_Tags
{

struct Tag
{
    std::int64_t id = 0;
    std::string name;
    std::vector<std::string> altNames;
};

struct TagGroup
{
    std::int64_t id = 0;
    std::string name;
    std::string displayName;
    std::int32_t mode = 0;
    std::optional<std::int64_t> parentID;
    std::int64_t firstTagID = std::numeric_limits<std::int64_t>::max();
    std::int64_t lastTagID = std::numeric_limits<std::int64_t>::min();
    std::vector<std::string> altNames;
    std::vector<Tag> tags;

    // Appends a tag and widens the group's ID range to hold it.
    void addTag(Tag tag);
    bool holds(std::int64_t tagID) const { return tagID >= firstTagID && tagID <= lastTagID; }
};

class Description
{
public:
    virtual ~Description() = default;

    // First group whose name is byte-equal to the name, or null.
    const TagGroup* findGroupByName(const std::string& name) const;
    // The group whose ID range holds the tag, or null.
    const TagGroup* groupOfTag(std::int64_t tagID) const;

    std::vector<std::unique_ptr<TagGroup>> groups;
    std::int32_t nksKind = 0;
    std::int32_t nksVersion = 0;
    bool displaysGroups = false;
};

} // namespace AM_Tags
