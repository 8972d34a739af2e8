// The snapshot dial over the test interface's snapshot rows (two parameters A and B in
// eight snapshots): turning by drag, selecting a segment and the controls it rebinds,
// copy and paste through the scrap book, and interpolation between two snapshots.

#include "AM_View/Controls/values/AM_View_SnapshotDial.h"
#include "AM_View/control/AM_Modifiers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "AM_View/objects/AM_Menu.h"
#include "AM_View/objects/AM_UndoObject.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/values/AM_View_Slider.h"
#include "AM_View/SliderTestEngine.h"
#include "support/LogCapture.h"
#include "support/ViewGraphics.h"
#include "tests/AM_View/PlaceControl.h"

namespace
{
constexpr std::uint32_t kSnapDialLayers = 0xFFFFFFFFu;
constexpr float kSnapPi = 3.14159265358979f;

// Each test builds its own rig, so values, undo steps and bindings never carry over from one test
// to the next. The members are constructed in the order they stand: vm takes the address of vi, so
// vi has to come first, and it is also destroyed last. The dial starts with two entries, A as 0
// and B as 1.
struct SnapshotDialRig
{
    SliderTestInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    AM_View_SnapshotDial* dial = nullptr;

    SnapshotDialRig()
    {
        vm.clearSetup();
        dial = place(new AM_View_SnapshotDial(&vm, {0, 0, 129, 129}));
        dial->connectParameterPort(AM_View_SnapshotDial::kPortValue, vi.parameter("SNAPS", "Dial"));
        dial->connectParameterPort(AM_View_SnapshotDial::kPortEdit, vi.parameter("SNAPS", "Edit"));
        // Each entry is given as its parameter in snapshot 0 and the same parameter in snapshot 1.
        // The distance between the two positions is the stride that leads to the later snapshots,
        // here 2.
        dial->setProperty("s_parameter", 0, "SNAPS:A0");
        dial->setProperty("s_offset", 0, "SNAPS:A1");
        dial->setProperty("s_parameter", 1, "SNAPS:B0");
        dial->setProperty("s_offset", 1, "SNAPS:B1");
    }
    template <class T>
    T* place(T* control)
    {
        return placeShown(vm.getSkinRoot(), control, kSnapDialLayers);
    }
    // The middle of segment k, on the ring outside the centre.
    vec2 segment(std::int32_t k) const
    {
        // Segment 0 is at the top and the numbers run clockwise, because y grows downwards. For k
        // = 2 the angle is a quarter turn, which gives {119.5, 64.5}, the right-hand side.
        const float a = 2.0f * kSnapPi * static_cast<float>(k) / 8.0f;
        return {64.5f + 55.0f * std::sin(a), 64.5f - 55.0f * std::cos(a)};
    }
    // Builds a new menu for segment k on each call, so the entries reflect what earlier actions
    // did, then dispatches the first action whose text matches exactly. A text that isn't found
    // fails the test instead of passing without having done anything.
    void runSegmentAction(std::int32_t k, const char* text)
    {
        AM_Menu::Menu menu(&vm);
        dial->buildSegmentMenu(menu, k);
        for (const auto& item : menu.getItems())
            if (auto* action = dynamic_cast<AM_Menu::Action*>(item.get());
                action && action->getText() == text)
            {
                action->dispatch(action->getId());
                return;
            }
        ADD_FAILURE() << "no " << text;
    }
    // Reads the parameter from the interface, not from the dial, so an expectation on it shows
    // that a change really got there.
    float value(const std::string& name) { return vi.get("SNAPS", name.c_str()); }
    // The records of the last undo step: the step itself and those under it.
    std::int32_t lastStepRecords()
    {
        AM_UndoObject* step = AM_UndoObject::lastDone(vm.getUndoHistory().getFirstStep());
        if (!step) return 0;
        // Starts at one for the step itself, so a step with a single child counts as 2. Zero is
        // left for an empty history.
        std::int32_t n = 1;
        for (AM_Tree* r = step->getFirstChild(); r; r = r->getNext())
            ++n;
        return n;
    }
};
} // namespace

TEST(SnapshotDial, FortyTwoPixelsTurnOneSnapshotAndARevolutionWrapsRound)
{
    // Travel is in pixels upwards, and 8 snapshots of 42 pixels make a revolution of 336. The last
    // case is 420 pixels, or 10 snapshots, which wraps to 2; one snapshot downwards from 0 has to
    // arrive at 7.
    const struct
    {
        float travel;
        float value;
        std::int32_t snapshot;
    } cases[] = {{42.0f, 1.0f, 1}, {336.0f, 0.0f, 0}, {-42.0f, 7.0f, 7}, {84.0f + 336.0f, 2.0f, 2}};
    for (const auto& c : cases)
    {
        SnapshotDialRig rig;
        // A press on the centre starts the turn; the drag goes in steps of at most one
        // revolution, as a pointer moves.
        const vec2 centre{64.5f, 64.5f};
        ASSERT_TRUE(rig.dial->mouseDown(centre, 0));
        // For the 420 pixel case the drag stops at 336 and the release supplies the remaining 84.
        // The other cases reach their full travel in the drag.
        const float step = c.travel > 336.0f ? 336.0f : c.travel;
        rig.dial->mouseDrag({centre.x, centre.y - step});
        rig.dial->mouseUp({centre.x, centre.y - c.travel});
        // The remainder lets a full turn read as either 0 or 8. It keeps the sign, though, so a
        // dial left at -1 would still fail against 7.
        const float turned = std::fmod(rig.dial->value, 8.0f);
        EXPECT_NEAR(turned, c.value, 1e-3f) << c.travel;
        EXPECT_NEAR(std::fmod(rig.value("Dial"), 8.0f), c.value, 1e-3f) << c.travel;
        EXPECT_EQ(rig.dial->currentSnapshot, c.snapshot) << c.travel;
        EXPECT_FLOAT_EQ(rig.value("Edit"), static_cast<float>(c.snapshot)) << c.travel;
    }
}

TEST(SnapshotDial, ClickingASegmentShowsItsSnapshotInTheControlsOfSnapshotZero)
{
    SnapshotDialRig rig;
    auto* slider = rig.place(new AM_View_Slider(&rig.vm, {200, 0, 24, 100}));
    slider->connectParameterPort(0, rig.vi.parameter("SNAPS", "A0"));
    // A value that differs from A0 makes the slider's reading below proof that it follows A3.
    rig.vi.set("SNAPS", "A3", 30.0f);
    // The centre belongs to no segment, which is what lets a press there turn the dial instead of
    // selecting.
    EXPECT_EQ(rig.dial->snapshotAtPoint({64.5f, 64.5f}), -1) << "the centre";
    for (std::int32_t k = 0; k < 8; ++k)
        EXPECT_EQ(rig.dial->snapshotAtPoint(rig.segment(k)), k);
    rig.dial->mouseDown(rig.segment(3), 0);
    rig.dial->mouseUp(rig.segment(3));
    EXPECT_EQ(rig.dial->currentSnapshot, 3);
    EXPECT_FLOAT_EQ(rig.value("Edit"), 3.0f);
    EXPECT_EQ(slider->getPort(0)->parameter, rig.vi.position("SNAPS", "A3"));
    EXPECT_FLOAT_EQ(slider->value, 30.0f);
    // Back to snapshot 0: the slider edits A0 again.
    rig.dial->mouseDown(rig.segment(0), 0);
    // Checked before any release, so the rebinding has to happen on the press itself.
    EXPECT_EQ(slider->getPort(0)->parameter, rig.vi.position("SNAPS", "A0"));
}

TEST(SnapshotDial, CopyAndPasteCarryEverySnapshotParameterWithOneRecordEach)
{
    SnapshotDialRig rig;
    rig.vi.set("SNAPS", "A2", 10.0f);
    rig.vi.set("SNAPS", "B2", 20.0f);
    // This menu has to be built before the first Copy, since it checks the state of Paste while
    // there is nothing to paste.
    AM_Menu::Menu before(&rig.vm);
    rig.dial->buildSegmentMenu(before, 5);
    bool pasteFound = false;
    for (const auto& item : before.getItems())
        if (auto* a = dynamic_cast<AM_Menu::Action*>(item.get()); a && a->getText() == "Paste")
        {
            pasteFound = true;
            EXPECT_TRUE(a->getFlags() & AM_Menu::Action::kDisabled) << "nothing copied yet";
        }
    EXPECT_TRUE(pasteFound);
    rig.runSegmentAction(2, "Copy");
    rig.runSegmentAction(5, "Paste");
    EXPECT_FLOAT_EQ(rig.value("A5"), 10.0f);
    EXPECT_FLOAT_EQ(rig.value("B5"), 20.0f);
    EXPECT_FLOAT_EQ(rig.value("A4"), 0.0f);
    // A and B make one record each within a single step, so the one undo below takes back both.
    EXPECT_EQ(rig.lastStepRecords(), 2);
    rig.vm.undo();
    EXPECT_FLOAT_EQ(rig.value("A5"), 0.0f);
    EXPECT_FLOAT_EQ(rig.value("B5"), 0.0f);
}

TEST(SnapshotDial, InterpolatingFromSixToOneFillsSevenAndZeroAdjacentStepsChangeNothing)
{
    SnapshotDialRig rig;
    rig.vi.set("SNAPS", "A6", 30.0f);
    rig.vi.set("SNAPS", "A1", 60.0f);
    rig.vi.set("SNAPS", "B6", 90.0f);
    rig.vi.set("SNAPS", "B1", 0.0f);
    // Snapshot 6 is the selected end and segment 1 the other. Going back from 1 to 6 passes 0 and
    // 7, three steps in all: A rises by 10 a step through 40 and 50, and B falls by 30 a step
    // through 60 and 30.
    rig.dial->selectSnapshot(6);
    rig.runSegmentAction(1, "Interpolate <-");
    EXPECT_NEAR(rig.value("A7"), 40.0f, 1e-3f);
    EXPECT_NEAR(rig.value("A0"), 50.0f, 1e-3f);
    EXPECT_NEAR(rig.value("B7"), 60.0f, 1e-3f);
    EXPECT_NEAR(rig.value("B0"), 30.0f, 1e-3f);
    for (const char* untouched : {"A2", "A3", "A4", "A5"})
        EXPECT_FLOAT_EQ(rig.value(untouched), 0.0f) << untouched;
    // Two parameters in two filled snapshots give four records.
    EXPECT_EQ(rig.lastStepRecords(), 4);

    // Capturing starts here so that only the two adjacent attempts, 7 and 5 on either side of the
    // selected 6, are counted.
    TestLogCapture log;
    const float a0 = rig.value("A0");
    rig.runSegmentAction(7, "Interpolate <-");
    rig.runSegmentAction(5, "Interpolate ->");
    EXPECT_EQ(log.countEqual("two adjacent steps, nothing to interpolate"), 2);
    EXPECT_FLOAT_EQ(rig.value("A0"), a0);
    EXPECT_FLOAT_EQ(rig.value("A7"), 40.0f);
}

TEST(SnapshotDial, TheSkinLinesNameTheEntriesAndUnknownNamesStoreNone)
{
    SnapshotDialRig rig;
    rig.dial->setProperty("s_parameter", 2, "NOPE:A0");
    rig.dial->setProperty("s_parameter", 3, "SNAPSSNAPSSNAPSX:A0");
    // Entry numbers run from 0 to 63, so 64 is one past the end and must leave the count alone.
    rig.dial->setProperty("s_parameter", 64, "SNAPS:A0");
    EXPECT_EQ(rig.dial->snapshotParameters[2].s_parameter, -1);
    EXPECT_EQ(rig.dial->snapshotParameters[3].s_parameter, -1) << "a module part of 16 characters is refused";
    EXPECT_EQ(rig.dial->snapshotParameterCount, 3);
    // Entry 1 starts at B0, and four strides of 2 lead to B4.
    EXPECT_EQ(rig.dial->parameterOf(1, 4), rig.vi.position("SNAPS", "B4"));
}

TEST(SnapshotDial, TheEditCommandsAddRemoveAndAliasEntriesAndWarnOfAnOddStride)
{
    SnapshotDialRig rig;
    TestLogCapture log;
    rig.dial->addSnapshotParameter(rig.vi.position("SNAPS", "A2"));
    ASSERT_EQ(rig.dial->snapshotParameterCount, 3);
    // A new entry has no stride until an alias is set, and -1 marks that.
    EXPECT_EQ(rig.dial->snapshotParameters[2].s_offset, -1);
    // A stride of 3 where the others have 2.
    rig.dial->setAliasParameter(2, rig.vi.position("SNAPS", "A2") + 3);
    EXPECT_EQ(log.countEqual("Largest common offsets: 2 -1"), 1);
    EXPECT_EQ(log.countContaining("WARNING! Snapshot offset seems off... is 3, should be 2 or -1"), 1);
    rig.dial->setAliasParameter(2, rig.vi.position("SNAPS", "A3"));
    // The capture keeps the earlier lines, so a total still at 1 means that this call added none.
    EXPECT_EQ(log.countContaining("WARNING!"), 1) << "a matching stride is quiet";
    // Removing the first entry moves the last into its place.
    rig.dial->removeSnapshotParameter(rig.vi.position("SNAPS", "A0"));
    // The order A0, B0, A2 becomes A2, B0, so an entry's index may change whenever another is
    // removed.
    ASSERT_EQ(rig.dial->snapshotParameterCount, 2);
    EXPECT_EQ(rig.dial->snapshotParameters[0].s_parameter, rig.vi.position("SNAPS", "A2"));
    EXPECT_EQ(rig.dial->snapshotParameters[1].s_parameter, rig.vi.position("SNAPS", "B0"));
    // The same parameter is added again and again; the loop ends only because duplicates are
    // accepted as entries of their own.
    while (rig.dial->snapshotParameterCount < AM_View_SnapshotDial::kMaxParameters)
        rig.dial->addSnapshotParameter(rig.vi.position("SNAPS", "B7"));
    rig.dial->addSnapshotParameter(rig.vi.position("SNAPS", "A7"));
    EXPECT_EQ(rig.dial->snapshotParameterCount, AM_View_SnapshotDial::kMaxParameters);
    EXPECT_EQ(log.countEqual("ALERT! Trying to assign more than 64 snapshot parameters"), 1);

    // The edit menu lists the entries to remove, and the alias of each after its first.
    rig.vm.setEditModeOn(true);
    rig.dial->buildEditMenu({0, 0}, true);
    bool remove = false, alias = false;
    // Menu entries are numbered from 1, so the count itself is the last valid index.
    for (std::int32_t i = 1; i <= rig.vm.getMenuItemCount(); ++i)
        if (const AM_MenuEntry* e = rig.vm.getMenuEntry(i); e && e->text)
        {
            remove = remove || std::string(e->text) == "Remove SnapShotParam";
            alias = alias || std::string(e->text) == "Set AliasParam";
        }
    EXPECT_TRUE(remove);
    EXPECT_TRUE(alias);
    rig.vm.clearMenu();
}

TEST(SnapshotDial, AnEmptyRangeDrawsFrameZeroAndTheWheelSendsNothing)
{
    SnapshotDialRig rig;
    auto* downlite = new ViewGraphics::PositionGraphic(&rig.vm, "DialDownlite");
    rig.vm.addGraphic(downlite);
    rig.dial->setGraphicByName(downlite, "DialDownlite");
    // One snapshot leaves no span between the first and the last: the frame is the first.
    rig.dial->snapshotCount = 1.0f;
    AM_Context context;
    context.resize(129, 129);
    rig.dial->draw(context);
    // The exact comparison also rejects a NaN, which dividing zero by the empty span would give.
    EXPECT_EQ(downlite->lastPosition, 0.0f);

    // With no snapshots there is no range to wrap into, so the wheel must leave the value at 0 and
    // the parameter and undo history as they were.
    rig.dial->snapshotCount = 0.0f;
    const float before = rig.value("Dial");
    const std::int32_t records = rig.lastStepRecords();
    rig.dial->mouseWheel(0, 1, 0, {64.5f, 64.5f}, false);
    EXPECT_EQ(rig.dial->value, 0.0f);
    EXPECT_EQ(rig.value("Dial"), before);
    EXPECT_EQ(rig.lastStepRecords(), records) << "no undo record for a turn that cannot happen";
}
