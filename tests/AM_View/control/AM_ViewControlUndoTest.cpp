/*
 * Checks that undo records bring back parameter values, control bounds, deleted controls and
 * loaded states, and that redo applies the change again. The tests follow one order: add the
 * record while the old state still holds, make the change, commit the group, then step back and
 * forth. Committing is also where a record without a change is dropped and where a deletion really
 * takes place. Parameter tests run against a table of values standing for the engine, the others
 * against a plain control tree or a lone view manager.
 */
#include "AM_View/control/AM_ViewControlUndo.h"
#include "AM_View/control/AM_ViewControl_StateUndo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/ControlTreeRig.h"
#include "AM_View/TableInterfaceRig.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"

namespace
{
// One module "FX" of four parameters: a value, a meter, a four-byte data block and a
// value kept out of undo by its flags.
class UndoInterface : public TableInterface
{
public:
    // The numbers are the positions in the table, so they have to follow the order of the
    // addParameter calls and of the values below.
    enum : std::int32_t
    {
        kValue,
        kMeter,
        kBlock,
        kHidden,
    };

    UndoInterface()
    {
        addParameter("Value", kParamKind_Float, 0.0f, 1.0f, 0);
        addParameter("Meter", kParamKind_Meter, 0.0f, 1.0f, 0);
        addParameter("Block", kParamKind_Complex, 0.0f, 4.0f, 0);
        // Same kind and range as "Value"; the flag is the one difference, so it alone explains why
        // no undo is recorded.
        addParameter("Hidden", kParamKind_Float, 0.0f, 1.0f, kParam_NotInMenus);
        values = {0.25f, 0.0f, 0.0f, 0.5f};
        finishTable();
    }
};

using PortControl = PortsControl<1>;

// The interface is declared before the view manager that takes its address, and so also outlives
// it. Root and control are handed to the manager and the tree; the pointers kept here are for
// access.
struct UndoRig
{
    UndoInterface vi;
    AM_ViewMan viewMan{&vi, nullptr};
    AM_ViewControl* root = nullptr;
    PortControl* control = nullptr;

    UndoRig()
    {
        root = new AM_ViewControl(&viewMan, {0, 0, 400, 300});
        viewMan.addControl(root, 0);
        control = new PortControl(&viewMan, {10, 10, 40, 40});
        root->addChildControl(control, 0xFFFFFFFFu, false);
    }
    void connect(std::int32_t parameter) { vi.connect(control->getPort(0), parameter, true); }
};
} // namespace

// The return value and the open undo step have to agree. Each case uses its own rig, because a
// step left open by one kind would hide that the next one recorded nothing.
TEST(ParameterUndo, RecordsWhatTheParameterKindAllows)
{
    const struct
    {
        std::int32_t parameter;
        bool pushed;
    } cases[] = {{UndoInterface::kValue, true},
                 {UndoInterface::kMeter, false},
                 {UndoInterface::kBlock, true},
                 {UndoInterface::kHidden, false}};
    for (const auto& c : cases)
    {
        UndoRig rig;
        rig.connect(c.parameter);
        EXPECT_EQ(rig.control->recordParameterUndo(0), c.pushed) << c.parameter;
        EXPECT_EQ(rig.viewMan.getUndoHistory().getOpenStep() != nullptr, c.pushed) << c.parameter;
    }
    UndoRig unconnected;
    EXPECT_FALSE(unconnected.control->recordParameterUndo(0));
}

TEST(ParameterUndo, APortRecordComparesThePortsOwnValueAndRestoresTheEngine)
{
    UndoRig rig;
    rig.connect(UndoInterface::kValue);
    ASSERT_TRUE(rig.control->recordParameterUndo(0));
    // The engine still holds 0.25 here. Comparing against the engine at commit would find no
    // change and drop the step, so the port's 0.75 has to be what counts, and it is also what redo
    // sends.
    rig.control->getPort(0)->value = 0.75f; // the control moved; the engine has not answered yet
    rig.viewMan.commitUndo();
    ASSERT_EQ(rig.viewMan.getUndoHistory().stepCount(), 1);

    rig.viewMan.undo();
    EXPECT_FLOAT_EQ(rig.vi.values[UndoInterface::kValue], 0.25f);
    rig.viewMan.redo();
    EXPECT_FLOAT_EQ(rig.vi.values[UndoInterface::kValue], 0.75f);
    // One reveal for the undo and one for the redo.
    EXPECT_EQ(rig.control->reveals, 2);
}

// No control is passed, so the record compares the engine's data itself. The first group closes
// with the block untouched and leaves no step; the second has one byte going from 3 to 9 and
// leaves one.
TEST(ParameterUndo, DataBlocksCountOnlyWhenAByteChanged)
{
    UndoRig rig;
    auto* unchanged = new AM_ViewControl_ParameterUndo(&rig.viewMan, "block", rig.vi.getParamInfo(UndoInterface::kBlock, false), nullptr);
    rig.viewMan.addUndo(unchanged);
    rig.viewMan.commitUndo();
    EXPECT_EQ(rig.viewMan.getUndoHistory().stepCount(), 0);

    rig.viewMan.addUndo(new AM_ViewControl_ParameterUndo(&rig.viewMan, "block", rig.vi.getParamInfo(UndoInterface::kBlock, false), nullptr));
    rig.vi.block[2] = 9;
    rig.viewMan.commitUndo();
    ASSERT_EQ(rig.viewMan.getUndoHistory().stepCount(), 1);
    rig.viewMan.undo();
    EXPECT_EQ(rig.vi.block[2], 3);
    rig.viewMan.redo();
    EXPECT_EQ(rig.vi.block[2], 9);
}

TEST(ParameterUndo, AMeterRestoresNothingButStillRevealsItsControl)
{
    UndoRig rig;
    auto* record = new AM_ViewControl_ParameterUndo(&rig.viewMan, "meter", rig.vi.getParamInfo(UndoInterface::kMeter, false), rig.control);
    EXPECT_EQ(record->getDetail(), "Meter");
    rig.viewMan.addUndo(record);
    rig.viewMan.commitUndo(); // kinds that are not captured always count as a change
    ASSERT_EQ(rig.viewMan.getUndoHistory().stepCount(), 1);
    // Counts the writes to the engine so far; an unchanged count after undo proves that no value
    // was sent, not even an equal one.
    const std::int32_t sets = rig.vi.sets;
    rig.viewMan.undo();
    EXPECT_EQ(rig.vi.sets, sets);
    EXPECT_EQ(rig.control->reveals, 1);
}

// The control starts at 10, 10 with 40 by 40. Resizing makes it 60 by 20 at 15, 10, and the move
// takes it to 18, 14. Undo brings back 10, 10 in both rounds, but the size of 40 by 40 only when
// resize is set; otherwise 60 by 20 stays.
TEST(BoundsUndo, RestoresPositionOrPositionAndSize)
{
    for (const std::int32_t resize : {1, 0})
    {
        UndoRig rig;
        // A copy, as is the edited rectangle below, so that later moves can't alter the values
        // compared against.
        const AM_Rect original = rig.control->getBounds();
        rig.viewMan.addUndo(new AM_ViewControl_BoundsUndo(rig.control, "move", resize));
        rig.control->resizeBy(-5, 0, 25, -20, false);
        rig.control->moveBy(3, 4, false, false);
        rig.viewMan.commitUndo();
        const AM_Rect edited = rig.control->getBounds();
        ASSERT_NE(edited.width, original.width);

        rig.viewMan.undo();
        const AM_Rect& b = rig.control->getBounds();
        EXPECT_FLOAT_EQ(b.x, original.x) << resize;
        EXPECT_FLOAT_EQ(b.y, original.y) << resize;
        EXPECT_FLOAT_EQ(b.width, resize ? original.width : edited.width) << resize;
        EXPECT_FLOAT_EQ(b.height, resize ? original.height : edited.height) << resize;
        rig.viewMan.redo();
        EXPECT_FLOAT_EQ(rig.control->getBounds().x, edited.x);
        EXPECT_FLOAT_EQ(rig.control->getBounds().width, edited.width);
    }
}

TEST(DeleteUndo, ADeletedControlComesBackAtItsOldPlace)
{
    control_rig::ControlTree tree;
    auto* a = tree.add(tree.root, {0, 0, 10, 10});
    auto* b = tree.add(tree.root, {20, 0, 10, 10});
    auto* c = tree.add(tree.root, {40, 0, 10, 10});
    auto* lone = tree.add(c, {0, 0, 5, 5});
    auto order = [&] {
        std::vector<AM_ViewControl*> list;
        for (AM_ViewControl* k = tree.root->firstChildControl(); k; k = k->nextControl())
            list.push_back(k);
        return list;
    };

    // First, middle and last place are each tried, since reinserting differs when there is no
    // sibling before or after. Undo restores the three controls, so the next round starts from the
    // same tree. The pointer stays usable after the deletion because the control is detached and
    // marked, not yet freed.
    for (AM_ViewControl* victim : {a, b, c})
    {
        tree.viewMan.addUndo(new AM_ViewControl_DeleteUndo("delete", victim));
        EXPECT_EQ(order().size(), 3u) << "the control stays until its group closes";
        tree.viewMan.commitUndo();
        EXPECT_EQ(order().size(), 2u);
        EXPECT_EQ(victim->parentControl(), nullptr);
        EXPECT_TRUE(victim->isDisposing());
        tree.viewMan.undo();
        EXPECT_EQ(order(), (std::vector<AM_ViewControl*>{a, b, c}));
        EXPECT_EQ(victim->parentControl(), tree.root);
        EXPECT_FALSE(victim->isDisposing());
    }

    // An only child has no sibling to be placed next to, so its place depends on the parent alone.
    tree.viewMan.addUndo(new AM_ViewControl_DeleteUndo("delete", lone));
    tree.viewMan.commitUndo();
    EXPECT_EQ(c->firstChildControl(), nullptr);
    tree.viewMan.undo();
    EXPECT_EQ(c->firstChildControl(), lone);
    EXPECT_EQ(lone->parentControl(), c);
}

// A record may free its control only while the deletion stands. One deletion is undone and the
// other is kept, so that both outcomes meet in the same history.
TEST(DeleteUndo, TheRecordFreesAControlThatStayedDeleted)
{
    control_rig::ControlTree tree;
    auto* restored = tree.add(tree.root, {0, 0, 10, 10});
    tree.add(tree.root, {20, 0, 10, 10});
    auto* gone = tree.add(tree.root, {40, 0, 10, 10});
    tree.viewMan.addUndo(new AM_ViewControl_DeleteUndo("delete", restored));
    tree.viewMan.commitUndo();
    tree.viewMan.undo();
    tree.viewMan.addUndo(new AM_ViewControl_DeleteUndo("delete", gone));
    tree.viewMan.commitUndo(); // cuts the undone step: its record must leave `restored` alone
    tree.viewMan.flushUndoHistory(); // frees `gone` (the leak checker watches this)
    EXPECT_EQ(restored->parentControl(), tree.root);
    EXPECT_EQ(tree.root->getNumChildren(), 2u);
}

TEST(StateUndoMerge, TwoLoadsInOneGroupKeepTheStateFromBeforeTheFirst)
{
    std::string engine = "a";
    // Reads the string at the moment of the call. The tests pass its result as the state before a
    // load and the function itself for taking a state later.
    auto state = [&engine] { return AM_ViewControl_StateUndo::State{{engine.begin(), engine.end()}, engine, ".kpz", {}}; };
    auto restore = [&engine](const AM_ViewControl_StateUndo::State& s) { engine = s.name; };
    // Declared after the string and the functions that refer to it, so the history is gone before
    // they are.
    AM_ViewMan viewMan;
    viewMan.addUndo(new AM_ViewControl_StateUndo(state(), state, restore, nullptr));
    engine = "b";
    // The second record starts from "b", but undoing the group has to lead back to "a". The merge
    // therefore keeps the first record's starting state, while redo gives "c", the state when the
    // group was closed.
    viewMan.addUndo(new AM_ViewControl_StateUndo(state(), state, restore, nullptr));
    engine = "c";
    viewMan.commitUndo();

    const AM_UndoObject* step = viewMan.getUndoHistory().getFirstStep();
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->getFirstChild(), nullptr) << "the second load was merged away";
    viewMan.undo();
    EXPECT_EQ(engine, "a");
    viewMan.redo();
    EXPECT_EQ(engine, "c");
}
