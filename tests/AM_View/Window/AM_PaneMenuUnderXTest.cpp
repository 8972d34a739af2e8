// The editor-wide menu a right click on a pane opens, under Xvfb: shown in a popup window
// of ours (compared with a golden), and its scale entry choosing 120 %, which the plug-in
// state keeps as its "GScale" step.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AM_View/panes/AM_View_Pane.h"
#include "tests/AM_View/Window/ControlWindowRig.h"
#include "tests/AM_View/TableInterfaceRig.h"
#include "tests/support/GoldenPng.h"
#include "tests/support/XvfbServer.h"

namespace
{
// The server is a function static, so it starts on the first call and the editor window and the
// popup share one display.
XvfbServer& paneMenuUnderXXvfb()
{
    static XvfbServer s;
    return s;
}

// Holds the two parameters the test reads back. Both members are indexes into `values` and stay -1
// until the constructor has added the parameters.
struct PaneMenuInterface : TableInterface
{
    PaneMenuInterface()
    {
        addModule("PCore");
        scale = addParameter("GScale", kParamKind_Int, -10.0f, 10.0f, 0);
        scaleSet = addParameter("GScSet", kParamKind_Int, 0.0f, 1.0f, 0);
        finishTable();
    }
    std::int32_t scale = -1;
    std::int32_t scaleSet = -1;
};

class PaneMenuUnderX : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SARVO_REQUIRE_XVFB(paneMenuUnderXXvfb());
        SARVO_USE_ONLY_VERA_FONT();
        std::string error;
        ASSERT_TRUE(rig.open(paneMenuUnderXXvfb().displayName(), &vi, error)) << error;
        vm = &rig.vm();
        pane = new AM_View_Pane(vm, {20, 20, 280, 160});
        pane->setName("Back");
        rig.place(pane);
        ASSERT_TRUE(rig.show(error)) << error;
        vm->setDoubleClickTime(-1);
        // The runner plays the user: it opens the popup, takes the picture, clicks the middle of
        // row `chooseRow` and returns the chosen entry. It returns 0 when the popup fails to open
        // or is not done after the click.
        vm->setPopupRunner([this](AM_PopupMenuPages&& pages) {
            // Copied before the move below, because `rowTop` and the test body still need the
            // pages.
            shownPages = pages;
            std::string reason;
            auto popup = AM_PopupMenuWindow::open(paneMenuUnderXXvfb().displayName(), std::move(pages), 40, 30, reason);
            if (!popup)
            {
                ADD_FAILURE() << reason;
                return 0;
            }
            ControlWindowRig::settle(*popup);
            // Taken before the click, while the menu is still open with nothing chosen.
            shot = GoldenPng::fromBuffer(popup->pixels(), popup->width(), popup->height(), popup->width());
            const std::int32_t y = shownPages.rowTop(0, chooseRow) + AM_PopupMenuPages::kRowHeight / 2;
            popup->window().sendButton(true, 1, 30, y, 0);
            popup->window().sendButton(false, 1, 30, y, 0);
            ControlWindowRig::settle(*popup);
            ++popupsShown;
            return popup->isDone() ? popup->chosenEntry() : 0;
        });
    }
    // Clicks the pane's centre (20 + 280 / 2 = 160, 20 + 160 / 2 = 100) and pumps at most 200
    // times until the runner has counted a popup. The release carries 0x400, X11's mask for button
    // 3 being held.
    bool rightClickPane()
    {
        AM_X11Window& x = rig.editorWindow().window();
        x.sendButton(true, 3, 160, 100, 0);
        x.sendButton(false, 3, 160, 100, 0x400);
        for (int i = 0; i < 200 && popupsShown == 0; ++i) x.waitAndPump(10);
        return popupsShown > 0;
    }

    PaneMenuInterface vi; // outlives the window's view manager
    ControlWindowRig rig{320, 200};
    AM_AGG_ViewMan* vm = nullptr;
    AM_View_Pane* pane = nullptr;
    AM_PopupMenuPages shownPages;
    GoldenPng::Image shot;
    // Read when the menu opens, so a test sets it before `rightClickPane`.
    std::int32_t chooseRow = 0;
    std::int32_t popupsShown = 0;
};
} // namespace

TEST_F(PaneMenuUnderX, ARightClickOnAPaneOffersTheScaleStepsAndScalesTo120PerCent)
{
    // The display-scale title, a separator, then the steps from 50 %: 120 % is the eighth.
    chooseRow = 2 + 7;
    ASSERT_TRUE(rightClickPane());
    const auto& rows = shownPages.pages.at(0);
    // Stops the test before row 9 or `back()` is read from too short a page.
    ASSERT_GT(rows.size(), 20u);
    EXPECT_EQ(rows[0].label, "Display scale: 100%");
    // `rfind` from position 0 tests for a prefix, so the label may go on after "120%".
    EXPECT_EQ(rows[static_cast<std::size_t>(chooseRow)].label.rfind("120%", 0), 0u)
        << rows[static_cast<std::size_t>(chooseRow)].label;
    EXPECT_EQ(rows.back().label, "Gamma");
    EXPECT_TRUE(GoldenPng::matches("pane_editor_menu", shot, 8));
    for (int i = 0; i < 50; ++i)
        rig.editorWindow().window().waitAndPump(2);
    // Step 2 goes with a user scale of 1.2, so step 0 being 100 %, each step is worth 10 %.
    EXPECT_FLOAT_EQ(vi.values[static_cast<std::size_t>(vi.scale)], 2.0f);
    EXPECT_FLOAT_EQ(vi.values[static_cast<std::size_t>(vi.scaleSet)], 1.0f);
    EXPECT_NEAR(vm->getUserScale(), 1.2f, 1e-5f);
}
