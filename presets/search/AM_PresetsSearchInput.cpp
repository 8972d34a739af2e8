/*
 * Turns a line of typed search text into the fields of a SearchItem. setFromInput first takes over
 * the tags and groups picked elsewhere; parseSearchInput then splits the line at its "#" marks and
 * passes the directives through runSearchDirective to their handler. A tag found there ends in
 * includeTag, which edits tagsIncluded, tagsExcluded and allInGroup together so that a new tag
 * displaces what it rules out. The typed directives work on the picked lists, so they have to run
 * after those are set.
 */
#include "presets/search/AM_PresetsSearchInput.h"

#include <algorithm>
#include <exception>

#include "presets/tags/AM_TagsDescription.h"

namespace AM_Presets
{
namespace
{

constexpr std::string_view kSpace = " \t\n\v\f\r";

std::string trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(kSpace) - first + 1));
}

// Every piece between separators, empty ones included, each trimmed.
std::vector<std::string> piecesOf(std::string_view text, char separator)
{
    std::vector<std::string> pieces;
    // "tag=Lead" gives "tag" and "Lead", "a==b" gives "a", "" and "b". A text without the
    // separator, even an empty one, gives one piece, so the result always has a front().
    for (std::size_t from = 0;;)
    {
        const std::size_t at = text.find(separator, from);
        pieces.push_back(trimmed(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from)));
        if (at == std::string_view::npos) return pieces;
        from = at + 1;
    }
}

char asciiLowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Ordered like strcmp, with only A to Z folded; letters outside ASCII have to match byte for byte.
// The loop ends at the first difference or at the terminator both share, so it never reads past
// the shorter text.
int asciiCaseCompare(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        const char x = asciiLowerChar(*a), y = asciiLowerChar(*b);
        if (x != y || x == '\0') return static_cast<unsigned char>(x) - static_cast<unsigned char>(y);
    }
}

bool equalsIgnoringCase(const std::string& a, const char* b) { return asciiCaseCompare(a.c_str(), b) == 0; }

void eraseFirst(std::vector<std::int64_t>& list, std::int64_t value)
{
    const auto at = std::find(list.begin(), list.end(), value);
    if (at != list.end()) list.erase(at);
}

void eraseRange(std::vector<std::int64_t>& list, std::int64_t first, std::int64_t last)
{
    list.erase(std::remove_if(list.begin(), list.end(), [&](std::int64_t id) { return id >= first && id <= last; }),
               list.end());
}

bool holds(const std::vector<std::int64_t>& list, std::int64_t value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Merges neighbours only: 5, 5, 7, 5 becomes 5, 7, 5.
std::vector<std::int64_t> withoutConsecutiveRepeats(std::vector<std::int64_t> list)
{
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return list;
}

} // namespace

const std::map<std::string, SearchDirective, std::less<>> searchDirectives{{"tag", tagDirective}};

SplitSearchInput splitSearchInput(const std::string& input)
{
    SplitSearchInput split;
    std::string segment;
    bool inQuotes = false, afterVisible = false, firstDone = false;
    // The first segment is the search text even when it is empty, so "#Lead" gives an empty
    // searchText and the directive "Lead". Later segments that are empty are dropped.
    const auto endSegment = [&] {
        std::string piece = trimmed(segment);
        segment.clear();
        if (!firstDone)
        {
            firstDone = true;
            split.searchText = std::move(piece);
        }
        else if (!piece.empty())
            split.directives.push_back(std::move(piece));
    };
    for (std::size_t i = 0; i < input.size(); ++i)
    {
        const char c = input[i];
        const auto byte = static_cast<unsigned char>(c);
        // Tested before the other cases, because the last character has to close the last segment
        // whatever it is; a "#" in this place is therefore kept as text.
        if (i + 1 == input.size())
        {
            segment += c;
            endSegment();
        }
        else if (inQuotes)
        {
            segment += c;
            if (c == '"') inQuotes = false;
        }
        else if (c == '#' && !afterVisible)
            endSegment();
        else
        {
            segment += c;
            if (c == '"') inQuotes = true;
            // A space or control character clears the flag and lets a following "#" open a
            // directive; in "bass#1" the "s" sets it. An opening quote sets it too and nothing
            // changes it inside the quotes, so a "#" right after the closing quote is text.
            afterVisible = byte >= 33 && byte <= 127;
        }
    }
    return split;
}

bool parseSearchInput(const std::string& input, SearchItem& item, const AM_Tags::Description& tags)
{
    if (input.empty()) return false;
    try
    {
        SplitSearchInput split = splitSearchInput(input);
        // Set before the directives run, so that the text is kept when one of them throws.
        item.searchString = std::move(split.searchText);
        bool handled = true;
        for (const std::string& directive : split.directives)
        {
            const std::vector<std::string> pieces = piecesOf(directive, '=');
            if (pieces.size() > 3)
            {
                handled = false;
                continue;
            }
            std::string key = pieces.front();
            std::transform(key.begin(), key.end(), key.begin(), asciiLowerChar);
            if (!runSearchDirective(key, pieces, item, tags)) handled = false;
        }
        return handled;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

bool runSearchDirective(const std::string& key, const std::vector<std::string>& pieces, SearchItem& item,
                        const AM_Tags::Description& tags)
{
    // "#Lead" arrives with key "lead" and the piece "Lead", "#tag=Lead" with key "tag" and the
    // pieces "tag" and "Lead"; both reach the tag handler. The table must keep its "tag" entry, as
    // the fallback is used without a check.
    auto handler = searchDirectives.find(key);
    if (handler == searchDirectives.end()) handler = searchDirectives.find("tag");
    return handler->second(pieces, item, tags);
}

bool tagDirective(const std::vector<std::string>& pieces, SearchItem& item, const AM_Tags::Description& tags)
{
    if (pieces.empty() || pieces.size() > 2) return false;
    const std::string& name = pieces.back();
    const std::vector<std::int64_t> ids = tags.findTags(name, asciiCaseCompare);
    if (ids.size() == 1)
    {
        item.includeTag(ids.front(), tags);
        return true;
    }
    // A name several groups share picks the tag of the last of them, unless that is one of
    // the first tag group's.
    if (ids.size() > 1 && ids.back() >= 12000)
    {
        item.includeTag(ids.back(), tags);
        return true;
    }
    // Reached when no tag has the name or a shared name was passed over, as with the ids 10005 and
    // 10007. "Category:any" splits into "Category" and "any"; a name without a colon gives one
    // part and fails.
    const std::vector<std::string> parts = piecesOf(name, ':');
    if (parts.size() != 2) return false;
    const std::string& which = parts[1];
    if (!equalsIgnoringCase(which, "any") && !equalsIgnoringCase(which, "all") && which.rfind('*', 0) != 0)
        return false;
    for (const auto& group : tags.groups)
    {
        if (!equalsIgnoringCase(group->name, parts[0].c_str())) continue;
        // The whole group takes the place of its single tags, so those from firstTagID to
        // lastTagID leave both lists. Only the first group of that name is used.
        item.allInGroup.push_back(group->id);
        eraseRange(item.tagsIncluded, group->firstTagID, group->lastTagID);
        eraseRange(item.tagsExcluded, group->firstTagID, group->lastTagID);
        break;
    }
    return false;
}

void SearchItem::includeTag(std::int64_t tagID, const AM_Tags::Description& description)
{
    // A tag on either list stays where it is; an excluded one is not turned into an included one.
    if (holds(tagsIncluded, tagID) || holds(tagsExcluded, tagID)) return;
    if (const AM_Tags::TagGroup* group = description.groupOfTag(tagID))
    {
        if (group->mode == 1)
        {
            // Opposites come in pairs (even, odd): picking one drops the other.
            const std::int64_t partner = tagID % 2 == 0 ? tagID + 1 : tagID - 1;
            if (holds(tagsIncluded, partner))
                eraseFirst(tagsIncluded, partner);
            else
                eraseFirst(tagsExcluded, partner);
        }
        else if (group->parentID)
        {
            if (tagID == group->firstTagID)
            {
                eraseRange(tagsIncluded, group->firstTagID, group->lastTagID);
                eraseRange(tagsExcluded, group->firstTagID, group->lastTagID);
            }
            else
            {
                eraseFirst(tagsIncluded, group->firstTagID);
                eraseFirst(tagsExcluded, group->firstTagID);
            }
        }
        eraseFirst(allInGroup, group->id);
    }
    // Appended last, because eraseRange above covers firstTagID itself and would take the new tag
    // out again.
    tagsIncluded.push_back(tagID);
}

void SearchItem::setFromInput(const std::string& input, const std::vector<std::int64_t>& tags,
                              const std::vector<std::int64_t>& groups, const AM_Tags::Description& description)
{
    userInput = input;
    tagsExcluded.clear();
    searchPath.clear();
    tagsIncluded = withoutConsecutiveRepeats(tags);
    allInGroup = withoutConsecutiveRepeats(groups);
    // parseSearchInput leaves the item untouched on empty input, so the old text is cleared here.
    // Its result is not used: an unknown tag is passed over and the rest of the input still
    // counts.
    if (input.empty())
        searchString.clear();
    else
        parseSearchInput(input, *this, description);
}

} // namespace AM_Presets
