// The control link: a gesture on it drives both linked controls, control 1 mirrored when
// asked; Enter copies control 1's typed value to control 2; a linked control that goes
// leaves the link driving the other.

#include "AM_View/Controls/AM_View_ControlLink.h"

#include <gtest/gtest.h>

#include <vector>

#include "AM_View/AM_ViewMan.h"
#include "AM_View/Controls/AM_View_Slider.h"
#include "AM_View/SliderTestEngine.h"

namespace
{
constexpr std::uint32_t kLinkAllLayers = 0xFFFFFFFFu;

// Takes every press and records the points it is dragged to.
class LinkTestRecorder : public AM_ViewControl
{
public:
    // Has the same bounds as the link the tests place, so a press on the link also lies inside the
    // recorder.
    explicit LinkTestRecorder(AM_ViewMan* vm) : AM_ViewControl(vm, {80, 80, 40, 40}) {}
    bool playMouseDown(const vec2& point, std::uint32_t) override
    {
        // Answering true takes the press, so the drags that follow are sent here.
        presses.push_back(point);
        return true;
    }
    std::int32_t playMouseDrag(const vec2& point) override
    {
        drags.push_back(point);
        return 0;
    }
    std::vector<vec2> presses;
    std::vector<vec2> drags;
};

struct LinkRig
{
    // Outlives the view manager, which holds its address.
    SliderTestInterface vi;
    AM_ViewMan vm{&vi, nullptr};

    LinkRig() { vm.clearSetup(); }
    template <class T>
    T* place(T* control)
    {
        // The control joins the skin root's children; a test that deletes one has to unlink it
        // first.
        vm.getSkinRoot()->addChildControl(control, kLinkAllLayers, false);
        control->setEditMode(false);
        control->setVisibleInLayers(true, kLinkAllLayers, false);
        return control;
    }
    AM_View_ControlLink* link(AM_ViewControl* first, AM_ViewControl* second)
    {
        auto* l = place(new AM_View_ControlLink(&vm, {80, 80, 40, 40}));
        l->setLinkedControls(first, second);
        return l;
    }
};
} // namespace

TEST(ControlLink, AnAltDragMirrorsControl1AboutThePressPointUnlessTheSwitchTurnsItRound)
{
    LinkRig rig;
    auto* one = rig.place(new LinkTestRecorder(&rig.vm));
    auto* two = rig.place(new LinkTestRecorder(&rig.vm));
    AM_View_ControlLink* link = rig.link(one, two);
    // Control 1 is mirrored when exactly one of the switch and Alt is on; both together cancel
    // out. Mirroring about the press at (100, 100) turns (110, 95) into (90, 105), since 200 - 110
    // = 90 and 200 - 95 = 105. Control 2 gets the point unchanged in every case.
    struct Case
    {
        bool switched;
        std::uint32_t modifiers;
        vec2 toOne;
    } cases[] = {{false, AM_View_ControlLink::kAlt, {90, 105}},
                 {false, 0, {110, 95}},
                 {true, 0, {90, 105}},
                 {true, AM_View_ControlLink::kAlt, {110, 95}}};
    for (const Case& c : cases)
    {
        link->setSwitchProportional(c.switched);
        // The recorders live through all four cases, so the lists are emptied for the size checks
        // to count one drag each.
        one->drags.clear();
        two->drags.clear();
        ASSERT_TRUE(link->mouseDown({100, 100}, c.modifiers));
        link->mouseDrag({110, 95});
        ASSERT_EQ(one->drags.size(), 1u);
        ASSERT_EQ(two->drags.size(), 1u);
        EXPECT_FLOAT_EQ(one->drags[0].x, c.toOne.x) << c.switched << " " << c.modifiers;
        EXPECT_FLOAT_EQ(one->drags[0].y, c.toOne.y) << c.switched << " " << c.modifiers;
        EXPECT_FLOAT_EQ(two->drags[0].x, 110.0f);
        EXPECT_FLOAT_EQ(two->drags[0].y, 95.0f);
        link->mouseUp({110, 95});
    }
    // The active graphic stays three ticks after the gesture.
    EXPECT_TRUE(link->isActiveShown());
    // The third tick is the one that must have cleared it.
    for (int tick = 0; tick < 3; ++tick)
        link->timerTick();
    EXPECT_FALSE(link->isActiveShown());
}

TEST(ControlLink, EnterCopiesControl1sTypedValueToControl2)
{
    LinkRig rig;
    auto* one = rig.place(new AM_View_Slider(&rig.vm, {80, 80, 24, 100}));
    // The two sliders drive different parameters, so a copied value can be told from a typed one.
    one->connectParameterPort(0, rig.vi.parameter("ENV1", "Atk"));
    auto* two = rig.place(new AM_View_Slider(&rig.vm, {110, 80, 24, 100}));
    two->connectParameterPort(0, rig.vi.parameter("ENV1", "Dec"));
    AM_View_ControlLink* link = rig.link(one, two);
    // The digits collect in control 1's entry; 40 is what Dec held before and still holds.
    for (char key : {'5', '5'})
        EXPECT_TRUE(link->handleKeyEvent(key, 0));
    EXPECT_FLOAT_EQ(rig.vi.get("ENV1", "Dec"), 40.0f) << "digits stay with control 1";
    // Key 13 is the carriage return. It commits the typed 55 to control 1 and passes it on to
    // control 2.
    EXPECT_TRUE(link->handleKeyEvent(13, 0));
    EXPECT_FLOAT_EQ(rig.vi.get("ENV1", "Atk"), 55.0f);
    EXPECT_FLOAT_EQ(rig.vi.get("ENV1", "Dec"), 55.0f);
}

TEST(ControlLink, ALinkedControlDeletedInEditModeLeavesAWorkingLink)
{
    LinkRig rig;
    auto* one = rig.place(new LinkTestRecorder(&rig.vm));
    auto* two = rig.place(new LinkTestRecorder(&rig.vm));
    AM_View_ControlLink* link = rig.link(one, two);
    // Marked as disposing and unlinked before the delete, while the link still refers to it.
    two->setDisposing(true, false);
    two->unlink();
    delete two;
    // The link must have dropped its pointer by now, or the press below would reach a deleted
    // control.
    EXPECT_EQ(link->getLinkedControl2(), nullptr);
    ASSERT_TRUE(link->mouseDown({100, 100}, 0));
    link->mouseDrag({104, 100});
    link->mouseUp({104, 100});
    EXPECT_EQ(one->presses.size(), 1u);
    // Control 1 still gets its drags although its partner is gone.
    EXPECT_FALSE(one->drags.empty());
    // Keys reach the one that is left without touching the other.
    EXPECT_FALSE(link->handleKeyEvent('x', 0));
}
