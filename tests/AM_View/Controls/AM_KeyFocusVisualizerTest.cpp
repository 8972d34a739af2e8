// The key-focus frame: it follows the focus the arrow keys move, framed at once the first
// time and gliding afterwards, clipped to the focused control's ancestors, and gone when
// key control is switched off or the control is deleted.

#include "AM_View/Controls/AM_KeyFocusVisualizer.h"

#include <gtest/gtest.h>

#include <string>

#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/buttons/AM_View_Button.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "AM_View/TableInterfaceRig.h"

namespace
{
// The two parameters that the PARAMETER lines of the rig's setup text connect to the buttons.
struct FocusTestInterface : TableInterface
{
    FocusTestInterface()
    {
        addParameter("A", kParamKind_Int, 0.0f, 1.0f, 0);
        addParameter("B", kParamKind_Int, 0.0f, 1.0f, 0);
        finishTable();
    }
};

// Two buttons side by side in a pane, and the visualizer.
struct FocusRig
{
    // Declared before the view manager, which takes its address, and therefore destroyed after it.
    FocusTestInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    AM_KeyFocusVisualizer* frame = nullptr;
    AM_ViewControl* left = nullptr;
    AM_ViewControl* right = nullptr;

    FocusRig()
    {
        // The classes are provided before the view manager registers its types, and the text that
        // names those types is parsed after both.
        AM_View_Button::provideControlClass();
        AM_KeyFocusVisualizer::provideControlClass();
        AM_View_ControlsRegistrar::provideControlClass(&AM_View_Pane::typeRecord, sizeof(AM_View_Pane));
        vm.registerControlTypesAndColours();
        vm.setPluginDescription(describeTestProduct("Key Focus Test"));
        // Bounds are relative to the parent: Left at 40 inside Box at 20 stands at 60, and Right
        // at 240 stands at 260. The tests below count on these sums.
        const std::string text =
            "CONTROL type='Pane' name='Main' bounds='0 0 400 300' parent='root' layerMask='ffffffff'\n"
            "CONTROL type='Pane' name='Box' bounds='20 20 300 100' parent='Main' layerMask='ffffffff'\n"
            "CONTROL type='Button On-Off' name='Left' bounds='40 40 40 20' parent='Box' "
            "layerMask='ffffffff'\n"
            "PARAMETER control='Left' port='Button Value' module='FX' parameter='A'\n"
            "CONTROL type='Button On-Off' name='Right' bounds='240 40 40 20' parent='Box' "
            "layerMask='ffffffff'\n"
            "PARAMETER control='Right' port='Button Value' module='FX' parameter='B'\n"
            "CONTROL type='KeyFocusViz' name='Frame' bounds='350 250 20 20' parent='Main' "
            "layerMask='ffffffff'\n"
            "COLOUR name='Frame Colour' rgba='f0a040ff'\n"
            "PROPERTY control='Frame' name='colours' id='4' value='Frame Colour'\n";
        vm.parseSetupLine(text.c_str(), static_cast<std::int32_t>(text.size()), true);
        AM_ViewControl* root = vm.getRootControl();
        root->setEditMode(false);
        root->setVisibleInLayers(true, 0xFFFFFFFFu, true);
        // A missing name or a wrong type leaves a null pointer here, which is why a test asserts
        // on the frame before using it.
        frame = dynamic_cast<AM_KeyFocusVisualizer*>(findGuiObjectByName(root, "Frame"));
        left = dynamic_cast<AM_ViewControl*>(findGuiObjectByName(root, "Left"));
        right = dynamic_cast<AM_ViewControl*>(findGuiObjectByName(root, "Right"));
        // Without key control the frame tracks nothing, as the second test shows.
        vm.setKeyControl(true);
    }
};
} // namespace

TEST(KeyFocusFrame, TheFirstFocusIsFramedAtOnceAndAnArrowMoveGlidesInThirteenTicks)
{
    FocusRig rig;
    ASSERT_NE(rig.frame, nullptr);
    ASSERT_TRUE(rig.left->checkKeyFocus());
    rig.vm.setActiveControl(rig.left, 0);
    // One tick picks up the active control; with no earlier frame to glide from, the progress is
    // complete at once.
    rig.frame->timerTick();
    EXPECT_EQ(rig.frame->getTrackedControl(), rig.left);
    EXPECT_FLOAT_EQ(rig.frame->getProgress(), 1.0f);
    EXPECT_FLOAT_EQ(rig.frame->getDrawBounds().x, 55.0f) << "the button at 60, grown by the excess of 5";
    EXPECT_GE(rig.vm.overlayIndex(rig.frame), 0);

    // The arrow key goes through the view manager, which moves the active control; the frame
    // follows on its own ticks.
    EXPECT_TRUE(rig.vm.handleKeyEvent(AM_KeyCode::Right, 0, nullptr));
    ASSERT_EQ(rig.vm.getActiveControl(), rig.right);
    std::int32_t ticks = 0;
    float lastX = rig.frame->getDrawBounds().x;
    // Ticks before looking at the progress, which still stood at 1.0 from the first framing. Each
    // tick must move the frame to the right, and the limit of 100 ends a glide that never
    // completes.
    do
    {
        rig.frame->timerTick();
        ++ticks;
        EXPECT_GT(rig.frame->getDrawBounds().x, lastX) << "tick " << ticks;
        lastX = rig.frame->getDrawBounds().x;
    } while (rig.frame->getProgress() < 1.0f && ticks < 100);
    EXPECT_EQ(ticks, 13);
    // Right stands at 260, less the excess of 5.
    EXPECT_FLOAT_EQ(rig.frame->getDrawBounds().x, 255.0f);
    // The frame may not leave the box it sits in, grown by the excess.
    EXPECT_FLOAT_EQ(rig.frame->getClipRect().x, 15.0f);
    // Box is 300 wide and starts at 20; 5 more on each side gives 310 from 15.
    EXPECT_FLOAT_EQ(rig.frame->getClipRect().width, 310.0f);
}

TEST(KeyFocusFrame, SwitchingKeyControlOffOrDeletingTheControlDropsTheFrame)
{
    FocusRig rig;
    rig.vm.setActiveControl(rig.left, 0);
    rig.frame->timerTick();
    ASSERT_EQ(rig.frame->getTrackedControl(), rig.left);
    // The switch itself turns key control off.
    rig.frame->mouseDown({355.0f, 255.0f}, 0);
    rig.frame->mouseUp({355.0f, 255.0f});
    EXPECT_FALSE(rig.vm.getKeyControl());
    rig.frame->timerTick();
    EXPECT_EQ(rig.frame->getTrackedControl(), nullptr);
    EXPECT_LT(rig.vm.overlayIndex(rig.frame), 0);

    // Left is still the active control, so switching key control on again is enough to bring its
    // frame back.
    rig.vm.setKeyControl(true);
    rig.frame->timerTick();
    ASSERT_EQ(rig.frame->getTrackedControl(), rig.left);
    // The control stops being active and is marked as disposing and unlinked before it is deleted,
    // so the tree holds no pointer to it.
    rig.vm.setActiveControl(nullptr, 0);
    rig.left->setDisposing(true, false);
    rig.left->unlink();
    delete rig.left;
    // The deletion itself clears the tracked control, with no tick in between; the tick that
    // follows must cope with having none.
    EXPECT_EQ(rig.frame->getTrackedControl(), nullptr);
    rig.frame->timerTick();
}
