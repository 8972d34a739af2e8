// A menu of the editor with a sub-menu, under Xvfb without a compositor: while the menu
// stays open, the part of the editor a closed sub-menu uncovered shows the editor again.
// The menu runs in the editor's own menu loop on the test's thread; a second client plays
// the user (the pointer over the rows, then a press outside the menu) and reads the
// screen's pixels. Input that reaches the editor meanwhile waits for the menu to close.
// A message box that a press opens holds the editor's input the same way: the press's
// release ends it after the box, and what else came meanwhile is dropped.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <xcb/xcb.h>

#include "AM_View/Window/AM_DialogWindow.h"
#include "AM_View/Window/AM_Editor.h"
#include "AM_View/Window/AM_EditorDialogs.h"
#include "AM_View/Window/AM_EditorWindow.h"
#include "AM_View/objects/AM_PopupMenuPages.h"
#include "AM_View/viewman/AM_ViewRuntime.h"
#include "AM_View/viewman/AM_Win_ViewMan.h"
#include "platform/AM_Dialogs.h"
#include "platform/x11/AM_XcbConnection.h"
#include "tests/AM_View/PlaceControl.h"
#include "tests/AM_View/Window/EditorWindowRig.h"
#include "tests/support/LocaleFolder.h"

namespace
{
XvfbServer& editorMenuXvfb()
{
    static XvfbServer s;
    return s;
}

struct Rect
{
    std::uint32_t window = 0;
    std::int32_t x = 0, y = 0, width = 0, height = 0;
};

// The other client: finds the menu's windows, moves the pointer in them and reads the
// root window's pixels, on a connection of its own.
class User
{
public:
    explicit User(const std::string& display)
    {
        std::string error;
        connection = AM_XcbConnection::open(display.c_str(), error);
        EXPECT_TRUE(connection) << error;
        if (connection) root = xcb_setup_roots_iterator(xcb_get_setup(connection->raw())).data->root;
    }
    bool ready() const { return connection != nullptr; }

    // The menu's windows, lowest first: mapped windows of the root that pass the window
    // manager by.
    std::vector<Rect> menuWindows()
    {
        xcb_connection_t* c = connection->raw();
        std::vector<Rect> found;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
        if (!tree) return found;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
        {
            xcb_get_window_attributes_reply_t* a =
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
            const bool menu = a && a->map_state == XCB_MAP_STATE_VIEWABLE && a->override_redirect;
            std::free(a);
            if (!menu) continue;
            if (xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), nullptr))
            {
                found.push_back({children[i], g->x, g->y, g->width, g->height});
                std::free(g);
            }
        }
        std::free(tree);
        return found;
    }
    // Waits for the menu to show `count` windows; false when it never does.
    bool waitForWindows(std::size_t count, std::vector<Rect>& windows)
    {
        for (int i = 0; i < 4000; ++i)
        {
            windows = menuWindows();
            if (windows.size() == count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // The screen's pixels of a rectangle (the colour bits of each).
    std::vector<std::uint32_t> pixels(const Rect& r)
    {
        xcb_connection_t* c = connection->raw();
        std::vector<std::uint32_t> out;
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<std::int16_t>(r.x),
                          static_cast<std::int16_t>(r.y), static_cast<std::uint16_t>(r.width),
                          static_cast<std::uint16_t>(r.height), ~0u),
            nullptr);
        if (!image) return out;
        const auto count = static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height);
        if (xcb_get_image_data_length(image) >= static_cast<int>(count * 4))
        {
            out.resize(count);
            std::memcpy(out.data(), xcb_get_image_data(image), count * 4);
            for (std::uint32_t& p : out)
                p &= 0xFFFFFFu;
        }
        std::free(image);
        return out;
    }
    // Waits until the rectangle shows `expected` (equal) or anything else (!equal).
    bool waitForPixels(const Rect& r, const std::vector<std::uint32_t>& expected, bool equal)
    {
        for (int i = 0; i < 4000; ++i)
        {
            if ((pixels(r) == expected) == equal) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // A release of the left button in a window, as the server reports one.
    void releaseIn(std::uint32_t window) { send({window, 0, 0, 0, 0}, XCB_BUTTON_RELEASE, 1, 10, 10); }
    // A press of the left button at a point of a window, or a press and release there.
    void pressIn(std::uint32_t window, std::int32_t x, std::int32_t y)
    {
        send({window, 0, 0, 0, 0}, XCB_BUTTON_PRESS, 1, x, y);
    }
    void clickIn(std::uint32_t window, std::int32_t x, std::int32_t y)
    {
        clickIn(Rect{window, 0, 0, 0, 0}, x, y);
    }
    // Returns once the server has handled what this client sent.
    void sync() { connection->sync(); }
    // The pointer in a menu window, at a point of it, as the server reports a movement.
    void moveIn(const Rect& w, std::int32_t x, std::int32_t y) { send(w, XCB_MOTION_NOTIFY, 0, x, y); }
    // A press and release of the left button at a point of a menu window (outside it when
    // the point is).
    void clickIn(const Rect& w, std::int32_t x, std::int32_t y)
    {
        send(w, XCB_BUTTON_PRESS, 1, x, y);
        send(w, XCB_BUTTON_RELEASE, 1, x, y);
    }

private:
    void send(const Rect& w, std::uint8_t type, std::uint8_t detail, std::int32_t x, std::int32_t y)
    {
        // Motion and button events share their layout.
        xcb_button_press_event_t e{};
        e.response_type = type;
        e.detail = detail;
        e.root = root;
        e.event = w.window;
        e.root_x = static_cast<std::int16_t>(w.x + x);
        e.root_y = static_cast<std::int16_t>(w.y + y);
        e.event_x = static_cast<std::int16_t>(x);
        e.event_y = static_cast<std::int16_t>(y);
        e.same_screen = 1;
        // No event mask: the event goes to the client that made the window.
        xcb_send_event(connection->raw(), 0, w.window, 0, reinterpret_cast<const char*>(&e));
        xcb_flush(connection->raw());
    }

    std::unique_ptr<AM_XcbConnection> connection;
    xcb_window_t root = 0;
};

// A control whose press asks a question in a message box before it acts; it counts its
// presses and releases.
class AskingControl : public AM_ViewControl
{
public:
    AskingControl(AM_ViewMan* viewMan, const AM_Rect& bounds, AM_DialogService& dialogs)
        : AM_ViewControl(viewMan, bounds), dialogs(dialogs)
    {
    }
    bool playMouseDown(const vec2&, std::uint32_t) override
    {
        ++presses;
        AM_MessageBoxRequest request;
        request.title = "Question";
        request.message = "Go on?";
        request.style = AM_MessageBoxRequest::Style::OKCancel;
        answer = dialogs.showMessageBox(request);
        return true;
    }
    void playMouseUp(const vec2&) override { ++releases; }

    AM_DialogService& dialogs;
    int presses = 0, releases = 0, answer = -1;
};

class EditorMenuUnderX : public EditorWindowRig
{
protected:
    XvfbServer& xvfb() override { return editorMenuXvfb(); }
    void SetUp() override
    {
        EditorWindowRig::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The message skin of an editor without scripts: it stands still while the menu is open.
        copyResources({"Images"});
        installProductLocale(data.path);
    }

    // The product's editor, open and painted once.
    void openPainted()
    {
        AM_ProcessDescription d{};
        std::snprintf(d.productName, sizeof d.productName, "SarvoPro");
        std::snprintf(d.pluginName, sizeof d.pluginName, "SarvoPro");
        std::string error;
        editor = AM_Editor::open(nullptr, d, parent, options, error);
        ASSERT_TRUE(editor) << error;
        tickUntil([this] { return editor->window().getPaintCount() > 0; });
    }
};
} // namespace

TEST_F(EditorMenuUnderX, ASubMenuThatClosesLeavesTheEditorsPictureWhileTheMenuStaysOpen)
{
    ASSERT_NO_FATAL_FAILURE(openPainted());
    ASSERT_GT(editor->window().getPaintCount(), 0);
    settle();

    User user(xvfb().displayName());
    ASSERT_TRUE(user.ready());
    const Rect editorArea{0, 0, 0, static_cast<std::int32_t>(editor->editorRect().width),
                          static_cast<std::int32_t>(editor->editorRect().height)};
    const std::vector<std::uint32_t> before = user.pixels(editorArea);
    ASSERT_FALSE(before.empty());

    // The menu opens where the pointer is: over the editor, with room for the sub-menu.
    xcb_connection_t* h = host->raw();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(h)).data->root;
    xcb_warp_pointer(h, XCB_NONE, root, 0, 0, 0, 0, 100, 100);
    host->sync();
    settle(); // the editor has had the movement

    AM_Win_ViewMan& vm = editor->viewMan();
    vm.beginPopupMenu(nullptr, {0.0f, 0.0f}, 0);
    const std::int32_t filter = vm.addSubMenu(0, "FILTER", nullptr, false, nullptr);
    vm.addPopupItem(filter, 1, "Low Pass", nullptr, 0, nullptr, nullptr);
    vm.addPopupItem(filter, 2, "High Pass", nullptr, 0, nullptr, nullptr);
    vm.addPopupItem(filter, 3, "Band Pass", nullptr, 0, nullptr, nullptr);
    vm.addPopupItem(0, 4, "VINTAGE", nullptr, 0, nullptr, nullptr);
    const AM_PopupMenuPages pages = AM_PopupMenuPages::fromTable(vm, 0);
    ASSERT_EQ(pages.pages.at(0).size(), 2u);
    const float scale = vm.getGuiScale() > 0.0f ? vm.getGuiScale() : 1.0f;
    const auto rowMiddle = [&pages, scale](std::int32_t row)
    { return static_cast<std::int32_t>((pages.rowTop(0, row) + AM_PopupMenuPages::kRowHeight / 2) * scale); };

    const std::uint32_t editorWindow = editor->window().id();
    bool mainShown = false, subShown = false, subDrawn = false, subClosed = false, uncoveredRepainted = false;
    std::thread player(
        [&]
        {
            std::vector<Rect> windows;
            mainShown = user.waitForWindows(1, windows);
            if (!mainShown) return;
            const Rect main = windows[0];
            user.moveIn(main, 30, rowMiddle(0));
            subShown = user.waitForWindows(2, windows);
            if (subShown)
            {
                const Rect sub = windows[1];
                // The sub-menu's rectangle as the editor drew it before the menu opened.
                std::vector<std::uint32_t> editorThere;
                for (std::int32_t y = sub.y; y < sub.y + sub.height; ++y)
                    for (std::int32_t x = sub.x; x < sub.x + sub.width; ++x)
                        editorThere.push_back(before[static_cast<std::size_t>(y) * editorArea.width +
                                                     static_cast<std::size_t>(x)]);
                subDrawn = user.waitForPixels(sub, editorThere, false);
                // A release in the editor (the press that opened a menu ends under it) comes
                // before the sub-menu closes, so the pump that paints has it in hand.
                user.releaseIn(editorWindow);
                user.moveIn(main, 30, rowMiddle(1));
                subClosed = user.waitForWindows(1, windows);
                if (subClosed) uncoveredRepainted = user.waitForPixels(sub, editorThere, true);
            }
            // A press outside the menu closes it without a choice.
            user.clickIn(main, -40, -40);
        });
    vm.showPopupMenu(0);
    player.join();
    EXPECT_TRUE(mainShown);
    EXPECT_TRUE(subShown);
    EXPECT_TRUE(subDrawn) << "the sub-menu showed over the editor";
    EXPECT_TRUE(subClosed);
    EXPECT_TRUE(uncoveredRepainted) << "the editor painted where the closed sub-menu was";
    EXPECT_FALSE(vm.isMenuOpen());
    // The release waited through the menu and goes to the editor at its next turn.
    AM_X11Window& x11 = editor->window().window();
    EXPECT_EQ(x11.heldEventCount(), 1u);
    editor->tick();
    EXPECT_EQ(x11.heldEventCount(), 0u);
}

// A press opens a message box; the user lets go of the button while the box shows, and
// clicks another control of the editor before the box is answered. The release reaches
// the pressed control once the box has closed; the click made under the box reaches
// nothing.
TEST_F(EditorMenuUnderX, TheReleaseOfThePressThatOpenedAMessageBoxEndsThePressAfterTheBox)
{
    ASSERT_NO_FATAL_FAILURE(openPainted());
    ASSERT_NE(editor->dialogs(), nullptr);
    AM_Win_ViewMan& vm = editor->viewMan();
    constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;
    auto* asking = placeShown(vm.getSkinRoot(), new AskingControl(&vm, {20, 20, 80, 30}, *editor->dialogs()),
                              kAllLayers);
    auto* other = placeShown(vm.getSkinRoot(), new AskingControl(&vm, {20, 80, 80, 30}, *editor->dialogs()),
                             kAllLayers);
    settle();

    User user(xvfb().displayName());
    ASSERT_TRUE(user.ready());
    const std::uint32_t editorWindow = editor->window().id();
    const float scale = vm.getGuiScale() > 0.0f ? vm.getGuiScale() : 1.0f;
    const auto at = [scale](float v) { return static_cast<std::int32_t>(v * scale); };
    bool boxShown = false;
    editor->dialogs()->setOpened(
        [&](AM_DialogWindow& box)
        {
            boxShown = true;
            user.releaseIn(editorWindow);
            user.clickIn(editorWindow, at(40), at(95));
            user.sync();
            // The editor's connection has read them: the dialog's first tick of the editor
            // pumps them, and the box is answered on the tick's turn of the editor's timer,
            // after that pump.
            editor->connection().sync();
            vm.getRuntime().post([&box] { box.command(AM_DialogTemplate::kCancelIdentifier); });
        });
    user.pressIn(editorWindow, at(40), at(35));
    user.sync();
    tickUntil([&] { return asking->answer != -1; });
    ASSERT_TRUE(boxShown);
    EXPECT_EQ(asking->answer, MessageBoxControl::Cancel);
    EXPECT_EQ(asking->presses, 1);
    settle();
    EXPECT_EQ(asking->releases, 1) << "the press that opened the box has ended";
    EXPECT_EQ(other->presses, 0) << "the click under the box is dropped";
    EXPECT_EQ(other->releases, 0);
    EXPECT_EQ(editor->window().window().heldEventCount(), 0u);

    // The editor takes presses again: the next one (away from the first, so no double
    // click) opens the next box.
    editor->dialogs()->setOpened([](AM_DialogWindow& box)
                                 { box.command(AM_DialogTemplate::kCancelIdentifier); });
    asking->answer = -1;
    user.pressIn(editorWindow, at(60), at(35));
    user.sync();
    tickUntil([&] { return asking->answer != -1; });
    EXPECT_EQ(asking->presses, 2);
}
