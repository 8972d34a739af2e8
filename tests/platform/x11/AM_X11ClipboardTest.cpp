#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <poll.h>
#include <xcb/xcb.h>

#include "platform/x11/AM_X11Clipboard.h"
#include "support/XvfbServer.h"

namespace
{

XvfbServer& server()
{
    static XvfbServer s;
    return s;
}

// The other program: a plain xcb client that owns or reads a selection by hand, the way
// toolkits do, so our side is checked against the protocol rather than against itself.
struct OtherProgram
{
    xcb_connection_t* c = nullptr;
    xcb_window_t window = 0;
    std::map<std::string, std::string> offer; // what it serves while it owns a selection
    bool answers = true;

    explicit OtherProgram(const std::string& display)
    {
        c = xcb_connect(display.c_str(), nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        window = xcb_generate_id(c);
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c);
    }
    ~OtherProgram() { xcb_disconnect(c); }

    xcb_atom_t atom(const std::string& name)
    {
        auto* r = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr);
        const xcb_atom_t a = r->atom;
        std::free(r);
        return a;
    }
    std::string name(xcb_atom_t a)
    {
        auto* r = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, a), nullptr);
        std::string n(xcb_get_atom_name_name(r), static_cast<std::size_t>(xcb_get_atom_name_name_length(r)));
        std::free(r);
        return n;
    }

    void own(const std::string& selection)
    {
        xcb_set_selection_owner(c, window, atom(selection), XCB_CURRENT_TIME);
        // A round trip: the server has made us the owner before anyone asks it.
        std::free(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom(selection)), nullptr));
    }

    // Answers the requests waiting, from the offer (with TARGETS).
    void serve()
    {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c))
        {
            if ((e->response_type & 0x7f) == XCB_SELECTION_REQUEST && answers)
            {
                const auto* r = reinterpret_cast<xcb_selection_request_event_t*>(e);
                xcb_selection_notify_event_t n{};
                n.response_type = XCB_SELECTION_NOTIFY;
                n.requestor = r->requestor;
                n.selection = r->selection;
                n.target = r->target;
                n.time = r->time;
                n.property = r->property;
                if (r->target == atom("TARGETS"))
                {
                    std::vector<xcb_atom_t> list;
                    for (const auto& [target, data] : offer)
                        list.push_back(atom(target));
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, r->property, XCB_ATOM_ATOM,
                                        32, static_cast<std::uint32_t>(list.size()), list.data());
                }
                else if (auto found = offer.find(name(r->target)); found != offer.end())
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, r->property, r->target, 8,
                                        static_cast<std::uint32_t>(found->second.size()),
                                        found->second.data());
                else
                    n.property = XCB_ATOM_NONE;
                xcb_send_event(c, 0, r->requestor, 0, reinterpret_cast<const char*>(&n));
                xcb_flush(c);
            }
            std::free(e);
        }
    }

    // Waits for an event that `accept` takes, letting `idle` run (our side's pump).
    xcb_generic_event_t* waitFor(const std::function<bool(xcb_generic_event_t*)>& accept,
                                 const std::function<void()>& idle)
    {
        xcb_flush(c);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline)
        {
            idle();
            while (xcb_generic_event_t* e = xcb_poll_for_event(c))
            {
                if (accept(e)) return e;
                std::free(e);
            }
        }
        return nullptr;
    }

    std::string readProperty(xcb_atom_t property, xcb_atom_t& type)
    {
        auto* r = xcb_get_property_reply(
            c, xcb_get_property(c, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1u << 24), nullptr);
        type = r->type;
        std::string value(static_cast<const char*>(xcb_get_property_value(r)),
                          static_cast<std::size_t>(xcb_get_property_value_length(r)));
        std::free(r);
        xcb_flush(c);
        return value;
    }

    struct Received
    {
        bool answered = false;
        bool incremental = false;
        std::string data;
        xcb_atom_t type = 0;
    };
    // Converts the CLIPBOARD to target, following INCR, while `idle` pumps the owner.
    Received request(const std::string& target, const std::function<void()>& idle,
                     const std::string& selection = "CLIPBOARD")
    {
        Received out;
        const xcb_atom_t property = atom("OTHER_PROP");
        xcb_convert_selection(c, window, atom(selection), atom(target), property, XCB_CURRENT_TIME);
        xcb_generic_event_t* e = waitFor(
            [](xcb_generic_event_t* ev) { return (ev->response_type & 0x7f) == XCB_SELECTION_NOTIFY; }, idle);
        if (!e) return out;
        out.answered = reinterpret_cast<xcb_selection_notify_event_t*>(e)->property != XCB_ATOM_NONE;
        std::free(e);
        if (!out.answered) return out;
        out.data = readProperty(property, out.type);
        if (out.type != atom("INCR")) return out;
        out.incremental = true;
        out.data.clear();
        for (;;)
        {
            e = waitFor(
                [&](xcb_generic_event_t* ev)
                {
                    if ((ev->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
                    const auto* p = reinterpret_cast<xcb_property_notify_event_t*>(ev);
                    return p->atom == property && p->state == XCB_PROPERTY_NEW_VALUE;
                },
                idle);
            if (!e) return out;
            std::free(e);
            const std::string piece = readProperty(property, out.type);
            if (piece.empty()) return out;
            out.data += piece;
        }
    }
};

struct X11ClipboardTest : ::testing::Test
{
    std::unique_ptr<AM_X11Clipboard> ours;
    std::unique_ptr<OtherProgram> other;

    void SetUp() override
    {
        SARVO_REQUIRE_XVFB(server());
        std::string error;
        ours = AM_X11Clipboard::open(server().displayName().c_str(), error);
        ASSERT_TRUE(ours) << error;
        other = std::make_unique<OtherProgram>(server().displayName());
    }
    void TearDown() override
    {
        other.reset();
        ours.reset();
    }
    std::function<void()> pumpOurs()
    {
        return [this] { ours->pump(); };
    }
};

AM_Clipboard::Items textItems(const std::string& text, const std::string& modulePreset = "")
{
    AM_Clipboard::Item item;
    item.setString(text, 24);
    if (!modulePreset.empty()) item.setString(modulePreset, 8);
    AM_Clipboard::Items items;
    items.add(std::move(item));
    return items;
}

std::vector<std::string> targetNames(OtherProgram& other, const std::string& list)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i + 4 <= list.size(); i += 4)
    {
        xcb_atom_t a = 0;
        std::memcpy(&a, list.data() + i, 4);
        out.push_back(other.name(a));
    }
    return out;
}

} // namespace

TEST_F(X11ClipboardTest, AnotherProgramGetsOurTextAndFormats)
{
    ASSERT_TRUE(ours->publish(textItems("Grüße", "module preset body")));
    EXPECT_TRUE(ours->owns());

    const auto targets = other->request("TARGETS", pumpOurs());
    ASSERT_TRUE(targets.answered);
    const std::vector<std::string> names = targetNames(*other, targets.data);
    for (const char* expected :
         {"TARGETS", "TIMESTAMP", "UTF8_STRING", "text/plain;charset=utf-8", "text/com.ostra.module-preset"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;

    const auto text = other->request("UTF8_STRING", pumpOurs());
    EXPECT_TRUE(text.answered);
    EXPECT_FALSE(text.incremental);
    EXPECT_EQ(text.data, "Grüße");
    EXPECT_EQ(text.type, other->atom("UTF8_STRING"));
    EXPECT_EQ(other->request("text/com.ostra.module-preset", pumpOurs()).data, "module preset body");
    EXPECT_FALSE(other->request("image/png", pumpOurs()).answered) << "a format we do not hold is refused";
}

TEST_F(X11ClipboardTest, LargeDataGoesInPiecesAndWholeToTheOtherProgram)
{
    std::string big(1 << 20, 'x');
    for (std::size_t i = 0; i < big.size(); i += 997)
        big[i] = static_cast<char>('a' + i % 26);
    ASSERT_TRUE(ours->publish(textItems(big)));
    const auto received = other->request("UTF8_STRING", pumpOurs());
    EXPECT_TRUE(received.incremental);
    EXPECT_EQ(received.data.size(), big.size());
    EXPECT_TRUE(received.data == big);

    // And our reader takes the same 1 MB from a second editor's clipboard.
    std::string error;
    std::unique_ptr<AM_X11Clipboard> reader = AM_X11Clipboard::open(server().displayName().c_str(), error);
    ASSERT_TRUE(reader);
    reader->setWaitHook(pumpOurs());
    ASSERT_TRUE(ours->publish(textItems(big)));
    const std::optional<AM_Clipboard::Items> items = reader->read();
    ASSERT_TRUE(items);
    EXPECT_TRUE(items->getText(24) == big);
}

TEST_F(X11ClipboardTest, PastingReadsAnotherOwnersTextAndNoticesTheChange)
{
    ASSERT_TRUE(ours->publish(textItems("ours")));
    other->offer = {{"UTF8_STRING", "theirs"}, {"text/plain", "theirs"}, {"application/x-unknown", "?"}};
    const std::uint64_t before = ours->ownerChanges();
    other->own("CLIPBOARD");
    EXPECT_FALSE(ours->stillOwns()) << "the selection went to the other program";
    // The owner-change notice follows the server's answer.
    for (int i = 0; i < 2000 && ours->ownerChanges() == before; ++i)
    {
        pollfd fd{ours->fileDescriptor(), POLLIN, 0};
        ::poll(&fd, 1, 1);
        ours->pump();
    }
    EXPECT_FALSE(ours->owns()) << "the selection went to the other program";
    EXPECT_GT(ours->ownerChanges(), before);

    ours->setWaitHook([this] { other->serve(); });
    const std::optional<AM_Clipboard::Items> items = ours->read();
    ASSERT_TRUE(items);
    ASSERT_EQ(items->items().size(), 1u);
    EXPECT_EQ(items->getText(24), "theirs");
    EXPECT_EQ(items->items()[0].entries().size(), 1u) << "one text of the several text targets is fetched";
}

TEST_F(X11ClipboardTest, SilentOrOversizedOwnersGiveNothing)
{
    other->offer = {{"UTF8_STRING", std::string(5000, 'y')}};
    other->own("CLIPBOARD");
    ours->setWaitHook([this] { other->serve(); });

    AM_X11Clipboard::Limits limits;
    limits.timeoutMs = 150;
    limits.maxBytes = 1000;
    ours->setLimits(limits);
    EXPECT_FALSE(ours->read()) << "more than the limit";

    other->answers = false;
    EXPECT_FALSE(ours->read()) << "an owner that never answers";

    xcb_set_selection_owner(other->c, XCB_WINDOW_NONE, other->atom("CLIPBOARD"), XCB_CURRENT_TIME);
    std::free(xcb_get_selection_owner_reply(other->c, xcb_get_selection_owner(other->c, other->atom("CLIPBOARD")),
                                            nullptr));
    EXPECT_FALSE(ours->read()) << "no owner at all";
}

TEST_F(X11ClipboardTest, AClipboardManagerKeepsOurDataAtClose)
{
    // The other program runs as the clipboard manager: asked to SAVE_TARGETS, it fetches
    // our text and then answers.
    other->own("CLIPBOARD_MANAGER");
    ASSERT_TRUE(ours->publish(textItems("saved text")));
    std::string saved;
    bool answered = false;
    ours->setWaitHook(
        [&]
        {
            while (xcb_generic_event_t* e = xcb_poll_for_event(other->c))
            {
                if ((e->response_type & 0x7f) == XCB_SELECTION_REQUEST && !answered)
                {
                    const auto request = *reinterpret_cast<xcb_selection_request_event_t*>(e);
                    ASSERT_EQ(request.target, other->atom("SAVE_TARGETS"));
                    // Nested: our side keeps serving while this waits.
                    saved = other->request("UTF8_STRING", [this] { ours->pump(); }).data;
                    xcb_selection_notify_event_t n{};
                    n.response_type = XCB_SELECTION_NOTIFY;
                    n.requestor = request.requestor;
                    n.selection = request.selection;
                    n.target = request.target;
                    n.property = request.property;
                    xcb_send_event(other->c, 0, request.requestor, 0, reinterpret_cast<const char*>(&n));
                    xcb_flush(other->c);
                    answered = true;
                }
                std::free(e);
            }
        });
    EXPECT_TRUE(ours->handOver());
    ours->setWaitHook(nullptr);
    EXPECT_EQ(saved, "saved text");
    EXPECT_FALSE(AM_X11Clipboard::open(":999999", saved)) << "an unreachable display is refused";
}
