// The on/off button: switching its parameter, push buttons, masters and slaves, client
// panes, the button actions it runs and writes back, and what it forgets when another
// control is deleted in edit mode.

#include "AM_View/Controls/buttons/AM_View_Button.h"
#include "AM_View/control/AM_Modifiers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/buttons/AM_View_ButtonAction.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "AM_View/TableInterfaceRig.h"
#include "support/LogCapture.h"
#include "support/WrittenText.h"

namespace
{
// Module "FX": a switch, a mode of 0 .. 7 and a value the buttons of a test leave alone.
struct ButtonTestInterface : TableInterface
{
    // These values are positions in the parameter table and index the stored values directly, so
    // they must keep the order of the calls that add the parameters in the constructor.
    enum : std::int32_t
    {
        kSwitch,
        kMode,
        kOther,
    };
    ButtonTestInterface()
    {
        addParameter("Switch", kParamKind_Int, 0.0f, 1.0f, 0);
        addParameter("Mode", kParamKind_Int, 0.0f, 7.0f, 0);
        addParameter("Other", kParamKind_Int, 0.0f, 7.0f, 0);
        finishTable();
    }
    // As the engine does: the display of a value, and of the value the parameter holds.
    ValueString& getParameterDisplayForValue(ValueString& out, std::int32_t, float v, std::int32_t) override
    {
        // Fills the caller's string and returns that same reference. The number is cut to a whole
        // one, so 5.0 gives "step 5".
        return out = ValueString("step " + std::to_string(static_cast<int>(v)), "", "{value}");
    }
    ValueString& getParameterDisplay(ValueString& out, std::int32_t position, std::int32_t format) override
    {
        // Goes through the function above with the stored value. The two displays therefore differ
        // only when the shown value and the held one do, which the hint test relies on.
        return getParameterDisplayForValue(out, position, values[static_cast<std::size_t>(position)], format);
    }
};

// A control that offers the actions "next" and "previous", counting their runs.
class ActionProviderControl : public AM_ViewControl, public View_AbstractButtonActionProvider
{
public:
    // An action that does nothing but count. The counter belongs to the test and is held by
    // reference, so it can still be read after the provider is gone and two providers can share
    // one; it must be declared where it outlives the runs.
    struct Counted : View_ButtonAction
    {
        Counted(View_AbstractButtonActionProvider* p, const char* n, std::int32_t& c)
            : View_ButtonAction(p, n, false), count(c)
        {
        }
        void trigger(View_ButtonActionClient*) override { ++count; }
        std::int32_t& count;
    };
    ActionProviderControl(AM_ViewMan* vm, const char* controlName, std::int32_t& runs)
        : AM_ViewControl(vm, {300, 0, 20, 20})
    {
        setName(controlName);
        // The order matters to tests that pick by position: "next" is offered first and "previous"
        // second.
        addOwnedAction(new Counted(this, "next", runs));
        addOwnedAction(new Counted(this, "previous", runs));
    }
    View_AbstractButtonActionProvider* getButtonActionProvider() override { return this; }
    // The provider goes by its control's name, which is the part before "->" in a buttonAction
    // line. A control named P is reached as P->next.
    std::string getProviderName() override { return getName(); }
    std::string getProviderTypeName() override { return "TestProvider"; }
};

struct ButtonRig
{
    ButtonTestInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    AM_ViewControl* main = nullptr;

    ButtonRig()
    {
        // Classes first, then their registration, then the text that uses them. The pane "Main"
        // must be read before it can be looked up, and the buttons added later name it as their
        // parent.
        AM_View_Button::provideControlClass();
        AM_View_ControlsRegistrar::provideControlClass(&AM_View_Pane::typeRecord, sizeof(AM_View_Pane));
        vm.registerControlTypesAndColours();
        read("CONTROL type='Pane' name='Main' bounds='0 0 400 300' parent='root' layerMask='ffffffff'\n");
        main = control("Main");
    }
    void read(const std::string& text)
    {
        vm.parseSetupLine(text.c_str(), static_cast<std::int32_t>(text.size()), true);
        if (AM_ViewControl* root = vm.getRootControl())
        {
            root->setEditMode(false);
            root->setVisibleInLayers(true, 0xFFFFFFFFu, true);
        }
    }
    AM_ViewControl* control(const char* name)
    {
        // Gives null both for an unknown name and for an object that is not a view control, so
        // tests assert on the result before using it.
        return dynamic_cast<AM_ViewControl*>(findGuiObjectByName(vm.getRootControl(), name));
    }
    AM_View_Button* button(const char* name) { return dynamic_cast<AM_View_Button*>(control(name)); }
    // A button on the parameter, with extra PROPERTY lines.
    AM_View_Button* addButton(const char* name, const char* parameter, const std::string& properties = "")
    {
        // The button's own line comes first because the lines after it address the control by
        // name. A null parameter leaves the PARAMETER line out, which makes a button without a
        // connected value. Each extra property has to end in a line break of its own.
        std::string text = std::string("CONTROL type='Button On-Off' name='") + name +
                           "' bounds='10 10 26 12' parent='Main' layerMask='ffffffff'\n";
        if (parameter)
            text += std::string("PARAMETER control='") + name +
                    "' port='Button Value' module='FX' parameter='" + parameter + "'\n";
        read(text + properties);
        return button(name);
    }
    static void click(AM_ViewControl* c)
    {
        // Presses and releases at one point two units inside the corner, with no timer tick in
        // between. A push button therefore sees the shortest possible press.
        const vec2 p{c->getBounds().x + 2.0f, c->getBounds().y + 2.0f};
        c->mouseDown(p, 0);
        c->mouseUp(p);
    }
    // Deleted as the edit mode deletes a control: the others are told.
    static void deleteInEditMode(AM_ViewControl* c)
    {
        // The control is marked as going, then taken out of the tree, then freed, so it is still
        // whole while the first two steps run. The caller's pointer is dangling afterwards.
        c->setDisposing(true, false);
        c->unlink();
        delete c;
    }
};

// Gives the property lines a control would save to the skin as one string, which tests search for
// a line that must or must not be there.
std::string writtenPropertiesOf(AM_ViewControl& control)
{
    return writtenText([&](std::FILE* file) { control.outputProperties(file); });
}
} // namespace

TEST(ButtonSwitching, ClicksAlternateBetweenTheOnValueAndTheMinimumInOneUndoStepEach)
{
    ButtonRig rig;
    AM_View_Button* b = rig.addButton("B", "Mode", "PROPERTY control='B' name='onValue' id='0' value='3'\n");
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(b->getOnValue(), 3.0f);
    // A value that is neither on nor off switches on.
    rig.vi.values[ButtonTestInterface::kMode] = 5.0f;
    // The stored value was changed behind the button's back, so the button has to be told by hand;
    // the value is passed by address.
    float five = 5.0f;
    b->setParameterValue(0, &five);
    std::vector<float> sent;
    for (int i = 0; i < 4; ++i)
    {
        ButtonRig::click(b);
        sent.push_back(rig.vi.values[ButtonTestInterface::kMode]);
    }
    // From 5 the first click goes to the on value 3 and the second to the minimum 0. The next two
    // repeat this.
    EXPECT_EQ(sent, (std::vector<float>{3.0f, 0.0f, 3.0f, 0.0f}));
    EXPECT_EQ(rig.vm.getUndoHistory().stepCount(), 4);
    // Takes back only the fourth click, which went from 3 to 0, so 3 returns.
    rig.vm.undo();
    EXPECT_FLOAT_EQ(rig.vi.values[ButtonTestInterface::kMode], 3.0f);
}

TEST(ButtonSwitching, APushButtonStaysOnForThreeTicksThenSendsTheOffValueOnce)
{
    ButtonRig rig;
    AM_View_Button* b =
        rig.addButton("Push", "Switch", "PROPERTY control='Push' name='PushOnly' id='1' value='YES'\n");
    ASSERT_NE(b, nullptr);
    ButtonRig::click(b); // released at once
    std::vector<float> seen;
    std::vector<std::int32_t> sets;
    for (int tick = 0; tick < 5; ++tick)
    {
        b->timerTick();
        seen.push_back(rig.vi.values[ButtonTestInterface::kSwitch]);
        sets.push_back(rig.vi.sets);
    }
    // The click's release came before the first tick and was held back: the value is still 1 after
    // two ticks and falls to 0 on the third.
    EXPECT_EQ(seen, (std::vector<float>{1.0f, 1.0f, 0.0f, 0.0f, 0.0f}));
    // Compares the number of values sent after the third tick with that after the fifth; equal
    // counts mean the last two ticks sent nothing.
    EXPECT_EQ(sets.back(), sets[2]) << "the off value goes once";
    // Held past the three ticks, the release itself switches off.
    const vec2 p{12.0f, 12.0f};
    b->mouseDown(p, 0);
    for (int tick = 0; tick < 4; ++tick)
        b->timerTick();
    // Four ticks with the mouse still down do not switch off. The time alone is not enough; the
    // release is needed too.
    EXPECT_FLOAT_EQ(rig.vi.values[ButtonTestInterface::kSwitch], 1.0f);
    b->mouseUp(p);
    EXPECT_FLOAT_EQ(rig.vi.values[ButtonTestInterface::kSwitch], 0.0f);
}

TEST(ButtonSwitching, ASlaveSetsItsMastersParameterAndTheOtherSlavesFollow)
{
    ButtonRig rig;
    // The master is read before its slaves, which refer to it by name. The last part of the test
    // shows what a name not found leads to.
    AM_View_Button* m =
        rig.addButton("Master", "Mode", "PROPERTY control='Master' name='isMaster' id='0' value='YES'\n");
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(m->isMasterButton());
    AM_View_Button* one = rig.addButton("One", nullptr,
                                        "PROPERTY control='One' name='master' id='1' value='Master'\n"
                                        "PROPERTY control='One' name='onValue' id='0' value='1'\n");
    AM_View_Button* two = rig.addButton("Two", nullptr,
                                        "PROPERTY control='Two' name='master' id='1' value='Master'\n"
                                        "PROPERTY control='Two' name='onValue' id='0' value='2'\n");
    ASSERT_EQ(one->getMaster(), m);
    // This slave has no parameter of its own. Its on value 2 goes to the master's "Mode", which
    // serves as a choice among the slaves: the one whose on value matches it is on.
    ButtonRig::click(two);
    EXPECT_FLOAT_EQ(rig.vi.values[ButtonTestInterface::kMode], 2.0f);
    EXPECT_TRUE(two->isOn());
    EXPECT_FALSE(one->isOn());
    ButtonRig::click(one);
    EXPECT_FLOAT_EQ(rig.vi.values[ButtonTestInterface::kMode], 1.0f);
    EXPECT_TRUE(one->isOn());
    EXPECT_FALSE(two->isOn()) << "message 47 told the other slave";
    EXPECT_EQ(rig.vm.getUndoHistory().stepCount(), 2) << "the master's parameter is undone per click";
    // A missing master is reported and left empty.
    TestLogCapture log;
    // Standard output is captured to prove that the complaint goes to the log alone.
    testing::internal::CaptureStdout();
    AM_View_Button* lost =
        rig.addButton("Lost", nullptr, "PROPERTY control='Lost' name='master' id='1' value='Nobody'\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the host's console stays quiet";
    EXPECT_EQ(TestLogCapture::countEqual("WOOOPS... Lost wants master Nobody, but it doesn't exist..."), 1);
    EXPECT_EQ(lost->getMaster(), nullptr);
}

TEST(ButtonClientPane, APaneHiddenElsewhereTurnsTheButtonOffWithinATick)
{
    ButtonRig rig;
    rig.read("CONTROL type='Pane' name='Client' bounds='100 100 50 50' parent='Main' layerMask='ffffffff'\n");
    auto* pane = dynamic_cast<AM_View_Pane*>(rig.control("Client"));
    ASSERT_NE(pane, nullptr);
    pane->setVisibleInLayers(false, 0xFFFFFFFFu, false);
    AM_View_Button* b = rig.addButton("Opener", nullptr,
                                      "PROPERTY control='Opener' name='clientpane' id='1' value='Client'\n");
    ASSERT_EQ(b->getClientPane(), pane);
    ButtonRig::click(b);
    EXPECT_TRUE(pane->isVisible(false));
    EXPECT_TRUE(b->hasTimer()) << "it watches the pane from its first click";
    // The state is read after a draw, in which the button takes over whether its pane is open.
    AM_Context context;
    b->draw(context);
    EXPECT_TRUE(b->isOn());
    // Hidden directly and not through the button, which can learn of it only by looking at the
    // pane on its next tick.
    pane->setVisibleInLayers(false, 0xFFFFFFFFu, false);
    b->timerTick();
    EXPECT_FALSE(b->isOn());
    // With its state corrected, the button's next click opens the pane again. Had it still
    // believed itself on, this click would have been spent on closing.
    ButtonRig::click(b);
    EXPECT_TRUE(pane->isVisible(false));
    ButtonRig::click(b);
    EXPECT_FALSE(pane->isVisible(false));
}

TEST(ButtonClientPane, APaneDeletedInEditModeLeavesAWorkingButton)
{
    ButtonRig rig;
    rig.read("CONTROL type='Pane' name='Client' bounds='100 100 50 50' parent='Main' layerMask='ffffffff'\n");
    AM_View_Button* b = rig.addButton("Opener", "Switch",
                                      "PROPERTY control='Opener' name='clientpane' id='1' value='Client'\n");
    // Leaves both the switch and the button on, so the pane is deleted while the button is in use.
    ButtonRig::click(b);
    ButtonRig::deleteInEditMode(rig.control("Client"));
    EXPECT_EQ(b->getClientPane(), nullptr);
    {
        TestLogCapture log;
        testing::internal::CaptureStdout();
        // The name no longer leads anywhere once the pane has left the tree. Attaching reports
        // failure and logs both names, and the button stays without a pane.
        EXPECT_FALSE(b->attachClientPane("Client"));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(
            TestLogCapture::countEqual("WOOOPS... Opener wants clientpane Client, but it doesn't exist..."),
            1);
    }
    ButtonRig::click(b);
    b->timerTick();
    AM_Context context;
    b->draw(context);
    ButtonRig::click(b);
    // Three clicks in all: on before the deletion, then off, then on again. The value 1 shows that
    // both later clicks still reached the parameter.
    EXPECT_FLOAT_EQ(rig.vi.values[ButtonTestInterface::kSwitch], 1.0f);
    // A saved line would name a pane that no longer exists and bring the complaint above back at
    // the next load.
    EXPECT_EQ(writtenPropertiesOf(*b).find("clientpane"), std::string::npos);
}

TEST(ButtonActions, ALineBindsTheProvidersActionWhichAClickRunsAndTheSkinGetsBack)
{
    ButtonRig rig;
    std::int32_t runs = 0;
    auto* provider = new ActionProviderControl(&rig.vm, "P", runs);
    // The provider has to be in the tree before the button's line is read, since the action is
    // looked up by the provider's name at that point.
    rig.main->addChildControl(provider, 0xFFFFFFFFu, false);
    const std::string line = "PROPERTY control='Go' name='buttonAction' id='0' value='P->next'";
    AM_View_Button* b = rig.addButton("Go", nullptr, line + "\n");
    ASSERT_EQ(b->countBoundActions(), 1u);
    ButtonRig::click(b);
    EXPECT_EQ(runs, 1);
    // The leading line break makes sure the text starts a line of its own. What is written must
    // equal what was read, character for character.
    EXPECT_NE(writtenPropertiesOf(*b).find("\n" + line), std::string::npos);
    // The same line again binds the action twice: it runs twice.
    rig.read(line + "\n");
    ButtonRig::click(b);
    // One run from the first click and two from the second make 3. Bindings are not merged when a
    // line repeats.
    EXPECT_EQ(runs, 3);
}

TEST(ButtonActions, MalformedLinesAndUnsavableNamesAreLoggedAndLeftOut)
{
    // The first value has no separator at all. The second is well formed but names a provider that
    // is not in the skin, since the only one is called P.
    const struct
    {
        const char* value;
        const char* logged;
    } cases[] = {
        {"Pnext",
         "View_ButtonActionClient::setButtonActionProperty no delimiter '->' found, will ignore: Pnext"},
        {"Q->next", "Okay.. provider control with name Q totally not found.."},
    };
    for (const auto& c : cases)
    {
        ButtonRig rig;
        std::int32_t runs = 0;
        rig.main->addChildControl(new ActionProviderControl(&rig.vm, "P", runs), 0xFFFFFFFFu, false);
        // Starts before the button is added, because the line is judged and logged while it is
        // being read.
        TestLogCapture log;
        AM_View_Button* b = rig.addButton(
            "Go", nullptr,
            std::string("PROPERTY control='Go' name='buttonAction' id='0' value='") + c.value + "'\n");
        EXPECT_EQ(log.countContaining(c.logged), 1) << c.value;
        EXPECT_EQ(b->countBoundActions(), 0u) << c.value;
    }
    // A provider whose name holds the separator cannot be written back.
    ButtonRig rig;
    std::int32_t runs = 0;
    rig.main->addChildControl(new ActionProviderControl(&rig.vm, "A->B", runs), 0xFFFFFFFFu, false);
    AM_View_Button* b = rig.addButton("Go", nullptr);
    // Binding goes through the action's pointer, as the menu does it, so the awkward name does no
    // harm here. Only the written form is ambiguous: "A->B->next" could be split at either
    // separator.
    for (const auto& a : b->listAvailableActions(rig.vm.getRootControl()))
        b->toggleAction(a.action, a.control);
    ASSERT_EQ(b->countBoundActions(), 2u);
    TestLogCapture log;
    EXPECT_EQ(writtenPropertiesOf(*b).find("buttonAction"), std::string::npos);
    // One complaint for each of the two actions, and no line for either.
    EXPECT_EQ(log.countContaining("ERROR! And the lord said"), 2);
}

TEST(ButtonActions, AProviderDeletedInEditModeLeavesTheButtonWorking)
{
    ButtonRig rig;
    std::int32_t runs = 0;
    auto* provider = new ActionProviderControl(&rig.vm, "P", runs);
    rig.main->addChildControl(provider, 0xFFFFFFFFu, false);
    AM_View_Button* b =
        rig.addButton("Go", "Switch", "PROPERTY control='Go' name='buttonAction' id='0' value='P->next'\n");
    std::vector<View_ButtonAction*> offered;
    provider->getActions(offered);
    // Index 1 is "previous", so the button now holds one action bound by a line and another bound
    // by pointer. Both belong to the provider deleted next.
    b->addAction(offered[1]); // bound by code, as views do
    ASSERT_EQ(b->countBoundActions(), 2u);
    ButtonRig::deleteInEditMode(provider);
    // Both bindings must go, however they were made: the actions are freed with their provider,
    // and a click would otherwise call through a dead pointer.
    EXPECT_EQ(b->countBoundActions(), 0u);
    ButtonRig::click(b);
    EXPECT_FLOAT_EQ(rig.vi.values[ButtonTestInterface::kSwitch], 1.0f);
    EXPECT_EQ(writtenPropertiesOf(*b).find("buttonAction"), std::string::npos);
}

TEST(ButtonActions, TheMenuListsEachDistinctActionOnceAndTogglesIt)
{
    ButtonRig rig;
    std::int32_t runs = 0;
    // Two providers with the same name and the same two actions offer four in total, which fall
    // into two qualified names.
    rig.main->addChildControl(new ActionProviderControl(&rig.vm, "P", runs), 0xFFFFFFFFu, false);
    rig.main->addChildControl(new ActionProviderControl(&rig.vm, "P", runs), 0xFFFFFFFFu, false);
    AM_View_Button* b = rig.addButton("Go", nullptr);
    const auto listed = b->listAvailableActions(rig.vm.getRootControl());
    ASSERT_EQ(listed.size(), 2u) << "two providers of one name offer one entry per action name";
    // The qualified name joins provider and action with a colon, unlike the "->" of the skin's
    // property line.
    EXPECT_EQ(listed[0].action->getQualifiedName(), "P:next");
    b->toggleAction(listed[0].action, listed[0].control);
    EXPECT_TRUE(b->holdsAction(listed[0].action));
    b->toggleAction(listed[0].action, listed[0].control);
    EXPECT_FALSE(b->holdsAction(listed[0].action));
}

TEST(ButtonBlink, ABlinkFrequencyBelowAMillisecondDoesNotBlink)
{
    ButtonRig rig;
    AM_View_Button* b =
        rig.addButton("Blink", nullptr, "PROPERTY control='Blink' name='blinkFreq' id='0' value='0.0005'\n");
    ASSERT_NE(b, nullptr);
    // The tiny value is stored as given and still starts the timer, so the ticks below do reach
    // the blinking code.
    EXPECT_TRUE(b->hasTimer());
    EXPECT_FLOAT_EQ(b->getBlinkFrequency(), 0.0005f);
    for (int i = 0; i < 3; ++i)
        b->timerTick(); // no division by a period of 0
    EXPECT_EQ(b->getBlinkPhase(), 0);
}

TEST(ButtonUndo, ARightClickOnUndoWritesTheHistoryAndChangesNothing)
{
    ButtonRig rig;
    AM_View_Button* b =
        rig.addButton("U", nullptr, "PROPERTY control='U' name='ActionID' id='1' value='756E646F'\n");
    ASSERT_EQ(b->getActionId(), AM_View_Button::kUndoAction);
    TestLogCapture log;
    // The modifier makes this a right click. The history is empty in a fresh rig, so the heading
    // is followed by the line that says so.
    b->mouseDown({12.0f, 12.0f}, AM_Modifier::Secondary);
    EXPECT_EQ(log.countEqual("=== UNDO HISTORY ==="), 1);
    EXPECT_EQ(log.countEqual("Undo list is empty"), 1);
    EXPECT_FALSE(b->isOn());
    // The action is saved in the same hexadecimal spelling the skin used, so reading it and
    // writing it again changes nothing.
    EXPECT_NE(writtenPropertiesOf(*b).find("name='ActionID' id='1' value='756E646F'"), std::string::npos);
}

TEST(ButtonBuiltIn, TheBackPanelsButtonsReachTheirParameterAndPaneAndTheMessageLinkItsAddress)
{
    ButtonRig rig;
    rig.vm.addBackPanelIfMissing(false);
    auto* close = rig.button("*MPM* Close Button");
    ASSERT_NE(close, nullptr);
    AM_ViewControl* panel = rig.control("*mpm* Back Panel");
    // Both sides are compared as the common base class, because the lookup returns that type and
    // the button returns its pane type.
    ASSERT_EQ(static_cast<AM_ViewControl*>(close->getClientPane()), panel);
    ASSERT_NE(rig.button("*mpm* Run Stop"), nullptr);
    EXPECT_NE(rig.button("*mpm* Run Stop")->findPort("Button Value"), nullptr);
    // The panel was built by the view manager and not read as text, so the rig's helper has not
    // taken it out of edit mode or shown it.
    panel->setEditMode(false);
    panel->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    close->setFlags(0);
    AM_Context context;
    close->draw(context); // drawn, it shows the open panel as on
    EXPECT_TRUE(close->isOn());
    ButtonRig::click(close);
    EXPECT_FALSE(panel->isVisible(false)) << "X closes the panel";

    // A second rig keeps the message's controls apart from the back panel's. The addresses are set
    // before the message is shown, and the first of them ends up as the link's text.
    ButtonRig message;
    message.vm.setSupportAddresses("https://example.invalid/fwd/no-gui", "help@example.invalid");
    message.vm.showErrorMessage("broken", false);
    AM_View_Button* link = message.button("link");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->getActionId(), AM_View_Button::kLinkAction);
    EXPECT_STREQ(link->getOnText(), "https://example.invalid/fwd/no-gui");
}

TEST(ButtonEditMenu, TheButtonsEntriesSetPushOnlyTheGuiActionTheClientPaneAndTheActions)
{
    ButtonRig rig;
    std::int32_t runs = 0;
    rig.main->addChildControl(new ActionProviderControl(&rig.vm, "P", runs), 0xFFFFFFFFu, false);
    rig.read("CONTROL type='Pane' name='Client' bounds='100 100 50 50' parent='Main' layerMask='ffffffff'\n");
    AM_View_Button* b = rig.addButton("Edited", nullptr);
    const vec2 at{12.0f, 12.0f};
    // Chooses an entry as the edit menu does: it finds the text, then passes the entry on with its
    // index. The menu is cleared and built anew each time, so a choice never meets entries left
    // from the one before.
    const auto choose = [&](const char* text)
    {
        rig.vm.clearMenu();
        b->buildEditMenu(at, true);
        for (std::int32_t i = 1; i < rig.vm.getMenuItemCount(); ++i)
            if (const AM_MenuEntry* e = rig.vm.getMenuEntry(i); e && e->text && std::string(e->text) == text)
                return b->executeMenuCommand(at, AM_ViewControl::kEditMenuKind, i, *e);
        // A non-fatal failure with a returned false, because the fatal assertions return without a
        // value and cannot be used in a function that gives a bool.
        ADD_FAILURE() << "no entry " << text;
        return false;
    };
    EXPECT_TRUE(choose("Push Only"));
    EXPECT_TRUE(b->isPushOnly());
    EXPECT_TRUE(choose("undo"));
    EXPECT_EQ(b->getActionId(), AM_View_Button::kUndoAction);
    // Panes are listed under their own names, so the text of the entry is the name of the pane to
    // attach.
    EXPECT_TRUE(choose("Client"));
    EXPECT_EQ(static_cast<AM_ViewControl*>(b->getClientPane()), rig.control("Client"));
    EXPECT_TRUE(choose("P:previous"));
    ASSERT_EQ(b->countBoundActions(), 1u);
    EXPECT_TRUE(choose("P:previous"));
    EXPECT_EQ(b->countBoundActions(), 0u) << "chosen again, the action is unbound";
}

TEST(ButtonHint, TheHintNamesTheValueShownNotTheOneTheParameterHolds)
{
    ButtonRig rig;
    AM_View_Button* mode = rig.addButton("ModeHint", "Mode", "PROPERTY control='ModeHint' name='onValue' value='3'\n");
    ASSERT_NE(mode, nullptr);
    AM_InfoLine* line = rig.vm.getInfoLine(0);
    ASSERT_NE(line, nullptr);
    // The parameter stays at 0 throughout. For 5, which is neither on nor off, and for 3, the on
    // value, a hint taken from the parameter would wrongly read "step 0".
    for (const float shown : {5.0f, 3.0f, 0.0f})
    {
        mode->showHint(&shown);
        EXPECT_EQ(std::string(line->valueText), "step " + std::to_string(static_cast<int>(shown))) << shown;
    }
    EXPECT_EQ(rig.vi.values[ButtonTestInterface::kMode], 0.0f) << "a hint sends nothing";
}
