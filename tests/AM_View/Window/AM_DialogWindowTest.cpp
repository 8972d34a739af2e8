// Dialog templates run as windows of ours under Xvfb: focus and keys as a dialog manager
// handles them, the results the caller gets, placement over the editor, the nested loop
// that keeps the editor timer going, the drawn dialog against its golden, message boxes,
// and JSON dialogs read from a locale archive.

#include "AM_View/Window/AM_DialogWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include "AM_View/Software/AM_AGG_Context.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Window/AM_EditorDialogs.h"
#include "AM_View/Window/AM_JsonDialog.h"
#include "platform/x11/AM_XcbConnection.h"
#include "tests/support/GoldenPng.h"
#include "tests/support/LogCapture.h"
#include "tests/support/VeraFontOnly.h"
#include "tests/support/XvfbServer.h"

namespace
{

// Cases build a dialog as template records or a JSON description, run it as a real window on one
// Xvfb server shared by the process, and play the user with synthetic key and button events. Cases
// that hold the window themselves go through the fixture's open, then type or click, then compare
// focus, texts, closing identifier and results. Message boxes and JSON dialogs block inside their
// show call, so there the user's part runs in the runner's opened or tick callback, while the
// nested loop is active. Events are asynchronous, so state may be checked only after settle has
// pumped them.
XvfbServer& dialogWindowXvfb()
{
    static XvfbServer s;
    return s;
}

using AM_DialogTemplate::Builder;

// Pumps the window until the server has handed over what was sent.
void settle(AM_DialogWindow& d)
{
    // The round trip makes the server work through what was sent before it. The ten pumps, 2 ms
    // apart, then leave about 20 ms for events that follow late, such as those set off by handling
    // the first ones. No condition is awaited, so a slower reaction would be missed.
    d.connection().sync();
    for (int i = 0; i < 10; ++i)
    {
        d.pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Types key symbols one after another, as presses and releases with the X state bits given.
void type(AM_DialogWindow& d, std::initializer_list<std::uint32_t> keysyms, std::uint16_t state = 0)
{
    for (const std::uint32_t keysym : keysyms)
    {
        // Key codes depend on the server's keyboard map, so each symbol is looked up; 0 means that
        // no key gives it. The ASSERT leaves this helper but not the calling case, which runs on
        // without the remaining keys.
        const std::uint8_t code = d.window().keycodeOf(keysym);
        ASSERT_NE(code, 0) << keysym;
        d.window().sendKey(true, code, state);
        d.window().sendKey(false, code, state);
    }
    // One settle serves the whole list: the keys are sent back to back. A case that has to look at
    // the dialog between two keys needs two calls.
    settle(d);
}

// Presses and releases button 1 in the middle of the control with this identifier, taking the
// place from the dialog's own layout so that cases hold no coordinates.
void click(AM_DialogWindow& d, std::int32_t identifier)
{
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(d.controlRect(identifier, x, y, w, h)) << identifier;
    d.window().sendButton(true, 1, x + w / 2, y + h / 2, 0);
    // X reports the button state as it was just before an event, so the release carries the bit of
    // button 1 while the press above carries none.
    d.window().sendButton(false, 1, x + w / 2, y + h / 2, 0x100);
    settle(d);
}

// A rename dialog: a prompt, a name input limited to 10 characters, a check box and OK and
// Cancel; the identifiers follow the order of the adds (automatic ones from 12).
struct RenameDialog
{
    // Open for changes until it is handed to open; the two identifiers below are valid only for
    // the template built here.
    Builder b;
    std::int32_t name = 0;
    std::int32_t keep = 0;
    RenameDialog(bool withCancel = true, bool withOk = true)
    {
        b.begin({0, 0, 296, 120}, "Rename");
        b.addLabel({8, 8, 280, 16}, "New name:");
        b.addTextInput({8, 30, 280, 24}, "Init", "Name", 10, std::nullopt, std::nullopt);
        // The builder numbers the input itself, so its identifier is read from the newest record,
        // before the next add puts another record at the back.
        name = b.records().back().identifier;
        b.addCheckBox({8, 60, 200, 20}, "Keep", "Keep the old one", std::nullopt);
        keep = b.records().back().identifier;
        // Buttons captioned OK and Cancel are found under the fixed kOkIdentifier and
        // kCancelIdentifier, not under automatic numbers. Leaving one out gives a dialog in which
        // that identifier has no control.
        if (withOk) b.addButton({120, 88, 80, 24}, "OK", "OK", false, std::nullopt);
        if (withCancel) b.addButton({208, 88, 80, 24}, "Cancel", "Cancel", false, std::nullopt);
    }
};

// Gives each case a display, a fixed font and fresh window options. The options belong to the
// fixture object, which gtest builds anew for every case, so a case may change them freely before
// it calls open.
class DialogUnderX : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SARVO_REQUIRE_XVFB(dialogWindowXvfb());
        // Text is drawn into the goldens, so the font must not depend on what the machine has
        // installed.
        SARVO_USE_ONLY_VERA_FONT();
        options.display = dialogWindowXvfb().displayName();
    }
    // The finder is static and would outlast the case; clearing it keeps this font choice away
    // from later tests in the same process.
    void TearDown() override { AM_AGG_Context::setSystemFontFinder(nullptr); }

    // Opens the template with the current options and settles it, so that the initial focus is in
    // place before a case sends its first key. It returns a value, which rules out ASSERT here: a
    // failure is recorded and null returned, so callers must check the pointer before using it.
    std::unique_ptr<AM_DialogWindow> open(const Builder& b)
    {
        std::string error;
        auto d = AM_DialogWindow::open(b, options, error);
        EXPECT_TRUE(d) << error;
        if (d) settle(*d);
        return d;
    }

    AM_DialogWindow::Options options;
};
} // namespace

TEST_F(DialogUnderX, TypingIntoTheFirstInputAndReturnDeliversOkWithTheTexts)
{
    RenameDialog r;
    auto d = open(r.b);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->title(), "Rename");
    EXPECT_EQ(d->focusedIdentifier(), r.name) << "the first tab stop has the focus";
    // The input opens with "Init" selected, so the first letter replaces all of it; without that
    // selection the text would end up containing both.
    type(*d, {XKB_KEY_a, XKB_KEY_b, XKB_KEY_c});
    EXPECT_EQ(d->textOf(r.name), "abc") << "the whole initial text was selected and replaced";
    EXPECT_FALSE(d->isDone());
    type(*d, {XKB_KEY_Return});
    ASSERT_TRUE(d->isDone());
    EXPECT_EQ(d->closingIdentifier(), AM_DialogTemplate::kOkIdentifier);
    EXPECT_EQ(d->closingName(), "OK");
    // Result keys are the control's tag plus a suffix for its kind: "Name" gives NameText and
    // "Keep" gives KeepValue. The label and the buttons add no entries, which comparing the whole
    // map proves.
    EXPECT_EQ(d->results(),
              (std::map<std::string, std::string>{{"NameText", "abc"}, {"KeepValue", "false"}}));
}

// The limit counts differently on the two sides: with 10, the field holds ten characters while
// editing, but the delivered text is cut to nine.
TEST_F(DialogUnderX, AnInputLimitedToTenTakesTenCharactersAndDeliversNineBytes)
{
    RenameDialog r;
    auto d = open(r.b);
    ASSERT_TRUE(d);
    // Twelve letters are sent; j is the tenth, so k and l are dropped.
    type(*d, {XKB_KEY_a, XKB_KEY_b, XKB_KEY_c, XKB_KEY_d, XKB_KEY_e, XKB_KEY_f, XKB_KEY_g, XKB_KEY_h,
              XKB_KEY_i, XKB_KEY_j, XKB_KEY_k, XKB_KEY_l});
    EXPECT_EQ(d->textOf(r.name), "abcdefghij");
    // BackSpace removes j, Left puts the caret between h and i, and Delete removes i, which leaves
    // eight characters and room for two.
    type(*d, {XKB_KEY_BackSpace, XKB_KEY_Left, XKB_KEY_Delete});
    EXPECT_EQ(d->textOf(r.name), "abcdefgh");
    type(*d, {XKB_KEY_x, XKB_KEY_y, XKB_KEY_z});
    EXPECT_EQ(d->textOf(r.name), "abcdefghxy") << "full again after two of the three";
    type(*d, {XKB_KEY_Return});
    ASSERT_TRUE(d->isDone());
    // The field showed "abcdefghxy"; the last of its ten characters is missing from the result.
    EXPECT_EQ(d->results().at("NameText"), "abcdefghx");
}

// Three ways to cancel must look the same to the caller. The dialogs without a Cancel button leave
// out the button way, as there is nothing to click.
TEST_F(DialogUnderX, EscapeTheCloseBoxAndTheCancelButtonEndWithCancel)
{
    enum class Way
    {
        Escape,
        CloseBox,
        CancelButton,
    };
    struct Case
    {
        Way way;
        bool withCancel;
        std::int32_t identifier;
        const char* name;
    };
    const Case cases[] = {
        {Way::Escape, true, 2, "Cancel"},
        {Way::CloseBox, true, 2, "Cancel"},
        {Way::CancelButton, true, 2, "Cancel"},
        // Without a Cancel control the identifier has no name: the callback still hears "Cancel".
        {Way::Escape, false, 2, "Cancel"},
        {Way::CloseBox, false, 2, "Cancel"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.way));
        // A dialog ends once, so each row builds and opens its own.
        RenameDialog r(c.withCancel);
        auto d = open(r.b);
        ASSERT_TRUE(d);
        // Replaces the selected "Init", so the result check below can tell edited text from the
        // initial one.
        type(*d, {XKB_KEY_q});
        if (c.way == Way::Escape) type(*d, {XKB_KEY_Escape});
        if (c.way == Way::CloseBox)
        {
            // Sends what a window manager sends when the user clicks the close box; Xvfb runs
            // without one, so the window gets the request directly.
            d->window().sendCloseRequest();
            settle(*d);
        }
        if (c.way == Way::CancelButton) click(*d, AM_DialogTemplate::kCancelIdentifier);
        ASSERT_TRUE(d->isDone());
        EXPECT_EQ(d->closingIdentifier(), c.identifier);
        EXPECT_EQ(d->closingName(), c.name);
        EXPECT_EQ(d->results().at("NameText"), "q") << "results are collected however it closed";
    }
}

// Return stands for the OK identifier, and with no such control it is ignored, not turned into a
// cancel.
TEST_F(DialogUnderX, ReturnWithoutAnOkControlClosesNothing)
{
    RenameDialog r(true, false);
    auto d = open(r.b);
    ASSERT_TRUE(d);
    type(*d, {XKB_KEY_Return});
    EXPECT_FALSE(d->isDone()) << "OK closes only a dialog that has an OK control";
    // Shows that the dialog was still handling keys, so the open state above was not just a window
    // that had stopped reacting.
    type(*d, {XKB_KEY_Escape});
    EXPECT_TRUE(d->isDone());
}

TEST_F(DialogUnderX, TabMovesThroughTheTabStopsAndSpaceActsOnTheFocusedControl)
{
    RenameDialog r;
    auto d = open(r.b);
    ASSERT_TRUE(d);
    // Focus starts on the name input, so the first Tab lands on the check box, and the fourth
    // wraps from Cancel back to the input.
    const std::int32_t order[] = {r.keep, AM_DialogTemplate::kOkIdentifier,
                                  AM_DialogTemplate::kCancelIdentifier, r.name};
    for (const std::int32_t expected : order)
    {
        type(*d, {XKB_KEY_Tab});
        EXPECT_EQ(d->focusedIdentifier(), expected);
    }
    type(*d, {XKB_KEY_Tab}, XCB_MOD_MASK_SHIFT);
    EXPECT_EQ(d->focusedIdentifier(), AM_DialogTemplate::kCancelIdentifier) << "Shift+Tab goes back";
    // Two more steps back from Cancel: first to OK, then to the check box.
    type(*d, {XKB_KEY_Tab}, XCB_MOD_MASK_SHIFT);
    type(*d, {XKB_KEY_Tab}, XCB_MOD_MASK_SHIFT);
    ASSERT_EQ(d->focusedIdentifier(), r.keep);
    type(*d, {XKB_KEY_space});
    EXPECT_TRUE(d->isChecked(r.keep));
    EXPECT_FALSE(d->isDone()) << "a check box only flips";
    // The box is flipped three times in all: Space sets it, this click clears it and the next one
    // sets it again, hence the "true" in the results at the end.
    click(*d, r.keep);
    EXPECT_FALSE(d->isChecked(r.keep));
    click(*d, r.keep);
    // From the check box the two Tabs pass OK and stop on Cancel.
    type(*d, {XKB_KEY_Tab, XKB_KEY_Tab});
    ASSERT_EQ(d->focusedIdentifier(), AM_DialogTemplate::kCancelIdentifier);
    // An OK button exists too, so this tells the focused button from the default one.
    type(*d, {XKB_KEY_Return});
    ASSERT_TRUE(d->isDone());
    EXPECT_EQ(d->closingName(), "Cancel") << "Return presses the focused button, not the default one";
    EXPECT_EQ(d->results().at("KeepValue"), "true");
}

// Controls with a tab index are visited by ascending index, before those without one. The adds
// here have none, 1 and 0, so the order is third, second, first: the exact reverse of the order
// they were added in.
TEST_F(DialogUnderX, TabIndicesComeFirstInTheirOrder)
{
    Builder b;
    b.begin({0, 0, 200, 100}, "Order");
    b.addButton({8, 8, 60, 24}, "First", "first", false, std::nullopt);
    const std::int32_t first = b.records().back().identifier;
    b.addButton({8, 40, 60, 24}, "Second", "second", false, 1);
    const std::int32_t second = b.records().back().identifier;
    b.addButton({8, 72, 60, 24}, "Third", "third", false, 0);
    const std::int32_t third = b.records().back().identifier;
    auto d = open(b);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->focusedIdentifier(), third);
    type(*d, {XKB_KEY_Tab});
    EXPECT_EQ(d->focusedIdentifier(), second);
    type(*d, {XKB_KEY_Tab});
    EXPECT_EQ(d->focusedIdentifier(), first);
    type(*d, {XKB_KEY_space});
    ASSERT_TRUE(d->isDone());
    EXPECT_EQ(d->closingIdentifier(), first);
    // The closing name is the button's action "first", not its caption "First".
    EXPECT_EQ(d->closingName(), "first");
}

// Return has two meanings in a multi-line input: with Shift it breaks the line, without it the
// dialog's default button is pressed, as in a single-line one.
TEST_F(DialogUnderX, ReturnInAMultilineInputPressesTheDefaultButtonUnlessShifted)
{
    Builder b;
    b.begin({0, 0, 240, 140}, "Notes");
    b.addMultilineTextInput({8, 8, 224, 80}, "", "Notes", 0, std::nullopt, std::nullopt);
    b.addButton({150, 100, 80, 24}, "ok", "accept", false, std::nullopt);
    auto d = open(b);
    ASSERT_TRUE(d);
    type(*d, {XKB_KEY_a});
    // This Return must go in its own call, since the state bits apply to every key of a call.
    type(*d, {XKB_KEY_Return}, XCB_MOD_MASK_SHIFT);
    type(*d, {XKB_KEY_b});
    type(*d, {XKB_KEY_Tab});
    EXPECT_EQ(d->focusedIdentifier(), AM_DialogTemplate::kOkIdentifier) << "Tab leaves a multi-line input";
    // Goes back into the input, because Return on the focused button would close the dialog
    // without testing the input's handling.
    type(*d, {XKB_KEY_Tab}, XCB_MOD_MASK_SHIFT);
    type(*d, {XKB_KEY_End});
    type(*d, {XKB_KEY_Return});
    ASSERT_TRUE(d->isDone());
    EXPECT_EQ(d->closingIdentifier(), AM_DialogTemplate::kOkIdentifier)
        << "lower-case ok is the default button";
    EXPECT_EQ(d->closingName(), "accept");
    // One line break, from the shifted Return; the plain Return that closed the dialog left none
    // in the text.
    EXPECT_EQ(d->results().at("NotesText"), "a\nb");
}

TEST_F(DialogUnderX, TheDialogIsCentredOnTheEditorAndTransientForItsWindow)
{
    std::string error;
    // A second connection plays the editor, so its windows are foreign to the dialog's connection,
    // as window identifiers are shared across the server.
    auto host = AM_XcbConnection::open(dialogWindowXvfb().displayName().c_str(), error);
    ASSERT_TRUE(host) << error;
    const std::uint32_t top = host->createWindow(0, 400, 300);
    const std::uint32_t child = host->createWindow(top, 100, 100);
    // Requests of two connections have no order between them. Without this round trip the dialog
    // could name a window that the server has not created yet.
    host->sync();
    // A plug-in editor is usually a child of the host's window; the search climbs from the child
    // to its top-level window, and a top-level window yields itself.
    EXPECT_EQ(AM_X11Window::topLevelOf(*host, child), top);
    EXPECT_EQ(AM_X11Window::topLevelOf(*host, top), top);

    // The area is given apart from the owner window: top is 400 x 300, while the dialog is centred
    // on a 600 x 400 area at 100, 50.
    options.transientFor = top;
    options.areaX = 100;
    options.areaY = 50;
    options.areaWidth = 600;
    options.areaHeight = 400;
    RenameDialog r;
    auto d = open(r.b);
    ASSERT_TRUE(d);
    // 296 x 120 rounds up to 296 x 120 pixels (148 x 60 units).
    EXPECT_EQ(d->width(), 296);
    EXPECT_EQ(d->height(), 120);
    // Half of the space left over on each side: 100 + 304 / 2 = 252 across, and 50 + 280 / 2 = 190
    // down.
    EXPECT_EQ(d->rootX(), 100 + (600 - 296) / 2);
    EXPECT_EQ(d->rootY(), 50 + (400 - 120) / 2);
    xcb_connection_t* c = host->raw();
    xcb_get_property_reply_t* p = xcb_get_property_reply(
        c, xcb_get_property(c, 0, d->window().id(), XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1),
        nullptr);
    ASSERT_TRUE(p);
    // The length is in bytes: one 32-bit window identifier. An absent property would give 0, and
    // the read below would go past the reply.
    ASSERT_EQ(xcb_get_property_value_length(p), 4);
    EXPECT_EQ(*static_cast<const std::uint32_t*>(xcb_get_property_value(p)), top);
    // xcb replies are allocated with malloc and belong to the caller, so each is freed before the
    // pointer is used again.
    std::free(p);
    p = xcb_get_property_reply(
        c, xcb_get_property(c, 0, d->window().id(), XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 16), nullptr);
    ASSERT_TRUE(p);
    EXPECT_EQ(std::string(static_cast<const char*>(xcb_get_property_value(p)),
                          static_cast<std::size_t>(xcb_get_property_value_length(p))),
              "Rename");
    std::free(p);
    // The dialog goes before the window it is transient for.
    d.reset();
    host->destroyWindow(top);
}

// run blocks its caller, calls the tick about every 5 ms and returns the closing identifier. Its
// optional last argument is asked whether to go on, which lets the owner end a dialog that the
// user has not answered.
TEST_F(DialogUnderX, TheNestedLoopKeepsTickingUntilTheDialogEnds)
{
    RenameDialog r;
    auto d = open(r.b);
    ASSERT_TRUE(d);
    int ticks = 0;
    AM_DialogWindow* window = d.get();
    const std::int32_t closed = d->run(
        [&]
        {
            // The user answers on the third tick.
            if (++ticks == 3)
            {
                const std::uint8_t code = window->window().keycodeOf(XKB_KEY_Return);
                window->window().sendKey(true, code, 0);
            }
        },
        5);
    EXPECT_EQ(closed, AM_DialogTemplate::kOkIdentifier);
    // The key sent on the third tick comes back through the server, so further ticks may run
    // before the dialog ends.
    EXPECT_GE(ticks, 3);

    RenameDialog again;
    // The new window is opened before the assignment destroys the first one; the raw pointer taken
    // above is dangling from here on.
    d = open(again.b);
    ASSERT_TRUE(d);
    ticks = 0;
    // No key is sent here. The second tick makes the condition false, and the loop reports Cancel.
    const std::int32_t replaced = d->run([&] { ++ticks; }, 5, [&] { return ticks < 2; });
    EXPECT_EQ(replaced, AM_DialogTemplate::kCancelIdentifier) << "a dialog told to stop ends as cancelled";
}

TEST_F(DialogUnderX, TheDrawnDialogMatchesItsGoldenAndTheScreen)
{
    RenameDialog r;
    auto d = open(r.b);
    ASSERT_TRUE(d);
    click(*d, r.keep);
    // The click left the focus on the check box; three Tabs pass OK and Cancel and reach the
    // input, so the golden shows a set check box and a focused input.
    type(*d, {XKB_KEY_Tab, XKB_KEY_Tab, XKB_KEY_Tab});
    ASSERT_EQ(d->focusedIdentifier(), r.name);
    const GoldenPng::Image drawn = GoldenPng::fromBuffer(d->pixels(), d->width(), d->height(), d->width());
    EXPECT_TRUE(GoldenPng::matches("dialog_rename", drawn, 8));
    // The window shows exactly what was drawn.
    std::vector<std::uint32_t> shot;
    // Makes sure the server has carried out the drawing before its pixels are read back.
    d->connection().sync();
    ASSERT_TRUE(d->connection().getPixels(d->window().id(), 0, 0, d->width(), d->height(), shot));
    ASSERT_EQ(shot.size(), drawn.pixels.size());
    std::size_t differing = 0;
    // The top byte is left out because a window without an alpha channel does not keep it; the
    // colour must agree exactly in every pixel.
    for (std::size_t i = 0; i < shot.size(); ++i)
        if ((shot[i] & 0xFFFFFFu) != (d->pixels()[i] & 0xFFFFFFu)) ++differing;
    EXPECT_EQ(differing, 0u);
}

// --- message boxes -------------------------------------------------------------------------

namespace
{
// Builds the host for message boxes. showMessageBox does not return until the box has ended, so
// whoever answers it has to act from the opened callback; with an empty function nobody does,
// which suits cases that open no window.
AM_EditorDialogs::Host boxHost(std::function<void(AM_DialogWindow&)> user)
{
    AM_EditorDialogs::Host h;
    h.runner.display = dialogWindowXvfb().displayName();
    h.runner.periodMs = 5;
    h.runner.opened = std::move(user);
    return h;
}
} // namespace

// The answer must follow the button pressed, not its caption. Rows send a number of Tabs and then
// one key: in a YesNoCancel box, Return answers Yes after no Tab, No after one, and Escape answers
// Cancel.
TEST_F(DialogUnderX, MessageBoxesAnswerTheButtonPressed)
{
    using Style = AM_MessageBoxRequest::Style;
    struct Case
    {
        Style style;
        // Return and Space press the focused button; Escape asks for Cancel, which a box with a
        // lone OK button answers as OK.
        std::uint32_t keysym; // a key typed on the box, after `tabs` Tabs
        int tabs;
        int answer;
        const char* noLabel = nullptr; // a label of the No button that reads as another
    };
    const Case cases[] = {
        {Style::OK, XKB_KEY_Return, 0, MessageBoxControl::OK},
        {Style::OK, XKB_KEY_Escape, 0, MessageBoxControl::OK},
        {Style::OKCancel, XKB_KEY_Return, 0, MessageBoxControl::OK},
        {Style::OKCancel, XKB_KEY_Escape, 0, MessageBoxControl::Cancel},
        {Style::OKCancel, XKB_KEY_space, 1, MessageBoxControl::Cancel},
        {Style::YesNoCancel, XKB_KEY_Return, 0, MessageBoxControl::Yes},
        {Style::YesNoCancel, XKB_KEY_Return, 1, MessageBoxControl::No},
        {Style::YesNoCancel, XKB_KEY_Escape, 0, MessageBoxControl::Cancel},
        // A No labelled "Cancel" (the overwrite question's middle button) stays No.
        {Style::YesNoCancel, XKB_KEY_Return, 1, MessageBoxControl::No, "Cancel"},
        {Style::YesNoCancel, XKB_KEY_Return, 2, MessageBoxControl::Cancel, "Cancel"},
    };
    for (const Case& c : cases)
    {
        // Packs the row into one number: style times 100, plus tabs times 10, plus the answer.
        SCOPED_TRACE(static_cast<int>(c.style) * 100 + c.tabs * 10 + static_cast<int>(c.answer));
        std::vector<std::string> shownTitles;
        // While this object lives it is the process's dialog service, which the address check
        // below confirms. It must therefore stay in scope until the box has been answered.
        AM_EditorDialogs dialogs(boxHost(
            [&](AM_DialogWindow& box)
            {
                shownTitles.push_back(box.title());
                settle(box);
                for (int i = 0; i < c.tabs; ++i)
                    type(box, {XKB_KEY_Tab});
                type(box, {c.keysym});
            }));
        AM_MessageBoxRequest request;
        request.title = "Installation Error!";
        request.message = "Could not find Locale files.\n Please reinstall.";
        request.style = c.style;
        // The caption shows as "O&K", so an answer looked up by the text "OK" would miss this
        // button.
        request.buttonLabels = {{MessageBoxControl::OK, "O&&K"}};
        if (c.noLabel) request.buttonLabels[MessageBoxControl::No] = c.noLabel;
        EXPECT_EQ(&dialogService(), &dialogs) << "an open editor shows the process's boxes";
        EXPECT_EQ(dialogService().showMessageBox(request), c.answer);
        // Exactly one box opened per request; the list is filled by the callback.
        EXPECT_EQ(shownTitles, std::vector<std::string>{"Installation Error!"});
    }
}

// Checks the template alone, without opening a window: the builder's words are read back and
// compared item by item.
TEST_F(DialogUnderX, TheMessageBoxTemplateHoldsTheMessageAndItsButtonsRightAligned)
{
    AM_EditorDialogs dialogs(boxHost({}));
    AM_MessageBoxRequest request;
    request.title = "Save";
    request.message = "Save the changes?\nThey are lost otherwise.";
    request.style = AM_MessageBoxRequest::Style::YesNoCancel;
    request.buttonLabels = {{MessageBoxControl::Yes, "Save && close"}};
    const Builder b = dialogs.messageBoxTemplate(request);
    AM_DialogTemplate::TemplateView view;
    std::string error;
    ASSERT_TRUE(AM_DialogTemplate::readTemplate(b.words(), view, error)) << error;
    // The message and three buttons.
    ASSERT_EQ(view.items.size(), 4u);
    EXPECT_EQ(view.title, "Save");
    EXPECT_EQ(view.items[0].windowClass, "static");
    EXPECT_EQ(view.items[0].text, request.message);
    std::vector<std::string> captions;
    for (std::size_t i = 1; i < view.items.size(); ++i)
        captions.push_back(view.items[i].text);
    EXPECT_EQ(captions, (std::vector<std::string>{"Save & close", "No", "Cancel"}))
        << "a doubled ampersand shows as one";
    EXPECT_EQ(view.items[1].style & AM_DialogTemplate::kButtonTypeMask, AM_DialogTemplate::kButtonDefault);
    const auto& last = view.items.back();
    // Right edge plus a margin of 16 pixels. Template units are coarser than pixels, so both sides
    // are converted before they are compared.
    EXPECT_EQ(AM_DialogTemplate::toPixelsX(last.x + last.width),
              AM_DialogTemplate::toPixelsX(view.width) - 16);
    EXPECT_LT(view.items[1].x, view.items[2].x);
}

// An icon pushes the message to the right. It is 32 pixels wide with a margin of 16, so it ends at
// 48, and 12 more pixels of gap put the text at 60; without an icon the text starts at the margin.
TEST_F(DialogUnderX, BoxesOfTheWarningAndErrorKindsShowTheirIconLeftOfTheMessage)
{
    using Icon = AM_MessageBoxRequest::Icon;
    const struct
    {
        Icon icon;
        float messageX;
    } cases[] = {
        {Icon::None, 16.0f},
        {Icon::Warning, 60.0f},
        {Icon::Error, 60.0f},
    };
    std::map<Icon, std::uint32_t> centres;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.icon));
        AM_EditorDialogs dialogs(boxHost(
            [&](AM_DialogWindow& box)
            {
                // The pixels may be read only after the box has been drawn.
                settle(box);
                // The middle of the icon, 16 + 16 pixels in from the top left corner;
                // a pixel of the buffer is 0xAARRGGBB.
                centres[c.icon] = box.pixels()[32 * box.width() + 32] & 0xFFFFFFu;
                if (c.icon == Icon::Warning)
                {
                    const GoldenPng::Image drawn =
                        GoldenPng::fromBuffer(box.pixels(), box.width(), box.height(), box.width());
                    EXPECT_TRUE(GoldenPng::matches("message_box_warning", drawn, 8));
                }
                // Ends the box; without an answer the show call would not return.
                type(box, {XKB_KEY_Return});
            }));
        AM_MessageBoxRequest request;
        request.title = "Warning";
        request.message = "The sample could not be read.";
        request.icon = c.icon;
        const Builder b = dialogs.messageBoxTemplate(request);
        AM_DialogTemplate::TemplateView view;
        std::string error;
        ASSERT_TRUE(AM_DialogTemplate::readTemplate(b.words(), view, error)) << error;
        EXPECT_EQ(AM_DialogTemplate::toPixelsX(view.items[0].x), static_cast<std::int32_t>(c.messageX));
        // A one-line message is lower than the icon, so with an icon the message item is stretched
        // to at least the icon's 32 pixels.
        EXPECT_GE(AM_DialogTemplate::toPixelsY(view.items[0].height), c.icon == Icon::None ? 0 : 32);
        EXPECT_EQ(dialogService().showMessageBox(request), MessageBoxControl::OK);
    }
    // The background constant keeps its colour above an alpha byte, so the shift brings it into
    // the 0xRRGGBB form of the stored pixels.
    EXPECT_EQ(centres[Icon::None], AM_DialogWindow::kBackgroundColour >> 8) << "no icon, no sign";
    // The warning's middle is in its "!" stroke (dark); the error's is in its white cross.
    const auto channel = [](std::uint32_t rgb, int shift) { return (rgb >> shift) & 0xFFu; };
    EXPECT_LT(channel(centres[Icon::Warning], 16), 0x60u) << std::hex << centres[Icon::Warning];
    // Green and blue near their maximum rule out a strong red, so the sample lies in the cross and
    // not in a red field around it.
    EXPECT_GT(channel(centres[Icon::Error], 8), 0xE0u) << std::hex << centres[Icon::Error];
    EXPECT_GT(channel(centres[Icon::Error], 0), 0xE0u);
}

// --- JSON dialogs --------------------------------------------------------------------------

namespace
{
using Files = std::map<std::string, std::string>;

// A locale archive held in memory: it maps entry paths to contents and notes every path it is
// asked for. Opening does nothing, and the entry list stays empty, so a dialog can be found by its
// exact path alone.
class MapReader final : public AM_Locale::Reader
{
public:
    explicit MapReader(std::map<std::string, std::string> f) : files(std::move(f)) {}
    bool open(const std::filesystem::path&, bool, const AM_Locale::EntryFilter&) override { return true; }
    const std::vector<AM_Locale::Entry>& entries() const override { return none; }
    std::optional<std::string> getFile(std::string_view path) override
    {
        // Noted before the lookup, so requests for absent files are seen as well.
        asked.emplace_back(path);
        const auto it = files.find(std::string(path));
        if (it == files.end()) return std::nullopt;
        return it->second;
    }
    std::map<std::string, std::string> files;
    std::vector<std::string> asked;
    // Stays empty; it is a member because entries returns a reference that must outlive the call.
    std::vector<AM_Locale::Entry> none;
};

// No button has the action OK, and the default one stands last, so a Return that reports DoRename
// must have followed the Default mark. The input has no text of its own; it comes from a variable.
const char* const kRenameJson = R"({
  "Type": "Dialog", "Text": "Rename",
  "Controls": [ { "Type": "VStack", "Controls": [
    { "Type": "Label", "Text": "New name:" },
    { "Type": "TextInput", "Tag": "Name", "MaxTextSize": 10, "Width": 240 },
    { "Type": "CheckBox", "Tag": "Keep", "Text": "Keep", "Value": true },
    { "Type": "HStack", "Controls": [
      { "Type": "Button", "Text": "Cancel", "Action": "Cancel" },
      { "Type": "Button", "Text": "Rename", "Action": "DoRename", "Default": true } ] } ] } ]
})";
} // namespace

// Follows a description from the archive to the caller: the name becomes a path, the variables
// fill the controls, and the callback gets the action and the values after the window has ended.
TEST_F(DialogUnderX, AJsonDialogRunsAndReportsTheActionAndValues)
{
    MapReader reader(Files{{"dialogs/Rename.json", kRenameJson}});
    std::vector<std::int32_t> focusAtOpen;
    AM_X11DialogRunner::Host h;
    h.display = dialogWindowXvfb().displayName();
    h.periodMs = 5;
    h.opened = [&](AM_DialogWindow& d)
    {
        focusAtOpen.push_back(d.focusedIdentifier());
        settle(d);
        EXPECT_EQ(d.textOf(d.focusedIdentifier()), "old") << "the variable gave the input its text";
        // "new" replaces the selected "old", then Return presses the default button from within
        // the input.
        type(d, {XKB_KEY_n, XKB_KEY_e, XKB_KEY_w, XKB_KEY_Return});
    };
    AM_X11DialogRunner runner(h);
    std::vector<std::pair<std::string, AM_JsonDialog::Values>> calls;
    AM_JsonDialog::showDialog(
        &reader, "en", "Rename",
        [&](const std::string& action, const AM_JsonDialog::Values& v) { calls.emplace_back(action, v); },
        {{"NameText", "old"}}, {}, runner);
    // The path is made from the dialog's name; the language "en" is not part of it and appears in
    // log messages.
    EXPECT_EQ(reader.asked, std::vector<std::string>{"dialogs/Rename.json"});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, "DoRename") << "Return pressed the default button";
    EXPECT_EQ(calls[0].second, (AM_JsonDialog::Values{{"NameText", "new"}, {"KeepValue", "true"}}));
    EXPECT_EQ(focusAtOpen.size(), 1u);
}

// A dialog that cannot be shown leaves one line in the log, opens no window and does not call
// back.
TEST_F(DialogUnderX, MissingAndBrokenDescriptionsAreLoggedAndCallNothing)
{
    struct Case
    {
        const char* name;
        const char* logged;
    };
    const Case cases[] = {
        {"Absent", "ERROR(showDialog): Can't find 'Absent' in dialogs 'en'."},
        {"../Rename", "ERROR(showDialog): Can't find '../Rename' in dialogs 'en'."},
        {"Comma", "ERROR(dialog): Could not parse dialogs named 'Comma'. Error: "},
    };
    // The comma after the last member makes the first entry invalid JSON. The second entry exists
    // under the very path that "../Rename" would lead to, so the refusal has to come from the name
    // itself and not from a failed lookup.
    MapReader reader(Files{{"dialogs/Comma.json", R"({"Type": "Dialog", "Controls": [],})"},
                           {"dialogs/../Rename.json", kRenameJson}});
    AM_X11DialogRunner::Host h;
    h.display = dialogWindowXvfb().displayName();
    int opened = 0;
    h.opened = [&](AM_DialogWindow& d)
    {
        ++opened;
        // Ends a window that should not have opened, so that a failure shows up in the count and
        // does not hang the test.
        d.close(2);
    };
    AM_X11DialogRunner runner(h);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh capture per row, so the count of 1 refers to this row's message.
        TestLogCapture log;
        int calls = 0;
        AM_JsonDialog::showDialog(
            &reader, "en", c.name, [&](const std::string&, const AM_JsonDialog::Values&) { ++calls; }, {}, {},
            runner);
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(TestLogCapture::countContaining(c.logged), 1);
    }
    EXPECT_EQ(opened, 0);
    int calls = 0;
    AM_JsonDialog::showDialog(
        nullptr, "en", "Rename", [&](const std::string&, const AM_JsonDialog::Values&) { ++calls; }, {}, {},
        runner);
    EXPECT_EQ(calls, 0) << "without a reader nothing happens";
}

// The second dialog is shown from the timer of the first one's nested loop. The inner call runs to
// its end first; then the outer loop finds its dialog replaced and returns without calling back.
TEST_F(DialogUnderX, ASecondDialogReplacesTheOpenOne)
{
    MapReader reader(Files{{"dialogs/Rename.json", kRenameJson}});
    // The tick needs the service, but the service is built from the host that holds the tick. The
    // pointer is filled in before the first dialog is shown.
    AM_EditorDialogs* service = nullptr;
    std::vector<std::string> heard;
    int ticks = 0;
    // The view manager holds the open dialog's delegate.
    AM_ViewMan vm;
    std::vector<AM_Dialog::Delegate*> delegates;
    AM_EditorDialogs::Host host = boxHost({});
    host.viewMan = &vm;
    host.runner.opened = [&](AM_DialogWindow& d)
    {
        // Records whose delegate the view manager holds at the moment each window opens.
        delegates.push_back(vm.getDialogDelegate());
        // The second dialog is answered at once; the first waits for the timer.
        if (d.title() == "Second") d.command(AM_DialogTemplate::kOkIdentifier);
    };
    host.runner.tick = [&]
    {
        // Fires once, on the second tick. The count has already moved on if the timer also runs
        // during the second dialog, so no third one is opened.
        if (++ticks != 2) return;
        AM_Dialog::Description second;
        second.type = AM_Dialog::Type::Dialog;
        second.title = "Second";
        second.root.type = AM_Dialog::ControlType::VStack;
        AM_Dialog::Control ok;
        ok.type = AM_Dialog::ControlType::Button;
        ok.text = "OK";
        ok.action = "OK";
        second.root.children.push_back(ok);
        service->showDescription(second, "Second",
                                 [&](const std::string& action, const AM_ViewDialogService::Values&)
                                 { heard.push_back("second " + action); });
    };
    AM_EditorDialogs dialogs(host);
    service = &dialogs;
    AM_Dialog::Description first;
    first.type = AM_Dialog::Type::Dialog;
    first.title = "First";
    first.root.type = AM_Dialog::ControlType::VStack;
    AM_Dialog::Control label;
    label.type = AM_Dialog::ControlType::Label;
    label.text = "waiting";
    // With a label as its single control and no user at hand, the first dialog can end here only
    // by being replaced.
    first.root.children.push_back(label);
    dialogs.showDescription(first, "First",
                            [&](const std::string& action, const AM_ViewDialogService::Values&)
                            { heard.push_back("first " + action); });
    EXPECT_EQ(heard, std::vector<std::string>{"second OK"}) << "the replaced dialog's caller hears nothing";
    ASSERT_EQ(delegates.size(), 2u);
    EXPECT_NE(delegates[0], nullptr);
    EXPECT_NE(delegates[1], nullptr);
    EXPECT_NE(delegates[0], delegates[1]) << "the second dialog's delegate took the first one's place";
    EXPECT_EQ(vm.getDialogDelegate(), nullptr) << "ended dialogs keep no delegate";
}

// Runs the description file from the resources, so a change to its layout, tab order or variable
// names shows up here.
TEST_F(DialogUnderX, TheEnterTextDialogOfTheLocaleKeepsTheFieldSizeLessOne)
{
    std::ifstream file(std::string(SARVO_TEST_DATA) +
                           "/../../resources/Locale/en/dialogs/AM_View.TextInput.json",
                       std::ios::binary);
    ASSERT_TRUE(file);
    std::stringstream text;
    text << file.rdbuf();
    MapReader reader(Files{{"dialogs/AM_View.TextInput.json", text.str()}});
    const std::map<std::string, std::string> strings = {{"AM_View.TextInput.ok", "OK"},
                                                        {"AM_View.TextInput.cancel", "Cancel"}};
    std::vector<std::string> captions;
    AM_X11DialogRunner::Host h;
    h.display = dialogWindowXvfb().displayName();
    h.periodMs = 5;
    h.opened = [&](AM_DialogWindow& d)
    {
        settle(d);
        EXPECT_EQ(d.title(), "Enter Text");
        // Horizontal sizes come out in steps of 8 pixels: 372 / 8 is 46.5, rounded up to 47 steps,
        // or 376.
        EXPECT_EQ(d.width(), 376) << "372 rounded up to 8";
        EXPECT_EQ(d.height(), 96);
        EXPECT_EQ(d.textOf(d.focusedIdentifier()), "Old");
        EXPECT_EQ(d.textOf(AM_DialogTemplate::kOkIdentifier), "OK") << "the caption was translated";
        // The field takes eight characters of the nine typed; the caller's eight bytes hold seven.
        type(d, {XKB_KEY_a, XKB_KEY_b, XKB_KEY_c, XKB_KEY_d, XKB_KEY_e, XKB_KEY_f, XKB_KEY_g, XKB_KEY_h,
                 XKB_KEY_i});
        EXPECT_EQ(d.textOf(d.focusedIdentifier()), "abcdefgh");
        type(d, {XKB_KEY_Tab});
        EXPECT_EQ(d.focusedIdentifier(), AM_DialogTemplate::kOkIdentifier)
            << "the tab order goes to OK first";
        type(d, {XKB_KEY_Return});
    };
    AM_X11DialogRunner runner(h);
    std::vector<std::pair<std::string, AM_JsonDialog::Values>> calls;
    // NameSize travels as a variable and sets the input's limit: with 8 the field takes
    // "abcdefgh", and the caller gets the first seven characters.
    AM_JsonDialog::showDialog(
        &reader, "en", "AM_View.TextInput",
        [&](const std::string& action, const AM_JsonDialog::Values& v) { calls.emplace_back(action, v); },
        {{"NameText", "Old"}, {"NameSize", "8"}},
        [&](const std::string& key)
        {
            const auto it = strings.find(key);
            // A key without a translation stands for itself, so plain texts in the description
            // pass through unchanged.
            return it == strings.end() ? key : it->second;
        },
        runner);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, "OK");
    // NameSize is an input variable and does not come back among the values.
    EXPECT_EQ(calls[0].second, (AM_JsonDialog::Values{{"NameText", "abcdefg"}}));
}

// Sixteen wide letters do not fit into an input 80 pixels across, so the text must scroll. The
// caret is located in the drawn pixels, as nothing else tells where it is shown.
TEST_F(DialogUnderX, ALongLineSlidesSoTheCaretStaysInTheInput)
{
    Builder b;
    b.begin({0, 0, 160, 60}, "Long");
    b.addTextInput({8, 8, 80, 24}, "", "Name", 0, std::nullopt, std::nullopt);
    const std::int32_t input = b.records().back().identifier;
    auto d = open(b);
    ASSERT_TRUE(d);
    type(*d, {XKB_KEY_w, XKB_KEY_w, XKB_KEY_w, XKB_KEY_w, XKB_KEY_w, XKB_KEY_w, XKB_KEY_w, XKB_KEY_w,
              XKB_KEY_w, XKB_KEY_w, XKB_KEY_w, XKB_KEY_w, XKB_KEY_w, XKB_KEY_w, XKB_KEY_w, XKB_KEY_w});
    // A size of 0 sets no limit that sixteen characters would meet.
    ASSERT_EQ(d->textOf(input).size(), 16u);
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(d->controlRect(input, x, y, w, h));
    // The caret is a column of text ink from 3 below the top to 3 above the bottom.
    const auto ink = [&](std::int32_t px, std::int32_t py)
    { return (d->pixels()[static_cast<std::size_t>(py * d->width() + px)] & 0xFFFFFFu) == 0x101010u; };
    // Stays -1 if no column qualifies, which fails the check below.
    std::int32_t caretColumn = -1;
    // Leaves out the outermost column on either side, where the frame is.
    for (std::int32_t px = x + 1; px < x + w - 1; ++px)
    {
        // A column counts when every row tested is ink: for an input at y 8 and 24 high, these are
        // rows 11 to 28. The slanted strokes of a w do not fill a column from top to bottom, so
        // letters are not taken for the caret.
        bool column = true;
        for (std::int32_t py = y + 3; py < y + h - 3 && column; ++py)
            column = ink(px, py);
        if (column) caretColumn = px;
    }
    EXPECT_GT(caretColumn, x + w / 2) << "the caret at the end of the line shows near the right edge";
}
