// The curve selector over the test interface's "CURVES" module: its context menu, preview
// drags, nudging keys, adding morphed and copied curves, preview fetching and the guards on
// what arrives on its ports.

#include "AM_View/Controls/curves/AM_View_UnoSplineSelect.h"
#include "AM_View/control/AM_Modifiers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/SliderTestEngine.h"
#include "support/LogCapture.h"
#include "tests/AM_View/MenuActions.h"

namespace
{
// All 32 bits are set, so the selector shows whichever layer is current.
constexpr std::uint32_t kSelectLayers = 0xFFFFFFFFu;
using Select = AM_View_UnoSplineSelect;

// A selector at (10, 10, 400, 120): its line runs from x 60 to 360 at y 30, previews below
// from y 60. The module's positions are set before it binds.
struct SelectRig
{
    // Declared before `vm`, which is built with its address: members are constructed in this order
    // and destroyed in reverse, so the interface outlives the manager that uses it.
    SliderTestInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    Select* select = nullptr;

    explicit SelectRig(const std::vector<float>& at = {0, 33, 66, 100})
    {
        vm.clearSetup();
        vi.setPositions("CURVES", "CurvePos", at);
        select = new Select(&vm, {10, 10, 400, 120});
        vm.getSkinRoot()->addChildControl(select, kSelectLayers, false);
        select->setEditMode(false);
        select->setVisibleInLayers(true, kSelectLayers, false);
        EXPECT_TRUE(select->connectParameterPort(0, vi.parameter("CURVES", "CurveMD")));
        EXPECT_TRUE(select->connectParameterPort(1, vi.parameter("CURVES", "CurvePos")));
        EXPECT_TRUE(select->connectParameterPort(3, vi.parameter("CURVES", "Morph")));
        select->layout();
        // Previews arrive over several ticks, not when the ports are connected. Sixty ticks leave
        // the four default slots filled, which the preview test relies on.
        for (int i = 0; i < 60; ++i)
            select->timerTick();
    }
    // Reads a curve back from the test interface, so a test checks what the selector sent and not
    // its own copy. `name` must belong to a block of at least `sizeof c` bytes, because the copy
    // takes that many without looking at the block's size.
    UnoSpline::Array engineCurve(const char* name)
    {
        UnoSpline::Array c;
        std::memcpy(static_cast<void*>(&c), vi.getParameterValueComplex(vi.position("CURVES", name), false),
                    sizeof c);
        return c;
    }
    // The preview rectangles come from `layout()`, so this is meaningful only after the rig has
    // run it.
    vec2 previewCentre(std::int32_t slot)
    {
        const AM_Rect& r = select->previewRect(slot);
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
};
} // namespace

TEST(UnoSplineSelect, DeletingIsOfferedOnlyAboveTwoCurves)
{
    for (bool four : {false, true})
    {
        SCOPED_TRACE(four);
        SelectRig rig(four ? std::vector<float>{0, 33, 66, 100} : std::vector<float>{0, 100});
        Select& s = *rig.select;
        EXPECT_EQ(s.activeCount(), four ? 4 : 2);
        AM_Menu::Menu menu(&rig.vm);
        // The last argument is the slot of the curve under the point, or -1 for none. It decides
        // between the entries for a curve and those for the bare line.
        s.fillContextMenu(menu, s.dotCentre(1), 1);
        EXPECT_EQ(findMenuAction(menu, "Delete Curve") != nullptr, four);
        EXPECT_NE(findMenuAction(menu, "Distribute Evenly"), nullptr);
        EXPECT_EQ(findMenuAction(menu, "Add Empty Curve"), nullptr) << "not on a curve's dot";
        AM_Menu::Menu onLine(&rig.vm);
        // x 75 is position (75 - 60) / 300 * 100 = 5 on the line, clear of the dots at 0 (x 60)
        // and at 33 (x 159) or 100 (x 360).
        s.fillContextMenu(onLine, {75.0f, 30.0f}, -1);
        EXPECT_EQ(findMenuAction(onLine, "Add Empty Curve") != nullptr, !four) << "only with a free slot";
        EXPECT_EQ(findMenuAction(onLine, "Delete Curve"), nullptr);
        // Backspace is taken either way and deletes only above two curves.
        ASSERT_TRUE(s.mouseDown(s.dotCentre(1), 0));
        // The press and release select curve 1, and Backspace acts on the selected curve.
        s.mouseUp(s.dotCentre(1));
        ASSERT_EQ(s.getSelected(), 1);
        EXPECT_TRUE(s.handleKeyEvent(AM_KeyCode::Backspace, 0));
        EXPECT_EQ(s.activeCount(), four ? 3 : 2);
        if (four)
        {
            EXPECT_NE(s.getSelected(), -1) << "the first curve in position order is selected";
        }
    }
}

TEST(UnoSplineSelect, APreviewDragMovesOnlyFromTenPixels)
{
    SelectRig rig;
    Select& s = *rig.select;
    const vec2 p = rig.previewCentre(1);
    ASSERT_TRUE(s.mouseDown(p, 0));
    ASSERT_EQ(s.getSelected(), 1);
    s.mouseDrag({p.x + 9, p.y});
    EXPECT_FLOAT_EQ(s.entry(1).position, 33.0f);
    // The position follows the mouse's own x on the line, not the distance dragged, so the curve
    // jumps to the point below the mouse once the drag starts.
    s.mouseDrag({p.x + 30, p.y});
    EXPECT_FLOAT_EQ(s.entry(1).position, static_cast<float>(s.linePosition(p.x + 30)));
    // Back under ten pixels the drag goes on: the limit holds only at its start.
    s.mouseDrag({p.x + 3, p.y});
    EXPECT_FLOAT_EQ(s.entry(1).position, static_cast<float>(s.linePosition(p.x + 3)));
    s.mouseUp({p.x + 3, p.y});
    // The block in the interface is read after the release and must agree with the entry on
    // screen.
    const auto* sent = reinterpret_cast<const CurvePositionEntry*>(
        rig.vi.getParameterValueComplex(rig.vi.position("CURVES", "CurvePos"), false));
    EXPECT_FLOAT_EQ(sent[1].position, s.entry(1).position);
}

TEST(UnoSplineSelect, DraggingOntoAnotherCurvePushesItAndDraggingBackRestoresIt)
{
    SelectRig rig;
    Select& s = *rig.select;
    const vec2 dot = s.dotCentre(1);
    ASSERT_TRUE(s.mouseDown(dot, 0));
    // Onto curve 2 at 66 from the left: it moves to 1 past, to the right.
    const float at66 = 60.0f + 300.0f * 0.665f;
    // x is 60 + 199.5 = 259.5, or 66.5 on the line, which is read as 66: exactly where curve 2
    // stands. Two curves may not share a position after a drag, so curve 2 gives way by one, to
    // 65.
    s.mouseDrag({at66, dot.y});
    EXPECT_FLOAT_EQ(s.entry(1).position, 66.0f);
    EXPECT_FLOAT_EQ(s.entry(2).position, 65.0f) << "placed on the side the drag came from";
    // One pixel right of the start is x 160, position 33 again. Curve 2 no longer has to give way
    // and returns to 66, so a push is not final while the button is held.
    s.mouseDrag({dot.x + 1, dot.y});
    EXPECT_FLOAT_EQ(s.entry(2).position, 66.0f);
    s.mouseUp({dot.x + 1, dot.y});
}

TEST(UnoSplineSelect, NudgingStopsAtTheEnds)
{
    // A plain key moves by 1 and Shift reduces the step to 0.02. The first two cases would reach
    // 100.5 and -0.5 and are held at 100 and 0.
    const struct
    {
        float start;
        std::int32_t key;
        std::uint32_t modifiers;
        float expected;
    } cases[] = {{99.5f, '+', 0, 100.0f},
                 {0.5f, '-', 0, 0.0f},
                 {50.0f, '+', AM_Modifier::Shift, 50.02f},
                 {50.0f, '-', 0, 49.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.start);
        SelectRig rig({0, 50, 100});
        Select& s = *rig.select;
        ASSERT_TRUE(s.mouseDown(s.dotCentre(1), 0));
        s.mouseUp(s.dotCentre(1));
        // Set after the press, while the dot is still at 50. At 99.5 it would be at x 358.5,
        // almost on the dot of curve 2 at x 360, and the press could pick the wrong one.
        s.entry(1).position = c.start;
        EXPECT_TRUE(s.handleKeyEvent(c.key, c.modifiers));
        EXPECT_FLOAT_EQ(s.entry(1).position, c.expected);
        // In the first two cases curve 1 ends exactly on a neighbour, which stays put: unlike a
        // drag, nudging does not push.
        EXPECT_FLOAT_EQ(s.entry(0).position, 0.0f) << "nothing pushed";
        EXPECT_FLOAT_EQ(s.entry(2).position, 100.0f);
    }
}

TEST(UnoSplineSelect, AddedCurvesAreMorphedBetweenTheirNeighboursOrCopied)
{
    // Slots 2 and 3 are free, and a new curve takes the first free one. Slot order is therefore
    // not position order: the curve added at 60 gets slot 2, while the one at 100 keeps slot 1.
    SelectRig rig({20, 100});
    Select& s = *rig.select;
    TestLogCapture log;
    // Curve 1 peaks at 0.2, curve 2 at 0.4: halfway between them the morph peaks at 0.3.
    s.addCurve(60.0f, Select::AddMode::Morphed);
    // The log counts slots from 0, while the parameter names count from 1. The weight is (60 - 20)
    // / (100 - 20) = 0.5, which gives 0.2 + 0.5 * 0.2 = 0.3.
    EXPECT_EQ(log.countContaining("between 0 and 1"), 1);
    EXPECT_EQ(s.activeCount(), 3);
    EXPECT_EQ(s.getSelected(), 2);
    EXPECT_FLOAT_EQ(s.entry(2).position, 60.0f);
    EXPECT_NEAR(rig.engineCurve("Curve3").valueAt(0.5f, true), 0.3f, 0.01f);
    // Left of every curve: a copy of the leftmost.
    s.addCurve(10.0f, Select::AddMode::Morphed);
    EXPECT_NEAR(rig.engineCurve("Curve4").valueAt(0.5f, true), 0.2f, 1e-5f);
    // Every slot is taken: nothing more is added.
    s.addCurve(30.0f, Select::AddMode::Empty);
    EXPECT_EQ(s.activeCount(), 4);
    const auto* sent = reinterpret_cast<const CurvePositionEntry*>(
        rig.vi.getParameterValueComplex(rig.vi.position("CURVES", "CurvePos"), false));
    // The curve added last is in slot 3, and both its active and its selected flag have reached
    // the interface.
    EXPECT_TRUE(sent[3].flags & CurvePositionEntry::kActive);
    EXPECT_TRUE(sent[3].flags & CurvePositionEntry::kSelected);
}

TEST(UnoSplineSelect, PreviewsAreFetchedSlotBySlotAndWrongBlocksAreRefused)
{
    SelectRig rig;
    Select& s = *rig.select;
    ASSERT_EQ(s.getCache().size(), 4u);
    for (const auto& line : s.getCache())
        EXPECT_GE(line.size(), 2u);
    // Curve 3 peaks at 0.6 in the middle of its preview line.
    float peak = 0.0f;
    for (const vec2& p : s.getCache()[2])
        peak = std::max(peak, p.y);
    EXPECT_NEAR(peak, 0.6f, 1e-4f);
    TestLogCapture log;
    // The qualified call runs the base class's version directly, bypassing an override in the
    // selector. It still returns true: the connection is made, and only the block's contents are
    // refused.
    EXPECT_TRUE(s.AM_ViewControl::connectParameterPort(0, rig.vi.parameter("CURVES", "ShortMD")));
    EXPECT_EQ(log.countContaining("is not an ModuleDescriptor"), 1);
    EXPECT_EQ(s.getDescriptor().curveCount, 4) << "the descriptor stays";
    // A copy, because the refused block is aimed at this same cache line and a reference would
    // show any change on both sides of the comparison.
    const std::vector<vec2> before = s.getCache()[static_cast<std::size_t>(s.getBoundSlot())];
    EXPECT_TRUE(s.AM_ViewControl::connectParameterPort(2, rig.vi.parameter("CURVES", "Short")));
    const std::vector<vec2>& after = s.getCache()[static_cast<std::size_t>(s.getBoundSlot())];
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i)
        EXPECT_TRUE(after[i].x == before[i].x && after[i].y == before[i].y) << i;
    // A positions block of 40 entries is read as the 32 the table holds.
    EXPECT_TRUE(s.connectParameterPort(1, rig.vi.parameter("CURVES", "CurvePos40")));
    // The count is cut to the table's size, and entry 31, the last that fits, still carries its
    // value from the block.
    EXPECT_EQ(s.getEntryCount(), 32);
    EXPECT_FLOAT_EQ(s.entry(31).position, 62.0f);
}

TEST(UnoSplineSelect, ADoubleClickOnAPreviewSetsTheMorph)
{
    SelectRig rig;
    Select& s = *rig.select;
    // The morph takes the position of the curve whose preview was clicked: slot 2 stands at 66.
    s.doubleClick(rig.previewCentre(2), 0);
    EXPECT_FLOAT_EQ(rig.vi.get("CURVES", "Morph"), 66.0f);
}

TEST(UnoSplineSelect, LegendLabelsAreWholeOrFractional)
{
    // Label i of n is 100 * i / n. Whole results carry no decimals, and the others show single
    // precision's digits, so 100 / 3 reads 33.333332.
    const std::vector<std::string> three = {"0", "33.333332", "66.666664", "100"};
    for (std::int32_t i = 0; i <= 3; ++i)
        EXPECT_EQ(Select::legendLabel(i, 3), three[static_cast<std::size_t>(i)]);
    EXPECT_EQ(Select::legendLabel(5, 10), "50");
}

TEST(UnoSplineSelect, EditModeShowsTheLinesEnds)
{
    // No curve stands at 0 or 100: the leftmost dot is at x 90, so it stays away from the pixel
    // sampled at x 60.
    SelectRig rig({10, 50, 90});
    Select& s = *rig.select;
    const auto pixelAt = [&](bool edit)
    {
        s.setEditMode(edit);
        AM_Context context;
        // Large enough for the selector's right and bottom edges at 410 and 130, since it draws at
        // its own offset of (10, 10). Each call uses a fresh, cleared context, so nothing from the
        // earlier drawing remains.
        context.resize(420, 140);
        context.clear();
        s.draw(context);
        // 10 pixels below the line's left end (x 60, y 30).
        return context.getPixels()[static_cast<std::size_t>(40 * context.getStride() + 60)];
    };
    // 0 is the cleared background, so nothing is drawn there outside edit mode.
    EXPECT_EQ(pixelAt(false), 0u);
    EXPECT_NE(pixelAt(true), 0u);
}
