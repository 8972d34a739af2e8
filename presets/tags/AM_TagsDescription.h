#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AM_Files/NKS_Mapping.h"
#include "presets/sqlite/AM_Sqlite.h"

// The in-memory copy of a library's tags database: tag groups with their tags, the global
// settings and the NKS mapping. Group 0 is "Favourites" (tag 0 "Junk", then the numbered
// marks); the tags of group g are numbered from g * 10000 on, and one group's IDs are
// consecutive, so firstTagID..lastTagID is exactly the group's range. Filled once by load,
// then only read.
namespace AM_Tags
{

// 0 when the two texts are equal.
using Compare = int (*)(const char*, const char*);
inline int byteCompare(const char* a, const char* b) { return std::strcmp(a, b); }

struct Tag
{
    std::int64_t id = 0;
    std::string name;
    std::vector<std::string> altNames;

    // The first alternative name, else the name.
    const std::string& displayName() const { return altNames.empty() ? name : altNames.front(); }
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
    const Tag* findTagByName(const std::string& name, Compare compare = byteCompare) const;
    const Tag* findTagByAltName(const std::string& name, Compare compare = byteCompare) const;
    // The tag named "group:tag" without alternatives; ID -1 and no name when absent.
    Tag qualifiedTag(std::int64_t tagID) const;
};

enum TagNameStyle : std::int32_t
{
    kPlain = 0,
    kQualified = 1,
    kAlternative = 2,
};

class Description
{
public:
    Description();
    virtual ~Description();
    Description(const Description&) = delete;
    Description& operator=(const Description&) = delete;

    // Reads the tags database attached as tagsDB. Missing global columns are logged and
    // defaulted; a database without tag tables throws; NKS mapping errors are logged.
    void load(const AM_Sqlite::database& db);

    // First group whose name compares equal, or null.
    const TagGroup* findGroupByName(const std::string& name, Compare compare = byteCompare) const;
    const TagGroup* findGroupByAltName(const std::string& name) const;
    // The group whose ID range holds the tag, sub-groups first, or null.
    const TagGroup* groupOfTag(std::int64_t tagID) const;
    std::vector<const TagGroup*> getSubGroups(const TagGroup& group) const;
    std::size_t getChildCount(const TagGroup& group) const;
    const Tag* findTag(std::int64_t tagID) const;
    std::string getTagName(std::int64_t tagID, std::int32_t style) const;
    std::string getTagNamesText(const std::vector<std::int64_t>& tagIDs) const;
    // "tag", "group:tag" or "Category:group:tag" (also "Cat:").
    std::vector<std::int64_t> findTags(const std::string& qualifiedName, Compare compare = byteCompare) const;
    std::vector<std::int64_t> parseTagList(const std::string& text, const TagGroup& group) const;
    std::vector<Tag> getPresetTagsOfGroup(std::int64_t groupID,
                                          const std::map<std::int64_t, std::vector<std::int64_t>>& tagMap) const;
    std::optional<std::int64_t> getShowcaseTagID() const;

    // The description as the NKS code sees it.
    const NKS_TagVocabulary& vocabulary() const { return *nksView; }

    std::vector<std::unique_ptr<TagGroup>> groups;
    std::unique_ptr<NKS_Mapping> nksMapping;
    std::int32_t nksKind = 1;
    std::int32_t nksVersion = 0;
    bool displaysGroups = true;

private:
    void loadNksMapping(const AM_Sqlite::database& db);
    std::unique_ptr<NKS_TagVocabulary> nksView;
};

} // namespace AM_Tags
