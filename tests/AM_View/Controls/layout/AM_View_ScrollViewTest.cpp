// The scroll view: a long child scrolled by the wheel, by the handle and animated; the
// direction as skin files spell it; whole device pixels at fractional scales; content
// that shrinks to fit.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "AM_View/control/AM_Animation.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "AM_View/Controls/layout/AM_View_ScrollView.h"
#include "AM_View/Controls/layout/AM_View_ScrollView.h"
#include "AM_View/FreshPreferenceTable.h"

namespace
{
struct ScrollViewRig
{
    AM_ViewMan vm;
    AM_View_ScrollView* view = nullptr;
    AM_ViewControl* content = nullptr;

    // A 200 x 300 view at (10, 20) over a child `length` long; extra PROPERTY lines go
    // after the controls.
    explicit ScrollViewRig(float length, const std::string& properties = "")
    {
        vm.clearSetup();
        vm.registerControlTypesAndColours();
        const std::string skin =
            "CONTROL type='ScrollView' name='SV' bounds='10 20 200 300' parent='root'\n"
            "CONTROL type='Pane' name='Long' bounds='10 20 184 " +
            std::to_string(static_cast<int>(length)) + "' parent='SV'\n" + properties;
        vm.parseSetupLine(skin.c_str(), static_cast<std::int32_t>(skin.size()), false);
        view = dynamic_cast<AM_View_ScrollView*>(findGuiObjectByName(vm.getSkinRoot(), "SV"));
        content = dynamic_cast<AM_ViewControl*>(findGuiObjectByName(vm.getSkinRoot(), "Long"));
        for (AM_ViewControl* c : {static_cast<AM_ViewControl*>(view), content})
            if (c) c->setFlags(c->getFlags() & ~AM_ViewControl::kEditMode);
        vm.notifyBoss(kMsgToAll, kMsg_SkinSetUp, 0, nullptr);
    }
    float contentY() const { return content->getBounds().y; }
};
} // namespace

TEST(ScrollView, ALongChildScrollsByWheelHandleAndAnimation)
{
    ScrollViewRig rig(2000.0f);
    ASSERT_NE(rig.view, nullptr);
    ASSERT_NE(rig.content, nullptr);
    EXPECT_FLOAT_EQ(rig.view->getScrollBar().contentLength, 2000.0f);
    EXPECT_FLOAT_EQ(rig.view->getContentRect().width, 184.0f) << "the bar sits next to the view";
    EXPECT_FLOAT_EQ(rig.contentY(), 20.0f);

    // Wheel: four units per notch at speed 1, downwards for a negative notch count.
    rig.view->beginWheelGesture();
    rig.view->mouseWheel(0, -5, 0, {50, 50}, false);
    EXPECT_FLOAT_EQ(rig.view->getScrollPosition(), 20.0f);
    EXPECT_FLOAT_EQ(rig.contentY(), 0.0f);
    EXPECT_EQ(rig.view->getWheelTarget(), rig.view) << "the view keeps the wheel while it can scroll";
    rig.view->endWheelGesture();
    EXPECT_EQ(rig.view->getWheelTarget(), nullptr);

    // Handle: a drag of 30 moves by 30 x content / (view - 3).
    rig.view->scrollTo(0.0f);
    const AM_Rect handle = rig.view->getScrollBar().handleRect;
    const vec2 grip{handle.x + handle.width / 2, handle.y + 5};
    ASSERT_TRUE(rig.view->mouseDown(grip, 0));
    rig.view->mouseDrag({grip.x, grip.y + 30});
    rig.view->mouseUp({grip.x, grip.y + 30});
    EXPECT_NEAR(rig.view->getScrollPosition(), 30.0f * 2000.0f / 297.0f, 1.0f);
    EXPECT_NEAR(rig.contentY(), 20.0f - rig.view->getScrollPosition(), 1.0f);

    // Animated: the manager's ticks carry it to the target in 200 ms.
    AM::Animation::Manager& manager = rig.vm.getRuntime().animations;
    const auto t0 = AM::Animation::Clock::now();
    rig.view->scrollAnimated(1000.0f);
    ASSERT_EQ(manager.runningCount(), 1u);
    manager.tick(t0 + std::chrono::milliseconds(100));
    EXPECT_GT(rig.view->getScrollPosition(), 400.0f);
    EXPECT_LT(rig.view->getScrollPosition(), 1000.0f);
    manager.tick(t0 + std::chrono::seconds(5));
    EXPECT_FLOAT_EQ(rig.view->getScrollPosition(), 1000.0f);
    EXPECT_FLOAT_EQ(rig.contentY(), 20.0f - 1000.0f);
    // Past the end it stops where the content's end shows.
    rig.view->scrollTo(5000.0f);
    EXPECT_FLOAT_EQ(rig.view->getScrollPosition(), 2000.0f - 297.0f);
}

struct DirectionCase
{
    const char* what;
    const char* value;
    std::int32_t direction;
};

class ScrollViewDirection : public ::testing::TestWithParam<DirectionCase>
{
};

TEST_P(ScrollViewDirection, OnlyTheSkinsOwnSpellingSelectsHorizontal)
{
    const DirectionCase& k = GetParam();
    ScrollViewRig rig(2000.0f, std::string("PROPERTY control='SV' name='Scroll Direction' id='0' value='") + k.value +
                                   "'\n");
    ASSERT_NE(rig.view, nullptr);
    EXPECT_EQ(rig.view->getDirection(), k.direction);
    const AM_Rect c = rig.view->getContentRect();
    if (k.direction == AM_View_ScrollView::kHorizontal)
        EXPECT_FLOAT_EQ(c.height, 284.0f) << "the bar takes the bottom";
    else
        EXPECT_FLOAT_EQ(c.width, 184.0f) << "the bar takes the right";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScrollViewDirection,
    ::testing::Values(DirectionCase{"Horizonal", "Horizonal", AM_View_ScrollView::kHorizontal},
                      DirectionCase{"HorizontalIsNoKnownName", "Horizontal", AM_View_ScrollView::kVertical},
                      DirectionCase{"Vertical", "Vertical", AM_View_ScrollView::kVertical}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(ScrollView, AtAFractionalScaleTheContentSitsOnWholeDevicePixels)
{
    ScrollViewRig rig(2000.0f);
    // Origin 0 makes the offset the rounded position alone.
    rig.view->moveBy(-10.0f, -20.0f, false, false);
    rig.view->receiveMessage(nullptr, kMsg_SkinSetUp, 0, nullptr);
    rig.vm.setGuiScale(1.5f);
    rig.view->scrollTo(1.0f);
    EXPECT_FLOAT_EQ(rig.view->getScrollPosition(), 1.0f);
    EXPECT_FLOAT_EQ(rig.contentY(), -4.0f / 3.0f);
}

TEST(ScrollView, ContentThatShrinksToFitScrollsBackToTheStart)
{
    ScrollViewRig rig(2000.0f);
    rig.view->scrollTo(500.0f);
    ASSERT_FLOAT_EQ(rig.view->getScrollPosition(), 500.0f);
    rig.content->setLayoutSize(184.0f, 150.0f);
    rig.view->receiveMessage(rig.content, kMsg_BoundsChanged, 0, nullptr);
    EXPECT_FLOAT_EQ(rig.view->getScrollPosition(), 0.0f);
    EXPECT_FLOAT_EQ(rig.contentY(), 20.0f);
    // Content that fits takes no wheel.
    rig.view->beginWheelGesture();
    rig.view->mouseWheel(0, -5, 0, {50, 50}, false);
    EXPECT_FLOAT_EQ(rig.view->getScrollPosition(), 0.0f);
    EXPECT_EQ(rig.view->getWheelTarget(), nullptr);
}

// With the wheel focus "on controls & scrollbars" the wheel over the content belongs to
// the controls there: only a pointer over the bar scrolls the view.
TEST(ScrollView, WithTheWheelOnControlsAndBarsOnlyTheBarScrolls)
{
    ScrollViewRig rig(2000.0f);
    rig.vm.getRuntime().wheelFocusMode = 2;
    rig.view->mouseWheel(0, -5, 0, {50, 50}, false);
    EXPECT_FLOAT_EQ(rig.view->getScrollPosition(), 0.0f) << "over the content";
    const AM_Rect bar = rig.view->getScrollBar().barRect;
    rig.view->mouseWheel(0, -5, 0, {bar.x + bar.width / 2, bar.y + 100}, false);
    EXPECT_FLOAT_EQ(rig.view->getScrollPosition(), 20.0f) << "over the bar";
    rig.vm.getRuntime().wheelFocusMode = 0;
    rig.view->mouseWheel(0, -5, 0, {50, 50}, false);
    EXPECT_FLOAT_EQ(rig.view->getScrollPosition(), 40.0f) << "adaptive: anywhere";
}

// A horizontal view follows "Scroll Horizontal" (kept in memory, never in the file); a
// vertical one leaves the preference alone.
TEST(ScrollView, OnlyAHorizontalViewFollowsScrollHorizontal)
{
    FreshPreferenceTable table("Scroll View Prefs Test");
    for (const char* direction : {"Vertical", "Horizonal"})
    {
        ScrollViewRig rig(2000.0f,
                          std::string("PROPERTY control='SV' name='Scroll Direction' id='0' value='") +
                              direction + "'\n");
        table.describe(rig.vm);
        rig.vm.getSkinRoot()->registerPreferences(false, nullptr);
        AM_PreferencesView* prefs = rig.vm.getSharedPreferenceView();
        ASSERT_NE(prefs, nullptr);
        const AM_PreferenceEntry* e = prefs->getSetupPreferences("All", "Scroll Horizontal", 0);
        if (std::string(direction) == "Vertical")
        {
            EXPECT_EQ(e, nullptr) << "a vertical view adds nothing";
            continue;
        }
        ASSERT_NE(e, nullptr);
        EXPECT_STREQ(e->value, "invert sliders only");
        EXPECT_EQ(e->kind, 4) << "transient: the preferences file is left as it was";
        EXPECT_NE(std::find(e->listeners.begin(), e->listeners.end(), rig.view), e->listeners.end());
        rig.vm.getSkinRoot()->unregisterPreferences(false);
    }
}
