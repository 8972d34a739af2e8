#pragma once

#include <cstdint>

#include "ObjectLibrary/AM_Name32.h"

// The static description of one preference as its owner declares it: where it is stored,
// its default text, the store's id and kind, and the values a preferences menu offers.
// Owners (the preset browser, editor controls) keep their records for the whole process;
// the store copies what it needs (the value list into the entry), so a record is only
// read while it is being registered.
struct AM_PreferenceDefinition
{
    const char* section;
    const char* name;
    const char* defaultValue;
    std::int32_t id;
    std::int32_t kind;
    std::uint8_t flag;
    const AM_Name32* options = nullptr; // optionCount names in menu order; none: no menu
    std::int32_t optionCount = 0;
};
