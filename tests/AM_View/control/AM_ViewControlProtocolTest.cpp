/*
 * Exercises the message, resource, chain, preference and rename behaviour of AM_ViewControl, plus
 * the messages AM_ViewMan answers itself. A test builds a fresh ControlTree or view manager, adds
 * small recording controls, drives them through setters or numbered messages, and then compares
 * what was recorded or logged with fixed expectations. Controls that record into an outside vector
 * hold a bare pointer to it, so that vector must outlive them. Colours made on the stack die
 * before the tree does, so the tests that put one in a slot empty the slot again. How a control is
 * deleted matters: marking it with setDisposing first is what makes the others hear of it.
 */
#include "AM_View/control/AM_Modifiers.h"
#include "AM_View/control/AM_ViewControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/ControlTreeRig.h"
#include "AM_View/FreshPreferenceTable.h"
#include "support/LogCapture.h"
#include "support/ViewGraphics.h"

using namespace control_rig;

namespace
{
const std::int32_t kAnyType[] = {0, 1};
// The third value in a row matches the two entries of kAnyType, so it has to change together with
// that array.
const AM_ViewPortDefinition kValuePorts[] = {{0, "Value", 2, kAnyType}, {1, "Other", 2, kAnyType}};
const AM_ViewPortDefinition kWatch[] = {{0, "Watch", 2, kAnyType}};
const AM_Name32 kSkinGraphic[] = {AM_Name32("Face")};

// A control that records what its timer and its listener port see.
class RecordingControl : public AM_ViewControl
{
public:
    // The declared sizes are the limits for the indexes used below: two value ports, one listener
    // port, two colour slots and one graphic slot. Tests stay within port 0 to 1, listener 0,
    // colour 0 to 1 and graphic 0.
    RecordingControl(AM_ViewMan* vm, const AM_Rect& r, bool wantsTimer, std::vector<std::string>* ticks)
        : AM_ViewControl(vm, r), ticks(ticks)
    {
        declareResources(0, 2, kValuePorts, 1, kWatch, 2, kKnobColours, 1, kSkinGraphic, wantsTimer);
    }
    void timerTick() override
    {
        // Controls built with a null vector may still be ticked; the tick then leaves no trace.
        if (ticks) ticks->push_back(getName());
    }
    void listenerPortChanged(std::int32_t index, const void* value) override
    {
        // The value arrives untyped and is read as a float, so every test that feeds a watched
        // port must pass the address of a float.
        heard.push_back({index, *static_cast<const float*>(value)});
    }
    // Writes the chain link directly, past the view manager's rebuild. This is how a test can make
    // a circular chain that a rebuild from the tree would not give.
    void linkTimer(AM_ViewControl* next) { timerNext = next; }

    struct Heard
    {
        // The listener's own port index, not the index of the port it watches.
        std::int32_t index;
        float value;
    };
    // Not owned. Several controls can share one vector, which is what lets a test see the order of
    // ticks across controls.
    std::vector<std::string>* ticks;
    std::vector<Heard> heard;
};

// The graphic is handed to the view manager and callers do not delete it; they keep the pointer
// just to compare and assign.
AM_Graphic* addGraphic(AM_ViewMan& vm, const char* name)
{
    auto* g = new ViewGraphics::SolidGraphic(&vm, name, 0xffffffffu);
    vm.addGraphic(g);
    return g;
}

std::vector<std::string> chainNames(AM_ViewControl* first, bool timer)
{
    // Names are copied into strings, so the result stays usable after a control is deleted. The
    // walk ends at a null link and has no guard against a loop, so do not call it on a circular
    // chain.
    std::vector<std::string> names;
    for (AM_ViewControl* c = first; c; c = timer ? c->getTimerNext() : c->getDisplayNext())
        names.emplace_back(c->getName());
    return names;
}

// A prototype and a follower of it, with edit notification on and nothing selected.
struct PrototypePair : ControlTree
{
    RecordingControl* proto = add<RecordingControl>(root, {10, 10, 50, 50}, false, nullptr);
    RecordingControl* follower = add<RecordingControl>(root, {100, 10, 50, 50}, false, nullptr);
    RecordingControl* bystander = add<RecordingControl>(root, {200, 10, 50, 50}, false, nullptr);

    PrototypePair()
    {
        // The link runs from follower to prototype. The bystander gets no prototype, which makes
        // it the control that must stay unchanged.
        follower->setPrototype(proto);
        viewMan.setEditNotification(true);
    }
};
} // namespace

TEST(ViewControlProtocol, FollowersTakeThePrototypesResizeColoursAndGraphics)
{
    PrototypePair p;
    auto* red = new AM_Colour(&p.viewMan, "red", 0xff0000ffu);
    p.viewMan.addColour(red);
    AM_Graphic* face = addGraphic(p.viewMan, "face");

    // All three start 50 by 50, so growing by 10 and 20 gives 60 by 70 for the prototype and,
    // through the notice, for the follower.
    p.proto->resizeBy(0, 0, 10, 20, false);
    p.proto->setColour(red, 1);
    p.proto->setGraphic(face, 0);

    EXPECT_FLOAT_EQ(p.follower->getBounds().width, 60.0f);
    EXPECT_FLOAT_EQ(p.follower->getBounds().height, 70.0f);
    EXPECT_EQ(p.follower->getColour(1), red);
    EXPECT_EQ(p.follower->getGraphic(0), face);
    // Only followers of the sender follow.
    EXPECT_FLOAT_EQ(p.bystander->getBounds().width, 50.0f);
    EXPECT_EQ(p.bystander->getColour(1), nullptr);
    EXPECT_EQ(p.bystander->getGraphic(0), nullptr);

    // A selected follower keeps its size: the selection is being edited by hand.
    p.follower->setFlags(AM_ViewControl::kSelected);
    // The prototype goes from 60 to 70 wide. Had the selected follower gone along, it would read
    // 70 instead of 60.
    p.proto->resizeBy(0, 0, 10, 0, false);
    EXPECT_FLOAT_EQ(p.follower->getBounds().width, 60.0f);
}

TEST(ViewControlProtocol, PrototypesThatFollowEachOtherDoNotEchoAChange)
{
    PrototypePair p;
    // Closes a ring: the follower already follows proto, and now proto follows it back, so one
    // change could bounce between them without end.
    p.proto->setPrototype(p.follower);
    AM_Colour blue(&p.viewMan, "blue", 0x0000ffffu);
    p.proto->setColour(&blue, 0);
    // 50 plus 4 is 54 on both sides. If the follower's echo were applied to the sender, the sender
    // would end at 58.
    p.proto->resizeBy(0, 0, 4, 0, false);
    EXPECT_EQ(p.follower->getColour(0), &blue);
    EXPECT_FLOAT_EQ(p.follower->getBounds().width, 54.0f);
    // The echo from the follower finds the sender still sending and changes nothing.
    EXPECT_FLOAT_EQ(p.proto->getBounds().width, 54.0f);
    // The colour is a local that is destroyed before the tree, so no slot may keep its address.
    // Breaking the link and switching notification off first means the two slots are cleared one
    // by one, with no passing on.
    p.proto->setPrototype(nullptr);
    p.viewMan.setEditNotification(false);
    p.proto->setColour(nullptr, 0);
    p.follower->setColour(nullptr, 0);
}

TEST(ViewControlProtocol, ADeletedPrototypeHandsOnItsOwnAndCutsListenerLinks)
{
    PrototypePair p;
    // Makes a chain of three: follower to proto to bystander. When the middle one goes, the
    // follower should be joined to the bystander.
    p.proto->setPrototype(p.bystander);
    p.bystander->setListenerPort(0, p.proto->getPort(1));
    EXPECT_EQ(p.proto->getPort(1)->watchers, 1);

    p.proto->unlink();
    // This mark separates an edit deletion from a teardown. It must come before the delete,
    // because the destructor is where the others get told; the next test leaves it out and nobody
    // hears.
    p.proto->setDisposing(true, false);
    delete p.proto;

    EXPECT_EQ(p.follower->getPrototype(), p.bystander);
    EXPECT_EQ(p.bystander->getListenerPort(0), nullptr);
}

TEST(ViewControlProtocol, ATeardownDeletionTellsNobody)
{
    PrototypePair p;
    p.bystander->setListenerPort(0, p.proto->getPort(0));
    // The whole tree goes at once: nobody is told, nobody needs to be.
    p.proto->unlink();
    // Fetched while the control is alive. After the delete the test compares it as an address and
    // does not read through it.
    AM_ParameterPort* linked = p.proto->getPort(0);
    delete p.proto;
    EXPECT_EQ(p.bystander->getListenerPort(0), linked);
}

TEST(ViewControlProtocol, AWatchedPortTellsItsListenersOfEachNewValue)
{
    ControlTree tree;
    auto* source = tree.add<RecordingControl>(tree.root, {0, 0, 20, 20}, false, nullptr);
    auto* watcher = tree.add<RecordingControl>(tree.root, {30, 0, 20, 20}, false, nullptr);
    auto* other = tree.add<RecordingControl>(tree.root, {60, 0, 20, 20}, false, nullptr);
    // Listener slot 0 is tied to port 1 of the source. The numbers differ on purpose for the
    // checks below: a notice must carry 0, the slot, and not 1, the port.
    watcher->setListenerPort(0, source->getPort(1));

    const float a = 0.25f, b = 0.75f;
    source->setParameterValue(0, &a); // another port of the source: not watched
    source->setParameterValue(1, &b);
    other->setParameterValue(1, &a); // the same port number on another control
    // Three values are set but one is heard. This has to be an ASSERT, since the next lines index
    // the first entry.
    ASSERT_EQ(watcher->heard.size(), 1u);
    EXPECT_EQ(watcher->heard[0].index, 0);
    EXPECT_FLOAT_EQ(watcher->heard[0].value, 0.75f);

    watcher->setListenerPort(0, nullptr);
    // Clearing the slot also lowers the watcher count on the port, so the next value set there
    // reaches nobody.
    EXPECT_EQ(source->getPort(1)->watchers, 0);
    source->setParameterValue(1, &a);
    EXPECT_EQ(watcher->heard.size(), 1u);
    EXPECT_EQ(watcher->findListenerPort("Watch"), 0);
    // "Value" does exist on this control, but as a parameter port; the search covers listener
    // ports and answers -1 for a name it lacks.
    EXPECT_EQ(watcher->findListenerPort("Value"), -1);
}

TEST(ViewControlProtocol, NamedHandlersAreFoundByExactNameAndNeverAnswerMessages)
{
    ControlTree tree;
    auto* c = tree.add<RecordingControl>(tree.root, {0, 0, 20, 20}, false, nullptr);
    c->addMessageHandler("Drop", [](AM_Object*, std::int32_t, void*) { return 1; }, 11);
    // The length is given by hand because the name holds a zero byte: four letters, the zero and
    // an x make 6. Built from the literal alone, the view would stop at 4 and be the same name as
    // "Drop".
    c->addMessageHandler(std::string_view("Drop\0x", 6), [](AM_Object*, std::int32_t, void*) { return 2; }, 22);
    c->addMessageHandler(kMsg_SetColourSlot, [](AM_Object*, std::int32_t, void*) { return 3; });

    struct Case
    {
        std::string_view name;
        // Zero can mean "not found" because the handlers registered above return 1 and 2.
        std::int32_t answer; // 0: not found
        std::uintptr_t extra;
    };
    const Case cases[] = {
        {"Drop", 1, 11},
        {std::string_view("Drop\0x", 6), 2, 22}, // same leading bytes, longer name: its own entry
        {"Dro", 0, 0},
        {"drop", 0, 0},
        {"", 0, 0},
    };
    for (const Case& k : cases)
    {
        // 99 matches none of the registered words, so a lookup that wrongly writes on a miss shows
        // up.
        std::uintptr_t extra = 99;
        const AM_ViewControl::MessageCallback* found = c->findMessageHandler(k.name, &extra);
        if (!k.answer)
        {
            EXPECT_EQ(found, nullptr) << k.name;
            EXPECT_EQ(extra, 99u) << "a miss leaves the word alone";
            continue;
        }
        ASSERT_NE(found, nullptr) << k.name;
        EXPECT_EQ((*found)(nullptr, 0, nullptr), k.answer) << k.name;
        EXPECT_EQ(extra, k.extra) << k.name;
    }

    // A second registration under the name replaces callback and word in place.
    c->addMessageHandler("Drop", [](AM_Object*, std::int32_t, void*) { return 5; }, 55);
    std::uintptr_t extra = 0;
    const AM_ViewControl::MessageCallback* again = c->findMessageHandler("Drop", &extra);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ((*again)(nullptr, 0, nullptr), 5);
    EXPECT_EQ(extra, 55u);

    // The numbered handler still answers its number; the named ones never stand in for it,
    // and registering the number again leaves the named ones alone.
    AM_Colour colour(&tree.viewMan, "c", 0x123456ffu);
    // The handler's return value becomes the result of receiveMessage, which is how the test tells
    // which callback ran.
    EXPECT_EQ(c->receiveMessage(nullptr, kMsg_SetColourSlot, 1, &colour), 3);
    c->addMessageHandler(kMsg_SetColourSlot, [](AM_Object*, std::int32_t, void*) { return 4; });
    EXPECT_EQ(c->receiveMessage(nullptr, kMsg_SetColourSlot, 1, &colour), 4);
    EXPECT_NE(c->findMessageHandler("Drop"), nullptr);
}

TEST(ViewControlProtocol, HandlersComeBeforeTheBaseProtocol)
{
    ControlTree tree;
    auto* c = tree.add<RecordingControl>(tree.root, {0, 0, 20, 20}, false, nullptr);
    // Starts at a value no message here sends, so a handler that did not run cannot pass for one
    // that did.
    std::int32_t seen = -1;
    c->addMessageHandler(kMsg_SetColourSlot,
                         [&seen](AM_Object*, std::int32_t argument, void*)
                         {
                             seen = argument;
                             return 7;
                         });
    std::string theme;
    c->addPreferenceHandler("Theme", [&theme](const char* value) { theme = value; });

    AM_Colour colour(&tree.viewMan, "c", 0x123456ffu);
    EXPECT_EQ(c->receiveMessage(nullptr, kMsg_SetColourSlot, 1, &colour), 7);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(c->getColour(1), nullptr); // the handler took the message whole

    // Registering the number again replaces the callback.
    c->addMessageHandler(kMsg_SetColourSlot, [](AM_Object*, std::int32_t, void*) { return 9; });
    // Argument 2 is sent this time. If the first callback still ran, seen would move from 1 to 2.
    EXPECT_EQ(c->receiveMessage(nullptr, kMsg_SetColourSlot, 2, &colour), 9);
    EXPECT_EQ(seen, 1) << "the first callback is gone";

    c->preferenceChanged("Theme", "Dark");
    // No handler has this name, so the call must pass without effect and leave theme at "Dark".
    c->preferenceChanged("Other", "x");
    EXPECT_EQ(theme, "Dark");
    EXPECT_TRUE(c->isPreferenceHandled("Theme"));
    EXPECT_FALSE(c->isPreferenceHandled("Other"));

    // Without a handler the base protocol applies: 109 fills the slot.
    auto* plain = tree.add<RecordingControl>(tree.root, {0, 0, 20, 20}, false, nullptr);
    plain->receiveMessage(nullptr, kMsg_SetColourSlot, 1, &colour);
    EXPECT_EQ(plain->getColour(1), &colour);
    // Empties the slot before the local colour goes out of scope, as the tree is destroyed after
    // it.
    plain->setColour(nullptr, 1);
}

TEST(ViewControlProtocol, ChangedGraphicsAndColoursRedrawOnlyTheirUsers)
{
    ControlTree tree;
    auto* user = tree.add<RecordingControl>(tree.root, {0, 0, 20, 20}, false, nullptr);
    auto* other = tree.add<RecordingControl>(tree.root, {30, 0, 20, 20}, false, nullptr);
    AM_Graphic* g = addGraphic(tree.viewMan, "g");
    AM_Colour colour(&tree.viewMan, "c", 0x123456ffu);
    user->setGraphic(g, 0);
    user->setColour(&colour, 0);

    const std::int32_t userBefore = user->getRedrawCount();
    const std::int32_t otherBefore = other->getRedrawCount();
    tree.viewMan.notifyBoss(AM_ViewControl::kKindControl, kMsg_GraphicChanged, 0, g);
    tree.viewMan.notifyBoss(AM_ViewControl::kKindControl, kMsg_ColourChanged, 0, &colour);
    // Two notices, one for the graphic and one for the colour, each cost the user one redraw. The
    // other control holds neither and must not move at all.
    EXPECT_EQ(user->getRedrawCount(), userBefore + 2);
    EXPECT_EQ(other->getRedrawCount(), otherBefore);
    user->setColour(nullptr, 0);
}

TEST(ViewControlProtocol, ARequestToShowAHiddenControlTravelsUpToItsParent)
{
    struct Pane : AM_ViewControl
    {
        Pane(AM_ViewMan* vm, const AM_Rect& r) : AM_ViewControl(vm, r) {}
        std::vector<AM_Object*> asked;
        std::int32_t receiveMessage(AM_Object* sender, std::uint32_t m, std::int32_t a, void* d) override
        {
            if (m == kMsg_ShowMe) asked.push_back(sender);
            // Passing the message on keeps the normal protocol running; the override listens
            // without taking anything away.
            return AM_ViewControl::receiveMessage(sender, m, a, d);
        }
    };
    ControlTree tree;
    auto* pane = tree.add<Pane>(tree.root, {0, 0, 100, 100});
    auto* inner = tree.add(pane, {0, 0, 50, 50});
    auto* leaf = tree.add(inner, {0, 0, 10, 10});
    // Hides the middle control in all layers, as every bit of the mask is set. A hidden parent is
    // what makes the request climb further.
    inner->setVisibleInLayers(false, 0xFFFFFFFFu, false);

    leaf->requestVisible();
    // The pane hears it from its own child, the one whose layer it would show.
    ASSERT_EQ(pane->asked.size(), 1u);
    // The leaf asks inner, inner is hidden and asks the pane in its own name, so the recorded
    // sender is inner and not the leaf.
    EXPECT_EQ(pane->asked[0], inner);

    inner->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    leaf->requestVisible();
    EXPECT_EQ(pane->asked.size(), 1u); // a visible parent stops it
}

TEST(ViewControlProtocol, EveryControlAddsItsClassSizeToTheEditorsSum)
{
    // Static because a local class cannot use the automatic variables of the function around it,
    // and because the registrar is handed this record while getTypeName returns its address.
    static AM_ControlTypeEntry record{};
    struct Typed : AM_ViewControl
    {
        using AM_ViewControl::AM_ViewControl;
        const AM_ControlTypeEntry* getTypeName() const override { return &record; }
        static AM_ViewControl* make(AM_ViewMan* vm, const AM_Rect& r) { return new Typed(vm, r); }
    };
    std::snprintf(record.typeName, sizeof record.typeName, "%s", "SizedThing");
    record.factory = &Typed::make;
    ControlTree tree;
    // The record's name and factory are filled in before this call. 321 is the class size that the
    // message below adds up.
    tree.viewMan.getRegistrar()->registerControlType(record, 321, 0);
    tree.add<Typed>(tree.root, {0, 0, 10, 10});
    tree.add<Typed>(tree.root, {0, 0, 10, 10});
    tree.add(tree.root, {0, 0, 10, 10}); // no class record: nothing to add

    // The controls add to this value through the pointer, so it must start at zero. Two Typed
    // controls give 2 times 321, which is 642; the root and the plain control contribute nothing.
    std::int32_t sum = 0;
    tree.viewMan.notifyBoss(AM_ViewControl::kKindControl, kMsg_AddClassSize, 0, &sum);
    EXPECT_EQ(sum, 642);
}

TEST(ViewControlChains, TheTimerChainHoldsTickingPlayModeControlsInTreeOrder)
{
    // Declared before the tree so that it is destroyed after the controls that hold its address.
    std::vector<std::string> ticks;
    ControlTree tree;
    auto* a = tree.add<RecordingControl>(tree.root, {0, 0, 10, 10}, true, &ticks);
    auto* pane = tree.add(tree.root, {0, 0, 100, 100});
    auto* b = tree.add<RecordingControl>(pane, {0, 0, 10, 10}, true, &ticks);
    tree.add<RecordingControl>(pane, {0, 0, 10, 10}, false, &ticks);
    auto* editing = tree.add<RecordingControl>(tree.root, {0, 0, 10, 10}, true, &ticks);
    auto* c = tree.add<RecordingControl>(tree.root, {0, 0, 10, 10}, true, &ticks);
    // Edit mode keeps this control out of the chain although its timer is wanted.
    editing->setFlags(AM_ViewControl::kEditMode);
    EXPECT_TRUE(tree.viewMan.isTimerChainUpdateRequested());

    tree.viewMan.updateTimerChain();
    EXPECT_FALSE(tree.viewMan.isTimerChainUpdateRequested());
    // Tree order goes into a pane before moving to the next sibling, so b, the pane's child,
    // stands between a and c.
    const std::vector<std::string> expected{a->getName(), b->getName(), c->getName()};
    EXPECT_EQ(chainNames(tree.viewMan.getTimerChain(), true), expected);
    AM_ViewControl::tickTimerChain(tree.viewMan.getTimerChain());
    EXPECT_EQ(ticks, expected);

    // Switching a control's timer asks for a rebuild; asking again for the same does not.
    b->setTimerActive(false);
    // The switch just raises the request; the chain itself changes when updateTimerChain runs.
    EXPECT_TRUE(tree.viewMan.isTimerChainUpdateRequested());
    tree.viewMan.updateTimerChain();
    b->setTimerActive(false);
    EXPECT_FALSE(tree.viewMan.isTimerChainUpdateRequested());
    EXPECT_EQ(chainNames(tree.viewMan.getTimerChain(), true), (std::vector<std::string>{a->getName(), c->getName()}));

    // Leaving edit mode for the whole tree brings the edited control in.
    tree.root->setEditMode(false);
    tree.viewMan.updateTimerChain();
    // The edited control takes its tree position between a and c rather than the end of the chain.
    // The control b stays out, since its timer is still off.
    EXPECT_EQ(chainNames(tree.viewMan.getTimerChain(), true),
              (std::vector<std::string>{a->getName(), editing->getName(), c->getName()}));
}

TEST(ViewControlChains, ALoopInTheTimerChainIsReportedAndTheWalkStops)
{
    std::vector<std::string> ticks;
    ControlTree tree;
    auto* a = tree.add<RecordingControl>(tree.root, {0, 0, 10, 10}, true, &ticks);
    auto* b = tree.add<RecordingControl>(tree.root, {0, 0, 10, 10}, true, &ticks);
    // Links a to b and b back to a. The walk must tick both once and stop when it meets a again,
    // hence two ticks and one log line.
    a->linkTimer(b);
    b->linkTimer(a);
    TestLogCapture log;
    AM_ViewControl::tickTimerChain(a);
    EXPECT_EQ(ticks.size(), 2u);
    EXPECT_EQ(log.countEqual("circular timer!"), 1);
    // The marks are gone: the next walk ticks both again.
    AM_ViewControl::tickTimerChain(a);
    EXPECT_EQ(ticks.size(), 4u);
    // Opens the ring again so that the controls are torn down without a circular link.
    a->linkTimer(nullptr);
    b->linkTimer(nullptr);
}

TEST(ViewControlChains, AnEditDeletionRebuildsTheChainsAndAnyDeletionLeavesThem)
{
    ControlTree tree;
    auto* a = tree.add<RecordingControl>(tree.root, {0, 0, 10, 10}, true, nullptr);
    auto* b = tree.add<RecordingControl>(tree.root, {0, 0, 10, 10}, true, nullptr);
    auto* c = tree.add<RecordingControl>(tree.root, {0, 0, 10, 10}, true, nullptr);
    // Two of the three controls get the display flag, so the display chain is a, b while the timer
    // chain is a, b, c.
    a->addFlags(AM_ViewControl::kObjectFlagDisplay);
    b->addFlags(AM_ViewControl::kObjectFlagDisplay);
    tree.viewMan.updateTimerChain();
    tree.viewMan.updateDisplayChain();
    // Copied while the controls are alive, because getName gives a pointer and both a and b are
    // deleted further down.
    const std::string aName = a->getName();
    const std::string cName = c->getName();

    const std::string bName = b->getName();
    {
        TestLogCapture log;
        testing::internal::CaptureStdout();
        // The control leaves the tree first, so the rebuild set off by its deletion, which walks
        // the tree, cannot pick it up again.
        b->unlink();
        b->setDisposing(true, false);
        delete b;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the host's console stays quiet";
        EXPECT_EQ(TestLogCapture::countEqual(bName + " ViewMan->updateTimerChain();"), 1);
        EXPECT_EQ(TestLogCapture::countEqual(bName + " ViewMan->updateDisplayChain();"), 1);
    }
    // The test asks for no update here; the deletion alone must have rebuilt both chains.
    EXPECT_EQ(chainNames(tree.viewMan.getTimerChain(), true), (std::vector<std::string>{aName, cName}));
    EXPECT_EQ(chainNames(tree.viewMan.getDisplayChain(), false), (std::vector<std::string>{aName}));

    // A plain deletion prints nothing, yet the timer never meets the deleted control.
    testing::internal::CaptureStdout();
    a->unlink();
    delete a;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(chainNames(tree.viewMan.getTimerChain(), true), (std::vector<std::string>{cName}));
    // With b gone, a was the last control in the display chain, so taking it out leaves the chain
    // empty.
    EXPECT_EQ(tree.viewMan.getDisplayChain(), nullptr);
}

TEST(ViewControlTopmost, OnlyControlsHitAtTheirCentreAndWithinTheLevelAreCollected)
{
    ControlTree tree;
    // Its centre is (30, 30), which lies inside the larger control added after it. A hit there
    // finds the cover, so this one is left out of both lists.
    auto* covered = tree.add(tree.root, {10, 10, 40, 40});
    auto* cover = tree.add(tree.root, {0, 0, 100, 100});
    auto* raised = tree.add(tree.root, {200, 10, 40, 40});
    auto* hidden = tree.add(tree.root, {300, 10, 40, 40});
    auto* insideHidden = tree.add(hidden, {0, 0, 10, 10});
    // Level 5 is above the first limit of 0 and below the second of 10, so this control appears in
    // the second list alone.
    raised->setDrawLevel(5);
    // Hiding the parent must also drop insideHidden, which was never hidden itself.
    hidden->setVisibleInLayers(false, 0xFFFFFFFFu, false);

    std::vector<AM_ViewControl*> low;
    tree.root->collectTopmostControls(low, 0);
    // The root shows at its own centre too.
    EXPECT_EQ(low, (std::vector<AM_ViewControl*>{tree.root, cover}));

    std::vector<AM_ViewControl*> all;
    tree.root->collectTopmostControls(all, 10);
    EXPECT_EQ(all, (std::vector<AM_ViewControl*>{tree.root, cover, raised}));
    (void)covered;
    (void)insideHidden;
}

TEST(ViewManMessages, TheViewManagerAnswersItsOwnMessages)
{
    struct KeyViewMan : AM_ViewMan
    {
        std::vector<std::pair<std::int32_t, std::uint32_t>> keys;
        std::string rest;
        // Records the call in place of acting on it and copies the tail, so the checks do not
        // depend on how long the caller's text lives.
        bool handleKeyEvent(std::int32_t code, std::uint32_t modifiers, const char* tail) override
        {
            keys.emplace_back(code, modifiers);
            rest = tail;
            return true;
        }
    };
    KeyViewMan vm;
    struct Case
    {
        const char* text;
        std::int32_t code;
        std::uint32_t modifiers;
        const char* rest;
    };
    // Leading marks are turned into modifier bits: "^" is Shift and "@" is Alt. In "^@^xy" the
    // second Shift adds nothing new, x is the key and y is passed on as the tail. A lone "^" names
    // no key, so no event may follow; code 0 marks that case.
    const Case cases[] = {{"a", 'a', 0, ""},
                          {"@z", 'z', AM_Modifier::Alt, ""},
                          {"^@^xy", 'x', AM_Modifier::Shift | AM_Modifier::Alt, "y"},
                          {"^", 0, 0, ""}};
    for (const Case& c : cases)
    {
        vm.keys.clear();
        // Message data is a plain void pointer, so the const has to be cast off. The text is a
        // literal and must not be written to by the receiver.
        vm.receiveMessage(nullptr, kMsg_TypeKeys, 0, const_cast<char*>(c.text));
        if (c.code == 0)
        {
            EXPECT_TRUE(vm.keys.empty()) << c.text;
            continue;
        }
        ASSERT_EQ(vm.keys.size(), 1u) << c.text;
        EXPECT_EQ(vm.keys[0].first, c.code) << c.text;
        EXPECT_EQ(vm.keys[0].second, c.modifiers) << c.text;
        EXPECT_EQ(vm.rest, c.rest) << c.text;
    }

    EXPECT_FALSE(vm.isPluginNotificationPending());
    vm.receiveMessage(nullptr, kMsg_PresetChanged, 0, nullptr);
    EXPECT_TRUE(vm.isPluginNotificationPending());

    // Starting at -1 shows that the answer 0 was really written and not left over.
    std::int32_t shown = -1;
    vm.receiveMessage(nullptr, kMsg_QueryErrorShown, 0, &shown);
    EXPECT_EQ(shown, 0);
    auto* message = new AM_ViewControl(&vm, {0, 0, 10, 10});
    vm.addControl(message, 0);
    vm.setErrorMessageControl(message);
    vm.receiveMessage(nullptr, kMsg_QueryErrorShown, 0, &shown);
    EXPECT_EQ(shown, 1);

    int marker = 0;
    void* user = nullptr;
    vm.setUserPointer(&marker);
    // The address of the pointer is passed, and the view manager stores its user pointer there.
    vm.receiveMessage(nullptr, kMsg_UserPointer, 0, &user);
    EXPECT_EQ(user, &marker);
}

namespace
{
// A control that keeps one preference of each scope and handles two of them.
class PreferringControl : public AM_ViewControl
{
public:
    PreferringControl(AM_ViewMan* vm, const AM_Rect& r) : AM_ViewControl(vm, r)
    {
        // The handlers are tied to names, not scopes. "Unheard" gets none, so it is stored but
        // leaves no entry in the record.
        addPreferenceHandler("Size", [this](const char* v) { heard.push_back(std::string("Size=") + v); });
        addPreferenceHandler("Theme", [this](const char* v) { heard.push_back(std::string("Theme=") + v); });
    }
    const AM_ControlTypeEntry* getTypeName() const override { return &record; }
    void getPreferenceRegistrations(std::vector<PreferenceRegistration>& out) const override
    {
        // The scope decides the section a default is stored under: the control's own name, the
        // class name from the type record, or "All".
        out.push_back({"Size", 0, "12", kScopeControl});
        out.push_back({"Theme", 0, "Dark", kScopeClass});
        out.push_back({"Unheard", 0, "x", kScopeAll});
    }
    // Adds a marker to the same list as the values, so a test can check that this call comes after
    // them.
    void preferencesReloaded() override { heard.emplace_back("reloaded"); }
    static AM_ControlTypeEntry record;
    std::vector<std::string> heard;
};
// The record is filled by a function run once at static initialisation, so the class name is in
// place before a test builds a control.
AM_ControlTypeEntry PreferringControl::record = []
{
    AM_ControlTypeEntry e{};
    std::snprintf(e.typeName, sizeof e.typeName, "%s", "Preferrer");
    return e;
}();

// The first base ends after the tree's editor, taking the product's table with it, so the
// defaults are stored anew on every run.
struct PreferenceTree : FreshPreferenceTable, ControlTree
{
    // Both bases are complete before this body runs, so the view manager exists here. The tests
    // create this object first, which puts the product name in place ahead of their preference
    // calls.
    PreferenceTree() : FreshPreferenceTable("Control Prefs Test")
    {
        AM_ProcessDescription d{};
        std::snprintf(d.pluginName, sizeof d.pluginName, "%s", product.c_str());
        viewMan.setPluginDescription(d);
    }
};
} // namespace

TEST(ViewControlPreferences, DefaultsAreStoredOnceAndHandledKeysAreHeardUntilUnregistered)
{
    PreferenceTree tree;
    auto* pane = tree.add(tree.root, {0, 0, 100, 100});
    auto* c = tree.add<PreferringControl>(pane, {0, 0, 10, 10});
    // The name is the section for control-scoped keys, so it must be set before registration.
    c->setName("Knobby");
    // Stored before registration so that the class default "Dark" meets an existing value and has
    // to leave it alone.
    tree.viewMan.setPreference("Preferrer", "Theme", "Light", 0, AM_Preferences::kKindPlain, false);

    std::vector<AM_ViewControl::PreferenceRegistration> listed;
    tree.root->registerPreferences(false, &listed);
    EXPECT_EQ(listed.size(), 3u); // found below the root through the pane
    // The fallback "?" makes a missing entry fail the comparison with a readable result.
    EXPECT_EQ(tree.viewMan.getPreference("Knobby", "Size", 0).value_or("?"), "12");
    EXPECT_EQ(tree.viewMan.getPreference("Preferrer", "Theme", 0).value_or("?"), "Light"); // kept
    EXPECT_EQ(tree.viewMan.getPreference("All", "Unheard", 0).value_or("?"), "x");

    tree.viewMan.setPreference("Knobby", "Size", "14", 0, AM_Preferences::kKindPlain, false);
    tree.viewMan.setPreference("All", "Unheard", "y", 0, AM_Preferences::kKindPlain, false);
    // "Size" is heard as it is set. The "All" value changes without a handler, and "Light" was
    // stored before the control was listening.
    EXPECT_EQ(c->heard, (std::vector<std::string>{"Size=14"}));

    // A reload hands every stored value to its handler, then tells the control.
    c->heard.clear();
    tree.viewMan.notifyBoss(AM_ViewControl::kKindControl, kMsg_SkinSetUp, 0, nullptr);
    EXPECT_EQ(c->heard, (std::vector<std::string>{"Size=14", "Theme=Light", "reloaded"}));

    TestLogCapture log;
    tree.root->unregisterPreferences(false);
    EXPECT_EQ(log.countEqual("unregister Knobby:'Size' from prefs"), 1);
    // For a class-scoped key the log line carries the class name as well as the control's name.
    EXPECT_EQ(log.countEqual("unregister Knobby:Preferrer:'Theme' from prefs"), 1);
    c->heard.clear();
    tree.viewMan.setPreference("Knobby", "Size", "16", 0, AM_Preferences::kKindPlain, false);
    EXPECT_TRUE(c->heard.empty());
}

TEST(ViewControlPreferences, ADeletedControlIsNoLongerAListener)
{
    PreferenceTree tree;
    auto* c = tree.add<PreferringControl>(tree.root, {0, 0, 10, 10});
    c->setName("Gone");
    // Registers the control directly, not through the root; passing null means no list of
    // registrations is wanted.
    c->registerPreferences(false, nullptr);
    c->unlink();
    // There is no unregister call beforehand: the deletion itself has to take the control off the
    // listener list.
    delete c;
    // The shared table outlives the control; telling it now must not reach the control.
    tree.viewMan.setPreference("Gone", "Size", "1", 0, AM_Preferences::kKindPlain, false);
    // Shows that the value was really stored, so the set call ran its course with the listener
    // gone.
    EXPECT_EQ(tree.viewMan.getPreference("Gone", "Size", 0).value_or("?"), "1");
}

TEST(ViewControlRename, AnInPlaceRenameKeepsNamesUniqueAndLongEnough)
{
    struct Case
    {
        const char* typed;
        const char* result;
        bool complains;
    };
    // A two-letter name is put back without a word, a name held by another control is put back
    // with a log line, and a control's own unchanged name is no clash with itself.
    const Case cases[] = {{"Cutoff Knob", "Cutoff Knob", false},
                          {"ab", "Old Name", false},
                          {"Taken", "Old Name", true},
                          {"Old Name", "Old Name", false}};
    for (const Case& k : cases)
    {
        ControlTree tree;
        auto* c = tree.add(tree.root, {0, 0, 10, 10});
        auto* other = tree.add(tree.root, {0, 0, 10, 10});
        c->setName("Old Name");
        other->setName("Taken");
        c->setFlags(AM_ViewControl::kEditMode);
        AM_ViewControl::beginNameEdit(c);
        // The edit writes straight into the control's name storage, so getName already shows the
        // typed text before it is accepted. The write is limited to 32 bytes, ending zero
        // included.
        char* buffer = const_cast<char*>(c->getName());
        std::snprintf(buffer, 32, "%s", k.typed);

        // Another control's notice, or another buffer, does not finish the edit.
        other->setFlags(AM_ViewControl::kEditMode);
        other->receiveMessage(nullptr, kMsg_TextInputDone, 0, buffer);
        c->receiveMessage(nullptr, kMsg_TextInputDone, 0, nullptr);
        // Still the raw typed text, even for names that will be refused: checking and restoring
        // wait for the right control with the right buffer.
        EXPECT_STREQ(c->getName(), k.typed);

        TestLogCapture log;
        testing::internal::CaptureStdout();
        // Control and buffer now both match the edit that was begun, so the name is judged here
        // and kept or set back to "Old Name".
        c->receiveMessage(nullptr, kMsg_TextInputDone, 0, buffer);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << k.typed;
        EXPECT_STREQ(c->getName(), k.result) << k.typed;
        EXPECT_EQ(TestLogCapture::countEqual("A Control called Taken already exists!"), k.complains ? 1 : 0)
            << k.typed;
    }
}
