#include "presets/tags/AM_TagsDescription.h"

#include <algorithm>

namespace AM_Tags
{

void TagGroup::addTag(Tag tag)
{
    firstTagID = std::min(firstTagID, tag.id);
    lastTagID = std::max(lastTagID, tag.id);
    tags.push_back(std::move(tag));
}

const TagGroup* Description::findGroupByName(const std::string& name) const
{
    for (const auto& g : groups)
        if (g->name == name) return g.get();
    return nullptr;
}

const TagGroup* Description::groupOfTag(std::int64_t tagID) const
{
    for (const auto& g : groups)
        if (g->holds(tagID)) return g.get();
    return nullptr;
}

} // namespace AM_Tags
