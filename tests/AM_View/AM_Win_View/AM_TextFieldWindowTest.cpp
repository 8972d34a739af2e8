// The in-place text field as a window of its own under Xvfb: typing replaces the selected
// text, editing keys move and delete whole UTF-8 characters, Return and a lost focus
// commit, Escape cancels, and the field is drawn in the control's colour.

#include "AM_View/AM_Win_View/AM_TextFieldWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include "platform/x11/AM_XcbConnection.h"
#include "tests/support/XvfbServer.h"

namespace
{
// Sends key events to a text field on a test server and reads back its text, caret and end state.
// openWith puts a new field in the fixture, type turns key symbols into key codes and sends them,
// and settle runs the field's event pump, without which nothing sent is handled. Both helpers end
// in settle, so their results can be checked at once; a test that talks to the server directly
// calls settle itself. The last test stands outside the fixture and checks opens that must fail.
XvfbServer& server()
{
    static XvfbServer s;
    return s;
}

class TextFieldUnderX : public ::testing::Test
{
protected:
    void SetUp() override { SARVO_REQUIRE_XVFB(server()); }
    void openWith(const std::string& text)
    {
        std::string error;
        AM_TextFieldWindow::Style style;
        style.background = 0x20c040ffu;
        field = AM_TextFieldWindow::open(server().displayName(), 0, 30, 40, 160, 22, text, style, error);
        ASSERT_TRUE(field) << error;
        settle();
    }
    // The sync brings pending requests to the server; the 20 pumps, spread over at least 40 ms,
    // then leave time for events that arrive late.
    void settle()
    {
        field->connection().sync();
        for (int i = 0; i < 20; ++i)
        {
            field->pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Types key symbols one after another, as presses and releases.
    void type(std::initializer_list<std::uint32_t> keysyms)
    {
        for (const std::uint32_t keysym : keysyms)
        {
            const std::uint8_t code = field->window().keycodeOf(keysym);
            // Code 0 means that the keyboard map has no key for the symbol. The keys are sent with
            // modifier state 0, so the tests use symbols that need no Shift.
            ASSERT_NE(code, 0) << keysym;
            field->window().sendKey(true, code, 0);
            field->window().sendKey(false, code, 0);
        }
        settle();
    }
    std::unique_ptr<AM_TextFieldWindow> field;
};
} // namespace

TEST_F(TextFieldUnderX, TypingReplacesTheSelectedTextAndReturnCommits)
{
    openWith("old name");
    EXPECT_TRUE(field->isAllSelected());
    // The style is RGBA while the pixels have alpha on top, so 0x20c040ff is read back as
    // 0xff20c040.
    EXPECT_EQ(field->pixels()[0], 0xff20c040u) << "the control's colour";
    type({XKB_KEY_n, XKB_KEY_e, XKB_KEY_w, XKB_KEY_space, XKB_KEY_1});
    EXPECT_EQ(field->text(), "new 1");
    EXPECT_FALSE(field->isAllSelected());
    EXPECT_FALSE(field->isDone());
    type({XKB_KEY_Tab});
    EXPECT_EQ(field->text(), "new 1") << "a control character types nothing";
    type({XKB_KEY_Return});
    EXPECT_TRUE(field->isDone());
    EXPECT_TRUE(field->isCommitted());
    EXPECT_EQ(field->text(), "new 1");
    type({XKB_KEY_x});
    EXPECT_EQ(field->text(), "new 1") << "a done field takes no more keys";
}

TEST_F(TextFieldUnderX, EditingKeysWorkOnWholeCharacters)
{
    const struct
    {
        // The euro sign's literal is split before the 1 because a hex escape takes in every hex
        // digit that follows it.
        const char* initial;
        std::initializer_list<std::uint32_t> keys;
        const char* edited;
        // Counted in bytes, not characters. In the second row End gives 4, Left steps over the
        // two-byte character to 2, the next Left to 1, and Delete then removes the r.
        std::size_t caret;
    } table[] = {
        {"gr\xc3\xbc", {XKB_KEY_End, XKB_KEY_BackSpace}, "gr", 2},
        {"gr\xc3\xbc", {XKB_KEY_End, XKB_KEY_Left, XKB_KEY_Left, XKB_KEY_Delete}, "g\xc3\xbc", 1},
        {"ab", {XKB_KEY_Home, XKB_KEY_x}, "xab", 1},
        {"ab", {XKB_KEY_Left, XKB_KEY_Right, XKB_KEY_y}, "ayb", 2}, // Left leaves the selection at its start
        {"\xe2\x82\xac" "1", {XKB_KEY_Home, XKB_KEY_Right, XKB_KEY_BackSpace}, "1", 0},
        {"abc", {XKB_KEY_BackSpace}, "", 0}, // deletes the selection
        {"", {XKB_KEY_BackSpace, XKB_KEY_Left, XKB_KEY_Delete}, "", 0},
    };
    for (const auto& row : table)
    {
        openWith(row.initial);
        type(row.keys);
        EXPECT_EQ(field->text(), row.edited) << row.initial;
        EXPECT_EQ(field->caret(), row.caret) << row.initial;
    }
}

// Both endings set isDone; isCommitted alone tells whether the text is to be taken over.
TEST_F(TextFieldUnderX, EscapeCancelsAndALostFocusCommits)
{
    openWith("keep");
    type({XKB_KEY_z, XKB_KEY_Escape});
    EXPECT_TRUE(field->isDone());
    EXPECT_FALSE(field->isCommitted());

    openWith("keep");
    type({XKB_KEY_z});
    // Another window takes the focus.
    xcb_connection_t* c = field->connection().raw();
    // The root window of the first screen is there without being created, so it can take the focus
    // with no second client.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, root, XCB_CURRENT_TIME);
    xcb_flush(c);
    settle();
    EXPECT_TRUE(field->isDone());
    EXPECT_TRUE(field->isCommitted());
    EXPECT_EQ(field->text(), "z");
}

// A plain TEST, since it needs no running server. The second open has the same unreachable display
// but no width, and its error must name the size, so the size is reported ahead of the display.
TEST(TextFieldWindow, NoDisplayOrNoRoomIsAnError)
{
    std::string error;
    EXPECT_FALSE(AM_TextFieldWindow::open(":4093", 0, 0, 0, 50, 20, "a", {}, error));
    EXPECT_NE(error.find(":4093"), std::string::npos);
    // Emptied so that the second search cannot match text left by the first open.
    error.clear();
    EXPECT_FALSE(AM_TextFieldWindow::open(":4093", 0, 0, 0, 0, 20, "a", {}, error));
    EXPECT_NE(error.find("0 x 20"), std::string::npos);
}
