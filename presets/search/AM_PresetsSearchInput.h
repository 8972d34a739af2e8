#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "presets/search/AM_PresetsSearchItem.h"

// What the user types into the browser's search field: free search text, then "#" directives
// that pick tags ("#Lead", "#tag=Lead") or whole tag groups ("#Category:any"). A "#" opens a
// directive only at the start or after a blank, and never inside double quotes or as the last
// character, so "bass#1" and "bass #" stay search text.
namespace AM_Presets
{

struct SplitSearchInput
{
    std::string searchText;
    std::vector<std::string> directives;
};

using SearchDirective =
    std::function<bool(const std::vector<std::string>& pieces, SearchItem& item, const AM_Tags::Description& tags)>;
// Directive key (lower case) to its handler; keys not in it go to "tag".
extern const std::map<std::string, SearchDirective, std::less<>> searchDirectives;

SplitSearchInput splitSearchInput(const std::string& input);
// Sets the item's search text and runs the directives; true when every directive was
// handled. Never throws: what was set before an error stays.
bool parseSearchInput(const std::string& input, SearchItem& item, const AM_Tags::Description& tags);
bool runSearchDirective(const std::string& key, const std::vector<std::string>& pieces, SearchItem& item,
                        const AM_Tags::Description& tags);
// True when a tag was included; a whole group or nothing found answers false.
bool tagDirective(const std::vector<std::string>& pieces, SearchItem& item, const AM_Tags::Description& tags);

} // namespace AM_Presets
