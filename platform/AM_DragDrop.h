#pragma once

#include <cstdint>
#include <string>

namespace AM_Clipboard
{
class Items;
}

// What a drop target sees of a drag: the dragged items with the effects their source
// allows and the modifier keys held, and what it answers. Effects are bit values:
// 1 unpack, 2 move, 4 copy, 0x10 and 0x20 the two link-like effects of file managers.
namespace AM_DragDrop
{

enum Effect : std::uint32_t
{
    kUnpack = 0x01,
    kMove = 0x02,
    kCopy = 0x04,
    kLink = 0x10,
    kOther = 0x20,
};

// Modifier bit values the receivers read.
inline constexpr std::uint32_t kModifier1 = 1;
inline constexpr std::uint32_t kModifier2 = 2;

struct DropQuery
{
    const AM_Clipboard::Items* items = nullptr;
    std::uint32_t allowedEffects = 0;
    std::uint32_t modifiers = 0;
    std::uint32_t chosenEffect = 0; // written when the effect is chosen
};

struct DropAnswer
{
    std::int32_t count = 0;
    std::string text = "Not Allowed";
    std::string argumentValue;
    std::string argumentName; // the placeholder the view fills with the value
    std::uint32_t effect = 0;
};

// Among the effects that both the receiver accepts and the drag allows, the first in the
// order copy, move, 0x10, 0x20, unpack when preferCopy is set, else move, copy, 0x20, 0x10,
// unpack; 0 when none. Written into the answer and the query too.
std::uint32_t chooseDropEffect(DropAnswer& answer, DropQuery& query, std::uint32_t accepted, bool preferCopy);

} // namespace AM_DragDrop
