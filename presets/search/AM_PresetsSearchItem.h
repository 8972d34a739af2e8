#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "presets/sqlite/AM_Sqlite.h"

namespace AM_Tags
{
class Description;
}

namespace AM_Presets
{

// A statement with the values its "?" parameters take, in order. Search texts never go into
// the SQL text itself: every pattern made of what the user typed is one of `params`.
using SearchStatement = AM_Sqlite::bound_sql;

// One search of the library: a search history entry or a saved search.
struct SearchItem
{
    std::int64_t ID = 0;
    // Seconds since 1970 (UTC).
    std::int64_t created = 0;
    // Empty for a history entry.
    std::string name;
    std::string searchString;
    std::string searchPath;
    std::vector<std::int64_t> tagsIncluded;
    std::vector<std::int64_t> tagsExcluded;
    std::vector<std::int64_t> allInGroup;
    // The input as typed.
    std::string userInput;

    // Whether the two find the same presets: the five search fields are equal, lists element
    // by element in order. ID, creation time, name and input do not count.
    static bool searchesSame(const SearchItem& a, const SearchItem& b);
    // Nothing to search for: the five search fields are all empty.
    bool isEmpty() const;

    // The statements of the search folders: the count, and the list of presetID, name, path,
    // format and favourite mark ordered by name. `rootTagID` is the tag of the folder the
    // browser shows the search in, `displayRoot` its stored path ("\" for the whole library);
    // without `showJunk` presets marked as junk are left out.
    SearchStatement countSql(const AM_Tags::Description& tags, std::optional<std::int64_t> rootTagID,
                             const std::optional<std::u16string>& displayRoot, bool showJunk) const;
    SearchStatement listSql(const AM_Tags::Description& tags, std::optional<std::int64_t> rootTagID,
                            const std::optional<std::u16string>& displayRoot, bool showJunk) const;
    // The tag part of the WHERE clause; each condition starts with " AND" once `joined` is set
    // and sets it.
    std::string tagConditionsSql(const AM_Tags::Description& tags, std::optional<std::int64_t> rootTagID,
                                 bool& joined) const;

    // The search fields from what the user typed ("bass #Lead #Category:any") and the tags
    // and whole groups picked in the tag filter.
    void setFromInput(const std::string& input, const std::vector<std::int64_t>& tags,
                      const std::vector<std::int64_t>& groups, const AM_Tags::Description& description);
    // Adds a tag to the included ones, keeping the choice consistent: a tag of an opposite
    // pair drops its partner, a sub-category's own tag drops its members and a member drops
    // the sub-category's own tag, and the tag's group no longer counts as picked whole.
    void includeTag(std::int64_t tagID, const AM_Tags::Description& description);

    // The search as the user could type it again: text, " @path", then with `withTags`
    // " #Group:*" for whole groups and " #Tag" for included tags.
    std::string describe(const AM_Tags::Description& tags, bool withTags) const;
};

} // namespace AM_Presets
