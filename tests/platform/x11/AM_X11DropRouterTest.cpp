/*
 * Checks how the router turns the callbacks of a drag into calls on a DropRoute. The route records
 * each call as text, so a test can compare the whole sequence, including the calls that must not
 * happen. A drag ends in exactly one "done", after either a drop or a leave.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/x11/AM_X11DropRouter.h"

namespace
{
struct RecordingRoute : AM_DragDrop::DropRoute
{
    // The actions the route is willing to take; the router's answer is limited to those the source
    // also offers.
    std::uint32_t answer = AM_DragDrop::kCopy | AM_DragDrop::kMove;
    std::vector<std::string> calls;
    std::uint32_t dragOver(AM_DragDrop::RoutedDrop& d) override
    {
        calls.push_back("over " + std::to_string(int(d.x)) + "," + std::to_string(int(d.y)) + " items " +
                        std::to_string(d.session.items.items().size()));
        return answer;
    }
    void dropOn(AM_DragDrop::RoutedDrop& d) override
    {
        calls.push_back("drop " + std::to_string(d.session.dropEffect));
    }
    void dragLeave(AM_DragDrop::RoutedDrop&) override { calls.push_back("leave"); }
    void dropDone(AM_DragDrop::RoutedDrop&) override { calls.push_back("done"); }
};
} // namespace

TEST(X11DropRouter, OneRoutedDropPerDragEndingInDone)
{
    RecordingRoute route;
    AM_X11DropRouter router(route);
    AM_Clipboard::Items items;
    AM_Clipboard::Item item;
    item.setString("x", 24);
    items.add(std::move(item));

    EXPECT_EQ(router.dragOver(items, 5, 6, AM_DragDrop::kMove), AM_DragDrop::kMove)
        << "only what the source offers";
    // Link and move have no action in common, so the next answer is kEffectNone.
    route.answer = AM_DragDrop::kLink;
    EXPECT_EQ(router.dragOver(items, 7, 8, AM_DragDrop::kMove), AM_DragDrop::kEffectNone);
    // The drop still reaches the route, and dropEffect is the action passed in here, not the
    // route's last answer.
    EXPECT_TRUE(router.drop(items, 7, 8, AM_DragDrop::kMove));
    router.dragLeave(); // after the drop: nothing more
    EXPECT_EQ(route.calls, (std::vector<std::string>{"over 5,6 items 1", "over 7,8 items 1",
                                                     "drop " + std::to_string(AM_DragDrop::kMove), "done"}));

    route.calls.clear();
    // A new drag on the same router starts over with its own "done".
    router.dragOver(items, 1, 1, AM_DragDrop::kCopy);
    router.dragLeave();
    EXPECT_EQ(route.calls, (std::vector<std::string>{"over 1,1 items 1", "leave", "done"}));
}
