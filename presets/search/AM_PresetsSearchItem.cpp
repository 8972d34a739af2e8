/*
 * Compares search items, tests them for content and writes them as text, with groups and tags in
 * the "#" form that the input parser reads.
 */
#include "presets/search/AM_PresetsSearchItem.h"

#include "presets/tags/AM_TagsDescription.h"

namespace AM_Presets
{

bool SearchItem::searchesSame(const SearchItem& a, const SearchItem& b)
{
    return a.searchString == b.searchString && a.searchPath == b.searchPath && a.tagsIncluded == b.tagsIncluded &&
           a.tagsExcluded == b.tagsExcluded && a.allInGroup == b.allInGroup;
}

// An item can be empty although userInput is not: "#nosuchtag" sets no search field when no tag
// has that name.
bool SearchItem::isEmpty() const
{
    return searchString.empty() && searchPath.empty() && tagsIncluded.empty() && tagsExcluded.empty() &&
           allInGroup.empty();
}

std::string SearchItem::describe(const AM_Tags::Description& tags, bool withTags) const
{
    std::string text;
    // The "*" of a plain word adds nothing to a contains-search; in a pattern ("name=pad*")
    // or between quotes it is meant.
    bool inQuotes = false, afterEquals = false;
    // "pad* name=pad*" becomes "pad name=pad*": the "=" protects the star up to the next space.
    for (const char c : searchString)
    {
        if (c == '"') inQuotes = !inQuotes;
        if (c == ' ') afterEquals = false;
        if (c == '=') afterEquals = true;
        if (c == '*' && !inQuotes && !afterEquals) continue;
        text += c;
    }
    const auto add = [&](const std::string& prefix, const std::string& what) {
        text += (text.empty() ? prefix : " " + prefix) + what;
    };
    if (!searchPath.empty()) add("@", searchPath);
    if (!withTags) return text;
    // "#Category:*" is a form tagDirective accepts for a whole group. An ID that tags.groups does
    // not hold is left out of the text.
    for (const std::int64_t groupID : allInGroup)
        for (const auto& g : tags.groups)
            if (g->id == groupID)
            {
                add("#", g->name + ":*");
                break;
            }
    for (const std::int64_t tagID : tagsIncluded)
        add("#", tags.getTagName(tagID, AM_Tags::kQualified));
    return text;
}

} // namespace AM_Presets
