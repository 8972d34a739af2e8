// The RGB encoder over the test interface's "RGB" row: the wheel's 24 detents, the
// button's release after three ticks, the latch of a right click, and its ring and pad.

#include "AM_View/Controls/values/AM_View_EncoderRGB.h"
#include "AM_View/control/AM_Modifiers.h"

#include <gtest/gtest.h>

#include <string>

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/SliderTestEngine.h"
#include "support/GoldenPng.h"
#include "support/LogCapture.h"

namespace
{
// All 32 layer bits are set, so the encoder is a child of, and visible in, every layer.
constexpr std::uint32_t kEncoderLayers = 0xFFFFFFFFu;

struct EncoderRig
{
    // Declared before the view manager, which takes its address: members are built in this order
    // and destroyed in reverse, so the interface outlives the manager.
    SliderTestInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    AM_View_EncoderRGB* encoder = nullptr;

    EncoderRig()
    {
        vm.clearSetup();
        encoder = new AM_View_EncoderRGB(&vm, {0, 0, 64, 64});
        vm.getSkinRoot()->addChildControl(encoder, kEncoderLayers, false);
        encoder->setEditMode(false);
        encoder->setVisibleInLayers(true, kEncoderLayers, false);
        // A name's place in this list is its port number, so port 0 is the position that the wheel
        // test writes.
        const char* const names[] = {"Pos", "R", "G", "B", "Button"};
        for (std::int32_t p = 0; p < 5; ++p)
            encoder->connectParameterPort(p, vi.parameter("RGB", names[p]));
    }
    float button() { return vi.get("RGB", "Button"); }
};
} // namespace

TEST(EncoderRGB, TheWheelStepsRoundTwentyFourDetents)
{
    const struct
    {
        float from;
        // The sum wraps both ways: 23 + 1 = 24 becomes 0, 0 - 1 becomes 23, and 0 + 30 passes a
        // full turn and lands on 30 - 24 = 6.
        std::int32_t step, to;
    } cases[] = {{23, 1, 0}, {0, -1, 23}, {0, 30, 6}, {5, -2, 3}};
    for (const auto& c : cases)
    {
        EncoderRig rig;
        rig.encoder->setParameterValue(0, &c.from);
        rig.encoder->mouseWheel(0, c.step, 0, {32, 32}, false);
        EXPECT_EQ(rig.encoder->position, c.to) << c.from << " + " << c.step;
        EXPECT_FLOAT_EQ(rig.vi.get("RGB", "Pos"), static_cast<float>(c.to));
    }
}

TEST(EncoderRGB, AClickReleasesAfterThreeTicksARightClickLatchesUntilTheNextRelease)
{
    EncoderRig rig;
    // No mouseUp follows this press, so the release seen below comes from the ticks alone.
    rig.encoder->mouseDown({32, 32}, 0);
    EXPECT_FLOAT_EQ(rig.button(), 1.0f);
    rig.encoder->timerTick();
    rig.encoder->timerTick();
    EXPECT_FLOAT_EQ(rig.button(), 1.0f);
    rig.encoder->timerTick();
    EXPECT_FLOAT_EQ(rig.button(), 0.0f) << "held longer than three ticks, still released";
    EXPECT_FALSE(rig.encoder->pressed);

    EXPECT_TRUE(rig.encoder->mouseDown({32, 32}, AM_Modifier::Secondary));
    rig.encoder->mouseUp({32, 32});
    // Five ticks exceed the three that end a plain click, so a value still at 1 comes from the
    // latch.
    for (int i = 0; i < 5; ++i)
        rig.encoder->timerTick();
    EXPECT_FLOAT_EQ(rig.button(), 1.0f) << "latched";
    // Counted while latched: the next press must leave it unchanged, and the 0 arrives with the
    // mouseUp after it.
    const std::int32_t sent = rig.vi.sent;
    rig.encoder->mouseDown({32, 32}, 0);
    EXPECT_EQ(rig.vi.sent, sent) << "the press that frees the latch sends no second 1";
    rig.encoder->mouseUp({32, 32});
    EXPECT_FLOAT_EQ(rig.button(), 0.0f);
}

TEST(EncoderRGBDrawing, TheRingAndThePadTakeTheMeterColour)
{
    EncoderRig rig;
    rig.vi.set("RGB", "R", 1.0f);
    rig.vi.set("RGB", "G", 0.5f);
    // The colours were set only on the interface; this tick brings them into the encoder's own
    // fields before anything is drawn.
    rig.encoder->timerTick();
    EXPECT_FLOAT_EQ(rig.encoder->green, 0.5f);
    const struct
    {
        const char* name;
        bool pad, pressed;
    } cases[] = {{"encoder_rgb_ring", false, false},
                 {"encoder_rgb_ring_pressed", false, true},
                 {"encoder_rgb_pad", true, false}};
    for (const auto& c : cases)
    {
        rig.encoder->padMode = c.pad;
        // Written straight to the field, so the pressed look is drawn without a button value being
        // sent.
        rig.encoder->pressed = c.pressed;
        AM_Context context;
        context.resize(64, 64);
        context.setScale(1.0f, 64, 64);
        context.clear();
        rig.encoder->draw(context);
        EXPECT_TRUE(GoldenPng::matches(
            c.name, GoldenPng::fromBuffer(context.getPixels(), 64, 64, context.getStride()), 2));
    }
}

TEST(EncoderRGB, ThePointerEnteringIsDeclinedWithALogLineAndClicksStillReachIt)
{
    EncoderRig rig;
    TestLogCapture log;
    rig.vm.handleMouseHover({32, 32});
    rig.vm.handleMouseHover({33, 32});
    EXPECT_EQ(TestLogCapture::countEqual("NO"), 1) << "asked once, when the pointer entered";
    EXPECT_FALSE(rig.encoder->mouseEnter({0, 0}, {32, 32}));
    EXPECT_EQ(TestLogCapture::countEqual("NO"), 2);
    // This press goes through the view manager and not straight to the encoder, so it shows that a
    // declined entry does not stop presses from being routed there.
    rig.vm.handleMouseDown({32, 32}, 0);
    EXPECT_FLOAT_EQ(rig.button(), 1.0f);
}
