#include "presets/search/AM_PresetsSearchItem.h"

namespace AM_Presets
{

bool SearchItem::searchesSame(const SearchItem& a, const SearchItem& b)
{
    return a.searchString == b.searchString && a.searchPath == b.searchPath && a.tagsIncluded == b.tagsIncluded &&
           a.tagsExcluded == b.tagsExcluded && a.allInGroup == b.allInGroup;
}

} // namespace AM_Presets
