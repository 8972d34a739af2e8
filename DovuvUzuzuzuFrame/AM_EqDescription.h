#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct AM_ParamInfo;

// What an engine equaliser tells an editor view about itself through its "EQ Description"
// parameter: how many bands it has, the module owning its parameters, and the definitions
// of every band's parameters, so a view can connect its ports without skin lines. The
// engine fills the record and keeps it; views only read it. Every reference may be absent.
struct EqDescription
{
    enum List : std::size_t
    {
        kFrequency = 0,
        kGain = 1,
        kQ = 2,
        kFilterType = 3,
        kPan = 4,
        kStereoShift = 5,
    };
    std::uint64_t bandCount = 0;
    std::string moduleName;
    // One entry per band in each list.
    std::array<std::vector<const AM_ParamInfo*>, 6> lists;
    const AM_ParamInfo* selectedBand = nullptr;
    // The engine's filter-type value to its filter family code.
    std::int32_t (*filterKindMapping)(std::int32_t) = nullptr;
    const AM_ParamInfo* descriptionChanged = nullptr;
    const AM_ParamInfo* mode = nullptr;
};
