// The tag filter in an editor window under Xvfb over the small library: its sections, a
// category made current and one of its tags chosen by clicks, drawn with the Vera font
// (compared with a golden).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "AM_View/AM_AGG/AM_AGG_Context.h"
#include "AM_View/AM_Colour.h"
#include "AM_View/AM_Win_View/AM_AGG_ViewMan.h"
#include "AM_View/AM_Win_View/AM_EditorWindow.h"
#include "AM_View/Controls/AM_View_StateButton.h"
#include "AM_View/Controls/AM_View_TagFilter.h"
#include "platform/x11/AM_XcbConnection.h"
#include "tests/AM_View/Controls/PresetBrowserRig.h"
#include "tests/support/GoldenPng.h"
#include "tests/support/VeraFontOnly.h"
#include "tests/support/XvfbServer.h"
#include <xcb/xcb.h>

namespace
{
// Drives a tag filter through synthetic X clicks in an editor window and compares the painted
// frame with a golden. The fixture holds two connections to one test server: host creates and
// destroys the parent window, display carries the view manager and the editor window. Input and
// painting progress while window->tick() is called, so a click is followed by a run of ticks, and
// a frame request by ticks until the paint count rises. Buttons are found by flow and text, and
// their bounds give the point to click.
XvfbServer& tagFilterWindowXvfb()
{
    static XvfbServer s;
    return s;
}

class TagFilterWindow : public PresetBrowserRig
{
protected:
    void SetUp() override
    {
        SARVO_REQUIRE_XVFB(tagFilterWindowXvfb());
        // The measured button widths and the golden both depend on the glyphs, so the font has to
        // be the same on every machine.
        SARVO_USE_ONLY_VERA_FONT();
        std::string error;
        host = AM_XcbConnection::open(tagFilterWindowXvfb().displayName().c_str(), error);
        ASSERT_TRUE(host) << error;
        parent = host->createWindow(0, kWidth, kHeight);
        display = AM_XcbConnection::open(tagFilterWindowXvfb().displayName().c_str(), error);
        ASSERT_TRUE(display) << error;
        win = std::make_unique<AM_AGG_ViewMan>(&vi, nullptr, display.get(), 0);
        win->setFontsFolderPath(kTestVeraFolder);
        if (auto* context = static_cast<AM_AGG_Context*>(win->getWinContext()))
            context->setBounds(0.0f, 0.0f, float(kWidth), float(kHeight));
        auto* root = new AM_ViewControl(win.get(), {0, 0, kWidth, kHeight});
        root->setFlags(0); // play mode
        win->addControl(root, 0);
        root->setVisibleInLayers(true, 0xFFFFFFFFu, false);
        filter = new AM_View_TagFilter(win.get(), {0, 0, kWidth, kHeight});
        filter->setFlags(0);
        // Pairs of colour slot and RGBA value with alpha in the lowest byte: 0xf0a040ff in slot 10
        // is red f0, green a0, blue 40, opaque.
        const std::pair<std::int32_t, std::uint32_t> colours[] = {
            {0, 0x262b35ffu},  {2, 0x323844ffu},  {3, 0xe0e0e0ffu},  {6, 0x566070ffu},
            {7, 0x3a4150ffu},  {9, 0xc8c8c8ffu},  {10, 0xf0a040ffu}, {12, 0x202020ffu},
            {13, 0xa04040ffu}, {15, 0xffffffffu}, {36, 0x8090c0ffu}, {18, 0x8090c0ffu}};
        for (const auto& [slot, rgba] : colours)
        {
            auto* c = new AM_Colour(win.get(), ("filter " + std::to_string(slot)).c_str(), rgba);
            win->addColour(c);
            filter->setColour(c, slot);
        }
        root->addChildControl(filter, 0xFFFFFFFFu, false);
        filter->setVisibleInLayers(true, 0xFFFFFFFFu, false);
        window = AM_EditorWindow::open(*win, *display, parent, kWidth, kHeight, error);
        ASSERT_TRUE(window) << error;
        filter->receiveMessage(nullptr, 75, 0, nullptr);
    }
    // Runs after a failed SetUp too, hence the check on host. The window was opened on *win and
    // *display, so it goes first, then the view manager, and the parent window last.
    void TearDown() override
    {
        window.reset();
        win.reset();
        if (host) host->destroyWindow(parent);
        // The finder is set on the class, not on one context, so it would otherwise carry over
        // into later tests of the same process.
        AM_AGG_Context::setSystemFontFinder(nullptr);
    }
    // Tests the condition before each tick, so one that already holds costs nothing. After 2000
    // passes, two seconds or more, it returns without a failure; the caller's own checks have to
    // notice.
    void pump(const std::function<bool()>& done)
    {
        for (int i = 0; i < 2000 && !done(); ++i)
        {
            window->tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // For waits with no condition to test: 30 ticks take at least 30 ms.
    void ticks(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            window->tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Gives the first button of the flow whose text matches exactly, or null, which clickOn turns
    // into a test failure.
    AM_StateButton::Control* button(const std::string& flow, const std::string& text)
    {
        for (AM_StateButton::Control* b : filter->buttonsOf(flow))
            if (b->getText() == text) return b;
        return nullptr;
    }
    // Takes the button's bounds as window pixels, with root and filter both at 0, 0. The centre is
    // truncated: x 10 and width 41 give 30.
    void clickOn(AM_StateButton::Control* b)
    {
        ASSERT_TRUE(b);
        const AM_Rect& r = b->getBounds();
        const auto px = static_cast<std::int32_t>(r.x + r.width / 2.0f),
                   py = static_cast<std::int32_t>(r.y + r.height / 2.0f);
        AM_X11Window& x = window->window();
        x.sendButton(true, 1, px, py, 0);
        // An X event carries the state from just before it, so button 1 (0x100) is in the release
        // but not in the press.
        x.sendButton(false, 1, px, py, 0x100);
        ticks(30);
    }
    GoldenPng::Image frame()
    {
        // Read before the repaint is requested, so that a paint at any moment after the request
        // counts.
        const std::int64_t painted = window->getPaintCount();
        win->invalidateAll();
        // Width and height 0 reach to the window's edges, and the 1 asks the server for an Expose
        // event, so the whole window is painted again.
        xcb_clear_area(display->raw(), 1, window->id(), 0, 0, 0, 0);
        display->sync();
        pump([&] { return window->getPaintCount() > painted; });
        display->sync();
        AM_Win_Context* context = win->getWinContext();
        if (!context) return {};
        // The smaller of both sizes keeps the copy inside the context's pixels if it is not as
        // large as the window.
        return GoldenPng::fromBuffer(context->getPixels(), std::min(kWidth, context->getPixelWidth()),
                                     std::min(kHeight, context->getPixelHeight()), context->getStride());
    }

    static constexpr std::int32_t kWidth = 240, kHeight = 260;
    // Members are destroyed in reverse order, which also ends window before win and win before the
    // display they use.
    std::unique_ptr<AM_XcbConnection> host;
    std::unique_ptr<AM_XcbConnection> display;
    std::uint32_t parent = 0;
    std::unique_ptr<AM_AGG_ViewMan> win;
    AM_View_TagFilter* filter = nullptr;
    std::unique_ptr<AM_EditorWindow> window;
};
} // namespace

TEST_F(TagFilterWindow, ACategoryAndOneOfItsTagsChosenByClicksDrawAsTheirGolden)
{
    ticks(30);
    AM_StateButton::Control* bass = button("Categories", "Bass");
    ASSERT_TRUE(bass);
    EXPECT_GT(bass->getBounds().width, 20.0f) << "measured with the font";
    clickOn(bass);
    EXPECT_EQ(filter->getCurrentCategory(), 2);
    clickOn(button("SubCategories", "Sub"));
    clickOn(button("Character", "Warm"));
    // Whole vectors are compared, so this also fixes the order of the tags and shows that the
    // click on the category selected none itself.
    EXPECT_EQ(filter->getSelectedTags(),
              (std::vector<std::int64_t>{browserRigLibrary::TagVocabulary::kSub,
                                         browserRigLibrary::TagVocabulary::kWarm}));
    EXPECT_TRUE(GoldenPng::matches("tag_filter_window", frame(), 3));
}
