// The popup menu window under Xvfb: clicks, keys and presses outside, grey rows that
// never choose, sub-menus cascading in windows of their own, and the window view manager's menu reaching its action.

#include "AM_View/Window/AM_PopupMenuWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>
#include <thread>
#include <xkbcommon/xkbcommon-keysyms.h>

#include "AM_View/objects/AM_Menu.h"
#include "AM_View/Window/AM_AGG_ViewMan.h"
#include "AM_View/viewman/AM_Win_ViewMan.h"
#include "platform/x11/AM_XcbConnection.h"
#include "tests/support/XvfbServer.h"

namespace
{
XvfbServer& popupMenuWindowXvfb()
{
    static XvfbServer s;
    return s;
}

// "Copy" (entry 1), separator, "Paste" grey (3), "More" (4) > ("Deep" (5), "Deeper" (6)
// > "Bottom" (7)).
AM_PopupMenuPages samplePages()
{
    AM_PopupMenuPages p;
    p.pages.resize(6);
    p.pages[0] = {{"Copy", 1, -1, false, false, false},
                  {"", 0, -1, true, false, false},
                  {"Paste", 3, -1, false, true, false},
                  {"More", 4, 4, false, false, false}};
    p.pages[4] = {{"Deep", 5, -1, false, false, true}, {"Deeper", 6, 5, false, false, false}};
    p.pages[5] = {{"Bottom", 7, -1, false, false, false}};
    return p;
}

std::int32_t rowMiddle(const AM_PopupMenuPages& p, std::int32_t page, std::int32_t row)
{
    return p.rowTop(page, row) + AM_PopupMenuPages::kRowHeight / 2;
}

class PopupUnderX : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SARVO_REQUIRE_XVFB(popupMenuWindowXvfb());
        std::string error;
        popup = AM_PopupMenuWindow::open(popupMenuWindowXvfb().displayName(), samplePages(), 40, 30, error);
        ASSERT_TRUE(popup) << error;
    }
    // Pumps until the popup handled what was sent (a round trip), then once more.
    void settle()
    {
        popup->connection().sync();
        for (int i = 0; i < 20; ++i)
        {
            popup->pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // A click in the deepest window, or in the window of a level.
    void click(std::int32_t x, std::int32_t y) { clickIn(popup->levelCount() - 1, x, y); }
    void clickIn(std::size_t level, std::int32_t x, std::int32_t y)
    {
        popup->window(level).sendButton(true, 1, x, y, 0);
        popup->window(level).sendButton(false, 1, x, y, 0);
        settle();
    }
    void key(std::uint32_t keysym)
    {
        const std::uint8_t code = popup->window().keycodeOf(keysym);
        ASSERT_NE(code, 0);
        popup->window().sendKey(true, code, 0);
        popup->window().sendKey(false, code, 0);
        settle();
    }
    std::uint32_t pixel(std::int32_t x, std::int32_t y) const
    {
        return popup->pixels()[static_cast<std::size_t>(y) * static_cast<std::size_t>(popup->width()) +
                               static_cast<std::size_t>(x)];
    }
    AM_PopupMenuPages pages = samplePages();
    std::unique_ptr<AM_PopupMenuWindow> popup;
};
} // namespace

TEST_F(PopupUnderX, AClickChoosesButAGreyRowOrASeparatorDoesNot)
{
    std::int32_t x = 0;
    std::int32_t y = 0;
    ASSERT_TRUE(popup->window().originOnScreen(x, y));
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 30);
    EXPECT_GE(popup->width(), AM_PopupMenuWindow::kMinimumWidth);
    EXPECT_EQ(popup->height(), pages.pageHeight(0));
    click(30, rowMiddle(pages, 0, 2));
    EXPECT_FALSE(popup->isDone()) << "grey";
    click(30, pages.rowTop(0, 1) + 2);
    EXPECT_FALSE(popup->isDone()) << "separator";
    click(30, rowMiddle(pages, 0, 0));
    EXPECT_TRUE(popup->isDone());
    EXPECT_EQ(popup->chosenEntry(), 1);
}

TEST_F(PopupUnderX, KeysPassGreyRowsAndASubMenuOpensInAWindowBesideItsRow)
{
    key(XKB_KEY_Down);
    EXPECT_EQ(popup->highlightedRow(), 0);
    const std::uint32_t lit = pixel(5, rowMiddle(pages, 0, 0) - 6);
    EXPECT_EQ(lit, 0xff3d7fd6u) << "the highlighted row";
    key(XKB_KEY_Down);
    EXPECT_EQ(popup->highlightedRow(), 3) << "past the separator and the grey row";
    const std::int32_t mainWidth = popup->width();
    key(XKB_KEY_Right);
    ASSERT_EQ(popup->levelCount(), 2u);
    EXPECT_EQ(popup->currentPage(), 4);
    EXPECT_EQ(popup->height(), pages.pageHeight(4));
    EXPECT_EQ(popup->window(0).height(), pages.pageHeight(0)) << "the main page stays as it was";
    std::int32_t x = 0;
    std::int32_t y = 0;
    ASSERT_TRUE(popup->window(1).originOnScreen(x, y));
    EXPECT_EQ(x, 40 + mainWidth) << "right of the main page";
    EXPECT_EQ(y, 30 + pages.rowTop(0, 3) - AM_PopupMenuPages::kMargin) << "level with its row";
    key(XKB_KEY_Left);
    EXPECT_EQ(popup->levelCount(), 1u);
    EXPECT_EQ(popup->currentPage(), 0);
    EXPECT_EQ(popup->highlightedRow(), 3) << "back on the row that opened it";
    EXPECT_FALSE(popup->isDone());

    click(30, rowMiddle(pages, 0, 3));
    ASSERT_EQ(popup->levelCount(), 2u) << "a click opens the sub-menu too";
    clickIn(0, 30, rowMiddle(pages, 0, 3));
    EXPECT_EQ(popup->levelCount(), 2u) << "a second click leaves the open one";
    click(30, rowMiddle(pages, 4, 0));
    EXPECT_TRUE(popup->isDone());
    EXPECT_EQ(popup->chosenEntry(), 5);
}

// The pointer resting on a row with a sub-menu opens it beside the row; resting on
// another row of the same page closes what was opened from it. Grey rows do neither.
TEST_F(PopupUnderX, HoverOpensASubMenuAndAnotherRowClosesIt)
{
    const auto moveIn = [this](std::size_t level, std::int32_t x, std::int32_t y)
    {
        popup->window(level).sendMotion(x, y, 0);
        settle();
    };
    moveIn(0, 30, rowMiddle(pages, 0, 3));
    ASSERT_EQ(popup->levelCount(), 2u) << "resting on \"More\"";
    EXPECT_EQ(popup->currentPage(), 4);
    moveIn(1, 30, rowMiddle(pages, 4, 1));
    ASSERT_EQ(popup->levelCount(), 3u) << "resting on \"Deeper\"";
    EXPECT_EQ(popup->currentPage(), 5);
    moveIn(1, 30, rowMiddle(pages, 4, 0));
    EXPECT_EQ(popup->levelCount(), 2u) << "a plain row of the same page closes the deeper one";
    moveIn(0, 30, rowMiddle(pages, 0, 2));
    EXPECT_EQ(popup->levelCount(), 2u) << "a grey row changes nothing";
    moveIn(0, 30, rowMiddle(pages, 0, 0));
    EXPECT_EQ(popup->levelCount(), 1u) << "back on the main page's \"Copy\"";
    EXPECT_FALSE(popup->isDone()) << "hovering never chooses";
    moveIn(0, 30, rowMiddle(pages, 0, 3));
    moveIn(0, 30, rowMiddle(pages, 0, 3));
    EXPECT_EQ(popup->levelCount(), 2u) << "resting on the same row again keeps one sub-menu";
}

// Escape closes the deepest level only; the main page's Escape closes the menu.
TEST_F(PopupUnderX, EscapeClosesOneLevelAtATime)
{
    click(30, rowMiddle(pages, 0, 3));
    click(30, rowMiddle(pages, 4, 1));
    ASSERT_EQ(popup->levelCount(), 3u);
    EXPECT_EQ(popup->currentPage(), 5);
    for (std::size_t open = 2; open >= 1; --open)
    {
        key(XKB_KEY_Escape);
        EXPECT_EQ(popup->levelCount(), open);
        EXPECT_FALSE(popup->isDone());
    }
    key(XKB_KEY_Escape);
    EXPECT_TRUE(popup->isDone());
    EXPECT_EQ(popup->chosenEntry(), 0);
}

// The grab hands every press to the deepest window in its own coordinates: a press over
// the main page still chooses there (closing the sub-menu), one over none of the windows
// closes them all.
TEST_F(PopupUnderX, PressesAreJudgedAgainstEveryOpenWindow)
{
    struct Case
    {
        const char* name;
        bool overMainPage;
        std::int32_t chosen;
    };
    for (const Case& c : {Case{"over the main page's first row", true, 1}, Case{"outside all", false, 0}})
    {
        std::string error;
        popup = AM_PopupMenuWindow::open(popupMenuWindowXvfb().displayName(), samplePages(), 40, 30, error);
        ASSERT_TRUE(popup) << error;
        click(30, rowMiddle(pages, 0, 3));
        ASSERT_EQ(popup->levelCount(), 2u) << c.name;
        const std::int32_t dx = 40 - popup->levelX(1);
        const std::int32_t dy = 30 - popup->levelY(1);
        const std::int32_t px = c.overMainPage ? dx + 30 : popup->width() + 40;
        const std::int32_t py = c.overMainPage ? dy + rowMiddle(pages, 0, 0) : popup->height() + 40;
        popup->window().sendButton(true, 1, px, py, 0);
        popup->window().sendButton(false, 1, px, py, 0);
        settle();
        EXPECT_TRUE(popup->isDone()) << c.name;
        EXPECT_EQ(popup->chosenEntry(), c.chosen) << c.name;
    }
}

TEST_F(PopupUnderX, ASubMenuAtTheScreensRightEdgeOpensOnTheLeft)
{
    std::string error;
    const std::int32_t left = popup->connection().screenWidth() - popup->width() - 10;
    popup = AM_PopupMenuWindow::open(popupMenuWindowXvfb().displayName(), samplePages(), left, 30, error);
    ASSERT_TRUE(popup) << error;
    click(30, rowMiddle(pages, 0, 3));
    ASSERT_EQ(popup->levelCount(), 2u);
    EXPECT_EQ(popup->levelX(1), left - popup->width());
    std::int32_t x = 0;
    std::int32_t y = 0;
    ASSERT_TRUE(popup->window(1).originOnScreen(x, y));
    EXPECT_EQ(x, left - popup->width());
}

TEST_F(PopupUnderX, EscapeOrAPressOutsideClosesWithoutAChoice)
{
    key(XKB_KEY_Down);
    key(XKB_KEY_Escape);
    EXPECT_TRUE(popup->isDone());
    EXPECT_EQ(popup->chosenEntry(), 0);

    std::string error;
    popup = AM_PopupMenuWindow::open(popupMenuWindowXvfb().displayName(), samplePages(), 0, 0, error);
    ASSERT_TRUE(popup) << error;
    popup->window().sendButton(true, 1, popup->width() + 20, 5, 0);
    settle();
    EXPECT_TRUE(popup->isDone());
    EXPECT_EQ(popup->chosenEntry(), 0);
}

// A menu of an editor at 2x is drawn at 2x: its windows twice the pages' size, a press
// judged at the row it falls on as shown, a sub-menu beside its row as shown, and the text
// drawn with twice the ink.
TEST_F(PopupUnderX, AtTwiceTheScaleRowsAndSubMenusAreWhereTheyAreShown)
{
    const std::uint32_t* plain = popup->pixels();
    std::int64_t plainInk = 0;
    for (std::int32_t i = 0; i < popup->width() * popup->height(); ++i)
        plainInk += plain[i] != plain[0];
    AM_PopupMenuPages doubled = samplePages();
    doubled.scale = 2.0f;
    std::string error;
    popup = AM_PopupMenuWindow::open(popupMenuWindowXvfb().displayName(), doubled, 40, 30, error);
    ASSERT_TRUE(popup) << error;
    EXPECT_EQ(popup->height(), 2 * pages.pageHeight(0));
    EXPECT_GE(popup->width(), 2 * AM_PopupMenuWindow::kMinimumWidth);
    std::int64_t ink = 0;
    for (std::int32_t i = 0; i < popup->width() * popup->height(); ++i)
        ink += popup->pixels()[i] != popup->pixels()[0];
    EXPECT_GT(ink, 3 * plainInk) << "rows, frame and text four times the area";

    click(60, 2 * rowMiddle(pages, 0, 2));
    EXPECT_FALSE(popup->isDone()) << "the grey row as shown";
    click(60, 2 * rowMiddle(pages, 0, 3));
    ASSERT_EQ(popup->levelCount(), 2u) << "\"More\" as shown opens its sub-menu";
    EXPECT_EQ(popup->height(), 2 * pages.pageHeight(4));
    EXPECT_EQ(popup->levelY(1), 30 + 2 * (pages.rowTop(0, 3) - AM_PopupMenuPages::kMargin));
    click(60, 2 * rowMiddle(pages, 4, 0));
    EXPECT_TRUE(popup->isDone());
    EXPECT_EQ(popup->chosenEntry(), 5);
}

// A page taller than the screen (a list of every MIDI controller) fits the screen and
// scrolls: by its arrow strips (pressed or rested on), by the wheel and by the keys, and a
// click chooses the row shown under it.
TEST_F(PopupUnderX, APageTallerThanTheScreenScrollsToEveryRow)
{
    constexpr std::int32_t kRows = 200;
    AM_PopupMenuPages tall;
    tall.pages.resize(1);
    for (std::int32_t i = 0; i < kRows; ++i)
        tall.pages[0].push_back({"Controller " + std::to_string(i), i + 1, -1, false, false, false});
    const std::int32_t screen = popup->connection().screenHeight();
    ASSERT_GT(tall.pageHeight(0), screen);
    std::string error;
    popup = AM_PopupMenuWindow::open(popupMenuWindowXvfb().displayName(), tall, 40, 30, error);
    ASSERT_TRUE(popup) << error;
    EXPECT_EQ(popup->height(), screen);
    std::int32_t x = 0;
    std::int32_t y = 0;
    ASSERT_TRUE(popup->window().originOnScreen(x, y));
    EXPECT_EQ(y, 0) << "moved up so that all of it is on the screen";
    constexpr std::int32_t strip = AM_PopupMenuWindow::kScrollArrowHeight;
    constexpr std::int32_t row = AM_PopupMenuPages::kRowHeight;
    const std::int32_t most = tall.pageHeight(0) - (screen - 2 * strip);
    // The window y of a row's middle as the page is scrolled now.
    const auto shownAt = [&](std::int32_t r)
    { return strip + rowMiddle(tall, 0, r) - popup->scrollOffset(); };

    popup->window().sendMotion(30, shownAt(0), 0);
    settle();
    EXPECT_EQ(popup->highlightedRow(), 0) << "the first row sits below the upper strip";
    popup->window().sendButton(true, 1, 30, screen - strip / 2, 0);
    popup->window().sendButton(false, 1, 30, screen - strip / 2, 0);
    settle();
    EXPECT_FALSE(popup->isDone()) << "pressing a strip never chooses";
    EXPECT_EQ(popup->scrollOffset(), row);
    const std::int32_t before = popup->scrollOffset();
    popup->window().sendButton(true, 5, 30, screen / 2, 0);
    popup->window().sendButton(true, 5, 30, screen / 2, 0);
    settle();
    EXPECT_EQ(popup->scrollOffset(), before + 2 * AM_PopupMenuWindow::kWheelRows * row) << "two notches down";
    popup->window().sendButton(true, 4, 30, screen / 2, 0);
    settle();
    EXPECT_EQ(popup->scrollOffset(), before + AM_PopupMenuWindow::kWheelRows * row) << "one notch back up";

    key(XKB_KEY_End);
    EXPECT_EQ(popup->highlightedRow(), kRows - 1);
    EXPECT_EQ(popup->scrollOffset(), most) << "the last row is in view";
    key(XKB_KEY_Home);
    EXPECT_EQ(popup->highlightedRow(), 0);
    EXPECT_EQ(popup->scrollOffset(), 0);
    key(XKB_KEY_Up);
    EXPECT_EQ(popup->highlightedRow(), kRows - 1) << "Up from the first row wraps to the last";
    EXPECT_EQ(popup->scrollOffset(), most);

    // Resting on the upper strip goes on scrolling up while the pointer stays there.
    popup->window().sendMotion(30, strip / 2, 0);
    for (int i = 0; i < 10; ++i)
        settle();
    EXPECT_LT(popup->scrollOffset(), most - 2 * row);
    popup->window().sendMotion(30, screen / 2, 0);
    settle();
    const std::int32_t rested = popup->scrollOffset();
    settle();
    EXPECT_EQ(popup->scrollOffset(), rested) << "leaving the strip stops it";

    const std::int32_t target = kRows - 3;
    key(XKB_KEY_End);
    popup->window().sendButton(true, 1, 30, shownAt(target), 0);
    popup->window().sendButton(false, 1, 30, shownAt(target), 0);
    settle();
    EXPECT_TRUE(popup->isDone());
    EXPECT_EQ(popup->chosenEntry(), target + 1) << "the row shown under the click";
}

TEST(PopupMenuWindow, NoDisplayIsAnError)
{
    std::string error;
    EXPECT_FALSE(AM_PopupMenuWindow::open(":4093", samplePages(), 0, 0, error));
    EXPECT_NE(error.find(":4093"), std::string::npos);
}

// The window view manager shows a menu through its runner: the runner sees the pages of
// the table and its answer runs the chosen action; without a runner the menu stays open.
TEST(PopupMenuRunner, TheChosenRowRunsItsActionAndTheTableIsCleared)
{
    AM_AGG_ViewMan vm(nullptr, nullptr, nullptr, 0);
    std::vector<std::string> shown;
    std::vector<std::string> ran;
    const auto makeMenu = [&]
    {
        AM_Menu::Menu m(&vm);
        m.addAction("Open", true, [&] { ran.push_back("Open"); });
        m.addAction("Save", true, [&] { ran.push_back("Save"); });
        return m;
    };
    AM_Menu::Menu waiting = makeMenu();
    vm.showMenu(waiting, 0);
    EXPECT_TRUE(vm.isMenuOpen()) << "no runner: nothing shows the menu yet";
    vm.setPopupRunner(
        [&](AM_PopupMenuPages&& pages)
        {
            for (const AM_PopupMenuRow& r : pages.pages[0])
                shown.push_back(r.label);
            return pages.pages[0][1].entry;
        });
    AM_Menu::Menu menu = makeMenu();
    vm.showMenu(menu, 0);
    EXPECT_EQ(shown, (std::vector<std::string>{"Open", "Save"}));
    EXPECT_EQ(ran, std::vector<std::string>{"Save"});
    EXPECT_FALSE(vm.isMenuOpen());
}
