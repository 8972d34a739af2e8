// The record knob over the test interface's "REC" row: a step row Step0, Step1, a text
// parameter, Step3 and a step counter of 0..3. An Alt drag records into the step after
// the counter's, skipping what is not a plain value; the Menu port names the label.

#include "AM_View/Controls/values/AM_View_Rec_Knob.h"
#include "AM_View/control/AM_Modifiers.h"

#include <gtest/gtest.h>

#include <string>

#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/text/AM_View_Label.h"
#include "AM_View/SliderTestEngine.h"
#include "support/LogCapture.h"
#include "support/ViewGraphics.h"

namespace
{
constexpr std::uint32_t kRecKnobLayers = 0xFFFFFFFFu;

struct RecKnobRig
{
    SliderTestInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    AM_View_Rec_Knob* knob = nullptr;

    RecKnobRig()
    {
        vm.clearSetup();
        knob = new AM_View_Rec_Knob(&vm, {0, 0, 28, 28});
        vm.getSkinRoot()->addChildControl(knob, kRecKnobLayers, false);
        knob->setEditMode(false);
        knob->setVisibleInLayers(true, kRecKnobLayers, false);
        knob->connectParameterPort(AM_View_Rec_Knob::kPortValue, vi.parameter("REC", "Knob"));
        knob->connectParameterPort(AM_View_Rec_Knob::kPortMenu, vi.parameter("REC", "Choice"));
        knob->connectParameterPort(AM_View_Rec_Knob::kPortRecParam, vi.parameter("REC", "Step0"));
        knob->connectParameterPort(AM_View_Rec_Knob::kPortRecStep, vi.parameter("REC", "Counter"));
        knob->setProperty("recParamOffset", 0, "1");
    }
    float step(const char* name) { return vi.get("REC", name); }
    void counter(float v)
    {
        vi.set("REC", "Counter", v);
        knob->timerTick();
    }
};
} // namespace

TEST(RecKnob, AnAltDragWritesOncePerStepAtTheStepAfterTheCounters)
{
    RecKnobRig rig;
    rig.vi.set("REC", "Counter", 0.0f);
    ASSERT_TRUE(rig.knob->mouseDown({14, 14}, AM_Modifier::Alt));
    // Ten pixels up on a 0..100 knob: 5 units, clamped into the step row's 0..10.
    rig.knob->mouseDrag({14, 4});
    rig.counter(0.0f);
    EXPECT_FLOAT_EQ(rig.step("Step1"), 5.0f);
    EXPECT_FLOAT_EQ(rig.step("Step0"), 0.0f);
    EXPECT_FLOAT_EQ(rig.step("Knob"), 50.0f) << "recording leaves the knob's own value";
    const std::int32_t sent = rig.vi.sent;
    rig.counter(0.0f);
    EXPECT_EQ(rig.vi.sent, sent) << "holding still while the counter stays writes nothing";
    rig.knob->mouseDrag({14, -6});
    EXPECT_FLOAT_EQ(rig.step("Step1"), 10.0f);
    rig.counter(2.0f);
    EXPECT_FLOAT_EQ(rig.step("Step3"), 10.0f);
    // From the counter's maximum the next write goes to its minimum.
    rig.counter(3.0f);
    EXPECT_FLOAT_EQ(rig.step("Step0"), 10.0f);
    rig.knob->mouseUp({14, -6});
    EXPECT_EQ(rig.knob->recordState, 0);
    rig.counter(0.0f);
    rig.knob->mouseDown({14, 14}, 0);
    rig.knob->mouseDrag({14, 4});
    rig.knob->mouseUp({14, 4});
    EXPECT_FLOAT_EQ(rig.step("Knob"), 55.0f) << "a plain drag edits the knob";
    EXPECT_FLOAT_EQ(rig.step("Step1"), 10.0f);
}

TEST(RecKnob, AStepThatNamesATextParameterIsSkippedWithALogLine)
{
    RecKnobRig rig;
    TestLogCapture log;
    rig.knob->mouseDown({14, 14}, AM_Modifier::Alt);
    rig.knob->mouseDrag({14, 10});
    const std::int32_t sent = rig.vi.sent;
    // Counter 1: step 2, which is the text parameter "Name".
    rig.counter(1.0f);
    EXPECT_EQ(rig.vi.sent, sent);
    EXPECT_EQ(log.countContaining("Rec_Knob: step 2 skipped"), 1);
    rig.counter(2.0f);
    EXPECT_FLOAT_EQ(rig.step("Step3"), 2.0f);
    rig.knob->mouseUp({14, 10});
}

TEST(RecKnob, AMenuEntryNamedNoneShowsDotsInTheLinkedLabel)
{
    RecKnobRig rig;
    auto* label = new AM_View_Label(&rig.vm, {0, 30, 40, 12});
    rig.knob->addChildControl(label, kRecKnobLayers, false);
    const struct
    {
        float choice;
        const char* text;
        bool named;
    } cases[] = {{1.0f, "Cutoff", true}, {0.0f, "...", false}, {2.0f, "Reso", true}};
    for (const auto& c : cases)
    {
        rig.knob->setParameterValue(AM_View_Rec_Knob::kPortMenu, &c.choice);
        ASSERT_NE(rig.knob->getLabelText(), nullptr);
        EXPECT_EQ(std::string(rig.knob->getLabelText()), c.text);
        EXPECT_EQ(rig.knob->hasName, c.named);
    }
    // The knob owns the label's text: a "labeltext" of the skin read later leaves it.
    label->setProperty("labeltext", 0, "from the skin");
    EXPECT_STREQ(label->getText(), "Reso");
}

TEST(RecKnob, AnEmptyRangeDrawsFrameZero)
{
    RecKnobRig rig;
    auto* foreground = new ViewGraphics::PositionGraphic(&rig.vm, "Rec_KnobForeGround");
    rig.vm.addGraphic(foreground);
    rig.knob->setGraphicByName(foreground, "Rec_KnobForeGround");
    rig.knob->minValue = rig.knob->maxValue = rig.knob->value = 5.0f;
    AM_Context context;
    context.resize(28, 28);
    rig.knob->draw(context);
    EXPECT_EQ(foreground->lastPosition, 0.0f);
}
