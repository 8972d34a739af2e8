/*
 * Feeds drag positions, drops and leaves straight into AM_X11DropRouting, with no X server, and
 * compares the DropRoute calls that come out. A journal route keeps the calls as strings and the
 * key states as numbers, so a test checks a whole sequence, order included, in one comparison. The
 * journal grows through a test and is cleared where a new phase begins.
 */
#include "platform/x11/AM_X11DropRouting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using AM_DragDrop::RoutedDrop;

// Writes each call with what it was given; answers the effect it is set to.
struct RouteJournal : AM_DragDrop::DropRoute
{
    std::uint32_t dragOver(RoutedDrop& d) override
    {
        keys.push_back(d.session.keyState);
        calls.push_back("over " + std::to_string(static_cast<int>(d.x)) + "," + std::to_string(static_cast<int>(d.y)) +
                        " " + d.session.items.getText(0).value_or("-"));
        // Left in the drop for dropOn to read back: "drop Presets" in the journal shows that what
        // a route stores while hovering is still there at the drop.
        d.targetPresetList = "Presets";
        return answer;
    }
    void dropOn(RoutedDrop& d) override { calls.push_back("drop " + d.targetPresetList); }
    void dragLeave(RoutedDrop&) override { calls.push_back("leave"); }
    void dropDone(RoutedDrop&) override { calls.push_back("done"); }
    std::vector<std::string> calls;
    std::vector<std::uint32_t> keys;
    std::uint32_t answer = AM_DragDrop::kCopy;
};

AM_Clipboard::Items text(const char* t)
{
    AM_Clipboard::Item item;
    item.setString(t, 0);
    AM_Clipboard::Items items;
    items.add(std::move(item));
    return items;
}
} // namespace

TEST(X11DropRouting, ADragReachesTheRouteAsOneDropUntilItIsDroppedOrLeaves)
{
    RouteJournal route;
    AM_X11DropRouting routing(route);
    const AM_Clipboard::Items file = text("file:///a.nksf");
    EXPECT_EQ(routing.dragOver(file, 10, 20, AM_DragDrop::kCopy | AM_DragDrop::kMove), AM_DragDrop::kCopy);
    EXPECT_EQ(routing.dragOver(file, 15, 25, AM_DragDrop::kCopy), AM_DragDrop::kCopy);
    EXPECT_TRUE(routing.drop(file, 15, 25, AM_DragDrop::kCopy));
    EXPECT_EQ(route.calls, (std::vector<std::string>{"over 10,20 file:///a.nksf", "over 15,25 file:///a.nksf",
                                                     "drop Presets", "done"}));

    route.calls.clear();
    routing.dragOver(text("second"), 1, 2, AM_DragDrop::kCopy);
    routing.dragLeave();
    routing.dragLeave(); // a second leave without a drag is not passed on
    EXPECT_EQ(route.calls, (std::vector<std::string>{"over 1,2 second", "leave", "done"}));
}

TEST(X11DropRouting, AnEffectTheSourceDoesNotOfferIsRefusedAndARefusedDropIsOnlyDone)
{
    RouteJournal route;
    AM_X11DropRouting routing(route);
    route.answer = AM_DragDrop::kMove;
    // The route is asked and answers kMove, but the source offers kCopy alone, so the result is
    // kEffectNone.
    EXPECT_EQ(routing.dragOver(text("x"), 0, 0, AM_DragDrop::kCopy), AM_DragDrop::kEffectNone);
    // Dropping with no effect returns false and skips dropOn; dropDone still runs, so the route
    // hears the end of the drag.
    EXPECT_FALSE(routing.drop(text("x"), 0, 0, AM_DragDrop::kEffectNone));
    EXPECT_EQ(route.calls, (std::vector<std::string>{"over 0,0 x", "done"}));
}

TEST(X11DropRouting, TheKeysHeldNowBecomeTheDragsKeyStateAtEveryPosition)
{
    RouteJournal route;
    std::uint32_t held = 0;
    // Held is captured by reference, so each change in the loop below reaches the next dragOver.
    AM_X11DropRouting routing(route, [&] { return held; });
    // Editor modifier bits: 1 Shift, 2 the right button, 4 Control, 8 Alt.
    const std::uint32_t sequence[] = {0u, 1u, 4u, 8u | 2u, 1u | 4u | 8u};
    for (const std::uint32_t m : sequence)
    {
        held = m;
        routing.dragOver(text("x"), 0, 0, AM_DragDrop::kCopy);
    }
    // The fourth entry comes from 8 | 2: the right button's bit is left out and kKeyAlt remains.
    EXPECT_EQ(route.keys, (std::vector<std::uint32_t>{
                              0u, AM_DragDrop::kKeyShift, AM_DragDrop::kKeyControl, AM_DragDrop::kKeyAlt,
                              AM_DragDrop::kKeyShift | AM_DragDrop::kKeyControl | AM_DragDrop::kKeyAlt}));
    AM_X11DropRouting keyless(route);
    route.keys.clear();
    keyless.dragOver(text("x"), 0, 0, AM_DragDrop::kCopy);
    EXPECT_EQ(route.keys, (std::vector<std::uint32_t>{0u}));
}
