#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace AM_Tags
{
struct TagGroup;
}

namespace AM_Presets
{

// The meta data of one preset, owned by the caller. Texts are UTF-8 and empty where the
// library holds none. The tag map is keyed by the tags description's own groups, which
// outlive the record; each list is in ascending tag-ID order.
struct PresetMetaData
{
    std::string author;
    std::string usage;
    std::string description;
    std::string bank;
    std::map<const AM_Tags::TagGroup*, std::vector<std::int64_t>> tagsByGroup;
};

} // namespace AM_Presets
