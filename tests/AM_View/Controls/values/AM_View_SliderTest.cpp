// The slider as a user meets it through the control base's mouse and wheel entry points:
// drag modes and their steps, reset, iterative stepping, snap points, attached panes;
// its modulation spot (hit test, depth drag, reset, menu, adding a modulation and its
// undo); the layer selection extension alone; and the fader box.

#include "AM_View/Controls/values/AM_View_Slider.h"
#include "AM_View/control/AM_Modifiers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/control/AM_ControlTreeVisit.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/modulation/AM_ModMatrixModel.h"
#include "AM_View/graphics/AM_Shape.h"
#include "AM_View/objects/AM_UndoObject.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "AM_View/Controls/values/AM_View_Display.h"
#include "AM_View/Controls/values/AM_View_FaderBox.h"
#include "AM_View/Controls/modulation/AM_View_ModAssigner.h"
#include "AM_View/Controls/layout/LayerSelectionExtension.h"
#include "AM_View/SliderTestEngine.h"
#include "AM_View/SliderTestModule.h"
#include "AM_View/ViewInterfaceRig.h"
#include "DovuvUzuzuzuFrame/AM_ProcessDescription.h"
#include "ObjectLibrary/AM_PreferenceDefinition.h"
#include "ObjectLibrary/AM_PreferencesView.h"
#include "support/GoldenPng.h"
#include "support/GoldenScales.h"
#include "support/LogCapture.h"
#include "support/OpenMenu.h"
#include "tests/AM_View/MenuActions.h"
#include "tests/AM_View/PlaceControl.h"

namespace
{
// All 32 bits are set, so a control added with this mask belongs to every layer that the mask can
// name and its parent's current layer does not matter to a test.
constexpr std::uint32_t kSliderAllLayers = 0xFFFFFFFFu;
// The product's modulation menu names these sources "LFO 1" and "LFO 2".
constexpr std::int32_t kSliderLfo1 = 15, kSliderLfo2 = 16;

// An editor over the slider test interface, with controls placed in its skin root.
struct SliderRig
{
    SliderTestInterface vi;
    // Declared after vi because it is built from vi's address. Members are constructed in this
    // order and destroyed in reverse, so the manager goes away before the interface it points to.
    OpenMenu::AnsweringViewMan vm{&vi, nullptr};

    // Runs before the member initialisers of the rigs derived from this one, so those can already
    // place controls in the skin root.
    SliderRig() { vm.clearSetup(); }

    // Returns the concrete type it was given, so a derived rig can place and keep a control in one
    // expression. After this the tests leave the control in the tree. The two that delete one
    // first take it out with unlink and mark it as disposing.
    template <class T>
    T* place(T* control)
    {
        return placeShown(vm.getSkinRoot(), control, kSliderAllLayers);
    }
    // Port 0 is the value port. The default frame is 100 pixels high, which gives a 0..100
    // parameter one unit per pixel in a relative drag, so expected values can be read off the y
    // coordinates. Several sliders may be connected to the same parameter.
    AM_View_Slider* slider(const char* module, const char* name, AM_Rect bounds = {0, 0, 24, 100})
    {
        auto* s = place(new AM_View_Slider(&vm, bounds));
        s->connectParameterPort(0, vi.parameter(module, name));
        return s;
    }
    // Gives the pane a name, because the "clientpane" property finds its pane by name, and leaves
    // it on layer 0 so that a later switch shows as a change.
    AM_View_Pane* pane(const char* name, std::int32_t layers)
    {
        auto* p = place(new AM_View_Pane(&vm, {200, 0, 50, 50}));
        p->setName(name);
        // Ends as well when addLayer refuses, so asking for more layers than a pane can hold gives
        // a smaller pane, not an endless loop.
        while (p->getLayerCount() < layers && p->addLayer())
        {
        }
        p->selectLayer(0);
        return p;
    }
    // One press, one move and a release at the place of the move. The modifiers go to the press
    // alone, so a slider has to remember from the press that the drag is a fine one.
    void drag(AM_ViewControl& c, vec2 from, vec2 to, std::uint32_t modifiers = 0)
    {
        c.mouseDown(from, modifiers);
        c.mouseDrag(to);
        c.mouseUp(to);
    }
    // The record names of the last step done.
    std::vector<std::string> lastStepNames()
    {
        // The step's own name comes first, then the names of its direct children; deeper records
        // are not visited. The list stays empty when no step has been done.
        std::vector<std::string> names;
        if (AM_UndoObject* step = AM_UndoObject::lastDone(vm.getUndoHistory().getFirstStep()))
        {
            names.emplace_back(step->getName());
            for (AM_Tree* r = step->getFirstChild(); r; r = r->getNext())
                names.emplace_back(r->getName());
        }
        return names;
    }
    // Compares whole names by content; a name that merely contains the text does not count.
    static bool names(const std::vector<std::string>& list, const char* name)
    {
        return std::find(list.begin(), list.end(), name) != list.end();
    }
};

// The menu item of that text, searched through the sub-menus.
} // namespace

// --- value changes --------------------------------------------------------------------------

TEST(Slider, ADragChangesTheParameterInOneUndoStepShiftIsFinerControlClickResets)
{
    SliderRig rig;
    AM_View_Slider* s = rig.slider("VCF", "Cutoff");
    const float start = rig.vi.get("VCF", "Cutoff");
    // y grows downward, so going from 50 to 40 is ten pixels up and raises the value by 10.
    rig.drag(*s, {12, 50}, {12, 40});
    const float moved = rig.vi.get("VCF", "Cutoff");
    EXPECT_FLOAT_EQ(moved, start + 10.0f) << "100 over 100 pixels: 1 per pixel upward";
    // Press, move and release together leave a single step; otherwise the one undo below could not
    // return to the start value.
    EXPECT_EQ(rig.vm.getUndoHistory().stepCount(), 1);
    rig.vm.undo();
    EXPECT_FLOAT_EQ(rig.vi.get("VCF", "Cutoff"), start);
    // Brings the moved value back, since the Shift drag below is measured from it.
    rig.vm.redo();

    // The same ten pixels now give 0.1 in place of 10: Shift divides the step by a hundred.
    rig.drag(*s, {12, 50}, {12, 40}, AM_Modifier::Shift);
    EXPECT_NEAR(rig.vi.get("VCF", "Cutoff"), moved + 0.1f, 1e-4f);

    // The press is at y = 80, far from the middle, so a slider that took the pointer's position
    // would end near 20. Getting 50 shows that Control ignores the position and sets the default.
    s->mouseDown({12, 80}, AM_Modifier::Control);
    s->mouseUp({12, 80});
    EXPECT_FLOAT_EQ(rig.vi.get("VCF", "Cutoff"), 50.0f);
}

// The value per pixel comes from the parameter's range and the slider's length. Three pixels at 10
// each take "Wide" from 0 to 30, while "Reso" moves by 0.005 for each pixel.
TEST(Slider, RelativeDragsMoveInRoundStepsOfTheTravel)
{
    SliderRig rig;
    AM_View_Slider* wide = rig.slider("GATE", "Wide");
    EXPECT_FLOAT_EQ(wide->valuePerPixel(), 10.0f);
    rig.drag(*wide, {12, 50}, {12, 47});
    EXPECT_FLOAT_EQ(rig.vi.get("GATE", "Wide"), 30.0f);
    AM_View_Slider* unit = rig.slider("VCF", "Reso");
    EXPECT_FLOAT_EQ(unit->valuePerPixel(), 0.005f);

    AM_View_Slider* fixed = rig.slider("GATE", "Fixed");
    // The interface counts the values sent to it. Taking the difference leaves out whatever was
    // sent while the sliders were being set up.
    const std::int32_t sent = rig.vi.sent;
    fixed->setProperty("direction", 0, "horizontal");
    // With minimum equal to maximum, a position computed as (value - min) / (max - min) would be 0
    // / 0. Both drag modes have to get past that: each press sends the unchanged 5 once and each
    // move sends nothing, which makes two in all.
    for (bool relative : {true, false})
    {
        fixed->enableRelative = relative;
        fixed->mouseDown({5, 50}, 0);
        fixed->mouseDrag({20, 50});
        fixed->mouseUp({20, 50});
    }
    EXPECT_EQ(rig.vi.sent - sent, 2)
        << "only the presses send the value as it is: an empty range has no position";
    EXPECT_FLOAT_EQ(rig.vi.get("GATE", "Fixed"), 5.0f);
}

// Without relative drags a horizontal slider whose track is too short for hundredths puts
// the handle's centre under the pointer, from either end, held to the range past the frame
// (the test engine keeps what it is sent in hundredths).
TEST(Slider, WithoutRelativeDragsAShortSlidersHandleFollowsThePointer)
{
    SliderRig rig;
    // The frame runs from x = 10 to x = 70, so a result that forgot to subtract the frame's origin
    // would be visibly off.
    AM_View_Slider* s = rig.slider("VCF", "Reso", {10, 0, 60, 20});
    s->setProperty("direction", 0, "horizontal");
    s->enableRelative = false;
    // A length of 0 tests the track without a handle. 9 is odd, so its half is rounded down to 4
    // and the two ends of the track are not symmetrical.
    for (const float handle : {0.0f, 9.0f})
        for (const bool upsideDown : {false, true})
        {
            s->upsideDown = upsideDown;
            s->handleLength = handle;
            s->mouseDown({40, 10}, 0);
            // The last two positions, 5 and 90, lie outside the frame on either side and must give
            // the ends of the range.
            for (const float x : {40.0f, 23.5f, 61.0f, 12.0f, 5.0f, 90.0f})
            {
                s->mouseDrag({x, 10});
                const float half = std::floor(handle * 0.5f);
                // The frame loses one pixel at each end and the handle's centre loses the handle's
                // length as well. With a handle of 9 the centre starts at 10 + 1 + 4 = 15 and
                // travels 60 - 2 - 9 = 49 pixels, so x = 23.5 gives 8.5 / 49 = 0.173. At x = 12
                // the result is negative and is held at 0.
                const float u = std::clamp((x - (10.0f + 1.0f + half)) / (60.0f - 2.0f - handle), 0.0f, 1.0f);
                // The interface rounds to hundredths, so the value read back may be off by half of
                // one, 0.005; the rest of the tolerance is for float error. Upside down, the same
                // place counts from the other end.
                EXPECT_NEAR(rig.vi.get("VCF", "Reso"), upsideDown ? 1.0f - u : u, 0.0051f)
                    << handle << " " << upsideDown << " " << x;
            }
            s->mouseUp({90, 10});
        }
}

// Three kinds of parameter are compared: "Mode" with two states, "Steps" with more and the
// continuous "Cutoff". "Only Buttons" takes in the first, "All" adds the second, and the third is
// left out under both, so it keeps its normal drag.
TEST(Slider, OnlyButtonsStepsTwoStateIntegersAndAllStepsEveryInteger)
{
    SliderRig rig;
    AM_View_Slider* mode = rig.slider("GATE", "Mode");
    AM_View_Slider* steps = rig.slider("GATE", "Steps");
    AM_View_Slider* cutoff = rig.slider("VCF", "Cutoff");
    for (AM_View_Slider* s : {mode, steps, cutoff})
        s->preferenceChanged("Iterative Mode", "Only Buttons");
    EXPECT_TRUE(mode->iterativeApplies());
    EXPECT_FALSE(steps->iterativeApplies());
    EXPECT_FALSE(cutoff->iterativeApplies());
    std::vector<float> seen;
    for (int i = 0; i < 3; ++i)
    {
        // Each press is at the same low point, so the changing results come from stepping on from
        // the current value and not from where the pointer is.
        mode->mouseDown({12, 90}, 0);
        mode->mouseUp({12, 90});
        seen.push_back(rig.vi.get("GATE", "Mode"));
    }
    EXPECT_EQ(seen, (std::vector<float>{1.0f, 0.0f, 1.0f})) << "past the maximum comes the minimum";
    steps->preferenceChanged("Iterative Mode", "All");
    EXPECT_TRUE(steps->iterativeApplies());
    cutoff->preferenceChanged("Iterative Mode", "All");
    EXPECT_FALSE(cutoff->iterativeApplies());
}

// Snap points are fractions of the range, so on 0..100 they stand at 25 and 80. Both ends of the
// range compete with them when the press lies beyond the outermost point.
TEST(Slider, AltSnapsAHorizontalPressToTheNearestSnapPoint)
{
    SliderRig rig;
    // Has to exist before the presses, since the count further down reads the lines logged while
    // it lives.
    TestLogCapture log;
    rig.vi.setSnapPoints({{0.8f, "High"}, {0.25f, "Quarter"}});
    AM_View_Slider* s = rig.slider("VCF", "Cutoff", {0, 0, 100, 20});
    s->setProperty("direction", 0, "horizontal");
    s->connectParameterPort(AM_View_Slider::kPortSnapping, rig.vi.parameter("SNAP", "Points"));
    // x = 30 is about 5 from the point at 25 and about 50 from the one at 80, so the lower one
    // wins. The press also loads the points by itself; this test does not call loadSnapPoints.
    s->mouseDown({30, 10}, AM_Modifier::Alt);
    s->mouseUp({30, 10});
    EXPECT_FLOAT_EQ(rig.vi.get("VCF", "Cutoff"), 25.0f);
    EXPECT_EQ(s->snapPointCount, 2);
    EXPECT_STREQ(s->snapPoints[0].name, "High") << "kept highest first";
    // About 10 from 80 and 45 from 25, so the value jumps up to the higher point.
    s->mouseDown({70, 10}, AM_Modifier::Alt);
    s->mouseUp({70, 10});
    EXPECT_FLOAT_EQ(rig.vi.get("VCF", "Cutoff"), 80.0f);
    // 95 is nearer to the maximum at 100 than to the point at 80, so the value goes to the end of
    // the range although no snap point is there.
    s->mouseDown({95, 10}, AM_Modifier::Alt);
    s->mouseUp({95, 10});
    EXPECT_FLOAT_EQ(rig.vi.get("VCF", "Cutoff"), 100.0f) << "above the last point the range end competes";
    EXPECT_GE(TestLogCapture::countEqual("click ain't in handle, we set a straight value"), 1);

    s->mouseDown({30, 10}, 0); // without Alt the press drags relatively from where it is
    s->mouseUp({30, 10});
    EXPECT_FLOAT_EQ(rig.vi.get("VCF", "Cutoff"), 100.0f);
}

// An exact tie goes to the point at or below between two points, and to the range's ends
// when only one side has a point.
TEST(Slider, SnapTiesGoToThePointBelowOrToTheRangeEnds)
{
    // Each value lies exactly halfway. 50 is 25 away from both 25 and 75 and takes the lower. With
    // the single point at 50, a value of 25 ties with the minimum and 75 with the maximum, and in
    // both cases the end wins over the point.
    const struct
    {
        std::vector<std::pair<float, const char*>> points;
        float value, snapped;
    } cases[] = {{{{0.75f, "Upper"}, {0.25f, "Lower"}}, 50.0f, 25.0f},
                 {{{0.5f, "Half"}}, 25.0f, 0.0f},
                 {{{0.5f, "Half"}}, 75.0f, 100.0f}};
    for (const auto& c : cases)
    {
        // A new rig for each case, so that no snap points are left over from the case before.
        SliderRig rig;
        rig.vi.setSnapPoints(c.points);
        AM_View_Slider* s = rig.slider("VCF", "Cutoff", {0, 0, 100, 20});
        s->setProperty("direction", 0, "horizontal");
        s->connectParameterPort(AM_View_Slider::kPortSnapping, rig.vi.parameter("SNAP", "Points"));
        // No press happens here, so the points are loaded and the Alt flag is set by hand.
        // snapToPoints then returns its result without a mouse event and can be tested on an exact
        // tie.
        s->loadSnapPoints();
        s->snapWithAlt = true;
        EXPECT_FLOAT_EQ(s->snapToPoints(c.value), c.snapped) << c.value;
    }
}

// The wheel moves "Cutoff" by 1 a notch. From 49 the first notch reaches the detent at 50, the
// next two are used up by its width of 2, and the fourth moves on to 51.
TEST(Slider, DetentsFromTheSkinHoldAWheelOnTheirValue)
{
    SliderRig rig;
    AM_View_Slider* s = rig.slider("VCF", "Cutoff");
    s->setProperty("detents", 0, "50");
    s->setProperty("detentWidth", 0, "2");
    // Checked first, because without a parsed detent the wheel would simply count 50, 51, 52, 53.
    ASSERT_EQ(s->valueMapping.detentPositions, std::vector<float>{50.0f});
    rig.vi.set("VCF", "Cutoff", 49.0f);
    // The interface was given 49 above; the slider is told the same value itself, so that both
    // agree before the first notch.
    float v = 49.0f;
    s->setParameterValue(0, &v);
    std::vector<float> seen;
    for (int i = 0; i < 4; ++i)
    {
        s->mouseWheel(0, 1, 0, {12, 80}, false);
        seen.push_back(rig.vi.get("VCF", "Cutoff"));
    }
    EXPECT_EQ(seen, (std::vector<float>{50.0f, 50.0f, 50.0f, 51.0f}));
}

// One notch is a hundredth of the range: 1 on 0..100 and 0.01 on 0..1. Shift makes it a hundredth
// of that again.
TEST(Slider, WheelStepsByTheRangeAndWantRTZBlocksIt)
{
    struct Case
    {
        const char* module;
        const char* name;
        std::uint32_t modifiers;
        float step;
    } cases[] = {
        {"VCF", "Cutoff", 0, 1.0f}, {"VCF", "Cutoff", AM_Modifier::Shift, 0.01f}, {"VCF", "Reso", 0, 0.01f}};
    for (const Case& c : cases)
    {
        // Each case starts from an untouched interface, so the step is measured from the
        // parameter's initial value and not from what the last case left.
        SliderRig rig;
        AM_View_Slider* s = rig.slider(c.module, c.name);
        const float start = rig.vi.get(c.module, c.name);
        s->mouseWheel(0, 1, c.modifiers, {12, 80}, false);
        EXPECT_NEAR(rig.vi.get(c.module, c.name), start + c.step, 1e-5f) << c.name << c.modifiers;
        s->mouseWheel(9, 1, 0, {12, 80}, false); // mostly sideways: ignored in "vertical only"
        EXPECT_NEAR(rig.vi.get(c.module, c.name), start + c.step, 1e-5f);
    }
    SliderRig rig;
    AM_View_Slider* s = rig.slider("VCF", "Cutoff");
    // With this property on, the release of the mouse brings back the default. A wheel has no
    // release, so a value it changed would stay where it was; the notch is therefore ignored.
    s->setProperty("wantRTZ", 0, "YES");
    s->mouseWheel(0, 1, 0, {12, 80}, false);
    EXPECT_FLOAT_EQ(rig.vi.get("VCF", "Cutoff"), 50.0f);
    // Twenty pixels up would leave 70; the release puts it back to 50.
    rig.drag(*s, {12, 50}, {12, 30});
    EXPECT_FLOAT_EQ(rig.vi.get("VCF", "Cutoff"), 50.0f) << "released: back to the default";
}

TEST(Slider, ADoubleClickResetsOrStepsThroughTheCycleSpots)
{
    SliderRig rig;
    AM_View_Slider* s = rig.slider("VCF", "Cutoff");
    // Thirty pixels up take the value to 80, away from the default, so that the reset can be seen.
    rig.drag(*s, {12, 50}, {12, 20});
    s->doubleClick({12, 50}, 0);
    EXPECT_FLOAT_EQ(rig.vi.get("VCF", "Cutoff"), 50.0f);
    // The stops are the detents together with both ends of the range. Each double click goes to
    // the next one above the current value: from 50 to 75, then 100, and from the maximum round to
    // the minimum, 0.
    s->setProperty("detents", 0, "25;75");
    s->setProperty("cycleSpots", 0, "YES");
    std::vector<float> seen;
    for (int i = 0; i < 3; ++i)
    {
        s->doubleClick({12, 50}, 0);
        seen.push_back(rig.vi.get("VCF", "Cutoff"));
    }
    EXPECT_EQ(seen, (std::vector<float>{75.0f, 100.0f, 0.0f}));
}

// The preferences menu offers only entries whose values the store knows: registering a
// tree gives "Iterative Mode" (section "Slider") and "Detents" their lists, and "Scroll
// Horizontal" exists only once a slider lies across.
TEST(Slider, RegisteringGivesTheSlidersPreferencesTheirValueLists)
{
    // Answers the option names of one stored preference. The text "<no entry>" stands for a
    // preference that does not exist, which keeps that case apart from an entry whose list is
    // empty.
    const auto optionsOf = [](AM_ViewMan& vm, const char* section, const char* name)
    {
        std::vector<std::string> names;
        if (const AM_PreferenceEntry* e = vm.getSharedPreferenceView()->getSetupPreferences(section, name, 0))
            for (std::int32_t i = 0; i < e->optionCount; ++i)
                names.emplace_back(e->optionNames[i].c_str());
        else
            names.emplace_back("<no entry>");
        return names;
    };
    // Writes each definition that the slider itself hands out as section/name=default, so that one
    // comparison checks all three fields as well as their order.
    const auto definitionNames = [](const AM_View_Slider& s)
    {
        std::vector<const AM_PreferenceDefinition*> list;
        s.getPreferenceDefinitions(list);
        std::vector<std::string> names;
        for (const AM_PreferenceDefinition* d : list)
            names.push_back(std::string(d->section) + "/" + d->name + "=" + d->defaultValue);
        return names;
    };
    for (const bool across : {false, true})
    {
        // One pass has an upright slider and one has it lying across, each with its own manager.
        SliderRig rig;
        AM_ProcessDescription product{};
        // The pass's number becomes part of the product name, so the two passes register their
        // preferences under different names and the second cannot pass on entries made by the
        // first.
        std::snprintf(product.pluginName, sizeof product.pluginName, "Slider Prefs %d", across ? 1 : 0);
        rig.vm.setPluginDescription(product);
        ASSERT_NE(rig.vm.getSharedPreferenceView(), nullptr);
        AM_View_Slider* s = rig.slider("VCF", "Cutoff");
        // The direction has to be set before the tree is registered, because it decides whether
        // the slider offers "Scroll Horizontal" at all.
        if (across) s->setProperty("direction", 0, "horizontal");
        rig.vm.getSkinRoot()->registerPreferences(false, nullptr);

        const std::vector<std::string> noYes{"NO", "YES"};
        // This entry is present for both directions, though the slider's own definition list,
        // checked below, does not contain it.
        EXPECT_EQ(optionsOf(rig.vm, "Slider", "Iterative Mode"),
                  (std::vector<std::string>{"Off", "Only Buttons", "All"}));
        EXPECT_EQ(optionsOf(rig.vm, "All", "Detents"), noYes);
        if (across)
        {
            EXPECT_EQ(
                definitionNames(*s),
                (std::vector<std::string>{"All/Scroll Horizontal=invert sliders only", "All/Detents=YES"}));
            EXPECT_EQ(optionsOf(rig.vm, "All", "Scroll Horizontal"),
                      (std::vector<std::string>{"standard", "inverted", "invert sliders only"}));
            // The value of a newly registered preference is the default from its definition.
            // value_or turns a missing one into a failed comparison in place of an access to an
            // empty optional.
            EXPECT_EQ(rig.vm.getPreference("All", "Scroll Horizontal", 0).value_or(""),
                      "invert sliders only");
        }
        else
        {
            EXPECT_EQ(definitionNames(*s), (std::vector<std::string>{"All/Detents=YES"}));
            EXPECT_EQ(optionsOf(rig.vm, "All", "Scroll Horizontal"),
                      (std::vector<std::string>{"<no entry>"}));
        }
        // The stored choice reaches the slider through the registration's listener.
        rig.vm.setPreference("Slider", "Iterative Mode", "All", 0, 1, false);
        // The slider keeps the choice as its place in the option list: "Off" is 0, "Only Buttons"
        // 1 and "All" 2.
        EXPECT_EQ(s->iterativeMode, 2);
        // Done while the slider and the manager still exist, as the registration connects the two
        // through a listener.
        rig.vm.getSkinRoot()->unregisterPreferences(false);
    }
}

// The records come in three blocks: 0 to 4 belong to the modulation spot, 5 to 17 to the slider
// and 18 to 20 to the detents. A property added to one block shifts the ones behind it, so the sum
// and the indices have to be changed together.
TEST(Slider, InspectorListsTheSpotThenTheSliderThenTheDetents)
{
    SliderRig rig;
    AM_View_Slider* s = rig.slider("VCF", "Cutoff");
    // describeProperties writes through a bare pointer and is not told the size of the buffer, so
    // it gets room for the largest number of properties.
    std::vector<AM_View_Property> records(iView_PropertyInterface::kMaxProperties);
    ASSERT_EQ(s->describeProperties(records.data()), 5 + 13 + 3);
    EXPECT_STREQ(records[0].name, "MatrixSpot X");
    EXPECT_STREQ(records[5].name, "relativeMoveMultiplier");
    EXPECT_STREQ(records[17].name, "leftInset");
    EXPECT_STREQ(records[19].name, "detents");
    s->setProperty("Meter Rect", 0, "SliderHandleMeter");
    EXPECT_EQ(s->meterRect, 2);
    s->setProperty("Enable MatrixSpot", 0, "NO");
    EXPECT_FALSE(s->matrixSpotEnabled);

    s->setProperty("direction", 0, "horizontal");
    s->setProperty("order", 0, "upsideDown");
    s->setProperty("Meter Interpolate", 0, "YES");
    // The settings changed above must all arrive in the copy; a new field that clone does not
    // carry over would silently fall back to its default when a control is duplicated.
    auto* copy = dynamic_cast<AM_View_Slider*>(s->clone(false, nullptr, 10, 10));
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->vertical);
    EXPECT_TRUE(copy->upsideDown);
    EXPECT_TRUE(copy->meterInterpolate);
    EXPECT_EQ(copy->meterRect, 2);
}

// A pointer hidden by the drag reappears on the handle of the value it left, whichever
// way the slider runs.
TEST(Slider, TheHiddenPointerReturnsToTheHandlesCentre)
{
    struct Case
    {
        const char* direction;
        const char* order;
        AM_Rect bounds;
        vec2 expected;
    };
    // At 70 on 0..100 the handle is 70 pixels from the end where the minimum lies. Upright this
    // gives y = 20 + 100 - 70 = 50, upside down 20 + 70 = 90, and lying across x = 10 + 70 = 80.
    // The other coordinate is the middle of the 24 pixels: 10 + 12 = 22, or 20 + 12 = 32.
    const Case cases[] = {
        {"vertical", "normal", {10, 20, 24, 100}, {22, 50}},
        {"vertical", "upsideDown", {10, 20, 24, 100}, {22, 90}},
        {"horizontal", "normal", {10, 20, 100, 24}, {80, 32}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.direction) + " " + c.order);
        SliderRig rig;
        AM_View_Slider* s = rig.slider("VCF", "Cutoff", c.bounds);
        s->setProperty("direction", 0, c.direction);
        s->setProperty("order", 0, c.order);
        const float v = 70.0f;
        s->setParameterValue(0, &v);
        const std::optional<vec2> point = s->getPointerReturnPoint();
        // The point is optional, so it is checked before it is read.
        ASSERT_TRUE(point.has_value());
        EXPECT_FLOAT_EQ(point->x, c.expected.x);
        EXPECT_FLOAT_EQ(point->y, c.expected.y);
    }
}

// Connecting the feedback port gives the slider a timer. The meter value is fetched at each tick,
// so a change in the interface shows after timerTick.
TEST(Slider, TheMeterPortFollowsTheEngineAtEachTick)
{
    SliderRig rig;
    AM_View_Slider* s = rig.slider("VCF", "Cutoff");
    s->connectParameterPort(AM_View_Slider::kPortFeedback, rig.vi.parameter("METER", "outVU"));
    EXPECT_TRUE(s->hasTimer());
    rig.vi.set("METER", "outVU", 0.4f);
    s->timerTick();
    EXPECT_FLOAT_EQ(s->feedbackValue, 0.4f);
}

// --- attached panes -------------------------------------------------------------------------

TEST(Slider, OneSliderSwitchesTwoPanesAndADeletedPaneFreesItsSlot)
{
    SliderRig rig;
    AM_View_Pane* a = rig.pane("PageA", 4);
    AM_View_Pane* b = rig.pane("PageB", 6);
    AM_View_Slider* s = rig.slider("VCF", "Cutoff");
    // The index of the property is the slot, so one slider can hold several panes side by side.
    s->setProperty("clientpane", 0, "PageA");
    s->setProperty("clientpane", 1, "PageB");
    EXPECT_EQ(s->layerSelection.clientPanes[1], b);
    s->setProperty("clientpane", 0, "PageA"); // a second attach of the same pane detaches it
    EXPECT_EQ(s->layerSelection.clientPanes[0], nullptr);
    s->setProperty("clientpane", 0, "PageA");
    // The layer range is limited by the smallest pane: with 4 and 6 layers the highest index that
    // both have is 3.
    ASSERT_EQ(s->layerSelection.maxLayer, 3);
    rig.drag(*s, {12, 50}, {12, 0}); // 100: the highest common layer
    EXPECT_EQ(a->getCurrentLayer(), 3);
    EXPECT_EQ(b->getCurrentLayer(), 3);

    // Unlinking comes first, then the disposing mark, then the delete. Through this sequence the
    // slider lets go of its pointer to the pane.
    b->unlink(); // as the edit mode's delete command takes it out of the tree
    b->setDisposing(true, false);
    delete b;
    // Of the eight slots only the one of PageA is still filled, so seven are null.
    EXPECT_EQ(std::count(std::begin(s->layerSelection.clientPanes), std::end(s->layerSelection.clientPanes),
                         nullptr),
              7);
    // 150 pixels down run past the minimum and are held at 0, which selects layer 0. The slider
    // goes through its slots again here, so a pointer left in the freed slot would be followed
    // into deleted memory.
    rig.drag(*s, {12, 50}, {12, 200}); // switching again must not reach the deleted pane
    EXPECT_EQ(a->getCurrentLayer(), 0);

    // The edit menu's "Attach Pane" entries come with a kind of their own and toggle the pane.
    AM_MenuEntry entry;
    // The entry carries the pane itself as payload. PageA is attached at this moment, so the
    // command detaches it and no client is left.
    entry.id = AM_View_Slider::kCmdAttachPane;
    entry.payload = a;
    EXPECT_TRUE(s->executeMenuCommand({0, 0}, AM_ViewControl::kEditMenuKind, 3, entry));
    EXPECT_FALSE(s->layerSelection.hasClients());
    // A command of the control's own is packed into one number: its index in the upper 16 bits and
    // the marker for control-specific commands in the lower ones. The entry toggles, and the
    // slider was upright, so it now lies across.
    entry.id = (AM_View_Slider::kEntryVertical << 16) | AM_EditMenuCmd_ControlSpecific;
    EXPECT_TRUE(s->executeMenuCommand({0, 0}, AM_ViewControl::kEditMenuKind, 4, entry));
    EXPECT_FALSE(s->vertical);
}

// A layered control of any layer count (a pane stops at 32).
class SliderTestLayered : public AM_ViewControl
{
public:
    // Writes the layer count straight into the base class's field. The field has eight bits, so
    // counts up to 255 survive the cast, and the 40 used below does.
    SliderTestLayered(AM_ViewMan* vm, std::int32_t layers) : AM_ViewControl(vm, AM_Rect{})
    {
        numLayers = static_cast<std::uint8_t>(layers);
    }
    // Takes the index without checking it against the count, so the test sees exactly what the
    // extension asked for.
    void selectLayer(std::int32_t index) override { currentLayer = static_cast<std::uint8_t>(index); }
};

// One row of the table: the layer counts of the attached controls, the layer selected beforehand,
// and the limit and selection expected after the update.
struct LayerCountCase
{
    // Becomes the last part of the generated test's name, so it must be unique in the table and
    // made of letters, digits and underscores.
    const char* what;
    std::vector<std::int32_t> layers;
    std::int32_t selected;
    std::int32_t maxLayer;
    std::int32_t selectedAfter;
};

class LayerSelectionCounts : public ::testing::TestWithParam<LayerCountCase>
{
};

// The limit is the smallest layer count minus one, at most 31, and 0 with nothing attached. A
// selection above the limit is pulled down to it.
TEST_P(LayerSelectionCounts, TheHighestCommonLayerBoundsTheSelection)
{
    const LayerCountCase& k = GetParam();
    SliderRig rig;
    LayerSelectionExtension ext;
    for (std::size_t i = 0; i < k.layers.size(); ++i)
        ext.attachPane(rig.place(new SliderTestLayered(&rig.vm, k.layers[i])), 0);
    // Written into the field after the panes were attached, so that updateLayerCount meets exactly
    // the case's selection.
    ext.selectedLayer = k.selected;
    ext.updateLayerCount();
    EXPECT_EQ(ext.maxLayer, k.maxLayer);
    EXPECT_EQ(ext.selectedLayer, k.selectedAfter);
    for (AM_ViewControl* c : ext.clientPanes)
    {
        if (c)
        {
            // The controls are switched just when the selection had to change: with 4 and 6 layers
            // a selection of 5 becomes 3 and both go to 3. In the case of 40 layers the selection
            // stays at 0 and no switch is needed.
            EXPECT_EQ(c->getCurrentLayer(), k.selected != k.selectedAfter ? k.selectedAfter : 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LayerSelectionCounts,
                         ::testing::Values(LayerCountCase{"None", {}, 2, 0, 0},
                                           LayerCountCase{"FourAndSix", {4, 6}, 5, 3, 3},
                                           LayerCountCase{"FortyCapped", {40}, 0, 31, 0}),
                         [](const auto& info) { return std::string(info.param.what); });

// There are eight slots, so of the nine panes the last finds no place and is left out without
// disturbing the others.
TEST(LayerSelection, ANinthPaneChangesNothingAndHolesAreSkipped)
{
    SliderRig rig;
    LayerSelectionExtension ext;
    std::vector<AM_View_Pane*> panes;
    for (int i = 0; i < 9; ++i)
        panes.push_back(rig.pane(("Q" + std::to_string(i)).c_str(), 3));
    for (AM_View_Pane* p : panes)
        ext.attachPane(p, 0);
    EXPECT_EQ(std::find(std::begin(ext.clientPanes), std::end(ext.clientPanes), panes[8]),
              std::end(ext.clientPanes));
    // Attaching a pane that is already there takes it out, so these two calls open holes in front
    // of panes[2]. A loop that stopped at the first null slot would no longer reach it.
    ext.attachPane(panes[0], 0); // slot 0 free, slot 2 still taken
    ext.attachPane(panes[1], 0);
    ext.selectedLayer = 2;
    // Starts before both calls of applyLayer, so the single line expected below also shows that
    // the first call, where each pane has the layer, logs nothing.
    TestLogCapture log;
    ext.applyLayer();
    EXPECT_EQ(panes[2]->getCurrentLayer(), 2);
    // This pane has layers 0 and 1, while the selection stays at 2. Attaching does not lower the
    // selection, so applyLayer meets a layer that the pane lacks and logs it once.
    ext.attachPane(rig.pane("Short", 2), 0);
    ext.applyLayer();
    EXPECT_EQ(TestLogCapture::countEqual("LayerSelectionExtension layer > numLayers,... check your code!"),
              1);
    // A null pane is the request to detach everything, not an empty entry to be stored.
    ext.attachPane(nullptr, 0);
    EXPECT_FALSE(ext.hasClients());
}

// --- the modulation spot --------------------------------------------------------------------

namespace
{
// A slider on "Cutoff" that LFO 1 already modulates through the first slot of MM2, with that slot
// selected in the slider. Depth1 is therefore what its modulation spot edits.
struct ModulatedSliderRig : SliderRig
{
    // These initialisers call methods of the base, which is fully built by now. The matrix itself
    // is filled in the constructor's body, after both controls exist.
    AM_View_Slider* s = slider("VCF", "Cutoff");
    AM_View_ModAssigner* lfo = place(new AM_View_ModAssigner(&vm, {300, 0, 20, 20}));

    ModulatedSliderRig()
    {
        lfo->setModSourceIndex(kSliderLfo1);
        vi.set("MM2", "Source", kSliderLfo1);
        // A Dest holds the target's position in the interface's parameter list, as a float like
        // the other values; -1 stands for no target.
        vi.set("MM2", "Dest1", static_cast<float>(vi.position("VCF", "Cutoff")));
        // Makes Depth1 the parameter that the spot edits and the assigner the control it is shown
        // for. Filling the matrix above would not select anything by itself.
        s->selectModulation(vi.parameter("MM2", "Depth1"), lfo);
    }
    // Asks the slider anew at each call, so it stays right after a test has moved the spot through
    // its properties.
    vec2 spot() const { return s->matrixSpotCentre(); }
};
} // namespace

// The radius is 10 and the comparison is strict: 9.9 hits and exactly 10.0 misses.
TEST(SliderModSpot, APointJustInsideTheActiveRadiusHitsAndOneOnItMisses)
{
    ModulatedSliderRig rig;
    const vec2 c = rig.spot();
    EXPECT_TRUE(rig.s->hitMatrixSpot({c.x + 9.9f, c.y}));
    EXPECT_FALSE(rig.s->hitMatrixSpot({c.x + 10.0f, c.y}));
    EXPECT_EQ(rig.s->getControlInPoint({c.x + 2, c.y}, false, nullptr), rig.s);
    // Switching the spot off removes more than the hit area: the slider also stops being a
    // modulation target, although MM2 still names it.
    rig.s->matrixSpotEnabled = false;
    EXPECT_FALSE(rig.s->hitMatrixSpot(c));
    EXPECT_FALSE(rig.s->isModulatable());
}

TEST(SliderModSpot, TheSpotDragsTheDepthAndADoubleClickResetsIt)
{
    ModulatedSliderRig rig;
    const vec2 c = rig.spot();
    const float cutoff = rig.vi.get("VCF", "Cutoff");
    // Starts on the spot's centre, so the ten pixels go to the depth at one unit each. The same
    // drag beside the spot would have moved the cutoff.
    rig.drag(*rig.s, c, {c.x, c.y - 10});
    EXPECT_FLOAT_EQ(rig.vi.get("MM2", "Depth1"), 10.0f);
    EXPECT_FLOAT_EQ(rig.vi.get("VCF", "Cutoff"), cutoff) << "the value stays";
    EXPECT_TRUE(SliderRig::names(rig.lastStepNames(), "Change Mod Depth"));
    // Adds 0.1 to the depth of 10, the same hundredth that Shift gives when the value is dragged.
    rig.drag(*rig.s, c, {c.x, c.y - 10}, AM_Modifier::Shift);
    EXPECT_NEAR(rig.vi.get("MM2", "Depth1"), 10.1f, 1e-4f);

    rig.s->doubleClick(c, 0);
    EXPECT_FLOAT_EQ(rig.vi.get("MM2", "Depth1"), 0.0f);
    EXPECT_TRUE(SliderRig::names(rig.lastStepNames(), "Reset Parameter"));
    // Takes back the reset and nothing before it, so the depth returns to 10.1 and not to 10 or 0.
    rig.vm.undo();
    EXPECT_NEAR(rig.vi.get("MM2", "Depth1"), 10.1f, 1e-4f);
}

// Three notches over the spot add 3 to the depth. The point handed to the wheel event decides
// which of the two parameters it goes to.
TEST(SliderModSpot, TheWheelOverTheSpotChangesTheDepthNotTheValue)
{
    ModulatedSliderRig rig;
    rig.s->mouseWheel(0, 3, 0, rig.spot(), false);
    EXPECT_FLOAT_EQ(rig.vi.get("MM2", "Depth1"), 3.0f);
    EXPECT_FLOAT_EQ(rig.vi.get("VCF", "Cutoff"), 50.0f);
}

TEST(SliderModSpot, AnotherSourceSelectedClearsTheShownModulationItsOwnKeepsIt)
{
    ModulatedSliderRig rig;
    // The message names the source that the slider is already showing, so the selection survives.
    rig.s->receiveMessage(nullptr, kMsg_ModSourceHighlighted, kSliderLfo1, nullptr);
    EXPECT_NE(rig.s->activeDepthParameter, nullptr);
    // A different index, here -1, clears the depth parameter and the source control together;
    // keeping one of them would leave a selection that is only half valid.
    rig.s->receiveMessage(nullptr, kMsg_ModSourceHighlighted, -1, nullptr);
    EXPECT_EQ(rig.s->activeDepthParameter, nullptr);
    EXPECT_EQ(rig.s->sourceControl, nullptr);
    // Whether the slider is modulatable is read from the matrix, not from what it shows. It
    // therefore stays true after the selection has gone and ends when Dest1 no longer names the
    // parameter.
    EXPECT_TRUE(rig.s->isModulatable()) << "still a target of MM2";
    rig.vi.set("MM2", "Dest1", -1.0f);
    EXPECT_FALSE(rig.s->isModulatable());
}

// A depth line reads source, module and slot, then the depth with its sign and two decimals. The
// same slot appears a second time without a depth, and that entry is the one that removes it.
TEST(SliderModMenu, DepthLinesShowTheSignedDepthAndPickTheSelection)
{
    ModulatedSliderRig rig;
    rig.vi.set("MM1", "Source", kSliderLfo2);
    rig.vi.set("MM1", "Dest2", static_cast<float>(rig.vi.position("VCF", "Cutoff")));
    rig.vi.set("MM1", "Depth2", -0.5f);
    AM_Menu::Menu menu(&rig.vm);
    ASSERT_TRUE(rig.s->buildModulationMenu(menu));
    EXPECT_NE(findMenuAction(menu, "LFO 1 (MM2:1)  |  +0.00"), nullptr);
    AM_Menu::Action* other = findMenuAction(menu, "LFO 2 (MM1:2)  |  -0.50");
    ASSERT_NE(other, nullptr);
    // Both slots that target "Cutoff" are counted, one from each module.
    EXPECT_NE(findMenuAction(menu, "Remove All Modulation (2 sources)"), nullptr);
    EXPECT_NE(findMenuAction(menu, "LFO 2 (MM1:2)"), nullptr);
    // Choosing a depth line changes no value: it makes that slot's depth the one the spot edits,
    // here in place of the slot in MM2.
    runMenuAction(other);
    EXPECT_EQ(rig.s->activeDepthParameter, rig.vi.parameter("MM1", "Depth2"));
}

TEST(SliderModMenu, AddModulationTakesAFreeModuleAndOneUndoRestoresItsOldSettings)
{
    SliderRig rig;
    AM_View_Slider* s = rig.slider("VCF", "Cutoff");
    // MM1 is unused (no source) but holds settings of an earlier patch.
    rig.vi.set("MM1", "Depth2", 30.0f);
    rig.vi.set("MM1", "Curve1", 5.0f);
    rig.vi.set("MM1", "Via", 2.0f);
    // A copy of every value in the interface, so that the comparison after the undo also catches a
    // parameter nobody thought of checking.
    const std::vector<float> before = rig.vi.values;
    AM_Menu::Menu menu(&rig.vm);
    ASSERT_TRUE(s->buildModulationMenu(menu));
    // Picks the plain source name from the entries that add a modulation. MM1 has no source and so
    // counts as free, despite the settings it still holds.
    runMenuAction(findMenuAction(menu, "LFO 1"));
    EXPECT_FLOAT_EQ(rig.vi.get("MM1", "Source"), static_cast<float>(kSliderLfo1));
    EXPECT_FLOAT_EQ(rig.vi.get("MM1", "Dest1"), static_cast<float>(rig.vi.position("VCF", "Cutoff")));
    EXPECT_FLOAT_EQ(rig.vi.get("MM1", "Depth2"), 0.0f) << "the module was reset";
    EXPECT_TRUE(s->isModulatable());
    // The reset of the module and the new source and target belong to one step. Recorded
    // separately, a single undo would leave MM1 half restored.
    rig.vm.undo();
    EXPECT_EQ(rig.vi.values, before) << "one undo brings back every old setting";
}

TEST(SliderModMenu, RemoveModulationClearsTheSlotInOneUndoStep)
{
    ModulatedSliderRig rig;
    // Any depth other than 0 will do, so that the undo has a setting to bring back which the
    // removal could have lost.
    rig.vi.set("MM2", "Depth1", 12.0f);
    const std::vector<float> before = rig.vi.values;
    AM_Menu::Menu menu(&rig.vm);
    ASSERT_TRUE(rig.s->buildModulationMenu(menu));
    runMenuAction(findMenuAction(menu, "LFO 1 (MM2:1)"));
    EXPECT_TRUE(rig.vi.getModMatrixModel().findSlotsOfTarget(rig.vi.position("VCF", "Cutoff")).empty());
    EXPECT_FALSE(rig.s->isModulatable());
    // The slider was showing the slot that is removed, so its selection has to go too; otherwise
    // the spot would go on editing the depth of an empty slot.
    EXPECT_EQ(rig.s->activeDepthParameter, nullptr);
    rig.vm.undo();
    EXPECT_EQ(rig.vi.values, before);
}

namespace
{
// LFO 1 in MM2 drives Reso (Dest1) and osc1 (Dest2); its assigner and two sliders.
struct SliderAssignerRig : SliderRig
{
    AM_View_Slider* reso = slider("VCF", "Reso");
    AM_View_Slider* osc = slider("Mix", "osc1", {40, 0, 24, 100});
    // Calls a method while the members are still being initialised. That works because it uses
    // just vm, from the finished base, and none of the members declared below.
    AM_View_ModAssigner* lfo = assigner(kSliderLfo1);
    // Kept unsigned because the signatures are computed with these positions and have to wrap at
    // 32 bits as unsigned numbers do.
    const std::uint32_t resoAt = static_cast<std::uint32_t>(vi.position("VCF", "Reso"));
    const std::uint32_t oscAt = static_cast<std::uint32_t>(vi.position("Mix", "osc1"));

    SliderAssignerRig()
    {
        // The matrix is filled but nothing is selected, so the sliders show no modulation until an
        // assigner is highlighted.
        vi.set("MM2", "Source", kSliderLfo1);
        vi.set("MM2", "Dest1", static_cast<float>(resoAt));
        vi.set("MM2", "Dest2", static_cast<float>(oscAt));
    }
    // Assigners may lie on top of each other, since the tests highlight them by call and not by
    // clicking on them.
    AM_View_ModAssigner* assigner(std::int32_t source)
    {
        AM_View_ModAssigner* a = place(new AM_View_ModAssigner(&vm, {300, 0, 20, 20}));
        a->setModSourceIndex(source);
        return a;
    }
};
} // namespace

// Pressing an assigner selects, in every slider its source drives, the first port's
// slot; the signature covers the source's first two slots per module, nothing else.
TEST(SliderModAssigner, AHighlightSelectsTheSourcesSlidersAndTheSignatureFollowsItsSlots)
{
    SliderAssignerRig rig;
    // The highlight looks up the sliders driven by LFO 1 and tells each of them its own slot: Reso
    // gets Depth1 and osc1 gets Depth2.
    rig.lfo->setHighlight(true);
    EXPECT_TRUE(rig.lfo->isHighlighted());
    EXPECT_EQ(rig.lfo->getClients(), (std::vector<AM_View_ModClient*>{rig.reso, rig.osc}));
    EXPECT_EQ(rig.reso->activeDepthParameter, rig.vi.parameter("MM2", "Depth1"));
    EXPECT_EQ(rig.osc->activeDepthParameter, rig.vi.parameter("MM2", "Depth2"));
    EXPECT_EQ(rig.osc->sourceControl, rig.lfo);
    rig.lfo->setHighlight(false);
    EXPECT_FALSE(rig.lfo->isHighlighted());
    EXPECT_EQ(rig.osc->activeDepthParameter, nullptr) << "switching off releases the clients";
    EXPECT_EQ(rig.lfo->getClients().size(), 2u) << "still the source's sliders, unselected";
    // The client list held this slider a moment ago. It has to drop out when it is deleted, since
    // the assigner goes through the list at the next highlight.
    rig.osc->unlink(); // deleted in edit mode: the next highlight must not reach it
    rig.osc->setDisposing(true, false);
    delete rig.osc;
    EXPECT_EQ(rig.lfo->getClients(), (std::vector<AM_View_ModClient*>{rig.reso}));
    rig.vi.set("MM2", "Dest2", -1.0f);

    // The signature is a running sum, taken modulo 2^32: multiply by 1012051, then add the next
    // Dest. For MM2 this is Reso's position times 1012051, plus Dest2 as -1. When MM1 comes in
    // front, its sum is multiplied by the factor twice more, once for each Dest of MM2. 1012051
    // squared is 2045010153 modulo 2^32, which is the second factor in the table.
    const std::uint32_t mm2 = static_cast<std::uint32_t>(-1) + rig.resoAt * 1012051u; // Dest2 now unused
    // The rows build on each other: each changes one parameter and leaves the earlier changes in
    // place, so their order is part of the test.
    struct Step
    {
        const char* module;
        const char* parameter;
        float value;
        // Compared with what the previous call of hasAssignmentChanged kept. The first row is true
        // although a depth does not count, because there is nothing to compare with yet.
        bool changed;
        // A module that belongs to the source but has neither of its first two slots in use adds
        // nothing, which is why the sum falls back to that of MM2 alone. With no module left it is
        // 0.
        std::uint32_t signature;
    } steps[] = {
        {"MM2", "Depth1", 40.0f, true, mm2},  // the first look
        {"MM2", "Depth1", 20.0f, false, mm2}, // depths take no part
        {"MM1", "Source", static_cast<float>(kSliderLfo2), false, mm2},
        {"MM1", "Dest1", static_cast<float>(rig.resoAt), false, mm2}, // another source's slot
        // MM1 comes first; its unused Dest2 (-1) counts as it reads.
        {"MM1", "Source", static_cast<float>(kSliderLfo1), true,
         mm2 + (rig.resoAt * 1012051u - 1u) * 2045010153u},
        {"MM1", "Dest1", -1.0f, true, mm2},
        {"MM2", "Source", 0.0f, true, 0u},
    };
    for (const Step& step : steps)
    {
        rig.vi.set(step.module, step.parameter, step.value);
        EXPECT_EQ(rig.lfo->hasAssignmentChanged(), step.changed) << step.module << " " << step.parameter;
        EXPECT_EQ(static_cast<std::uint32_t>(rig.lfo->getAssignmentSignature()), step.signature)
            << step.module << " " << step.parameter;
    }
}

// A removal switches off every assigner of the source whose assignments changed; the one
// the slider showed highlights itself again and selects what the source still drives.
TEST(SliderModMenu, RemovingSwitchesOffTheSourcesAssignersAndTheShownOneHighlightsAgain)
{
    // Reso has a single slot, so removing that slot and removing everything must come out the
    // same.
    for (const char* entry : {"LFO 1 (MM2:1)", "Remove All Modulation (1 source)"})
    {
        SliderAssignerRig rig;
        AM_View_ModAssigner* twin = rig.assigner(kSliderLfo1);
        AM_View_ModAssigner* other = rig.assigner(kSliderLfo2);
        // LFO 1's own assigner goes last, so that it and not its twin is the one Reso shows when
        // the menu is opened.
        for (AM_View_ModAssigner* a : {twin, other, rig.lfo})
        {
            // The first call reports a change in any case. Making it now stores the present
            // signature, so that a change seen later really comes from the removal.
            a->hasAssignmentChanged(); // as the assigners' timer keeps it
            a->setHighlight(true);
        }
        ASSERT_EQ(rig.reso->sourceControl, rig.lfo);
        const std::vector<float> before = rig.vi.values;

        AM_Menu::Menu menu(&rig.vm);
        ASSERT_TRUE(rig.reso->buildModulationMenu(menu));
        runMenuAction(findMenuAction(menu, entry));
        EXPECT_FALSE(twin->isHighlighted()) << entry;
        EXPECT_TRUE(other->isHighlighted()) << entry << ": another source's assigner stays";
        EXPECT_TRUE(rig.lfo->isHighlighted()) << entry;
        // After the removal LFO 1 still drives osc1 through Dest2, so the assigner highlights
        // again with that slider as its one client.
        EXPECT_EQ(rig.lfo->getClients(), (std::vector<AM_View_ModClient*>{rig.osc})) << entry;
        EXPECT_EQ(rig.reso->activeDepthParameter, nullptr) << entry;
        EXPECT_EQ(rig.osc->activeDepthParameter, rig.vi.parameter("MM2", "Depth2")) << entry;
        EXPECT_EQ(rig.osc->sourceControl, rig.lfo) << entry;
        rig.vm.undo();
        EXPECT_EQ(rig.vi.values, before) << entry;
    }
}

// A third slot is outside the signature: its removal leaves the shown assigner on, and
// a control showing the removed slot's Dest is brought into view (a matrix row behind a
// hidden layer); with showMatrix off, or for "Remove All", it is left alone.
TEST(SliderModMenu, RemovingAThirdSlotRevealsTheControlsShowingItsDest)
{
    // The matrix row's Dest is a parameter reference, which a value display shows.
    struct RevealCountingDisplay : AM_View_Display
    {
        using AM_View_Display::AM_View_Display;
        // Counts the request and does not pass it on to the base class, so nothing is really
        // brought into view.
        void requestVisible() override { ++reveals; }
        int reveals = 0;
    };
    // The first row removes the third slot with showMatrix on and expects one reveal; the second
    // differs only in showMatrix and expects none. "Remove All" expects none either, and as it
    // also clears Dest1, Reso ends without a selection.
    struct Case
    {
        const char* entry;
        bool showMatrix;
        int reveals;
        const char* resoDepth; // the selection Reso shows afterwards, none when null
    } cases[] = {{"LFO 1 (MM2:3)", true, 1, "Depth1"},
                 {"LFO 1 (MM2:3)", false, 0, "Depth1"},
                 {"Remove All Modulation (2 sources)", true, 0, nullptr}};
    for (const Case& c : cases)
    {
        SliderAssignerRig rig;
        // LFO 1 now drives Reso through two slots of the same module. The menu therefore says "2
        // sources" although both slots have the same source: it counts slots.
        rig.vi.set("MM2", "Dest3", static_cast<float>(rig.resoAt));
        auto* row = rig.place(new RevealCountingDisplay(&rig.vm, {100, 0, 64, 12}));
        ASSERT_TRUE(row->connectParameterPort(0, rig.vi.parameter("MM2", "Dest3")));
        rig.lfo->showMatrix = c.showMatrix;
        // Stores the signature before the removal, so that taking away the third slot is seen as
        // no change.
        rig.lfo->hasAssignmentChanged();
        rig.lfo->setHighlight(true);
        AM_Menu::Menu menu(&rig.vm);
        ASSERT_TRUE(rig.reso->buildModulationMenu(menu));
        runMenuAction(findMenuAction(menu, c.entry));
        const std::string label = std::string(c.entry) + (c.showMatrix ? "" : " without showMatrix");
        EXPECT_EQ(row->reveals, c.reveals) << label;
        // Holds in all three rows for different reasons: a third slot does not touch the assigner,
        // while after "Remove All" it highlights again for osc1.
        EXPECT_TRUE(rig.lfo->isHighlighted()) << label;
        EXPECT_EQ(rig.reso->activeDepthParameter,
                  c.resoDepth ? rig.vi.parameter("MM2", c.resoDepth) : nullptr)
            << label;
    }
}

// The slider keeps its points highest first, so the menu has to go through them backwards to list
// "Quarter" before "High".
TEST(SliderContextMenu, SnapPointsAreListedFromTheLowestAndSetTheValue)
{
    SliderRig rig;
    rig.vi.setSnapPoints({{0.8f, "High"}, {0.25f, "Quarter"}});
    AM_View_Slider* s = rig.slider("VCF", "Cutoff");
    s->connectParameterPort(AM_View_Slider::kPortSnapping, rig.vi.parameter("SNAP", "Points"));
    // The points are loaded by hand because there is no Alt press here that would do it.
    s->loadSnapPoints();
    AM_Menu::Menu menu(&rig.vm);
    s->buildContextMenu(menu);
    std::vector<std::string> snaps;
    // rfind with position 0 is a test for the prefix: it keeps the snap entries and passes over
    // the rest of the menu.
    for (const auto& item : menu.getItems())
        if (item->getText().rfind("set to ", 0) == 0) snaps.push_back(item->getText());
    EXPECT_EQ(snaps, (std::vector<std::string>{"set to Quarter", "set to High"}));
    runMenuAction(findMenuAction(menu, "set to High"));
    EXPECT_FLOAT_EQ(rig.vi.get("VCF", "Cutoff"), 80.0f);
}

// A context press answers whether an entry of its menu was chosen.
TEST(SliderContextMenu, APressAnswersWhetherAnEntryWasChosen)
{
    const struct
    {
        const char* answer;
        bool taken;
        float value;
    } cases[] = {{"set to High", true, 80.0f}, {"", false, 50.0f}};
    for (const auto& c : cases)
    {
        SliderRig rig;
        rig.vi.setSnapPoints({{0.8f, "High"}});
        AM_View_Slider* s = rig.slider("VCF", "Cutoff");
        s->connectParameterPort(AM_View_Slider::kPortSnapping, rig.vi.parameter("SNAP", "Points"));
        rig.vi.set("VCF", "Cutoff", 50.0f);
        // Set before the press, since the menu is opened and answered inside mouseDown.
        rig.vm.answer = c.answer;
        // The first case picks the snap entry, so the press reports true and the value becomes 80.
        // The second picks nothing: the press reports false and the 50 set above stays.
        EXPECT_EQ(s->mouseDown({12, 50}, AM_Modifier::Secondary), c.taken) << c.answer;
        s->mouseUp({12, 50});
        EXPECT_FLOAT_EQ(rig.vi.get("VCF", "Cutoff"), c.value) << c.answer;
    }
}

// The context menu's learn entries and the slider's own commands 200 and 201 both learn
// and unlearn the value port's parameter, not another port's.
TEST(SliderContextMenu, MidiLearnEntriesAndCommandsTeachTheValuesParameter)
{
    SliderRig rig;
    AM_View_Slider* s = rig.slider("VCF", "Cutoff");
    // Gives a second port a parameter of its own, so that a command reading the wrong port would
    // show up as another position in the list.
    s->connectParameterPort(AM_View_Slider::kPortFeedback, rig.vi.parameter("METER", "outVU"));
    const std::int32_t cutoff = rig.vi.position("VCF", "Cutoff");
    AM_Menu::Menu menu(&rig.vm);
    s->buildContextMenu(menu);
    runMenuAction(findMenuAction(menu, "MidiLearn"));
    runMenuAction(findMenuAction(menu, "MidiUnLearn"));
    for (std::int32_t index : {AM_View_Slider::kCmdLearnValue, AM_View_Slider::kCmdUnlearnValue})
    {
        AM_MenuEntry entry;
        // The command's index goes into the upper 16 bits, above the marker for the control's own
        // commands.
        entry.id = (index << 16) | AM_EditMenuCmd_ControlSpecific;
        EXPECT_TRUE(s->executeMenuCommand({0, 0}, 0, 1, entry));
    }
    using Sent = std::vector<std::pair<std::int32_t, std::int32_t>>;
    // Each pair holds the parameter's position and 1 for learn or 0 for unlearn. The first two
    // come from the menu's entries, the last two from the commands.
    EXPECT_EQ(rig.vi.learnCommands, (Sent{{cutoff, 1}, {cutoff, 0}, {cutoff, 1}, {cutoff, 0}}));
}

// Each module has a source and a target, so none is free. addModulation must find this out before
// it writes or opens an undo step; otherwise an empty step would be left in the history.
TEST(SliderModMenu, WithEveryModuleInUseNothingIsAddedOrRecorded)
{
    SliderRig rig;
    AM_View_Slider* s = rig.slider("VCF", "Cutoff");
    for (const char* m : {"MM1", "MM2"})
    {
        rig.vi.set(m, "Source", kSliderLfo2);
        rig.vi.set(m, "Dest1", static_cast<float>(rig.vi.position("VCF", "Reso")));
    }
    const std::vector<float> before = rig.vi.values;
    EXPECT_FALSE(s->addModulation(kSliderLfo1, rig.vi.position("VCF", "Cutoff")));
    EXPECT_EQ(rig.vi.values, before);
    EXPECT_EQ(rig.vm.getUndoHistory().stepCount(), 0);
}

TEST(ControlTreeVisit, VisitsNodeThenChildrenThenSiblingsOfTheClassOnly)
{
    SliderRig rig;
    AM_View_ModAssigner* a = rig.place(new AM_View_ModAssigner(&rig.vm, {}));
    auto* inner = new AM_View_ModAssigner(&rig.vm, {});
    // Makes this assigner a child of the first one, so that the order shows whether children come
    // before siblings.
    a->addChildControl(inner, kSliderAllLayers, false);
    // A control of another class between the two assigners: it must not be reported, nor end the
    // walk.
    rig.slider("VCF", "Cutoff");
    AM_View_ModAssigner* b = rig.place(new AM_View_ModAssigner(&rig.vm, {}));
    std::vector<AM_View_ModAssigner*> seen;
    forEachOfType<AM_View_ModAssigner>(rig.vm.getSkinRoot(),
                                       [&](AM_View_ModAssigner* m) { seen.push_back(m); });
    EXPECT_EQ(seen, (std::vector<AM_View_ModAssigner*>{a, inner, b}));
}

// --- the fader box --------------------------------------------------------------------------

namespace
{
// Port 0 takes the current step and ports 1 to 16 take the faders. Less one pixel on each side,
// the box is 160 by 100, which is 10 pixels for each of the 16 cells.
struct FaderBoxRig : SliderRig
{
    AM_View_FaderBox* box = place(new AM_View_FaderBox(&vm, {0, 0, 162, 102}));
    FaderBoxRig()
    {
        box->connectParameterPort(0, vi.parameter("STEP", "Position"));
        for (int i = 1; i <= 16; ++i)
            box->connectParameterPort(i, vi.parameter("STEP", ("Value" + std::to_string(i)).c_str()));
    }
    // Counts from 1, as the parameter names and the ports do.
    float fader(int i) { return vi.get("STEP", ("Value" + std::to_string(i)).c_str()); }
};
} // namespace

TEST(FaderBox, ASweepSetsEveryCrossedFaderAndAGapNone)
{
    FaderBoxRig rig;
    // Cells are 10 pixels apart from x = 1.5, 9 wide; the working height is 100 from y = 1.
    rig.box->mouseDown({5, 51}, 0);
    // The three moves fall into the cells of faders 2, 3 and 4. At y = 26 the height is (101 - 26)
    // / 100 = 0.75, which is 7.5 on the faders' 0..10; the press at y = 51 gave 0.5 and so 5.
    for (float x = 15; x < 45; x += 10)
        rig.box->mouseDrag({x, 26});
    rig.box->mouseUp({45, 1});
    EXPECT_FLOAT_EQ(rig.fader(1), 5.0f);
    EXPECT_FLOAT_EQ(rig.fader(2), 7.5f);
    EXPECT_FLOAT_EQ(rig.fader(4), 7.5f);
    EXPECT_FLOAT_EQ(rig.fader(5), 10.0f) << "the release sets the fader under it once more";
    EXPECT_FLOAT_EQ(rig.fader(6), 0.0f);

    // Fader 1 ends at x = 10.5 and fader 2 begins at 11.5, so x = 11 belongs to neither and both
    // must keep their values.
    rig.box->mouseDown({11, 80}, 0); // the gap between faders 1 and 2
    rig.box->mouseUp({11, 80});
    EXPECT_FLOAT_EQ(rig.fader(1), 5.0f);
    EXPECT_FLOAT_EQ(rig.fader(2), 7.5f);
}

// Neither control carries a data block: every port, the slider's snap-point port too,
// answers with the control's own value.
TEST(FaderBox, SliderAndFaderBoxReportTheirValueAsEveryPortsData)
{
    FaderBoxRig rig;
    // The addresses are compared, not the values: fader port 5 answers with the first element just
    // as port 0 does.
    EXPECT_EQ(rig.box->getPortComplexData(0), &rig.box->value[0]);
    EXPECT_EQ(rig.box->getPortComplexData(5), &rig.box->value[0]);
    AM_View_Slider* s = rig.slider("VCF", "Cutoff");
    ASSERT_TRUE(s->connectParameterPort(AM_View_Slider::kPortSnapping, rig.vi.parameter("SNAP", "Points")));
    for (std::int32_t port : {AM_View_Slider::kPortValue, AM_View_Slider::kPortSnapping})
        EXPECT_EQ(s->getPortComplexData(port), &s->value) << port;
}

TEST(FaderBox, HiliteStepMarksItsFaderModuloSixteen)
{
    // 17 wraps round to 1, and the fraction of 3.9 is cut off, not rounded. -1 is kept as it is
    // and not wrapped to 15, so it marks no fader.
    struct Case
    {
        float step;
        std::int32_t hilite;
    } cases[] = {{17.0f, 1}, {3.9f, 3}, {-1.0f, -1}, {0.0f, 0}};
    FaderBoxRig rig;
    for (const Case& c : cases)
    {
        rig.vi.set("STEP", "Position", c.step);
        rig.box->timerTick();
        EXPECT_EQ(rig.box->hiliteIndex, c.hilite) << c.step;
    }
}

// --- drawing --------------------------------------------------------------------------------

namespace
{
// Registers the colour with the manager as well as returning it, so a colour that a control looks
// up by name can be made by calling this and dropping the result.
AM_Colour* sliderColour(AM_ViewMan& vm, const char* name, std::uint32_t rgba)
{
    auto* colour = new AM_Colour(&vm, name, rgba);
    vm.addColour(colour);
    return colour;
}

// The slider drawn at the value, its value bar in the colour, on a context of that size.
std::unique_ptr<AM_Context> drawnWithBar(AM_View_Slider& s, AM_Colour* bar, float value, std::int32_t width,
                                         std::int32_t height)
{
    // Colour 2 is the value bar. With no other colour set on the slider, lit pixels in the result
    // can be put down to the bar.
    s.setColour(bar, 2);
    s.setParameterValue(0, &value);
    auto context = std::make_unique<AM_Context>();
    context->resize(width, height);
    s.draw(*context);
    return context;
}
} // namespace

// Vertical, upside-down, meter, modulated (spot and depth line) and horizontal sliders
// side by side, at scales 1 and 2.
TEST(SliderDrawing, TheVariantsDrawTheirGoldensAtScales1And2)
{
    SliderRig rig;
    AM_Colour* back = sliderColour(rig.vm, "Slider Back", 0x1c2128ffu);
    AM_Colour* edge = sliderColour(rig.vm, "Slider Edge", 0x3a4452ffu);
    AM_Colour* bar = sliderColour(rig.vm, "Slider Bar", 0xf0a040ffu);
    sliderColour(rig.vm, "ModMatrixBeamOver", 0x40c0f0ffu);
    auto styled = [&](AM_View_Slider* s)
    {
        s->setColour(back, 0);
        s->setColour(edge, 1);
        s->setColour(bar, 2);
        return s;
    };
    rig.vi.set("VCF", "Cutoff", 70.0f);
    rig.vi.set("METER", "outVU", 0.6f);
    rig.vi.set("MM2", "Source", kSliderLfo1);
    rig.vi.set("MM2", "Dest1", static_cast<float>(rig.vi.position("VCF", "Cutoff")));
    rig.vi.set("MM2", "Depth1", 30.0f);
    std::vector<AM_View_Slider*> sliders;
    // The gap between 34 and 94 is left for the meter, which is placed at 64 further down.
    for (float x : {4.0f, 34.0f, 94.0f})
    {
        sliders.push_back(styled(rig.slider("VCF", "Cutoff", {x, 4, 24, 100})));
        const float v = 70.0f;
        sliders.back()->setParameterValue(0, &v);
    }
    // A handle on the plain and the upside-down slider shows the order.
    sliderColour(rig.vm, "Slider Knob", 0xd8dde4ffu);
    // One shape serves as the handle of two sliders; it is as wide as they are and 8 pixels high.
    AM_Shape* knob = AM_Shape::createByType("rounded rect", &rig.vm, 900);
    ASSERT_NE(knob, nullptr);
    knob->setName("Slider Knob Shape");
    knob->setWidth(24.0f);
    knob->setHeight(8.0f);
    knob->readProperty("colour", 0, "Slider Knob");
    rig.vm.addGraphic(knob);
    for (AM_View_Slider* handled : {sliders[0], sliders[1]})
    {
        // The fill and the bar are drawn over the graphics: a handled slider goes without.
        handled->setColour(nullptr, 0);
        handled->setColour(nullptr, 2);
        handled->setGraphic(knob, 2);
    }
    sliders[1]->setProperty("order", 0, "upsideDown");
    // Selects the depth without a source control, so the spot and the depth line must also draw
    // when no assigner is given.
    sliders[2]->selectModulation(rig.vi.parameter("MM2", "Depth1"), nullptr);
    // Nothing is connected to its value port: a slider with just the feedback port has to draw as
    // a meter.
    AM_View_Slider* meter = styled(rig.place(new AM_View_Slider(&rig.vm, {64, 4, 16, 100})));
    meter->connectParameterPort(AM_View_Slider::kPortFeedback, rig.vi.parameter("METER", "outVU"));
    // Fetches the level of 0.6 now. Without a tick the drawing would show the meter's initial
    // value.
    meter->timerTick();
    AM_View_Slider* across = styled(rig.slider("VCF", "Reso", {124, 40, 72, 24}));
    across->setProperty("direction", 0, "horizontal");
    const float reso = 0.4f;
    across->setParameterValue(0, &reso);
    sliders.push_back(meter);
    sliders.push_back(across);

    GoldenPng::expectDrawnAtScales("slider_variants", 200, 110, 2,
                                   [&](AM_Context& context, std::int32_t)
                                   {
                                       // A filled background comes first, so that half-transparent
                                       // edges blend with a known colour at both scales.
                                       context.setColourRGBA32(0x000000ffu);
                                       context.fillRect({0, 0, 200, 110});
                                       for (AM_View_Slider* s : sliders)
                                       {
                                           s->draw(context);
                                           // Drawn straight after its own slider, so a later
                                           // slider can lie over the overlay of an earlier one if
                                           // their frames touch.
                                           s->drawLockOverlay(context);
                                       }
                                   });
}

// A range without 0 puts the bar's zero point beyond the control: the bar stays inside
// the frame less one pixel and runs from the near edge to the value, whatever the order.
TEST(SliderDrawing, TheValueBarStaysInsideTheFrameWhenTheRangeLeavesOutZero)
{
    struct Case
    {
        const char* parameter;
        float value;
        bool vertical, upsideDown;
        // The filled part of the bar area, as fractions of its length from the edge where
        // a bar of the minimum starts (left or bottom; right or top for "Below").
        float filled;
    } cases[] = {
        {"Above", 70.0f, false, false, 0.5f},  {"Above", 70.0f, true, false, 0.5f},
        {"Above", 70.0f, false, true, 0.5f},   {"Above", 70.0f, true, true, 0.5f},
        {"Below", -70.0f, false, false, 0.5f}, {"Below", -70.0f, true, false, 0.5f},
        {"Above", 20.0f, false, false, 0.0f},
    };
    // One rig serves all cases. The sliders pile up at the same place in the tree, but each case
    // draws its own slider directly, so the others do not appear.
    SliderRig rig;
    AM_Colour* bar = sliderColour(rig.vm, "Slider Bar", 0xf0a040ffu);
    for (const Case& c : cases)
    {
        const std::string label = std::string(c.parameter) + (c.vertical ? " vertical" : " horizontal") +
                                  (c.upsideDown ? " upside-down" : "");
        // The frame starts at 40 on a context of 180 by 180. This leaves room on all sides, where
        // a bar running out of the frame would be seen.
        const AM_Rect frame = c.vertical ? AM_Rect{40, 40, 24, 100} : AM_Rect{40, 40, 100, 24};
        AM_View_Slider* s = rig.slider("RANGE", c.parameter, frame);
        s->setProperty("direction", 0, c.vertical ? "vertical" : "horizontal");
        if (c.upsideDown) s->setProperty("order", 0, "upsideDown");
        const std::unique_ptr<AM_Context> drawn = drawnWithBar(*s, bar, c.value, 180, 180);
        AM_Context& context = *drawn;
        const bool fromFar = c.value < 0.0f; // "Below": its zero point lies right of / above the frame
        std::int32_t outside = 0, wrong = 0;
        for (std::int32_t y = 0; y < 180; ++y)
            for (std::int32_t x = 0; x < 180; ++x)
            {
                // The context starts out blank, so any pixel that is not 0 was drawn by the
                // slider.
                const bool lit = context.getPixel(x, y) != 0u;
                const float px = x + 0.5f, py = y + 0.5f;
                // Pixel centres outside the frame less one pixel must stay dark. Lying across, the
                // bar area runs from x = 41 to x = 139, which is 98 pixels.
                if (px < 41 || py < 41 || px > frame.x + frame.width - 1 || py > frame.y + frame.height - 1)
                {
                    outside += lit;
                    continue;
                }
                // Distance along the bar from its starting edge, in fractions of the bar area.
                const float along = c.vertical ? (frame.y + frame.height - 1 - py) / (frame.height - 2)
                                               : (px - 41) / (frame.width - 2);
                // For "Below" the bar starts at the far edge, so the distance is turned round and
                // the same two checks serve both directions.
                const float fromStart = fromFar ? 1.0f - along : along;
                // One and a half pixels on either side of the bar's end are not judged, because
                // smoothing may light them partly. Half of 98 is 49, so the end is at x = 90: up
                // to 88.5 pixels must be lit, from 91.5 on they must be dark.
                const float margin = 1.5f / ((c.vertical ? frame.height : frame.width) - 2);
                // With an expected fill of 0 this can never be true; such a case is judged by the
                // next line alone.
                if (fromStart < c.filled - margin) wrong += !lit;
                if (fromStart > c.filled + margin) wrong += lit;
            }
        EXPECT_EQ(outside, 0) << label;
        EXPECT_EQ(wrong, 0) << label;
    }
}

// A level whose minimum is silence fills from the minimum when the skin says so; otherwise
// the bar grows from the range's zero point, here the middle of a bipolar range.
TEST(SliderDrawing, TheValueBarGrowsFromTheMinimumWhenTheSkinAsks)
{
    struct Case
    {
        bool fromMinimum;
        float value;
        // The lit part of the bar area, as fractions of its height from the bottom.
        float low, high;
    } cases[] = {
        {false, -50.0f, 0.0f, 0.5f}, {false, 50.0f, 0.5f, 1.0f}, {true, -50.0f, 0.0f, 0.0f},
        {true, 0.0f, 0.0f, 0.5f},    {true, 50.0f, 0.0f, 1.0f},
    };
    SliderRig rig;
    AM_Colour* bar = sliderColour(rig.vm, "Slider Bar", 0xf0a040ffu);
    const AM_Rect frame{40, 40, 24, 100};
    for (const Case& c : cases)
    {
        AM_View_Slider* s = rig.slider("KNOB", "Bipolar", frame);
        // Set just when the case asks for it, so the other cases also prove that growing from the
        // zero point is the default.
        if (c.fromMinimum) s->setProperty("valueBarFromMinimum", 0, "YES");
        const std::unique_ptr<AM_Context> context = drawnWithBar(*s, bar, c.value, 120, 160);
        std::int32_t wrong = 0;
        // Covers the inside of the frame less its one-pixel border; what happens outside the frame
        // is not looked at here.
        for (std::int32_t y = 41; y < 139; ++y)
            for (std::int32_t x = 41; x < 63; ++x)
            {
                const bool lit = context->getPixel(x, y) != 0u;
                const float along = (frame.y + frame.height - 1 - (y + 0.5f)) / (frame.height - 2);
                const float margin = 1.5f / (frame.height - 2);
                // Pixels well inside the expected part must be lit and those well outside must be
                // dark. For 50 without the property this means lit from about 0.515 to 0.985 of
                // the height and dark below 0.485. When low equals high there is no inside and
                // every pixel beyond the margin must be dark.
                if (along > c.low + margin && along < c.high - margin) wrong += !lit;
                if (along < c.low - margin || along > c.high + margin) wrong += lit;
            }
        EXPECT_EQ(wrong, 0) << c.fromMinimum << " " << c.value;
    }
}

// The spot of a source whose colour is that of the slider's own value bar stays in sight
// at every value: around it the drawing differs from the same slider without the spot.
TEST(SliderDrawing, TheModulationSpotShowsOverTheValueBarAtEveryValue)
{
    ModulatedSliderRig rig;
    AM_Colour* accent = sliderColour(rig.vm, "Slider Bar", 0xf0a040ffu);
    rig.s->setColour(accent, 2);
    // The source gets the same colour as the bar. This is the hardest case for the spot, as colour
    // alone cannot set it apart.
    rig.lfo->setColour(accent, AM_View_ModAssigner::kColourMod);
    // In the middle of the track, where a full bar covers it.
    rig.s->setProperty("MatrixSpot X", 0, "50");
    rig.s->setProperty("MatrixSpot Y", 0, "50");
    rig.s->setProperty("MatrixSpot Radius", 0, "20");
    // Read after the properties were set, since they move the spot and change its size.
    const vec2 c = rig.spot();
    // Goes a third beyond the drawn radius, so that an outline or halo around the spot is taken
    // into the comparison.
    const float reach = rig.s->matrixSpotDrawRadius() * 1.35f;
    const auto draw = [&](bool spot)
    {
        // The one setting that differs between the two drawings, so any difference between them
        // comes from the spot.
        rig.s->matrixSpotEnabled = spot;
        AM_Context context;
        context.resize(60, 120);
        rig.s->draw(context);
        std::vector<std::uint32_t> around;
        const auto x0 = static_cast<std::int32_t>(c.x - reach), x1 = static_cast<std::int32_t>(c.x + reach);
        const auto y0 = static_cast<std::int32_t>(c.y - reach), y1 = static_cast<std::int32_t>(c.y + reach);
        for (std::int32_t y = y0; y <= y1; ++y)
            for (std::int32_t x = x0; x <= x1; ++x)
                around.push_back(context.getPixel(x, y));
        return around;
    };
    // An empty, a half and a full bar: the spot has nothing behind it, the bar's end, or the bar
    // all round it.
    for (const float value : {0.0f, 50.0f, 100.0f})
    {
        rig.s->setParameterValue(0, &value);
        const std::vector<std::uint32_t> with = draw(true), without = draw(false);
        std::size_t differ = 0;
        // A pixel counts once as soon as one of three channels differs by more than 40 of 255.
        // Faint changes from smoothing are left out, and the fourth byte is not compared.
        for (std::size_t i = 0; i < with.size(); ++i)
            for (int shift : {0, 8, 16})
                if (std::abs(static_cast<int>((with[i] >> shift) & 0xFFu) -
                             static_cast<int>((without[i] >> shift) & 0xFFu)) > 40)
                {
                    ++differ;
                    break;
                }
        // A disc of the drawn radius fills about 43 percent of the square, so a quarter asks for
        // clearly more than a thin ring.
        EXPECT_GT(differ, with.size() / 4) << value;
    }
}

// --- over the test engine -------------------------------------------------------------------

namespace
{
// An engaged test engine, its view interface and an editor; controls are connected
// through PARAMETER lines as a skin connects them.
struct SliderEngineRig
{
    // The order of these members matters: the interface is built on the engine and the manager on
    // the interface. They are destroyed in reverse, so none outlives what it refers to.
    SliderEngineRecords records;
    EngagedSliderTestEngine engine;
    SliderEngineInterface vi{engine};
    AM_ViewMan vm{&vi, nullptr};

    SliderEngineRig() { vm.clearSetup(); }
    AM_View_Slider* slider(const AM_Rect& bounds)
    {
        auto* s = new AM_View_Slider(&vm, bounds);
        vm.getSkinRoot()->addChildControl(s, kSliderAllLayers, false);
        s->setEditMode(false);
        s->setVisibleInLayers(true, kSliderAllLayers, false);
        // Connects by the port's name as a skin line does, so these tests also cover the lookup of
        // ports and parameters by name.
        s->connectParameter("Slider Value", "SNAP", "Cutoff", nullptr);
        return s;
    }
};
} // namespace

TEST(SliderOverEngine, AltSnapsToTheModulesPointsAndAddModulationUndoesInOneStep)
{
    SliderEngineRig rig;
    // A reference into the engine's own memory: the points written here are what the slider reads
    // through its "Snapping" port.
    SliderTestSnapBlock& block = rig.engine.snapBlock();
    block.entries[0] = {0.25f, "Quarter"};
    block.entries[1] = {0.8f, "High"};
    block.count = 2;
    AM_View_Slider* s = rig.slider({0, 0, 100, 20});
    s->setProperty("direction", 0, "horizontal");
    s->connectParameter("Snapping", "SNAP", "Points", nullptr);
    // Checks that the connection by name was made. Without it the Alt press would have no points
    // to snap to, and the failure below would be harder to place.
    ASSERT_NE(s->getParamInfo(AM_View_Slider::kPortSnapping), nullptr);
    // 33 is about 8 from the point at 25 and 47 from the one at 80.
    s->mouseDown({33, 10}, AM_Modifier::Alt);
    s->mouseUp({33, 10});
    EXPECT_FLOAT_EQ(rig.vi.value("SNAP", "Cutoff"), 25.0f);
    // 62 is 18 from 80 and 37 from 25, so it goes up to the higher point.
    s->mouseDown({62, 10}, AM_Modifier::Alt);
    s->mouseUp({62, 10});
    EXPECT_FLOAT_EQ(rig.vi.value("SNAP", "Cutoff"), 80.0f);

    // Old settings in a module that has no source. They do not keep it from counting as free, and
    // the undo has to bring them back.
    rig.vi.set("MM1", "Via", 3.0f);
    rig.vi.set("MM1", "Depth2", 40.0f);
    ASSERT_TRUE(s->addModulation(kSliderLfo1, s->getParamInfo(0)->ParamID));
    EXPECT_FLOAT_EQ(rig.vi.value("MM1", "Source"), static_cast<float>(kSliderLfo1));
    // Via is not part of the new modulation; it is 0 because the module was reset before it was
    // used.
    EXPECT_FLOAT_EQ(rig.vi.value("MM1", "Via"), 0.0f);
    EXPECT_TRUE(s->isModulatable());
    rig.vm.undo();
    EXPECT_FLOAT_EQ(rig.vi.value("MM1", "Source"), 0.0f);
    EXPECT_FLOAT_EQ(rig.vi.value("MM1", "Via"), 3.0f);
    EXPECT_FLOAT_EQ(rig.vi.value("MM1", "Depth2"), 40.0f);
}

TEST(SliderOverEngine, TheFaderBoxSweepsTheEnginesStepsAndMarksTheCurrentOne)
{
    SliderEngineRig rig;
    auto* box = new AM_View_FaderBox(&rig.vm, {0, 0, 162, 102});
    rig.vm.getSkinRoot()->addChildControl(box, kSliderAllLayers, false);
    box->setEditMode(false);
    box->setVisibleInLayers(true, kSliderAllLayers, false);
    box->connectParameter("Hilite Step", "STEP", "Position", nullptr);
    for (int i = 1; i <= 16; ++i)
        box->connectParameter(("Value " + std::to_string(i)).c_str(), "STEP",
                              ("Value" + std::to_string(i)).c_str(), nullptr);
    box->mouseDown({5, 51}, 0);
    // Jumps from the cell of fader 1 to that of fader 3. The box sets the fader under each event
    // and does not fill in what was passed over, so fader 2 keeps its 0.
    box->mouseDrag({25, 26});
    box->mouseUp({25, 26});
    EXPECT_FLOAT_EQ(rig.vi.value("STEP", "Value1"), 5.0f);
    EXPECT_FLOAT_EQ(rig.vi.value("STEP", "Value2"), 0.0f) << "no event landed on it";
    EXPECT_FLOAT_EQ(rig.vi.value("STEP", "Value3"), 7.5f);
    // Step 17 is past the sixteenth and wraps round to 1.
    rig.vi.set("STEP", "Position", 17.0f);
    box->timerTick();
    EXPECT_EQ(box->hiliteIndex, 1);
}

// Every slider PARAMETER line of the product skin (its output meter) and of the product's
// earlier main view (a fixture of the control kinds it shows: its mixer, envelope, cutoff
// and meter) names a parameter of the product's engine, of a kind its slider port takes.
TEST(SliderProductSkin, TheSkinsSliderParametersExistInTheEngine)
{
    EditorOverEngine rig;
    const struct
    {
        std::string path;
        // The exact number of slider lines expected. Without it a skin whose lines were lost, or
        // no longer matched the parsing below, would pass with nothing checked.
        std::int32_t sliders;
    } skins[] = {{std::string(SARVO_TEST_DATA) + "/../../resources/Scripts/SarvoPro.txt", 1},
                 {std::string(SARVO_TEST_DATA) + "/view/skins/MainViewFixtureSkin.txt", 10}};
    for (const auto& s : skins)
    {
        SCOPED_TRACE(s.path);
        std::ifstream skin(s.path);
        // A file that cannot be opened would otherwise just give no lines, and the test would fail
        // at the count without saying why.
        ASSERT_TRUE(skin);
        std::int32_t checked = 0;
        for (std::string line; std::getline(skin, line);)
        {
            if (line.rfind("PARAMETER ", 0) != 0) continue;
            // Returns the text between the quotes after key=, or nothing when the key is missing.
            // If the closing quote is missing, the rest of the line is returned. The search minds
            // upper and lower case, so "parameter" does not match the PARAMETER at the start of
            // the line.
            auto field = [&line](const char* key)
            {
                const std::string open = std::string(key) + "='";
                const std::size_t at = line.find(open);
                if (at == std::string::npos) return std::string();
                const std::size_t from = at + open.size();
                return line.substr(from, line.find('\'', from) - from);
            };
            const std::string port = field("port");
            // Lines for ports with other names belong to other controls or to ports this test does
            // not judge; they are not counted.
            if (port != "Slider Value" && port != "Feedback") continue;
            const AM_ParamInfo* p = rig.parameter(field("module").c_str(), field("parameter").c_str());
            // Prints the whole skin line on failure, which shows at once which module and
            // parameter the engine does not know.
            ASSERT_NE(p, nullptr) << line;
            // A feedback port must name a meter, while the value port takes the parameter kinds 0
            // to 2.
            if (port == "Feedback")
                EXPECT_EQ(p->kindLow(), static_cast<std::uint32_t>(kParamKind_Meter)) << line;
            else
                EXPECT_LE(p->kindLow(), 2u) << line;
            ++checked;
        }
        EXPECT_EQ(checked, s.sliders);
    }
}
