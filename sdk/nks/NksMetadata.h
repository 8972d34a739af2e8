#pragma once
// The parameter description an NKS host reads for its hardware controls, and its writer.
//
// Per published parameter: a type, a display style, the number of values and their texts;
// then a navigation of performance-mode sections and of groups of module lists. The writer
// turns both into one MessagePack map:
//
//   { "version": 1,
//     "parameter_descriptive_info": { "parameters": [ { "id", "type", "style",
//                                                       "value_count", "display_values" } ] },
//     "parameter_navigation": { "performance_mode": [ { "name", "parameters": [ {"id","name"} ] } ],
//                               "groups": [ { "name", "modules": [ { "name",
//                                                                    "parameters": [...] } ] } ] } }
//
// Parameters appear in ascending id order, so the same description always gives the same bytes.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace nks::metadata
{

enum class ParameterType : std::uint8_t
{
    Continuous = 0,
    ContinuousBipolar = 1,
    Switch = 2,
    Stepped = 3,
    SteppedBipolar = 4,
};

enum class Style : std::uint8_t
{
    Broken = 0,
    Default = 1,
    PlainList = 2,
    OnOff = 3,
    ValueNames = 5,
    WaveformNames = 6,
    FilterNames = 7,
};

struct ParameterDescription
{
    ParameterType type = ParameterType::Continuous;
    Style style = Style::Default;
    std::int32_t valueCount = 0;
    std::vector<std::string> displayValues;
};

using ParameterDescriptiveInfo = std::unordered_map<std::int32_t, ParameterDescription>;

struct NavigationEntry
{
    std::int32_t id = -1; // -1: an empty place
    std::string name;
};

struct Section
{
    std::string name;
    std::vector<NavigationEntry> entries;
};

struct ModuleList
{
    std::string name;
    std::vector<NavigationEntry> entries;
};

struct Group
{
    std::string name;
    std::vector<ModuleList> modules;
};

struct ParameterNavigation
{
    std::vector<Section> performanceMode;
    std::vector<Group> groups;
};

struct Result
{
    enum class Id
    {
        Ok,
        InvalidValue,
        OutOfMemory,
    };
    Id id = Id::Ok;
    std::string message;
};

inline constexpr std::int32_t kVersion = 1;

// Serialises both parts into out (replaced). Never throws.
Result write(const ParameterDescriptiveInfo& info, const ParameterNavigation& navigation,
             std::vector<std::uint8_t>& out);

} // namespace nks::metadata
