// The knob and the rotary switch as a user meets them through the control base's mouse
// and wheel entry points: drags and their steps, clamping, folding, wheel notches, double
// clicks; the modulation ring; the context menus (modulation, bake, MIDI CC, flush); the
// skin properties; the switch's steps over restricted value sets.

#include "AM_View/Controls/values/AM_View_Knob.h"
#include "AM_View/control/AM_Modifiers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/control/AM_InfoLine.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/modulation/AM_ModMatrixModel.h"
#include "AM_View/graphics/AM_Shapes.h"
#include "AM_View/objects/AM_UndoObject.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/text/AM_View_Label.h"
#include "AM_View/Controls/values/AM_View_KnobInt.h"
#include "AM_View/SliderTestEngine.h"
#include "support/GoldenPng.h"
#include "support/LogCapture.h"
#include "support/PreferenceOverride.h"
#include "tests/AM_View/MenuActions.h"
#include "tests/AM_View/PlaceControl.h"

namespace
{
// With each of the 32 bits set, a control placed by the rig belongs to every layer, so the layer
// choice cannot hide it from a test.
constexpr std::uint32_t kKnobAllLayers = 0xFFFFFFFFu;
// The product's modulation menu names this source "LFO 1".
constexpr std::int32_t kKnobLfo1 = 15;

// Records how the platform is asked to hide and show the pointer.
struct KnobRigViewMan : AM_ViewMan
{
    using AM_ViewMan::AM_ViewMan;
    // Records without calling the base class, so a test run leaves the real pointer alone. The
    // list grows in call order; a press and its release give {2, 0}. A test that checks a second
    // gesture clears the list first.
    void setCursorHidden(std::int32_t mode, AM_ViewControl*) override { cursorModes.push_back(mode); }
    std::vector<std::int32_t> cursorModes;
};

struct KnobRig
{
    SliderTestInterface vi;
    KnobRigViewMan vm{&vi, nullptr};

    // Runs before a test can place anything, because place() puts its controls under the skin root
    // of this same view manager.
    KnobRig() { vm.clearSetup(); }

    template <class T>
    T* place(T* control)
    {
        return placeShown(vm.getSkinRoot(), control, kKnobAllLayers);
    }
    // Connects port 0 first, which gives the knob the parameter's range, and then hands it the
    // current engine value. That hand-over happens once. A test that later changes the engine with
    // vi.set and needs the knob to follow calls setParameterValue as well. The default square runs
    // from 10 to 58 on both axes, which puts its centre at (34, 34).
    AM_View_Knob* knob(const char* module, const char* name, AM_Rect bounds = {10, 10, 48, 48})
    {
        auto* k = place(new AM_View_Knob(&vm, bounds));
        k->connectParameterPort(0, vi.parameter(module, name));
        const float v = vi.get(module, name);
        k->setParameterValue(0, &v);
        return k;
    }
    // Same order of connection and value as knob(). The square starts at x = 100, clear of the
    // default knob, and its centre is (114, 24), the point the switch tests press.
    AM_View_KnobInt* rotary(const char* module, const char* name)
    {
        auto* k = place(new AM_View_KnobInt(&vm, {100, 10, 28, 28}));
        k->connectParameterPort(0, vi.parameter(module, name));
        const float v = vi.get(module, name);
        k->setParameterValue(0, &v);
        return k;
    }
    // Sends a whole gesture straight to the control, without the view manager's hit test. The
    // points are absolute positions, not distances. Modifiers go in with the press alone, so a
    // Shift given there has to hold for the moves that follow. An empty list makes a click: the
    // release lands where the press was.
    static void drag(AM_ViewControl& c, vec2 from, std::vector<vec2> to, std::uint32_t modifiers = 0)
    {
        c.mouseDown(from, modifiers);
        for (const vec2& p : to)
            c.mouseDrag(p);
        c.mouseUp(to.empty() ? from : to.back());
    }
    // The begin and end calls frame the wheel event as one gesture, which is what lets a test
    // count one undo step per notch. The zero after dy is the modifier argument; a fine notch
    // passes Shift there.
    static void notch(AM_ViewControl& c, std::int32_t dy, vec2 at)
    {
        c.beginWheelGesture();
        c.mouseWheel(0, dy, 0, at, false);
        c.endWheelGesture();
    }
    std::int32_t steps() { return vm.getUndoHistory().stepCount(); }
};

// Centre of the default square in knob(): 10 + 48 / 2 = 34 on both axes. Drags that start here are
// measured from y = 34, so an end at y = -6 is 40 pixels up.
const vec2 kKnobCentre{34, 34};
} // namespace

// --- drags, wheel and double clicks ---------------------------------------------------------

TEST(KnobDrag, FortyPixelsUpAddTwentyInOneHostGestureAndOneUndoStepShiftFourTenths)
{
    KnobRig rig;
    AM_View_Knob* k = rig.knob("KNOB", "Amount");
    const std::int32_t id = rig.vi.position("KNOB", "Amount");
    // Half a unit a pixel for the range 0 to 100: 40 pixels up from 50 give 70. The stop at y = 24
    // makes two moves of one drag, so a gesture or undo step opened per move would show up in the
    // counts below.
    KnobRig::drag(*k, kKnobCentre, {{34, 24}, {34, -6}});
    EXPECT_FLOAT_EQ(rig.vi.get("KNOB", "Amount"), 70.0f);
    EXPECT_EQ(rig.vi.gestures, (std::vector<std::pair<std::int32_t, bool>>{{id, true}, {id, false}}));
    EXPECT_EQ(rig.steps(), 1);
    // Undo has to reach both sides, the engine's value and the knob's own copy. It also puts the
    // value back to 50 for the Shift drag that follows.
    rig.vm.undo();
    EXPECT_FLOAT_EQ(rig.vi.get("KNOB", "Amount"), 50.0f);
    EXPECT_FLOAT_EQ(k->value, 50.0f);

    // Shift lowers the rate to a hundredth of a unit a pixel, so the same 40 pixels add 0.4.
    KnobRig::drag(*k, kKnobCentre, {{34, -6}}, AM_Modifier::Shift);
    EXPECT_NEAR(rig.vi.get("KNOB", "Amount"), 50.4f, 1e-4f);
}

TEST(KnobDrag, PastTheMaximumAndBackTheValueFallsOnTheFirstPixel)
{
    KnobRig rig;
    AM_View_Knob* k = rig.knob("KNOB", "Amount");
    // Pixel by pixel, as the pointer moves: 100 pixels up reach the maximum at 100, 50
    // more push past it.
    k->mouseDown(kKnobCentre, 0);
    // The loop covers y = 33 down to -116, which is 150 moves of one pixel. The first 100 carry
    // the value from 50 to 100; the other 50 must not be stored up.
    for (float y = 33; y >= -116; --y)
        k->mouseDrag({34, y});
    EXPECT_FLOAT_EQ(rig.vi.get("KNOB", "Amount"), 100.0f);
    EXPECT_EQ(k->drag.heldEnd, 1);
    // One pixel back takes off half a unit at once. If the 50 surplus pixels had been kept, the
    // value would stay at 100 until they were used up.
    k->mouseDrag({34, -115});
    EXPECT_FLOAT_EQ(rig.vi.get("KNOB", "Amount"), 99.5f);
    // Starts at -114 because -115 has already been sent. Counted from y = -116, 200 pixels down
    // bring 100 to 0 at y = 84, and the 150 further pixels to y = 234 test the lower end the way
    // the upper one was tested.
    for (float y = -114; y <= 234; ++y)
        k->mouseDrag({34, y});
    EXPECT_FLOAT_EQ(rig.vi.get("KNOB", "Amount"), 0.0f);
    EXPECT_EQ(k->drag.heldEnd, -1);
    k->mouseDrag({34, 233});
    EXPECT_FLOAT_EQ(rig.vi.get("KNOB", "Amount"), 0.5f);
    k->mouseUp({34, 233});
}

TEST(KnobWheel, ANotchAddsOneInOneStepAndHoverShowsTheDisplayText)
{
    KnobRig rig;
    AM_View_Knob* k = rig.knob("KNOB", "Amount");
    KnobRig::notch(*k, 1, kKnobCentre);
    EXPECT_FLOAT_EQ(rig.vi.get("KNOB", "Amount"), 51.0f);
    EXPECT_EQ(rig.steps(), 1);
    // (200, 200) lies well outside the square that ends at 58. The event is handed directly to the
    // knob, so it is the knob itself that has to turn it away.
    KnobRig::notch(*k, -1, {200, 200});
    EXPECT_FLOAT_EQ(rig.vi.get("KNOB", "Amount"), 51.0f) << "outside the knob square";
    EXPECT_TRUE(k->mouseEnter(kKnobCentre, kKnobCentre));
    EXPECT_STREQ(rig.vm.getInfoLine(0)->valueText, "51.0");
}

TEST(KnobWheel, AFineNotchMovesAHundredthEvenOnAWideRangeAndStopsAtTheEnds)
{
    KnobRig rig;
    // The same frame as KnobRig::notch, with Shift in the modifier argument and the point fixed at
    // the knob's centre.
    const auto fineNotch = [](AM_ViewControl& c, std::int32_t dy)
    {
        c.beginWheelGesture();
        c.mouseWheel(0, dy, AM_Modifier::Shift, kKnobCentre, false);
        c.endWheelGesture();
    };
    AM_View_Knob* k = rig.knob("KNOB", "Amount");
    fineNotch(*k, 1);
    EXPECT_FLOAT_EQ(rig.vi.get("KNOB", "Amount"), 50.0f + 0.01f);
    // Engine and knob are both set back to 50, so the downward notch is measured from the exact
    // middle and not from 50.01.
    rig.vi.set("KNOB", "Amount", 50);
    const float middle = 50;
    k->setParameterValue(0, &middle);
    fineNotch(*k, -1);
    EXPECT_FLOAT_EQ(k->value, 50.0f - 0.01f);
    rig.vi.set("KNOB", "Amount", 100);
    const float top = 100;
    k->setParameterValue(0, &top);
    fineNotch(*k, 1);
    EXPECT_FLOAT_EQ(k->value, 100.0f) << "held at the maximum";

    // A wide range's fine drag moves a unit a pixel; its fine notch still a hundredth.
    AM_View_Knob* wide = rig.knob("KNOB", "Huge");
    // From y = 34 to 27 is 7 pixels, and at one unit a pixel the value goes from 0 to 7. The notch
    // after it adds 0.01, which shows that the wheel's fine step does not follow the drag's fine
    // step.
    KnobRig::drag(*wide, kKnobCentre, {{34, 27}}, AM_Modifier::Shift);
    EXPECT_FLOAT_EQ(wide->value, 7.0f);
    fineNotch(*wide, 1);
    EXPECT_FLOAT_EQ(wide->value, 7.0f + 0.01f);
}

TEST(KnobCursor, APressHidesThePointerUntilTheReleaseUnlessThePreferenceSaysNo)
{
    KnobRig rig;
    AM_View_Knob* k = rig.knob("KNOB", "Amount");
    // This test sends its events through the view manager, which has to find the knob under the
    // point, where KnobRig::drag would call the knob directly.
    rig.vm.handleMouseDown(kKnobCentre, 0);
    EXPECT_EQ(rig.vm.cursorModes, std::vector<std::int32_t>{2})
        << "hidden at the press, back to it at the end";
    // Ten pixels at half a unit each: 50 becomes 55. Hiding the pointer must not disturb the drag,
    // and the moves in between add no further cursor call.
    rig.vm.handleMouseDrag({34, 24});
    rig.vm.handleMouseUp({34, 24});
    EXPECT_FLOAT_EQ(rig.vi.get("KNOB", "Amount"), 55.0f);
    EXPECT_EQ(rig.vm.cursorModes, (std::vector<std::int32_t>{2, 0}));

    // Emptied so the checks below see just the calls made from here on.
    rig.vm.cursorModes.clear();
    KnobRig::notch(*k, 1, kKnobCentre);
    EXPECT_TRUE(rig.vm.cursorModes.empty()) << "a wheel notch's synthetic press";

    // A named object, so it lives to the end of the test and covers both the press and the release
    // below. An unnamed temporary would be gone before the press.
    const PreferenceOverride shown(rig.vm, "All", "Hide Mouse On Drag", "NO", "YES");
    rig.vm.handleMouseDown(kKnobCentre, 0);
    rig.vm.handleMouseUp(kKnobCentre);
    EXPECT_TRUE(rig.vm.cursorModes.empty());
}

TEST(KnobTouchSelect, APressMakesTheModuleTheMenuShowsCurrentUnlessSwitchedOff)
{
    KnobRig rig;
    // The position in this list is the parameter value: 0 is Saw, 1 is none, 2 is Triangle. It is
    // filled in before the Menu port is connected to Shape.
    rig.vi.valueTexts[rig.vi.position("KNOB", "Shape")] = {"Saw", "none", "Triangle"};
    AM_View_Knob* k = rig.knob("KNOB", "Amount");
    // An empty list of points makes a plain click, so the selection tested here comes from the
    // press and not from a change of value.
    KnobRig::drag(*k, kKnobCentre, {});
    EXPECT_EQ(rig.vm.getHighlightedModSource(), "") << "no Menu parameter, nothing to select";
    k->connectParameterPort(AM_View_Knob::kPortMenu, rig.vi.parameter("KNOB", "Shape"));
    const float triangle = 2.0f, saw = 0.0f;
    k->setParameterValue(AM_View_Knob::kPortMenu, &triangle);
    KnobRig::drag(*k, kKnobCentre, {});
    EXPECT_EQ(rig.vm.getHighlightedModSource(), "Triangle");
    // The Menu value is moved to Saw as well. If the press still selected, the highlighted name
    // would become Saw; with Triangle left unchanged, a selection that wrongly took place would go
    // unnoticed.
    k->touchSelect = false;
    k->setParameterValue(AM_View_Knob::kPortMenu, &saw);
    KnobRig::drag(*k, kKnobCentre, {});
    EXPECT_EQ(rig.vm.getHighlightedModSource(), "Triangle");
}

TEST(KnobDrag, TheDragStepFollowsTheRange)
{
    const struct
    {
        // The neighbours 130 and 131 pin one boundary exactly, with steps of 1 and 2. The range
        // from -37 to 37 spans 74 and gets 0.5, between the 0.25 for a span of 15 and the 1 for a
        // span of 100.
        float minimum, maximum, step;
    } rows[] = {{0, 5000, 50}, {0, 1001, 10},  {0, 321, 5},     {0, 191, 4}, {0, 131, 2},
                {0, 7, 0.04f}, {0, 15, 0.25f}, {-37, 37, 0.5f}, {0, 100, 1}, {0, 130, 1}};
    KnobRig rig;
    AM_View_Knob* k = rig.knob("KNOB", "Amount");
    for (const auto& row : rows)
    {
        // A copy, so each row changes the limits without altering the engine's own parameter,
        // which the next row reads again.
        AM_ParamInfo info = *rig.vi.parameter("KNOB", "Amount");
        info.minValue = row.minimum;
        info.maxValue = row.maximum;
        // Connecting again is what makes the knob work out its drag step; no value is sent and no
        // drag is made.
        k->connectParameterPort(0, &info);
        EXPECT_FLOAT_EQ(k->dragStep, row.step) << row.minimum << " .. " << row.maximum;
    }
}

TEST(KnobDrag, StepsBelowSixClampAStepOfSixFoldsBackIntoTheRange)
{
    const struct
    {
        float step;
        float expected;
    } rows[] = {{5, 100}, {6, 96}};
    for (const auto& row : rows)
    {
        // A new rig for each row, so both start from 90 with no value or undo history left from
        // the row before.
        KnobRig rig;
        rig.vi.set("KNOB", "Amount", 90);
        AM_View_Knob* k = rig.knob("KNOB", "Amount");
        k->quantizeStep = row.step;
        // 24 pixels ask for 12 units, 102 in all, which is past the maximum. With a step of 5 the
        // result is held at 100. With a step of 6 it lands on 96, which is 16 x 6 and the highest
        // multiple of 6 inside the range.
        KnobRig::drag(*k, kKnobCentre, {{34, 10}});
        EXPECT_FLOAT_EQ(rig.vi.get("KNOB", "Amount"), row.expected) << "step " << row.step;
    }
}

TEST(KnobAngle, TheOuterRingSetsTheAngleValueTheBottomGapKeepsIt)
{
    const struct
    {
        // The sweep covers 300 degrees, from -150 to 150 with 0 at the top. The left point is at
        // -90 degrees: (-90 + 150) / 300 = 0.2, so 20. The right one is at 90 degrees: 240 / 300 =
        // 0.8, so 80. The points (48, 64) and (20, 64) sit at about 155 and -155 degrees, just
        // beyond the ends, and give 100 and 0. Straight down, at 180 degrees, is in the gap.
        vec2 point;
        float expected;
    } rows[] = {{{34, 0}, 50}, {{0, 34}, 20}, {{68, 34}, 80}, {{48, 64}, 100}, // just past the sweep's end
                {{20, 64}, 0},                                                 // just before its start
                {{34, 68}, 42}};                                               // the gap: the value stays
    KnobRig rig;
    // 42 is a value no other row expects, so the gap row can tell a value that was kept from one
    // that was computed.
    rig.vi.set("KNOB", "Amount", 42);
    AM_View_Knob* k = rig.knob("KNOB", "Amount");
    // The points in the table lie 33 to 34 pixels from the centre, while the plain square reaches
    // 24 to each side. Widening the ring is what makes the hit test below find the knob there.
    k->radialExtent = 0.5f;
    for (const auto& row : rows)
    {
        EXPECT_FLOAT_EQ(k->angleValue(row.point), row.expected) << row.point.x << "," << row.point.y;
        EXPECT_EQ(k->getControlInPoint(row.point, false, nullptr), k) << "inside the widened ring";
    }
    // A press in the ring jumps there and drags by angle; one in the gap drags finely.
    KnobRig::drag(*k, {68, 34}, {{34, 0}});
    EXPECT_FLOAT_EQ(rig.vi.get("KNOB", "Amount"), 50.0f);
    // No Shift is held, yet 10 pixels add just 0.1: a press in the gap uses the fine rate of a
    // hundredth a pixel, starting from the 50 left by the drag before.
    KnobRig::drag(*k, {34, 68}, {{34, 58}});
    EXPECT_NEAR(rig.vi.get("KNOB", "Amount"), 50.1f, 1e-4f);
}

TEST(KnobDrag, ANegativeSkinStepCountsAsItsSize)
{
    KnobRig rig;
    AM_View_Knob* k = rig.knob("KNOB", "Amount");
    k->setProperty("quantize", 0, "-5");
    KnobRig::drag(*k, kKnobCentre, {{34, 12}});
    EXPECT_FLOAT_EQ(rig.vi.get("KNOB", "Amount"), 60.0f) << "22 pixels ask for 61: whole steps of 5";
    // With a step set, a notch moves by that step, 60 to 65, and not by the single unit of a knob
    // without one. A step used with its sign would move the value down.
    KnobRig::notch(*k, 1, kKnobCentre);
    EXPECT_FLOAT_EQ(rig.vi.get("KNOB", "Amount"), 65.0f);
}

TEST(KnobDoubleClick, CycleSpotsStepUpwardAndWrapModuloWithoutAStepIsAPlainKnob)
{
    KnobRig rig;
    AM_View_Knob* k = rig.knob("KNOB", "Amount");
    std::snprintf(k->valueMapping.detents, sizeof k->valueMapping.detents, "25;75");
    // The mapping works from the parsed spots, so this call has to follow the change to the text.
    k->valueMapping.parseDetents();
    k->valueMapping.cycleSpots = true;
    std::vector<float> seen;
    // The cycle holds the two detents, both ends of the range and the default of 50. From 50 the
    // next spot upward is 75, then 100; after the maximum it wraps to 0 and goes on through 25 to
    // 50. Each double click is an undo step of its own, five in all.
    for (int i = 0; i < 5; ++i)
    {
        k->doubleClick(kKnobCentre, 0);
        seen.push_back(rig.vi.get("KNOB", "Amount"));
    }
    EXPECT_EQ(seen, (std::vector<float>{75, 100, 0, 25, 50}));
    EXPECT_EQ(rig.steps(), 5);

    // "Value To Modulo" at 0 leaves the endless mode on with no step.
    k->valueMapping.cycleSpots = false;
    k->useModulo = true;
    // With a step of zero there is nothing to fold or divide by, so the knob has to behave as if
    // it were not endless: 20 pixels up from 50 give 60, shown at 0.6.
    k->quantizeStep = 0.0f;
    KnobRig::drag(*k, kKnobCentre, {{34, 14}});
    EXPECT_FLOAT_EQ(rig.vi.get("KNOB", "Amount"), 60.0f);
    EXPECT_FLOAT_EQ(k->displayPosition(), 0.6f);
    // With the cycle off, a double click goes back to the default, 50.
    k->doubleClick(kKnobCentre, 0);
    EXPECT_FLOAT_EQ(rig.vi.get("KNOB", "Amount"), 50.0f);
}

TEST(KnobDisplay, EndsShowTheirEndsEvenEndlessAndAnEmptyRangeDividesByOne)
{
    KnobRig rig;
    AM_View_Knob* k = rig.knob("KNOB", "Amount");
    k->useModulo = true;
    k->quantizeStep = 25.0f;
    // Four steps of 25 make 100, so plain folding would turn the maximum into 0 and show a full
    // knob as an empty one. The two ends have to stay distinct.
    for (float v : {0.0f, 100.0f})
    {
        rig.vi.set("KNOB", "Amount", v);
        k->setParameterValue(0, &v);
        EXPECT_FLOAT_EQ(k->displayPosition(), v / 100.0f);
    }
    // Built on the stack and neither placed nor connected, so the equal limits written here stay
    // as they are. The position is (6 - 5) / 1 = 1, where the real width of 0 would give an
    // infinite result.
    AM_View_Knob plain(&rig.vm, {0, 0, 48, 48});
    plain.minValue = plain.maxValue = 5.0f;
    plain.value = 6.0f;
    EXPECT_FLOAT_EQ(plain.displayPosition(), 1.0f);
}

// The value arc, as the product skin draws it: a ring sector from the lower left over the
// 300 degrees the pointer sweeps. A range that spans zero draws from zero (the top, for a
// range symmetric around it); any other range from its start.
TEST(KnobDisplay, AKnobWhoseRangeSpansZeroDrawsItsArcFromZero)
{
    // Takes the place of the drawing surface and notes the start and end angle of each arc in
    // degrees, so the test can check geometry without reading pixels.
    struct ArcContext : AM_Context
    {
        std::vector<std::pair<float, float>> arcs;
        void drawArc(const vec2&, float, float, float start, float end, bool) override
        {
            arcs.emplace_back(start, end);
        }
    };
    KnobRig rig;
    auto* arc = new AM_ShapeCirc(&rig.vm, 900);
    // Equal limits hold the rotation at -150 degrees for every value, so just the length of the
    // arc changes, from 0 to 300 degrees.
    arc->rotateMin = arc->rotateMax = -150.0f;
    arc->angleMin = 0.0f;
    arc->angleMax = 300.0f;
    rig.vm.addGraphic(arc);
    const struct
    {
        const char* parameter;
        float value;
        bool drawn;
        float start, end;
    } cases[] = {
        {"Bipolar", 0.0f, false, 0, 0},     {"Bipolar", -25.0f, true, -75, 0},
        {"Bipolar", -50.0f, true, -150, 0}, {"Bipolar", 50.0f, true, 0, 150},
        {"Bipolar", 10.0f, true, 0, 30},    {"Amount", 0.0f, true, -150, -150},
        {"Amount", 25.0f, true, -150, -75}, {"Amount", 100.0f, true, -150, 150},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.parameter) + " at " + std::to_string(c.value));
        AM_View_Knob* k = rig.knob("KNOB", c.parameter);
        k->setGraphic(arc, AM_View_Knob::kGraphicForeground);
        rig.vi.set("KNOB", c.parameter, c.value);
        k->setParameterValue(0, &c.value);
        ArcContext context;
        context.resize(80, 80);
        k->draw(context);
        if (!c.drawn)
        {
            EXPECT_TRUE(context.arcs.empty()) << "a value at zero has no arc";
            continue;
        }
        ASSERT_EQ(context.arcs.size(), 1u);
        EXPECT_NEAR(context.arcs[0].first, c.start, 1e-3f);
        EXPECT_NEAR(context.arcs[0].second, c.end, 1e-3f);
    }
    // A level whose minimum is silence keeps its arc from the minimum when the skin says so.
    AM_View_Knob* level = rig.knob("KNOB", "Bipolar");
    level->setGraphic(arc, AM_View_Knob::kGraphicForeground);
    // At -50 the arc from zero would run from -150 to 0 degrees, half the ring for a level that is
    // off. With the property on it ends where it starts, at -150.
    level->setProperty("arcFromMinimum", 0, "YES");
    const float off = -50.0f;
    rig.vi.set("KNOB", "Bipolar", off);
    level->setParameterValue(0, &off);
    ArcContext context;
    context.resize(80, 80);
    level->draw(context);
    ASSERT_EQ(context.arcs.size(), 1u);
    EXPECT_NEAR(context.arcs[0].second, -150.0f, 1e-3f) << "an Off level draws no arc";
}

// --- the ring -------------------------------------------------------------------------------

TEST(KnobRing, ABipolarRangeCoversHalfTheSweepLongArcsStayInTheBuffer)
{
    KnobRig rig;
    AM_View_Knob* k = rig.knob("KNOB", "Bipolar");
    // A reference, not a copy, so the checks on these points are made before ringPointsFor is
    // called on this knob again.
    const std::vector<vec2>& arc = k->ringPointsFor(100.0f);
    ASSERT_GE(arc.size(), 2u);
    // From the top (value 0) to the end of the 300-degree sweep, 150 degrees on.
    const float r = 48.0f * 95.0f * 0.005f;
    EXPECT_NEAR(arc.front().x, 34.0f, 1e-3f);
    EXPECT_NEAR(arc.front().y, 34.0f - r, 1e-3f);
    // Angles count clockwise from the top and y grows downward, so x takes the sine and y
    // subtracts the cosine. At 150 degrees the last point is near (45.4, 53.7), at the lower
    // right.
    const float end = 150.0f * std::numbers::pi_v<float> / 180.0f;
    EXPECT_NEAR(arc.back().x, 34.0f + r * std::sin(end), 1e-3f);
    EXPECT_NEAR(arc.back().y, 34.0f - r * std::cos(end), 1e-3f);
    EXPECT_TRUE(k->ringPointsFor(0.0f).empty());

    // A radius of 190 pixels over the full 300 degrees makes an arc of about 995 pixels. Depth 100
    // from the minimum asks for all of it, and the number of points has to stop at kRingPoints.
    AM_View_Knob* large = rig.knob("KNOB", "Amount", {0, 100, 400, 400});
    const float low = 0.0f;
    rig.vi.set("KNOB", "Amount", low);
    large->setParameterValue(0, &low);
    EXPECT_EQ(large->ringPointsFor(100.0f).size(), AM_View_Knob::kRingPoints);
}

// --- modulation, bake and MIDI --------------------------------------------------------------

TEST(KnobModulation, AddingLfo1SelectsItsDepthLineAndTheRingDraws)
{
    KnobRig rig;
    auto* beam = new AM_Colour(&rig.vm, "ModMatrixBeamOver", 0x40c0f0ffu);
    rig.vm.addColour(beam);
    AM_View_Knob* k = rig.knob("KNOB", "Amount");
    AM_Menu::Menu menu(&rig.vm);
    k->buildContextMenu(menu);
    runMenuAction(findMenuAction(menu, "LFO 1"));
    EXPECT_FLOAT_EQ(rig.vi.get("MM1", "Source"), static_cast<float>(kKnobLfo1));
    // Built anew because the entry with the slot and depth exists only after the routing was
    // added. Running that entry selects the depth parameter the ring is to show.
    AM_Menu::Menu again(&rig.vm);
    k->buildContextMenu(again);
    runMenuAction(findMenuAction(again, "LFO 1 (MM1:1)  |  +0.00"));
    EXPECT_EQ(k->activeDepthParameter, rig.vi.parameter("MM1", "Depth1"));
    // Set after the selection, so the ring has to read the depth when it is drawn. The check on
    // ring.depth at the end confirms it.
    rig.vi.set("MM1", "Depth1", 40.0f);

    AM_Context context;
    context.resize(80, 80);
    // Cleared before drawing, so a pixel whose top byte is not zero must have been painted by the
    // knob.
    context.clear();
    k->draw(context);
    k->drawLockOverlay(context);
    // Halfway along the arc from 0.5 to 0.9 of the sweep: 60 degrees right of the top.
    const float r = 48.0f * 95.0f * 0.005f;
    const float a = 60.0f * std::numbers::pi_v<float> / 180.0f;
    // With r = 22.8 and 60 degrees this is pixel (53, 22). The lookup below multiplies y by the
    // stride, since a row in memory need not be as long as the visible width.
    const auto x = static_cast<std::int32_t>(34.0f + r * std::sin(a));
    const auto y = static_cast<std::int32_t>(34.0f - r * std::cos(a));
    EXPECT_NE(context.getPixels()[y * context.getStride() + x] >> 24, 0u) << "the ring is drawn";
    EXPECT_FLOAT_EQ(k->ring.depth, 40.0f);
}

TEST(KnobMidi, CcOneSetsTheRemoteControllerAndFlushAsksTheEngine)
{
    KnobRig rig;
    AM_View_Knob* k = rig.knob("MIDI", "rCA");
    k->allowBake = true;
    // A fraction on purpose: the menu has to round the stored number before it compares it with
    // the controllers. 0.4 becomes 0, which is the entry None.
    rig.vi.set("PCore", "CtrlA", 0.4f);
    AM_Menu::Menu menu(&rig.vm);
    k->buildContextMenu(menu);
    AM_Menu::Action* none = findMenuAction(menu, "None");
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->isChecked()) << "0.4 rounds to no controller";
    runMenuAction(findMenuAction(menu, "CC 1 Mod Wheel"));
    EXPECT_FLOAT_EQ(rig.vi.get("PCore", "CtrlA"), 1.0f);
    runMenuAction(findMenuAction(menu, "Flush MIDI"));
    EXPECT_EQ(rig.vi.messages, (std::vector<std::string>{"AudioObject|FlushMidiFeedback|all"}));

    AM_View_Knob* plain = rig.knob("KNOB", "Amount");
    // Switched on so that this menu has a Bake entry. Finding it shows that the menu was filled,
    // and that the missing None entry is not just the sign of an empty menu.
    plain->allowBake = true;
    AM_Menu::Menu other(&rig.vm);
    plain->buildContextMenu(other);
    EXPECT_EQ(findMenuAction(other, "None"), nullptr) << "only the remote controls choose a CC";
    EXPECT_NE(findMenuAction(other, "Bake Modulation"), nullptr);
}

TEST(KnobBake, TheEngineBakesUndoRestoresMatrixAndValuesRedoThoseCurrentAtTheUndo)
{
    KnobRig rig;
    // The matrix names its target by the parameter's position, stored as a float, so this one
    // number serves both to set the route and to check it after the undo.
    const auto amount = static_cast<float>(rig.vi.position("KNOB", "Amount"));
    rig.vi.set("MM1", "Source", SliderTestInterface::kCtrlBSource);
    rig.vi.set("MM1", "Dest1", amount);
    rig.vi.set("MM1", "Depth1", 30.0f);
    // The engine's bake: the routing goes, the target keeps the modulated value.
    rig.vi.onMessage = [&](const std::string& subject, const std::string& body)
    {
        // Answers just the one request this test is about and leaves any other message without
        // effect. The captures are references, so the changes land in this test's rig.
        if (subject != "BakeModulation" || body != "Control B") return;
        rig.vi.set("KNOB", "Amount", 80.0f);
        rig.vi.set("MM1", "Source", 0.0f);
        rig.vi.set("MM1", "Dest1", -1.0f);
    };
    AM_View_Knob* k = rig.knob("MIDI", "rCB");
    k->allowBake = true;
    AM_Menu::Menu menu(&rig.vm);
    k->buildContextMenu(menu);
    runMenuAction(findMenuAction(menu, "Bake Modulation"));
    EXPECT_EQ(rig.vi.messages, (std::vector<std::string>{"AudioObject|BakeModulation|Control B"}));
    EXPECT_EQ(rig.steps(), 1);

    // 85 differs from the 50 before the bake and from the baked 80, so the checks can tell which
    // state each direction brings back. Undo returns to 50; redo returns to the 85 that stood when
    // undo was called, not to 80.
    rig.vi.set("KNOB", "Amount", 85.0f); // moved after the bake
    rig.vm.undo();
    EXPECT_FLOAT_EQ(rig.vi.get("KNOB", "Amount"), 50.0f);
    EXPECT_FLOAT_EQ(rig.vi.get("MM1", "Source"), static_cast<float>(SliderTestInterface::kCtrlBSource));
    EXPECT_FLOAT_EQ(rig.vi.get("MM1", "Dest1"), amount);
    rig.vm.redo();
    EXPECT_FLOAT_EQ(rig.vi.get("KNOB", "Amount"), 85.0f);
    EXPECT_FLOAT_EQ(rig.vi.get("MM1", "Source"), 0.0f);

    // A shown MIDI value that differs from the parameter cannot be baked.
    k->feedbackIsValue = true;
    k->connectParameterPort(AM_View_Knob::kPortFeedback, rig.vi.parameter("KNOB", "Level"));
    const float shown = 40.0f;
    k->setParameterValue(AM_View_Knob::kPortFeedback, &shown);
    AM_Menu::Menu blocked(&rig.vm);
    k->buildContextMenu(blocked);
    EXPECT_EQ(findMenuAction(blocked, "Bake Modulation"), nullptr);
    AM_Menu::Action* disabled = findMenuAction(blocked, "Bake Modulation (visible MIDI value not bakable)");
    ASSERT_NE(disabled, nullptr);
    EXPECT_NE(disabled->getFlags() & AM_Menu::Action::kDisabled, 0u);
}

TEST(KnobModulation, ADroppedSourceConsidersTheValuePortOnly)
{
    KnobRig rig;
    AM_View_Knob* k = rig.knob("KNOB", "Amount");
    const std::int32_t lfo = kKnobLfo1;
    EXPECT_TRUE(k->acceptsModulationDestination(1, nullptr, &lfo));
    // A source selector on the Menu port is not the knob's to set.
    AM_View_Knob* menuOnly = rig.knob("KNOB", "Level");
    menuOnly->connectParameterPort(AM_View_Knob::kPortMenu, rig.vi.parameter("MM1", "Source"));
    EXPECT_FALSE(menuOnly->getMappedValue(0, nullptr, &lfo));
    // Called even though the knob has just refused the source: the call must leave the matrix
    // parameter on the Menu port at 0.
    menuOnly->setModulationSource(0, nullptr, &lfo);
    EXPECT_FLOAT_EQ(rig.vi.get("MM1", "Source"), 0.0f);
}

// --- the Menu port --------------------------------------------------------------------------

TEST(KnobMenuPort, ANoneEntryShowsTheDefaultAnIndexOutsideTheNamesStaysActive)
{
    KnobRig rig;
    rig.vm.registerControlTypesAndColours();
    rig.vi.valueTexts[rig.vi.position("KNOB", "Shape")] = {"Saw", "none", "Triangle"};
    AM_View_Knob* k = rig.knob("KNOB", "Amount");
    ASSERT_NE(k->createLabel(kLabel_BelowLeft), nullptr);
    k->connectParameterPort(AM_View_Knob::kPortMenu, rig.vi.parameter("KNOB", "Shape"));
    const float one = 1.0f, far = 7.0f;
    k->setParameterValue(AM_View_Knob::kPortMenu, &one);
    EXPECT_FALSE(k->menuEntryActive);
    // The entry "none" leaves the knob without a target, so a value of 90 must not move the
    // display from the default, 50 of 100 or 0.5.
    const float v = 90.0f;
    k->setParameterValue(0, &v);
    EXPECT_FLOAT_EQ(k->displayPosition(), 0.5f) << "the default position";
    // Kept for the comparison after the change to 7. That index is beyond the three names, so
    // there is no text to show, and the label must stay as it was.
    const std::string shown = k->getLabelText();
    k->setParameterValue(AM_View_Knob::kPortMenu, &far);
    EXPECT_TRUE(k->menuEntryActive);
    EXPECT_EQ(k->getLabelText(), shown) << "the label keeps its text";
    AM_Menu::Menu menu(&rig.vm);
    k->buildValueMenu(menu);
    // Stops the test if the menu is too short, since the next line reads the third item. Item 2
    // carries the name for value 2, so the menu keeps the order of the names.
    ASSERT_GE(menu.getItems().size(), 3u);
    EXPECT_EQ(menu.getItems()[2]->getText(), "Triangle");
}

// --- skin text ------------------------------------------------------------------------------

namespace
{
// Returns the skin text that the control writes to a file, caught in memory.
std::string knobSkinText(AM_ViewControl& c)
{
    char* buffer = nullptr;
    std::size_t length = 0;
    std::FILE* f = open_memstream(&buffer, &length);
    c.outputControl(f);
    c.outputProperties(f);
    // open_memstream brings the buffer and its length up to date on a flush or close, so the
    // stream is closed before the string is made. The buffer belongs to the caller and is released
    // with free.
    std::fclose(f);
    std::string text(buffer, length);
    std::free(buffer);
    return text;
}

// name → the last value written for it.
std::map<std::string, std::string> knobPropertyLines(const std::string& text)
{
    std::map<std::string, std::string> out;
    // For name='quantize' value='5' the name starts 6 characters after the match and the value 7
    // characters after its own, which stores "5" under "quantize". It relies on each name being
    // followed by its value. A repeated name overwrites the earlier entry.
    for (std::size_t at = text.find("name='"); at != std::string::npos; at = text.find("name='", at + 1))
    {
        const std::size_t nameEnd = text.find('\'', at + 6);
        const std::size_t valueAt = text.find("value='", nameEnd) + 7;
        out[text.substr(at + 6, nameEnd - at - 6)] = text.substr(valueAt, text.find('\'', valueAt) - valueAt);
    }
    return out;
}
} // namespace

TEST(KnobSkin, ANewKnobWritesBackgroundNeedsValueAsNoAndReadsAll29ValuesBack)
{
    KnobRig rig;
    AM_View_Knob* k = rig.knob("KNOB", "Amount");
    EXPECT_EQ(knobPropertyLines(knobSkinText(*k))["backgroundNeedsValue"], "NO");

    AM_View_Property records[iView_PropertyInterface::kMaxProperties];
    // The records hold pointers to the knob's own fields, so writing through r.value below changes
    // k directly, without its text reader.
    const std::int32_t n = k->describeProperties(records);
    ASSERT_EQ(n, 29);
    for (std::int32_t i = 0; i < n; ++i)
    {
        AM_View_Property& r = records[i];
        switch (r.kind)
        {
        case AM_View_Property::kFloat:
            *static_cast<float*>(r.value) = r.minimum + 1.0f;
            break;
        case AM_View_Property::kInteger:
            *static_cast<std::int32_t*>(r.value) = static_cast<std::int32_t>(r.maximum);
            break;
        // The opposite of the default, so a switch that is lost on the way out or back in shows up
        // as a difference.
        case AM_View_Property::kYesNo:
            *static_cast<bool*>(r.value) = r.defaultValue == 0.0f;
            break;
        default:
            // Five characters and the terminator fit in the 8 bytes allowed here.
            std::snprintf(static_cast<char*>(r.value), 8, "10;20");
            break;
        }
    }
    const std::map<std::string, std::string> written = knobPropertyLines(knobSkinText(*k));
    AM_View_Knob copy(&rig.vm, {0, 0, 48, 48});
    for (const auto& [name, value] : written)
        copy.setProperty(name.c_str(), 0, value.c_str());
    AM_View_Property read[iView_PropertyInterface::kMaxProperties];
    // Both lists are compared by index, so equal counts are required first. records still points
    // into k and read into copy, which makes this a comparison of live fields.
    ASSERT_EQ(copy.describeProperties(read), n);
    for (std::int32_t i = 0; i < n; ++i)
    {
        SCOPED_TRACE(records[i].name);
        switch (records[i].kind)
        {
        case AM_View_Property::kFloat:
            EXPECT_FLOAT_EQ(*static_cast<float*>(read[i].value), *static_cast<float*>(records[i].value));
            break;
        case AM_View_Property::kInteger:
            EXPECT_EQ(*static_cast<std::int32_t*>(read[i].value),
                      *static_cast<std::int32_t*>(records[i].value));
            break;
        case AM_View_Property::kYesNo:
            EXPECT_EQ(*static_cast<bool*>(read[i].value), *static_cast<bool*>(records[i].value));
            break;
        default:
            EXPECT_STREQ(static_cast<char*>(read[i].value), static_cast<char*>(records[i].value));
            break;
        }
    }
}

TEST(KnobSkin, TheKnobsOwnReaderFollowsItsWords)
{
    KnobRig rig;
    AM_View_Knob k(&rig.vm, {0, 0, 48, 48});
    k.setProperty("touchSelect", 0, "YES");
    EXPECT_TRUE(k.touchSelect);
    k.setProperty("touchSelect", 0, "NO");
    EXPECT_FALSE(k.touchSelect);
    // The comparison is case-sensitive: lower-case "no" is not the word NO, so it counts as on.
    k.setProperty("feedbackIsValue", 0, "no");
    EXPECT_TRUE(k.feedbackIsValue) << "only NO switches it off";
    k.setProperty("modulo", 0, "12");
    EXPECT_TRUE(k.useModulo);
    k.setProperty("modulo", 0, "0");
    EXPECT_FLOAT_EQ(k.quantizeStep, 0.0f);
    EXPECT_TRUE(k.useModulo) << "a zero modulo keeps the mode";
    // Text that is not a number reads as 0. Unlike "modulo", "quantize" also ends the endless
    // mode, so the last of the two properties to be read decides it.
    k.setProperty("quantize", 0, "junk");
    EXPECT_FLOAT_EQ(k.quantizeStep, 0.0f);
    EXPECT_FALSE(k.useModulo);
}

// --- the rotary switch ----------------------------------------------------------------------

TEST(RotarySwitch, ThreePositionsGiveThreeCheckableEntriesNeverHiddenOnes)
{
    const struct
    {
        std::vector<std::string> names;
        std::vector<std::string> offered;
    } rows[] = {{{"Saw", "Square", "Triangle"}, {"Saw", "Square", "Triangle"}},
                {{"Saw", "#hidden", "Triangle"}, {"Saw", "Triangle"}}};
    for (const auto& row : rows)
    {
        KnobRig rig;
        rig.vi.valueTexts[rig.vi.position("KNOB", "Shape")] = row.names;
        AM_View_KnobInt* s = rig.rotary("KNOB", "Shape");
        AM_Menu::Menu menu(&rig.vm);
        s->buildContextMenu(menu);
        std::vector<std::string> offered;
        for (const auto& item : menu.getItems())
        {
            auto* a = dynamic_cast<AM_Menu::Action*>(item.get());
            // The value entries come first in the menu. A separator, an empty text or an item that
            // is not an action marks their end, and the general entries after it are left out of
            // the comparison.
            if (!a || item->getText() == "-" || item->getText().empty()) break;
            EXPECT_NE(a->getFlags() & AM_Menu::Action::kCheckable, 0u);
            // True for the first entry alone, before anything has been added to the list: Shape
            // starts at 0, which is Saw, and no other entry may carry the check mark.
            EXPECT_EQ(a->isChecked(), offered.empty()) << "the current value, Saw";
            offered.push_back(item->getText());
        }
        EXPECT_EQ(offered, row.offered);
    }
}

TEST(RotarySwitch, FortyPixelsUpAddOneInOneStepAndInfoLineZeroNamesTheValue)
{
    KnobRig rig;
    rig.vi.valueTexts[rig.vi.position("KNOB", "Shape")] = {"Saw", "Square", "Triangle"};
    AM_View_KnobInt* s = rig.rotary("KNOB", "Shape");
    // Two moves of 20 pixels each, which together make one position. The switch has to add up the
    // distance, since it can show whole positions only.
    KnobRig::drag(*s, {114, 24}, {{114, 4}, {114, -16}});
    EXPECT_FLOAT_EQ(rig.vi.get("KNOB", "Shape"), 1.0f);
    EXPECT_EQ(rig.steps(), 1);
    EXPECT_STREQ(rig.vm.getInfoLine(0)->valueText, "Square");
    rig.vm.undo();
    EXPECT_FLOAT_EQ(rig.vi.get("KNOB", "Shape"), 0.0f);
}

TEST(RotarySwitch, APressHidesThePointerUntilTheRelease)
{
    KnobRig rig;
    AM_View_KnobInt* r = rig.rotary("KNOB", "Shape");
    rig.vm.setPreference("All", "Hide Mouse On Drag", "YES", 0, 1, false);
    EXPECT_TRUE(rig.vm.handleMouseDown({114, 24}, 0));
    // The press went through the view manager's hit test, so this confirms that the switch is the
    // control that caught it and will receive the release.
    EXPECT_EQ(rig.vm.getInputState().activeControl, r);
    EXPECT_EQ(rig.vm.cursorModes, std::vector<std::int32_t>{2});
    rig.vm.handleMouseUp({114, 24});
    EXPECT_EQ(rig.vm.cursorModes, (std::vector<std::int32_t>{2, 0}));
}

TEST(RotarySwitch, TheWheelStepsThroughTheAllowedValuesAnEmptySetKeepsTheValue)
{
    KnobRig rig;
    AM_View_KnobInt* sparse = rig.rotary("KNOB", "Sparse");
    std::vector<float> seen;
    // The first notch goes to 8, the last value allowed; the second has nowhere further to go and
    // stays there without wrapping to the start.
    for (int i = 0; i < 2; ++i)
    {
        KnobRig::notch(*sparse, 1, {114, 24});
        seen.push_back(rig.vi.get("KNOB", "Sparse"));
    }
    EXPECT_EQ(seen, (std::vector<float>{8, 8}));
    EXPECT_FLOAT_EQ(sparse->drawPosition(), 1.0f);

    AM_View_KnobInt* none = rig.rotary("KNOB", "Nothing");
    none->angleValue1 = 10.0f;
    KnobRig::notch(*none, 1, {114, 24});
    // 84 pixels up would be more than two positions on a switch with values to choose from. With
    // none allowed, neither the notch nor the drag may move the value from 3.
    KnobRig::drag(*none, {114, 24}, {{114, -60}});
    EXPECT_FLOAT_EQ(rig.vi.get("KNOB", "Nothing"), 3.0f);
    EXPECT_TRUE(none->allowedValues.empty());
    EXPECT_FLOAT_EQ(none->drawPosition(), 0.1f);
}

// --- the editor's default layout ------------------------------------------------------------

TEST(KnobLayout, AModulesDefaultLayoutGivesItsContinuousParametersConnectedKnobs)
{
    KnobRig rig;
    rig.vm.registerControlTypesAndColours();
    auto* pane = new AM_ViewControl(&rig.vm, {0, 0, 400, 300});
    rig.vm.addControl(pane, 0);
    // Set before the controls are made, and to something other than 0, so the 20 found below must
    // have been read from the engine when the knob was created.
    rig.vi.set("KNOB", "Bipolar", 20.0f);
    rig.vm.createControlsForModule(pane, rig.vi.parameter("KNOB", "Amount")->ownerIndex);
    std::map<std::string, float> knobs;
    // Walks the pane's children as a linked list and passes over those that are not knobs.
    for (AM_ViewControl* c = pane->firstChildControl(); c; c = c->nextControl())
        if (auto* k = dynamic_cast<AM_View_Knob*>(c))
        {
            const AM_ParameterPort* port = k->getPort(0);
            ASSERT_NE(port, nullptr);
            ASSERT_GE(port->parameter, 0);
            knobs[rig.vi.getParamInfo(port->parameter, false)->shortName] = k->value;
            EXPECT_FLOAT_EQ(k->getBounds().width, 48.0f);
            EXPECT_NE(dynamic_cast<AM_View_Label*>(k->firstChildControl()), nullptr) << "each with its label";
        }
    // The whole map is compared, so a knob made for another parameter of the module, such as
    // Shape, fails the test as much as a missing one.
    EXPECT_EQ(knobs, (std::map<std::string, float>{{"Amount", 50.0f}, {"Bipolar", 20.0f}}));
}

TEST(RotarySwitch, ARangeWiderThanTheBitmapIsLoggedOnceNotPerStep)
{
    KnobRig rig;
    AM_View_KnobInt* s = rig.rotary("KNOB", "Huge");
    // Capture starts after the switch has been connected, so the counts cover the notch and what
    // follows it.
    TestLogCapture log;
    KnobRig::notch(*s, 1, {114, 24});
    EXPECT_FLOAT_EQ(rig.vi.get("KNOB", "Huge"), 4.0f);
    EXPECT_EQ(s->allowedValues, (std::vector<float>{0, 4}));
    // The first count expects index 128 to be reported once, the second that no other index is. A
    // search that went on through the wide range and logged each index would fail the second.
    EXPECT_EQ(log.countContaining("queried for mapped value at index 128"), 1);
    EXPECT_EQ(log.countContaining("queried for mapped value"), 1);
}
