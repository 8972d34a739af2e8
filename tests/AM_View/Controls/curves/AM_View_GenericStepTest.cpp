// The step editor over the test interface's "STEPSEQ" module: its geometry and snapping,
// the mouse gestures and tools, the numbered commands with their undo steps, the copy and
// paste texts, the keys, the guards on what the engine and the clipboard deliver, and its
// drawing in each mode at scales 1 and 2.

#include "AM_View/Controls/curves/AM_View_GenericStep.h"
#include "AM_View/control/AM_Modifiers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/control/AM_InfoLine.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/viewman/AM_ViewClipboard.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/SliderTestEngine.h"
#include "DovuvUzuzuzuFrame/UnoSpline.h"
#include "ObjectLibrary/AM_GuiNoise.h"
#include "support/GoldenPng.h"
#include "support/GoldenScales.h"
#include "tests/AM_View/MenuActions.h"

namespace
{
// Runs a real step editor on an in-memory engine and clipboard and checks it from both ends, in
// the editor's public fields and in the engine's parameter block. A rig builds the view manager,
// the editor and its parameter bindings; a test then writes fields directly to set up a state,
// acts through presses, commands, keys or pasted text, and reads the steps back. Values written
// straight into the fields do not reach the engine until an action sends them, and some checks
// rely on that difference. The draw and modifier tools are static members of the editor, so they
// outlive a rig and are set after it is built.
constexpr std::uint32_t kStepAllLayers = 0xFFFFFFFFu;

// Holds one set of items in memory, so no test touches the system clipboard. The optional is empty
// until something is copied, and a paste hands out a copy, so the same contents can be pasted
// again.
class StepClipboard : public AM_ViewClipboard
{
public:
    std::optional<AM_Clipboard::Items> paste() override { return contents; }
    void copy(AM_Clipboard::Items items) override { contents = std::move(items); }
    // Puts a single text item in place of whatever was there, as if another program had copied it.
    // The key tells the reader which kind of text it is.
    void setText(const std::string& text, std::int32_t key = kTextKey)
    {
        AM_Clipboard::Item item;
        item.setString(text, key);
        AM_Clipboard::Items items;
        items.add(std::move(item));
        contents = std::move(items);
    }
    std::optional<AM_Clipboard::Items> contents;
};

// A step editor of the default size at (10, 10), so that its inner rectangle is
// (15, 15, 122, 58), bound to every parameter of "STEPSEQ"; snapping off and every value
// -1 unless a case says otherwise.
struct StepRig
{
    // Must stay declared before the view manager, which takes its address on construction and has
    // to be destroyed first.
    SliderTestInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    StepClipboard clipboard;
    // Handed to the skin root in the constructor and not deleted by the rig.
    AM_View_GenericStep* step = nullptr;

    StepRig()
    {
        vm.clearSetup();
        vm.setClipboard(&clipboard);
        // The tool is shared by all editors in the process, so a tool left over from an earlier
        // test would change what a plain drag does here.
        AM_View_GenericStep::drawTool = AM_View_GenericStep::kFreehand;
        step = new AM_View_GenericStep(&vm, {10, 10, 132, 68});
        vm.getSkinRoot()->addChildControl(step, kStepAllLayers, false);
        step->setEditMode(false);
        step->setVisibleInLayers(true, kStepAllLayers, false);
        // The engine's short names of the module's parameters, in port order.
        const char* const names[] = {"Steps",   "Meter",   "NumSteps", "StepMode", "WaveMode",
                                     "WaveVal", "GridLns", "GridSnap", "Unipolar"};
        for (std::int32_t port = 0; port < 9; ++port)
        {
            EXPECT_TRUE(step->connectParameterPort(port, vi.parameter("STEPSEQ", names[port])))
                << names[port];
            // Port 0 is the block of 128 floats. Passing the address of the single float below
            // would make the editor read past it, so the block is left out and the steps are
            // filled by hand further down.
            if (port == 0) continue;
            const float v = vi.get("STEPSEQ", names[port]);
            step->setParameterValue(port, &v);
        }
        // These three overwrite what the engine's defaults have just set, so they have to come
        // after the binding loop. The engine keeps its own block, which therefore differs from the
        // steps until a gesture or command sends them.
        step->gridSnap = 0;
        step->stepMode = 0;
        step->steps.fill(-1.0f);
    }
    // The point of step i's middle at value v.
    vec2 at(float i, float v) const
    {
        // Taken anew on each call, so the point follows a changed step count or fader width. With
        // 16 steps the width is about 7.65, which puts step 2 at x = 15 + 15.3 + 3.8 = 34.1; half
        // a step is still inside a bar of 95 %.
        const float s = step->stepWidth();
        return {15 + i * s + s / 2, step->valueHeight(v)};
    }
    const float* engineSteps()
    {
        // Points into the engine's own storage and is no copy, so comparing it with the editor's
        // steps shows whether they were sent.
        return reinterpret_cast<const float*>(vi.blocks[vi.position("STEPSEQ", "Steps")].data());
    }
    // Takes a position in the count list, not a number of steps: index 6 gives 8 steps, 11 gives
    // 16 and 13 gives 32.
    void setCount(std::int32_t index)
    {
        const auto v = static_cast<float>(index);
        step->setParameterValue(AM_View_GenericStep::kPortNumSteps, &v);
    }
    void command(std::int32_t number)
    {
        AM_MenuEntry entry;
        // The command number sits above the low 16 bits of the id: command 50 becomes 50 * 65536 +
        // 5 = 3276805.
        entry.id = (number << 16) | 5;
        step->executeMenuCommand({0, 0}, 0, 1, entry);
    }
    std::vector<float> first(std::int32_t n) const { return {step->steps.begin(), step->steps.begin() + n}; }
};

void expectValues(const std::vector<float>& got, const std::vector<float>& want, const std::string& label)
{
    // Stops this helper before the loop could index past the shorter list; the calling test
    // carries on.
    ASSERT_EQ(got.size(), want.size()) << label;
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-3f) << label << " step " << i;
}

} // namespace

TEST(GenericStep, StepsSpreadOverTheWidthAndSnappingPicksTheNearerLevelWithinTheSenseRadius)
{
    StepRig rig;
    AM_View_GenericStep& s = *rig.step;
    ASSERT_EQ(s.numSteps, 16);
    // Sixteen bars of 95 % and fifteen gaps end exactly on the right edge.
    const float w = s.stepWidth();
    // The last bar has no gap after it, so the width is shared by 15 whole steps and 0.95 of one:
    // 122 / 15.95 = 7.649.
    EXPECT_NEAR(w, 12200.0f / 1595.0f, 1e-4f);
    EXPECT_NEAR(15 + 15 * w + 0.95f * w, 15 + 122.0f, 1e-3f);
    s.faderWidth = 100;
    // At 100 % there are no gaps, and sixteen whole steps fill the 122 pixels.
    EXPECT_NEAR(s.stepWidth() * 16, 122.0f, 1e-3f);
    s.faderWidth = 95;
    s.pixelAlignment = 1;
    // Pixel alignment rounds down. Rounding 7.649 to the nearest pixel would give 8, and fifteen
    // steps of 8 plus the last bar would run past the 122 pixels.
    EXPECT_FLOAT_EQ(s.stepWidth(), 7.0f);
    s.pixelAlignment = 0;

    // The levels lie 0.25 apart here. The radius is in pixels while the values run over 2 units in
    // 58 pixels, so a radius of 5 reaches 10/58 = 0.172 and a radius of 1 only 0.034.
    const struct
    {
        std::int32_t snap;
        float radius, value, want;
    } cases[] = {
        {1, 5, 0.37f, 0.25f},  // 0.12 away, within 10/58
        {1, 1, 0.37f, 0.37f},  // beyond 2/58
        {2, 1, 0.37f, 0.25f},  // hard snap always
        {2, 5, 0.375f, 0.25f}, // halfway: the lower level
        {0, 5, 0.37f, 0.37f},  // no snapping
    };
    for (const auto& c : cases)
    {
        s.gridSnap = c.snap;
        s.dotSenseRadius = c.radius;
        EXPECT_FLOAT_EQ(s.snapValue(c.value), c.want) << c.snap << " " << c.radius << " " << c.value;
    }
    // No grid lines at all count as one line per half, never a division by zero.
    s.gridLines = 0;
    s.gridSnap = 2;
    // One line per half leaves the levels -1, 0 and 1, and 0.4 is nearer to 0.
    EXPECT_FLOAT_EQ(s.snapValue(0.4f), 0.0f);
}

TEST(GenericStep, NumStepsIndexAndBlockSizeAreReadWithinTheirLimits)
{
    StepRig rig;
    AM_View_GenericStep& s = *rig.step;
    // With the engine's own range the parameter is a position in a list of counts; a later test
    // raises its maximum and binds it again to get a plain count.
    EXPECT_TRUE(s.numStepsIsIndex);
    const struct
    {
        float value;
        // The list begins with 2 and ends with 128 at index 17, so 40 is held to the last entry
        // and -3 to the first.
        std::int32_t want;
    } cases[] = {{11, 16}, {12, 24}, {0, 2}, {17, 128}, {40, 128}, {-3, 2}};
    for (const auto& c : cases)
    {
        s.setParameterValue(AM_View_GenericStep::kPortNumSteps, &c.value);
        EXPECT_EQ(s.numSteps, c.want) << c.value;
    }
    // A plain count stays in 1 ... 128 too.
    s.numStepsIsIndex = false;
    // Zero steps would leave nothing to divide the width by, and more than 128 would run past the
    // step array, so 0 becomes 1 and 500 becomes 128.
    for (const auto& [value, want] : std::vector<std::pair<float, std::int32_t>>{{0, 1}, {500, 128}, {7, 7}})
    {
        s.setParameterValue(AM_View_GenericStep::kPortNumSteps, &value);
        EXPECT_EQ(s.numSteps, want) << value;
    }

    // A block parameter claiming more than 512 bytes is copied only as far as the 128 values.
    rig.vi.editParameter("STEPSEQ", "Steps").maxValue = 4096;
    std::vector<float> big(1024, 2.0f);
    big[1] = -0.5f;
    s.setParameterValue(AM_View_GenericStep::kPortSteps, big.data());
    EXPECT_FLOAT_EQ(s.steps[0], 1.0f); // clamped
    EXPECT_FLOAT_EQ(s.steps[1], -0.5f);
    EXPECT_FLOAT_EQ(s.steps[127], 1.0f);
}

// Each row plays one press, its moves and a release on a fresh rig, and then compares the first
// steps with the engine's block as well as with the table. Positions are given as step and value,
// and the rig turns them into points.
TEST(GenericStep, GesturesDrawFreehandWithTheToolsAndWithTheModifierTools)
{
    using G = AM_View_GenericStep;
    struct Case
    {
        const char* name;
        // The first is used by a plain drag, the second while Alt is held, so the rows for
        // modifier tools leave the draw tool on freehand.
        std::int32_t drawTool, modifierTool;
        std::uint32_t flags;
        std::vector<float> start; // the first values, the rest -1
        vec2 press;               // step, value
        std::vector<vec2> moves;  // step, value
        std::vector<float> want;  // from step 0
        // Last and with a default, so that only the hard snap row has to name it.
        std::int32_t snap = 0;
    };
    // Five steps from 0 to 1, each 0.25 above the one before, with the neighbours on both sides
    // untouched.
    const std::vector<float> line{-1, -1, 0, 0.25f, 0.5f, 0.75f, 1, -1};
    // Worked by hand: the fast stroke rises 0.6 over three steps, so the skipped ones get 0.2 and
    // 0.4. The half sine is (1 - cos(pi * k / 4)) / 2 for k = 0 to 4. Shift wraps over a span of
    // 2, so 0.8 + 0.5 = 1.3 becomes -0.7. Scale multiplies by 1 + 0.5, and a step at -1 would
    // reach -1.5 and is clamped. Mirror reverses the order and negates the values. With hard snap,
    // 0.1, 0.5 and 0.9 land on 0, 0.5 and 1.
    const std::vector<Case> cases{
        {"a fast freehand stroke fills the steps it crossed",
         G::kFreehand,
         0,
         0,
         {},
         {2, 0},
         {{5, 0.6f}},
         {-1, -1, 0, 0.2f, 0.4f, 0.6f, -1}},
        {"line", G::kLine, 0, 0, {}, {2, 0}, {{6, 1}}, line},
        {"line back to step 4 restores 5 and 6",
         G::kLine,
         0,
         0,
         {},
         {2, 0},
         {{6, 1}, {4, 0.5f}},
         {-1, -1, 0, 0.25f, 0.5f, -1, -1, -1}},
        {"level", G::kLevel, 0, 0, {}, {2, 0}, {{6, 1}}, {-1, -1, 1, 1, 1, 1, 1, -1}},
        {"halfsine", G::kHalfsine, 0, 0, {}, {2, 0}, {{6, 1}}, {-1, -1, 0, 0.146f, 0.5f, 0.854f, 1, -1}},
        {"shift up by 0.5 wraps 0.8 to -0.7",
         G::kFreehand,
         G::kShift,
         AM_Modifier::Alt,
         {0.8f, 0.8f, 0.1f},
         {1, 0},
         {{1, 0.5f}},
         {-0.7f, -0.7f, 0.6f, -0.5f}},
        {"shift three steps right rotates",
         G::kFreehand,
         G::kShift,
         AM_Modifier::Alt,
         {0.1f, 0.2f, 0.3f},
         {1, 0.9f},
         {{4, 0.9f}},
         {-1, -1, -1, 0.1f, 0.2f, 0.3f, -1}},
        {"warp at the press position changes nothing",
         G::kFreehand,
         G::kWarp,
         AM_Modifier::Alt,
         {0.1f, 0.2f, 0.3f},
         {2, 0},
         {{2, 0}},
         {0.1f, 0.2f, 0.3f, -1}},
        {"erase clears the range",
         G::kFreehand,
         G::kErase,
         AM_Modifier::Alt,
         {0.1f, 0.2f, 0.3f},
         {1, 0},
         {{2, 0.5f}},
         {0.1f, 0, 0, -1}},
        {"mirror reflects the range",
         G::kFreehand,
         G::kMirror,
         AM_Modifier::Alt,
         {0.1f, 0.2f, 0.3f},
         {0, 0},
         {{2, 0.5f}},
         {-0.3f, -0.2f, -0.1f, -1}},
        {"with hard snap freehand writes grid levels only",
         G::kFreehand,
         0,
         0,
         {},
         {2, 0.1f},
         {{4, 0.9f}},
         {-1, -1, 0, 0.5f, 1, -1},
         2},
        {"scale by the pointer's rise",
         G::kFreehand,
         G::kScale,
         AM_Modifier::Alt,
         {0.1f, 0.2f, 0.3f},
         {1, 0},
         {{1, 0.5f}},
         {0.15f, 0.3f, 0.45f, -1}},
        {"fine adds a hundredth per unit",
         G::kFreehand,
         G::kFine,
         AM_Modifier::Alt,
         {0.25f, 0.5f},
         {1, -0.5f},
         {{1, 0.5f}},
         {0.26f, 0.51f, -0.99f}},
        {"a Control press edits nothing",
         G::kFreehand,
         0,
         AM_Modifier::Control,
         {0.1f},
         {0, 0.9f},
         {{3, 0.9f}},
         {0.1f, -1, -1, -1}},
    };
    for (const Case& c : cases)
    {
        StepRig rig;
        AM_View_GenericStep& s = *rig.step;
        // Set after the rig is built, because building it puts both tools back to their defaults.
        G::drawTool = c.drawTool;
        G::modifierTool = c.modifierTool;
        s.gridSnap = c.snap;
        for (std::size_t i = 0; i < c.start.size(); ++i)
            s.steps[i] = c.start[i];
        // A Control press also returns true: it is accepted although it edits nothing.
        ASSERT_TRUE(s.playMouseDown(rig.at(c.press.x, c.press.y), c.flags)) << c.name;
        for (const vec2& m : c.moves)
            s.playMouseDrag(rig.at(m.x, m.y));
        s.playMouseUp(rig.at(c.moves.back().x, c.moves.back().y));
        expectValues(rig.first(static_cast<std::int32_t>(c.want.size())), c.want, c.name);
        // Gestures send every step of the way; a Control press sends nothing.
        EXPECT_EQ(std::memcmp(rig.engineSteps(), s.steps.data(), 512) == 0, c.flags != AM_Modifier::Control)
            << c.name;
        // A modifier tool's horizontal rotation wraps within the shown steps.
        if (c.modifierTool == G::kShift && c.moves.back().y == c.press.y)
        {
            EXPECT_NEAR(s.steps[15], -1.0f, 1e-6f) << c.name;
        }
    }
    // The static tool would otherwise stay on the last row's choice.
    G::drawTool = G::kFreehand;
}

// A range of a single sample has no width, so a relative position inside it would be 0 / 0. The
// drag therefore stays in one column and only its height may count.
TEST(GenericStep, WarpOnOneSelectedSampleAppliesOnlyTheVerticalExponent)
{
    StepRig rig;
    AM_View_GenericStep& s = *rig.step;
    AM_View_GenericStep::modifierTool = AM_View_GenericStep::kWarp;
    s.steps[3] = 0.0f;
    s.selected.fill(0);
    s.selected[3] = 1;
    s.selectionActive = true;
    s.pendingDeselect = false;
    ASSERT_TRUE(s.playMouseDown(rig.at(3, 0), AM_Modifier::Alt));
    s.playMouseDrag(rig.at(3, 0.5f));
    // The press value 0 maps to the pointer's 0.5; nothing else moves, nothing is NaN.
    EXPECT_NEAR(s.steps[3], 0.5f, 1e-4f);
    for (std::size_t i = 0; i < s.steps.size(); ++i)
        EXPECT_FLOAT_EQ(s.steps[i], i == 3 ? s.steps[3] : -1.0f) << i;
    // A Shift tool with no sample selected in the shown steps changes nothing either.
    AM_View_GenericStep::modifierTool = AM_View_GenericStep::kShift;
    s.selected.fill(0);
    // Step 100 lies past the 16 shown ones while selection mode is still on, so the tool finds an
    // active selection with no step to work on.
    s.selected[100] = 1;
    s.playMouseDown(rig.at(3, 0), AM_Modifier::Alt);
    s.playMouseDrag(rig.at(5, 0));
    for (float v : s.steps)
        EXPECT_FALSE(std::isnan(v));
}

// One editor goes through the whole sequence, so each part starts from the flags and values the
// previous one left.
TEST(GenericStep, HandlesAndSelectionsFollowThePresses)
{
    StepRig rig;
    AM_View_GenericStep& s = *rig.step;
    // This mode has handles that can be grabbed; mode 0, set further down, draws freehand instead.
    s.stepMode = 2;
    // The first Shift-click after construction ends with selection mode off again.
    s.playMouseDown(rig.at(1, 0.5f), AM_Modifier::Shift);
    s.playMouseUp(rig.at(1, 0.5f));
    EXPECT_FALSE(s.selectionActive);
    // The flag outlives selection mode, which is why the handle drag below can still edit step 4
    // although only step 1 is flagged.
    EXPECT_EQ(s.selected[1], 1);

    s.steps[4] = 0.0f;
    // A handle drag of 100 pixels in an inner height of 58 moves the value by 1.
    const vec2 handle = rig.at(4, 0);
    ASSERT_TRUE(s.playMouseDown(handle, 0));
    EXPECT_EQ(s.dragKind, 6);
    // The pointer ends far above the editor: the inner rectangle reaches down to y = 73 at most,
    // and 73 - 100 is already negative. The drag goes on all the same.
    s.playMouseDrag({handle.x, handle.y - 100});
    s.playMouseUp({handle.x, handle.y - 100});
    EXPECT_NEAR(s.steps[4], 1.0f, 1e-5f);
    s.steps[4] = -1.0f;
    // Then a Shift-drag selects a range, and a press on a selected step deselects it.
    s.playMouseDown(rig.at(2, 0.5f), AM_Modifier::Shift);
    s.playMouseDrag(rig.at(5, 0.5f));
    s.playMouseUp(rig.at(5, 0.5f));
    EXPECT_TRUE(s.selectionActive);
    // Step 1, still flagged from the first click, is 0 here: a new range replaces the old flags
    // and does not add to them.
    EXPECT_EQ(std::vector<std::uint8_t>(s.selected.begin(), s.selected.begin() + 7),
              (std::vector<std::uint8_t>{0, 0, 1, 1, 1, 1, 0}));
    s.playMouseDown(rig.at(3, 0.5f), AM_Modifier::Shift);
    EXPECT_EQ(s.dragKind, 4);
    s.playMouseUp(rig.at(3, 0.5f));
    EXPECT_EQ(s.selected[3], 0);
    // A freehand stroke edits only the selected steps.
    s.stepMode = 0;
    s.playMouseDown(rig.at(2, 0.5f), 0);
    s.playMouseDrag(rig.at(5, 0.5f));
    s.playMouseUp(rig.at(5, 0.5f));
    // The stroke crosses steps 2 to 5, but step 3 was deselected just before and keeps its -1.
    expectValues(rig.first(7), {-1, -1, 0.5f, -1, 0.5f, 0.5f, -1}, "selected only");
    // A plain click on an unselected step ends selection mode, the flags kept.
    s.playMouseDown(rig.at(10, 0.5f), 0);
    s.playMouseUp(rig.at(10, 0.5f));
    EXPECT_FALSE(s.selectionActive);
    // The click that ends selection mode is used up by that and draws nothing, though it lands at
    // value 0.5.
    EXPECT_FLOAT_EQ(s.steps[10], -1.0f);
    EXPECT_EQ(s.selected[2], 1);
}

TEST(GenericStep, TheWheelStepsByOneGridDivisionWithHardSnap)
{
    StepRig rig;
    AM_View_GenericStep& s = *rig.step;
    EXPECT_EQ(s.getWheelTarget(), &s);
    s.steps[2] = 0.0f;
    s.gridSnap = 2;
    // With hard snap only the direction counts: three notches move the value by one level of 0.25,
    // just as one notch does on the way back.
    s.mouseWheel(0, 3, 0, rig.at(2, 0), false);
    EXPECT_FLOAT_EQ(s.steps[2], 0.25f);
    s.mouseWheel(0, -1, 0, rig.at(2, 0), false);
    EXPECT_FLOAT_EQ(s.steps[2], 0.0f);
    s.gridSnap = 0;
    s.mouseWheel(0, 2, 0, rig.at(2, 0), false);
    // Without snapping a notch is worth 0.01, and with Shift a hundredth of that: 0.02 + 2 *
    // 0.0001 = 0.0202.
    EXPECT_NEAR(s.steps[2], 0.02f, 1e-6f);
    s.mouseWheel(0, 2, AM_Modifier::Shift, rig.at(2, 0), false);
    EXPECT_NEAR(s.steps[2], 0.0202f, 1e-6f);
}

TEST(GenericStep, CommandsAreOneUndoStepEachAndLeaveTheEnginesBlockEqualToTheSteps)
{
    struct Case
    {
        const char* name;
        std::int32_t countIndex; // into the count list
        std::vector<float> start;
        std::int32_t command;
        std::vector<float> want;
    };
    // Ramp and triangle go on past the count: on 5 steps the ramp starts again at step 5 with -1
    // and -0.5. Soften leaves 0.6 of the lone 1 in place and gives 0.2 to the step after it.
    // Normalize stretches the lowest value to -1 and the highest to 1, so equal values have no
    // span to stretch. Make unipolar takes -0.5 and 0.5 to 0 and 1, not to the 0.25 and 0.75 of (v
    // + 1) / 2.
    const std::vector<Case> cases{
        {"ramp on 5", 3, {}, 50, {-1, -0.5f, 0, 0.5f, 1, -1, -0.5f}},
        {"triangle on 4", 2, {}, 51, {-1, 0, 1, 0, -1}},
        {"quantise 4", 11, {0.3f, 0.4f, -1, 1}, 20, {0.25f, 0.5f, -1, 1}},
        {"soften", 11, {0, 1, 0, 0}, 11, {0, 0.6f, 0.2f}},
        {"normalize", 0, {0.2f, 0.4f}, 12, {-1, 1}},
        {"normalize of one value changes nothing", 0, {0.3f, 0.3f}, 12, {0.3f, 0.3f}},
        {"reverse", 2, {0.1f, 0.2f, 0.3f, 0.4f}, 15, {0.4f, 0.3f, 0.2f, 0.1f, -1}},
        {"straighten", 2, {0.1f, 0.9f, -0.5f, 0.4f}, 13, {0.1f, 0.2f, 0.3f, 0.4f}},
        {"make unipolar", 0, {-0.5f, 0.5f}, 17, {0, 1}},
    };
    for (const Case& c : cases)
    {
        StepRig rig;
        AM_View_GenericStep& s = *rig.step;
        s.steps.fill(-1.0f);
        rig.setCount(c.countIndex);
        for (std::size_t i = 0; i < c.start.size(); ++i)
            s.steps[i] = c.start[i];
        // A copy, since the command overwrites the block. It does not contain the start values,
        // which were written only into the editor.
        const std::vector<std::uint8_t> before = rig.vi.blocks[rig.vi.position("STEPSEQ", "Steps")];
        rig.command(c.command);
        // Closes the pending step so that the history counts it. Even the row that changes no
        // value makes one, because its start values are new to the engine.
        rig.vm.commitUndo();
        expectValues(rig.first(static_cast<std::int32_t>(c.want.size())), c.want, c.name);
        EXPECT_EQ(rig.vm.getUndoHistory().stepCount(), 1) << c.name;
        EXPECT_EQ(std::memcmp(rig.engineSteps(), s.steps.data(), 512), 0) << c.name;
        // The undo brings the engine's block back, and the editor's copy with it.
        rig.vm.undo();
        EXPECT_EQ(rig.vi.blocks[rig.vi.position("STEPSEQ", "Steps")], before) << c.name;
        // After the undo the editor holds the engine's earlier block, not the start values of the
        // row.
        EXPECT_EQ(std::memcmp(before.data(), s.steps.data(), 512), 0) << c.name;
    }
}

// The steps are read as the strengths of harmonics, so a 1 in step 0 and 0 elsewhere gives a
// single sine wave.
TEST(GenericStep, SpectralizeMakesOneFullScaleCycleFromTheFirstHarmonicAndShowsAll128Steps)
{
    StepRig rig;
    AM_View_GenericStep& s = *rig.step;
    rig.setCount(13); // 32 steps
    s.steps.fill(0.0f);
    s.steps[0] = 1.0f;
    // Fixes the random sequence, so the start phase is the same on each run.
    std::srand(7);
    rig.command(56);
    EXPECT_EQ(s.numSteps, 128);
    // The engine gets the list index of 128, which is 17, and not the count itself.
    EXPECT_FLOAT_EQ(rig.vi.get("STEPSEQ", "NumSteps"), 17.0f);
    // One sine cycle over 128 steps: each step and the one a quarter cycle on lie on the
    // unit circle, whatever the start phase.
    float peak = 0.0f;
    // Stops at 96 so that j + 32 stays within the 128 steps. These three quarters of a cycle
    // contain a crest or a trough whatever the phase; steps are 2.8 degrees apart, so the nearest
    // one is at most 1.4 degrees off and still reaches 0.9997.
    for (std::size_t j = 0; j < 96; ++j)
    {
        EXPECT_NEAR(s.steps[j] * s.steps[j] + s.steps[j + 32] * s.steps[j + 32], 1.0f, 1e-3f) << j;
        peak = std::max(peak, std::fabs(s.steps[j]));
    }
    EXPECT_NEAR(peak, 1.0f, 1e-3f);
    EXPECT_EQ(std::memcmp(rig.engineSteps(), s.steps.data(), 512), 0);
    // It closed its undo step itself.
    EXPECT_EQ(rig.vm.getUndoHistory().stepCount(), 1);
}

// Setting a value here changes the engine alone; the editor picks it up at its next timer tick, so
// each change is followed by one.
TEST(GenericStep, TheTimerFollowsTheMeterAndTheTraceFadesForSixtyTicks)
{
    StepRig rig;
    AM_View_GenericStep& s = *rig.step;
    rig.vi.set("STEPSEQ", "Meter", 5.5f);
    s.timerTick();
    // The fraction is cut off, so 5.5 means that step 5 is playing.
    EXPECT_EQ(s.meterStep, 5);
    // A value above the parameter's maximum is taken as its minimum.
    rig.vi.set("STEPSEQ", "Meter", 20.0f);
    s.timerTick();
    EXPECT_FLOAT_EQ(s.meterValue, 0.0f);
    EXPECT_EQ(s.meterStep, 0);

    // Switches from the steps to the wave trace, where the meter value is taken as the phase and
    // not as a step number.
    rig.vi.set("STEPSEQ", "WaveMode", 0.0f);
    rig.vi.set("STEPSEQ", "Meter", 0.5f);
    rig.vi.set("STEPSEQ", "WaveVal", 0.25f);
    s.timerTick();
    EXPECT_EQ(s.stepsShown, 0);
    EXPECT_FLOAT_EQ(s.wavePhase, 0.5f);
    EXPECT_FLOAT_EQ(s.waveValue, 0.25f);
    std::int32_t redraws = 0;
    for (std::int32_t tick = 0; tick < 100; ++tick)
    {
        const std::int32_t before = s.getRedrawCount();
        s.timerTick();
        redraws += s.getRedrawCount() != before ? 1 : 0;
    }
    // The tick above that brought in the phase 0.5 was the first of the sixty; 59 more redraw, and
    // the remaining 41 of the loop do nothing.
    EXPECT_EQ(redraws, 59) << "the ticks after the phase stopped, up to the limit";
    // A press is refused while the trace is shown.
    EXPECT_FALSE(s.playMouseDown(rig.at(2, 0), 0));
}

TEST(GenericStep, HoverWaitsForTheFirstPictureThenShowsTheStepOnTheInfoLine)
{
    StepRig rig;
    AM_View_GenericStep& s = *rig.step;
    s.steps[3] = 0.5f;
    // The event is accepted, yet no step is marked until a draw has taken place.
    EXPECT_TRUE(s.mouseEnter(rig.at(3, 0.5f), rig.at(3, 0.5f)));
    EXPECT_EQ(s.hoverStep, -1) << "before the first draw";
    AM_Context context;
    // Ten pixels of room on each side of the editor: 10 + 132 + 10 by 10 + 68 + 10.
    context.resize(152, 88);
    s.draw(context);
    s.mouseMoved(rig.at(3, 0.5f), rig.at(3, 0.5f));
    EXPECT_EQ(s.hoverStep, 3);
    EXPECT_TRUE(s.hoverOnDot);
    // The info line counts steps from 1 and shows percent, so step 3 at 0.5 reads as number 4 at
    // 50.
    EXPECT_STREQ(rig.vm.getInfoLine(0)->valueText, "#4=50.00");
    s.mouseExited(rig.at(3, 0.5f), rig.at(3, 0.5f));
    EXPECT_EQ(s.hoverStep, -1);
    EXPECT_FALSE(s.hoverOnDot);
}

TEST(GenericStep, SelectionCommandsChangeOnlyFlagsAndRecordNothing)
{
    StepRig rig;
    AM_View_GenericStep& s = *rig.step;
    rig.setCount(6); // 8 steps
    // The rows build on each other, so their order matters: every third step gives 0, 3 and 6,
    // shifting right gives 1, 4 and 7, and shifting left brings the first pattern back before it
    // is inverted.
    const struct
    {
        std::int32_t command;
        std::vector<std::uint8_t> want;
        bool active;
    } cases[] = {
        {75, {1, 0, 0, 1, 0, 0, 1, 0}, true},  // every 3rd
        {73, {0, 1, 0, 0, 1, 0, 0, 1}, true},  // shift right
        {72, {1, 0, 0, 1, 0, 0, 1, 0}, true},  // shift left
        {71, {0, 1, 1, 0, 1, 1, 0, 1}, true},  // invert
        {70, {0, 0, 0, 0, 0, 0, 0, 0}, false}, // deselect
    };
    // Lies past the 8 shown steps, where none of the commands may reach.
    s.selected[9] = 1;
    for (const auto& c : cases)
    {
        rig.command(c.command);
        EXPECT_EQ(std::vector<std::uint8_t>(s.selected.begin(), s.selected.begin() + 8), c.want) << c.command;
        EXPECT_EQ(s.selectionActive, c.active) << c.command;
        EXPECT_EQ(s.selected[9], 1) << "flags past the count stay";
    }
    rig.vm.commitUndo();
    // A commit with nothing pending adds no step, so 0 shows that the selection commands left no
    // edit behind.
    EXPECT_EQ(rig.vm.getUndoHistory().stepCount(), 0);
    // Choosing the snap mode that is on switches snapping off.
    s.gridSnap = 1;
    s.snapToGrid(1);
    EXPECT_EQ(s.gridSnap, 0);
    EXPECT_FLOAT_EQ(rig.vi.get("STEPSEQ", "GridSnap"), 0.0f);
}

TEST(GenericStep, TheContextMenuOffersTheEntriesOfTheStateAndRunsThem)
{
    StepRig rig;
    AM_View_GenericStep& s = *rig.step;
    // A single number on the clipboard makes the menu offer a plain paste and no curve.
    rig.clipboard.setText("30");
    AM_Menu::Menu menu(&rig.vm);
    s.fillContextMenu(menu);
    ASSERT_NE(findMenuAction(menu, "Copy"), nullptr);
    ASSERT_NE(findMenuAction(menu, "Paste"), nullptr);
    EXPECT_EQ(findMenuAction(menu, "Paste Curve"), nullptr);
    EXPECT_NE(findMenuAction(menu, "Spectralize"), nullptr);
    EXPECT_NE(findMenuAction(menu, "Quantise 24"), nullptr) << "no grid colour: the quantise entries";
    EXPECT_EQ(findMenuAction(menu, "Deselect"), nullptr);
    AM_Menu::Action* three = findMenuAction(menu, "3");
    ASSERT_NE(three, nullptr) << "the step count list";
    // The entry is run through its own id, as a click would do. The count 3 is entry 1 of the
    // list, so the engine receives 1 while the editor shows 3 steps.
    three->dispatch(three->getId());
    EXPECT_FLOAT_EQ(rig.vi.get("STEPSEQ", "NumSteps"), 1.0f);
    EXPECT_EQ(s.numSteps, 3);

    auto* grid = new AM_Colour(&rig.vm, "Step Grid", 0x404040ffu);
    rig.vm.addColour(grid);
    // With a colour in this slot the grid exists for the menu, which then offers its snap and
    // subdivision entries.
    s.setColour(grid, AM_View_GenericStep::kColGridLines);
    s.selectAll();
    // A menu is filled for the state at that moment, so the grid colour and the selection need a
    // new one.
    AM_Menu::Menu second(&rig.vm);
    s.fillContextMenu(second);
    EXPECT_NE(findMenuAction(second, "Copy Selected"), nullptr);
    EXPECT_NE(findMenuAction(second, "Paste To Selection"), nullptr);
    EXPECT_NE(findMenuAction(second, "Deselect"), nullptr);
    EXPECT_NE(findMenuAction(second, "Snap Selected"), nullptr);
    // Subdivisions follow the GridLines range, 2 ... 12.
    EXPECT_NE(findMenuAction(second, "12"), nullptr);
    AM_Menu::Action* soft = findMenuAction(second, "Soft Snap");
    ASSERT_NE(soft, nullptr);
    EXPECT_FALSE(soft->isChecked());
}

TEST(GenericStep, CopyWritesPercentLinesAndPasteReadsThemBack)
{
    StepRig rig;
    AM_View_GenericStep& s = *rig.step;
    rig.vi.editParameter("STEPSEQ", "NumSteps").maxValue = 200; // a plain count
    // Whether the parameter is an index or a plain count is settled when the port is connected, so
    // the changed maximum takes effect only by connecting again.
    s.connectParameterPort(AM_View_GenericStep::kPortNumSteps, rig.vi.parameter("STEPSEQ", "NumSteps"));
    ASSERT_FALSE(s.numStepsIsIndex);
    s.numSteps = 5;
    const float five[] = {1, 0.5f, 0, -0.5f, -1};
    std::copy(std::begin(five), std::end(five), s.steps.begin());
    s.copyStepsAsText();
    // Each value is written times 100 with five decimals, and a comma and a line break follow the
    // last one too.
    const std::string text = "100.00000,\n50.00000,\n0.00000,\n-50.00000,\n-100.00000,\n";
    ASSERT_TRUE(rig.clipboard.contents);
    EXPECT_EQ(rig.clipboard.contents->getText(AM_ViewClipboard::kTextKey).value_or(""), text);

    // Neither the values nor the count are left as they were copied, so a paste that did nothing
    // could not pass.
    s.steps.fill(0.25f);
    s.numSteps = 16;
    // Reading comes first in each case: it sorts the clipboard text into a kind and keeps the
    // numbers which the paste then uses.
    EXPECT_EQ(s.readClipboardValues(), AM_View_GenericStep::kClipNumbers);
    s.pasteIntoSteps();
    EXPECT_EQ(s.numSteps, 5);
    expectValues(rig.first(5), {1, 0.5f, 0, -0.5f, -1}, "pasted back");
    EXPECT_FLOAT_EQ(rig.vi.get("STEPSEQ", "NumSteps"), 5.0f);

    // One number goes to the hovered step, as a percentage, clamped.
    const struct
    {
        const char* text;
        float want;
    } single[] = {{"30", 0.3f}, {"250", 1.0f}, {"-12.5", -0.125f}};
    for (const auto& c : single)
    {
        rig.clipboard.setText(c.text);
        // The hovered step is the target of a single number, so it is set before each paste. 250 %
        // would be 2.5 and ends at the top value 1.
        s.hoverStep = 2;
        s.readClipboardValues();
        s.pasteIntoSteps();
        EXPECT_FLOAT_EQ(s.steps[2], c.want) << c.text;
    }
    // Text that is no number pastes nothing.
    rig.clipboard.setText("hello");
    EXPECT_EQ(s.readClipboardValues(), AM_View_GenericStep::kClipNothing);
}

TEST(GenericStep, PastedListsGrowTheIndexedCountAndStrideOverASelection)
{
    StepRig rig;
    AM_View_GenericStep& s = *rig.step;
    const auto list = [](std::int32_t n)
    {
        std::string t;
        // Gives 5, 10, 15 and so on, up to 65 for thirteen numbers. The comma after the last
        // number does not count as one more value.
        for (std::int32_t i = 1; i <= n; ++i)
            t += std::to_string(i * 5) + ",";
        return t;
    };
    rig.clipboard.setText(list(11));
    s.readClipboardValues();
    s.pasteIntoSteps();
    EXPECT_EQ(s.numSteps, 11);
    rig.clipboard.setText(list(13));
    s.readClipboardValues();
    s.pasteIntoSteps();
    // The list of counts has no 13, so the next larger entry, 16 at index 11, is taken. The last
    // step still ends on the last pasted value, 65 %.
    EXPECT_EQ(s.numSteps, 16);
    EXPECT_FLOAT_EQ(s.steps[15], 0.65f);
    EXPECT_FLOAT_EQ(rig.vi.get("STEPSEQ", "NumSteps"), 11.0f);

    // Four numbers onto three selected steps: the stride 4/2 picks values 0, 2 and 3.
    s.selected.fill(0);
    s.selected[1] = s.selected[3] = s.selected[5] = 1;
    s.selectionActive = true;
    rig.clipboard.setText("10,20,30,40");
    s.readClipboardValues();
    s.pasteIntoSteps();
    EXPECT_FLOAT_EQ(s.steps[1], 0.1f);
    EXPECT_FLOAT_EQ(s.steps[3], 0.3f);
    // The third position, 2 * 2 = 4, is one past the end of the four numbers and is held to the
    // last, 40.
    EXPECT_FLOAT_EQ(s.steps[5], 0.4f);
}

TEST(GenericStep, CurveTextPastesOneSamplePerStepAndOneStepTakesTheFirstValue)
{
    StepRig rig;
    AM_View_GenericStep& s = *rig.step;
    UnoSpline::Array curve;
    for (const auto& [x, y] : {std::pair{0.0f, 0.0f}, std::pair{1.0f, 1.0f}})
    {
        UnoSpline::Point q;
        q.x = x;
        q.y = y;
        curve.insertPoint(q, -1);
    }
    rig.clipboard.setText(curve.toText(false, 1));
    ASSERT_EQ(s.readClipboardValues(), AM_View_GenericStep::kClipCurve);
    // The curve is sampled while the clipboard is read, once per shown step and with both ends
    // included. Its heights from 0 to 1 are spread over -1 to 1.
    ASSERT_EQ(s.clipValues.size(), 16u);
    EXPECT_NEAR(s.clipValues.front(), -1.0f, 1e-4f);
    EXPECT_NEAR(s.clipValues.back(), 1.0f, 1e-4f);
    AM_Menu::Menu menu(&rig.vm);
    s.fillContextMenu(menu);
    EXPECT_NE(findMenuAction(menu, "Paste Curve"), nullptr);
    s.pasteIntoSteps();
    EXPECT_NEAR(s.steps[15], 1.0f, 1e-4f);
    // One step takes the curve's first value, never a division by zero.
    s.numSteps = 1;
    // Read again because the samples depend on the step count. With both ends included the spacing
    // would be 1 / (steps - 1), which has no value for one step.
    s.readClipboardValues();
    ASSERT_EQ(s.clipValues.size(), 1u);
    EXPECT_NEAR(s.clipValues[0], -1.0f, 1e-4f);
    // A curve of one point is refused.
    UnoSpline::Array one;
    UnoSpline::Point q;
    one.insertPoint(q, -1);
    rig.clipboard.setText(one.toText(false, 1));
    EXPECT_NE(s.readClipboardValues(), AM_View_GenericStep::kClipCurve);
}

TEST(GenericStep, KeysActWithAltWhereTheyMustAndPassTheRestOn)
{
    StepRig rig;
    AM_View_GenericStep& s = *rig.step;
    rig.setCount(6); // 8 steps
    // The rows share one editor, and each starts from the selection of the row before. Every third
    // step selects 0, 3 and 6, and the shift moves that to 1, 4 and 7, the steps the value keys
    // then change.
    const struct
    {
        std::int32_t key;
        std::uint32_t flags;
        std::function<bool(AM_View_GenericStep&)> done;
        const char* what;
    } cases[] = {
        {'a', AM_Modifier::Alt,
         [](AM_View_GenericStep& c) { return c.selectionActive && c.selected[7] == 1; }, "select all"},
        {27, 0, [](AM_View_GenericStep& c) { return !c.selectionActive; }, "escape deselects"},
        {'3', AM_Modifier::Alt,
         [](AM_View_GenericStep& c) { return c.selected[3] == 1 && c.selected[1] == 0; }, "every 3rd"},
        {29, AM_Modifier::Alt,
         [](AM_View_GenericStep& c) { return c.selected[4] == 1 && c.selected[3] == 0; }, "shift right"},
        // Value keys act on the selection: steps 1, 4 and 7 by now.
        {'i', 0, [](AM_View_GenericStep& c) { return c.steps[1] == 1.0f && c.steps[0] == -1.0f; },
         "invert values"},
        {8, 0, [](AM_View_GenericStep& c) { return c.steps[4] == 0.0f && c.steps[0] == -1.0f; },
         "backspace resets"},
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE(s.handleKeyEvent(c.key, c.flags)) << c.what;
        EXPECT_TRUE(c.done(s)) << c.what;
    }
    // Alt+C copies the selected steps, Alt+V pastes what the clipboard holds then.
    EXPECT_TRUE(s.handleKeyEvent('c', AM_Modifier::Alt));
    // Three lines for steps 1, 4 and 7, which the backspace row has just set to 0; the five
    // unselected steps are not copied.
    EXPECT_EQ(rig.clipboard.contents->getText(AM_ViewClipboard::kTextKey).value_or(""),
              "0.00000,\n0.00000,\n0.00000,\n");
    rig.clipboard.setText("40");
    EXPECT_TRUE(s.handleKeyEvent('v', AM_Modifier::Alt));
    // With a selection active, one number goes to the selected steps and not to a hovered one.
    EXPECT_FLOAT_EQ(s.steps[1], 0.4f);
    EXPECT_FLOAT_EQ(s.steps[7], 0.4f);
    EXPECT_FLOAT_EQ(s.steps[0], -1.0f);
    // Without Alt the Alt letters are the base's, which leaves the selection alone.
    s.selected.fill(0);
    s.selectionActive = false;
    s.handleKeyEvent('a', 0);
    EXPECT_FALSE(s.selectionActive);
    EXPECT_TRUE(s.wantsAltKeys());
}

TEST(GenericStep, InspectorPropertiesAreItsSkinPropertiesAndTheBaseLineWidthIsAlwaysWritten)
{
    StepRig rig;
    AM_View_GenericStep& s = *rig.step;
    s.setProperty("dot shape", 0, "circle");
    s.setProperty("fader width", 0, "80");
    s.setProperty("pixel alignment", 0, "7"); // out of range: the default
    EXPECT_EQ(s.dotShape, 1);
    EXPECT_FLOAT_EQ(s.faderWidth, 80.0f);
    EXPECT_EQ(s.pixelAlignment, 0);
    // A temporary file that vanishes when it is closed. It is open for reading and writing, and
    // the rewind is needed to read from the start what was just written.
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    s.outputProperties(file);
    std::rewind(file);
    std::string text;
    // The character is kept as an int, since EOF lies outside the range of characters.
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
        text += static_cast<char>(c);
    std::fclose(file);
    const std::string name = s.getName();
    for (const std::string line :
         {"name='dot shape' id='0' value='circle'", "name='fader width' id='0' value='80.00'",
          "name='base line width' id='0' value='1.00'"})
        EXPECT_NE(text.find("PROPERTY control='" + name + "' " + line), std::string::npos) << line << "\n"
                                                                                           << text;
    // Values at their default are left out.
    EXPECT_EQ(text.find("pixel alignment"), std::string::npos);
    EXPECT_EQ(text.find("dot size"), std::string::npos);
}

// The noise is one shared sequence. It is reset to learn its first number and reset again so that
// the constructor draws the same one.
TEST(GenericStep, ConstructionFillsTheStepsFromTheSharedNoise)
{
    resetGuiNoise();
    const float first = guiNoise();
    EXPECT_GE(first, 0.0f);
    EXPECT_LT(first, 1.0f);
    resetGuiNoise();
    SliderTestInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    vm.clearSetup();
    // Any tool other than erase would do: the check below shows that construction itself sets the
    // static tool.
    AM_View_GenericStep::modifierTool = AM_View_GenericStep::kWarp;
    // A plain local, not given to the skin root and with no parameters bound. Declared after the
    // view manager, it is destroyed before it.
    AM_View_GenericStep step(&vm, {0, 0, 132, 68});
    // Moves the noise range from [0, 1) to [-1, 1), which is why the upper bound below is strict.
    EXPECT_FLOAT_EQ(step.steps[0], 2 * first - 1);
    for (float v : step.steps)
    {
        EXPECT_GE(v, -1.0f);
        EXPECT_LT(v, 1.0f);
    }
    EXPECT_EQ(AM_View_GenericStep::modifierTool, AM_View_GenericStep::kErase);
    EXPECT_EQ(step.hoverStep, -1);
    EXPECT_EQ(step.meterStep, -1);
    EXPECT_FALSE(step.selectionActive);
    for (std::size_t i = 0; i < step.steps.size(); ++i)
    {
        EXPECT_EQ(step.selected[i], 0);
        EXPECT_FLOAT_EQ(step.backup[i], 0.0f);
    }
}

namespace
{
// The editor's picture in each mode, with a selection, the playing step, the hovered
// handle and the grid, at scales 1 and 2.
struct StepLook
{
    const char* golden;
    std::int32_t mode;
    std::int32_t dotShape;
    // Replaces the steps by the wave trace, so the mode has no say in that picture's name.
    bool trace;
};
} // namespace

TEST(GenericStep, StairsLinesBarsAndTheWaveTraceDrawTheirGoldensAtScales1And2)
{
    const StepLook looks[] = {{"generic_step_stairs", 0, 0, false},
                              {"generic_step_lines", 1, 1, false},
                              {"generic_step_bars", 2, 1, false},
                              {"generic_step_bars_square", 2, 0, false},
                              {"generic_step_trace", 2, 0, true}};
    for (const StepLook& look : looks)
    {
        StepRig rig;
        AM_View_GenericStep& s = *rig.step;
        // Each slot has its own colour, so two slots mixed up in the drawing code would show in
        // the picture.
        const std::pair<std::int32_t, std::uint32_t> colours[] = {
            {AM_View_GenericStep::kColBackground, 0x101820ffu},
            {AM_View_GenericStep::kColBorder, 0x607080ffu},
            {AM_View_GenericStep::kColDot, 0xe0e0e0ffu},
            {AM_View_GenericStep::kColLine, 0x4080c0ffu},
            {AM_View_GenericStep::kColSelectDot, 0xffc040ffu},
            {AM_View_GenericStep::kColMeter, 0x40ff80ffu},
            {AM_View_GenericStep::kColFill, 0x20406080u},
            {AM_View_GenericStep::kColSelectStep, 0xc06020ffu},
            {AM_View_GenericStep::kColMeterStep, 0x80a0e0ffu},
            {AM_View_GenericStep::kColGridLines, 0x303840ffu},
            {AM_View_GenericStep::kColBaseLine, 0x505860ffu}};
        for (const auto& [slot, rgba] : colours)
        {
            auto* c = new AM_Colour(&rig.vm, ("Step " + std::to_string(slot)).c_str(), rgba);
            rig.vm.addColour(c);
            s.setColour(c, slot);
        }
        s.stepMode = look.mode;
        s.dotShape = look.dotShape;
        // A sine of height 0.8 gives values on both sides of the base line without touching the
        // upper or lower edge.
        for (std::int32_t i = 0; i < 16; ++i)
            s.steps[static_cast<std::size_t>(i)] = std::sin(static_cast<float>(i) * 0.45f) * 0.8f;
        s.selected.fill(0);
        s.selected[5] = s.selected[6] = 1;
        s.selectionActive = true;
        // The playing step, the hovered step and the two selected ones lie apart, so each marking
        // can be seen by itself.
        s.meterStep = 9;
        s.hoverStep = 12;
        s.hoverOnDot = true;
        if (look.trace)
        {
            s.stepsShown = 0;
            // Each draw adds to the trace's history, so eight draws with phases from 0.1 to 0.8
            // build a line to look at. The pictures themselves are thrown away.
            for (std::int32_t k = 0; k < 8; ++k)
            {
                s.wavePhase = 0.1f * static_cast<float>(k + 1);
                s.waveValue = std::sin(static_cast<float>(k)) * 0.7f;
                AM_Context warm;
                warm.resize(152, 88);
                s.draw(warm);
            }
        }
        // Every picture of the trace moves its history on: both scales start from the same one.
        const auto traceX = s.traceX;
        const auto traceY = s.traceY;
        SCOPED_TRACE(look.golden);
        GoldenPng::expectDrawnAtScales(look.golden, 152, 88, 2,
                                       [&](AM_Context& context, std::int32_t)
                                       {
                                           // Puts the saved history back before each scale;
                                           // otherwise the second picture would start from what
                                           // the first had added.
                                           s.traceX = traceX;
                                           s.traceY = traceY;
                                           s.draw(context);
                                       });
        EXPECT_TRUE(s.drawnOnce);
    }
}
