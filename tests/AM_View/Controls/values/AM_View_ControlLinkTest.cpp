// The control link: a gesture on it drives both linked controls, control 1 mirrored when
// asked; Enter copies control 1's typed value to control 2; a linked control that goes
// leaves the link driving the other.

#include "AM_View/Controls/values/AM_View_ControlLink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/values/AM_View_Knob.h"
#include "AM_View/Controls/values/AM_View_Slider.h"
#include "AM_View/SliderTestEngine.h"
#include "support/LogCapture.h"
#include "support/OpenMenu.h"
#include "tests/AM_View/PlaceControl.h"

namespace
{
constexpr std::uint32_t kLinkAllLayers = 0xFFFFFFFFu;

// Takes every press and records the points it is dragged to.
class LinkTestRecorder : public AM_ViewControl
{
public:
    explicit LinkTestRecorder(AM_ViewMan* vm) : AM_ViewControl(vm, {80, 80, 40, 40}) {}
    bool playMouseDown(const vec2& point, std::uint32_t) override
    {
        presses.push_back(point);
        return takesPresses;
    }
    AM_DragResult playMouseDrag(const vec2& point) override
    {
        drags.push_back(point);
        return AM_DragResult::KeepPointer;
    }
    std::vector<vec2> presses;
    std::vector<vec2> drags;
    bool takesPresses = true;
};

struct LinkRig
{
    SliderTestInterface vi;
    AM_ViewMan vm{&vi, nullptr};

    LinkRig() { vm.clearSetup(); }
    template <class T>
    T* place(T* control)
    {
        return placeShown(vm.getSkinRoot(), control, kLinkAllLayers);
    }
    AM_View_Knob* knob(const char* name, const char* parameter, AM_Rect bounds)
    {
        auto* k = place(new AM_View_Knob(&vm, bounds));
        k->setName(name);
        k->connectParameterPort(0, vi.parameter("ENV1", parameter));
        return k;
    }
    bool locked(const char* parameter)
    {
        return (vi.parameter("ENV1", parameter)->flags & kParam_Locked) != 0;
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
    for (int tick = 0; tick < 3; ++tick)
        link->timerTick();
    EXPECT_FALSE(link->isActiveShown());
}

// A knob linked from elsewhere in the editor (not under the link) follows the motion from
// its own centre: up raises both controls, down lowers both, the knob never jumps to an
// end, the pointer stays shown (the knob's endless drag would sum movements the slider
// cannot follow), and a release at the press takes nothing back. A control that refuses
// the press gets nothing more of that gesture.
TEST(ControlLink, AControlLinkedFromElsewhereFollowsTheMotionNotThePointersPlace)
{
    for (const float dy : {-20.0f, 20.0f})
    {
        LinkRig rig;
        auto* slider = rig.place(new AM_View_Slider(&rig.vm, {80, 80, 24, 100}));
        slider->connectParameterPort(0, rig.vi.parameter("ENV1", "Atk"));
        AM_View_Knob* knob = rig.knob("Decay Knob", "Dec", {400, 300, 36, 36});
        AM_View_ControlLink* link = rig.link(slider, knob);
        const float attack = rig.vi.get("ENV1", "Atk"), decay = rig.vi.get("ENV1", "Dec");
        ASSERT_TRUE(link->mouseDown({92, 130}, 0));
        EXPECT_EQ(rig.vm.getInputState().hideMouseMode, 0) << "the knob's endless drag is not the link's";
        for (int step = 1; step <= 4; ++step)
            link->mouseDrag({92, 130 + dy * static_cast<float>(step) / 4.0f});
        // Released where the knob's hidden pointer is put back: the press.
        link->mouseUp({92, 130});
        const float sense = dy < 0.0f ? 1.0f : -1.0f;
        EXPECT_GT((rig.vi.get("ENV1", "Atk") - attack) * sense, 0.0f) << dy;
        EXPECT_GT((rig.vi.get("ENV1", "Dec") - decay) * sense, 0.0f) << dy;
        EXPECT_GT(rig.vi.get("ENV1", "Dec"), 0.0f) << dy;
        EXPECT_LT(rig.vi.get("ENV1", "Dec"), 100.0f) << dy;
        EXPECT_FLOAT_EQ(knob->value, rig.vi.get("ENV1", "Dec")) << "the knob shows it";
    }
    LinkRig rig;
    auto* one = rig.place(new LinkTestRecorder(&rig.vm));
    auto* two = rig.place(new LinkTestRecorder(&rig.vm));
    two->takesPresses = false;
    AM_View_ControlLink* link = rig.link(one, two);
    ASSERT_TRUE(link->mouseDown({100, 100}, 0));
    link->mouseDrag({100, 60});
    link->mouseUp({100, 60});
    EXPECT_EQ(two->presses.size(), 1u);
    EXPECT_TRUE(two->drags.empty());
    EXPECT_FALSE(one->drags.empty());
}

TEST(ControlLink, EnterCopiesControl1sTypedValueToControl2)
{
    LinkRig rig;
    auto* one = rig.place(new AM_View_Slider(&rig.vm, {80, 80, 24, 100}));
    one->connectParameterPort(0, rig.vi.parameter("ENV1", "Atk"));
    auto* two = rig.place(new AM_View_Slider(&rig.vm, {110, 80, 24, 100}));
    two->connectParameterPort(0, rig.vi.parameter("ENV1", "Dec"));
    AM_View_ControlLink* link = rig.link(one, two);
    for (char key : {'5', '5'})
        EXPECT_TRUE(link->handleKeyEvent(key, 0));
    EXPECT_FLOAT_EQ(rig.vi.get("ENV1", "Dec"), 40.0f) << "digits stay with control 1";
    EXPECT_TRUE(link->handleKeyEvent(AM_KeyCode::Return, 0));
    EXPECT_FLOAT_EQ(rig.vi.get("ENV1", "Atk"), 55.0f);
    EXPECT_FLOAT_EQ(rig.vi.get("ENV1", "Dec"), 55.0f);
}

TEST(ControlLink, ALinkedControlDeletedInEditModeLeavesAWorkingLink)
{
    LinkRig rig;
    auto* one = rig.place(new LinkTestRecorder(&rig.vm));
    auto* two = rig.place(new LinkTestRecorder(&rig.vm));
    AM_View_ControlLink* link = rig.link(one, two);
    two->setDisposing(true, false);
    two->unlink();
    delete two;
    EXPECT_EQ(link->getLinkedControl2(), nullptr);
    ASSERT_TRUE(link->mouseDown({100, 100}, 0));
    link->mouseDrag({104, 100});
    link->mouseUp({104, 100});
    EXPECT_EQ(one->presses.size(), 1u);
    EXPECT_FALSE(one->drags.empty());
    // Keys reach the one that is left without touching the other.
    EXPECT_FALSE(link->handleKeyEvent('x', 0));
}

// A right click through the view manager opens the learn and lock menu of both knobs'
// parameters, by name; the lock locks and unlocks both.
TEST(ControlLink, ARightClickOffersLearnAndLockForBothKnobs)
{
    LinkRig rig;
    AM_View_Knob* decay = rig.knob("Decay Knob", "Dec", {80, 80, 20, 40});
    AM_View_Knob* attack = rig.knob("Attack Knob", "Atk", {100, 80, 20, 40});
    rig.link(decay, attack);
    rig.vm.handleMouseDown({100, 100}, AM_View_ControlLink::kRightButton);
    ASSERT_TRUE(rig.vm.isMenuOpen());
    EXPECT_EQ(OpenMenu::subMenuTexts(rig.vm, "MidiLearn"), (std::vector<std::string>{"Atk", "Dec"}))
        << "the smaller name first";
    EXPECT_GT(OpenMenu::find(rig.vm, "MouseWheel is rastered"), 0);
    const std::vector<std::int32_t> learn = OpenMenu::subMenuEntries(rig.vm, "MidiLearn");
    ASSERT_EQ(learn.size(), 2u);
    rig.vm.finishPopupMenu(learn[1]);
    ASSERT_EQ(rig.vi.learnCommands.size(), 1u);
    EXPECT_EQ(rig.vi.learnCommands[0].first, rig.vi.parameter("ENV1", "Dec")->ParamID);

    rig.vm.handleMouseDown({100, 100}, AM_View_ControlLink::kRightButton);
    ASSERT_TRUE(OpenMenu::choose(rig.vm, "Lock"));
    EXPECT_TRUE(rig.locked("Dec"));
    EXPECT_TRUE(rig.locked("Atk"));
    rig.vm.handleMouseDown({100, 100}, AM_View_ControlLink::kRightButton);
    ASSERT_TRUE(OpenMenu::choose(rig.vm, "Locked")) << "the entry shows the lock";
    EXPECT_FALSE(rig.locked("Dec"));
    EXPECT_FALSE(rig.locked("Atk"));
}

// Sliders are learned through the link too, but only knobs are locked by it.
TEST(ControlLink, ItsLockLeavesSlidersAloneAndAForwardedRightClickReachesTheControlUnderThePointer)
{
    {
        LinkRig rig;
        auto* one = rig.place(new AM_View_Slider(&rig.vm, {80, 80, 20, 40}));
        one->connectParameterPort(0, rig.vi.parameter("ENV1", "Atk"));
        AM_View_Knob* two = rig.knob("Decay Knob", "Dec", {100, 80, 20, 40});
        rig.link(one, two);
        rig.vm.handleMouseDown({90, 100}, AM_View_ControlLink::kRightButton);
        EXPECT_EQ(OpenMenu::subMenuTexts(rig.vm, "MidiLearn"), (std::vector<std::string>{"Atk", "Dec"}));
        ASSERT_TRUE(OpenMenu::choose(rig.vm, "Lock"));
        EXPECT_FALSE(rig.locked("Atk"));
        EXPECT_TRUE(rig.locked("Dec"));
    }
    LinkRig rig;
    auto* one = rig.place(new LinkTestRecorder(&rig.vm));
    one->moveBy(-20, 0, false, false);
    auto* two = rig.place(new LinkTestRecorder(&rig.vm));
    two->moveBy(20, 0, false, false);
    AM_View_ControlLink* link = rig.link(one, two);
    link->setForwardRightClick(true);
    rig.vm.handleMouseDown({110, 100}, AM_View_ControlLink::kRightButton);
    EXPECT_FALSE(rig.vm.isMenuOpen()) << "forwarded, not the link's own menu";
    EXPECT_TRUE(one->presses.empty());
    ASSERT_EQ(two->presses.size(), 1u);
    EXPECT_FLOAT_EQ(two->presses[0].x, 110.0f);
}

// The edit menu lists the tree's knobs under each linked control, the current one ticked;
// a choice relinks.
TEST(ControlLink, TheEditMenuRelinksEitherControlToAKnobOfTheTree)
{
    LinkRig rig;
    rig.vm.setEditModeOn(true);
    AM_View_Knob* decay = rig.knob("Decay Knob", "Dec", {80, 80, 20, 40});
    AM_View_Knob* attack = rig.knob("Attack Knob", "Atk", {100, 80, 20, 40});
    AM_View_Knob* release = rig.knob("Release Knob", "Rel", {140, 80, 20, 40});
    rig.place(new AM_View_Slider(&rig.vm, {170, 80, 20, 40})); // a slider is no choice there
    AM_View_ControlLink* link = rig.link(decay, attack);
    link->setEditMode(true);
    rig.vm.openEditMenu(link, {100, 100});
    EXPECT_EQ(OpenMenu::subMenuTexts(rig.vm, "Linked Control 1"),
              (std::vector<std::string>{"*Decay Knob", "Attack Knob", "Release Knob"}));
    EXPECT_EQ(OpenMenu::subMenuTexts(rig.vm, "Linked Control 2"),
              (std::vector<std::string>{"Decay Knob", "*Attack Knob", "Release Knob"}));
    TestLogCapture log;
    rig.vm.finishPopupMenu(OpenMenu::subMenuEntries(rig.vm, "Linked Control 2")[2]);
    EXPECT_EQ(link->getLinkedControl1(), decay);
    EXPECT_EQ(link->getLinkedControl2(), release);
    EXPECT_EQ(TestLogCapture::countEqual("linked control 2: Release Knob"), 1);
    rig.vm.openEditMenu(link, {100, 100});
    rig.vm.finishPopupMenu(OpenMenu::subMenuEntries(rig.vm, "Linked Control 1")[1]);
    EXPECT_EQ(link->getLinkedControl1(), attack);
    EXPECT_EQ(link->getLinkedControl2(), release);
}

// The learn view sees the link through its controls: their parameters, control 1's mark
// (control 2's without a control 1), nothing once the link offers no learn.
TEST(ControlLink, TheLearnMarkAndParametersAreThoseOfTheLinkedControls)
{
    LinkRig rig;
    rig.vm.addColour(new AM_Colour(&rig.vm, "CC unset", 0xff0000ffu));
    rig.vm.addColour(new AM_Colour(&rig.vm, "CC select", 0x00ff00ffu));
    rig.vm.addColour(new AM_Colour(&rig.vm, "CC set", 0x0000ffffu));
    AM_View_Knob* decay = rig.knob("Decay Knob", "Dec", {0, 0, 20, 20});
    AM_View_Knob* attack = rig.knob("Attack Knob", "Atk", {30, 0, 20, 20});
    AM_View_ControlLink* link = rig.link(decay, attack);
    std::vector<const AM_ParamInfo*> learnable;
    link->collectLearnableParameters(learnable);
    EXPECT_EQ(learnable, (std::vector<const AM_ParamInfo*>{rig.vi.parameter("ENV1", "Dec"),
                                                           rig.vi.parameter("ENV1", "Atk")}));
    // The pixels drawn, and whether any lies in the left (control 1's) or right half.
    struct Marks
    {
        std::vector<std::uint32_t> pixels;
        bool left = false;
        bool right = false;
    };
    auto marks = [](AM_ViewControl* control)
    {
        AM_Context context;
        context.resize(60, 30);
        context.setScale(1.0f, 60, 30);
        context.clear();
        control->drawMidiLearnState(context);
        Marks m;
        for (std::int32_t y = 0; y < 30; ++y)
            for (std::int32_t x = 0; x < 60; ++x)
            {
                const std::uint32_t p = context.getPixel(x, y);
                m.pixels.push_back(p);
                (x < 25 ? m.left : m.right) |= p != 0;
            }
        return m;
    };
    const Marks decayMark = marks(decay);
    ASSERT_TRUE(decayMark.left && !decayMark.right) << "a knob marks itself";
    EXPECT_EQ(marks(link).pixels, decayMark.pixels);
    link->setLinkedControls(nullptr, attack);
    const Marks attackMark = marks(attack);
    EXPECT_TRUE(attackMark.right);
    EXPECT_EQ(marks(link).pixels, attackMark.pixels);
    EXPECT_TRUE(link->hasLearnableParameters());
    EXPECT_TRUE(decay->hasLearnableParameters()) << "a control asked answers by its ports";
    {
        TestLogCapture log;
        auto* bare = rig.place(new LinkTestRecorder(&rig.vm));
        EXPECT_FALSE(bare->hasLearnableParameters());
        EXPECT_EQ(TestLogCapture::countEqual("weird control has no learnable params connected?"), 1);
    }
    link->setProperty("isMidiLearnable", 0, "no");
    EXPECT_FALSE(link->hasLearnableParameters());
    const Marks none = marks(link);
    EXPECT_FALSE(none.left || none.right);
}

// Looking below itself, the link leaves itself out, unless it is being edited.
TEST(ControlLink, FindsTheControlBelowItsCentre)
{
    LinkRig rig;
    auto* under = rig.place(new AM_View_Slider(&rig.vm, {90, 90, 20, 20}));
    AM_View_ControlLink* link = rig.link(under, nullptr);
    EXPECT_EQ(rig.vm.getRootControl()->getControlInPoint({100, 100}, false, nullptr), link);
    EXPECT_EQ(link->findControlBelow(), under);
    EXPECT_EQ(rig.vm.getRootControl()->getControlInPoint({100, 100}, false, nullptr), link)
        << "an ordinary hit test still finds the link";
    link->setEditMode(true);
    EXPECT_EQ(link->findControlBelow(), link);
}
