// The in-place text field as a window of its own under Xvfb: typing replaces the selected
// text, editing keys move and delete whole UTF-8 characters, Return and a lost focus
// commit, Escape cancels, and the field is drawn in the control's colour.

#include "AM_View/Window/AM_TextFieldWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/control/AM_FontControl.h"
#include "AM_View/Window/AM_AGG_ViewMan.h"
#include "platform/x11/AM_XcbConnection.h"
#include "tests/support/LogCapture.h"
#include "tests/support/XvfbServer.h"

namespace
{
XvfbServer& textFieldWindowXvfb()
{
    static XvfbServer s;
    return s;
}

class TextFieldUnderX : public ::testing::Test
{
protected:
    void SetUp() override { SARVO_REQUIRE_XVFB(textFieldWindowXvfb()); }
    void openWith(const std::string& text)
    {
        std::string error;
        AM_TextFieldWindow::Style style;
        style.background = 0x20c040ffu;
        field = AM_TextFieldWindow::open(textFieldWindowXvfb().displayName(), 0, 30, 40, 160, 22, text, style, error);
        ASSERT_TRUE(field) << error;
        settle();
    }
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
    // Right of the selected text (which starts at the left edge once a font measures it).
    EXPECT_EQ(field->pixels()[159], 0xff20c040u) << "the control's colour";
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
        const char* initial;
        std::initializer_list<std::uint32_t> keys;
        const char* edited;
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
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, root, XCB_CURRENT_TIME);
    xcb_flush(c);
    settle();
    EXPECT_TRUE(field->isDone());
    EXPECT_TRUE(field->isCommitted());
    EXPECT_EQ(field->text(), "z");
}

TEST(TextFieldWindow, NoDisplayOrNoRoomIsAnError)
{
    std::string error;
    EXPECT_FALSE(AM_TextFieldWindow::open(":4093", 0, 0, 0, 50, 20, "a", {}, error));
    EXPECT_NE(error.find(":4093"), std::string::npos);
    error.clear();
    EXPECT_FALSE(AM_TextFieldWindow::open(":4093", 0, 0, 0, 0, 20, "a", {}, error));
    EXPECT_NE(error.find("0 x 20"), std::string::npos);
}

// The view manager's side of the field, with the window layer replaced by a recorder: the
// request it lays over the control, and what each way of ending does to the caller's
// buffer and to the client.
namespace
{
struct TextClient : AM_Object
{
    std::int32_t receiveMessage(AM_Object*, std::uint32_t message, std::int32_t argument, void* data) override
    {
        if (message == kMsg_TextInputDone) arguments.push_back(argument);
        lastData = data;
        return 0;
    }
    std::vector<std::int32_t> arguments;
    void* lastData = nullptr;
};

// A font control with one colour slot, as the skin's text controls have.
struct ColouredText : AM_FontControl
{
    ColouredText(AM_ViewMan* vm, const AM_Rect& bounds) : AM_FontControl(vm, bounds)
    {
        static const AM_Name32 kColourNames[] = {{"Background"}};
        declareResources(0, 0, nullptr, 0, nullptr, 1, kColourNames, 0, nullptr, false);
    }
};

class ViewManTextField : public ::testing::Test
{
protected:
    void SetUp() override
    {
        vm.setTextField(
            [this](const AM_Win_ViewMan::TextFieldRequest& r)
            {
                requests.push_back(r);
                return opens;
            },
            [this]
            {
                ++closes;
                return typed;
            });
    }
    void start() { vm.startTextInputInplace(&client, sizeof buffer, buffer, &value); }
    AM_AGG_ViewMan vm{nullptr, nullptr, nullptr, 0};
    TextClient client;
    char buffer[8] = "name";
    int value = 0;
    std::vector<AM_Win_ViewMan::TextFieldRequest> requests;
    bool opens = true;
    int closes = 0;
    std::string typed;
};
} // namespace

TEST_F(ViewManTextField, EachWayOfEndingWritesTheBufferOnlyOnACommit)
{
    const struct
    {
        const char* name;
        bool byTheField; // else the view manager ends it (a key to the editor)
        bool commit;
        std::string text;
        const char* stored;
    } table[] = {
        {"field commits", true, true, "renamed!", "renamed"},
        {"field cancels", true, false, "other", "renamed"},
        {"editor commits", false, true, "typed", "typed"},
        {"editor cancels", false, false, "lost", "typed"},
        {"too long for the shared buffer", true, true, std::string(1024, 'x'), ""},
    };
    for (const auto& row : table)
    {
        client.arguments.clear();
        start();
        ASSERT_TRUE(vm.isTextFieldOpen()) << row.name;
        EXPECT_EQ(vm.getTextInputCount(), 1);
        EXPECT_TRUE(vm.isTextInputActive());
        if (row.byTheField)
            vm.endTextInputInplace(row.commit, row.text);
        else
        {
            typed = row.text;
            vm.abortTextInput(!row.commit);
        }
        EXPECT_FALSE(vm.isTextFieldOpen()) << row.name;
        EXPECT_EQ(vm.getTextInputCount(), 0);
        EXPECT_FALSE(vm.isTextInputActive());
        EXPECT_STREQ(buffer, row.stored) << row.name;
        EXPECT_EQ(client.arguments, std::vector<std::int32_t>{row.commit ? 0 : 1}) << row.name;
        EXPECT_EQ(client.lastData, &value);
    }
    EXPECT_EQ(closes, 5) << "every end closes the window";
}

TEST_F(ViewManTextField, ASecondFieldCommitsTheFirstAndARefusedOneRecordsNothing)
{
    start();
    typed = "first";
    start();
    EXPECT_STREQ(buffer, "first");
    EXPECT_EQ(client.arguments, std::vector<std::int32_t>{0});
    EXPECT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].text, "first") << "the new field starts with the committed text";
    EXPECT_EQ(vm.getTextInputCount(), 1);
    vm.endTextInputInplace(false, "");
    vm.endTextInputInplace(true, "late"); // a second end of the same field
    EXPECT_STREQ(buffer, "first");

    opens = false;
    start();
    EXPECT_FALSE(vm.isTextFieldOpen());
    EXPECT_EQ(vm.getTextInputCount(), 0);
    EXPECT_FALSE(vm.isTextInputActive());
}

TEST_F(ViewManTextField, TheFieldLiesOverTheControlInItsColourAndFontHeight)
{
    ColouredText control(&vm, AM_Rect{10.0f, 20.0f, 100.0f, 30.0f});
    control.setFontSize(12.0f);
    auto* colour = new AM_Colour(&vm, "field", 0x20c04080u);
    vm.addColour(colour);
    control.setColour(colour, 0);
    vm.startTextInputInplace(&control, sizeof buffer, buffer, &value);
    ASSERT_EQ(requests.size(), 1u);
    const AM_Win_ViewMan::TextFieldRequest& r = requests[0];
    EXPECT_FLOAT_EQ(r.fontHeight, 15.0f);
    // Moved down by the text offset (-2) + 1, then centred at the font's height.
    EXPECT_FLOAT_EQ(r.deviceRect.x, 10.0f);
    EXPECT_FLOAT_EQ(r.deviceRect.y, 19.0f + 7.5f);
    EXPECT_FLOAT_EQ(r.deviceRect.width, 100.0f);
    EXPECT_FLOAT_EQ(r.deviceRect.height, 15.0f);
    EXPECT_EQ(r.background, 0x20c040ffu) << "opaque";
    EXPECT_EQ(r.alignment, 1);
    EXPECT_EQ(r.text, "name");
    vm.abortTextInput(true);

    TextClient plain;
    vm.startTextInputInplace(&plain, sizeof buffer, buffer, &value);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].background, 0xff0000ffu) << "no colour: red";
    vm.abortTextInput(true);
}

// The editor's own text entries (a rename, a name edited with a double click) open the
// same field; a second one while an entry is open is refused, and without a field the
// request is only recorded.
TEST_F(ViewManTextField, TheEditorsOwnEntriesOpenTheFieldOnce)
{
    vm.startTextInput(&client, sizeof buffer, buffer, &value);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].text, "name");
    EXPECT_TRUE(vm.isTextFieldOpen());
    EXPECT_TRUE(vm.isTextEntryOpen());
    EXPECT_EQ(vm.getTextInputCount(), 1);

    TestLogCapture log;
    vm.startTextInput(&client, sizeof buffer, buffer, &value);
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_EQ(log.countEqual("not starting new text input, because there seems to be one other open input window"), 1);
    vm.endTextInputInplace(true, "other");
    EXPECT_STREQ(buffer, "other");
    EXPECT_EQ(client.arguments, std::vector<std::int32_t>{0});
    EXPECT_EQ(vm.getTextInputCount(), 0);

    AM_AGG_ViewMan bare{nullptr, nullptr, nullptr, 0};
    bare.startTextInput(&client, sizeof buffer, buffer, &value);
    EXPECT_FALSE(bare.isTextFieldOpen());
    EXPECT_EQ(bare.getTextInputCount(), 1) << "recorded for whoever edits it";
}
