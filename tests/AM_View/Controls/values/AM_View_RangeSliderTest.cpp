// The range slider: which handle a press takes, the full range by Backspace, zoom and
// scroll, ranges it refuses, and clients that come and go.

#include "AM_View/Controls/values/AM_View_RangeSlider.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/control/AM_Modifiers.h"
#include "AM_View/objects/AM_UndoObject.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/SliderTestEngine.h"
#include "support/GoldenPng.h"
#include "support/GoldenScales.h"
#include "support/LogCapture.h"
#include "support/OpenMenu.h"
#include "tests/AM_View/PlaceControl.h"

namespace
{
// Exercises the range slider by calling its mouse, wheel, key and menu entry points directly and
// comparing its own range with what arrives at parameters or clients. A slider gets its limits
// from a pair of ports or from connected clients, and the rig can build either kind. With ports,
// the tests start from 20 .. 60 on a track where one pixel is one unit, which makes the expected
// values easy to work out. The client class stores the ranges it is told, so tests can look at the
// last one.
constexpr std::uint32_t kRangeAllLayers = 0xFFFFFFFFu;

// A view over 0 .. maximum that records the ranges it is told.
class RangeTestClient : public AM_ViewControl, public iRangeSliderClient
{
public:
    // The client sits at x 100, clear of the 24 pixel wide slider. maximum is the top of the range
    // it offers and span the narrowest selection it accepts.
    RangeTestClient(AM_ViewMan* vm, float maximum, float span)
        : AM_ViewControl(vm, {100, 0, 50, 50}), maximum(maximum), span(span)
    {
    }
    float getRangeMaximum() override { return maximum; }
    float getMinimumSpan() override { return span; }
    // Appends and never overwrites, so the last entry is the newest range and an empty list means
    // that nothing was sent.
    void setRange(float lo, float hi) override { ranges.emplace_back(lo, hi); }

    float maximum;
    float span;
    std::vector<std::pair<float, float>> ranges;
};

struct RangeRig
{
    // Declared before the view manager, which keeps using its address: members are destroyed in
    // reverse order, so the manager goes first.
    SliderTestInterface vi;
    AM_ViewMan vm{&vi, nullptr};

    RangeRig() { vm.clearSetup(); }
    template <class T>
    T* place(T* control)
    {
        // Hands back the same control with its own type, so callers can build, place and store it
        // in one expression.
        return placeShown(vm.getSkinRoot(), control, kRangeAllLayers);
    }
    // A vertical slider 24 x 112: the track runs from y 106 (value 0) up to y 6 (100).
    AM_View_RangeSlider* slider(bool withPorts)
    {
        // Each call puts the slider at the same place, so two sliders of one rig overlap. That
        // does no harm here, because the tests call the handlers of one slider directly and do not
        // search for the control under the pointer.
        auto* s = place(new AM_View_RangeSlider(&vm, {0, 0, 24, 112}));
        if (withPorts)
        {
            // The values are set before the ports are connected, because the slider takes over 20
            // and 60 when it connects. A further call with ports sets both parameters back to
            // these values.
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
    // The rectangles are measured once and used again after the presses below, which is valid
    // because a press and release without a drag leaves the range alone.
    const AM_Rect lo = s->lowerHandleRect(), up = s->upperHandleRect();
    // Halfway between the centres of the two handles, so the distance to each is equal.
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
    // 200 pixels down would take the upper value from 60 to -140; it stops at 20, where the lower
    // handle is. With ports the two values may meet, so the range can have no width.
    s->mouseDrag({12, up.y + up.height / 2 + 200});
    s->mouseUp({12, 300});
    EXPECT_FLOAT_EQ(s->getValueMax(), 20.0f);
    EXPECT_FLOAT_EQ(rig.vi.get("Mix", "Noise"), 20.0f);
    EXPECT_FLOAT_EQ(s->getValueMin(), 20.0f);
}

TEST(RangeSlider, HandlesFollowThePointerStopAtEachOtherAndTheEndsAndMoveFinely)
{
    // From 20 .. 60 on a track of 100 pixels over 0 .. 100; the bar is dragged in the middle.
    enum Grip
    {
        Lower,
        Upper,
        Bar
    };
    struct Case
    {
        // One pixel is one unit. The lower handle up by 70 would reach 90 but stops at 60. The bar
        // up by 50 would give 70 .. 110, so it moves only 40 and ends at 60 .. 100. A fine drag of
        // 10 pixels counts as 0.1, giving 20.1.
        const char* what;
        Grip grip;
        float pixels; // upwards
        bool fine;
        float lo, hi;
    } cases[] = {
        {"the lower handle up", Lower, 10, false, 30, 60},
        {"the lower handle up into the upper one stops there", Lower, 70, false, 60, 60},
        {"the lower handle down to the end", Lower, -50, false, 0, 60},
        {"the upper handle down into the lower one stops there", Upper, -70, false, 20, 20},
        {"the upper handle up to the end", Upper, 70, false, 20, 100},
        {"the bar up keeps its width at the end", Bar, 50, false, 60, 100},
        {"the bar down keeps its width at the end", Bar, -50, false, 0, 40},
        {"a fine drag moves a hundredth", Lower, 10, true, 20.1f, 60},
        {"a fine drag of the bar", Bar, -30, true, 19.7f, 59.7f},
    };
    for (const Case& c : cases)
    {
        // A new rig for each case, so that every drag starts from 20 .. 60 and not from the result
        // of the one before.
        RangeRig rig;
        AM_View_RangeSlider* s = rig.slider(true);
        // Dragging by the bar has to be switched on; the handle cases run with it off.
        s->setDragMiddle(c.grip == Bar);
        const AM_Rect r = c.grip == Upper ? s->upperHandleRect() : s->lowerHandleRect();
        const AM_Rect bar = s->barRect();
        const vec2 from = c.grip == Bar ? vec2{12, bar.y + bar.height / 2} : vec2{12, r.y + r.height / 2};
        // The Shift key given with the press makes the whole drag fine; the drag calls themselves
        // carry no modifiers.
        ASSERT_TRUE(s->mouseDown(from, c.fine ? static_cast<std::uint32_t>(AM_Modifier::Shift) : 0u))
            << c.what;
        ASSERT_EQ(s->getDragMode(), c.grip == Lower   ? AM_View_RangeSlider::kDragLower
                                    : c.grip == Upper ? AM_View_RangeSlider::kDragUpper
                                                      : AM_View_RangeSlider::kDragBar)
            << c.what;
        s->mouseDrag({from.x, from.y - c.pixels});
        s->mouseUp({from.x, from.y - c.pixels});
        // The slider and the parameters are checked separately, since a range that is right on
        // screen could still fail to be sent.
        EXPECT_FLOAT_EQ(s->getValueMin(), c.lo) << c.what;
        EXPECT_FLOAT_EQ(s->getValueMax(), c.hi) << c.what;
        EXPECT_FLOAT_EQ(rig.vi.get("Mix", "oscSub"), c.lo) << c.what;
        EXPECT_FLOAT_EQ(rig.vi.get("Mix", "Noise"), c.hi) << c.what;
    }
}

TEST(RangeSlider, AWheelNotchMovesTheRangeAHundredthOfTheTrackAndFinelyAHundredthOfThat)
{
    RangeRig rig;
    AM_View_RangeSlider* s = rig.slider(true);
    // One notch moves both ends by 1, a hundredth of the 0 .. 100 track, so the width of 40 stays
    // the same.
    s->mouseWheel(0, 1, 0, {12, 50}, false);
    EXPECT_FLOAT_EQ(s->getValueMin(), 21);
    EXPECT_FLOAT_EQ(s->getValueMax(), 61);
    // With Shift a notch is worth 0.01. It starts from 21 .. 61, where the first notch left the
    // range, and goes down.
    s->mouseWheel(0, -1, AM_Modifier::Shift, {12, 50}, false);
    EXPECT_FLOAT_EQ(s->getValueMin(), 20.99f);
    EXPECT_FLOAT_EQ(s->getValueMax(), 60.99f);
}

TEST(RangeSlider, BackspaceSelectsTheFullRangeInOneUndoStep)
{
    RangeRig rig;
    AM_View_RangeSlider* s = rig.slider(true);
    // Closes any step still open from the setup; otherwise the key's changes could join it and the
    // count would not show a step of their own.
    rig.vm.commitUndo();
    const std::int32_t before = rig.vm.getUndoHistory().stepCount();
    EXPECT_TRUE(s->handleKeyEvent(AM_KeyCode::Backspace, 0));
    rig.vm.commitUndo();
    EXPECT_FLOAT_EQ(rig.vi.get("Mix", "oscSub"), 0.0f);
    EXPECT_FLOAT_EQ(rig.vi.get("Mix", "Noise"), 100.0f);
    EXPECT_EQ(rig.vm.getUndoHistory().stepCount(), before + 1);
    // A single undo must bring back both ends, which proves that the two parameter changes share
    // one step.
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
        // The span is 100 / 2^(zoom / 50), and the scroll value is the percentage of the remaining
        // room that lies below it. Zoom 100 gives the exponent 2 and a span of 25; scroll 50 takes
        // half of the remaining 75, so the range is 37.5 .. 62.5.
        float zoomValue, scrollValue, min, max;
    } cases[] = {{0.0f, 0.0f, 0.0f, 100.0f},
                 {50.0f, 0.0f, 0.0f, 50.0f},
                 {50.0f, 100.0f, 50.0f, 100.0f},
                 {100.0f, 50.0f, 37.5f, 62.5f}};
    for (const Case& c : cases)
    {
        // The range depends on both ports, so it is read only after the second value is in; until
        // then the scroll of the previous case still applies.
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
    // The lower end is below the parameter's 0. The whole call is refused, not clamped, so neither
    // end moves and the parameter keeps its 20.
    s->setMinMax(-10.0f, 50.0f, nullptr);
    EXPECT_EQ(log.countContaining("AM_View_RangeSlider::SetMinMax not in Range..."), 1);
    EXPECT_FLOAT_EQ(s->getValueMin(), 20.0f);
    EXPECT_FLOAT_EQ(rig.vi.get("Mix", "oscSub"), 20.0f);
    s->setMinMax(10.0f, 90.0f, nullptr);
    EXPECT_FLOAT_EQ(rig.vi.get("Mix", "oscSub"), 10.0f);
    EXPECT_FLOAT_EQ(rig.vi.get("Mix", "Noise"), 90.0f);

    // Without ports a client's limits clamp; a range wider than the client is refused.
    AM_View_RangeSlider* free = rig.slider(false);
    // Lives on the stack and outside the control tree. Being declared after the rig, it is
    // destroyed before the view manager it was built with.
    RangeTestClient client(&rig.vm, 10.0f, 0.5f);
    // Passing true connects the client. The slider then works over the client's 0 .. 10.
    free->disconnectClient(&client, true);
    // A width of 18 cannot fit into the client's 10 wherever it is moved, so the range stays at
    // the full 0 .. 10.
    free->setMinMax(2.0f, 20.0f, nullptr);
    EXPECT_EQ(log.countContaining("SetMinMax not in Range... !(paramInfoUpper && paramInfoLower)"), 1);
    EXPECT_FLOAT_EQ(free->getValueMax(), 10.0f);
    // A width of 4 does fit, but the top is 2 beyond the limit, so both ends move down by 2 to 6
    // .. 10.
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
    // Connecting a client selects its full range, with no separate call to set it.
    EXPECT_FLOAT_EQ(s->getValueMin(), 0.0f);
    EXPECT_FLOAT_EQ(s->getValueMax(), 10.0f);
    // A client connected to another slider moves over.
    AM_View_RangeSlider* other = rig.slider(false);
    // A client belongs to one slider at a time: connecting it here removes it from the first
    // slider and points it at the new one.
    other->disconnectClient(kept, true);
    EXPECT_FALSE(s->hasClient(kept));
    EXPECT_EQ(kept->slider, other);
    // Moved back, because the checks below need it as the surviving client of the first slider.
    s->disconnectClient(kept, true);

    // The deletion message alone drops the control's slot, whatever the client part did.
    s->receiveMessage(doomed, kMsg_ControlDeleted, 0, nullptr);
    EXPECT_FALSE(s->hasClient(doomed));
    // Connected again so that the real deletion below also starts from a connected client.
    s->disconnectClient(doomed, true);
    // The control is marked as disposing and taken out of the tree before it is deleted, so the
    // tree holds no pointer to freed memory.
    doomed->setDisposing(true, false);
    doomed->unlink();
    delete doomed;
    EXPECT_FALSE(s->hasClient(doomed));
    // Sending a range now goes through the remaining clients; a slot left behind for the deleted
    // one would be called here.
    s->setMinMax(2.0f, 4.0f, nullptr);
    ASSERT_FALSE(kept->ranges.empty());
    EXPECT_EQ(kept->ranges.back(), std::make_pair(2.0f, 4.0f));
    // Dragging the upper handle down keeps the client's minimum span.
    const AM_Rect up = s->upperHandleRect();
    s->mouseDown({12, up.y + up.height / 2}, 0);
    s->mouseDrag({12, up.y + up.height / 2 + 300});
    s->mouseUp({12, 400});
    // Unlike the slider with ports, whose ends may meet, this one stops 0.01 above the lower
    // value, the minimum span its client asks for.
    EXPECT_NEAR(s->getValueMax() - s->getValueMin(), 0.01f, 1e-5f);
    EXPECT_NEAR(kept->ranges.back().second, s->getValueMax(), 1e-6f);
}

// The edit menu lists every client control of the tree, this slider's ticked, and a
// choice connects or disconnects that client.
TEST(RangeSlider, TheClientsSubMenuListsTheTreesClientsAndAChoiceTogglesOne)
{
    RangeRig rig;
    rig.vm.setEditModeOn(true);
    AM_View_RangeSlider* s = rig.slider(false);
    auto* first = rig.place(new RangeTestClient(&rig.vm, 10.0f, 0.01f));
    first->setName("First View");
    auto* second = rig.place(new RangeTestClient(&rig.vm, 20.0f, 0.01f));
    second->setName("Second View");
    // A control that is no client; it must not appear in the menu.
    rig.place(new AM_ViewControl(&rig.vm, {0, 150, 10, 10}))->setName("Plain");
    AM_View_RangeSlider* other = rig.slider(false);
    // The second client starts on the other slider, so the menu shows it without a tick, and
    // choosing it has to take it away from there.
    other->disconnectClient(second, true);
    s->disconnectClient(first, true);

    TestLogCapture log;
    rig.vm.openEditMenu(s, {4, 4});
    // A leading star marks a ticked entry. The client of the other slider is listed too, but
    // plain.
    EXPECT_EQ(OpenMenu::subMenuTexts(rig.vm, "Range Slider Clients"),
              (std::vector<std::string>{"*First View", "Second View"}));
    EXPECT_EQ(TestLogCapture::countContaining("controls, found 2 sliders"), 1);
    // Choosing the other slider's client takes it over with its full range.
    ASSERT_TRUE(OpenMenu::choose(rig.vm, "Second View"));
    EXPECT_TRUE(s->hasClient(second));
    EXPECT_FALSE(other->hasClient(second));
    EXPECT_EQ(second->slider, s);
    EXPECT_FLOAT_EQ(s->getValueMax(), 20.0f);
    // Choosing a client of this slider lets it go.
    rig.vm.openEditMenu(s, {4, 4});
    EXPECT_EQ(OpenMenu::subMenuTexts(rig.vm, "Range Slider Clients"),
              (std::vector<std::string>{"*First View", "*Second View"}));
    ASSERT_TRUE(OpenMenu::choose(rig.vm, "First View"));
    EXPECT_FALSE(s->hasClient(first));
    // The release clears the client's own pointer as well, so neither side still refers to the
    // other.
    EXPECT_EQ(first->slider, nullptr);
    EXPECT_TRUE(s->hasClient(second));
}

// Shade, bar, handles and the skin author's hit areas, vertical and horizontal, flipped.
TEST(RangeSlider, DrawsItsGoldenAtScales1And2)
{
    RangeRig rig;
    // Registers each colour with the view manager before a slider is given it, and returns it for
    // the setColour calls below.
    auto colour = [&](const char* name, std::uint32_t rgba)
    {
        auto* c = new AM_Colour(&rig.vm, name, rgba);
        rig.vm.addColour(c);
        return c;
    };
    AM_Colour* back = colour("Range Back", 0x20242bffu);
    AM_Colour* edge = colour("Range Edge", 0x808890ffu);
    AM_Colour* value = colour("Range Value", 0xf2c14effu);
    AM_Colour* bar = colour("Range Bar", 0x3f7fbfffu);
    AM_Colour* shade = colour("Range Shade", 0x101216ffu);
    // Built first because this call also sets the parameters to 20 and 60; the two horizontal
    // sliders connect to the same pair and so show the same range.
    AM_View_RangeSlider* upright = rig.slider(true);
    AM_View_RangeSlider* lying = rig.place(new AM_View_RangeSlider(&rig.vm, {30, 4, 112, 20}));
    lying->connectParameterPort(AM_View_RangeSlider::kPortMin, rig.vi.parameter("Mix", "oscSub"));
    lying->connectParameterPort(AM_View_RangeSlider::kPortMax, rig.vi.parameter("Mix", "Noise"));
    lying->setVertical(false);
    lying->setProperty("Flip Triangles", 0, "YES");
    AM_View_RangeSlider* edited = rig.place(new AM_View_RangeSlider(&rig.vm, {30, 40, 112, 20}));
    edited->connectParameterPort(AM_View_RangeSlider::kPortMin, rig.vi.parameter("Mix", "oscSub"));
    edited->connectParameterPort(AM_View_RangeSlider::kPortMax, rig.vi.parameter("Mix", "Noise"));
    edited->setVertical(false);
    // Edit mode is on for this slider only, which brings out the hit areas.
    edited->setEditMode(true);
    // All three get the same colours, so the picture differs only by direction, flipped triangles
    // and edit mode.
    for (AM_View_RangeSlider* r : {upright, lying, edited})
    {
        r->setColour(back, AM_View_RangeSlider::kColourBackground);
        r->setColour(edge, AM_View_RangeSlider::kColourBorder);
        r->setColour(value, AM_View_RangeSlider::kColourValue);
        r->setColour(bar, AM_View_RangeSlider::kColourBar);
        r->setColour(shade, AM_View_RangeSlider::kColourShade);
    }
    // The canvas of 146 x 116 leaves 4 pixels beyond the horizontal sliders, which end at x 142,
    // and 4 below the upright one, which ends at y 112.
    GoldenPng::expectDrawnAtScales("range_slider", 146, 116, 2,
                                   [&](AM_Context& context, std::int32_t)
                                   {
                                       for (AM_View_RangeSlider* r : {upright, lying, edited})
                                           r->draw(context);
                                   });
}
