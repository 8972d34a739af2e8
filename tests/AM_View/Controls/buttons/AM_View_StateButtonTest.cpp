// The state button of views that build their buttons in code: the delegates it hands
// presses, keys and progress to, the info texts it shows while hovered, and its drawing.

#include "AM_View/Controls/buttons/AM_View_StateButton.h"
#include "AM_View/control/AM_Modifiers.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <string>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/buttons/AM_View_ButtonAction.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "AM_View/SliderTestEngine.h"
#include "support/GoldenPng.h"
#include "support/GoldenScales.h"

namespace
{
// Every bit set, so a control added or shown with this mask belongs to all 32 layers.
constexpr std::uint32_t kStateButtonAllLayers = 0xFFFFFFFFu;

// A parent that takes every delegate role and records what reaches it.
struct StateButtonOwner : AM_View_Pane,
                          AM_View_MouseDelegate,
                          AM_View_ProgressDelegate,
                          AM_View_KeyDelegate,
                          AM_View_MenuDelegate
{
    using AM_View_Pane::AM_View_Pane;
    // One entry per delegate call in order of arrival, so a test can compare the whole sequence at
    // once.
    std::vector<std::string> calls;
    // Decides whether menuRequested claims the click; false lets the press go on to the mouse
    // delegate.
    bool menuTakes = false;
    float progress = 0.0f;

    void delegateDoubleClick(AM_ViewControl*, const vec2&, std::uint32_t) override
    {
        calls.push_back("double");
    }
    bool delegateMouseDown(AM_ViewControl*, const vec2&, std::uint32_t) override
    {
        calls.push_back("down");
        return true;
    }
    AM_DragResult delegateMouseDrag(AM_ViewControl*, const vec2&) override
    {
        calls.push_back("drag");
        return AM_DragResult::KeepPointer;
    }
    void delegateMouseUp(AM_ViewControl*, const vec2&) override { calls.push_back("up"); }
    // Records the vertical steps alone; the horizontal ones and the modifiers are dropped.
    void delegateMouseWheel(AM_ViewControl*, std::int32_t, std::int32_t dy, std::uint32_t,
                            const vec2&) override
    {
        calls.push_back("wheel " + std::to_string(dy));
    }
    float getProgress(AM_ViewControl*) override { return progress; }
    // The key is recorded as a number, so 'a' shows up as "key 97".
    bool delegateKeyEvent(AM_ViewControl*, std::int32_t key, std::uint32_t) override
    {
        calls.push_back("key " + std::to_string(key));
        return true;
    }
    // Two answers are given: the return value says whether the menu took the click, and result is
    // what the press should then report.
    bool menuRequested(bool& result, AM_ViewControl*, const vec2&, std::uint32_t) override
    {
        calls.push_back("menu");
        result = true;
        return menuTakes;
    }
};

// Counts the info display's kMsg_ShowInfo and what came with it.
struct StateButtonInfoListener : AM_ViewControl
{
    using AM_ViewControl::AM_ViewControl;
    // Holds the data pointer of each message: the hovered button on entering, null on leaving.
    std::vector<void*> shown;
    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override
    {
        if (message == kMsg_ShowInfo) shown.push_back(data);
        // The message still goes to the base class, so listening does not change how it is
        // handled.
        return AM_ViewControl::receiveMessage(sender, message, argument, data);
    }
};

// Builds the tree in code, without a skin file: the owner below the skin root and the button
// inside the owner. vi is declared before vm, which keeps its address.
struct StateButtonRig
{
    SliderTestInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    StateButtonOwner* owner = nullptr;
    AM_StateButton::Control* button = nullptr;

    StateButtonRig()
    {
        vm.clearSetup();
        owner = new StateButtonOwner(&vm, {0, 0, 200, 100});
        vm.getSkinRoot()->addChildControl(owner, kStateButtonAllLayers, false);
        button = new AM_StateButton::Control(&vm, {10, 10, 100, 20});
        owner->addChildControl(button, kStateButtonAllLayers, false);
        // Both controls leave edit mode and are made visible in every layer, so that events and
        // drawing are not held back by either.
        for (AM_ViewControl* c : {static_cast<AM_ViewControl*>(owner), static_cast<AM_ViewControl*>(button)})
        {
            c->setEditMode(false);
            c->setVisibleInLayers(true, kStateButtonAllLayers, false);
        }
        // The set-up message is sent by hand because no skin is loaded here. After it the tests
        // expect the button to have its parent as mouse and progress delegate.
        button->receiveMessage(nullptr, kMsg_SkinSetUp, 0, nullptr);
    }
    // Registers the colour with the view manager and hands back the same pointer for use in a
    // state's look.
    AM_Colour* colour(const char* name, std::uint32_t rgba)
    {
        auto* c = new AM_Colour(&vm, name, rgba);
        vm.addColour(c);
        return c;
    }
};
} // namespace

// The events run in a fixed order and one list at the end checks them all, so a step added here
// needs its entry in expected as well.
TEST(StateButton, TakesItsDelegatesFromTheParentAndHandsThemEveryEvent)
{
    StateButtonRig rig;
    AM_StateButton::Control& b = *rig.button;
    EXPECT_EQ(b.getMouseDelegate(), rig.owner);
    EXPECT_EQ(b.getProgressDelegate(), rig.owner);
    // The key delegate is the owner's to give: without it the button takes no keys.
    EXPECT_FALSE(b.checkKeyFocus());
    // This refused key reaches no delegate, which is why the list holds a single "key 97", from
    // the call after setKeyDelegate.
    EXPECT_FALSE(b.handleKeyEvent('a', 0));
    b.setKeyDelegate(rig.owner);
    EXPECT_TRUE(b.keyEvent('a', 0));

    EXPECT_TRUE(b.mouseDown({20, 20}, 0));
    b.mouseDrag({22, 20});
    b.mouseUp({22, 20});
    b.doubleClick({22, 20}, 0);
    b.mouseWheel(0, -1, 0, {22, 20}, false);
    // A right click the menu delegate declines reaches the press operation.
    b.mouseDown({20, 20}, AM_Modifier::Secondary);
    b.mouseUp({20, 20});
    rig.owner->menuTakes = true;
    // Now the menu claims the click: "menu" is recorded without a "down", and the press still
    // returns true through result. The release that follows is reported all the same.
    EXPECT_TRUE(b.mouseDown({20, 20}, AM_Modifier::Secondary));
    b.mouseUp({20, 20});
    const std::vector<std::string> expected{"key 97", "down", "drag", "up",   "double", "wheel -1",
                                            "menu",   "down", "up",   "menu", "up"};
    EXPECT_EQ(rig.owner->calls, expected);

    // Without delegates a press is not taken.
    b.setMouseDelegate(nullptr);
    // The menu delegate is removed too, so nothing is left that could claim the press.
    b.setMenuDelegate(nullptr);
    EXPECT_FALSE(b.playMouseDown({20, 20}, 0));
}

// The listener must be in the control tree for the message to reach it. Without InfoDisplay,
// entering still returns true but nothing is sent.
TEST(StateButton, HoverShowsTheInfoTextsOnlyWithInfoDisplay)
{
    StateButtonRig rig;
    auto* listener = new StateButtonInfoListener(&rig.vm, {0, 0, 1, 1});
    rig.vm.getSkinRoot()->addChildControl(listener, kStateButtonAllLayers, false);
    AM_StateButton::Control& b = *rig.button;
    EXPECT_TRUE(b.mouseEnter({20, 20}, {0, 0}));
    b.mouseExited({300, 300}, {0, 0});
    EXPECT_TRUE(listener->shown.empty()) << "no InfoDisplay, no message 62";

    // The text is wrapped in std::string because the value is read back by its exact type, and a
    // bare literal would be stored as another type.
    b.setUserData("InfoDisplay", std::string("Low Pass"));
    b.setUserData("Info2Display", std::string("Click: choose"));
    b.mouseEnter({20, 20}, {0, 0});
    b.mouseExited({300, 300}, {0, 0});
    // One message for entering, with the button as its data, and one for leaving, with null.
    ASSERT_EQ(listener->shown.size(), 2u);
    EXPECT_EQ(listener->shown[0], &b);
    EXPECT_EQ(listener->shown[1], nullptr);
    EXPECT_EQ(b.getInfoText(0), "Low Pass");
    EXPECT_EQ(b.getInfoText(1), "Click: choose");
    EXPECT_EQ(b.getString("InfoDisplay"), "Low Pass");
    // A missing key gives an empty result, while a key that holds another type throws, as the int
    // under "Count" shows.
    EXPECT_FALSE(b.getString("missing"));
    b.setUserData("Count", 3);
    EXPECT_THROW(b.getString("Count"), boost::bad_any_cast);
}

TEST(StateButton, ProgressFillsItsShareOfTheWidthAndTheTextDrawsInBlackWithoutAColour)
{
    StateButtonRig rig;
    AM_StateButton::Control& b = *rig.button;
    // State 1 gets colours and state 0 is left without them for the second half of the test.
    b.setNumStates(2);
    AM_StateButton::State* look = b.getState(1);
    look->colours[AM_StateButton::State::kBackground] = rig.colour("StateButton Back", 0x203040ffu);
    look->colours[AM_StateButton::State::kProgress] = rig.colour("StateButton Progress", 0xf0a040ffu);
    b.setCurrentState(1);
    b.setText("Scan");
    // The button is 100 wide, so 0.25 fills 25 pixels and leaves 75 for the background.
    rig.owner->progress = 0.25f;

    GoldenPng::expectDrawnAtScales("statebutton_progress", 120, 40, 2,
                                   [&](AM_Context& context, std::int32_t scale)
                                   {
                                       b.draw(context);
                                       // The counts below use unscaled pixel positions, so they
                                       // hold at scale 1 alone; the picture comparison covers the
                                       // other scales.
                                       if (scale != 1) return;
                                       // Row 12 crosses the 100 pixels above the text: 25 progress, 75
                                       // background.
                                       std::int32_t progress = 0, background = 0;
                                       // Runs over the button's own columns, 10 to 109.
                                       for (std::int32_t x = 10; x < 110; ++x)
                                       {
                                           const std::uint32_t p = context.getPixel(x, 12);
                                           // Each pixel is compared with the left and right ends
                                           // instead of fixed colour values. The later check that
                                           // the ends differ is needed, or one flat colour would
                                           // count as 100 for both.
                                           progress += p == context.getPixel(10, 12);
                                           background += p == context.getPixel(109, 12);
                                       }
                                       EXPECT_EQ(progress, 25);
                                       EXPECT_EQ(background, 75);
                                       EXPECT_NE(context.getPixel(10, 12), context.getPixel(109, 12));
                                       EXPECT_EQ(context.getPixel(9, 12), 0u) << "nothing left of the button";
                                   });

    // A look without colours fills nothing: only its text, in black, may show.
    b.setCurrentState(0);
    // Full progress makes this the strictest case: any fill drawn without a colour would cover the
    // whole button.
    rig.owner->progress = 1.0f;
    AM_Context plain;
    plain.resize(120, 40);
    plain.clear();
    b.draw(plain);
    for (std::int32_t y = 0; y < 40; ++y)
        for (std::int32_t x = 0; x < 120; ++x)
        {
            const std::uint32_t p = plain.getPixel(x, y);
            // The mask leaves out the top byte, so untouched pixels and black text of any strength
            // both pass.
            ASSERT_EQ(p & 0x00FFFFFFu, 0u) << "only black ink at " << x << "," << y;
        }
    // A button outside the clip draws nothing.
    AM_Context away;
    away.resize(120, 40);
    away.clear();
    // The clip starts at row 30, and the button covers rows 10 to 29, so the two touch without
    // overlapping.
    away.setClipRect({0, 30, 120, 10});
    b.draw(away);
    // Counts writes instead of comparing pixels, so drawing that left the picture unchanged would
    // be noticed too.
    EXPECT_EQ(away.getPixelsWritten(), 0u);
}
