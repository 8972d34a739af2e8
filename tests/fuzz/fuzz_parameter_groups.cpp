// Random bytes as the groups rack's stored block: reading never raises or overruns, keeps at
// most the rack's groups, and what it read stores and reads back the same.
#include "AM_View/panes/AM_ParameterGroups.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::array<AM_View_Groups::Group, AM_View_Groups::maxGroups> groups;
    AM_View_Groups::decodeGroups(data, size, groups);
    if (size <= 4) return 0;
    const std::optional<std::vector<std::uint8_t>> stored = AM_View_Groups::encodeGroups(groups, size);
    if (!stored) return 0; // a read group too long for the block stays in memory only
    if (stored->size() != size) std::abort();
    std::array<AM_View_Groups::Group, AM_View_Groups::maxGroups> back;
    AM_View_Groups::decodeGroups(stored->data(), stored->size(), back);
    for (std::size_t i = 0; i < groups.size(); ++i)
    {
        // A group read with a name but no elements is free, and stores as such.
        const bool inUse = groups[i].inUse();
        if (back[i].inUse() != inUse) std::abort();
        if (inUse && (back[i].name != groups[i].name || back[i].elements != groups[i].elements)) std::abort();
    }
    return 0;
}
