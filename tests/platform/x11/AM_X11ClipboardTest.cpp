/*
 * Tests the X11 clipboard by letting it trade selections with a second client on an Xvfb display.
 * Both sides run on the same thread, so whichever side waits has to be given a callback that lets
 * the other handle its events. When the other program asks, that callback pumps our clipboard;
 * when our clipboard reads or hands over, its wait hook serves the other program. The tests cover
 * publishing, reading, large transfers, limits, handing over to a clipboard manager and requests
 * for several targets at once.
 */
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

#include "X11OtherProgram.h"
#include "platform/x11/AM_X11Clipboard.h"
#include "support/XvfbServer.h"

namespace
{

// Made on first use and shared by the tests in this file, so selections left on the display can
// outlive a single test.
XvfbServer& x11ClipboardXvfb()
{
    static XvfbServer s;
    return s;
}

struct X11ClipboardTest : ::testing::Test
{
    std::unique_ptr<AM_X11Clipboard> ours;
    std::unique_ptr<OtherProgram> other;

    void SetUp() override
    {
        SARVO_REQUIRE_XVFB(x11ClipboardXvfb());
        std::string error;
        ours = AM_X11Clipboard::open(x11ClipboardXvfb().displayName().c_str(), error);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests may use this
        // pointer without checking it.
        ASSERT_TRUE(ours) << error;
        other = std::make_unique<OtherProgram>(x11ClipboardXvfb().displayName());
    }
    void TearDown() override
    {
        other.reset();
        ours.reset();
    }
    // Given to the other program as the work to do while it waits. Without it our side would not
    // see the request, and the wait would run out. The closure refers to the fixture and must not
    // outlive it.
    std::function<void()> pumpOurs()
    {
        return [this] { ours->pump(); };
    }
};

// Puts both texts on a single item, under format 24 for plain text and 8 for the preset. The tests
// below see them as UTF8_STRING and text/com.ostra.module-preset. An empty preset adds no entry.
AM_Clipboard::Items textItems(const std::string& text, const std::string& modulePreset = "")
{
    AM_Clipboard::Item item;
    item.setString(text, 24);
    if (!modulePreset.empty()) item.setString(modulePreset, 8);
    AM_Clipboard::Items items;
    items.add(std::move(item));
    return items;
}

// The list is a packed array of 4-byte atoms. Copying each one out avoids a misaligned read, and a
// tail shorter than 4 bytes is ignored: 10 bytes give two names.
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
    // A short text fits in one property, so the piecewise transfer is not used.
    EXPECT_FALSE(text.incremental);
    EXPECT_EQ(text.data, "Grüße");
    EXPECT_EQ(text.type, other->atom("UTF8_STRING"));
    EXPECT_EQ(other->request("text/com.ostra.module-preset", pumpOurs()).data, "module preset body");
    EXPECT_FALSE(other->request("image/png", pumpOurs()).answered) << "a format we do not hold is refused";
}

TEST_F(X11ClipboardTest, LargeDataGoesInPiecesAndWholeToTheOtherProgram)
{
    // One megabyte, with a letter that depends on the position at every 997th byte: 'j' at 997,
    // 's' at 1994. A lost or swapped piece would therefore show up in the comparison and not just
    // in the size.
    std::string big(1 << 20, 'x');
    for (std::size_t i = 0; i < big.size(); i += 997)
        big[i] = static_cast<char>('a' + i % 26);
    ASSERT_TRUE(ours->publish(textItems(big)));
    const auto received = other->request("UTF8_STRING", pumpOurs());
    EXPECT_TRUE(received.incremental);
    EXPECT_EQ(received.data.size(), big.size());
    // Compared inside EXPECT_TRUE so that a failure does not print a megabyte of text.
    EXPECT_TRUE(received.data == big);

    // And our reader takes the same 1 MB from a second editor's clipboard.
    std::string error;
    std::unique_ptr<AM_X11Clipboard> reader = AM_X11Clipboard::open(x11ClipboardXvfb().displayName().c_str(), error);
    ASSERT_TRUE(reader);
    // The reader waits on the same thread that has to answer it, so its hook pumps the owner.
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
    // Taken before the other program claims the selection, so the change cannot be missed.
    const std::uint64_t before = ours->ownerChanges();
    other->own("CLIPBOARD");
    // Expected to be right before any pumping, whereas owns() is checked after our side has
    // handled the notice.
    EXPECT_FALSE(ours->stillOwns()) << "the selection went to the other program";
    // The owner-change notice follows the server's answer.
    for (int i = 0; i < 2000 && ours->ownerChanges() == before; ++i)
    {
        // Waits at most 1 ms per turn, so the 2000 turns give up after about two seconds.
        pollfd fd{ours->fileDescriptor(), POLLIN, 0};
        ::poll(&fd, 1, 1);
        ours->pump();
    }
    EXPECT_FALSE(ours->owns()) << "the selection went to the other program";
    EXPECT_GT(ours->ownerChanges(), before);

    // The roles are now reversed: our read waits, and the hook lets the other program answer it.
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
    // A short time-out keeps the silent-owner case quick, and the limit of 1000 bytes is well
    // below the 5000 offered.
    limits.timeoutMs = 150;
    limits.maxBytes = 1000;
    ours->setLimits(limits);
    EXPECT_FALSE(ours->read()) << "more than the limit";

    // The other program still owns the selection but stops replying, so the read can end only by
    // its time-out.
    other->answers = false;
    EXPECT_FALSE(ours->read()) << "an owner that never answers";

    xcb_set_selection_owner(other->c, XCB_WINDOW_NONE, other->atom("CLIPBOARD"), XCB_CURRENT_TIME);
    // Setting the owner merely queues a request. Waiting for this reply proves the server has
    // handled it, so our read, which uses another connection, finds no owner. The reply is
    // allocated by xcb and must be freed.
    std::free(xcb_get_selection_owner_reply(
        other->c, xcb_get_selection_owner(other->c, other->atom("CLIPBOARD")), nullptr));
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
    // Runs each time handOver waits, and plays the manager by handling whatever events have
    // reached the other program.
    ours->setWaitHook(
        [&]
        {
            while (xcb_generic_event_t* e = xcb_poll_for_event(other->c))
            {
                // The mask removes the top bit, which marks events sent by a client rather than by
                // the server.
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
                    // Returning the requested property means success; XCB_ATOM_NONE would mean
                    // refusal.
                    n.property = request.property;
                    xcb_send_event(other->c, 0, request.requestor, 0, reinterpret_cast<const char*>(&n));
                    // Without the flush the answer could stay in xcb's buffer while handOver waits
                    // for it.
                    xcb_flush(other->c);
                    answered = true;
                }
                std::free(e);
            }
        });
    EXPECT_TRUE(ours->handOver());
    // The hook refers to local variables of this test, but the clipboard lives on until TearDown,
    // so the hook has to be removed here.
    ours->setWaitHook(nullptr);
    EXPECT_EQ(saved, "saved text");
    // The saved text doubles as the error string in this call, so it must be checked before this
    // line.
    EXPECT_FALSE(AM_X11Clipboard::open(":999999", saved)) << "an unreachable display is refused";
}

TEST_F(X11ClipboardTest, OneMultipleRequestServesEachTargetAndMarksTheRefusedOnes)
{
    ASSERT_TRUE(ours->publish(textItems("several at once", "preset body")));
    EXPECT_NE(targetNames(*other, other->request("TARGETS", pumpOurs()).data).size(), 0u);

    // These atoms name the properties on the requestor's window where each result is to be put.
    const xcb_atom_t text = other->atom("PAIR_TEXT");
    const xcb_atom_t image = other->atom("PAIR_IMAGE");
    const xcb_atom_t preset = other->atom("PAIR_PRESET");
    // Target and property alternate, so the properties are at the odd positions 1, 3 and 5.
    const std::vector<xcb_atom_t> pairs{other->atom("UTF8_STRING"), text, other->atom("image/png"), image,
                                        other->atom("text/com.ostra.module-preset"), preset};
    const xcb_atom_t list = other->atom("PAIR_LIST");
    // The pairs must be in place before the conversion is requested, because the owner reads them
    // from this property. The length counts 32-bit units, here 6.
    xcb_change_property(other->c, XCB_PROP_MODE_REPLACE, other->window, list, other->atom("ATOM_PAIR"), 32,
                        static_cast<std::uint32_t>(pairs.size()), pairs.data());
    xcb_convert_selection(other->c, other->window, other->atom("CLIPBOARD"), other->atom("MULTIPLE"), list,
                          XCB_CURRENT_TIME);
    xcb_generic_event_t* e = other->waitFor(
        [](xcb_generic_event_t* ev) { return (ev->response_type & 0x7f) == XCB_SELECTION_NOTIFY; }, pumpOurs());
    ASSERT_TRUE(e);
    // The request as a whole succeeds even though one of its targets is refused. The refusal shows
    // only in the list.
    EXPECT_EQ(reinterpret_cast<xcb_selection_notify_event_t*>(e)->property, list);
    std::free(e);

    xcb_atom_t type = 0;
    const std::string answered = other->readProperty(list, type);
    EXPECT_EQ(type, other->atom("ATOM_PAIR"));
    // The owner returns the full list, 6 atoms of 4 bytes, or 24 bytes.
    ASSERT_EQ(answered.size(), pairs.size() * 4);
    std::vector<xcb_atom_t> back(pairs.size());
    std::memcpy(back.data(), answered.data(), answered.size());
    EXPECT_EQ(back[1], text);
    EXPECT_EQ(back[3], xcb_atom_t{XCB_ATOM_NONE}) << "a target we do not hold is marked refused";
    EXPECT_EQ(back[5], preset);
    EXPECT_EQ(other->readProperty(text, type), "several at once");
    EXPECT_EQ(type, other->atom("UTF8_STRING"));
    EXPECT_EQ(other->readProperty(preset, type), "preset body");

    // Without a property naming the pairs there is nothing to serve.
    xcb_convert_selection(other->c, other->window, other->atom("CLIPBOARD"), other->atom("MULTIPLE"),
                          XCB_ATOM_NONE, XCB_CURRENT_TIME);
    e = other->waitFor(
        [](xcb_generic_event_t* ev) { return (ev->response_type & 0x7f) == XCB_SELECTION_NOTIFY; }, pumpOurs());
    ASSERT_TRUE(e);
    // With no list to read, the whole request is refused, which is reported by an empty property.
    EXPECT_EQ(reinterpret_cast<xcb_selection_notify_event_t*>(e)->property, xcb_atom_t{XCB_ATOM_NONE});
    std::free(e);
}
