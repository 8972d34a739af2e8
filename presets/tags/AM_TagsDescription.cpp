/*
 * Loads the attached tags database into memory and answers lookups of tags and groups by ID, name
 * or alternative name. Description::load reads the global settings first, then the groups, then
 * the tags into their groups, and finally the NKS mapping, each step relying on the one before.
 * The query methods then only read that state. The pointers they return refer to objects the
 * Description owns, so they must not outlive it.
 */
#include "presets/tags/AM_TagsDescription.h"

#include <algorithm>
#include <stdexcept>

#include "ObjectLibrary/AM_STD_Log.h"
#include "presets/manager/AM_PresetsText.h"

namespace AM_Tags
{

namespace
{
std::vector<std::string> altNamesOf(const std::optional<std::string>& alt)
{
    return alt ? AM_Presets::splitAndTrim(*alt, "[/]") : std::vector<std::string>{};
}

// A view by position, not by database ID: g indexes description.groups and t indexes that group's
// tags, and both must lie below the matching count. It copies nothing, so groups loaded after its
// construction show up at once.
class Vocabulary : public NKS_TagVocabulary
{
public:
    explicit Vocabulary(const Description& d) : description(d) {}
    std::size_t groupCount() const override { return description.groups.size(); }
    const std::string& groupName(std::size_t g) const override { return description.groups[g]->name; }
    const std::vector<std::string>& groupAltNames(std::size_t g) const override
    {
        return description.groups[g]->altNames;
    }
    std::size_t tagCount(std::size_t g) const override { return description.groups[g]->tags.size(); }
    const std::string& tagName(std::size_t g, std::size_t t) const override
    {
        return description.groups[g]->tags[t].name;
    }
    const std::vector<std::string>& tagAltNames(std::size_t g, std::size_t t) const override
    {
        return description.groups[g]->tags[t].altNames;
    }
    int nksKind() const override { return description.nksKind; }
    int nksVersion() const override { return description.nksVersion; }

private:
    const Description& description;
};
} // namespace

// The ID bounds only widen, so tags may arrive in any order. Pushing into tags directly would
// leave the bounds stale.
void TagGroup::addTag(Tag tag)
{
    firstTagID = std::min(firstTagID, tag.id);
    lastTagID = std::max(lastTagID, tag.id);
    tags.push_back(std::move(tag));
}

// compare follows the strcmp convention, where 0 means equal. The first match in load order wins,
// and the pointer is into the tags vector, so a later addTag may invalidate it.
const Tag* TagGroup::findTagByName(const std::string& n, Compare compare) const
{
    for (const auto& t : tags)
        if (compare(t.name.c_str(), n.c_str()) == 0) return &t;
    return nullptr;
}

const Tag* TagGroup::findTagByAltName(const std::string& n, Compare compare) const
{
    for (const auto& t : tags)
        for (const auto& a : t.altNames)
            if (compare(a.c_str(), n.c_str()) == 0) return &t;
    return nullptr;
}

// Returns a copy named "Group:Tag" without alternative names. An ID this group lacks gives a tag
// with ID -1 and an empty name.
Tag TagGroup::qualifiedTag(std::int64_t tagID) const
{
    for (const auto& t : tags)
        if (t.id == tagID) return Tag{t.id, name + ":" + t.name, {}};
    return Tag{-1, {}, {}};
}

// The view keeps a reference to this object, so a Description has to stay at the address where it
// was constructed.
Description::Description() : nksView(std::make_unique<Vocabulary>(*this)) {}

// The mapping goes first: it may still refer to the groups while it is destroyed.
Description::~Description() { nksMapping.reset(); }

// Groups are appended and never cleared first, so this is meant for a freshly constructed object.
// Errors in the globals are logged and replaced by defaults, while errors reading groups or tags
// reach the caller.
void Description::load(const AM_Sqlite::database& db)
{
    try
    {
        AM_Sqlite::statement s(db, "SELECT displaysGroups, NKSKind FROM tagsDB.tagGlobals;");
        if (s.step())
        {
            displaysGroups = s.column_int64_or(0, 0) != 0;
            nksKind = s.column_int64_or(1, 0) != 0 ? 1 : 0;
        }
    }
    catch (const std::runtime_error&)
    {
        AM_STD::logPrintf("ERROR: .tagsdb file is out of date. The displaysGroups or NKSKind field is missing. Delete "
                          "the .tagsdb file.");
        displaysGroups = true;
        nksKind = 0;
    }
    try
    {
        // Queried apart from the other globals, so that a file lacking only NKSVersion still
        // delivers its displaysGroups and NKSKind.
        AM_Sqlite::statement s(db, "SELECT NKSVersion FROM tagsDB.tagGlobals;");
        if (s.step()) nksVersion = static_cast<std::int32_t>(s.column_int64_or(0, 0));
    }
    catch (const std::runtime_error&)
    {
        AM_STD::logPrintf(
            "ERROR: .tagsdb file is out of date. The NKSVersion field is missing. Delete the .tagsdb file.");
        nksVersion = 1;
    }
    {
        AM_Sqlite::statement s(db, "SELECT tagGroupID, name, mode, parentID, alt FROM tagsDB.tagGroups;");
        while (s.step())
        {
            auto g = std::make_unique<TagGroup>();
            g->id = s.column_int64_or(0, 0);
            g->name = s.column_text(1);
            g->mode = static_cast<std::int32_t>(s.column_int64_or(2, 0));
            g->parentID = s.column_optional_int64(3);
            g->altNames = altNamesOf(s.column_optional_text(4));
            // Needs nksKind, which is why the globals are read first. Only the displayed name
            // changes; lookups, including the one for the feature modes, still go by "Features".
            g->displayName = (nksKind == 1 && g->name == "Features") ? "Application" : g->name;
            groups.push_back(std::move(g));
        }
    }
    {
        AM_Sqlite::statement s(db, "SELECT tagID, name, tagGroupID, alt FROM tagsDB.tags;");
        while (s.step())
        {
            // A null group ID becomes -1. A tag whose group was not loaded is dropped silently.
            const std::int64_t groupID = s.column_int64_or(2, -1);
            for (auto& g : groups)
                if (g->id == groupID)
                {
                    g->addTag(Tag{s.column_int64_or(0, 0), s.column_text(1), altNamesOf(s.column_optional_text(3))});
                    break;
                }
        }
    }
    // A database with only the favourites has a single group and nothing to map, so nksMapping
    // stays empty.
    if (groups.size() >= 2) loadNksMapping(db);
}

void Description::loadNksMapping(const AM_Sqlite::database& db)
{
    // Assigned before the first query, so when one fails part way the entries added until then
    // remain in use.
    nksMapping = std::make_unique<NKS_DefaultMapping>();
    NKS_Mapping& map = *nksMapping;
    const NKS_TagVocabulary& names = vocabulary();
    try
    {
        AM_Sqlite::statement types(db, "SELECT type,subtype FROM tagsDB.NKSPreDefinedTypes;");
        while (types.step())
            map.addPreDefinedType(types.column_text(0), types.column_text(1));
        AM_Sqlite::statement modes(db, "SELECT mode FROM tagsDB.NKSPreDefinedModes;");
        while (modes.step())
            map.addPreDefinedMode(modes.column_text(0));
        AM_Sqlite::statement mapped(db, "SELECT maptype,category,subcategory,type,subtype FROM tagsDB.NKSTypes;");
        while (mapped.step())
            map.addType(static_cast<int>(mapped.column_int64_or(0, 0)), mapped.column_text(1), mapped.column_text(2),
                        mapped.column_text(3), mapped.column_text(4), names);
        AM_Sqlite::statement features(db, "SELECT feature,mode FROM NKSFeatureApplicationModes;");
        const auto featureGroup = names.groupNamed("Features");
        while (features.step())
            map.addFeatureMode(features.column_text(0), features.column_text(1), names, featureGroup);
        AM_Sqlite::statement characters(db, "SELECT character,mode FROM tagsDB.NKSCharacterModes;");
        const auto characterGroup = names.groupNamed("Character");
        while (characters.step())
            map.addCharacterMode(characters.column_text(0), characters.column_text(1), names, characterGroup);
        // A file without this table keeps its other mappings and simply gets no category modes.
        if (AM_Sqlite::table_exists(db, "tagsDB.NKSCategoryModes"))
        {
            AM_Sqlite::statement categories(db, "SELECT category,subcategory,mode FROM tagsDB.NKSCategoryModes;");
            while (categories.step())
                map.addCategoryMode(categories.column_text(0), categories.column_text(1), categories.column_text(2),
                                    names);
        }
    }
    catch (const std::runtime_error& e)
    {
        AM_STD::logPrintf("ERROR: creating NKS map: %s", e.what());
    }
}

const TagGroup* Description::findGroupByName(const std::string& name, Compare compare) const
{
    for (const auto& g : groups)
        if (compare(g->name.c_str(), name.c_str()) == 0) return g.get();
    return nullptr;
}

// Takes no compare function: the alternative name has to match exactly, including case.
const TagGroup* Description::findGroupByAltName(const std::string& name) const
{
    for (const auto& g : groups)
        if (std::find(g->altNames.begin(), g->altNames.end(), name) != g->altNames.end()) return g.get();
    return nullptr;
}

// Sub-groups are asked before top-level groups, so a tag ID that both claim is attributed to the
// sub-group.
const TagGroup* Description::groupOfTag(std::int64_t tagID) const
{
    for (const auto& g : groups)
        if (g->parentID && g->holds(tagID)) return g.get();
    for (const auto& g : groups)
        if (!g->parentID && g->holds(tagID)) return g.get();
    return nullptr;
}

std::vector<const TagGroup*> Description::getSubGroups(const TagGroup& group) const
{
    std::vector<const TagGroup*> subs;
    // An empty parentID compares unequal to every number, so top-level groups are not mistaken for
    // children of the group with ID 0.
    for (const auto& g : groups)
        if (g->parentID == group.id) subs.push_back(g.get());
    return subs;
}

// Tags take precedence over sub-groups: a group with 5 tags and 3 sub-groups counts 5, one with no
// tags and 3 sub-groups counts 3.
std::size_t Description::getChildCount(const TagGroup& group) const
{
    return group.tags.empty() ? getSubGroups(group).size() : group.tags.size();
}

const Tag* Description::findTag(std::int64_t tagID) const
{
    const TagGroup* g = groupOfTag(tagID);
    if (!g) return nullptr;
    for (const auto& t : g->tags)
        if (t.id == tagID) return &t;
    return nullptr;
}

std::string Description::getTagName(std::int64_t tagID, std::int32_t style) const
{
    const TagGroup* g = groupOfTag(tagID);
    const Tag* t = findTag(tagID);
    if (!g || !t) return {};
    // The tag that stands for its sub-category shares its name, so it is shown as "Bass" and not
    // "Bass:Bass", while a tag "Sub" in that group becomes "Bass:Sub". Tags of top-level groups
    // stay unqualified.
    if (style == kQualified) return (g->parentID && t->name != g->name) ? g->name + ":" + t->name : t->name;
    if (style == kAlternative) return t->displayName();
    return t->name;
}

std::string Description::getTagNamesText(const std::vector<std::int64_t>& tagIDs) const
{
    std::string text;
    for (const std::int64_t id : tagIDs)
    {
        text += getTagName(id, kQualified);
        if (id != tagIDs.back()) text += ", ";
    }
    return text;
}

// Accepts "Tag", "Group:Tag" and "Category:Group:Tag". Within a group a tag name is preferred over
// an alternative name. Empty text, more than three parts or an unknown name gives an empty list.
std::vector<std::int64_t> Description::findTags(const std::string& qualifiedName, Compare compare) const
{
    const auto inGroup = [&](const TagGroup& g, const std::string& name) -> const Tag* {
        const Tag* t = g.findTagByName(name, compare);
        return t ? t : g.findTagByAltName(name, compare);
    };
    std::vector<std::string> parts;
    for (std::size_t from = 0; from < qualifiedName.size();)
    {
        const std::size_t colon = qualifiedName.find(':', from);
        parts.push_back(qualifiedName.substr(from, colon == std::string::npos ? std::string::npos : colon - from));
        // A trailing colon adds no empty part: in "Bass:" the colon is at 4, from becomes 5, which
        // equals the size, and the text is treated as the plain name "Bass". A leading colon does
        // produce an empty first part.
        from = colon == std::string::npos ? qualifiedName.size() : colon + 1;
    }
    std::vector<std::int64_t> ids;
    if (parts.size() == 1)
    {
        // A bare name is looked up in all groups and yields at most one ID from each, so the
        // result can hold several.
        for (const auto& g : groups)
            if (const Tag* t = inGroup(*g, parts[0])) ids.push_back(t->id);
        return ids;
    }
    if (parts.size() == 3)
    {
        // The prefix is only a marker and is removed, which leaves the group and tag for the
        // two-part lookup: "Cat:Bass:Sub" continues as "Bass" and "Sub".
        if (compare(parts[0].c_str(), "Category") != 0 && compare(parts[0].c_str(), "Cat") != 0) return ids;
        parts.erase(parts.begin());
    }
    if (parts.size() != 2) return ids;
    // Only the first group of that name is searched, and alternative group names are not
    // considered.
    if (const TagGroup* g = findGroupByName(parts[0], compare))
        if (const Tag* t = inGroup(*g, parts[1])) ids.push_back(t->id);
    return ids;
}

// The given group decides how items are read: if it has sub-groups they are "Group" or
// "Group:Tag", otherwise plain tag names of the group itself. Items that match nothing are skipped
// without a message.
std::vector<std::int64_t> Description::parseTagList(const std::string& text, const TagGroup& group) const
{
    const auto groupNamed = [&](const std::string& name) -> const TagGroup* {
        const TagGroup* g = findGroupByName(name);
        return g ? g : findGroupByAltName(name);
    };
    std::vector<std::int64_t> ids;
    const bool hasSubGroups = !getSubGroups(group).empty();
    for (const std::string& item : AM_Presets::splitAndTrim(text, "[,]"))
    {
        const Tag* tag = nullptr;
        if (hasSubGroups)
        {
            const std::size_t colon = item.find(':');
            if (colon == std::string::npos)
            {
                const TagGroup* g = groupNamed(item);
                // A group name alone stands for the first tag loaded into that group; a group
                // without tags contributes nothing.
                if (g && !g->tags.empty()) tag = &g->tags.front();
            }
            else if (const TagGroup* g = groupNamed(item.substr(0, colon)))
            {
                // Only the first colon separates, so "A:B:C" looks for the tag "B:C" in group "A".
                const std::string name = item.substr(colon + 1);
                tag = g->findTagByName(name);
                if (!tag) tag = g->findTagByAltName(name);
            }
        }
        else
        {
            tag = group.findTagByName(item);
            if (!tag) tag = group.findTagByAltName(item);
        }
        if (tag) ids.push_back(tag->id);
    }
    // unique removes only neighbouring repeats, so the sort has to come first. 20001, 10002, 20001
    // becomes 10002, 20001; the order of the text is not kept.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// tagMap lists a preset's tag IDs by group ID. Only a top-level group is accepted; the ID of a
// sub-group or an unknown one gives an empty result.
std::vector<Tag> Description::getPresetTagsOfGroup(std::int64_t groupID,
                                                  const std::map<std::int64_t, std::vector<std::int64_t>>& tagMap) const
{
    std::vector<Tag> result;
    const TagGroup* group = nullptr;
    for (const auto& g : groups)
        if (g->id == groupID && !g->parentID) group = g.get();
    if (!group) return result;
    const auto subs = getSubGroups(*group);
    // With sub-groups, the entries stored under their IDs are gathered in load order and
    // qualified, so equal tag names from different sub-groups stay distinguishable. Entries stored
    // under the parent's own ID are not consulted here.
    if (!subs.empty())
    {
        for (const TagGroup* sub : subs)
            if (const auto it = tagMap.find(sub->id); it != tagMap.end())
                for (const std::int64_t id : it->second)
                    result.push_back(sub->qualifiedTag(id));
        return result;
    }
    if (const auto it = tagMap.find(groupID); it != tagMap.end())
        for (const std::int64_t id : it->second)
            for (const auto& t : group->tags)
                if (t.id == id)
                {
                    result.push_back(t);
                    break;
                }
    return result;
}

// The bare name is searched in every group, alternative names included. Several matches are logged
// and answered like none, so the caller never receives an arbitrary choice.
std::optional<std::int64_t> Description::getShowcaseTagID() const
{
    const auto ids = findTags("Showcase");
    if (ids.size() == 1) return ids.front();
    if (ids.size() > 1)
        AM_STD::logFormatted(
            "ERROR[AM_Tags::Description::getShowcaseTagID]: Multiple Tags with Name 'Showcase' found (count:{}).",
            ids.size());
    return std::nullopt;
}

} // namespace AM_Tags
