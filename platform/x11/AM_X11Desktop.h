#pragma once

#include <cstdint>
#include <optional>
#include <vector>

struct xcb_connection_t;

// What the editor asks the desktop: the monitor's refresh rate for the editor timer, the
// double-click time and the work area. Each answer has a fallback, since servers without
// RandR, without an XSettings manager or without a window manager are common in hosts'
// test rigs and containers.
namespace AM_X11Desktop
{
struct Rect
{
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The refresh rate in Hz of the RandR monitor showing the window's centre (the first
// active one when none does); 0 when unknown.
std::int32_t refreshRate(xcb_connection_t* connection, std::uint32_t window);
// The editor timer's period for a rate: clamped to 25 ... 360 Hz, 25 when unknown, in
// whole milliseconds (1000 / rate, rounded down).
std::int32_t timerPeriodMs(std::int32_t rateHz);

// An integer setting of an XSettings blob ("Net/DoubleClickTime"); nothing when the blob
// is malformed or has no integer of that name.
std::optional<std::int32_t> parseXSettingsInt(const std::vector<std::uint8_t>& blob, const char* name);
// The XSettings manager's "Net/DoubleClickTime" of the first screen, else 400 ms.
std::int32_t doubleClickTimeMs(xcb_connection_t* connection);
inline constexpr std::int32_t kDefaultDoubleClickMs = 400;

// The RandR monitor showing the window's centre, intersected with the first desktop's
// _NET_WORKAREA when the window manager publishes one; the screen when RandR lists no
// monitor.
Rect workArea(xcb_connection_t* connection, std::uint32_t window);
} // namespace AM_X11Desktop
