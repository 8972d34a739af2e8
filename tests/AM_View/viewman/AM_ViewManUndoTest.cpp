/*
 * Drives the view manager's undo history with small gestures on one shared integer. A gesture adds
 * a record, changes the integer and commits; undo and redo then write the stored values back into
 * it. The tests read the outcome from the integer, from the step count and from the highlight
 * graphics in the buttons' slots, so that history and display are checked together.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AM_View/objects/AM_UndoObject.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/ControlTreeRig.h"
#include "tests/support/ViewGraphics.h"

namespace
{
// A record that sets one shared integer to a value when its step is committed.
struct SetValue : AM_UndoObject
{
    // A reference rather than a copy: undo and redo write straight into the integer the test
    // reads, so it has to outlive the record.
    int& target;
    int before = 0;
    int after = 0;
    SetValue(int& t) : AM_UndoObject("set"), target(t) {}
    void captureBefore() override { before = target; }
    bool captureAfter() override
    {
        after = target;
        // False reports a step that changed nothing. With 0 before and 0 after, the commit keeps
        // no step.
        return after != before;
    }
    void undo() override { target = before; }
    void redo() override { target = after; }
};

// Buttons with the one graphic slot the highlight goes into.
struct ButtonControl : AM_ViewControl
{
    ButtonControl(AM_ViewMan* vm, const AM_Rect& r) : AM_ViewControl(vm, r)
    {
        static const AM_Name32 kGraphicSlot[] = {AM_Name32("Graphic")};
        declareResources(0, 0, nullptr, 0, nullptr, 0, nullptr, 1, kGraphicSlot, false);
    }
};

// A skin with undo and redo buttons and their highlight graphics.
struct ButtonSkin : control_rig::ControlTree
{
    int value = 0;
    ButtonControl* undoButton = nullptr;
    ButtonControl* redoButton = nullptr;
    AM_Graphic* undoHighlight = nullptr;
    AM_Graphic* redoHighlight = nullptr;

    ButtonSkin()
    {
        undoButton = add<ButtonControl>(root, {0, 0, 20, 20});
        undoButton->setName("UndoButton");
        redoButton = add<ButtonControl>(root, {30, 0, 20, 20});
        redoButton->setName("RedoButton");
        undoHighlight = new ViewGraphics::SolidGraphic(&viewMan, "UndoHighlight", 0xff0000ffu);
        redoHighlight = new ViewGraphics::SolidGraphic(&viewMan, "RedoHighlight", 0x00ff00ffu);
        viewMan.addGraphic(undoHighlight);
        viewMan.addGraphic(redoHighlight);
    }
    // One gesture that moves the value to v.
    void change(int v)
    {
        // The record goes in before the write so that it can note the old value: change(2) after
        // change(1) stores 1 and 2.
        viewMan.addUndo(new SetValue(value));
        value = v;
        viewMan.commitUndo();
    }
    // Lit means that slot 0 holds this very graphic object; the pointers are compared, not the
    // names or colours.
    bool undoLit() const { return undoButton->getGraphic(0) == undoHighlight; }
    bool redoLit() const { return redoButton->getGraphic(0) == redoHighlight; }
};
} // namespace

TEST(ViewManUndo, AnEmptyHistoryOnlyRefreshesTheButtons)
{
    ButtonSkin skin;
    const std::int32_t redraws = skin.undoButton->getRedrawCount();
    skin.viewMan.undo();
    skin.viewMan.redo();
    EXPECT_FALSE(skin.undoLit());
    EXPECT_FALSE(skin.redoLit());
    EXPECT_GT(skin.undoButton->getRedrawCount(), redraws);
    EXPECT_EQ(skin.value, 0);
}

TEST(ViewManUndo, ANewChangeAfterUndoRemovesTheRedoStep)
{
    ButtonSkin skin;
    skin.change(1);
    skin.change(2);
    EXPECT_TRUE(skin.undoLit());
    EXPECT_FALSE(skin.redoLit());

    skin.viewMan.undo();
    EXPECT_EQ(skin.value, 1);
    EXPECT_TRUE(skin.redoLit());

    // The history stands at 1 here, so this stores the step 1 to 5 in place of 1 to 2. Two undos
    // then lead from 5 over 1 to 0.
    skin.change(5);
    EXPECT_FALSE(skin.redoLit()) << "the undone step is gone";
    skin.viewMan.redo();
    EXPECT_EQ(skin.value, 5);
    skin.viewMan.undo();
    skin.viewMan.undo();
    EXPECT_EQ(skin.value, 0);
    EXPECT_FALSE(skin.undoLit());
}

TEST(ViewManUndo, ThirtyOfThirtyOneGroupsRemain)
{
    ButtonSkin skin;
    for (int v = 1; v <= 31; ++v)
        skin.change(v);
    EXPECT_EQ(skin.viewMan.getUndoHistory().stepCount(), AM_UndoHistory::kMaxSteps);
    // Thirty undos walk from 31 down to 1. Reaching 0 would take the step that was pushed out, so
    // one more undo leaves 1 standing.
    for (int i = 0; i < 30; ++i)
        skin.viewMan.undo();
    EXPECT_EQ(skin.value, 1) << "the oldest step (0 to 1) fell out";
    EXPECT_FALSE(skin.undoLit());
    skin.viewMan.undo();
    EXPECT_EQ(skin.value, 1);
    for (int i = 0; i < 30; ++i)
        skin.viewMan.redo();
    EXPECT_EQ(skin.value, 31);
}

TEST(ViewManUndo, AGroupWithoutChangeIsDroppedAndPendingGesturesEndWithTheGroup)
{
    ButtonSkin skin;
    skin.viewMan.addUndo(new SetValue(skin.value));
    skin.viewMan.setNudgeUndoPending(true);
    skin.viewMan.setWheelUndoPending(true);
    skin.viewMan.commitUndo();
    EXPECT_EQ(skin.viewMan.getUndoHistory().stepCount(), 0);
    EXPECT_FALSE(skin.viewMan.isNudgeUndoPending());
    EXPECT_FALSE(skin.viewMan.isWheelUndoPending());

    // A nudge still collecting is committed before undo, so undo takes it back.
    skin.viewMan.addUndo(new SetValue(skin.value));
    // No commitUndo follows this gesture, so undo itself has to close the group, storing 0 and 3,
    // before it can step back to 0.
    skin.viewMan.setNudgeUndoPending(true);
    skin.value = 3;
    skin.viewMan.undo();
    EXPECT_EQ(skin.value, 0);
    EXPECT_TRUE(skin.redoLit());

    // The flush takes the undone step too, so redo goes dark along with the history.
    skin.viewMan.flushUndoHistory();
    EXPECT_EQ(skin.viewMan.getUndoHistory().getFirstStep(), nullptr);
    EXPECT_FALSE(skin.redoLit());
}
