#pragma once

#include <cstdint>

#include "AM_View/control/AM_Modifiers.h"

// The virtual-key numbers and modifier bits the editor's own windows (dialogs, the file picker, the text
// field) receive from the X window layer.
namespace AM_WindowKeys
{
constexpr std::int32_t kKeyBackspace = 8;
constexpr std::int32_t kKeyTab = 9;
constexpr std::int32_t kKeyReturn = 13;
constexpr std::int32_t kKeyEscape = 27;
constexpr std::int32_t kKeySpace = 32;
constexpr std::int32_t kKeyPageUp = 33;
constexpr std::int32_t kKeyPageDown = 34;
constexpr std::int32_t kKeyEnd = 35;
constexpr std::int32_t kKeyHome = 36;
constexpr std::int32_t kKeyLeft = 37;
constexpr std::int32_t kKeyUp = 38;
constexpr std::int32_t kKeyRight = 39;
constexpr std::int32_t kKeyDown = 40;
constexpr std::int32_t kKeyDelete = 46;
constexpr std::uint32_t kShift = AM_Modifier::Shift;
constexpr std::uint32_t kControl = AM_Modifier::Control;
} // namespace AM_WindowKeys
