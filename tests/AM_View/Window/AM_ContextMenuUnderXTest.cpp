// A control's context menu under Xvfb: a right click into the editor window opens the
// control's menu in a popup window of ours (compared with a golden), and the pointer, the
// arrow keys with Return, Escape and a press outside end it as a user would.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>
#include <xkbcommon/xkbcommon-keysyms.h>

#include "AM_View/objects/AM_Menu.h"
#include "AM_View/Window/AM_PopupMenuWindow.h"
#include "tests/AM_View/Window/ControlWindowRig.h"
#include "tests/AM_View/TableInterfaceRig.h"
#include "tests/support/GoldenPng.h"
#include "tests/support/ViewGraphics.h"
#include "tests/support/XvfbServer.h"

namespace
{

XvfbServer& contextMenuUnderXXvfb()
{
    static XvfbServer s;
    return s;
}

// A control whose right-button press shows the shared lock, learn and wheel entries of
// its port parameters, as the editor's knobs and sliders put them into their menus.
struct MenuKnob : PortsControl<1>
{
    using PortsControl<1>::PortsControl;
    std::int32_t menus = 0;
    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override
    {
        if (!(modifiers & 2u)) return false;
        ++menus;
        AM_Menu::Menu menu(viewMan);
        std::vector<AM_ParamInfo*> parameters = collectMenuParameters();
        addMidiLearnActions(menu, *viewMan, this, parameters.data(), static_cast<std::int32_t>(parameters.size()));
        viewMan->showMenuAt(point, modifiers, menu);
        return true;
    }
};

// What the user does while the menu is open; the popup's answer goes back to the editor.
using Script = std::function<void(AM_PopupMenuWindow&)>;

class ContextMenuUnderX : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SARVO_REQUIRE_XVFB(contextMenuUnderXXvfb());
        SARVO_USE_ONLY_VERA_FONT();
        std::string error;
        drive = vi.addParameter("Drive", kParamKind_Float, 0.0f, 1.0f, kParam_Locked);
        vi.finishTable(); // before the view manager reads the table
        ASSERT_TRUE(rig.open(contextMenuUnderXXvfb().displayName(), &vi, error)) << error;
        vm = &rig.vm();
        knob = new MenuKnob(vm, {100, 60, 40, 40});
        knob->setName("Knob");
        rig.place(knob);
        vi.connect(knob->getPort(0), drive, true);
        ASSERT_TRUE(rig.show(error)) << error;
        vm->setDoubleClickTime(-1); // every right click of a case opens a menu of its own
        // The editor's own runner opens the same window where the pointer is and waits for
        // the user; here the user is the script.
        vm->setPopupRunner([this](AM_PopupMenuPages&& pages) {
            shownPages = pages;
            std::string reason;
            auto popup = AM_PopupMenuWindow::open(contextMenuUnderXXvfb().displayName(), std::move(pages), 40, 30, reason);
            if (!popup)
            {
                ADD_FAILURE() << reason;
                return 0;
            }
            settle(*popup);
            if (script) script(*popup);
            ++popupsShown;
            return popup->isDone() ? popup->chosenEntry() : 0;
        });
    }
    static void settle(AM_PopupMenuWindow& popup) { ControlWindowRig::settle(popup); }
    static void key(AM_PopupMenuWindow& popup, std::uint32_t keysym)
    {
        const std::uint8_t code = popup.window().keycodeOf(keysym);
        ASSERT_NE(code, 0);
        popup.window().sendKey(true, code, 0);
        popup.window().sendKey(false, code, 0);
        settle(popup);
    }
    static void press(AM_PopupMenuWindow& popup, std::int32_t x, std::int32_t y)
    {
        popup.window().sendButton(true, 1, x, y, 0);
        popup.window().sendButton(false, 1, x, y, 0);
        settle(popup);
    }
    // The middle of a row of the menu's main page as shown.
    std::int32_t rowMiddle(std::int32_t row) const
    {
        return shownPages.rowTop(0, row) + AM_PopupMenuPages::kRowHeight / 2;
    }

    // A right click on the knob in the editor window; true once its menu came and went.
    bool rightClickKnob()
    {
        const std::int32_t before = popupsShown;
        AM_X11Window& x = rig.editorWindow().window();
        x.sendButton(true, 3, 120, 80, 0);
        x.sendButton(false, 3, 120, 80, 0x400);
        for (int i = 0; i < 200 && popupsShown == before; ++i)
            x.waitAndPump(10);
        return popupsShown > before;
    }
    bool locked() { return (vi.parameter(drive).flags & kParam_Locked) != 0; }
    std::string wheelPreference()
    {
        const std::optional<std::string> v = vm->getPreference("All", "MouseWheel Raster", 0);
        return v ? *v : "";
    }

    TableInterface vi; // outlives the window's view manager
    ControlWindowRig rig{320, 200};
    AM_AGG_ViewMan* vm = nullptr;
    std::int32_t drive = -1;
    MenuKnob* knob = nullptr;
    Script script;
    AM_PopupMenuPages shownPages;
    std::int32_t popupsShown = 0;
};

// The rows the knob's menu shows, top to bottom.
enum Row : std::int32_t
{
    kLocked = 0,
    kWheel = 5,
};
} // namespace

TEST_F(ContextMenuUnderX, ARightClickOnAControlOpensItsContextMenu)
{
    GoldenPng::Image shot;
    script = [&](AM_PopupMenuWindow& popup) {
        shot = GoldenPng::fromBuffer(popup.pixels(), popup.width(), popup.height(), popup.width());
        key(popup, XKB_KEY_Escape);
    };
    ASSERT_TRUE(rightClickKnob());
    EXPECT_EQ(knob->menus, 1);
    std::vector<std::string> labels;
    for (const AM_PopupMenuRow& r : shownPages.pages.at(0))
        labels.push_back(r.separator ? "-" : r.label + (r.checked ? "*" : ""));
    EXPECT_EQ(labels, (std::vector<std::string>{"Locked*", "-", "MidiLearn", "MidiUnLearn", "-",
                                                "MouseWheel is rastered"}));
    EXPECT_TRUE(GoldenPng::matches("context_menu_open", shot, 8));
    EXPECT_FALSE(vm->isMenuOpen());
}

TEST_F(ContextMenuUnderX, PointerKeysEscapeAndAPressOutsideEndTheMenu)
{
    struct Case
    {
        const char* what;
        Script act;
        bool lockedAfter;
        const char* wheelAfter;
    };
    const Case cases[] = {
        {"the pointer chooses \"Locked\", which unlocks",
         [this](AM_PopupMenuWindow& p) { press(p, 30, rowMiddle(kLocked)); }, false, ""},
        {"arrows pass the separators and Return chooses the wheel switch",
         [](AM_PopupMenuWindow& p) {
             for (int i = 0; i < 4; ++i)
                 key(p, XKB_KEY_Down);
             EXPECT_EQ(p.highlightedRow(), kWheel);
             key(p, XKB_KEY_Return);
         },
         true, "YES"},
        {"Escape closes without a choice",
         [](AM_PopupMenuWindow& p) {
             key(p, XKB_KEY_Down);
             key(p, XKB_KEY_Escape);
         },
         true, ""},
        {"a press outside closes without a choice",
         [](AM_PopupMenuWindow& p) {
             p.window().sendButton(true, 1, p.width() + 20, 5, 0);
             settle(p);
         },
         true, ""},
    };
    for (const Case& c : cases)
    {
        vi.parameter(drive).flags |= kParam_Locked;
        vm->setPreference("All", "MouseWheel Raster", "", 0, 1, false);
        bool ended = false;
        script = [&](AM_PopupMenuWindow& p) {
            c.act(p);
            ended = p.isDone();
        };
        ASSERT_TRUE(rightClickKnob()) << c.what;
        EXPECT_TRUE(ended) << c.what;
        EXPECT_EQ(locked(), c.lockedAfter) << c.what;
        EXPECT_EQ(wheelPreference(), c.wheelAfter) << c.what;
        EXPECT_FALSE(vm->isMenuOpen()) << c.what;
    }
}

// An action's graphic is drawn by the editor's renderer into the row's icon place, over
// the row; a row without one keeps its background there.
TEST_F(ContextMenuUnderX, AnActionsGraphicShowsAsItsIcon)
{
    ViewGraphics::SolidGraphic red(vm, "red", 0xff0000ffu);
    std::uint32_t withIcon = 0;
    std::uint32_t without = 0;
    script = [&](AM_PopupMenuWindow& popup) {
        const auto at = [&popup](std::int32_t x, std::int32_t y) {
            return popup.pixels()[static_cast<std::size_t>(y) * static_cast<std::size_t>(popup.width()) +
                                  static_cast<std::size_t>(x)];
        };
        withIcon = at(10, rowMiddle(0));
        without = at(10, rowMiddle(1));
        key(popup, XKB_KEY_Escape);
    };
    AM_Menu::Menu menu(vm);
    menu.addAction("Red", true, &red, [] {});
    menu.addAction("Plain", true, [] {});
    vm->showMenu(menu, 0);
    ASSERT_EQ(popupsShown, 1);
    ASSERT_EQ(shownPages.pages.at(0).size(), 2u);
    EXPECT_EQ(shownPages.pages[0][0].icon.size(), 256u);
    EXPECT_TRUE(shownPages.pages[0][1].icon.empty());
    EXPECT_EQ(withIcon, 0xffff0000u);
    EXPECT_EQ(without, 0xff000000u | (AM_PopupMenuWindow::kBackgroundColour >> 8));
}
