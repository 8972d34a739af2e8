/*
 * Asks the X server for what the editor needs to know about the desktop: the refresh rate, the
 * double-click time and the work area around a window. The queries wait for their replies and free
 * them here, and no state is kept between calls. The window's centre decides which monitor counts,
 * for the refresh rate as for the work area. A missing extension, atom or reply leads to a
 * fallback value, not an error. The timer period and the settings parser work on plain values and
 * need no server.
 */
#include "platform/x11/AM_X11Desktop.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include <xcb/randr.h>
#include <xcb/xcb.h>

namespace
{
// The screen belongs to the connection's setup data: it must not be freed and is valid until the
// connection is closed.
xcb_screen_t* firstScreen(xcb_connection_t* c)
{
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data;
}

// With onlyIfExists the server does not create the atom, so XCB_ATOM_NONE tells that no client has
// used the name yet. A failed request gives the same result.
xcb_atom_t atomNamed(xcb_connection_t* c, const char* name, bool onlyIfExists)
{
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, onlyIfExists ? 1 : 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    if (!r) return XCB_ATOM_NONE;
    const xcb_atom_t a = r->atom;
    std::free(r);
    return a;
}

// xcb caches this reply and owns it, so unlike the other replies here it is not freed.
bool randrPresent(xcb_connection_t* c)
{
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_randr_id);
    return ext && ext->present;
}

// The window's centre in root coordinates.
bool centreOf(xcb_connection_t* c, std::uint32_t window, std::int32_t& x, std::int32_t& y)
{
    // The geometry supplies just the size. Its position is relative to the parent, which under a
    // window manager is often a frame, so the window's origin is translated to the root
    // separately. On failure x and y keep their values, which workArea relies on.
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    if (!g) return false;
    xcb_translate_coordinates_reply_t* t = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window, firstScreen(c)->root, 0, 0), nullptr);
    if (!t)
    {
        std::free(g);
        return false;
    }
    x = t->dst_x + g->width / 2;
    y = t->dst_y + g->height / 2;
    std::free(t);
    std::free(g);
    return true;
}

// Right and bottom edges are outside. With a monitor 1920 wide at x 0 and another starting at
// 1920, the point x = 1920 belongs to the second alone.
bool contains(const AM_X11Desktop::Rect& r, std::int32_t x, std::int32_t y)
{
    return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
}

// Reads byte by byte, so p needs no alignment and the host's own byte order does not matter. The
// bytes are widened before the shift because a value of 128 or more shifted by 24 does not fit a
// signed int. The caller makes sure that four bytes are there.
std::uint32_t read32(const std::uint8_t* p, bool bigEndian)
{
    return bigEndian ? (std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3])
                     : (std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0]);
}

std::uint16_t read16(const std::uint8_t* p, bool bigEndian)
{
    return static_cast<std::uint16_t>(bigEndian ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]));
}

// Rounds up to a multiple of four: 0 stays 0, 5 becomes 8, 8 stays 8.
std::size_t pad4(std::size_t n)
{
    return (n + 3) & ~std::size_t{3};
}
} // namespace

namespace AM_X11Desktop
{
// Returns 0 when the rate is unknown, which timerPeriodMs turns into its slowest rate. Without a
// window, or when no active CRTC holds its centre, the first one with a usable rate is taken.
std::int32_t refreshRate(xcb_connection_t* c, std::uint32_t window)
{
    if (!c || !randrPresent(c)) return 0;
    const xcb_window_t root = firstScreen(c)->root;
    xcb_randr_get_screen_resources_current_reply_t* res = xcb_randr_get_screen_resources_current_reply(
        c, xcb_randr_get_screen_resources_current(c, root), nullptr);
    if (!res) return 0;
    std::int32_t cx = 0;
    std::int32_t cy = 0;
    const bool haveCentre = window && centreOf(c, window, cx, cy);
    const xcb_randr_crtc_t* crtcs = xcb_randr_get_screen_resources_current_crtcs(res);
    const int numCrtcs = xcb_randr_get_screen_resources_current_crtcs_length(res);
    const xcb_randr_mode_info_t* modes = xcb_randr_get_screen_resources_current_modes(res);
    const int numModes = xcb_randr_get_screen_resources_current_modes_length(res);
    std::int32_t first = 0;
    std::int32_t chosen = 0;
    for (int i = 0; i < numCrtcs && !chosen; ++i)
    {
        xcb_randr_get_crtc_info_reply_t* info =
            xcb_randr_get_crtc_info_reply(c, xcb_randr_get_crtc_info(c, crtcs[i], res->config_timestamp), nullptr);
        if (!info) continue;
        std::int32_t rate = 0;
        // A CRTC without a mode is switched off and keeps rate 0. The rate is the pixel clock
        // divided by the pixels of a whole frame, blanking included: 148500000 / (2200 * 1125) =
        // 60. Adding 0.5 rounds, so 59.94 also gives 60. The product is formed as double because
        // two 16-bit totals can overflow an int.
        for (int m = 0; info->mode != XCB_NONE && m < numModes; ++m)
            if (modes[m].id == info->mode && modes[m].htotal && modes[m].vtotal)
                rate = static_cast<std::int32_t>((static_cast<double>(modes[m].dot_clock) /
                                                  (static_cast<double>(modes[m].htotal) * modes[m].vtotal)) +
                                                 0.5);
        const Rect area{info->x, info->y, info->width, info->height};
        if (rate > 0 && !first) first = rate;
        if (rate > 0 && haveCentre && contains(area, cx, cy)) chosen = rate;
        std::free(info);
    }
    // crtcs and modes point into this reply, so it can be freed only after the loop.
    std::free(res);
    return chosen ? chosen : first;
}

// The clamp keeps the division away from zero and the period above it: 0 gives 25 Hz and 40 ms, 60
// gives 16 ms, and 1000 is held at 360, which gives 2 ms.
std::int32_t timerPeriodMs(std::int32_t rateHz)
{
    const std::int32_t rate = rateHz <= 0 ? 25 : std::clamp(rateHz, 25, 360);
    return 1000 / rate;
}

// Entries vary in length, so they are walked from the start until the name is found. A blob that
// is cut short gives none, as does a name that is missing or has no integer value.
std::optional<std::int32_t> parseXSettingsInt(const std::vector<std::uint8_t>& blob, const char* name)
{
    // Byte order, three bytes of padding, serial, count; then the settings, each a type
    // byte, a pad byte, the name's length, the name padded to four bytes, the serial of
    // its last change and the value (an integer; a length-prefixed padded string; four
    // 16-bit colour channels).
    if (blob.size() < 12 || !name) return std::nullopt;
    const bool big = blob[0] != 0;
    const std::uint8_t* p = blob.data();
    const std::size_t size = blob.size();
    // The count comes from another client and is not relied on for bounds: the checks against size
    // end the walk if it promises more settings than the blob holds.
    const std::uint32_t count = read32(p + 8, big);
    const std::size_t wanted = std::strlen(name);
    std::size_t at = 12;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        if (at + 4 > size) return std::nullopt;
        const std::uint8_t type = p[at];
        const std::size_t nameLength = read16(p + at + 2, big);
        const std::size_t nameAt = at + 4;
        // The last 4 is the serial. "Net/DoubleClickTime" has 19 characters, padded to 20, so for
        // a setting at 12 the name starts at 16 and the value at 16 + 20 + 4 = 40.
        const std::size_t valueAt = nameAt + pad4(nameLength) + 4;
        if (valueAt > size) return std::nullopt;
        // The name in the blob has no terminator, so lengths are compared first; this also keeps a
        // shorter name from matching as a prefix.
        const bool match = nameLength == wanted && std::memcmp(p + nameAt, name, wanted) == 0;
        std::size_t next = 0;
        switch (type)
        {
        case 0:
            if (valueAt + 4 > size) return std::nullopt;
            if (match) return static_cast<std::int32_t>(read32(p + valueAt, big));
            next = valueAt + 4;
            break;
        case 1:
        {
            if (valueAt + 4 > size) return std::nullopt;
            const std::size_t length = read32(p + valueAt, big);
            // Checked before the padding is added, so that a huge length cannot wrap the sum where
            // std::size_t has 32 bits.
            if (length > size) return std::nullopt;
            next = valueAt + 4 + pad4(length);
            break;
        }
        case 2:
            next = valueAt + 8;
            break;
        // The length of an unknown type is unknown too, so the next setting cannot be found.
        default:
            return std::nullopt;
        }
        // Keeps at within the blob, which the check at the top of the loop builds on.
        if (next > size) return std::nullopt;
        at = next;
    }
    return std::nullopt;
}

// Looks up the owner of the settings selection and reads the settings from a property on its
// window. If the owner goes away between the two requests, the second fails and the default is
// returned.
std::int32_t doubleClickTimeMs(xcb_connection_t* c)
{
    if (!c) return kDefaultDoubleClickMs;
    const xcb_atom_t selection = atomNamed(c, "_XSETTINGS_S0", true);
    const xcb_atom_t property = atomNamed(c, "_XSETTINGS_SETTINGS", true);
    if (selection == XCB_ATOM_NONE || property == XCB_ATOM_NONE) return kDefaultDoubleClickMs;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const xcb_window_t manager = owner ? owner->owner : XCB_NONE;
    std::free(owner);
    if (manager == XCB_NONE) return kDefaultDoubleClickMs;
    // The length is counted in units of four bytes, so 65536 units allow up to 256 KiB. The
    // property's type is an atom of the same name as the property.
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, manager, property, property, 0, 1u << 16), nullptr);
    if (!r) return kDefaultDoubleClickMs;
    const auto* bytes = static_cast<const std::uint8_t*>(xcb_get_property_value(r));
    // Copied because the bytes belong to the reply, which is freed next.
    const std::vector<std::uint8_t> blob(bytes, bytes + xcb_get_property_value_length(r));
    std::free(r);
    const auto value = parseXSettingsInt(blob, "Net/DoubleClickTime");
    return value && *value > 0 ? *value : kDefaultDoubleClickMs;
}

// Needs a live connection; unlike refreshRate and doubleClickTimeMs it does not test for null.
Rect workArea(xcb_connection_t* c, std::uint32_t window)
{
    const xcb_screen_t* screen = firstScreen(c);
    Rect area{0, 0, screen->width_in_pixels, screen->height_in_pixels};
    std::int32_t cx = area.width / 2;
    std::int32_t cy = area.height / 2;
    // The result can be ignored: on failure the centre stays at the middle of the whole screen,
    // set just above.
    if (window) centreOf(c, window, cx, cy);
    if (randrPresent(c))
    {
        xcb_randr_get_monitors_reply_t* mons =
            xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, screen->root, 1), nullptr);
        if (mons)
        {
            bool found = false;
            for (auto it = xcb_randr_get_monitors_monitors_iterator(mons); it.rem; xcb_randr_monitor_info_next(&it))
            {
                const Rect m{it.data->x, it.data->y, it.data->width, it.data->height};
                // The first monitor that holds the centre ends the search. Until then each one
                // replaces the area, so if none holds it the last one listed remains.
                if (!found || contains(m, cx, cy))
                {
                    area = m;
                    if (contains(m, cx, cy)) found = true;
                }
                if (found) break;
            }
            std::free(mons);
        }
    }
    const xcb_atom_t workarea = atomNamed(c, "_NET_WORKAREA", true);
    if (workarea == XCB_ATOM_NONE) return area;
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, screen->root, workarea, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    // Four 32-bit values are needed: x, y, width and height of the first desktop's work area. A
    // missing or shorter property leaves the monitor's area as the result.
    if (r && r->format == 32 && xcb_get_property_value_length(r) >= 16)
    {
        const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r));
        // The work area can span several monitors, so it is cut to this one. A monitor of 1920 by
        // 1080 at 0, 0 and a work area of 3840 by 1048 at 0, 32 give 1920 by 1048 at 0, 32.
        const std::int32_t left = std::max(area.x, static_cast<std::int32_t>(v[0]));
        const std::int32_t top = std::max(area.y, static_cast<std::int32_t>(v[1]));
        const std::int32_t right = std::min(area.x + area.width, static_cast<std::int32_t>(v[0] + v[2]));
        const std::int32_t bottom = std::min(area.y + area.height, static_cast<std::int32_t>(v[1] + v[3]));
        // A work area on another monitor leaves this one as it is.
        if (right > left && bottom > top) area = Rect{left, top, right - left, bottom - top};
    }
    std::free(r);
    return area;
}
} // namespace AM_X11Desktop
