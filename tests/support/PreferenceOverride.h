#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "AM_View/viewman/AM_ViewMan.h"

// Sets one editor preference for the scope of a test and puts back the value it had, or
// the given default where it had none. The preferences live in the record the product's
// editors share in the process, which outlives a test's view manager, so a setting left
// behind would reach the tests after it. The view manager must outlive the override.
class PreferenceOverride
{
public:
    PreferenceOverride(AM_ViewMan& viewMan, const char* section, const char* name, const char* value,
                       const char* defaultValue, std::int32_t kind = 1, std::int32_t id = 0)
        : vm(viewMan), section(section), name(name), kind(kind), id(id)
    {
        const std::optional<std::string> current = vm.getPreference(section, name, id);
        previous = current ? *current : std::string(defaultValue);
        set(value);
    }
    ~PreferenceOverride()
    {
        vm.setPreference(section.c_str(), name.c_str(), previous.c_str(), id, kind, false);
    }
    PreferenceOverride(const PreferenceOverride&) = delete;
    PreferenceOverride& operator=(const PreferenceOverride&) = delete;

    void set(const char* value) { vm.setPreference(section.c_str(), name.c_str(), value, id, kind, false); }

private:
    AM_ViewMan& vm;
    std::string section, name, previous;
    std::int32_t kind, id;
};
