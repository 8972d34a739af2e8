#pragma once

#include <cstddef>
#include <string_view>

#include "ObjectLibrary/AM_Name32.h"

// The value names of the header control's "render style" and "triangle position" skin
// properties. Slot i names property value i, and an empty slot follows the last one, as a
// skin property's name list ends. Built at library load, read-only after.
namespace AM_HeaderOptionLists
{
struct List
{
    const AM_Name32* names;
    std::size_t count;
};

// "none", "undeline" (the skins spell it so; both values draw alike).
List renderStyle();
// "none", "left", "right": where the folding triangle sits.
List trianglePosition();

// Copies a text into a slot up to its terminator; a text of 31 characters or more keeps
// its first 31 and the slot's last byte becomes 0.
void fillSlot(AM_Name32& slot, const char* text);
} // namespace AM_HeaderOptionLists
