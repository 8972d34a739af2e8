// The range slider: which handle a press takes, the full range by Backspace, zoom and
// scroll, ranges it refuses, and clients that come and go.

#include "AM_View/Controls/AM_View_RangeSlider.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "AM_View/AM_UndoObject.h"
#include "AM_View/AM_ViewMan.h"
#include "AM_View/SliderTestEngine.h"
#include "support/LogCapture.h"

namespace
{
constexpr std::uint32_t kRangeAllLayers = 0xFFFFFFFFu;

// A view over 0 .. maximum that records the ranges it is told.
class RangeTestClient : public AM_ViewControl, public iRangeSliderClient
{
public:
    RangeTestClient(AM_ViewMan* vm, float maximum, float span)
        : AM_ViewControl(vm, {100, 0, 50, 50}), maximum(maximum), span(span)
    {
    }
    float getRangeMaximum() override { return maximum; }
    float getMinimumSpan() override { return span; }
    void setRange(float lo, float hi) override { ranges.emplace_back(lo, hi); }

    float maximum;
    float span;
    std::vector<std::pair<float, float>> ranges;
};

struct RangeRig
{
    SliderTestInterface vi;
    AM_ViewMan vm{&vi, nullptr};

    RangeRig() { vm.clearSetup(); }
    template <class T>
    T* place(T* control)
    {
        vm.getSkinRoot()->addChildControl(control, kRangeAllLayers, false);
        control->setEditMode(false);
        control->setVisibleInLayers(true, kRangeAllLayers, false);
        return control;
    }
    // A vertical slider 24 x 112: the track runs from y 106 (value 0) up to y 6 (100).
    AM_View_RangeSlider* slider(bool withPorts)
    {
        auto* s = place(new AM_View_RangeSlider(&vm, {0, 0, 24, 112}));
        if (withPorts)
        {
            vi.set("Mix", "oscSub", 20.0f);
            vi.set("Mix", "Noise", 60.0f);
            s->connectParameterPort(AM_View_RangeSlider::kPortMin, vi.parameter("Mix", "oscSub"));
            s->connectParameterPort(AM_View_RangeSlider::kPortMax, vi.parameter("Mix", "Noise"));
        }
        return s;
    }
};
} // namespace

TEST(RangeSlider, APressTakesTheNearerHandleATieTheLowerAndADragMovesItWithinTheSpan)
{
    RangeRig rig;
    AM_View_RangeSlider* s = rig.slider(true);
    ASSERT_FLOAT_EQ(s->getValueMin(), 20.0f);
    ASSERT_FLOAT_EQ(s->getValueMax(), 60.0f);
    const AM_Rect lo = s->lowerHandleRect(), up = s->upperHandleRect();
    const float middle = (lo.y + lo.height / 2 + up.y + up.height / 2) / 2;
    struct Case
    {
        float y;
        std::int32_t mode;
    } cases[] = {{middle, AM_View_RangeSlider::kDragLower},
                 {lo.y + lo.height / 2, AM_View_RangeSlider::kDragLower},
                 {up.y + up.height / 2, AM_View_RangeSlider::kDragUpper}};
    for (const Case& c : cases)
    {
        // Both handles within the glue distance of a press between them: the tie decides.
        s->setGlueDistance(100.0f);
        ASSERT_TRUE(s->mouseDown({12, c.y}, 0));
        EXPECT_EQ(s->getDragMode(), c.mode) << c.y;
        s->mouseUp({12, c.y});
    }
    // The upper handle dragged far below the lower one stops at the lower value.
    s->mouseDown({12, up.y + up.height / 2}, 0);
    s->mouseDrag({12, up.y + up.height / 2 + 200});
    s->mouseUp({12, 300});
    EXPECT_FLOAT_EQ(s->getValueMax(), 20.0f);
    EXPECT_FLOAT_EQ(rig.vi.get("Mix", "Noise"), 20.0f);
    EXPECT_FLOAT_EQ(s->getValueMin(), 20.0f);
}

TEST(RangeSlider, BackspaceSelectsTheFullRangeInOneUndoStep)
{
    RangeRig rig;
    AM_View_RangeSlider* s = rig.slider(true);
    rig.vm.commitUndo();
    const std::int32_t before = rig.vm.getUndoHistory().stepCount();
    EXPECT_TRUE(s->handleKeyEvent(8, 0));
    rig.vm.commitUndo();
    EXPECT_FLOAT_EQ(rig.vi.get("Mix", "oscSub"), 0.0f);
    EXPECT_FLOAT_EQ(rig.vi.get("Mix", "Noise"), 100.0f);
    EXPECT_EQ(rig.vm.getUndoHistory().stepCount(), before + 1);
    rig.vm.undo();
    EXPECT_FLOAT_EQ(rig.vi.get("Mix", "oscSub"), 20.0f);
    EXPECT_FLOAT_EQ(rig.vi.get("Mix", "Noise"), 60.0f);
}

TEST(RangeSlider, ZoomAndScrollExpressTheSelection)
{
    RangeRig rig;
    AM_View_RangeSlider* s = rig.slider(false);
    s->connectParameterPort(AM_View_RangeSlider::kPortZoom, rig.vi.parameter("GATE", "Wide"));
    s->connectParameterPort(AM_View_RangeSlider::kPortScroll, rig.vi.parameter("VCF", "Cutoff"));
    // Zoom port maximum 1000: a value of 50 is the exponent 1.
    struct Case
    {
        float zoomValue, scrollValue, min, max;
    } cases[] = {{0.0f, 0.0f, 0.0f, 100.0f},
                 {50.0f, 0.0f, 0.0f, 50.0f},
                 {50.0f, 100.0f, 50.0f, 100.0f},
                 {100.0f, 50.0f, 37.5f, 62.5f}};
    for (const Case& c : cases)
    {
        s->setParameterValue(AM_View_RangeSlider::kPortZoom, &c.zoomValue);
        s->setParameterValue(AM_View_RangeSlider::kPortScroll, &c.scrollValue);
        EXPECT_NEAR(s->getValueMin(), c.min, 1e-3f) << c.zoomValue << " " << c.scrollValue;
        EXPECT_NEAR(s->getValueMax(), c.max, 1e-3f) << c.zoomValue << " " << c.scrollValue;
    }
    // Sending derives the zoom from the width: half the span is about exponent 1.
    s->setMinMax(0.0f, 50.0f, nullptr);
    s->sendZoomScroll();
    EXPECT_NEAR(rig.vi.get("GATE", "Wide"), 50.0f, 0.1f);
}

TEST(RangeSlider, ARangeOutsideTheParametersOrTheLimitsIsRefused)
{
    TestLogCapture log;
    RangeRig rig;
    AM_View_RangeSlider* s = rig.slider(true);
    s->setMinMax(-10.0f, 50.0f, nullptr);
    EXPECT_EQ(log.countContaining("AM_View_RangeSlider::SetMinMax not in Range..."), 1);
    EXPECT_FLOAT_EQ(s->getValueMin(), 20.0f);
    EXPECT_FLOAT_EQ(rig.vi.get("Mix", "oscSub"), 20.0f);
    s->setMinMax(10.0f, 90.0f, nullptr);
    EXPECT_FLOAT_EQ(rig.vi.get("Mix", "oscSub"), 10.0f);
    EXPECT_FLOAT_EQ(rig.vi.get("Mix", "Noise"), 90.0f);

    // Without ports a client's limits clamp; a range wider than the client is refused.
    AM_View_RangeSlider* free = rig.slider(false);
    RangeTestClient client(&rig.vm, 10.0f, 0.5f);
    free->disconnectClient(&client, true);
    free->setMinMax(2.0f, 20.0f, nullptr);
    EXPECT_EQ(log.countContaining("SetMinMax not in Range... !(paramInfoUpper && paramInfoLower)"), 1);
    EXPECT_FLOAT_EQ(free->getValueMax(), 10.0f);
    free->setMinMax(8.0f, 12.0f, nullptr);
    EXPECT_FLOAT_EQ(free->getValueMin(), 6.0f) << "moved down, keeping the width";
    EXPECT_FLOAT_EQ(free->getValueMax(), 10.0f);
}

TEST(RangeSlider, ClientsGetTheRangeAndADeletedClientLeavesAWorkingSlider)
{
    RangeRig rig;
    AM_View_RangeSlider* s = rig.slider(false);
    auto* kept = rig.place(new RangeTestClient(&rig.vm, 10.0f, 0.01f));
    auto* doomed = rig.place(new RangeTestClient(&rig.vm, 10.0f, 0.01f));
    s->disconnectClient(kept, true);
    s->disconnectClient(doomed, true);
    EXPECT_FLOAT_EQ(s->getValueMin(), 0.0f);
    EXPECT_FLOAT_EQ(s->getValueMax(), 10.0f);
    // A client connected to another slider moves over.
    AM_View_RangeSlider* other = rig.slider(false);
    other->disconnectClient(kept, true);
    EXPECT_FALSE(s->hasClient(kept));
    EXPECT_EQ(kept->slider, other);
    s->disconnectClient(kept, true);

    // The deletion message alone drops the control's slot, whatever the client part did.
    s->receiveMessage(doomed, AM_ViewControl::kMsg_ControlDeleted, 0, nullptr);
    EXPECT_FALSE(s->hasClient(doomed));
    s->disconnectClient(doomed, true);
    doomed->setDisposing(true, false);
    doomed->unlink();
    delete doomed;
    EXPECT_FALSE(s->hasClient(doomed));
    s->setMinMax(2.0f, 4.0f, nullptr);
    ASSERT_FALSE(kept->ranges.empty());
    EXPECT_EQ(kept->ranges.back(), std::make_pair(2.0f, 4.0f));
    // Dragging the upper handle down keeps the client's minimum span.
    const AM_Rect up = s->upperHandleRect();
    s->mouseDown({12, up.y + up.height / 2}, 0);
    s->mouseDrag({12, up.y + up.height / 2 + 300});
    s->mouseUp({12, 400});
    EXPECT_NEAR(s->getValueMax() - s->getValueMin(), 0.01f, 1e-5f);
    EXPECT_NEAR(kept->ranges.back().second, s->getValueMax(), 1e-6f);
}
