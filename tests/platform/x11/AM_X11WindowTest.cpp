/*
 * Checks the X11 side of the editor's windowing: key translation, desktop settings and the child
 * window's events. The key and timer tables and the settings parser run on plain values, while the
 * other tests use one virtual X server for the whole file. Where two programs are involved, each
 * gets its own connection, and a sync on one makes its requests visible before the other looks.
 * Window tests send synthetic input, pump until the recorder holds the expected number of events
 * and then compare the whole list of strings. Root window properties outlive a connection, so the
 * tests that set them delete them again.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include "platform/x11/AM_X11Desktop.h"
#include "platform/x11/AM_X11Keyboard.h"
#include "platform/x11/AM_X11Window.h"
#include "platform/x11/AM_XcbConnection.h"
#include "support/XvfbServer.h"

namespace
{
XvfbServer& x11WindowXvfb()
{
    static XvfbServer s;
    return s;
}

struct Recorder : AM_X11WindowClient
{
    std::vector<std::string> events;
    std::int32_t paintedArea = 0;
    // Adds up the painted rectangles, because an exposure may come in several pieces. Full
    // coverage of the fixture's window is 320 * 200 = 64000.
    void windowPaint(std::int32_t, std::int32_t, std::int32_t w, std::int32_t h) override { paintedArea += w * h; }
    void windowButton(bool down, std::int32_t button, float x, float y, std::uint32_t mods) override
    {
        // Coordinates are cut to whole pixels to keep the expected strings exact.
        events.push_back((down ? "down " : "up ") + std::to_string(button) + " at " + std::to_string(int(x)) + "," +
                         std::to_string(int(y)) + " mods " + std::to_string(mods));
    }
    // Movement is left out of the record, so pointer motion cannot disturb the event counts that
    // the tests wait for.
    void windowMotion(float, float, std::uint32_t, bool) override {}
    void windowWheel(bool horizontal, std::int32_t delta, float, float, std::uint32_t mods) override
    {
        events.push_back(std::string(horizontal ? "hwheel " : "wheel ") + std::to_string(delta) + " mods " +
                         std::to_string(mods));
    }
    void windowKey(bool down, std::int32_t vk, std::uint32_t ch, std::uint32_t mods) override
    {
        events.push_back(std::string(down ? "key " : "keyup ") + std::to_string(vk) + " char " + std::to_string(ch) +
                         " mods " + std::to_string(mods));
    }
    void windowColourProfileChanged() override { events.push_back("colour profile"); }
};

// Pumps until the recorder holds `count` events or a second passed.
void pumpFor(AM_X11Window& w, Recorder& r, std::size_t count)
{
    // Returns quietly on a timeout; the caller's comparison of the list then shows what is
    // missing. Events beyond the count are not waited for.
    for (int i = 0; i < 100 && r.events.size() < count; ++i)
        w.waitAndPump(10);
}

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    // The 0 asks the server to create the name if it is new, so an atom nobody has used yet can
    // still be set as a property. Without a reply the result is 0, and free accepts the null
    // pointer.
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : 0;
    std::free(r);
    return a;
}

void put32(std::vector<std::uint8_t>& b, std::uint32_t v, bool big)
{
    // 275 is 0x113: little-endian it becomes 13 01 00 00, big-endian 00 00 01 13.
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(big ? v >> (24 - 8 * i) : v >> (8 * i)));
}

// Writes the head that every setting shares: type, a filler byte, the name's length in 16 bits,
// the name padded to four bytes, and a serial. The value is left to the caller.
void putName(std::vector<std::uint8_t>& b, std::uint8_t type, const std::string& name, bool big)
{
    b.push_back(type);
    b.push_back(0);
    const auto n = static_cast<std::uint16_t>(name.size());
    if (big)
    {
        b.push_back(static_cast<std::uint8_t>(n >> 8));
        b.push_back(static_cast<std::uint8_t>(n));
    }
    else
    {
        b.push_back(static_cast<std::uint8_t>(n));
        b.push_back(static_cast<std::uint8_t>(n >> 8));
    }
    b.insert(b.end(), name.begin(), name.end());
    // Pads by the size of the whole blob, which works because each setting starts on a multiple of
    // four. After the 12-byte header, "Net/ThemeName" ends at 12 + 4 + 13 = 29 and is filled up to
    // 32.
    while (b.size() % 4)
        b.push_back(0);
    put32(b, 7, big); // serial of the last change
}

// A settings blob with a string, a colour and then the double-click time.
std::vector<std::uint8_t> settingsBlob(bool big, std::int32_t doubleClick)
{
    // The first byte names the byte order of all numbers that follow, 1 for big-endian; three
    // filler bytes complete the word.
    std::vector<std::uint8_t> b{static_cast<std::uint8_t>(big ? 1 : 0), 0, 0, 0};
    put32(b, 1, big);
    // The number of settings that follow; it must match the putName calls below.
    put32(b, 3, big);
    putName(b, 1, "Net/ThemeName", big);
    // A string value is its length without padding, then the bytes filled up to a multiple of
    // four: 5 characters take 8 bytes.
    put32(b, 5, big);
    b.insert(b.end(), {'A', 'd', 'w', 'a', 'i', 0, 0, 0});
    putName(b, 2, "Gtk/Colour", big);
    // A colour is four 16-bit channels without a length in front, so a parser has to know its size
    // from the type.
    b.insert(b.end(), 8, 0x11);
    // Placed last on purpose: finding it means stepping over both other kinds correctly, and any
    // shortened blob lacks at least part of its value.
    putName(b, 0, "Net/DoubleClickTime", big);
    put32(b, static_cast<std::uint32_t>(doubleClick), big);
    return b;
}
} // namespace

// Letters give the code of their capital whichever case the symbol has, left and right modifiers
// share one code, and a keypad arrow equals the plain arrow. Symbols without a virtual key, such
// as an umlaut or a dead accent, give 0.
TEST(X11Keys, KeySymbolsBecomeVirtualKeys)
{
    const struct
    {
        std::uint32_t keysym;
        std::int32_t virtualKey;
    } table[] = {
        {XKB_KEY_a, 'A'},           {XKB_KEY_Z, 'Z'},      {XKB_KEY_7, '7'},        {XKB_KEY_BackSpace, 8},
        {XKB_KEY_Tab, 9},           {XKB_KEY_Return, 13},  {XKB_KEY_KP_Enter, 13},  {XKB_KEY_Escape, 27},
        {XKB_KEY_space, 32},        {XKB_KEY_Prior, 33},   {XKB_KEY_Next, 34},      {XKB_KEY_End, 35},
        {XKB_KEY_Home, 36},         {XKB_KEY_Left, 37},    {XKB_KEY_Up, 38},        {XKB_KEY_Right, 39},
        {XKB_KEY_Down, 40},         {XKB_KEY_Insert, 45},  {XKB_KEY_Delete, 46},    {XKB_KEY_F1, 112},
        {XKB_KEY_F12, 123},         {XKB_KEY_F24, 135},    {XKB_KEY_KP_0, 96},      {XKB_KEY_KP_9, 105},
        {XKB_KEY_Shift_R, 16},      {XKB_KEY_Control_L, 17}, {XKB_KEY_Alt_L, 18},   {XKB_KEY_KP_Left, 37},
        {XKB_KEY_adiaeresis, 0},    {XKB_KEY_dead_acute, 0}, {0, 0},
    };
    for (const auto& row : table)
        EXPECT_EQ(AM_VirtualKeyOfKeysym(row.keysym), row.virtualKey) << std::hex << row.keysym;
}

TEST(X11Desktop, TimerPeriodFollowsTheRefreshRate)
{
    // The period is 1000 / hz rounded down, so 144 Hz gives 6, and 360 Hz gives 2. It is capped at
    // 40 ms: 10 Hz would be 100 but gives 40, as do zero and negative rates.
    const struct
    {
        std::int32_t hz;
        std::int32_t ms;
    } table[] = {{25, 40}, {30, 33}, {60, 16}, {144, 6}, {360, 2}, {500, 2}, {10, 40}, {0, 40}, {-3, 40}};
    for (const auto& row : table)
        EXPECT_EQ(AM_X11Desktop::timerPeriodMs(row.hz), row.ms) << row.hz << " Hz";
}

TEST(X11Desktop, XSettingsIntegerIsFoundPastOtherKinds)
{
    for (const bool big : {false, true})
    {
        const auto blob = settingsBlob(big, 250);
        EXPECT_EQ(AM_X11Desktop::parseXSettingsInt(blob, "Net/DoubleClickTime"), 250) << big;
        EXPECT_FALSE(AM_X11Desktop::parseXSettingsInt(blob, "Net/DoubleClick")) << "a prefix is another name";
        EXPECT_FALSE(AM_X11Desktop::parseXSettingsInt(blob, "Net/ThemeName")) << "a string is no integer";
        // Every cut through the blob is refused without reading past it.
        for (std::size_t size = 0; size < blob.size(); ++size)
            EXPECT_FALSE(AM_X11Desktop::parseXSettingsInt({blob.begin(), blob.begin() + long(size)},
                                                          "Net/DoubleClickTime"))
                << size;
    }
    auto wrongType = settingsBlob(false, 250);
    // Byte 12 is the type of the first setting, right after the 12-byte header. With an unknown
    // type the size of its value is unknown too, so the settings behind it cannot be reached and
    // the lookup gives nothing.
    wrongType[12] = 9;
    EXPECT_FALSE(AM_X11Desktop::parseXSettingsInt(wrongType, "Net/DoubleClickTime"));
}

TEST(X11Desktop, DoubleClickTimeComesFromTheSettingsManager)
{
    SARVO_REQUIRE_XVFB(x11WindowXvfb());
    std::string error;
    auto editor = AM_XcbConnection::open(x11WindowXvfb().displayName().c_str(), error);
    ASSERT_TRUE(editor) << error;
    // 400 is the answer whenever no manager owns the settings selection.
    EXPECT_EQ(AM_X11Desktop::doubleClickTimeMs(editor->raw()), 400) << "no manager";

    // A second client plays the desktop's settings manager.
    auto desktop = AM_XcbConnection::open(x11WindowXvfb().displayName().c_str(), error);
    ASSERT_TRUE(desktop) << error;
    xcb_connection_t* d = desktop->raw();
    const std::uint32_t managerWindow = desktop->createWindow(0, 1, 1);
    const auto blob = settingsBlob(false, 275);
    const xcb_atom_t settings = atom(d, "_XSETTINGS_SETTINGS");
    // Stored before the selection is taken, so whoever finds the owner also finds its settings.
    xcb_change_property(d, XCB_PROP_MODE_REPLACE, managerWindow, settings, settings, 8,
                        static_cast<std::uint32_t>(blob.size()), blob.data());
    // Owning this selection is what marks the window as the settings manager of screen 0.
    xcb_set_selection_owner(d, managerWindow, atom(d, "_XSETTINGS_S0"), XCB_CURRENT_TIME);
    // The two connections are not ordered against each other; without this round trip the editor
    // could ask before the server knows the manager.
    desktop->sync();
    EXPECT_EQ(AM_X11Desktop::doubleClickTimeMs(editor->raw()), 275);
    // The server gives up a selection when its owner window is destroyed, so the next query finds
    // no manager.
    desktop->destroyWindow(managerWindow);
    desktop->sync();
    EXPECT_EQ(AM_X11Desktop::doubleClickTimeMs(editor->raw()), 400) << "the manager went";
}

TEST(X11Desktop, WorkAreaIsTheMonitorWithinTheWindowManagersArea)
{
    SARVO_REQUIRE_XVFB(x11WindowXvfb());
    std::string error;
    auto x = AM_XcbConnection::open(x11WindowXvfb().displayName().c_str(), error);
    ASSERT_TRUE(x) << error;
    xcb_connection_t* c = x->raw();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t workarea = atom(c, "_NET_WORKAREA");
    // Removes any area set earlier on the shared server, so the first query sees the bare monitor.
    xcb_delete_property(c, root, workarea);
    x->sync();
    AM_X11Desktop::Rect a = AM_X11Desktop::workArea(c, 0);
    EXPECT_EQ(a.x, 0);
    EXPECT_EQ(a.width, 1920);
    EXPECT_EQ(a.height, 1080);

    // A panel of 40 pixels at the top and the desktop reaching past the screen's edge.
    const std::uint32_t area[] = {0, 40, 2400, 1040};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, workarea, XCB_ATOM_CARDINAL, 32, 4, area);
    x->sync();
    a = AM_X11Desktop::workArea(c, 0);
    EXPECT_EQ(a.y, 40);
    EXPECT_EQ(a.width, 1920);
    EXPECT_EQ(a.height, 1040);
    // The property would otherwise stay on the root window for later tests on this server.
    xcb_delete_property(c, root, workarea);
    x->sync();
}

TEST(X11Desktop, RefreshRateOfTheServersMonitor)
{
    SARVO_REQUIRE_XVFB(x11WindowXvfb());
    std::string error;
    auto x = AM_XcbConnection::open(x11WindowXvfb().displayName().c_str(), error);
    ASSERT_TRUE(x) << error;
    const std::int32_t rate = AM_X11Desktop::refreshRate(x->raw(), 0);
    // The virtual server's mode has a rate of its own or none; the timer copes with both.
    EXPECT_GE(rate, 0);
    const std::int32_t period = AM_X11Desktop::timerPeriodMs(rate);
    EXPECT_GE(period, 2);
    EXPECT_LE(period, 40);
}

// Sets up an embedded editor as a host would: one connection owns the parent, a second one owns
// the child window under test, and the recorder is its client. Each test starts after the first
// full paint and with a recorder of its own.
class X11WindowEvents : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SARVO_REQUIRE_XVFB(x11WindowXvfb());
        std::string error;
        host = AM_XcbConnection::open(x11WindowXvfb().displayName().c_str(), error);
        ASSERT_TRUE(host) << error;
        parent = host->createWindow(0, 400, 300);
        editor = AM_XcbConnection::open(x11WindowXvfb().displayName().c_str(), error);
        ASSERT_TRUE(editor) << error;
        window = AM_X11Window::create(*editor, parent, 320, 200, recorder, error);
        ASSERT_TRUE(window) << error;
        // Waits for the first exposure to be painted in full, for about a second at most.
        // Otherwise a test that resets paintedArea could still count pieces of it.
        for (int i = 0; i < 100 && recorder.paintedArea < 320 * 200; ++i)
            window->waitAndPump(10);
    }
    void TearDown() override
    {
        // The child goes first, because destroying the parent makes the server destroy its
        // children as well.
        window.reset();
        // The host is null when SetUp ended before it could connect; TearDown runs even then.
        if (host) host->destroyWindow(parent);
    }
    std::unique_ptr<AM_XcbConnection> host;
    std::unique_ptr<AM_XcbConnection> editor;
    std::uint32_t parent = 0;
    Recorder recorder;
    std::unique_ptr<AM_X11Window> window;
};

TEST_F(X11WindowEvents, MappedChildIsExposedWhole)
{
    EXPECT_EQ(recorder.paintedArea, 320 * 200);
    EXPECT_EQ(window->width(), 320);
    xcb_connection_t* c = host->raw();
    // Asked over the host's connection: window ids hold for the whole server, so the host can
    // inspect the editor's window.
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window->id()), nullptr);
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->parent, parent);
    std::free(tree);
    // The embedding information a host's socket reads: version 0, mapped.
    const xcb_atom_t info = atom(c, "_XEMBED_INFO");
    xcb_get_property_reply_t* p = xcb_get_property_reply(c, xcb_get_property(c, 0, window->id(), info, info, 0, 2), nullptr);
    ASSERT_TRUE(p);
    ASSERT_EQ(xcb_get_property_value_length(p), 8);
    EXPECT_EQ(static_cast<const std::uint32_t*>(xcb_get_property_value(p))[1], 1u);
    std::free(p);
}

TEST_F(X11WindowEvents, ButtonsWheelsAndModifiers)
{
    const std::uint16_t shift = XCB_MOD_MASK_SHIFT;
    const std::uint16_t controlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
    window->sendButton(true, 1, 10, 20, 0);
    // In X the state of an event describes the moment before it, so the release of button 1 still
    // carries that button's mask. The left button has no bit in the editor's modifiers, hence mods
    // 0.
    window->sendButton(false, 1, 11, 21, XCB_BUTTON_MASK_1);
    window->sendButton(true, 3, 5, 6, shift);
    window->sendButton(true, 4, 0, 0, 0);
    window->sendButton(false, 4, 0, 0, 0); // a wheel release carries nothing
    // Control is 4 and Alt is 8, which makes mods 12. Button 5 is a wheel step down and becomes
    // -120.
    window->sendButton(true, 5, 0, 0, controlAlt);
    window->sendButton(true, 6, 0, 0, 0);
    // A held right button turns into modifier bit 2, on a horizontal wheel step too.
    window->sendButton(true, 7, 0, 0, XCB_BUTTON_MASK_3);
    // Eight events were sent, but the wheel's release is swallowed, so seven are due.
    pumpFor(*window, recorder, 7);
    const std::vector<std::string> expected = {
        "down 1 at 10,20 mods 0", "up 1 at 11,21 mods 0", "down 3 at 5,6 mods 1", "wheel 120 mods 0",
        "wheel -120 mods 12",     "hwheel -120 mods 0",   "hwheel 120 mods 2",
    };
    EXPECT_EQ(recorder.events, expected);
}

// A second button pressed while the first is held is no press of its own; the first
// button's press and both releases arrive.
TEST_F(X11WindowEvents, ASecondButtonDuringAPressIsNoPress)
{
    window->sendButton(true, 1, 10, 20, 0);
    window->sendButton(true, 3, 12, 22, XCB_BUTTON_MASK_1);
    window->sendButton(true, 2, 12, 22, XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_3);
    // The state still names button 3 as held, as it was just before its release; that gives "up 3"
    // its mods 2.
    window->sendButton(false, 3, 12, 22, XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_3);
    window->sendButton(false, 1, 12, 22, XCB_BUTTON_MASK_1);
    // The release of button 2 is never sent, yet this counts as a press, since its state shows no
    // button held.
    window->sendButton(true, 3, 30, 40, 0);
    pumpFor(*window, recorder, 4);
    const std::vector<std::string> expected = {"down 1 at 10,20 mods 0", "up 3 at 12,22 mods 2",
                                               "up 1 at 12,22 mods 0", "down 3 at 30,40 mods 0"};
    EXPECT_EQ(recorder.events, expected);
}

// While its input is held (a menu's loop runs inside the press that opened it) the window
// still paints, and its buttons wait: the first pump after the hold hands them out in their
// order, so the press that opened the menu still ends.
TEST_F(X11WindowEvents, HeldInputWaitsInOrderWhileTheWindowPaints)
{
    window->holdInput(true);
    window->sendButton(true, 1, 10, 20, 0);
    window->sendButton(false, 1, 10, 20, XCB_BUTTON_MASK_1);
    recorder.paintedArea = 0;
    // Asks for an exposure; a width and height of 0 stand for the rest of the window, so the whole
    // of it has to be painted again.
    xcb_clear_area(editor->raw(), 1, window->id(), 0, 0, 0, 0);
    for (int i = 0; i < 200 && recorder.paintedArea < 320 * 200; ++i)
        window->waitAndPump(10);
    EXPECT_EQ(recorder.paintedArea, 320 * 200);
    EXPECT_EQ(window->heldEventCount(), 2u);
    EXPECT_TRUE(recorder.events.empty());
    window->holdInput(false);
    EXPECT_TRUE(window->pump());
    EXPECT_EQ(window->heldEventCount(), 0u);
    const std::vector<std::string> expected = {"down 1 at 10,20 mods 0", "up 1 at 10,20 mods 0"};
    EXPECT_EQ(recorder.events, expected);
}

// A dialog's loop holds the input as a menu's does, but when it ends only the releases of
// the buttons and keys pressed before it come out, in their order: the press that opened
// the dialog ends, and the presses, movements and keys made while the dialog ran are
// dropped. Input after the hold arrives as usual.
TEST_F(X11WindowEvents, ModallyHeldInputHandsOutOnlyTheReleasesOfEarlierPresses)
{
    // Keycodes depend on the server's keyboard map, so they are looked up; 0 would mean that no
    // key gives this symbol.
    const std::uint8_t a = window->keycodeOf(XKB_KEY_a);
    const std::uint8_t z = window->keycodeOf(XKB_KEY_z);
    ASSERT_NE(a, 0);
    ASSERT_NE(z, 0);
    window->sendButton(true, 1, 10, 20, 0);
    window->sendKey(true, a, 0);
    // Both presses must reach the client before the hold begins, because the releases handed out
    // afterwards are matched against them.
    pumpFor(*window, recorder, 2);
    ASSERT_EQ(recorder.events.size(), 2u);
    recorder.events.clear();

    window->holdInputModally(true);
    window->sendMotion(12, 22, XCB_BUTTON_MASK_1);
    window->sendButton(false, 1, 12, 22, XCB_BUTTON_MASK_1);
    window->sendButton(true, 3, 40, 40, 0);
    window->sendButton(false, 3, 40, 40, XCB_BUTTON_MASK_3);
    window->sendKey(true, z, 0);
    window->sendKey(false, z, 0);
    window->sendKey(false, a, 0);
    window->sendButton(false, 1, 12, 22, 0); // nothing is down any more: no second release
    // Only the five releases are kept (the rest would be dropped at the end anyway); the last
    // event sent is one of them, so all have arrived once five are held.
    for (int i = 0; i < 200 && window->heldEventCount() < 5; ++i)
        window->waitAndPump(10);
    ASSERT_EQ(window->heldEventCount(), 5u);
    EXPECT_TRUE(recorder.events.empty());
    window->holdInputModally(false);
    EXPECT_TRUE(window->pump());
    EXPECT_EQ(window->heldEventCount(), 0u);
    // Of the five releases held, those of button 3 and z belong to presses made during the hold
    // and are dropped. The second release of button 1 goes as well, since the first one already
    // ended that press. Button 1 and a remain, in the order they were sent.
    const std::vector<std::string> afterTheHold = {"up 1 at 12,22 mods 0", "keyup 65 char 97 mods 0"};
    EXPECT_EQ(recorder.events, afterTheHold);

    window->sendButton(true, 3, 5, 6, 0);
    window->sendKey(true, z, 0);
    // The recorder was not cleared after the hold, so the count includes the two releases already
    // there.
    pumpFor(*window, recorder, 4);
    const std::vector<std::string> expected = {"up 1 at 12,22 mods 0", "keyup 65 char 97 mods 0",
                                               "down 3 at 5,6 mods 0", "key 90 char 122 mods 0"};
    EXPECT_EQ(recorder.events, expected);
}

TEST_F(X11WindowEvents, KeysArriveAsVirtualKeysAndText)
{
    const std::uint8_t a = window->keycodeOf(XKB_KEY_a);
    const std::uint8_t backspace = window->keycodeOf(XKB_KEY_BackSpace);
    const std::uint8_t f5 = window->keycodeOf(XKB_KEY_F5);
    const std::uint8_t left = window->keycodeOf(XKB_KEY_Left);
    ASSERT_NE(a, 0);
    ASSERT_NE(backspace, 0);
    ASSERT_NE(f5, 0);
    ASSERT_NE(left, 0);
    window->sendKey(true, a, 0);
    // Shift changes the character from 97 to 65, but the virtual key stays 65 for both.
    window->sendKey(true, a, XCB_MOD_MASK_SHIFT);
    window->sendKey(false, a, 0);
    // Backspace carries its control character 8 as text, even with Alt held; F5 and the arrow have
    // no text and give char 0.
    window->sendKey(true, backspace, XCB_MOD_MASK_1);
    window->sendKey(true, f5, 0);
    window->sendKey(true, left, XCB_MOD_MASK_CONTROL);
    pumpFor(*window, recorder, 6);
    const std::vector<std::string> expected = {
        "key 65 char 97 mods 0", "key 65 char 65 mods 1", "keyup 65 char 97 mods 0",
        "key 8 char 8 mods 8",   "key 116 char 0 mods 0", "key 37 char 0 mods 4",
    };
    EXPECT_EQ(recorder.events, expected);
}

// A drawn cursor keeps its colours and its translucency: the server shows it as the
// premultiplied image of the straight-alpha pixels.
TEST_F(X11WindowEvents, DrawnCursorsShowInFullColour)
{
    constexpr std::int32_t kSize = 16;
    std::vector<std::uint32_t> pixels(kSize * kSize, 0x00000000u);
    pixels[0] = 0xFFFF0000u;           // opaque red at the hot spot
    pixels[1] = 0x80FFFFFFu;           // half-transparent white
    pixels[kSize + 1] = 0xFF2080C0u;   // an opaque blue-green
    ASSERT_TRUE(window->setArgbCursor(pixels.data(), kSize, 0, 0));
    std::int32_t ox = 0;
    std::int32_t oy = 0;
    ASSERT_TRUE(window->originOnScreen(ox, oy));
    // XFixes reports the cursor now on display, so the pointer has to be over the window for the
    // drawn one to be returned.
    window->warpPointer(ox + 30, oy + 40);
    // Makes the server handle the cursor and the warp before the host's connection asks for the
    // image.
    editor->sync();

    xcb_connection_t* c = host->raw();
    // XFixes expects a client to state its version before other requests; the answer itself is not
    // needed.
    std::free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
    xcb_xfixes_get_cursor_image_reply_t* image =
        xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, kSize);
    EXPECT_EQ(image->height, kSize);
    const std::uint32_t* shown = xcb_xfixes_get_cursor_image_cursor_image(image);
    EXPECT_EQ(shown[0], 0xFFFF0000u);
    // Each white channel becomes 255 * 128 / 255 = 128, which is 0x80, the same as the alpha.
    EXPECT_EQ(shown[1], 0x80808080u) << "white at half alpha, premultiplied";
    EXPECT_EQ(shown[kSize + 1], 0xFF2080C0u);
    EXPECT_EQ(shown[2], 0u);
    // The shown pixels point into this reply, so it is freed after the last comparison.
    std::free(image);
    EXPECT_TRUE(window->pump()) << "no X error from the cursor requests";
}

TEST_F(X11WindowEvents, CursorsHideAndWarp)
{
    // Missing pixels are refused by the return value, and the window can still take a proper
    // cursor afterwards.
    EXPECT_FALSE(window->setArgbCursor(nullptr, 16, 0, 0));
    std::vector<std::uint32_t> arrow(16 * 16, 0);
    for (int i = 0; i < 16; ++i)
        arrow[static_cast<std::size_t>(i) * 16 + i] = 0xFF000000u;
    EXPECT_TRUE(window->setArgbCursor(arrow.data(), 16, 0, 0));
    window->setPointerHidden(true);
    EXPECT_TRUE(window->isPointerHidden());
    std::int32_t ox = 0;
    std::int32_t oy = 0;
    ASSERT_TRUE(window->originOnScreen(ox, oy));
    // Done while the pointer is hidden, to show that hiding does not stop it from being moved or
    // read. Positions are in screen pixels, hence the window's origin is added.
    window->warpPointer(ox + 50, oy + 60);
    editor->sync();
    std::int32_t px = 0;
    std::int32_t py = 0;
    ASSERT_TRUE(window->pointerPosition(px, py));
    EXPECT_EQ(px, ox + 50);
    EXPECT_EQ(py, oy + 60);
    window->setPointerHidden(false);
    EXPECT_FALSE(window->isPointerHidden());
    EXPECT_TRUE(window->pump()) << "no X error from any cursor request";
}

// The desktop sets, replaces or removes the screen's colour profile on the root window;
// other root properties change all the time and say nothing about it.
TEST_F(X11WindowEvents, TheScreensColourProfileChangesReachTheClient)
{
    xcb_connection_t* c = host->raw();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t profile = atom(c, "_ICC_PROFILE");
    const xcb_atom_t other = atom(c, "_SARVO_TEST_ROOT_NOISE");
    const std::uint8_t bytes[] = {1, 2, 3, 4};
    // Changes to the other property are placed before, between and after the profile's two, so
    // reacting to any of them would lengthen the list.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, other, XCB_ATOM_CARDINAL, 8, 4, bytes);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, profile, XCB_ATOM_CARDINAL, 8, 4, bytes);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, other, XCB_ATOM_CARDINAL, 8, 2, bytes);
    xcb_delete_property(c, root, profile);
    xcb_delete_property(c, root, other);
    xcb_flush(c);
    pumpFor(*window, recorder, 2);
    // The two expected events end the first wait at once; these extra rounds, up to 50 ms, give a
    // surplus event time to arrive and fail the comparison.
    for (int i = 0; i < 5; ++i) window->waitAndPump(10);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"colour profile", "colour profile"}));
}
