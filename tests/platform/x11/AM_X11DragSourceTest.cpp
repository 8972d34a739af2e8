/*
 * Drives the drag source against real drop targets on a virtual X server and compares what the
 * target heard with what the source reports back. Source and target use separate connections but
 * mostly share one thread, so whichever side waits must let the other work: the idle hook serves
 * the target, and the target pumps the source while it reads the dropped data. Messages arrive
 * asynchronously, which is why tests settle before they look at the target's record. The drag loop
 * test adds a second thread, because run() blocks while the pointer is moved from outside.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <poll.h>
#include <xcb/xcb.h>

#include "ObjectLibrary/AM_STD_String.h"
#include "X11OtherProgram.h"
#include "platform/x11/AM_X11Clipboard.h"
#include "platform/x11/AM_X11DataFormats.h"
#include "platform/x11/AM_X11DragSource.h"
#include "platform/x11/AM_X11DropTarget.h"
#include "support/TempFolder.h"
#include "support/XvfbServer.h"
#include "tests/support/XTestPerson.h"

namespace
{
// Made on first use and then shared by the tests here, so the pointer position and any button
// still held carry over from one test to the next.
XvfbServer& x11DragSourceXvfb()
{
    static XvfbServer s;
    return s;
}

// The other program as a drop target: a mapped window that says XdndAware and answers the
// protocol by hand. It takes the action it is offered when that is one it accepts, and
// reads the drop as "text/uri-list".
struct Target : OtherProgram
{
    xcb_window_t shown = 0;
    std::vector<std::string> accepts{"XdndActionCopy", "XdndActionMove", "XdndActionLink"};
    // When set, positions are still recorded in `heard` but get no XdndStatus.
    bool silent = false;
    std::vector<std::string> heard; // message names in order
    // Only the types carried in the last XdndEnter message itself, which has room for three.
    std::vector<std::string> enterTypes;
    // Updated only for positions that are answered. The drag loop test empties it and takes the
    // first non-empty value as the sign that the drop was offered.
    std::string lastOffered;
    std::string dropped;

    Target(const std::string& display, std::int16_t x, std::int16_t y) : OtherProgram(display)
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        shown = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, shown, screen->root, x, y, 200, 150, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        // The XdndAware property holds the protocol version the window speaks, as one 32-bit
        // value.
        const std::uint32_t version = 5;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, shown, atom("XdndAware"), XCB_ATOM_ATOM, 32, 1,
                            &version);
        xcb_map_window(c, shown);
        // The reply itself is of no interest. Waiting for it proves the server has handled the
        // requests before it, so the window is mapped and marked before the source, on another
        // connection, looks for it.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }

    // Sends one XDND client message back to the source. The first word names the window that
    // answers, and the fourth stays zero from the initialiser. For XdndStatus l1 is the accept
    // flag and l4 the action; for XdndFinished l1 is the success flag and l2 the action.
    void reply(xcb_window_t to, const char* type, std::uint32_t l1, std::uint32_t l2, std::uint32_t l4)
    {
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = to;
        m.type = atom(type);
        m.data.data32[0] = shown;
        m.data.data32[1] = l1;
        m.data.data32[2] = l2;
        m.data.data32[4] = l4;
        // With an empty event mask the server delivers the event to the client that created the
        // window `to`, so the source need not select for anything.
        xcb_send_event(c, 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
        xcb_flush(c);
    }

    // Handles what waits; `pumpSource` serves our side while the drop is read.
    void serve(const std::function<void()>& pumpSource)
    {
        // Polling does not block: the loop ends as soon as nothing is queued, which lets this run
        // from inside the source's idle hook.
        while (xcb_generic_event_t* e = xcb_poll_for_event(c))
        {
            // The top bit marks events that came through SendEvent, as XDND messages do. It has to
            // be masked off or none of them would match.
            if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE)
            {
                const auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
                const std::string type = name(m->type);
                const std::uint32_t* l = m->data.data32;
                heard.push_back(type);
                if (type == "XdndEnter")
                {
                    enterTypes.clear();
                    // Words 2 to 4 hold up to three type atoms; unused ones are zero and have no
                    // name to look up.
                    for (int i = 2; i < 5; ++i)
                        if (l[i]) enterTypes.push_back(name(l[i]));
                }
                else if (type == "XdndPosition" && !silent)
                {
                    lastOffered = l[4] ? name(l[4]) : "";
                    // A refused action is answered with flag 0 and action 0. For example
                    // XdndActionPrivate is not in `accepts`, so the source learns that a drop here
                    // would do nothing.
                    const bool take = std::find(accepts.begin(), accepts.end(), lastOffered) != accepts.end();
                    reply(l[0], "XdndStatus", take ? 1u : 0u, 0, take ? l[4] : 0u);
                }
                else if (type == "XdndDrop")
                {
                    // `l` points into the event, so the source window has to be copied out before
                    // the event is freed.
                    const xcb_window_t source = l[0];
                    std::free(e);
                    // This waits for the source to convert the selection. The source runs on the
                    // same thread, so without pumpSource the request could not be answered.
                    const Received got = request("text/uri-list", pumpSource, "XdndSelection");
                    dropped = got.data;
                    // XdndFinished tells the source what was done: the action last offered if the
                    // data arrived, otherwise failure with no action.
                    reply(source, "XdndFinished", got.answered ? 1u : 0u,
                          got.answered ? atom(lastOffered) : 0u, 0);
                    // The event was already freed above; going on to the end of the loop would
                    // free it twice.
                    continue;
                }
            }
            std::free(e);
        }
    }
};

// Makes one item per path, each with a path entry of key 8 and a text under key 29, in the order
// given, which is also the order of lines in the URI list.
AM_Clipboard::Items fileItems(const std::vector<std::string>& paths)
{
    AM_Clipboard::Items items;
    for (const std::string& p : paths)
    {
        AM_Clipboard::Item item;
        item.addEntry({AM_Clipboard::kPathEntry, 8, false, AM_STD::utf8ToWideLenient(p)});
        item.setString("SarvoPro", 29);
        items.add(std::move(item));
    }
    return items;
}

struct X11DragSourceTest : ::testing::Test
{
    std::unique_ptr<AM_X11DragSource> source;
    std::unique_ptr<Target> target;

    void SetUp() override
    {
        SARVO_REQUIRE_XVFB(x11DragSourceXvfb());
        std::string error;
        source = AM_X11DragSource::open(x11DragSourceXvfb().displayName().c_str(), error);
        ASSERT_TRUE(source) << error;
        // Short, so that the test with a silent target does not wait long, yet ample for a target
        // that answers from the idle hook.
        source->setTimeoutMs(300);
        target = std::make_unique<Target>(x11DragSourceXvfb().displayName(), 400, 300);
        // While the source waits, for instance in release(), this lets the target read and answer.
        // The inner pump serves the source when the target in turn asks for the dropped data.
        source->setIdleHook([this] { target->serve([this] { source->selection().pump(); }); });
    }
    void TearDown() override
    {
        // The source goes first because its idle hook uses `target`.
        source.reset();
        target.reset();
    }
    // Lets the target read what we sent.
    void settle()
    {
        // One exchange needs several turns: the source sends, the target answers, the source reads
        // the answer. Twenty rounds wait at most 2 ms each, about 40 ms in all, and poll returns
        // early when something arrives for the target.
        for (int i = 0; i < 20; ++i)
        {
            source->selection().pump();
            target->serve([this] { source->selection().pump(); });
            pollfd fd{xcb_get_file_descriptor(target->c), POLLIN, 0};
            ::poll(&fd, 1, 2);
        }
    }
};
} // namespace

TEST_F(X11DragSourceTest, ADroppedFileReachesTheOtherProgramAsAUriList)
{
    ASSERT_TRUE(
        source->begin(fileItems({"/tmp/My Pad.kpz", "/tmp/b.kpz"}), AM_DragDrop::kCopy | AM_DragDrop::kMove));
    // The target window covers x 400 to 599 and y 300 to 449, so this point lies outside it and
    // the 450,350 below lies inside.
    source->moveTo(10, 10, 0);
    EXPECT_EQ(source->currentTarget(), 0u) << "the bare root takes no drops";
    source->moveTo(450, 350, 0);
    EXPECT_EQ(source->currentTarget(), target->shown);
    // The XdndStatus must have come back before targetAccepts() can be true.
    settle();
    ASSERT_FALSE(target->heard.empty());
    EXPECT_EQ(target->heard.front(), "XdndEnter");
    EXPECT_NE(std::find(target->enterTypes.begin(), target->enterTypes.end(), "text/uri-list"),
              target->enterTypes.end());
    EXPECT_EQ(target->lastOffered, "XdndActionCopy") << "copying is suggested without keys";
    EXPECT_TRUE(source->targetAccepts());

    // Returns only after the target has read the data and sent XdndFinished, so `dropped` can be
    // checked at once without settling.
    EXPECT_EQ(source->release(), std::uint32_t{AM_DragDrop::kCopy});
    EXPECT_EQ(target->dropped, "file:///tmp/My%20Pad.kpz\r\nfile:///tmp/b.kpz\r\n");
    EXPECT_EQ(target->heard.back(), "XdndDrop");
    EXPECT_EQ(source->currentTarget(), 0u);
}

TEST_F(X11DragSourceTest, KeysChooseTheActionAmongTheAllowedOnes)
{
    struct Case
    {
        std::uint32_t allowed;
        std::uint32_t keys;
        const char* offered;
        std::uint32_t performed;
    };
    using namespace AM_DragDrop;
    // Shift asks for a move, and Shift with Control for a link. A key that asks for something not
    // allowed gives way to an allowed action: Control with only kMove still offers the move. In
    // the last row the target refuses, so release() performs nothing.
    const Case cases[] = {
        {kCopy | kMove, 0, "XdndActionCopy", kCopy},
        {kCopy | kMove, kKeyShift, "XdndActionMove", kMove},
        {kCopy | kMove | kLink, kKeyShift | kKeyControl, "XdndActionLink", kLink},
        {kMove, kKeyControl, "XdndActionMove", kMove},           // copying not allowed
        {kUnpack | kOther, 0, "XdndActionPrivate", kEffectNone}, // the target takes no private drop
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.offered);
        // The target is kept for all rows, so the record is emptied to make back() speak of this
        // row alone.
        target->heard.clear();
        ASSERT_TRUE(source->begin(fileItems({"/tmp/a.kpz"}), c.allowed));
        source->moveTo(420, 320, c.keys);
        // Gives the target's answer time to arrive, so that release() already knows whether the
        // drop is accepted.
        settle();
        EXPECT_EQ(target->lastOffered, c.offered);
        EXPECT_EQ(source->release(), c.performed);
        // XdndLeave gets no reply, so release() does not wait for the target to read it; this
        // does.
        settle();
        EXPECT_EQ(target->heard.back(), c.performed ? "XdndDrop" : "XdndLeave")
            << "a refused drop leaves the target";
    }
}

TEST_F(X11DragSourceTest, LeavingTheTargetOrCancellingTellsIt)
{
    ASSERT_TRUE(source->begin(fileItems({"/tmp/a.kpz"}), AM_DragDrop::kCopy));
    source->moveTo(450, 350, 0);
    settle();
    source->moveTo(5, 5, 0);
    settle();
    EXPECT_EQ(target->heard.back(), "XdndLeave");
    EXPECT_EQ(source->release(), std::uint32_t{AM_DragDrop::kEffectNone}) << "released over nothing";

    target->heard.clear();
    // There is no new begin(): releasing over nothing keeps the items, and moving back over the
    // target enters it afresh.
    source->moveTo(450, 350, 0);
    settle();
    source->cancel();
    settle();
    // One move gives exactly one position, and cancelling over the target sends a leave and no
    // drop.
    EXPECT_EQ(target->heard, (std::vector<std::string>{"XdndEnter", "XdndPosition", "XdndLeave"}));
}

TEST_F(X11DragSourceTest, ASilentTargetIsGivenUpAfterTheTimeOut)
{
    target->silent = true;
    ASSERT_TRUE(source->begin(fileItems({"/tmp/a.kpz"}), AM_DragDrop::kCopy));
    source->moveTo(450, 350, 0);
    // Still inside the window, but the first position has no answer yet, so this one is held back.
    source->moveTo(455, 355, 0);
    settle();
    const std::size_t positions = static_cast<std::size_t>(
        std::count(target->heard.begin(), target->heard.end(), std::string("XdndPosition")));
    EXPECT_EQ(positions, 1u) << "no second position before the first is answered";
    // Waits for the missing answer up to the 300 ms set in SetUp, then gives up and performs
    // nothing.
    EXPECT_EQ(source->release(), std::uint32_t{AM_DragDrop::kEffectNone});
    settle();
    EXPECT_EQ(target->heard.back(), "XdndLeave");
}

// Our own drop target behind its proxy takes a drag of ours, as a drag from one editor
// onto another does.
TEST(X11DragSourceOwnTarget, OurDropTargetTakesOurDragThroughItsProxy)
{
    SARVO_REQUIRE_XVFB(x11DragSourceXvfb());
    // The window belongs to a connection of its own, apart from those of the drop target and the
    // drag source, as a host's window would.
    xcb_connection_t* host = xcb_connect(x11DragSourceXvfb().displayName().c_str(), nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(host)).data;
    const xcb_window_t window = xcb_generate_id(host);
    xcb_create_window(host, XCB_COPY_FROM_PARENT, window, screen->root, 900, 500, 300, 200, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(host, window);
    // A round trip, so that the window exists on the server before attach() refers to it from
    // another connection.
    std::free(xcb_get_input_focus_reply(host, xcb_get_input_focus(host), nullptr));

    struct Client : AM_X11DropClient
    {
        std::vector<std::string> paths;
        std::uint32_t dragOver(const AM_Clipboard::Items&, std::int32_t, std::int32_t,
                               std::uint32_t offered) override
        {
            // Answers with the move alone, or with zero when a move is not among the offered
            // actions.
            return offered & AM_DragDrop::kMove;
        }
        bool drop(const AM_Clipboard::Items& items, std::int32_t, std::int32_t, std::uint32_t) override
        {
            // Items without a path are passed over, so `paths` lists only files.
            for (const AM_Clipboard::Item& item : items.items())
                if (auto p = item.getPath()) paths.push_back(AM_STD::wideToUtf8(*p));
            return true;
        }
        void dragLeave() override {}
    } client;
    std::string error;
    std::unique_ptr<AM_X11DropTarget> dropTarget =
        AM_X11DropTarget::attach(x11DragSourceXvfb().displayName().c_str(), window, client, error);
    ASSERT_TRUE(dropTarget) << error;
    std::unique_ptr<AM_X11DragSource> source =
        AM_X11DragSource::open(x11DragSourceXvfb().displayName().c_str(), error);
    ASSERT_TRUE(source) << error;
    // One thread: each side pumps the other while it waits.
    source->setIdleHook([&] { dropTarget->pump(); });
    // The reverse of the hook above: while the drop target waits for the dragged data, the source
    // has to be pumped to send it. With either hook missing, one side would wait for the other on
    // the same thread.
    dropTarget->selection().setWaitHook([&] { source->selection().pump(); });

    ASSERT_TRUE(source->begin(fileItems({"/tmp/Lead.kpz"}), AM_DragDrop::kCopy | AM_DragDrop::kMove));
    // The window spans 900 to 1199 by 500 to 699, so the point is inside. Shift is needed because
    // the client takes nothing but a move.
    source->moveTo(1000, 600, AM_DragDrop::kKeyShift);
    EXPECT_EQ(source->currentTarget(), window) << "the window, not its proxy, is the target";
    EXPECT_EQ(source->release(), std::uint32_t{AM_DragDrop::kMove});
    EXPECT_EQ(client.paths, std::vector<std::string>{"/tmp/Lead.kpz"});
    // The wait hook refers to `source`, so it is taken out before the two objects are torn down.
    // The connection closes last, because the window goes with it.
    dropTarget->selection().setWaitHook(nullptr);
    dropTarget.reset();
    source.reset();
    xcb_disconnect(host);
}

namespace
{
// Moves the shared pointer and presses keys as the person dragging would, through the
// server's test extension (xdotool); answers whether it ran.
bool person(const std::vector<std::string>& args)
{
    return xtestPerson(x11DragSourceXvfb().displayName(), args);
}

} // namespace

// The whole drag loop with the pointer and keyboard grabbed: the person moves the pointer
// onto the other program's window and lets go, or presses Escape there.
TEST_F(X11DragSourceTest, TheDragLoopFollowsThePointerToTheTargetAndEndsOnReleaseOrEscape)
{
    // The first command also shows whether the tool works at all; without it there is no one to
    // move the pointer, so the test is skipped.
    if (!person({"mousemove", "20", "20"})) GTEST_SKIP() << "xdotool could not run";
    const struct
    {
        const char* name;
        // The command that ends the drag once the drop was offered.
        std::vector<std::string> end;
        std::uint32_t effect;
        const char* dropped;
        const char* last;
        // Also selects the drag image: a file name shows the page, and the existing directory
        // "/tmp" shows the folder.
        const char* path;
        std::uint32_t glyph; // a pixel near the image's corner: the page, or the folder's tab
    } cases[] = {
        {"release over the target",
         {"mouseup", "1"},
         AM_DragDrop::kCopy,
         "file:///tmp/Loop.kpz\r\n",
         "XdndDrop",
         "/tmp/Loop.kpz",
         0xffffffu},
        {"escape over the target",
         {"key", "Escape"},
         AM_DragDrop::kEffectNone,
         "",
         "XdndLeave",
         "/tmp",
         0xd9a536u},
    };
    for (const auto& c : cases)
    {
        target->heard.clear();
        target->dropped.clear();
        // Must be empty before the loop starts, or the hook would take the last case's action for
        // a new offer and measure too early.
        target->lastOffered.clear();
        // The button goes down before run(), since the drag loop expects a drag already under way
        // and ends when the button is released.
        ASSERT_TRUE(person({"mousemove", "20", "20", "mousedown", "1"})) << c.name;
        // The three flags are set on this thread and polled by the thread that plays the person,
        // hence atomic.
        std::atomic<bool> offered{false};
        std::atomic<bool> began{false};
        std::atomic<bool> ended{false};
        // The idle hook runs only inside the loop, once the pointer is grabbed.
        // The drag image as the other program sees it once the target was offered the drop.
        xcb_window_t image = 0;
        // Starts at values the checks cannot accept, so a failed geometry request shows up as a
        // wrong position.
        std::int32_t imageX = -1, imageY = -1;
        std::uint32_t edge = 0, middle = 0;
        source->setIdleHook(
            [&]
            {
                began = true;
                target->serve([this] { source->selection().pump(); });
                // Measures once, at the first offer. Until then each call just serves the target,
                // so the drag can proceed.
                if (target->lastOffered.empty() || offered) return;
                image = source->imageWindow();
                // Asked over the target's connection, so the image is seen as another client sees
                // it.
                if (xcb_get_geometry_reply_t* g =
                        xcb_get_geometry_reply(target->c, xcb_get_geometry(target->c, image), nullptr))
                {
                    imageX = g->x;
                    imageY = g->y;
                    std::free(g);
                }
                // Reads a single pixel of the image window. The length check guards the four-byte
                // copy, the mask drops the byte that carries no colour, and a failed request
                // yields 0.
                const auto pixel = [&](std::int16_t px, std::int16_t py)
                {
                    std::uint32_t v = 0;
                    if (xcb_get_image_reply_t* i = xcb_get_image_reply(
                            target->c,
                            xcb_get_image(target->c, XCB_IMAGE_FORMAT_Z_PIXMAP, image, px, py, 1, 1, ~0u),
                            nullptr))
                    {
                        if (xcb_get_image_data_length(i) >= 4) std::memcpy(&v, xcb_get_image_data(i), 4);
                        std::free(i);
                    }
                    return v & 0xffffffu;
                };
                edge = pixel(0, 0);
                middle = pixel(3, 3);
                // Set last: the other thread ends the drag as soon as it sees this, and the image
                // window goes away with the drag.
                offered = true;
            });
        std::thread hand(
            [&]
            {
                // Waits up to 5 s (500 times 10 ms) for the loop to start, since moves made before
                // the grab would not be seen by it.
                for (int i = 0; i < 500 && !began; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                if (!began) return;
                // Goes by way of a point outside the target, so the window is entered by motion
                // during the drag.
                person({"mousemove", "300", "200", "mousemove", "450", "350"});
                for (int i = 0; i < 500 && !offered; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                person(c.end);
                // A loop that missed its end is ended by the button, so the test fails instead of hanging.
                for (int i = 0; i < 200 && !ended; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                if (!ended) person({"mouseup", "1"});
            });
        // Blocks here until the drag ends. The hook above runs on this thread, inside the call.
        const std::uint32_t effect =
            source->run(fileItems({c.path}), AM_DragDrop::kCopy | AM_DragDrop::kMove);
        // Has to come before join(); otherwise the other thread would wait out its 2 s and then
        // release the button for nothing.
        ended = true;
        hand.join();
        // After Escape the button is still held down. Letting go here gives the next case a clean
        // press.
        person({"mouseup", "1"});
        ASSERT_TRUE(began) << c.name << ": the drag never grabbed the pointer";
        settle();
        EXPECT_EQ(effect, c.effect) << c.name;
        EXPECT_EQ(target->dropped, c.dropped) << c.name;
        ASSERT_FALSE(target->heard.empty()) << c.name;
        EXPECT_EQ(target->heard.front(), "XdndEnter") << c.name;
        EXPECT_EQ(target->heard.back(), c.last) << c.name;
        // The glyph sat centred under the pointer without hiding the target from it.
        EXPECT_NE(image, 0u) << c.name;
        // For the pointer at 450,350 the window's corner is half the image size up and to the
        // left, which puts its centre under the pointer.
        EXPECT_EQ(imageX, 450 - AM_X11DragSource::kImageSize / 2) << c.name;
        EXPECT_EQ(imageY, 350 - AM_X11DragSource::kImageSize / 2) << c.name;
        EXPECT_EQ(edge, 0x505050u) << c.name;
        EXPECT_EQ(middle, c.glyph) << c.name;
        EXPECT_EQ(source->imageWindow(), 0u) << c.name;
        // The window is gone, so the server answers with an error and the reply is null; null is
        // the wanted result here.
        xcb_get_geometry_reply_t* gone =
            xcb_get_geometry_reply(target->c, xcb_get_geometry(target->c, image), nullptr);
        EXPECT_EQ(gone, nullptr) << c.name << ": the drag image outlived the drag";
        std::free(gone);
        // The grabs ended with the drag: another client can take the pointer and keyboard.
        OtherProgram other(x11DragSourceXvfb().displayName());
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other.c)).data->root;
        // A grab still held by the source would give the status "already grabbed" instead of
        // success.
        xcb_grab_pointer_reply_t* p = xcb_grab_pointer_reply(
            other.c,
            xcb_grab_pointer(other.c, 0, root, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE,
                             XCB_NONE, XCB_CURRENT_TIME),
            nullptr);
        xcb_grab_keyboard_reply_t* k = xcb_grab_keyboard_reply(
            other.c,
            xcb_grab_keyboard(other.c, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
            nullptr);
        EXPECT_TRUE(p && p->status == XCB_GRAB_STATUS_SUCCESS)
            << c.name << ": the pointer grab outlived the drag";
        EXPECT_TRUE(k && k->status == XCB_GRAB_STATUS_SUCCESS)
            << c.name << ": the keyboard grab outlived the drag";
        std::free(p);
        std::free(k);
        // The case's hook refers to locals of this loop pass, so the fixture's own hook is put
        // back before they go out of scope.
        source->setIdleHook([this] { target->serve([this] { source->selection().pump(); }); });
    }
}

// A promised file is made when the target asks for the drop, not when the drag starts: a
// drag that is only carried over the target and left writes nothing.
TEST_F(X11DragSourceTest, APromisedFileIsWrittenWhenTheTargetAsksForTheDrop)
{
    // The promise folder goes into a runtime folder of the test's own.
    TempFolder runtime;
    // Copied before setenv may invalidate the pointer, and left empty when the variable was not
    // set.
    std::optional<std::string> savedRuntime;
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) savedRuntime = old;
    ::setenv("XDG_RUNTIME_DIR", runtime.path.c_str(), 1);
    int made = 0;
    // Builds fresh items for each of the two drags; both count into the same `made`.
    const auto promisedItems = [&made]
    {
        AM_Clipboard::Items items;
        AM_Clipboard::Item item;
        item.setPromise(
            [&made](const AM_Clipboard::Item&,
                    const AM_Clipboard::WidePath& where) -> std::optional<AM_Clipboard::WidePath>
            {
                ++made;
                const std::filesystem::path file =
                    std::filesystem::path(AM_STD::wideToUtf8(where)) / "Presets.zip";
                std::ofstream(file) << "zip";
                // The promise answers with the path it really wrote, and that path is what the
                // target finds in the URI list.
                return AM_STD::utf8ToWideLenient(file.string());
            },
            4);
        items.add(std::move(item));
        return items;
    };

    ASSERT_TRUE(source->begin(promisedItems(), AM_DragDrop::kCopy));
    source->moveTo(450, 350, 0);
    settle();
    EXPECT_NE(std::find(target->enterTypes.begin(), target->enterTypes.end(), "text/uri-list"),
              target->enterTypes.end())
        << "the files are offered before they exist";
    // Ends the first drag after the target saw the offer but before it asked for any data.
    source->cancel();
    settle();
    EXPECT_EQ(made, 0) << "a drag that drops nothing writes nothing";

    ASSERT_TRUE(source->begin(promisedItems(), AM_DragDrop::kCopy));
    source->moveTo(450, 350, 0);
    settle();
    EXPECT_EQ(made, 0);
    // The target requests the URI list while release() waits, and that request runs the promise,
    // so the count goes from 0 to 1 within this call.
    EXPECT_EQ(source->release(), std::uint32_t{AM_DragDrop::kCopy});
    EXPECT_EQ(made, 1);
    // rfind with position 0 is a prefix test. The folder differs from run to run, so only the
    // start is fixed.
    ASSERT_EQ(target->dropped.rfind("file://", 0), 0u) << target->dropped;
    const std::vector<std::filesystem::path> dropped = AM_X11DataFormats::pathsOfUriList(target->dropped);
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0].filename(), "Presets.zip");
    EXPECT_TRUE(std::filesystem::exists(dropped[0]));
    if (savedRuntime)
        ::setenv("XDG_RUNTIME_DIR", savedRuntime->c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
}
