/*
 * Plays a complete XDND drag from another program against a real virtual X server and checks both
 * the protocol answers and what the receiving side is told. A host window, the drop target and the
 * drag source each work over X; the source sends its messages to the proxy that attach put on the
 * host window. Reading the dragged data needs the source to answer meanwhile, so the target's wait
 * hook serves the source, and await in turn pumps the target. The first test uses a plain client,
 * the second puts AM_X11DropRouting between the target and a route.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <poll.h>
#include <xcb/xcb.h>

#include "ObjectLibrary/AM_STD_String.h"
#include "X11OtherProgram.h"
#include "platform/x11/AM_X11Clipboard.h"
#include "platform/x11/AM_X11DropRouting.h"
#include "platform/x11/AM_X11DropTarget.h"
#include "support/XvfbServer.h"

namespace
{
XvfbServer& x11DropTargetXvfb()
{
    // Started on first use and shared by the tests here; being a local static it lives until the
    // process ends.
    static XvfbServer s;
    return s;
}

struct Receiver : AM_X11DropClient
{
    std::uint32_t accept = AM_DragDrop::kCopy | AM_DragDrop::kMove;
    std::vector<std::string> log;
    std::vector<std::string> dropped;
    std::uint32_t dragOver(const AM_Clipboard::Items& items, std::int32_t x, std::int32_t y,
                           std::uint32_t offered) override
    {
        log.push_back("over " + std::to_string(x) + "," + std::to_string(y) + " items " +
                      std::to_string(items.items().size()));
        // Answers the effects that both sides know. With accept at kCopy, a drag without a copy in
        // its offer gives 0, which is a refusal.
        return accept & offered;
    }
    bool drop(const AM_Clipboard::Items& items, std::int32_t, std::int32_t, std::uint32_t effect) override
    {
        log.push_back("drop effect " + std::to_string(effect));
        for (const AM_Clipboard::Item& item : items.items())
            if (auto path = item.getPath()) dropped.push_back(AM_STD::wideToUtf8(*path));
        return true;
    }
    void dragLeave() override { log.push_back("leave"); }
};

// The editor's window, on a connection of its own as the host's would be, 300 x 200 at
// (100, 50) of the screen.
struct HostWindow
{
    HostWindow()
    {
        // The connection c is already open here, because its member initialiser runs before the
        // constructor's body.
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 100, 50, 300, 200, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(c, window);
        // A round trip: the reply comes after the server has handled the create and map requests,
        // so other connections can find the window from here on.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    // Closing the connection also makes the server destroy the window it created.
    ~HostWindow() { xcb_disconnect(c); }
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;
    xcb_connection_t* c = xcb_connect(x11DropTargetXvfb().displayName().c_str(), nullptr);
    xcb_window_t window = 0;
};

} // namespace

TEST(X11DropTarget, AFileDroppedByAnotherProgramArrivesWithItsAction)
{
    SARVO_REQUIRE_XVFB(x11DropTargetXvfb());
    const HostWindow host;
    const xcb_window_t window = host.window;

    // Declared before the target, which is given a reference to it, so that it is destroyed after
    // the target.
    Receiver receiver;
    std::string error;
    std::unique_ptr<AM_X11DropTarget> target =
        AM_X11DropTarget::attach(x11DropTargetXvfb().displayName().c_str(), window, receiver, error);
    ASSERT_TRUE(target) << error;
    XdndSource source(x11DropTargetXvfb().displayName());
    // The escaped space and the line end belong to the URI list; the path the receiver gets must
    // have a plain space and no line end.
    source.offer = {{"text/uri-list", "file:///home/u/My%20Pad.kpz\r\n"},
                    {"text/plain", "/home/u/My Pad.kpz"}};
    source.own("XdndSelection");
    const xcb_window_t proxy = source.proxyOf(window);
    EXPECT_NE(proxy, window) << "the window names our proxy";
    auto pump = [&] { target->pump(); };
    // The target reads the dragged data while the source keeps serving it.
    target->selection().setWaitHook([&] { source.serveKeeping(); });

    const auto plainAtom = [&](const char* n) { return source.atom(n); };
    // The top byte carries the XDND version, 5. The lowest bit is clear, which says that the types
    // are all named in this message and need no separate list.
    source.send(proxy, window, "XdndEnter", 5u << 24, plainAtom("text/uri-list"), plainAtom("text/plain"), 0);
    // A position packs the root coordinates as x in the high half and y in the low half. 130,80 on
    // a window placed at 100,50 is 30,30 inside it.
    source.send(proxy, window, "XdndPosition", 0, (130u << 16) | 80u, XCB_CURRENT_TIME,
                plainAtom("XdndActionMove"));
    std::vector<std::uint32_t> status = source.await("XdndStatus", pump);
    ASSERT_EQ(status.size(), 5u);
    EXPECT_EQ(status[0], window);
    EXPECT_EQ(status[1] & 1u, 1u) << "accepted";
    EXPECT_EQ(status[4], plainAtom("XdndActionMove"));

    // An action the target does not take is refused with no action.
    receiver.accept = AM_DragDrop::kCopy;
    source.send(proxy, window, "XdndPosition", 0, (131u << 16) | 81u, XCB_CURRENT_TIME,
                plainAtom("XdndActionLink"));
    status = source.await("XdndStatus", pump);
    ASSERT_EQ(status.size(), 5u);
    EXPECT_EQ(status[1] & 1u, 0u);
    EXPECT_EQ(status[4], 0u);

    source.send(proxy, window, "XdndPosition", 0, (140u << 16) | 90u, XCB_CURRENT_TIME,
                plainAtom("XdndActionCopy"));
    // The drop message carries no action, so the one agreed in this last status, a copy, is what
    // the drop must use.
    status = source.await("XdndStatus", pump);
    source.send(proxy, window, "XdndDrop", 0, XCB_CURRENT_TIME, 0, 0);
    const std::vector<std::uint32_t> finished = source.await("XdndFinished", pump);
    ASSERT_EQ(finished.size(), 5u);
    EXPECT_EQ(finished[1] & 1u, 1u);
    EXPECT_EQ(finished[2], plainAtom("XdndActionCopy"));
    EXPECT_EQ(receiver.dropped, std::vector<std::string>{"/home/u/My Pad.kpz"});
    ASSERT_FALSE(receiver.log.empty());
    EXPECT_EQ(receiver.log.front(), "over 30,30 items 1") << "root position in window pixels, data read once";
    EXPECT_EQ(receiver.log.back(), "drop effect " + std::to_string(AM_DragDrop::kCopy));

    // A drag that leaves tells the receiver.
    source.send(proxy, window, "XdndEnter", 5u << 24, plainAtom("text/uri-list"), 0, 0);
    source.send(proxy, window, "XdndLeave", 0, 0, 0, 0);
    // A leave has no answer to await, so the loop waits on the connection itself, about a
    // millisecond a turn, and gives up after 2000 turns. Looking at the last entry is allowed
    // because the log was checked not to be empty.
    for (int i = 0; i < 2000 && receiver.log.back() != "leave"; ++i)
    {
        pollfd fd{target->selection().fileDescriptor(), POLLIN, 0};
        ::poll(&fd, 1, 1);
        target->pump();
    }
    EXPECT_EQ(receiver.log.back(), "leave");
    // The hook refers to the local source, so it is taken off before the teardown.
    target->selection().setWaitHook(nullptr);
    target.reset();
    EXPECT_EQ(source.proxyOf(window), window) << "a detached window names no proxy";
}

namespace
{
// The editor as the window's routing meets it: answers the effect it is set to and keeps
// what the drag offered and what the drop carried.
struct EffectRoute : AM_DragDrop::DropRoute
{
    std::uint32_t dragOver(AM_DragDrop::RoutedDrop& d) override
    {
        offered = d.session.allowedEffects;
        return answer;
    }
    void dropOn(AM_DragDrop::RoutedDrop& d) override { dropped = d.session.chosenEffect; }
    void dragLeave(AM_DragDrop::RoutedDrop&) override {}
    void dropDone(AM_DragDrop::RoutedDrop&) override {}
    std::uint32_t answer = AM_DragDrop::kEffectNone;
    std::uint32_t offered = 0;
    // Keeps kEffectNone unless dropOn runs, which is how a refused drop is told from a delivered
    // one.
    std::uint32_t dropped = AM_DragDrop::kEffectNone;
};
} // namespace

TEST(X11DropTarget, AnotherProgramsDragAlsoOffersTheEffectsATargetCarriesOutOnItsOwn)
{
    SARVO_REQUIRE_XVFB(x11DropTargetXvfb());
    const HostWindow host;
    const xcb_window_t window = host.window;

    EffectRoute route;
    // The route, the routing and the target are declared in this order because each is handed a
    // reference to the one before; destruction then runs the other way round.
    AM_X11DropRouting routing(route);
    std::string error;
    std::unique_ptr<AM_X11DropTarget> target =
        AM_X11DropTarget::attach(x11DropTargetXvfb().displayName().c_str(), window, routing, error);
    ASSERT_TRUE(target) << error;
    XdndSource source(x11DropTargetXvfb().displayName());
    source.offer = {{"text/uri-list", "file:///home/u/Kick.wav\r\n"}};
    source.own("XdndSelection");
    const xcb_window_t proxy = source.proxyOf(window);
    const auto pump = [&] { target->pump(); };
    target->selection().setWaitHook([&] { source.serveKeeping(); });
    // Effects that the route must see on offer whatever action the source names.
    const std::uint32_t onTheirOwn = AM_DragDrop::kUnpack | AM_DragDrop::kLink | AM_DragDrop::kOther;

    const struct
    {
        const char* label;
        const char* action; // what the file manager asks for
        std::uint32_t sourceEffect;
        std::uint32_t answer; // what the target under the pointer chooses
        const char* answered; // the action the window answers; null: refused
    } cases[] = {
        {"a sample onto the file pad", "XdndActionCopy", AM_DragDrop::kCopy, AM_DragDrop::kUnpack,
         "XdndActionCopy"},
        {"presets onto a favourites folder", "XdndActionCopy", AM_DragDrop::kCopy, AM_DragDrop::kLink,
         "XdndActionCopy"},
        {"presets onto a tag folder, moving", "XdndActionMove", AM_DragDrop::kMove, AM_DragDrop::kOther,
         "XdndActionCopy"},
        {"a move the source asks for", "XdndActionMove", AM_DragDrop::kMove, AM_DragDrop::kMove,
         "XdndActionMove"},
        {"a move the source does not offer", "XdndActionCopy", AM_DragDrop::kCopy, AM_DragDrop::kMove,
         nullptr},
    };
    for (const auto& c : cases)
    {
        // One route serves all the cases, so its records are reset; otherwise a value from the
        // case before could pass for this one's.
        route.answer = c.answer;
        route.offered = 0;
        route.dropped = AM_DragDrop::kEffectNone;
        source.send(proxy, window, "XdndEnter", 5u << 24, source.atom("text/uri-list"), 0, 0);
        source.send(proxy, window, "XdndPosition", 0, (130u << 16) | 80u, XCB_CURRENT_TIME,
                    source.atom(c.action));
        const std::vector<std::uint32_t> status = source.await("XdndStatus", pump);
        ASSERT_EQ(status.size(), 5u) << c.label;
        // For a copying source the route sees kCopy together with the three extra effects, but not
        // kMove. That is why the last case is refused.
        EXPECT_EQ(route.offered, c.sourceEffect | onTheirOwn) << c.label;
        EXPECT_EQ((status[1] & 1u) != 0, c.answered != nullptr) << c.label;
        // XDND has no action for unpacking or the like, so those are answered as a copy. In the
        // third case the source asks to move and still gets XdndActionCopy, while a true move is
        // answered as a move.
        EXPECT_EQ(status[4], c.answered ? source.atom(c.answered) : 0u) << c.label;
        // Sent after a refusal too: the source must still get XdndFinished, with the accepted bit
        // clear and no action.
        source.send(proxy, window, "XdndDrop", 0, XCB_CURRENT_TIME, 0, 0);
        const std::vector<std::uint32_t> finished = source.await("XdndFinished", pump);
        ASSERT_EQ(finished.size(), 5u) << c.label;
        EXPECT_EQ((finished[1] & 1u) != 0, c.answered != nullptr) << c.label;
        EXPECT_EQ(finished[2], c.answered ? source.atom(c.answered) : 0u) << c.label;
        // The route is given its own choice back, such as kUnpack, and not the copy that went over
        // the wire.
        EXPECT_EQ(route.dropped, c.answered ? c.answer : std::uint32_t{AM_DragDrop::kEffectNone}) << c.label;
    }
    target->selection().setWaitHook(nullptr);
    target.reset();
}
