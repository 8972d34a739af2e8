/*
 * Checks the editor's input, timer, cursor, painting and text-entry code at two levels. The plain
 * tests call the view manager directly with no display and compare results against tables. The
 * tests on the EditorWindowUnderX fixture open a real window, send it events, pump until they
 * arrive and read the result back from the X server. In both, RecordingViewMan stands where the
 * controls would receive input and turns the calls into text lines, so the order of events is
 * compared along with their content. Two X connections are in play, so the tests sync the editor's
 * one before the other looks at the screen.
 */
#include "AM_View/Window/AM_EditorWindow.h"
#include "AM_View/control/AM_Modifiers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include "AM_View/control/AM_LayoutClient.h"
#include "AM_View/Window/AM_AGG_ViewMan.h"
#include "AM_View/Window/AM_RendererChoice.h"
#include "ObjectLibrary/AM_PreferencesView.h"
#include "AM_View/Software/AM_AGG_Context.h"
#include "platform/AM_Cursor.h"
#include "platform/x11/AM_XcbConnection.h"
#include "tests/support/XvfbServer.h"

namespace
{
// The server object is built on the first call and shared by the tests after that, so tests that
// need no display do not create it.
XvfbServer& editorWindowXvfb()
{
    static XvfbServer s;
    return s;
}

// A software editor that writes down the input reaching the controls.
class RecordingViewMan : public AM_AGG_ViewMan
{
public:
    // The connection may be null: the tests that open no window pass nullptr and still drive
    // wheel, key, timer and click handling.
    explicit RecordingViewMan(AM_XcbConnection* display) : AM_AGG_ViewMan(nullptr, nullptr, display, 0) {}
    // One line per call in order of arrival, with the modifiers as a plain number: 1 is Shift, 4
    // Control, 8 Alt, and 2 stands for the right button.
    std::vector<std::string> input;
    void handleMouseWheel(float, float, std::uint32_t mods, float amount) override
    {
        input.push_back("wheel " + std::to_string(int(amount)) + " mods " + std::to_string(mods));
    }
    // A vertical wheel turn that Control makes sideways arrives here and not in handleMouseWheel,
    // so the "wheel" or "scroll" at the front of a line shows which way the view manager chose.
    void handleScroll(float, float, std::uint32_t mods, float h, float v) override
    {
        input.push_back("scroll " + std::to_string(int(h)) + "," + std::to_string(int(v)) + " mods " +
                        std::to_string(mods));
    }
    // Code 0 is written down too but answered with false, so the key test can tell from
    // windowKey's result whether a code was carried.
    bool handleKeyEvent(std::int32_t code, std::uint32_t mods, const char*) override
    {
        input.push_back("key " + std::to_string(code) + " mods " + std::to_string(mods));
        return code != 0;
    }
    // Claims the press. Like the other pointer overrides it does not call the base class, so the
    // base's own drag work does not run unless a test calls it by its qualified name.
    bool handleMouseDown(const vec2& p, std::uint32_t mods) override
    {
        input.push_back("down " + point(p) + " mods " + std::to_string(mods));
        return true;
    }
    void handleDoubleClick(const vec2& p, std::uint32_t mods) override
    {
        input.push_back("double " + point(p) + " mods " + std::to_string(mods));
    }
    void handleMouseUp(const vec2& p) override { input.push_back("up " + point(p)); }
    void handleMouseDrag(const vec2& p) override { input.push_back("drag " + point(p)); }
    void handleMouseHover(const vec2& p) override { input.push_back("hover " + point(p)); }
    // Casting to int drops fractions, which keeps the expected strings free of decimals; the tests
    // use whole coordinates.
    static std::string point(const vec2& p) { return std::to_string(int(p.x)) + "," + std::to_string(int(p.y)); }
};

// The scene the tests draw: opaque panes, a gradient of rectangles and a translucent one.
void drawScene(AM_Context& c, float width, float height)
{
    // An opaque background over the whole area comes first, so no pixel keeps what the buffer held
    // before and two renders can be compared in full.
    c.setColourRGBA32(0x202830FFu);
    c.fillRect({0.0f, 0.0f, width, height});
    for (int i = 0; i < 8; ++i)
    {
        // Red climbs from 0 to 0.875 while blue falls from 1 to 0.125, so neighbouring panes
        // differ and a shifted or swapped channel would show up in the comparison.
        c.setColourRGBAf(i / 8.0f, 0.5f, 1.0f - i / 8.0f, 1.0f);
        c.fillRect({10.0f + 30.0f * i, 20.0f, 25.0f, 60.0f});
    }
    // Drawn last because it has to blend: it covers x 40 to 240 and y 50 to 120, lying over the
    // lower part of the panes, which end at y 80, and over bare background below them.
    c.setColourRGBAf(1.0f, 1.0f, 1.0f, 0.5f);
    c.fillRect({40.0f, 50.0f, 200.0f, 70.0f});
}
} // namespace

// A notch is 120 units and one call gives at most three. 600 therefore gives 3 and leaves 240, and
// a further 1 makes 241, which gives 2 and leaves 1. The sign is kept on both sides: -500 gives -3
// and leaves -140, then 20 brings it to -120, one more notch down.
TEST(EditorWheel, NotchesAccumulate)
{
    const struct
    {
        std::vector<std::int32_t> deltas;
        // The result of each call, one entry per delta, zeros included.
        std::vector<std::int32_t> notches;
        // What the accumulator still holds after the last delta; it may be negative, as after 119,
        // 1, -1, where the notch is spent before the step back.
        std::int32_t left;
    } table[] = {
        {{60, 60}, {0, 1}, 0},
        {{600}, {3}, 240},
        {{-250}, {-2}, -10},
        {{119, 1, -1}, {0, 1, 0}, -1},
        {{-120, 240}, {-1, 2}, 0},
        {{-500, 20}, {-3, -1}, 0},
        {{0}, {0}, 0},
        {{600, 1}, {3, 2}, 1},
    };
    for (const auto& row : table)
    {
        std::int32_t accumulator = 0;
        std::vector<std::int32_t> got;
        // The accumulator goes in by reference and carries the remainder from one delta to the
        // next, so the deltas of a row must run in order.
        for (const std::int32_t d : row.deltas)
            got.push_back(AM_Win_ViewMan::accumulateWheelNotches(accumulator, d));
        EXPECT_EQ(got, row.notches) << row.deltas.front();
        EXPECT_EQ(accumulator, row.left) << row.deltas.front();
    }
}

TEST(EditorWheel, DirectionFollowsNaturalScrollingAndModifiers)
{
    const struct
    {
        const char* natural; // nullptr: no preference
        bool horizontal;
        std::uint32_t mods;
        const char* expected;
        // These two defaults apply to the rows that leave them out, so a row spells out a wheel
        // mode or scroll setting only where that is what it tests.
        const char* wheelMode = "auto detect";
        const char* scrollHorizontal = "standard";
    } table[] = {
        {nullptr, false, 0, "wheel -1 mods 0"},
        {"on", false, 0, "wheel -1 mods 0"},
        {"off", false, 0, "wheel 1 mods 0"},
        {"off", false, AM_Modifier::Control, "scroll 1,0 mods 4"},
        {"off", false, AM_Modifier::Control, "scroll -1,0 mods 4", "auto detect", "inverted"},
        {"off", false, AM_Modifier::Control, "scroll 1,0 mods 4", "auto detect", "invert sliders only"},
        {"on", true, 0, "scroll 1,0 mods 0"},
        // Shift with a sideways turn from a mouse not known to have a horizontal wheel
        // scrolls vertically, the Shift left for the control.
        {"off", true, AM_Modifier::Shift, "scroll 0,-1 mods 1"},
        {"off", true, AM_Modifier::Shift, "scroll -1,0 mods 1", "vertical & horizontal"},
    };
    // Preferences outlive the editors of a product; the row without one reads a table no
    // other test writes.
    AM_PreferencesView* untouched = AM_PreferencesView::instance("Wheel Without Preferences");
    ASSERT_NE(untouched, nullptr);
    for (const auto& row : table)
    {
        // A fresh view manager per row starts with an empty wheel accumulator and an empty record;
        // the half notch left by the row before would otherwise count towards this one.
        RecordingViewMan vm(nullptr);
        if (row.natural)
        {
            // All three preferences are written for each row that has a natural scrolling value,
            // because a value set by an earlier row, such as "inverted", would outlive that row's
            // view manager.
            vm.setPreference("All", "Natural Scrolling", row.natural, 0, 0, false);
            vm.setPreference("All", "Mouse Wheel Mode", row.wheelMode, 0, 0, false);
            vm.setPreference("All", "Scroll Horizontal", row.scrollHorizontal, 0, 0, false);
        }
        else
            vm.setPreferenceTable(untouched, nullptr);
        // 120 is a whole notch and gives the one expected entry. The 60 that follows stays in the
        // accumulator, so a second entry would mean that half notches leak through.
        vm.windowWheel(row.horizontal, 120, 5.0f, 5.0f, row.mods);
        vm.windowWheel(row.horizontal, 60, 5.0f, 5.0f, row.mods);
        ASSERT_EQ(vm.input.size(), 1u) << "half a notch gives nothing";
        EXPECT_EQ(vm.input[0], row.expected) << (row.natural ? row.natural : "none");
    }
}

// "auto detect" learns of a horizontal wheel from a sideways turn with no modifier held;
// Control with the vertical wheel and Shift with a sideways turn teach it nothing.
TEST(EditorWheel, OnlyAnUnmodifiedSidewaysTurnShowsAHorizontalWheel)
{
    RecordingViewMan vm(nullptr);
    vm.setPreference("All", "Natural Scrolling", "off", 0, 0, false);
    vm.setPreference("All", "Mouse Wheel Mode", "auto detect", 0, 0, false);
    vm.windowWheel(false, 120, 5.0f, 5.0f, AM_Modifier::Control);
    // With no horizontal wheel known yet, Shift with a sideways turn is taken as a vertical
    // scroll: the second expected line is "scroll 0,-1".
    vm.windowWheel(true, 120, 5.0f, 5.0f, AM_Modifier::Shift);
    EXPECT_FALSE(vm.getMouseWheelMode());
    // The turn that teaches: it scrolls sideways itself and switches getMouseWheelMode to true.
    vm.windowWheel(true, 120, 5.0f, 5.0f, 0);
    EXPECT_TRUE(vm.getMouseWheelMode());
    // The same call as the Shift turn above, now with a horizontal wheel known, so it gives
    // "scroll -1,0" where it gave "scroll 0,-1" before.
    vm.windowWheel(true, 120, 5.0f, 5.0f, AM_Modifier::Shift);
    const std::vector<std::string> expected = {"scroll 1,0 mods 4", "scroll 0,-1 mods 1",
                                               "scroll -1,0 mods 0", "scroll -1,0 mods 1"};
    EXPECT_EQ(vm.input, expected);
}

// The arguments are key down, virtual key, character and modifiers. A character wins where there
// is one: 'A' with 'a' arrives as 97. With no character the virtual key is translated, so 37
// arrives as 28. Releases and bare modifiers still reach the control, as code 0, which is why six
// calls leave six lines.
TEST(EditorKeys, CharactersFirstThenVirtualKeys)
{
    RecordingViewMan vm(nullptr);
    EXPECT_TRUE(vm.windowKey(true, 'A', 'a', 0));
    EXPECT_TRUE(vm.windowKey(true, 8, 127, 0)) << "delete typed as 127 arrives as Backspace";
    EXPECT_TRUE(vm.windowKey(true, 8, 8, AM_Modifier::Alt));
    EXPECT_TRUE(vm.windowKey(true, 37, 0, AM_Modifier::Control))
        << "the left arrow's virtual key arrives as the left-arrow code";
    EXPECT_FALSE(vm.windowKey(false, 'A', 'a', 0)) << "a key-up carries no code";
    EXPECT_FALSE(vm.windowKey(true, 0, 0, AM_Modifier::Shift));
    const std::vector<std::string> expected = {"key 97 mods 0",  "key 8 mods 0", "key 8 mods 8",
                                               "key 28 mods 4",  "key 0 mods 0", "key 0 mods 1"};
    EXPECT_EQ(vm.input, expected);
}

TEST(EditorTimer, CountdownRedrawsOnceFromTwoToOne)
{
    RecordingViewMan vm(nullptr);
    // From 3 the first tick goes to 2 without a redraw and the second goes to 1 with the one full
    // redraw.
    vm.setRedrawCountdown(3);
    vm.handleTimer();
    EXPECT_EQ(vm.getFullRedrawCount(), 0);
    vm.handleTimer();
    EXPECT_EQ(vm.getFullRedrawCount(), 1);
    // More ticks than the countdown has left: it must stop at 0, neither going negative nor
    // redrawing again on the way.
    for (int i = 0; i < 5; ++i)
        vm.handleTimer();
    EXPECT_EQ(vm.getFullRedrawCount(), 1);
    EXPECT_EQ(vm.getRedrawCountdown(), 0);
}

namespace
{
// Writes its name into the journal on every call; may remove another client meanwhile.
struct JournalClient : AM_LayoutClient
{
    // The journal is held by reference and shared between the clients of a test, which is what
    // makes their order visible; it has to outlive them.
    JournalClient(std::string name, std::vector<std::string>& journal)
        : name(std::move(name)), journal(journal)
    {
    }
    void updateLayout() override
    {
        journal.push_back(name);
        // The name is written first, then the other client is taken out in the middle of the tick.
        // It goes through the removed client's own vm pointer, so that must be set before a tick
        // runs.
        if (removes) removes->vm->removeListener(removes);
    }
    std::string name;
    std::vector<std::string>& journal;
    // Null means the client removes nothing. Otherwise the removal is repeated on each call, also
    // when that client is already gone.
    JournalClient* removes = nullptr;
    AM_ViewMan* vm = nullptr;
};
} // namespace

TEST(EditorTimer, EveryTickCallsTheLayoutClientsInTheirOrder)
{
    RecordingViewMan vm(nullptr);
    std::vector<std::string> journal;
    JournalClient a("a", journal), b("b", journal), c("c", journal);
    // The first client is in the list twice on purpose: the second addListener must neither add an
    // entry nor move the client to the end.
    for (JournalClient* client : {&a, &b, &c, &a})
    {
        client->vm = &vm;
        vm.addListener(client);
    }
    vm.handleTimer();
    EXPECT_EQ(journal, (std::vector<std::string>{"a", "b", "c"})) << "a client added twice runs once";

    // A client whose work removes a later one: the removed one is not called any more.
    journal.clear();
    // The first client now removes the last one during the tick, while the view manager is still
    // walking its list. That tick gives "a", "b"; after b is removed as well, the next one gives
    // just "a".
    a.removes = &c;
    vm.handleTimer();
    vm.removeListener(&b);
    vm.handleTimer();
    EXPECT_EQ(journal, (std::vector<std::string>{"a", "b", "a"}));
}

namespace
{
struct FixedPointer : AM_EndlessDrag::Pointer
{
    bool position(std::int32_t&, std::int32_t&) override { return false; }
    void warp(std::int32_t, std::int32_t) override {}
    void setHidden(bool) override {}
    bool workArea(AM_Rect& area) override
    {
        if (!known) return false;
        // An origin away from zero, so that a result of 1600 by 870 shows the size was taken and
        // not the right and bottom edges, 1700 and 900.
        area = {100.0f, 30.0f, 1600.0f, 870.0f};
        return true;
    }
    bool windowToScreen(float, float, std::int32_t&, std::int32_t&) override { return false; }
    // Set to false to play a monitor whose work area cannot be found.
    bool known = true;
};
} // namespace

TEST(EditorMonitor, TheSafeViewSizeIsTheWorkAreaOfTheWindowsMonitor)
{
    RecordingViewMan vm(nullptr);
    float w = 0.0f, h = 0.0f;
    EXPECT_FALSE(vm.getSafeViewSize(w, h)) << "no window yet";
    FixedPointer pointer;
    vm.setEndlessPointer(&pointer);
    ASSERT_TRUE(vm.getMonitorWorkAreaSize(w, h));
    EXPECT_EQ(w, 1600.0f);
    EXPECT_EQ(h, 870.0f);
    pointer.known = false;
    EXPECT_FALSE(vm.getSafeViewSize(w, h));
    // The view manager was declared before the pointer and so outlives it; taking the pointer out
    // here keeps it from holding the address of a destroyed object.
    vm.setEndlessPointer(nullptr);
}

// Time is measured from the first press of a series, not from the last one. With 500 allowed,
// presses at 0, 300 and 700 end in false although the last two are 400 apart. A press that comes
// too late starts a new series: after 0 and 501, the one at 600 is a double click of the 501
// press.
TEST(EditorClicks, DoubleClicksWithinTheTimeAtTheSamePoint)
{
    const struct
    {
        std::vector<std::int64_t> times;
        std::vector<float> xs;
        std::vector<bool> doubles;
    } table[] = {
        {{0, 300, 450}, {5, 5, 5}, {false, true, true}},  // the third press is still within the first's time
        {{0, 300, 700}, {5, 5, 5}, {false, true, false}}, // and then not
        {{0, 100}, {5, 8}, {false, false}},               // another point
        {{0, 501, 600}, {5, 5, 5}, {false, false, true}},
    };
    for (const auto& row : table)
    {
        RecordingViewMan vm(nullptr);
        vm.setDoubleClickTime(500);
        std::vector<bool> got;
        for (std::size_t i = 0; i < row.times.size(); ++i)
            got.push_back(vm.isDoubleClick(row.xs[i], 7.0f, row.times[i]));
        EXPECT_EQ(got, row.doubles) << row.times.back();
    }
}

// Plays both sides of an embedded editor: host is the connection that owns the parent window,
// display the one the editor uses. Reading the screen through host shows what the server holds and
// not what the editor's own connection believes.
class EditorWindowUnderX : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SARVO_REQUIRE_XVFB(editorWindowXvfb());
        std::string error;
        host = AM_XcbConnection::open(editorWindowXvfb().displayName().c_str(), error);
        ASSERT_TRUE(host) << error;
        parent = host->createWindow(0, 360, 240);
        display = AM_XcbConnection::open(editorWindowXvfb().displayName().c_str(), error);
        ASSERT_TRUE(display) << error;
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp stopped early, so host may still be null here.
        if (host) host->destroyWindow(parent);
    }
    std::unique_ptr<AM_XcbConnection> host;
    // Declared after host and therefore closed before it.
    std::unique_ptr<AM_XcbConnection> display;
    std::uint32_t parent = 0;
};

// The window shows exactly what the renderer drew offscreen, with and without shared memory.
TEST_F(EditorWindowUnderX, ScreenshotEqualsTheOffscreenRender)
{
    // Smaller than the 360 by 240 parent, so no part of the window is clipped and the whole of it
    // can be read back.
    constexpr std::int32_t W = 300;
    constexpr std::int32_t H = 200;
    for (const bool shared : {true, false})
    {
        // Chosen before the view manager and the window are made on this connection, so both ways
        // of getting pixels to the server are run with the same scene.
        display->setSharedMemoryAllowed(shared);
        RecordingViewMan vm(display.get());
        auto* context = static_cast<AM_AGG_Context*>(vm.getWinContext());
        context->setBounds(0.0f, 0.0f, float(W), float(H));
        // The scene is drawn before the window exists; the window's first paint then has to show
        // pixels that are already in the context.
        drawScene(*context, float(W), float(H));
        std::string error;
        auto window = AM_EditorWindow::open(vm, *display, parent, W, H, error);
        ASSERT_TRUE(window) << error;
        EXPECT_GE(window->timerPeriodMs(), 2);
        EXPECT_LE(window->timerPeriodMs(), 40);
        // Painting waits for events from the server, so the loop pumps until the first paint, with
        // a limit of 100 rounds so that a window that stays blank fails the test and does not hang
        // it.
        for (int i = 0; i < 100 && window->getPaintCount() == 0; ++i)
            window->window().waitAndPump(10);
        ASSERT_GT(window->getPaintCount(), 0);
        // The server keeps requests in order within one connection only. Without this the read
        // through host could overtake the editor's paint.
        display->sync();

        auto offscreen = vm.createOffscreenContext({0.0f, 0.0f, float(W), float(H)});
        drawScene(*offscreen, float(W), float(H));
        const std::uint32_t* expected = offscreen->getPixels();
        std::vector<std::uint32_t> shot;
        ASSERT_TRUE(host->getPixels(window->id(), 0, 0, W, H, shot));
        std::int64_t differing = 0;
        for (std::size_t i = 0; i < shot.size(); ++i)
            if (shot[i] != (expected[i] & 0x00FFFFFFu)) ++differing;
        EXPECT_EQ(differing, 0) << (shared ? "shared memory" : "put-image");
    }
}

TEST_F(EditorWindowUnderX, WheelButtonsAndKeysReachTheEditor)
{
    RecordingViewMan vm(display.get());
    vm.setPreference("All", "Natural Scrolling", "off", 0, 0, false);
    std::string error;
    auto window = AM_EditorWindow::open(vm, *display, parent, 200, 100, error);
    ASSERT_TRUE(window) << error;
    AM_X11Window& x = window->window();
    // X reports wheel turns as button presses: 4 is up, 5 is down and 7 is right. Each press
    // counts as one whole notch.
    x.sendButton(true, 4, 3, 3, 0);
    x.sendButton(true, 5, 3, 3, 0);
    x.sendButton(true, 5, 3, 3, 0);
    x.sendButton(true, 7, 3, 3, 0);
    x.sendKey(true, x.keycodeOf(XKB_KEY_z), 0);
    x.sendKey(false, x.keycodeOf(XKB_KEY_z), 0);
    // Six events are sent and six lines expected; the key release counts as one, arriving as code
    // 0.
    for (int i = 0; i < 100 && vm.input.size() < 6; ++i)
        x.waitAndPump(10);
    const std::vector<std::string> expected = {"wheel 1 mods 0",    "wheel -1 mods 0", "wheel -1 mods 0",
                                               "scroll -1,0 mods 0", "key 122 mods 0",  "key 0 mods 0"};
    EXPECT_EQ(vm.input, expected);
}

// While a modal dialog of the editor is open its window drops pointer and key input but
// goes on painting; input reaches the editor again once the dialog is gone.
TEST_F(EditorWindowUnderX, ABlockedWindowPaintsButDropsInput)
{
    RecordingViewMan vm(display.get());
    std::string error;
    auto window = AM_EditorWindow::open(vm, *display, parent, 200, 100, error);
    ASSERT_TRUE(window) << error;
    AM_X11Window& x = window->window();
    // The first paint is waited for before blocking, so that it cannot be mistaken later for the
    // repaint the test asks for.
    for (int i = 0; i < 100 && window->getPaintCount() == 0; ++i)
        x.waitAndPump(10);
    window->setInputBlocked(true);
    x.sendButton(true, 1, 10, 12, 0);
    x.sendButton(false, 1, 10, 12, 0x100);
    x.sendButton(true, 4, 3, 3, 0);
    x.sendKey(true, x.keycodeOf(XKB_KEY_z), 0);
    const std::int64_t paintsBefore = window->getPaintCount();
    // A width and height of 0 reach to the window's far edges, and the 1 asks the server for the
    // Expose event.
    xcb_clear_area(display->raw(), 1, window->id(), 0, 0, 0, 0); // an Expose, as the server sends one
    display->sync();
    // A fixed number of rounds, because there is no arrival to wait for when the point is that no
    // input comes.
    for (int i = 0; i < 20; ++i)
        x.waitAndPump(5);
    // The message after << is evaluated only if the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(vm.input.empty()) << vm.input.front();
    EXPECT_GT(window->getPaintCount(), paintsBefore);
    window->setInputBlocked(false);
    x.sendKey(true, x.keycodeOf(XKB_KEY_z), 0);
    for (int i = 0; i < 100 && vm.input.empty(); ++i)
        x.waitAndPump(10);
    // Just the key sent after unblocking: the earlier events were dropped, not held back and
    // delivered late.
    EXPECT_EQ(vm.input, std::vector<std::string>{"key 122 mods 0"});
}

// Presses reach the editor's pointer dispatch: the right button as modifier 2, a second
// press at the same point as a double click, and the middle button's release too.
TEST_F(EditorWindowUnderX, ButtonsAndMotionReachTheEditor)
{
    RecordingViewMan vm(display.get());
    vm.setDoubleClickTime(100000); // no press of this test is too slow to be a double click
    std::string error;
    auto window = AM_EditorWindow::open(vm, *display, parent, 200, 100, error);
    ASSERT_TRUE(window) << error;
    AM_X11Window& x = window->window();
    x.sendButton(true, 3, 30, 40, 0);
    x.sendButton(false, 3, 30, 40, 0x400); // the right button was held until now
    // State 0x1 is Shift held, which reaches the editor as modifier 1.
    x.sendButton(true, 1, 10, 12, 0x1);
    x.sendButton(false, 1, 10, 12, 0x1);
    // Same button and point as the press before, so it arrives as "double" in place of "down", not
    // in addition to it.
    x.sendButton(true, 1, 10, 12, 0);
    x.sendButton(false, 1, 10, 12, 0);
    x.sendButton(true, 2, 50, 50, 0);
    x.sendButton(false, 2, 50, 50, 0);
    const std::vector<std::string> expected = {"down 30,40 mods 2", "up 30,40",  "down 10,12 mods 1", "up 10,12",
                                               "double 10,12 mods 0", "up 10,12", "down 50,50 mods 0", "up 50,50"};
    for (int i = 0; i < 100 && vm.input.size() < expected.size(); ++i)
        x.waitAndPump(10);
    std::vector<std::string> presses;
    // Motion lines are left out of the comparison, since the pointer may report moves between the
    // presses.
    for (const std::string& line : vm.input)
        if (line.rfind("hover", 0) != 0 && line.rfind("drag", 0) != 0) presses.push_back(line);
    EXPECT_EQ(presses, expected);
}

// A control that hides the cursor drags on past the screen's edge: the hidden pointer is
// put back where the drag started whenever it nears the edge, and the drag sees the sum.
TEST_F(EditorWindowUnderX, EndlessDragsHideAndWarpThePointer)
{
    RecordingViewMan vm(display.get());
    std::string error;
    auto window = AM_EditorWindow::open(vm, *display, parent, 200, 100, error);
    ASSERT_TRUE(window) << error;
    AM_X11Window& x = window->window();
    x.warpPointer(300, 200);
    display->sync();
    // Called for its side effect: it stores 40,30 as the press point, from which the drag's
    // virtual point then counts. The answer is not needed.
    vm.isDoubleClick(40.0f, 30.0f, 0); // the press the drag starts from
    vm.setCursorHidden(1, nullptr);
    EXPECT_TRUE(x.isPointerHidden());
    ASSERT_TRUE(vm.getEndlessDrag().isEndless());

    // 10 right and 20 up from 300,200 on the screen, so the virtual point goes from 40,30 to
    // 50,10.
    x.warpPointer(310, 180);
    display->sync();
    // The 0,0 passed in plays no part in the result: an endless drag follows the pointer's
    // position on the screen.
    vm.AM_Win_ViewMan::handleMouseDrag(vec2{0.0f, 0.0f}); // past the recorder
    EXPECT_EQ(vm.getEndlessDrag().virtualPoint().x, 50.0f);
    EXPECT_EQ(vm.getEndlessDrag().virtualPoint().y, 10.0f);

    x.warpPointer(310, 5); // into the margin at the top of the screen
    display->sync();
    vm.AM_Win_ViewMan::handleMouseDrag(vec2{0.0f, 0.0f}); // past the recorder
    // From y 180 to 5 is 175 up, so 10 becomes -165. The sum is taken before the pointer is put
    // back, and the jump back must not count as movement.
    EXPECT_EQ(vm.getEndlessDrag().virtualPoint().y, -165.0f);
    display->sync();
    std::int32_t px = 0;
    std::int32_t py = 0;
    ASSERT_TRUE(x.pointerPosition(px, py));
    EXPECT_EQ(px, 300) << "back at the drag's start";
    EXPECT_EQ(py, 200);

    vm.getInputState().hideMouseMode = AM_EndlessDrag::kModeBackToStart;
    // Moved away from the start again, so that the position read after the cursor is shown proves
    // a warp happened and is not left over from the earlier one.
    x.warpPointer(320, 220);
    display->sync();
    vm.setCursorHidden(0, nullptr);
    EXPECT_FALSE(x.isPointerHidden());
    EXPECT_FALSE(vm.getEndlessDrag().isEndless());
    display->sync();
    ASSERT_TRUE(x.pointerPosition(px, py));
    EXPECT_EQ(px, 300) << "shown where the drag started";
    EXPECT_EQ(py, 200);
}

TEST(EditorCursors, EverySystemShapeHasItsCursorThemeName)
{
    const std::pair<AM_SystemCursorShape, const char*> table[] = {
        {AM_SystemCursorShape::Arrow, "default"},          {AM_SystemCursorShape::PointingHand, "pointer"},
        {AM_SystemCursorShape::OpenHand, "grab"},          {AM_SystemCursorShape::ClosedHand, "grabbing"},
        {AM_SystemCursorShape::NotAllowed, "not-allowed"}, {AM_SystemCursorShape::SizeLeftRight, "ew-resize"},
        {AM_SystemCursorShape::SizeUpDown, "ns-resize"},   {AM_SystemCursorShape::Crosshair, "crosshair"},
    };
    for (const auto& [shape, name] : table)
        EXPECT_STREQ(AM_EditorWindow::themeCursorName(shape), name) << static_cast<int>(shape);
}

namespace
{
// A skin graphic of opaque pixels that tell rows and columns apart, drawn premultiplied as
// skin graphics draw, with a half-transparent grey at the top left.
class CursorPattern : public AM_CursorGraphic
{
public:
    // Wider than it is high on purpose: the cursor made from it is square, and the two rows left
    // over must come out clear.
    float getWidth() const override { return 5.0f; }
    float getHeight() const override { return 3.0f; }
    void draw(AM_CursorCanvas& canvas, float, float, float) const override
    {
        for (int y = 0; y < canvas.height; ++y)
            for (int x = 0; x < canvas.width; ++x)
                canvas.pixels[static_cast<std::size_t>(y * canvas.rowLength + x)] =
                    0xFF000000u | static_cast<std::uint32_t>(y << 16 | x << 4);
        // Colour 0x40 at alpha 0x80 is already premultiplied; multiplying by alpha a second time
        // would bring it down to about 0x20.
        canvas.pixels[0] = 0x80404040u;
    }
};

// The image of the cursor under the pointer, as the server shows it.
struct ShownCursor
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t hotX = 0;
    std::int32_t hotY = 0;
    std::vector<std::uint32_t> pixels;
    // Compares size, hot spot and all pixels, so two cursors count as equal only if they look and
    // point the same.
    bool operator==(const ShownCursor&) const = default;
};

ShownCursor shownCursor(AM_XcbConnection& connection)
{
    xcb_connection_t* c = connection.raw();
    // XFixes expects a client to announce its version before it makes other requests. The reply
    // itself is not needed and is freed at once.
    std::free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
    ShownCursor shown;
    xcb_xfixes_get_cursor_image_reply_t* image =
        xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr);
    // An empty image, width 0, stands for a failed request; the test checks the arrow's width so
    // that two failures do not pass as equal cursors.
    if (!image) return shown;
    shown.width = image->width;
    shown.height = image->height;
    shown.hotX = image->xhot;
    shown.hotY = image->yhot;
    const std::uint32_t* pixels = xcb_xfixes_get_cursor_image_cursor_image(image);
    // The pixels lie inside the reply, so they are copied out before it is freed.
    shown.pixels.assign(pixels, pixels + static_cast<std::size_t>(image->width) * image->height);
    std::free(image);
    return shown;
}
} // namespace

// A cursor a tool names reaches the window through the view manager: system names from the
// cursor theme, a skin cursor as its graphic drew it, and the arrow for any other name.
TEST_F(EditorWindowUnderX, TheViewManagersCursorShowsInTheWindow)
{
    RecordingViewMan vm(display.get());
    for (int type = 0; type < 12; ++type)
        vm.addCursor(AM_Cursor::createSystemCursor(type));
    CursorPattern graphic;
    vm.addCursor(new AM_Cursor("ZizAvarezAzir.Pen", &graphic, 1.0f, 2.0f, {}));
    std::string error;
    auto window = AM_EditorWindow::open(vm, *display, parent, 200, 100, error);
    ASSERT_TRUE(window) << error;
    EXPECT_EQ(window->getThemeCursorShown(), "default") << "the arrow from the start";
    std::int32_t ox = 0;
    std::int32_t oy = 0;
    ASSERT_TRUE(window->window().originOnScreen(ox, oy));
    // The server shows the cursor of the window under the pointer, so the pointer has to be inside
    // the editor before any image is read.
    window->window().warpPointer(ox + 20, oy + 20);
    display->sync();
    // The reference for the cases below: names that fall back to the arrow must give this same
    // image, the others a different one.
    const ShownCursor arrow = shownCursor(*host);
    ASSERT_GT(arrow.width, 0);

    struct Case
    {
        const char* toolName;
        const char* themeName;
        bool looksLikeTheArrow;
    } cases[] = {
        {"System.PointingHand", "pointer", false},
        {"System.OpenHand", "grab", false},
        {"System.ClosedHand", "grabbing", false},
        {"System.Arrow", "default", true},
        {"System.DragMove", "default", true},
        {"Nobody.Knows", "default", true},
        {nullptr, "default", true},
    };
    for (const Case& c : cases)
    {
        // Without it a case expecting the arrow right after another arrow would pass even if
        // setCursor did nothing.
        vm.setCursor(vm.resolveToolCursor("System.Crosshair")); // a change before each case
        vm.setCursor(vm.resolveToolCursor(c.toolName));
        display->sync();
        const char* label = c.toolName ? c.toolName : "(none)";
        EXPECT_EQ(window->getThemeCursorShown(), c.themeName) << label;
        EXPECT_EQ(shownCursor(*host) == arrow, c.looksLikeTheArrow) << label;
    }

    vm.setCursor(vm.resolveToolCursor("ZizAvarezAzir.Pen"));
    display->sync();
    // The theme name is empty while a skin cursor is shown, since it does not come from the cursor
    // theme.
    EXPECT_EQ(window->getThemeCursorShown(), "");
    const ShownCursor pen = shownCursor(*host);
    ASSERT_EQ(pen.width, 5) << "a square as wide as the graphic";
    ASSERT_EQ(pen.height, 5);
    EXPECT_EQ(pen.hotX, 1);
    EXPECT_EQ(pen.hotY, 2);
    EXPECT_EQ(pen.pixels[0], 0x80404040u) << "premultiplied once, not twice";
    EXPECT_EQ(pen.pixels[2 * 5 + 4], 0xFF020040u) << "row 2, column 4";
    // Index 15 is row 3, column 0, the first pixel under the three rows the graphic drew.
    EXPECT_EQ(pen.pixels[3 * 5], 0u) << "below the graphic the square is clear";
    EXPECT_TRUE(window->pump()) << "no X error from the cursor requests";
}

TEST_F(EditorWindowUnderX, ClosedWindowLeavesTheContextOffscreen)
{
    RecordingViewMan vm(display.get());
    std::string error;
    auto window = AM_EditorWindow::open(vm, *display, parent, 50, 50, error);
    ASSERT_TRUE(window) << error;
    EXPECT_EQ(vm.getOwnWindow(), window->id());
    // Closing the window must also clear the view manager's record of it, because the view manager
    // and its context live on.
    window.reset();
    EXPECT_EQ(vm.getOwnWindow(), 0u);
    auto* context = static_cast<AM_AGG_Context*>(vm.getWinContext());
    context->setBounds(0.0f, 0.0f, 50.0f, 50.0f);
    context->presentRect({0.0f, 0.0f, 50.0f, 50.0f}, true); // nothing to present into, no X error
    display->sync();
    // A window with a width of 0 is turned down with an error text and a null result.
    EXPECT_FALSE(AM_EditorWindow::open(vm, *display, parent, 0, 50, error));
    EXPECT_NE(error.find("refused"), std::string::npos);
}

// The length counts the closing zero, so at most length - 1 bytes of text are stored, and a length
// of 1 leaves an empty string. A pair of \r and \n in either order becomes one \n, as does either
// alone.
TEST(EditorText, EnteredTextBackIntoTheCallersBuffer)
{
    const struct
    {
        const char* entered;
        std::int32_t length;
        const char* stored;
    } table[] = {
        {"abcdefghij", 8, "abcdefg"},          // eight bytes keep seven letters and the zero
        {"abc", 8, "abc"},
        {"one\r\ntwo", 16, "one\ntwo"},        {"one\n\rtwo", 16, "one\ntwo"},
        {"a\rb\nc", 16, "a\nb\nc"},            {"a\r\n\r\nb", 16, "a\n\nb"},
        {"gr\xc3\xbc\xc3\x9f", 6, "gr\xc3\xbc"}, // a two-byte letter that does not fit is left out whole
        {"", 4, ""},                           {"x", 1, ""},
    };
    for (const auto& row : table)
    {
        char buffer[32];
        // Filled with a marker and longer than the largest length in the table, so the byte just
        // past the allowed part can be checked.
        std::memset(buffer, 'X', sizeof buffer);
        AM_Win_ViewMan::copyEntryResult(row.entered, buffer, row.length);
        EXPECT_STREQ(buffer, row.stored) << row.entered;
        EXPECT_EQ(buffer[row.length], 'X') << "nothing written past the buffer";
    }
}

TEST(EditorText, InitialTextDoublesLineEndsAndFitsTheBuffer)
{
    EXPECT_EQ(AM_Win_ViewMan::initialEntryText("one\ntwo"), "one\r\ntwo");
    EXPECT_EQ(AM_Win_ViewMan::initialEntryText("a\rb"), "a\r\nb");
    EXPECT_EQ(AM_Win_ViewMan::initialEntryText(""), "...");
    EXPECT_EQ(AM_Win_ViewMan::initialEntryText(nullptr), "...");
    // 1022 letters, then a three-byte character: it would end past the 1023 bytes.
    const std::string longText = std::string(1022, 'a') + "\xe2\x82\xac" + "tail";
    const std::string cut = AM_Win_ViewMan::initialEntryText(longText.c_str());
    EXPECT_EQ(cut, std::string(1022, 'a'));
    // A line end that would be split is left out whole.
    const std::string lines = std::string(1022, 'b') + "\nmore";
    EXPECT_EQ(AM_Win_ViewMan::initialEntryText(lines.c_str()), std::string(1022, 'b'));
    // A round trip through the entry keeps the lines.
    char back[64];
    AM_Win_ViewMan::copyEntryResult(AM_Win_ViewMan::initialEntryText("x\ny"), back, sizeof back);
    EXPECT_STREQ(back, "x\ny");
}
