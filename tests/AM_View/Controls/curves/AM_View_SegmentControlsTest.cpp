// The segment envelope editor (curves, ratchets, geometry, drags, the wheel, the magnifier,
// the shape switches, the block size it takes), the segment selector (masks, painting,
// layouts, fading, row switches) and the modulation graph view (cell layout, lanes,
// targets), and the three drawn from a fixture skin.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AM_View/control/AM_Modifiers.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/objects/AM_GuiObject.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "AM_View/Controls/AM_View_Controls.h"
#include "AM_View/Controls/modulation/AM_View_ModGraphView.h"
#include "AM_View/Controls/curves/AM_View_SegmentEnvelope.h"
#include "AM_View/Controls/buttons/AM_View_SegmentSelector.h"
#include "AM_View/SliderTestEngine.h"
#include "support/DrawingViewMan.h"
#include "support/GoldenPng.h"
#include "support/LogCapture.h"
#include "tests/AM_View/PlaceControl.h"

namespace
{
constexpr std::uint32_t kSegLayers = 0xFFFFFFFFu;

// A control with one port that records what a listener link writes to it.
class SegProbe : public AM_ViewControl
{
public:
    explicit SegProbe(AM_ViewMan* vm) : AM_ViewControl(vm, {0, 0, 10, 10})
    {
        declareResources(0, 1, kPorts, 0, nullptr, 0, nullptr, 0, nullptr, false);
    }
    std::int32_t setParameterValue(std::int32_t port, const void* value) override
    {
        if (value) written.push_back(*static_cast<const float*>(value));
        return AM_ViewControl::setParameterValue(port, value);
    }
    float last() const { return written.empty() ? -1.0f : written.back(); }
    std::vector<float> written;
    static inline const AM_ViewPortDefinition kPorts[] = {{0, "Value", 0, nullptr}};
};

struct SegRig
{
    SliderTestInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    SegRig() { vm.clearSetup(); }
    template <typename T>
    T* add(const AM_Rect& r)
    {
        auto* c = new T(&vm, r);
        return placeShown(vm.getSkinRoot(), c, kSegLayers);
    }
    SegProbe* probe()
    {
        auto* p = new SegProbe(&vm);
        vm.getSkinRoot()->addChildControl(p, kSegLayers, false);
        return p;
    }
    AM_SegmentEnvelopeData* engineEnvelope()
    {
        auto& block = vi.blocks[vi.position("SEGS", "Env")];
        return block.size() == sizeof(AM_SegmentEnvelopeData)
                   ? reinterpret_cast<AM_SegmentEnvelopeData*>(block.data())
                   : nullptr;
    }
};

std::vector<float> xs(const SplineArray& a)
{
    std::vector<float> out;
    for (const BezierSegment& s : a)
    {
        out.push_back(s.p0.x);
        out.push_back(s.p3.x);
    }
    return out;
}
} // namespace

// --- the segment envelope ------------------------------------------------------------------

TEST(SegmentEnvelope, ANewControlShowsEightSawsWithCurvesFromMinusOneToThreeQuarters)
{
    SegRig rig;
    auto* env = rig.add<AM_View_SegmentEnvelope>({0, 0, 256, 64});
    EXPECT_EQ(env->drawnSegments(), (std::vector<std::int32_t>{0, 4, 8, 12, 16, 20, 24, 28}));
    for (std::int32_t g = 0; g < 8; ++g)
    {
        const std::int32_t s = g * 4;
        EXPECT_EQ(env->data().shape[s], 0);
        EXPECT_FLOAT_EQ(env->data().curve[s], -1.0f + 0.25f * static_cast<float>(g));
        // Each saw spans its group of four steps of 8 pixels, from the top down.
        const AM_Rect r = env->segmentRect(s);
        EXPECT_FLOAT_EQ(r.x, 32.0f * static_cast<float>(g));
        EXPECT_FLOAT_EQ(r.width, 32.0f);
        const SplineArray path = env->segmentPath(s);
        ASSERT_EQ(path.size(), 1u);
        EXPECT_FLOAT_EQ(path[0].p0.y, 1.0f);  // the maximum at the top
        EXPECT_FLOAT_EQ(path[0].p3.y, 63.0f); // the minimum at the bottom
    }
}

TEST(SegmentEnvelope, CurvesOfTheThreeShapes)
{
    // A straight saw, and curve 1 pulling both control points to (1, Max).
    const SplineArray straight = AM_SegmentEnvelopeCurve::build(0, 0, 1, 0, 1);
    ASSERT_EQ(straight.size(), 1u);
    EXPECT_FLOAT_EQ(straight[0].p1.x, 0.25f);
    EXPECT_FLOAT_EQ(straight[0].p1.y, 0.75f);
    const SplineArray bowed = AM_SegmentEnvelopeCurve::build(0, 0, 1, 1, 1);
    EXPECT_FLOAT_EQ(bowed[0].p1.x, 1.0f);
    EXPECT_FLOAT_EQ(bowed[0].p2.y, 1.0f);
    // A square with curve -1 holds only the minimum, with curve 1 only the maximum.
    const SplineArray low = AM_SegmentEnvelopeCurve::build(1, 0.2f, 0.9f, -1, 1);
    ASSERT_EQ(low.size(), 1u);
    EXPECT_FLOAT_EQ(low[0].p0.y, 0.2f);
    const SplineArray high = AM_SegmentEnvelopeCurve::build(1, 0.2f, 0.9f, 1, 1);
    ASSERT_EQ(high.size(), 1u);
    EXPECT_FLOAT_EQ(high[0].p3.y, 0.9f);
    // A triangle with curve -1 is pointed: its inner control points sit on the peak's x.
    const SplineArray peak = AM_SegmentEnvelopeCurve::build(2, 0, 1, -1, 1);
    ASSERT_EQ(peak.size(), 2u);
    EXPECT_FLOAT_EQ(peak[0].p2.x, 0.5f);
    EXPECT_FLOAT_EQ(peak[0].p2.y, 0.0f);
}

TEST(SegmentEnvelope, RatchetsRepeatTheShapeWithGapsAndFades)
{
    // 1.5: the saw in the left half, a flat line at the minimum in the right half.
    const SplineArray half = AM_SegmentEnvelopeCurve::build(0, 0.1f, 0.9f, 0, 1.5f);
    EXPECT_EQ(xs(half), (std::vector<float>{0, 0.5f, 0.5f, 1}));
    EXPECT_FLOAT_EQ(half[1].p0.y, 0.1f);
    EXPECT_FLOAT_EQ(half[1].p3.y, 0.1f);
    // 2.5: shape, a flat third, shape.
    const SplineArray thirds = AM_SegmentEnvelopeCurve::build(0, 0.1f, 0.9f, 0, 2.5f);
    ASSERT_EQ(thirds.size(), 3u);
    EXPECT_NEAR(thirds[0].p3.x, 1.0f / 3, 1e-6);
    EXPECT_NEAR(thirds[1].p3.x, 2.0f / 3, 1e-6);
    EXPECT_FLOAT_EQ(thirds[1].p1.y, 0.1f);
    EXPECT_NEAR(thirds[2].p3.x, 1.0f, 1e-6);
    EXPECT_FLOAT_EQ(thirds[2].p0.y, 0.9f);
    // 4: four equal copies at full height.
    const SplineArray four = AM_SegmentEnvelopeCurve::build(0, 0, 1, 0, 4);
    ASSERT_EQ(four.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(four[i].p0.x, 0.25f * static_cast<float>(i), 1e-6);
        EXPECT_FLOAT_EQ(four[i].p0.y, 1.0f);
    }
    // 1.75: the second of two repeats pulled half way down to the minimum.
    const SplineArray faded = AM_SegmentEnvelopeCurve::build(0, 0, 1, 0, 1.75f);
    ASSERT_EQ(faded.size(), 2u);
    EXPECT_FLOAT_EQ(faded[1].p0.y, 0.5f);
    // 32 ratcheted segments never exceed the piece limit.
    EXPECT_LE(AM_SegmentEnvelopeCurve::build(2, 0, 1, 0.3f, 3.9f).size(), 32u);
}

TEST(SegmentEnvelope, ASegmentEndsAtItsGroupAndLevelDragsStepByTheHeight)
{
    SegRig rig;
    auto* env = rig.add<AM_View_SegmentEnvelope>({0, 0, 320, 300});
    env->connectParameterPort(0, rig.vi.parameter("SEGS", "Env"));
    // Step 4's segment stops at its group's end although the next active step is 9.
    env->data().active[8] = 0;
    env->data().active[9] = 1;
    EXPECT_FLOAT_EQ(env->segmentRect(4).width, 40.0f);
    EXPECT_EQ(env->segmentAt({45, 100}, false), 4);
    // The maximum handle of segment 0 sits top left; 300 pixels high a level moves by 1/200.
    env->mouseEnter({0, 0}, {5, 5});
    ASSERT_EQ(env->hitTest({5, 5}, 0), AM_View_SegmentEnvelope::kMaxHandle);
    const struct
    {
        float dy;
        float level;
    } cases[] = {{-1.5f, 0.995f}, {-3.0f, 0.99f}, {-150.0f, 0.5f}};
    for (const auto& c : cases)
    {
        env->data().maxLevel[0] = 1.0f;
        ASSERT_TRUE(env->playMouseDown({5, 5}, 0));
        env->playMouseUp({5, 5 - c.dy});
        EXPECT_FLOAT_EQ(env->data().maxLevel[0], c.level) << c.dy;
        ASSERT_NE(rig.engineEnvelope(), nullptr);
        EXPECT_FLOAT_EQ(rig.engineEnvelope()->maxLevel[0], c.level);
    }
}

TEST(SegmentEnvelope, TheShapeToolMovesOneShapePerTwentyPixels)
{
    SegRig rig;
    // Tall enough that the division by the height would need 100 pixels per shape.
    auto* env = rig.add<AM_View_SegmentEnvelope>({0, 0, 320, 300});
    env->mouseEnter({0, 0}, {20, 100});
    const AM_Rect tool = env->toolRect(0, AM_View_SegmentEnvelope::kShapeTool);
    const vec2 at{tool.x + 5, tool.y + 5};
    ASSERT_EQ(env->hitTest(at, 0), AM_View_SegmentEnvelope::kShapeTool);
    const struct
    {
        float up;
        std::int32_t shape;
    } cases[] = {{0, 0}, {9, 0}, {11, 1}, {29, 1}, {31, 2}, {200, 2}, {-30, 0}};
    for (const auto& c : cases)
    {
        env->data().shape[0] = 0;
        ASSERT_TRUE(env->playMouseDown(at, 0));
        env->playMouseUp({at.x, at.y - c.up});
        EXPECT_EQ(env->data().shape[0], c.shape) << c.up;
    }
}

TEST(SegmentEnvelope, TheWheelTurnsTheShapeInARingInMouseAll)
{
    SegRig rig;
    auto* env = rig.add<AM_View_SegmentEnvelope>({0, 0, 256, 64});
    env->connectParameterPort(0, rig.vi.parameter("SEGS", "Env"));
    env->usageProfile = AM_View_SegmentEnvelope::kMouseAll;
    env->mouseEnter({0, 0}, {10, 30});
    env->data().shape[0] = 2;
    env->mouseWheel(0, 1, 0, {10, 30}, false);
    EXPECT_EQ(env->data().shape[0], 0); // Triangle up to Saw
    env->mouseWheel(0, -1, 0, {10, 30}, false);
    EXPECT_EQ(env->data().shape[0], 2); // Saw down to Triangle
    ASSERT_NE(rig.engineEnvelope(), nullptr);
    EXPECT_EQ(rig.engineEnvelope()->shape[0], 2);
    // In the default profile the wheel changes nothing.
    env->usageProfile = AM_View_SegmentEnvelope::kHoverTools;
    env->mouseEnter({0, 0}, {10, 30});
    env->mouseWheel(0, 1, 0, {10, 30}, false);
    EXPECT_EQ(env->data().shape[0], 2);
}

TEST(SegmentEnvelope, TheMagnifierShowsTheGroupAndItsNeighbours)
{
    SegRig rig;
    auto* main = rig.add<AM_View_SegmentEnvelope>({0, 0, 256, 64});
    auto* zoom = rig.add<AM_View_SegmentEnvelope>({0, 100, 200, 64});
    for (std::int32_t i = 0; i < 32; ++i)
        main->data().active[i] = 1;
    AM_View_SegmentEnvelope::setMagnifyStep(zoom, main, 5);
    EXPECT_EQ(zoom->drawnSegments(), (std::vector<std::int32_t>{1, 5, 9}));
    // The group of step 5 fills the width between the two 40-pixel margins.
    EXPECT_FLOAT_EQ(zoom->segmentRect(4).x, 40.0f);
    EXPECT_FLOAT_EQ(zoom->segmentRect(7).x + zoom->segmentRect(7).width, 160.0f);
    AM_View_SegmentEnvelope::setMagnifyStep(zoom, main, 2);
    EXPECT_EQ(zoom->drawnSegments(), (std::vector<std::int32_t>{2, 6}));
    // The magnifier edits the main view's block.
    zoom->data().curve[2] = 0.5f;
    EXPECT_FLOAT_EQ(main->ownData().curve[2], 0.5f);
    // Ctrl-right in the main view selects the next active step and follows in the magnifier.
    main->selectedSegment = -1;
    for (std::int32_t i = 0; i < 32; ++i)
        main->data().active[i] = i % 4 == 0;
    EXPECT_TRUE(main->handleKeyEvent(AM_KeyCode::Right, AM_Modifier::Control));
    EXPECT_EQ(main->selectedSegment, 0);
    EXPECT_EQ(zoom->magnifyStep, 0);
    main->selectedSegment = 28;
    EXPECT_TRUE(main->handleKeyEvent(AM_KeyCode::Right, AM_Modifier::Control));
    EXPECT_EQ(main->selectedSegment, 28);
    // The main view goes: the magnifier returns to its own block.
    main->unlink();
    delete main;
    EXPECT_EQ(zoom->getMagnifierSource(), nullptr);
    EXPECT_EQ(&zoom->data(), &zoom->ownData());
    EXPECT_TRUE(zoom->drawnSegments().size() == 8u);
}

TEST(SegmentEnvelope, LevelDragsFollowTheMouseAndDoubleClicksSwapOrFlatten)
{
    SegRig rig;
    auto* env = rig.add<AM_View_SegmentEnvelope>({0, 0, 256, 64});
    env->usageProfile = AM_View_SegmentEnvelope::kLevelSelect;
    env->mouseEnter({0, 0}, {2, 2});
    // A maximum handle dragged sideways down to half height sets every segment passed.
    ASSERT_TRUE(env->playMouseDown({2, 2}, 0));
    for (float x : {10.0f, 40.0f, 72.0f, 104.0f})
        env->playMouseDrag({x, 34});
    env->playMouseUp({104, 34});
    for (std::int32_t s : {0, 4, 8, 12})
        EXPECT_FLOAT_EQ(env->data().maxLevel[s], 0.5f) << s;
    EXPECT_FLOAT_EQ(env->data().maxLevel[16], 1.0f);
    // A double click in the main view swaps the levels of the segment.
    env->playDoubleClick({70, 30}, 0);
    EXPECT_FLOAT_EQ(env->data().minLevel[8], 0.5f);
    EXPECT_FLOAT_EQ(env->data().maxLevel[8], 0.0f);
    // In a magnifier it flattens the curve; a press on another segment selects it there.
    auto* zoom = rig.add<AM_View_SegmentEnvelope>({0, 100, 200, 64});
    AM_View_SegmentEnvelope::setMagnifyStep(zoom, env, 8);
    const AM_Rect r = zoom->segmentRect(8);
    zoom->playDoubleClick({r.x + 10, r.y + 30}, 0);
    EXPECT_FLOAT_EQ(env->ownData().curve[8], 0.0f);
    const AM_Rect next = zoom->segmentRect(12);
    EXPECT_FALSE(zoom->playMouseDown({next.x + 2, next.y + 30}, 0));
    EXPECT_EQ(zoom->magnifyStep, 12);
    EXPECT_EQ(env->selectedSegment, 12);
}

TEST(SegmentEnvelope, ARightClickInMouseAndMenuPicksTheShapeFromAMenu)
{
    SegRig rig;
    auto* env = rig.add<AM_View_SegmentEnvelope>({0, 0, 256, 64});
    env->usageProfile = AM_View_SegmentEnvelope::kMouseMenu;
    env->mouseEnter({0, 0}, {40, 30});
    env->data().shape[4] = 1;
    env->playMouseDown({40, 30}, AM_Modifier::Secondary);
    ASSERT_TRUE(rig.vm.isMenuOpen());
    std::vector<std::string> texts;
    std::int32_t triangle = 0;
    for (std::int32_t i = 1; i <= rig.vm.getMenuItemCount(); ++i)
        if (const AM_MenuEntry* e = rig.vm.getMenuEntry(i); e && e->text)
        {
            texts.push_back(e->text);
            if (std::string(e->text) == "Triangle") triangle = i;
        }
    EXPECT_EQ(texts, (std::vector<std::string>{"Saw", "Square", "Triangle"}));
    EXPECT_EQ(rig.vm.getMenuEntry(2)->id, 0x20005);
    rig.vm.finishPopupMenu(triangle);
    EXPECT_EQ(env->data().shape[4], 2);
}

TEST(SegmentEnvelope, TheShapeSwitchesActAsRadioButtons)
{
    SegRig rig;
    TestLogCapture log;
    auto* env = rig.add<AM_View_SegmentEnvelope>({0, 0, 256, 64});
    SegProbe* saw = rig.probe();
    SegProbe* square = rig.probe();
    SegProbe* triangle = rig.probe();
    env->setListenerPort(0, saw->getPort(0));
    env->setListenerPort(1, square->getPort(0));
    env->setListenerPort(2, triangle->getPort(0));
    // No selection: all read 0, and switching one on logs and switches it off again.
    env->updateShapePorts();
    EXPECT_EQ(saw->last(), 0.0f);
    const float on = 1.0f;
    env->listenerPortChanged(1, &on);
    EXPECT_EQ(square->last(), 0.0f);
    EXPECT_EQ(
        TestLogCapture::countEqual("AM_View_SegmentEnvelope::listenerValueChanged but selectedSegment is -1"),
        1);
    // With segment 4 selected the square switch makes it a square and the others go off.
    env->selectedSegment = 4;
    env->listenerPortChanged(1, &on);
    EXPECT_EQ(env->data().shape[4], 1);
    EXPECT_EQ(saw->last(), 0.0f);
    EXPECT_EQ(square->last(), 1.0f);
    EXPECT_EQ(triangle->last(), 0.0f);
}

TEST(SegmentEnvelope, OnlyABlockOfTheEnvelopesSizeIsTaken)
{
    SegRig rig;
    TestLogCapture log;
    auto* env = rig.add<AM_View_SegmentEnvelope>({0, 0, 256, 64});
    // A 512-byte block: copying 904 bytes out of it would read past its end.
    std::vector<std::uint8_t> shortBlock(512, 0x7F);
    ASSERT_TRUE(env->connectParameterPort(0, rig.vi.parameter("SEGS", "EnvShort")));
    env->setParameterValue(0, shortBlock.data());
    EXPECT_EQ(env->data().shape[0], 0);
    EXPECT_FLOAT_EQ(env->data().maxLevel[31], 1.0f);
    EXPECT_EQ(TestLogCapture::countEqual("AM_View_SegmentEnvelope: SegmentEnvelope " +
                                         std::to_string(env->getObjectId()) +
                                         " takes a block of 904 bytes, not 512"),
              1);
    // The envelope's own size is taken whole.
    AM_SegmentEnvelopeData block{};
    block.reset();
    block.shape[8] = 2;
    block.ratchet[8] = 2.5f;
    ASSERT_TRUE(env->connectParameterPort(0, rig.vi.parameter("SEGS", "Env")));
    env->setParameterValue(0, &block);
    EXPECT_EQ(env->data().shape[8], 2);
    EXPECT_FLOAT_EQ(env->data().ratchet[8], 2.5f);
}

// --- the segment selector ------------------------------------------------------------------

TEST(SegmentSelector, MasksTurnCellsOnAndPaintingSendsTheRow)
{
    SegRig rig;
    auto* sel = rig.add<AM_View_SegmentSelector>({0, 0, 256, 64});
    sel->layout = AM_View_SegmentSelector::kLayoutRows;
    ASSERT_TRUE(sel->connectParameterPort(0, rig.vi.parameter("SEGS", "SelA")));
    const float mask = 165, fraction = 2.6f;
    sel->setParameterValue(0, &mask);
    EXPECT_EQ(std::vector<std::int32_t>(sel->cells[0], sel->cells[0] + 8),
              (std::vector<std::int32_t>{1, 0, 1, 0, 0, 1, 0, 1}));
    sel->setParameterValue(0, &fraction);
    EXPECT_EQ(std::vector<std::int32_t>(sel->cells[0], sel->cells[0] + 8),
              (std::vector<std::int32_t>{1, 1, 0, 0, 0, 0, 0, 0}));
    // From an off cell (column 2) across four cells: all four on, one send per change.
    const std::int32_t before = rig.vi.sent;
    sel->playMouseDown({2 * 32 + 4, 4}, 0);
    for (std::int32_t c = 3; c <= 5; ++c)
        sel->playMouseDrag({static_cast<float>(c * 32 + 4), 4});
    sel->playMouseUp({5 * 32 + 4, 4});
    EXPECT_EQ(rig.vi.get("SEGS", "SelA"), 1 + 2 + 4 + 8 + 16 + 32);
    EXPECT_EQ(rig.vi.sent - before, 4);
    // With row B selected alone, a click in row D edits row B.
    sel->allRows = false;
    sel->selectedRow = 1;
    sel->playMouseDown({3 * 32 + 4, 3 * 16 + 4}, 0);
    sel->playMouseUp({3 * 32 + 4, 3 * 16 + 4});
    EXPECT_EQ(sel->cells[1][3], 1);
    EXPECT_EQ(sel->cells[3][3], 0);
}

TEST(SegmentSelector, TheTwoByTwoLayoutInterleavesRows)
{
    SegRig rig;
    auto* sel = rig.add<AM_View_SegmentSelector>({0, 0, 256, 64});
    const AM_Rect a1 = sel->cellRect(1, 0, false), b1 = sel->cellRect(1, 1, false);
    EXPECT_FLOAT_EQ(a1.x, 32.0f);
    EXPECT_FLOAT_EQ(b1.x, 48.0f);
    EXPECT_FLOAT_EQ(a1.y, 0.0f);
    EXPECT_FLOAT_EQ(b1.y, 0.0f);
    EXPECT_FLOAT_EQ(sel->cellRect(1, 2, false).y, 32.0f);
}

TEST(SegmentSelector, CellsFadeInTicksAndMetersLightTheirColumn)
{
    SegRig rig;
    auto* sel = rig.add<AM_View_SegmentSelector>({0, 0, 256, 64});
    ASSERT_TRUE(sel->connectParameterPort(0, rig.vi.parameter("SEGS", "SelA")));
    const float one = 1, none = 0;
    sel->setParameterValue(0, &one);
    sel->timerTick();
    EXPECT_FLOAT_EQ(sel->brightness(0, 0), 0.7f); // switched on: at once
    sel->setParameterValue(0, &none);
    std::int32_t ticks = 0;
    while (sel->brightness(0, 0) > 0.1f + 1e-6f && ticks < 20)
    {
        sel->timerTick();
        ++ticks;
    }
    EXPECT_EQ(ticks, 6);
    EXPECT_FLOAT_EQ(sel->brightness(0, 0), 0.1f);
    // A meter of 3 lights column 3 at full brightness; one outside 0..7 lights none.
    ASSERT_TRUE(sel->connectParameterPort(4, rig.vi.parameter("SEGS", "MetA")));
    rig.vi.set("SEGS", "MetA", 3);
    sel->timerTick();
    EXPECT_FLOAT_EQ(sel->brightness(0, 3), 1.0f);
    rig.vi.set("SEGS", "MetA", -1);
    for (std::int32_t i = 0; i < 10; ++i)
        sel->timerTick();
    for (std::int32_t c = 0; c < 8; ++c)
        EXPECT_LT(sel->brightness(0, c), 1.0f);
}

TEST(SegmentSelector, TheRowSwitchesActAsRadioButtonsWithAllRows)
{
    SegRig rig;
    auto* sel = rig.add<AM_View_SegmentSelector>({0, 0, 256, 64});
    SegProbe* rows[4];
    for (std::int32_t r = 0; r < 4; ++r)
    {
        rows[r] = rig.probe();
        sel->setListenerPort(r, rows[r]->getPort(0));
    }
    const auto shown = [&]
    {
        std::vector<float> v;
        for (SegProbe* p : rows)
            v.push_back(p->last());
        return v;
    };
    const float off = 0;
    // All rows on, row A selected: "Row 2" off selects row B alone.
    sel->listenerPortChanged(1, &off);
    EXPECT_FALSE(sel->allRows);
    EXPECT_EQ(sel->selectedRow, 1);
    EXPECT_EQ(shown(), (std::vector<float>{0, 1, 0, 0}));
    // Switching the selected row off turns every row on and selects none.
    sel->listenerPortChanged(1, &off);
    EXPECT_TRUE(sel->allRows);
    EXPECT_EQ(sel->selectedRow, -1);
    EXPECT_EQ(shown(), (std::vector<float>{1, 1, 1, 1}));
    // Switching another row on selects it alone.
    const float on = 1;
    sel->listenerPortChanged(3, &on);
    EXPECT_EQ(shown(), (std::vector<float>{0, 0, 0, 1}));
}

TEST(SegmentSelector, DigitKeysToggleTheSelectedRowAndLettersSelectARow)
{
    SegRig rig;
    auto* sel = rig.add<AM_View_SegmentSelector>({0, 0, 256, 64});
    ASSERT_TRUE(sel->connectParameterPort(2, rig.vi.parameter("SEGS", "SelC")));
    EXPECT_TRUE(sel->handleKeyEvent('c', 0));
    EXPECT_EQ(sel->selectedRow, 2);
    EXPECT_TRUE(sel->allRows); // the switches are left as they are
    sel->handleKeyEvent('4', 0);
    sel->handleKeyEvent('8', 0);
    EXPECT_EQ(rig.vi.get("SEGS", "SelC"), 8 + 128);
    sel->handleKeyEvent('4', 0);
    EXPECT_EQ(rig.vi.get("SEGS", "SelC"), 128);
    // No row selected: the digits edit row A.
    sel->selectedRow = -1;
    sel->handleKeyEvent('1', 0);
    EXPECT_EQ(sel->selectedRow, 0);
    EXPECT_EQ(sel->cells[0][0], 1);
}

// --- the modulation graph ------------------------------------------------------------------

namespace
{
ModGraphRecord graphOf(std::int32_t count, const std::vector<std::pair<std::int32_t, std::int32_t>>& links)
{
    ModGraphRecord g{};
    g.count = count;
    for (std::int32_t i = 0; i < count; ++i)
    {
        std::snprintf(g.entries[i].text, sizeof g.entries[i].text, "Cell %d", i);
        g.entries[i].id = i;
    }
    for (const auto& [from, to] : links)
        g.entries[from].targets |= std::uint64_t{1} << to;
    return g;
}

void loadGraph(SegRig& rig, AM_View_ModGraphView& view, const ModGraphRecord& g)
{
    auto& block = rig.vi.blocks[rig.vi.position("SEGS", "Graph")];
    block.assign(reinterpret_cast<const std::uint8_t*>(&g),
                 reinterpret_cast<const std::uint8_t*>(&g) + sizeof g);
    view.timerTick();
}
} // namespace

TEST(ModGraphView, CellsAreCentredAndTargetsFollowTheIds)
{
    SegRig rig;
    auto* view = rig.add<AM_View_ModGraphView>({0, 0, 200, 100});
    ASSERT_TRUE(view->connectParameterPort(0, rig.vi.parameter("SEGS", "Graph")));
    loadGraph(rig, *view, graphOf(3, {}));
    EXPECT_FLOAT_EQ(view->cellRect(0).y, 10.0f);
    EXPECT_FLOAT_EQ(view->cellRect(1).y, 40.0f);
    EXPECT_FLOAT_EQ(view->cellRect(2).y, 70.0f);
    EXPECT_FLOAT_EQ(view->cellRect(0).x, 40.0f);
    auto* small = rig.add<AM_View_ModGraphView>({0, 0, 200, 64});
    ASSERT_TRUE(small->connectParameterPort(0, rig.vi.parameter("SEGS", "Graph")));
    small->timerTick();
    EXPECT_FLOAT_EQ(small->cellRect(0).y, -8.0f);
    EXPECT_FLOAT_EQ(small->cellRect(2).y, 52.0f);
    // Identifier 40 carried by cell 1; a bit no cell carries is ignored.
    ModGraphRecord g = graphOf(3, {});
    g.entries[1].id = 40;
    g.entries[0].targets = (std::uint64_t{1} << 40) | (std::uint64_t{1} << 2) | (std::uint64_t{1} << 50);
    loadGraph(rig, *view, g);
    EXPECT_EQ(view->targetsOf(0), (std::vector<std::int32_t>{2, 1}));
    // Hovering finds the cell under the point.
    view->mouseEnter({0, 0}, {100, 45});
    EXPECT_EQ(view->hoveredCell, 1);
}

TEST(ModGraphView, SpansTakeTheFirstFreeLane)
{
    ModGraphLanes down;
    EXPECT_EQ(down.allocate(0, 2), 0);
    EXPECT_EQ(down.allocate(1, 3), 1); // position 1 is taken in lane 0
    EXPECT_EQ(down.allocate(2, 4), 0);
    ModGraphLanes up;
    EXPECT_EQ(up.allocate(3, 0), 0);
    ModGraphLanes full;
    for (std::int32_t i = 0; i < ModGraphLanes::kLanes; ++i)
        EXPECT_EQ(full.allocate(0, 5), i);
    EXPECT_EQ(full.allocate(0, 5), ModGraphLanes::kFull);
}

TEST(ModGraphView, ABlockOfAnotherSizeIsNotRead)
{
    SegRig rig;
    TestLogCapture log;
    auto* view = rig.add<AM_View_ModGraphView>({0, 0, 200, 100});
    ASSERT_TRUE(view->connectParameterPort(0, rig.vi.parameter("SEGS", "EnvShort")));
    rig.vi.blocks[rig.vi.position("SEGS", "EnvShort")].assign(512, 0x01);
    view->timerTick();
    EXPECT_EQ(view->cellCount(), 0);
}

// --- the fixture skin ----------------------------------------------------------------------

TEST(SegmentControlsFixtureSkin, TheThreeDrawTheirGolden)
{
    AM_View_Controls::provideControlClasses();
    AM_View_ControlsRegistrar::provideControlClass(&AM_View_Pane::typeRecord, sizeof(AM_View_Pane));
    SliderTestInterface vi;
    AM_SegmentEnvelopeData env{};
    env.reset();
    env.shape[4] = 1;
    env.shape[8] = 2;
    env.ratchet[12] = 2.5f;
    env.ratchet[16] = 4.0f;
    env.active[22] = 1;
    env.minLevel[24] = 0.3f;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&env);
    vi.blocks[vi.position("SEGS", "Env")].assign(bytes, bytes + sizeof env);
    vi.set("SEGS", "SelA", 165);
    vi.set("SEGS", "SelB", 3);
    vi.set("SEGS", "MetA", 4);
    ModGraphRecord g = graphOf(4, {{0, 2}, {0, 3}, {1, 3}, {3, 1}});
    const auto* gb = reinterpret_cast<const std::uint8_t*>(&g);
    vi.blocks[vi.position("SEGS", "Graph")].assign(gb, gb + sizeof g);
    std::ifstream in(std::string(SARVO_TEST_DATA) + "/view/skins/SegmentControlsSkin.txt", std::ios::binary);
    const std::string skin((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(skin.empty());
    AM_Context offscreen;
    DrawingViewMan vm(&vi, offscreen);
    vm.parseSetupLine(skin.c_str(), static_cast<std::int32_t>(skin.size()), false);
    vi.resendAllParameters();
    AM_ViewControl* root = vm.getRootControl();
    auto* main = dynamic_cast<AM_View_SegmentEnvelope*>(findGuiObjectByName(root, "Seg Env"));
    auto* zoom = dynamic_cast<AM_View_SegmentEnvelope*>(findGuiObjectByName(root, "Seg Zoom"));
    auto* sel = dynamic_cast<AM_View_SegmentSelector*>(findGuiObjectByName(root, "Seg Select"));
    auto* graph = dynamic_cast<AM_View_ModGraphView*>(findGuiObjectByName(root, "Seg Graph"));
    ASSERT_TRUE(main && zoom && sel && graph);
    EXPECT_EQ(main->getMagnifier(), zoom);
    main->selectedSegment = 12;
    AM_View_SegmentEnvelope::setMagnifyStep(zoom, main, 12);
    for (std::int32_t i = 0; i < 8; ++i)
    {
        sel->timerTick();
        graph->timerTick();
    }
    EXPECT_EQ(graph->cellCount(), 4);
    offscreen.resize(300, 200);
    offscreen.setScale(1.0f, 300, 200);
    offscreen.clear();
    vm.drawAll();
    EXPECT_TRUE(
        GoldenPng::matches("segment_controls_fixture",
                           GoldenPng::fromBuffer(offscreen.getPixels(), 300, 200, offscreen.getStride()), 2));
    // The skin written back names the magnifier.
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    main->outputControl(out);
    std::fclose(out);
    EXPECT_NE(std::string(text, size).find("name='magnifier' id='0' value='Seg Zoom'"), std::string::npos);
    std::free(text);
}
