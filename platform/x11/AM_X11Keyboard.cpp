/*
 * Turns X keycodes into key symbols, virtual-key numbers and text with xkbcommon. Opening fetches
 * the server's keymap and builds one state object from it; each translation overwrites that state
 * with the modifiers and group of the event at hand, so no key depends on an earlier one. The
 * reverse search reads the keymap alone, and the mapping from symbol to number needs neither.
 */
#include "platform/x11/AM_X11Keyboard.h"

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include "ObjectLibrary/AM_STD_Log.h"

struct AM_X11Keyboard::Xkb
{
    // Made in the order context, keymap, state and released in reverse. open can return early with
    // only the first ones set, hence the null tests in the destructor.
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* state = nullptr;
    ~Xkb()
    {
        if (state) xkb_state_unref(state);
        if (keymap) xkb_keymap_unref(keymap);
        if (context) xkb_context_unref(context);
    }
};

std::unique_ptr<AM_X11Keyboard> AM_X11Keyboard::open(xcb_connection_t* connection)
{
    if (!connection) return nullptr;
    // This has to succeed before the other xkb_x11 calls, which use the XKB extension on the same
    // connection.
    if (!xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr))
    {
        AM_STD::logText("AM_X11Keyboard: the X server has no XKB; keys arrive without text");
        return nullptr;
    }
    auto xkb = std::make_unique<Xkb>();
    // No include paths from the environment: the keymap comes from the server alone.
    xkb->context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    if (!xkb->context) return nullptr;
    const std::int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
    if (device < 0) return nullptr;
    xkb->keymap = xkb_x11_keymap_new_from_device(xkb->context, connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!xkb->keymap) return nullptr;
    xkb->state = xkb_state_new(xkb->keymap);
    if (!xkb->state) return nullptr;
    std::unique_ptr<AM_X11Keyboard> self(new AM_X11Keyboard);
    self->xkb = std::move(xkb);
    return self;
}

// Defaulted here and not in the header, because Xkb is incomplete there and unique_ptr needs the
// whole type to delete it.
AM_X11Keyboard::~AM_X11Keyboard() = default;

AM_X11Keyboard::Key AM_X11Keyboard::translate(std::uint8_t keycode, std::uint16_t state)
{
    Key key;
    // The event's own state decides, so a key read late is read as it was typed. Bits
    // 13 and 14 of a core state carry the group.
    const xkb_mod_mask_t mods = state & 0xFFu;
    // Example: state 0x2001 gives modifiers 0x01 (Shift) and group 1. The group goes in as the
    // locked layout, and the zeros clear the latched and locked parts.
    const xkb_layout_index_t group = (state >> 13) & 3u;
    xkb_state_update_mask(xkb->state, mods, 0, 0, 0, 0, group);
    key.keysym = xkb_state_key_get_one_sym(xkb->state, keycode);
    key.virtualKey = AM_VirtualKeyOfKeysym(key.keysym);
    key.character = xkb_state_key_get_utf32(xkb->state, keycode);
    return key;
}

std::uint8_t AM_X11Keyboard::keycodeOf(std::uint32_t keysym) const
{
    const xkb_keycode_t lowest = xkb_keymap_min_keycode(xkb->keymap);
    const xkb_keycode_t highest = xkb_keymap_max_keycode(xkb->keymap);
    for (xkb_keycode_t code = lowest; code <= highest && code < 256; ++code)
    {
        // Only layout 0, level 0 is searched, so a symbol that needs Shift is not found. Codes
        // stop below 256 because the result is one byte.
        const xkb_keysym_t* syms = nullptr;
        const int n = xkb_keymap_key_get_syms_by_level(xkb->keymap, code, 0, 0, &syms);
        for (int i = 0; i < n; ++i)
            if (syms[i] == keysym) return static_cast<std::uint8_t>(code);
    }
    return 0;
}

std::int32_t AM_VirtualKeyOfKeysym(std::uint32_t sym)
{
    // Both letter cases give the capital's number: a and A are 65. The range tests rely on these
    // symbols being numbered without gaps; F12 gives 112 + 11 = 123.
    if (sym >= XKB_KEY_a && sym <= XKB_KEY_z) return static_cast<std::int32_t>('A' + (sym - XKB_KEY_a));
    if (sym >= XKB_KEY_A && sym <= XKB_KEY_Z) return static_cast<std::int32_t>('A' + (sym - XKB_KEY_A));
    if (sym >= XKB_KEY_0 && sym <= XKB_KEY_9) return static_cast<std::int32_t>('0' + (sym - XKB_KEY_0));
    if (sym >= XKB_KEY_F1 && sym <= XKB_KEY_F24) return static_cast<std::int32_t>(112 + (sym - XKB_KEY_F1));
    if (sym >= XKB_KEY_KP_0 && sym <= XKB_KEY_KP_9) return static_cast<std::int32_t>(96 + (sym - XKB_KEY_KP_0));
    struct Pair
    {
        std::uint32_t sym;
        std::int32_t key;
    };
    // Several symbols may share a number, as both Shift keys do. The keypad's cursor symbols,
    // which it gives while Num Lock is off, count as the plain cursor keys.
    static constexpr Pair table[] = {
        {XKB_KEY_BackSpace, 8},  {XKB_KEY_Tab, 9},         {XKB_KEY_ISO_Left_Tab, 9}, {XKB_KEY_Return, 13},
        {XKB_KEY_KP_Enter, 13},  {XKB_KEY_Shift_L, 16},    {XKB_KEY_Shift_R, 16},     {XKB_KEY_Control_L, 17},
        {XKB_KEY_Control_R, 17}, {XKB_KEY_Alt_L, 18},      {XKB_KEY_Alt_R, 18},       {XKB_KEY_Pause, 19},
        {XKB_KEY_Caps_Lock, 20}, {XKB_KEY_Escape, 27},     {XKB_KEY_space, 32},       {XKB_KEY_Prior, 33},
        {XKB_KEY_Next, 34},      {XKB_KEY_End, 35},        {XKB_KEY_Home, 36},        {XKB_KEY_Left, 37},
        {XKB_KEY_Up, 38},        {XKB_KEY_Right, 39},      {XKB_KEY_Down, 40},        {XKB_KEY_Insert, 45},
        {XKB_KEY_Delete, 46},    {XKB_KEY_KP_Delete, 46},  {XKB_KEY_Super_L, 91},     {XKB_KEY_Super_R, 92},
        {XKB_KEY_Menu, 93},      {XKB_KEY_KP_Multiply, 106}, {XKB_KEY_KP_Add, 107},   {XKB_KEY_KP_Subtract, 109},
        {XKB_KEY_KP_Decimal, 110}, {XKB_KEY_KP_Divide, 111}, {XKB_KEY_Num_Lock, 144},  {XKB_KEY_Scroll_Lock, 145},
        {XKB_KEY_KP_Home, 36},   {XKB_KEY_KP_End, 35},     {XKB_KEY_KP_Left, 37},     {XKB_KEY_KP_Up, 38},
        {XKB_KEY_KP_Right, 39},  {XKB_KEY_KP_Down, 40},    {XKB_KEY_KP_Prior, 33},    {XKB_KEY_KP_Next, 34},
        {XKB_KEY_KP_Insert, 45},
    };
    for (const Pair& p : table)
        if (p.sym == sym) return p.key;
    return 0;
}
