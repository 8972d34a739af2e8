// The count and list statements of a search: folder, tag, junk, text and path conditions.
#include <algorithm>

#include "presets/library/AM_PresetsFolderQueries.h"
#include "presets/search/AM_PresetsSearchItem.h"
#include "presets/search/AM_PresetsSearchSql.h"
#include "presets/tags/AM_TagsDescription.h"

namespace AM_Presets
{
namespace
{

// {3, 17} becomes "3,17". An empty list would leave "IN ()", so the callers test for that first.
std::string idList(const std::vector<std::int64_t>& ids)
{
    std::string text;
    for (const std::int64_t id : ids)
    {
        if (!text.empty()) text += ',';
        text += std::to_string(id);
    }
    return text;
}

// A part must start with a blank, since it follows "WHERE" or "AND" directly. The first condition
// sets joined, and later ones get their AND from it.
void addJoined(std::string& sql, bool& joined, const std::string& part)
{
    if (joined) sql += " AND";
    sql += part;
    joined = true;
}

const AM_Tags::TagGroup* groupNamed(const AM_Tags::Description& tags, const char* name)
{
    for (const auto& g : tags.groups)
        if (g->name == name) return g.get();
    return nullptr;
}

enum class Form
{
    kCount,
    kList,
};

// Conditions are appended in the order root folder, tags, exclusions, text, path, and those with
// placeholders push their params at the same point; a new condition must keep both orders alike.
// The list's tag limit stands in ON, not in WHERE, so a preset without a tag below 10000 still
// gets a row, with a null tagID; one with two such tags gets two rows.
SearchStatement buildStatement(const SearchItem& item, Form form, const AM_Tags::Description& tags,
                               std::optional<std::int64_t> rootTagID, const std::optional<std::u16string>& displayRoot,
                               bool showJunk)
{
    SearchStatement s;
    bool joined = false;
    s.sql = form == Form::kCount ? "SELECT COUNT(p.presetID) FROM main.presets p WHERE"
                                 : "SELECT p.presetID, p.name, p.path, p.format, m.tagID FROM main.presets p LEFT "
                                   "JOIN main.tagMap m ON m.presetID = p.presetID AND m.tagID < 10000 WHERE";
    if (displayRoot) addJoined(s.sql, joined, " " + folderCondition(*displayRoot, "path", s.params));
    s.sql += item.tagConditionsSql(tags, rootTagID, joined);
    if (!item.tagsExcluded.empty() || !showJunk)
    {
        // Tag 0 stands for junk. With 5 and 9 excluded, the IDs are "0,5,9" while junk is hidden
        // and "5,9" while it is shown.
        std::string part = form == Form::kCount
                               ? " p.presetID NOT IN (SELECT DISTINCT(tm.presetID) FROM main.tagMap tm WHERE "
                               : " p.presetID NOT IN (SELECT tm.presetID FROM main.tagMap tm WHERE ";
        if (item.tagsExcluded.empty())
            part += "tm.tagID=0";
        else
            part += std::string("tm.tagID IN (") + (showJunk ? "" : "0,") + idList(item.tagsExcluded) + ")";
        part += form == Form::kCount ? ")" : " GROUP BY tm.presetID)";
        addJoined(s.sql, joined, part);
    }
    if (!item.searchString.empty())
    {
        const auto tokens = tokenizeSearchText(item.searchString);
        // Malformed text gives no tokens and so adds no condition. The subquery keeps an OR in the
        // typed text from reaching the other conditions.
        if (!tokens.empty())
            addJoined(s.sql, joined,
                      " p.presetID IN (SELECT presetID FROM main.presets WHERE " +
                          searchTextCondition(tokens, s.params) + " )");
    }
    if (!item.searchPath.empty())
    {
        // The stored path restriction matches the path as a part of the preset's folder.
        s.params.push_back("%" + escapeLikeText(item.searchPath) + "%");
        addJoined(s.sql, joined, " p.path LIKE ? ESCAPE '\\'");
    }
    // With nothing to restrict, the WHERE must still hold a condition.
    if (!joined) s.sql += " 1";
    s.sql += form == Form::kCount ? ";" : " ORDER BY p.name COLLATE NOCASE;";
    return s;
}

} // namespace

// Sorts the included tags by ID range into marks, anyOf and allOf. One match is enough within each
// of the first two, a preset needs all of allOf, and the three are joined by AND. If the
// favourites end at 9 and the features start at 200, the tags 3, 50, 250 and 260 give marks {3},
// anyOf {50} and allOf {250, 260}. joined is read and updated for the caller, which continues the
// same WHERE.
std::string SearchItem::tagConditionsSql(const AM_Tags::Description& tags, std::optional<std::int64_t> rootTagID,
                                         bool& joined) const
{
    if (tagsIncluded.empty() && allInGroup.empty() && !rootTagID) return {};
    const AM_Tags::TagGroup* favourites = groupNamed(tags, "Favourites");
    const AM_Tags::TagGroup* features = groupNamed(tags, "Features");
    // Without a favourites group the marks are the IDs below the first tag of the tag list.
    const std::int64_t marksEnd = favourites ? favourites->lastTagID + 1 : 10000;
    // Without a features group the start is 0, so included tags that are not marks fall into
    // allOf.
    const std::int64_t featuresStart = features ? features->firstTagID : 0;
    std::vector<std::int64_t> marks, anyOf, allOf;
    for (const std::int64_t id : tagsIncluded)
    {
        if (id < marksEnd)
            marks.push_back(id);
        else if (id < featuresStart)
            anyOf.push_back(id);
        else
            allOf.push_back(id);
    }
    for (const std::int64_t groupID : allInGroup)
    {
        const auto g = std::find_if(tags.groups.begin(), tags.groups.end(),
                                    [&](const auto& candidate) { return candidate->id == groupID; });
        if (g == tags.groups.end()) continue;
        // The last ID belongs to the group too. One tag of the group is enough, even where its IDs
        // lie in the features range.
        for (std::int64_t id = (*g)->firstTagID; id <= (*g)->lastTagID; ++id)
            anyOf.push_back(id);
    }
    // The root tag must not be listed twice: {250, 250} would ask for a count of 2 while one
    // tagMap row matches.
    if (rootTagID && std::find(allOf.begin(), allOf.end(), *rootTagID) == allOf.end()) allOf.push_back(*rootTagID);

    std::string sql;
    const std::string anyIn = " p.presetID IN (SELECT DISTINCT(tm.presetID) FROM main.tagMap tm WHERE tm.tagID IN (";
    if (!marks.empty()) addJoined(sql, joined, anyIn + idList(marks) + "))");
    if (!anyOf.empty()) addJoined(sql, joined, anyIn + idList(anyOf) + "))");
    // The count reaches the size of allOf when the preset has a row for each listed tag. This
    // relies on tagMap holding a preset and tag pair once.
    if (!allOf.empty())
        addJoined(sql, joined,
                  " p.presetID IN (SELECT tm.presetID FROM main.tagMap tm WHERE tm.tagID IN (" + idList(allOf) +
                      ") GROUP BY tm.presetID HAVING COUNT(tm.presetID)=" + std::to_string(allOf.size()) + ")");
    return sql;
}

SearchStatement SearchItem::countSql(const AM_Tags::Description& tags, std::optional<std::int64_t> rootTagID,
                                     const std::optional<std::u16string>& displayRoot, bool showJunk) const
{
    return buildStatement(*this, Form::kCount, tags, rootTagID, displayRoot, showJunk);
}

SearchStatement SearchItem::listSql(const AM_Tags::Description& tags, std::optional<std::int64_t> rootTagID,
                                    const std::optional<std::u16string>& displayRoot, bool showJunk) const
{
    return buildStatement(*this, Form::kList, tags, rootTagID, displayRoot, showJunk);
}

} // namespace AM_Presets
