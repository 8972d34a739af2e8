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
#include "platform/x11/AM_X11DropTarget.h"
#include "support/XvfbServer.h"

namespace
{
XvfbServer& x11DropTargetXvfb()
{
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

// The test's drag source: the other program, dragging files by hand over XDND.
struct Source : OtherProgram
{
    using OtherProgram::OtherProgram;

    xcb_window_t proxyOf(xcb_window_t target)
    {
        auto* r = xcb_get_property_reply(
            c, xcb_get_property(c, 0, target, atom("XdndProxy"), XCB_ATOM_WINDOW, 0, 1), nullptr);
        xcb_window_t proxy = target;
        if (r && xcb_get_property_value_length(r) == 4)
            proxy = *static_cast<xcb_window_t*>(xcb_get_property_value(r));
        std::free(r);
        return proxy;
    }
    void send(xcb_window_t to, xcb_window_t target, const char* type, std::uint32_t l1, std::uint32_t l2,
              std::uint32_t l3, std::uint32_t l4)
    {
        (void)target;
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = target;
        m.type = atom(type);
        m.data.data32[0] = window;
        m.data.data32[1] = l1;
        m.data.data32[2] = l2;
        m.data.data32[3] = l3;
        m.data.data32[4] = l4;
        xcb_send_event(c, 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
        xcb_flush(c);
    }
    // Serves our selection while the target reads it, keeping the messages it sends.
    void serveKeeping()
    {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c))
        {
            if ((e->response_type & 0x7f) == XCB_SELECTION_REQUEST) answerOne(e);
            if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE)
            {
                const auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
                kept.push_back({m->type, std::vector<std::uint32_t>(m->data.data32, m->data.data32 + 5)});
            }
            std::free(e);
        }
    }
    // The next client message of that type; the target is pumped meanwhile.
    std::vector<std::uint32_t> await(const char* type, const std::function<void()>& pumpTarget)
    {
        const xcb_atom_t wanted = atom(type);
        for (int i = 0; i < 5000; ++i)
        {
            for (auto it = kept.begin(); it != kept.end(); ++it)
                if (it->first == wanted)
                {
                    std::vector<std::uint32_t> data = it->second;
                    kept.erase(it);
                    return data;
                }
            pumpTarget();
            serveKeeping();
            pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
            ::poll(&fd, 1, 1);
        }
        return {};
    }
    std::vector<std::pair<xcb_atom_t, std::vector<std::uint32_t>>> kept;
};
} // namespace

TEST(X11DropTarget, AFileDroppedByAnotherProgramArrivesWithItsAction)
{
    SARVO_REQUIRE_XVFB(x11DropTargetXvfb());
    // The editor's window, on a connection of its own as the host's would be.
    xcb_connection_t* host = xcb_connect(x11DropTargetXvfb().displayName().c_str(), nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(host)).data;
    const xcb_window_t window = xcb_generate_id(host);
    xcb_create_window(host, XCB_COPY_FROM_PARENT, window, screen->root, 100, 50, 300, 200, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(host, window);
    std::free(xcb_get_input_focus_reply(host, xcb_get_input_focus(host), nullptr));

    Receiver receiver;
    std::string error;
    std::unique_ptr<AM_X11DropTarget> target =
        AM_X11DropTarget::attach(x11DropTargetXvfb().displayName().c_str(), window, receiver, error);
    ASSERT_TRUE(target) << error;
    Source source(x11DropTargetXvfb().displayName());
    source.offer = {{"text/uri-list", "file:///home/u/My%20Pad.kpz\r\n"},
                    {"text/plain", "/home/u/My Pad.kpz"}};
    source.own("XdndSelection");
    const xcb_window_t proxy = source.proxyOf(window);
    EXPECT_NE(proxy, window) << "the window names our proxy";
    auto pump = [&] { target->pump(); };
    // The target reads the dragged data while the source keeps serving it.
    target->selection().setWaitHook([&] { source.serveKeeping(); });

    const auto plainAtom = [&](const char* n) { return source.atom(n); };
    source.send(proxy, window, "XdndEnter", 5u << 24, plainAtom("text/uri-list"), plainAtom("text/plain"), 0);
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
    for (int i = 0; i < 2000 && receiver.log.back() != "leave"; ++i)
    {
        pollfd fd{target->selection().fileDescriptor(), POLLIN, 0};
        ::poll(&fd, 1, 1);
        target->pump();
    }
    EXPECT_EQ(receiver.log.back(), "leave");
    target->selection().setWaitHook(nullptr);
    target.reset();
    EXPECT_EQ(source.proxyOf(window), window) << "a detached window names no proxy";
    xcb_disconnect(host);
}
