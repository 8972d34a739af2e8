// The rack: panes of the shown units glide into a gapless column, units are hidden and
// selected by name, and the wheel and the strip at the right edge scroll.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "AM_View/Controls/layout/AM_View_Rack.h"
#include "support/MessageRecorder.h"

namespace
{
// Drives a rack through its own entry points and checks the panes, the scroll offset and the unit
// names that come back. A RackRig hangs a 200 x 400 rack on the manager's skin root with edit mode
// off, and addPane gives a pane the layer bit of its unit. Unit numbers start at 0 while names
// start at 1, so "RackUnit 1" is unit 0 with bit 0x1. Panes move in timerTick, so a test sets up
// panes and unit states first, then ticks, then reads bounds.
struct RackRig
{
    AM_ViewMan vm;
    AM_View_Rack* rack = nullptr;

    RackRig()
    {
        vm.clearSetup();
        rack = new AM_View_Rack(&vm, {0, 0, 200, 400});
        vm.getSkinRoot()->addChildControl(rack, 0xFFFFFFFFu, false);
        rack->setVisibleInLayers(true, 0xFFFFFFFFu, false);
        rack->setFlags(rack->getFlags() & ~AM_ViewControl::kEditMode);
    }
    // A pane of the unit at that place (absolute).
    AM_View_Pane* addPane(std::int32_t unit, const AM_Rect& r)
    {
        auto* p = new AM_View_Pane(&vm, r);
        p->setName(("Unit " + std::to_string(unit)).c_str());
        // The mask is one bit per unit, so the unit must lie in 0 to 31; unit 1 gives 0x2, the bit
        // that hiding "RackUnit 2" clears.
        rack->addChildControl(p, 1u << unit, false);
        return p;
    }
};
} // namespace

TEST(Rack, APaneFarFromItsPlaceGlidesThreeQuartersOfTheWayPerTick)
{
    RackRig rig;
    AM_View_Pane* pane = rig.addPane(0, {6, 100, 150, 100});
    rig.rack->setUnitState("RackUnit 1", AM_View_Rack::kShow);
    std::vector<float> moves;
    for (int tick = 0; tick < 4; ++tick)
    {
        const float before = pane->getBounds().y;
        rig.rack->timerTick();
        moves.push_back(before - pane->getBounds().y);
    }
    // The pane starts 100 below its place: three quarters is 75, then 18.75 of the remaining 25 is
    // cut to 18, and the last 7 go in one step instead of a cut 5. The fourth tick finds nothing
    // to move.
    EXPECT_EQ(moves, (std::vector<float>{75.0f, 18.0f, 7.0f, 0.0f}));
    EXPECT_FLOAT_EQ(rig.rack->getGlide(), AM_View_Rack::kGlideSettled) << "a tick without moves settles";
}

TEST(Rack, Message36HidesAUnitAndTheRestCloseUp)
{
    RackRig rig;
    AM_View_Pane* first = rig.addPane(0, {6, 0, 150, 100});
    AM_View_Pane* second = rig.addPane(1, {6, 100, 150, 100});
    AM_View_Pane* third = rig.addPane(2, {6, 200, 150, 100});
    rig.rack->timerTick();
    ASSERT_TRUE(second->isVisible(false));
    char unit[] = "RackUnit 2";
    rig.rack->receiveMessage(nullptr, kMsg_UnitState, AM_View_Rack::kHide, unit);
    // The third pane has 100 to close, which takes three moving ticks (75, 18, 7), so ten leave it
    // at rest.
    for (int tick = 0; tick < 10; ++tick) rig.rack->timerTick();
    EXPECT_TRUE(first->isVisible(false));
    EXPECT_FALSE(second->isVisible(false));
    EXPECT_FLOAT_EQ(third->getBounds().y, 100.0f) << "the next unit takes the hidden one's place";
    char unknown[] = "RackUnit 99";
    rig.rack->receiveMessage(nullptr, kMsg_UnitState, AM_View_Rack::kHide, unknown);
    // Units without a pane count as shown too, which is why the expected mask has every bit but
    // 0x2 set.
    EXPECT_EQ(rig.rack->getShownUnits(), ~0x2u) << "a name that is no unit's changes nothing";
}

TEST(Rack, OverflowingContentMakesRoomForTheScrollBarAndScrolls)
{
    RackRig rig;
    rig.addPane(0, {6, 0, 150, 150});
    AM_View_Pane* second = rig.addPane(1, {6, 150, 150, 150});
    for (int tick = 0; tick < 5; ++tick) rig.rack->timerTick();
    EXPECT_TRUE(rig.rack->doesContentFit());
    EXPECT_FLOAT_EQ(second->getBounds().x, 6.0f) << "6 right of the edge while it fits";
    // Two panes come to 300 of the 400 available; this one brings the column to 450 and so brings
    // in the bar.
    AM_View_Pane* third = rig.addPane(2, {6, 300, 150, 150});
    for (int tick = 0; tick < 5; ++tick) rig.rack->timerTick();
    EXPECT_FALSE(rig.rack->doesContentFit());
    EXPECT_FLOAT_EQ(third->getBounds().x, 0.0f) << "shifted 6 left for the bar";
    EXPECT_FLOAT_EQ(rig.rack->getContentHeight(), 450.0f);

    // The strip takes the press; a drag of one unit scrolls content / height units.
    EXPECT_TRUE(rig.rack->playMouseDown({195, 100}, 0));
    rig.rack->playMouseDrag({195, 101});
    EXPECT_FLOAT_EQ(rig.rack->getScrollOffset(), -1.0f) << "trunc(450 / 400)";
    // The drag goes far past the end on purpose: the offset stops at 400 - 450 = -50.
    rig.rack->playMouseDrag({195, 200});
    EXPECT_FLOAT_EQ(rig.rack->getScrollOffset(), -50.0f) << "held at height - content";
    EXPECT_FALSE(rig.rack->playMouseDown({50, 100}, 0)) << "the panes' area does not";
}

TEST(Rack, SelectingAUnitTwiceTellsTheTreeOnce)
{
    RackRig rig;
    // The recorder joins the tree before the first selection, or the first message would go
    // uncounted.
    auto* listener = new MessageRecorder<kMsg_HighlightByName>(&rig.vm, AM_Rect{0, 0, 1, 1});
    rig.vm.getSkinRoot()->addChildControl(listener, 0xFFFFFFFFu, false);
    rig.addPane(0, {6, 0, 150, 100});
    rig.rack->setUnitState("RackUnit 1", AM_View_Rack::kSelect);
    rig.rack->setUnitState("RackUnit 1", AM_View_Rack::kSelect);
    EXPECT_EQ(listener->told.size(), 1u);
    // Unit 2 has no pane here: selecting goes by the name alone.
    rig.rack->setUnitState("RackUnit 2", AM_View_Rack::kSelect);
    ASSERT_EQ(listener->told.size(), 3u) << "the old unit off, the new one on";
    EXPECT_EQ(listener->told[1].first, 0);
    EXPECT_EQ(listener->told[2].first, 1);
    EXPECT_STREQ(rig.rack->getSelectedUnit(), "RackUnit 2");
}
