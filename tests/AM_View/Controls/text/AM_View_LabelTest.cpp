// The text label: its own text and the one other controls give it, the text parameter on
// its port, skin properties in and out, fitting its text to its width, keys, and the
// mouse it passes to the control that holds it.

#include "AM_View/Controls/text/AM_View_Label.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/viewman/AM_ViewDialogService.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "AM_View/ViewInterfaceRig.h"
#include "support/WrittenText.h"

namespace
{
// Gives a test a view manager with no engine behind it. The control types are registered in the
// constructor, before a test can call make(), because make() asks for its control by the type name
// "Label".
struct LabelRig
{
    LabelRig() { vm.registerControlTypesAndColours(); }
    // Creates a label by its type name, as a skin would, and puts it in the view manager. The
    // check inside is EXPECT and not ASSERT, since a fatal assertion cannot be used in a function
    // that returns a value; on failure the caller gets null, so most tests assert on the pointer
    // first.
    AM_View_Label* make(const char* name = nullptr, const AM_Rect& bounds = {10, 20, 64, 12})
    {
        auto* label = dynamic_cast<AM_View_Label*>(vm.createControl("Label", &bounds));
        EXPECT_NE(label, nullptr);
        if (label && name) label->setName(name);
        // The second argument is 0 while there is no root control and 1 afterwards. The first
        // label made in an empty rig thus becomes the root, and later ones stay outside its tree
        // until a test adds them to a parent.
        if (label) vm.addControl(label, vm.getRootControl() ? 1 : 0);
        return label;
    }
    AM_ViewMan vm;
};

// Every character is ten pixels wide.
class FixedWidthContext : public AM_Context
{
public:
    // Widths count bytes, not UTF-8 characters, so the tests that measure text keep to ASCII.
    // "abc" measures 30 by 10, and null measures like the empty text with width 0.
    AM_TextSize measureText(const char* text) override
    {
        return {10.0f * static_cast<float>(std::string(text ? text : "").size()), 10.0f};
    }
};

std::string skinTextOf(AM_ViewControl& control)
{
    return writtenText([&](std::FILE* file) { control.outputControl(file); });
}

// A control that takes presses, to see what its label hands on.
class PressTarget : public AM_ViewControl
{
public:
    explicit PressTarget(AM_ViewMan* vm) : AM_ViewControl(vm, {0, 0, 100, 100}) {}
    // Counts a press before answering, so a refused press is counted too; the answer comes from
    // `takes`, which a test can switch between two presses.
    bool mouseDown(const vec2&, std::uint32_t) override
    {
        ++downs;
        return takes;
    }
    AM_DragResult mouseDrag(const vec2&) override
    {
        ++drags;
        return AM_DragResult::KeepPointer;
    }
    void mouseUp(const vec2&) override { ++ups; }
    // True accepts presses, false refuses them. The drag and release counters below show whether
    // the label forwarded what followed a press.
    bool takes = true;
    std::int32_t downs = 0;
    std::int32_t drags = 0;
    std::int32_t ups = 0;
};
} // namespace

TEST(ViewLabel, ANewLabelShowsItsOwnNameInBlack)
{
    LabelRig rig;
    // No name is passed, so the label keeps the default one built from its type and object id, and
    // its text starts as that same name.
    AM_View_Label* label = rig.make();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(std::string(label->getName()), "Label " + std::to_string(label->getObjectId()));
    EXPECT_STREQ(label->getText(), label->getName());
    ASSERT_NE(label->getColour(1), nullptr);
    EXPECT_STREQ(label->getColour(1)->getName(), "black");
    EXPECT_EQ(label->getBounds().width, 64.0f);
    EXPECT_EQ(label->getBounds().height, 12.0f);
}

// Any control can name itself through a label child; containers never do.
TEST(ViewLabel, TheThreeLabelOperationsOfEveryControl)
{
    LabelRig rig;
    // This first label becomes the root of the rig. It has no label child of its own, which is the
    // case the next two lines need.
    AM_View_Label* owner = rig.make("Cutoff", {100, 50, 40, 40});
    ASSERT_NE(owner, nullptr);
    AM_ViewControl::setLabelText(owner, "Cutoff");
    EXPECT_STREQ(owner->getLabelText(), "Cutoff") << "a label without a label child answers its own text";
    auto* pane = new AM_View_Pane(&rig.vm, {0, 0, 300, 300});
    pane->setName("Holder");
    rig.vm.addControl(pane, 0);
    auto* knob = new PressTarget(&rig.vm);
    knob->setName("Knob 1");
    pane->addChildControl(knob, 0xFFFFFFFFu, false);
    // The knob is 100 by 100, so moving it to (100, 50) puts its bottom edge at y 150. The label
    // made below must then start at (100, 150).
    knob->moveTo(vec2{100.0f, 50.0f}, false);
    EXPECT_EQ(knob->getLabelText(), nullptr) << "no label yet";
    // Code 17: flush with the left edge, below the control.
    AM_ViewControl* made = knob->createLabel(kLabel_BelowLeft);
    auto* label = dynamic_cast<AM_View_Label*>(made);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(knob->firstChildControl(), label);
    EXPECT_STREQ(label->getText(), "Knob 1");
    EXPECT_TRUE(label->isParentLabel());
    EXPECT_TRUE(label->isEditMode());
    EXPECT_EQ(label->getBounds().x, 100.0f);
    EXPECT_EQ(label->getBounds().y, 150.0f);
    // Reaches the label through its owner: the knob passes the text to its label child, and
    // getLabelText() reads it back from there.
    knob->setLinkedLabelText("Resonance");
    EXPECT_STREQ(knob->getLabelText(), "Resonance");

    // A label put straight into a pane is ordinary content and not the pane's name, so setting the
    // pane's linked text must leave it alone and reading it must give null.
    AM_View_Label* paneLabel = rig.make();
    AM_ViewControl::setLabelText(paneLabel, "inside");
    pane->add(paneLabel);
    pane->setLinkedLabelText("changed");
    EXPECT_STREQ(paneLabel->getText(), "inside") << "a container's labels stay its own";
    EXPECT_EQ(pane->getLabelText(), nullptr);

    AM_ViewControl::setLabelText(knob, "not a label");
    EXPECT_STREQ(knob->getName(), "Knob 1") << "a control that is no label is left alone";
    // At most 254 bytes, ending on a whole UTF-8 character: one the cut would split goes.
    const struct
    {
        std::string text;
        std::string kept;
    } cuts[] = {
        {std::string(300, 'x'), std::string(254, 'x')},
        {std::string(253, 'x') + "\xC3\xA9" + "tail", std::string(253, 'x')},
        {std::string(252, 'x') + "\xC3\xA9" + "tail", std::string(252, 'x') + "\xC3\xA9"},
        {std::string(252, 'x') + "\xE2\x82\xAC", std::string(252, 'x')},
        {std::string(251, 'x') + "\xE2\x82\xAC" + "y", std::string(251, 'x') + "\xE2\x82\xAC"},
    };
    // The two-byte character after 253 bytes would need bytes 254 and 255, so it is dropped whole
    // and 253 remain. After 252 bytes it ends exactly at 254 and stays. The three-byte character
    // after 252 bytes would end at 255 and goes; after 251 it ends at 254 and stays, and only the
    // "y" behind it is lost.
    for (const auto& c : cuts)
    {
        AM_ViewControl::setLabelText(label, c.text.c_str());
        EXPECT_EQ(std::string(label->getText()), c.kept) << c.text.size() << " bytes";
    }
}

TEST(ViewLabel, SkinPropertiesInAndOut)
{
    LabelRig rig;
    AM_View_Label* label = rig.make("Title");
    ASSERT_NE(label, nullptr);
    const struct
    {
        const char* key;
        const char* value;
    } lines[] = {{"labeltext", "Filter 1"}, {"displayTextSize", "14"}, {"labelTextAlignment", "2"},
                 {"clickThrough", "yes"},   {"hasShadow", "YES"},     {"fitTextToRect", "no"}};
    // Each property arrives as text, the way a skin delivers it. The switches are given as "yes"
    // and "YES" on purpose, as both spellings must turn them on.
    for (const auto& l : lines)
        label->setProperty(l.key, 0, l.value);
    EXPECT_STREQ(label->getText(), "Filter 1");
    EXPECT_FLOAT_EQ(label->getFontSize(), 14.0f);
    EXPECT_EQ(label->getFontAlignment(), 2);
    EXPECT_TRUE(label->isClickThrough());
    // The written form is normalised: hasShadow came in as "YES" and goes out as "yes". A switch
    // that is off is left out altogether, as fitTextToRect shows.
    const std::string skin = skinTextOf(*label);
    for (const char* expected : {"name='labeltext' id='0' value='Filter 1'", "name='hasShadow' id='0' value='yes'",
                                 "name='clickThrough' id='0' value='yes'"})
        EXPECT_NE(skin.find(expected), std::string::npos) << expected << "\n" << skin;
    EXPECT_EQ(skin.find("fitTextToRect"), std::string::npos) << "only a yes turns it on";

    // Once the text is locked, a skin's labeltext is ignored and the earlier text stands.
    label->setTextLocked(true);
    label->setProperty("labeltext", 0, "from the skin");
    EXPECT_STREQ(label->getText(), "Filter 1") << "the owner locked the text";
}

TEST(ViewLabel, PlusAndMinusChangeTheFontSizeOnlyInEditMode)
{
    LabelRig rig;
    AM_View_Label* label = rig.make();
    ASSERT_NE(label, nullptr);
    // Outside edit mode the key is reported as not handled, so the caller can offer it elsewhere.
    label->setEditMode(false);
    EXPECT_FALSE(label->handleKeyEvent('+', 0));
    label->setEditMode(true);
    // Starts at the lower limit. The minus key is still reported as handled there although the
    // size does not move; the plus key then goes up by one, from 3 to 4.
    label->setFontSize(3.0f);
    EXPECT_TRUE(label->handleKeyEvent('-', 0));
    EXPECT_FLOAT_EQ(label->getFontSize(), 3.0f) << "never below 3";
    EXPECT_TRUE(label->handleKeyEvent('+', 0));
    EXPECT_FLOAT_EQ(label->getFontSize(), 4.0f);
    EXPECT_FALSE(label->handleKeyEvent('a', 0));
}

// A label belonging to a control hands the mouse to it; a click-through label is never
// hit outside edit mode.
TEST(ViewLabel, TheMouseGoesToTheHoldingControlAndClicksFallThrough)
{
    LabelRig rig;
    auto* holder = new PressTarget(&rig.vm);
    rig.vm.addControl(holder, rig.vm.getRootControl() ? 1 : 0);
    AM_View_Label* label = rig.make(nullptr, {10, 10, 40, 12});
    // The label now has the holder as its parent, and that is where its mouse events go. The test
    // point (20, 15) lies inside both the label and the holder.
    holder->add(label);
    const vec2 inside{20.0f, 15.0f};
    EXPECT_TRUE(label->mouseDown(inside, 0));
    // An accepted press sets this flag, and it is what lets the drag and the release through to
    // the holder. The release clears it again.
    EXPECT_TRUE(label->isParentHoldingMouse());
    label->mouseDrag(inside);
    label->mouseUp(inside);
    EXPECT_EQ(holder->downs, 1);
    EXPECT_EQ(holder->drags, 1);
    EXPECT_EQ(holder->ups, 1);
    EXPECT_FALSE(label->isParentHoldingMouse());
    // With the press refused, the label answers false itself and the flag stays off. The drag and
    // the release that follow stop at the label, so both counters remain at 1.
    holder->takes = false;
    EXPECT_FALSE(label->mouseDown(inside, 0));
    label->mouseDrag(inside);
    label->mouseUp(inside);
    EXPECT_EQ(holder->drags, 1) << "a press the holder refused brings it no drags";
    EXPECT_EQ(holder->ups, 1);

    // Edit mode is switched off on both controls because a label in edit mode is picked even when
    // it is click-through, as the last check of this test shows.
    holder->setEditMode(false);
    label->setEditMode(false);
    label->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    holder->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    EXPECT_EQ(holder->getControlInPoint(inside, false, nullptr), label);
    label->setProperty("clickThrough", 0, "YES");
    // The point is still inside the label, but the search passes over it and ends at the control
    // behind it, the holder.
    EXPECT_EQ(holder->getControlInPoint(inside, false, nullptr), holder);
    label->setEditMode(true);
    EXPECT_EQ(holder->getControlInPoint(inside, false, nullptr), label) << "edit mode still picks it";
}

// The shown text in a budget of pixels: "left" truncation keeps the tail; a bound label
// ends in dots, and a budget too small even for those shrinks them away.
TEST(ViewLabel, TheDisplayTextFitsItsBudget)
{
    EditorOverEngine rig;
    rig.viewMan.registerControlTypesAndColours();
    // The envelope's name: a text of 32 characters, which the short text holds.
    const AM_ParamInfo* shortText = rig.parameter("ENV1", "Label");
    ASSERT_NE(shortText, nullptr);
    // The bounds are 100 wide, but the width that counts below is the budget handed to
    // fitDisplayText(), so one label can be tried against several widths.
    const AM_Rect bounds{0, 0, 100, 12};
    auto* label = dynamic_cast<AM_View_Label*>(rig.viewMan.createControl("Label", &bounds));
    ASSERT_NE(label, nullptr);
    rig.viewMan.addControl(label, 0);
    FixedWidthContext context;
    AM_ViewControl::setLabelText(label, "abcdefghij");
    EXPECT_EQ(label->fitDisplayText(context, 200.0f), "abcdefghij") << "an unbound label draws its text whole";
    EXPECT_EQ(label->fitDisplayText(context, 50.0f), "abcdefghij") << "unbound: the context clips, the label does not cut";
    // Left truncation comes into play once the text port is bound. The two checks above show that
    // an unbound label returns its whole text even at 50 pixels, half of what it needs.
    label->setProperty("text truncation", 0, "left");
    ASSERT_TRUE(label->connectParameterPort(AM_View_Label::kTextPort, shortText));
    EXPECT_EQ(label->getTextCapacity(), 32);
    const char value[] = "abcdefghij";
    label->setParameterValue(AM_View_Label::kTextPort, value);
    // 80 pixels hold eight characters and the value has ten, so it must be shortened. The checks
    // fix just the two ends: dots in front and the last letter kept.
    const std::string tail = label->fitDisplayText(context, 80.0f);
    EXPECT_EQ(tail.rfind("...", 0), 0u) << tail;
    EXPECT_EQ(tail.back(), 'j') << tail;

    AM_View_Label* bound = dynamic_cast<AM_View_Label*>(rig.viewMan.createControl("Label", &bounds));
    ASSERT_NE(bound, nullptr);
    rig.viewMan.addControl(bound, 0);
    ASSERT_TRUE(bound->connectParameterPort(AM_View_Label::kTextPort, shortText));
    bound->setParameterValue(AM_View_Label::kTextPort, value);
    const struct
    {
        float budget;
        const char* shown;
    } cases[] = {{100.0f, "abcdefghij"}, {60.0f, "abc..."}, {30.0f, "..."}, {20.0f, ".."}, {5.0f, ""}};
    // At 100 pixels the ten letters fit exactly. At 60 there is room for six characters: three
    // letters and the three dots. At 30 the dots alone fill the budget, at 20 one of them goes,
    // and at 5 not even a single ten-pixel dot fits, which leaves the empty text.
    for (const auto& c : cases)
        EXPECT_EQ(bound->fitDisplayText(context, c.budget), c.shown) << c.budget;
}

// Up to 32 characters the short text holds a bound parameter's text; a longer parameter
// gets a buffer of its length, which a shorter one connected later leaves in place.
TEST(ViewLabel, ATextParameterLongerThan32KeepsItsOwnBuffer)
{
    EditorOverEngine rig;
    rig.viewMan.registerControlTypesAndColours();
    const AM_ParamInfo* longText = rig.parameter("PCore", "MetaD");
    const AM_ParamInfo* shortText = rig.parameter("ENV1", "Label");
    ASSERT_NE(longText, nullptr);
    ASSERT_NE(shortText, nullptr);
    auto* label = dynamic_cast<AM_View_Label*>(rig.viewMan.createControl("Label"));
    ASSERT_NE(label, nullptr);
    rig.viewMan.addControl(label, 0);
    ASSERT_TRUE(label->connectParameterPort(AM_View_Label::kTextPort, longText));
    EXPECT_EQ(label->getTextCapacity(), 512);
    // 300 characters exceed the 254 bytes the short text can hold, so a complete result proves
    // that the value went into the long buffer.
    const std::string text(300, 'd');
    label->setParameterValue(AM_View_Label::kTextPort, text.c_str());
    EXPECT_EQ(std::string(label->displayedText()), text) << "the long buffer holds all of it";
    EXPECT_STRNE(label->getText(), text.c_str()) << "the short text is not written";
    // Port 1 belongs to the menu. A value arriving there must not be mistaken for text.
    label->setParameterValue(1, "menu");
    EXPECT_EQ(std::string(label->displayedText()), text) << "the menu port's values are ignored";
    // Binding the same port again to a shorter parameter changes where the label reads and writes
    // its text: the capacity falls from 512 to 32 and new values go to the short text.
    ASSERT_TRUE(label->connectParameterPort(AM_View_Label::kTextPort, shortText));
    EXPECT_EQ(label->getTextCapacity(), 32);
    // Compares the two pointers, not the characters: after the switch both calls must return the
    // very same buffer.
    EXPECT_EQ(label->displayedText(), label->getText()) << "back to the short text";
    label->setParameterValue(AM_View_Label::kTextPort, "short");
    EXPECT_STREQ(label->getText(), "short");
    EXPECT_STREQ(label->displayedText(), "short");
}

// A control's name label shows the parameter its first port gets.
TEST(ViewLabel, TheNameLabelShowsTheParameterOfTheFirstPort)
{
    EditorOverEngine rig;
    rig.viewMan.registerControlTypesAndColours();
    const AM_ParamInfo* fileName = rig.parameter("PCore", "PFile");
    ASSERT_NE(fileName, nullptr);
    auto* owner = dynamic_cast<AM_View_Label*>(rig.viewMan.createControl("Label"));
    ASSERT_NE(owner, nullptr);
    rig.viewMan.addControl(owner, 0);
    // The name label is made before the port is connected, so the check covers the update on
    // connecting and not a name picked up at creation. The owner happens to be a label too, but it
    // serves here as any control with a label child.
    AM_ViewControl* nameLabel = owner->createLabel(kLabel_BelowLeft);
    ASSERT_NE(nameLabel, nullptr);
    ASSERT_TRUE(owner->connectParameterPort(AM_View_Label::kTextPort, fileName));
    // The label shows the parameter's own name, which differs from the "PFile" key it was looked
    // up with.
    EXPECT_STREQ(owner->getLabelText(), "PatchFileName");
}

namespace
{
// Answers every dialog at once with the button and the text given.
class LabelTextDialogs : public AM_ViewDialogService
{
public:
    // The callback runs before this function returns, so a test can check the label right after
    // its doubleClick(). All the values asked for are handed back, with only NameText replaced;
    // the button decides whether the label uses them.
    void showDialog(const std::string& name, const Values& values, Done done) override
    {
        shown.push_back(name);
        asked = values;
        Values result = values;
        result["NameText"] = answer;
        done(button, result);
    }
    std::vector<std::string> shown;
    Values asked;
    // Names the button that the next dialog is closed with. "Edit" accepts the text, and the test
    // switches to "Cancel" to show that the answer is then dropped.
    std::string button = "Edit";
    std::string answer;
};
} // namespace

// In edit mode the dialog names the label; outside it an unbound label opens nothing.
// Only "Edit" changes the text, cut to the dialog's size.
TEST(ViewLabel, ADoubleClickEditsTheTextInTheDialog)
{
    LabelRig rig;
    LabelTextDialogs dialogs;
    rig.vm.setDialogService(&dialogs);
    AM_View_Label* label = rig.make("Title");
    ASSERT_NE(label, nullptr);
    AM_ViewControl::setLabelText(label, "old");
    label->setEditMode(false);
    // An empty list of shown dialogs is the proof here, as the service would have recorded a
    // request at once.
    label->doubleClick(vec2{1.0f, 1.0f}, 0);
    EXPECT_TRUE(dialogs.shown.empty()) << "unbound, outside edit mode";

    label->setEditMode(true);
    dialogs.answer = std::string(40, 'n');
    label->doubleClick(vec2{1.0f, 1.0f}, 0);
    ASSERT_EQ(dialogs.shown, std::vector<std::string>{"AM_View_Label.edit"});
    EXPECT_EQ(dialogs.asked["TitleText"], "Label Name");
    EXPECT_EQ(dialogs.asked["NameText"], "old");
    // The size counts the terminating zero, so a field of 32 holds 31 characters and the answer of
    // 40 is cut to 31.
    EXPECT_EQ(dialogs.asked["NameSize"], "32");
    EXPECT_EQ(std::string(label->getText()), std::string(31, 'n')) << "cut to fit the size with its end";

    // The service returns "ignored" as NameText even for this button, so the unchanged text shows
    // that the label looks at the button before it takes the value.
    dialogs.button = "Cancel";
    dialogs.answer = "ignored";
    label->doubleClick(vec2{1.0f, 1.0f}, 0);
    EXPECT_EQ(std::string(label->getText()), std::string(31, 'n'));
}

// The meta display joins the preset's texts with a blank line between each two and
// says so when there are none.
TEST(ViewLabel, TheMetaDisplayJoinsThePresetsTexts)
{
    EditorOverEngine rig;
    rig.viewMan.registerControlTypesAndColours();
    const AM_ParamInfo* author = rig.parameter("PCore", "MetaA");
    const AM_ParamInfo* description = rig.parameter("PCore", "MetaD");
    ASSERT_NE(author, nullptr);
    ASSERT_NE(description, nullptr);
    auto* label = dynamic_cast<AM_View_Label*>(rig.viewMan.createControl("Label"));
    ASSERT_NE(label, nullptr);
    rig.viewMan.addControl(label, 0);
    // Both parameters are emptied before the switch is turned on, because turning it on builds the
    // text at once and the first check expects the message for a preset without texts.
    rig.viewInterface.view_setParameter(author->ParamID, "");
    rig.viewInterface.view_setParameter(description->ParamID, "");
    label->setProperty("metaDisplay", 0, "yes");
    EXPECT_STREQ(label->displayedText(), "- no information available -");
    EXPECT_EQ(label->getTextCapacity(), 4096);
    rig.viewInterface.view_setParameter(author->ParamID, "Ana");
    rig.viewInterface.view_setParameter(description->ParamID, "Warm pad");
    // The new parameter values are picked up when this message arrives, which makes the label
    // build its text again. The earlier message is replaced, not added to.
    label->receiveMessage(nullptr, kMsg_PresetChanged, 0, nullptr);
    EXPECT_STREQ(label->displayedText(), "Warm pad\n\nAna") << "description first, then the author";
}

// A meta display 40 high whose text needs 100 grows by 16, 16, 16 and 12, its parent
// with it; then it stays.
TEST(ViewLabel, AMetaDisplayGrowsTowardsItsTextHeight)
{
    LabelRig rig;
    // The pane is 100 high and the label in it 40, a difference of 60 that must stay the same
    // while both grow.
    auto* pane = new AM_View_Pane(&rig.vm, {0, 0, 200, 100});
    rig.vm.addControl(pane, 0);
    AM_View_Label* label = rig.make(nullptr, {0, 0, 100, 40});
    pane->add(label);
    label->setProperty("metaDisplay", 0, "yes");
    // Sets the needed height directly, so the test can run the timer steps without drawing
    // anything.
    label->setTextHeight(100.0f);
    // A step is at most 16, and the last one takes just what is left: 40, 56, 72, 88, then 12 more
    // to 100. The fifth tick finds the height reached and changes nothing. The pane goes along
    // from 100 to 116, 132, 148 and 160.
    for (const float expected : {56.0f, 72.0f, 88.0f, 100.0f, 100.0f})
    {
        label->timerTick();
        EXPECT_EQ(label->getBounds().height, expected);
        EXPECT_EQ(pane->getBounds().height, 60.0f + expected);
    }
}

// Without an engine the meta display has nothing to read: the text is cleared, not left as
// the label's name.
TEST(ViewLabel, AMetaDisplayWithoutTheCoreModuleShowsNothing)
{
    LabelRig rig;
    AM_View_Label* label = rig.make("Meta");
    label->setProperty("metaDisplay", 0, "YES");
    EXPECT_TRUE(label->isMetaDisplay());
    // The large buffer is there even when there is nothing to put in it.
    EXPECT_EQ(label->getTextCapacity(), 4096);
    EXPECT_STREQ(label->displayedText(), "");
}

namespace
{
// Finds a command by its text among the entries directly in the open menu. Entries are numbered
// from 1, a parent menu of 0 marks the top level, and sub-menu headings are skipped, so a heading
// with the same text is not taken for a command. Returns null when no entry fits.
const AM_MenuEntry* topLevelEntry(const AM_ViewMan& vm, const std::string& text)
{
    for (std::int32_t i = 1; i <= vm.getMenuItemCount(); ++i)
    {
        const AM_MenuEntry* e = vm.getMenuEntry(i);
        if (e->parentMenu() == 0 && e->text && text == e->text && !(e->flags & AM_MenuEntry::kSubMenu)) return e;
    }
    return nullptr;
}

// Turns the text into the number that finishPopupMenu() expects. The entry is found again by its
// address, which works because getMenuEntry() gives the same pointer for the same number while the
// menu stays open. Numbers start at 1, so -1 cannot be confused with an entry.
std::int32_t topLevelIndex(const AM_ViewMan& vm, const std::string& text)
{
    for (std::int32_t i = 1; i <= vm.getMenuItemCount(); ++i)
        if (vm.getMenuEntry(i) == topLevelEntry(vm, text)) return i;
    return -1;
}

// Lists the top level in menu order. Unlike topLevelEntry() it keeps the headings of sub-menus,
// and an entry without a text appears as an empty string so that positions still match.
std::vector<std::string> topLevelTexts(const AM_ViewMan& vm)
{
    std::vector<std::string> texts;
    for (std::int32_t i = 1; i <= vm.getMenuItemCount(); ++i)
    {
        const AM_MenuEntry* e = vm.getMenuEntry(i);
        if (e->parentMenu() == 0) texts.push_back(e->text ? e->text : "");
    }
    return texts;
}
} // namespace

// The label's own entries close its edit menu, ticked by the state they switch, after the
// title and the entries every control has.
TEST(ViewLabel, TheEditMenuEndsWithTheLabelsEntriesTickedByTheirState)
{
    LabelRig rig;
    rig.vm.setEditModeOn(true);
    AM_View_Label* label = rig.make("Caption");
    // Alignment and shadow are changed before the menu is opened, since the ticks are read from
    // the entries built at that moment.
    label->setFontAlignment(2);
    label->setProperty("hasShadow", 0, "yes");
    rig.vm.openEditMenu(label, {0, 0});
    const std::vector<std::string> texts = topLevelTexts(rig.vm);
    // One title and the label's seven entries make eight. The check is fatal because the slice
    // taken from the end below needs at least seven elements.
    ASSERT_GE(texts.size(), 8u);
    EXPECT_EQ(texts.front(), "Caption");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Colours"), texts.end()) << "the control's entries come first";
    const std::vector<std::string> own(texts.end() - 7, texts.end());
    EXPECT_EQ(own, (std::vector<std::string>{"parentClickThrough", "metaDisplay", "-", "align left", "align center",
                                             "align right", "hasShadow"}));
    // The three alignment entries act as one choice: with alignment 2 only "align right" carries
    // the tick. The separator has no state and is left out.
    for (const auto& [text, ticked] : {std::pair<const char*, bool>{"parentClickThrough", false},
                                       {"metaDisplay", false},
                                       {"align left", false},
                                       {"align center", false},
                                       {"align right", true},
                                       {"hasShadow", true}})
    {
        const AM_MenuEntry* e = topLevelEntry(rig.vm, text);
        ASSERT_NE(e, nullptr) << text;
        EXPECT_EQ((e->flags & AM_Menu::Action::kChecked) != 0, ticked) << text;
    }
    // Entries count from 1, so 0 ends the menu without choosing one of them.
    rig.vm.finishPopupMenu(0);
}

// One menu command and the check for its effect. The check is a plain function pointer, so the
// lambdas in the list below must not capture anything.
struct LabelMenuCase
{
    const char* entry;
    void (*check)(AM_View_Label&);
};

class LabelMenuCommand : public ::testing::TestWithParam<LabelMenuCase>
{
};

TEST_P(LabelMenuCommand, ChangesItsOwnSettingAndNothingElse)
{
    LabelRig rig;
    rig.vm.setEditModeOn(true);
    AM_View_Label* label = rig.make("Caption");
    AM_ViewControl::setLabelText(label, "Caption");
    // Starts from the centre, so "align left" has to go down to 0 and "align right" up to 2, while
    // the hasShadow case can show that the alignment was left at 1.
    label->setFontAlignment(1);
    rig.vm.openEditMenu(label, {0, 0});
    const std::int32_t index = topLevelIndex(rig.vm, GetParam().entry);
    // A text not found gives -1, and stopping here keeps that number from reaching
    // finishPopupMenu().
    ASSERT_GT(index, 0);
    rig.vm.finishPopupMenu(index);
    GetParam().check(*label);
    EXPECT_STREQ(label->displayedText(), "Caption") << "no command rebuilds the text";
    // Switching metaDisplay on from the menu sets the flag alone. The skin property of the same
    // name also fills the text and raises the capacity to 4096, so the two ways must not be
    // treated as equal.
    EXPECT_EQ(label->getTextCapacity(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    ViewLabel, LabelMenuCommand,
    ::testing::Values(
        LabelMenuCase{"parentClickThrough",
                      [](AM_View_Label& l)
                      {
                          // The menu entry switches the same flag that an accepted mouse press
                          // sets for the length of the press.
                          EXPECT_TRUE(l.isParentHoldingMouse());
                          EXPECT_FALSE(l.isMetaDisplay());
                      }},
        LabelMenuCase{"metaDisplay",
                      [](AM_View_Label& l)
                      {
                          EXPECT_TRUE(l.isMetaDisplay());
                          EXPECT_FALSE(l.isParentHoldingMouse());
                      }},
        LabelMenuCase{"align left", [](AM_View_Label& l) { EXPECT_EQ(l.getFontAlignment(), 0); }},
        LabelMenuCase{"align center", [](AM_View_Label& l) { EXPECT_EQ(l.getFontAlignment(), 1); }},
        LabelMenuCase{"align right", [](AM_View_Label& l) { EXPECT_EQ(l.getFontAlignment(), 2); }},
        LabelMenuCase{"hasShadow",
                      [](AM_View_Label& l)
                      {
                          EXPECT_TRUE(l.hasShadowSet());
                          EXPECT_EQ(l.getFontAlignment(), 1);
                      }}),
    [](const auto& info)
    {
        // The entry text becomes part of the test's name, where googletest allows no spaces, so
        // "align left" turns into "alignleft".
        std::string name = info.param.entry;
        name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
        return name;
    });

// Toggles toggle back; an item number of the label's group that it does not know is taken
// and ignored; other commands still reach the control base.
TEST(ViewLabel, MenuTogglesReturnAndUnknownItemsOfItsGroupAreIgnored)
{
    LabelRig rig;
    rig.vm.setEditModeOn(true);
    AM_View_Label* label = rig.make("Caption");
    // Each command is chosen once per round, two times in all, so every switch must end where it
    // began. The menu is opened anew for each choice because choosing an entry closes it.
    for (int round = 0; round < 2; ++round)
        for (const char* entry : {"metaDisplay", "hasShadow", "parentClickThrough"})
        {
            rig.vm.openEditMenu(label, {0, 0});
            rig.vm.finishPopupMenu(topLevelIndex(rig.vm, entry));
        }
    EXPECT_FALSE(label->isMetaDisplay());
    EXPECT_FALSE(label->hasShadowSet());
    EXPECT_FALSE(label->isParentHoldingMouse());

    label->setFontAlignment(2);
    AM_MenuEntry unknown;
    // An entry's id holds the item number in the upper 16 bits and the group in the lower 16. Here
    // the group is the label's own and 7 is an item it does not know.
    unknown.id = (7 << 16) | AM_View_Label::kOwnEntries;
    // True means the command was taken: an unknown item of this group stops at the label, with no
    // setting changed, and does not go on to the base class.
    EXPECT_TRUE(label->executeMenuCommand({0, 0}, AM_ViewControl::kEditMenuKind, 3, unknown));
    EXPECT_EQ(label->getFontAlignment(), 2);
    EXPECT_FALSE(label->isMetaDisplay());

    AM_MenuEntry locked;
    // This id is not in the label's group, so the label must leave it to the control base, which
    // sets the kFixed flag.
    locked.id = AM_ViewControl::kEditLocked;
    label->executeMenuCommand({0, 0}, AM_ViewControl::kEditMenuKind, 3, locked);
    EXPECT_NE(label->getFlags() & AM_ViewControl::kFixed, 0u) << "the control's own commands pass through";
}

struct SplitCase
{
    const char* what;
    const char* text;
    float width; // ten pixels a character
    std::vector<std::string> lines;
};

// The fixture adds nothing of its own; it gives the wrapping cases a suite name separate from the
// menu commands.
class LabelSplitLines : public ::testing::TestWithParam<SplitCase>
{
};

// Calls splitLines() directly, without drawing. The label's width comes from the case, and at ten
// pixels a character a width of 100 leaves room for ten characters.
TEST_P(LabelSplitLines, WrapsGreedilyAtSpacesAndAfterPunctuation)
{
    const SplitCase& k = GetParam();
    LabelRig rig;
    AM_View_Label* label = rig.make(nullptr, {0, 0, k.width, 12});
    // Has to be set before the split, as splitLines() leaves the list empty outside multi-line
    // mode.
    label->multiLine = true;
    label->setMultiLineText(k.text);
    FixedWidthContext context;
    label->splitLines(context);
    EXPECT_EQ(label->getLines(), k.lines);
}

// A few cases traced: "one two" takes 70 pixels and would need 130 with " three", so it breaks
// there. At width 40 "a,b-" fills the line exactly and the minus stays at its end. A run of line
// ends counts as one break and a final one adds no empty line, while one at the very start does. A
// word of 16 characters is not cut but runs past the 100 pixels on its own line.
INSTANTIATE_TEST_SUITE_P(
    ViewLabel, LabelSplitLines,
    ::testing::Values(
        SplitCase{"Narrow", "short", 100, {"short"}},
        SplitCase{"ParagraphsAtRunsOfLineEnds", "one\r\n\ntwo\rthree\n", 100, {"one", "two", "three"}},
        SplitCase{"LeadingLineEndGivesAnEmptyFirstLine", "\nafter", 100, {"", "after"}},
        SplitCase{"SpacesAreDropped", "one two three four", 100, {"one two", "three four"}},
        SplitCase{"ExactlyTheWidthStillFitsAWrappedLine", "aaaa bbbbb cc", 100, {"aaaa bbbbb", "cc"}},
        SplitCase{"AParagraphAsWideAsTheLabelStaysOneLine", "aaaa bbbbb", 100, {"aaaa bbbbb"}},
        SplitCase{"PunctuationStaysAtTheLineEnd", "a,b-c.d:e;f", 40, {"a,b-", "c.d:", "e;f"}},
        SplitCase{"AWordWiderThanTheLabelStandsAlone", "x abcdefghijklmnop yz", 100,
                  {"x", "abcdefghijklmnop", "yz"}},
        SplitCase{"NoBreakPositionIsOneLine", "abcdefghijklmnop", 100, {"abcdefghijklmnop"}},
        SplitCase{"TrailingSpaceEndsTheParagraph", "aaaaaa bbbbbb ", 100, {"aaaaaa", "bbbbbb"}}),
    [](const auto& info) { return std::string(info.param.what); });

// The short text is the source when there is no multi-line text; the list is filled once
// and emptied by a new text; a label out of multi-line mode splits nothing.
TEST(ViewLabel, SplitLinesKeepsItsListUntilTheTextChanges)
{
    LabelRig rig;
    AM_View_Label* label = rig.make(nullptr, {0, 0, 100, 12});
    FixedWidthContext context;
    AM_ViewControl::setLabelText(label, "first second third");
    label->splitLines(context);
    EXPECT_TRUE(label->getLines().empty()) << "not in multi-line mode";
    label->multiLine = true;
    // The label is 100 wide and any two of the words take 110 or more, so each word gets a line of
    // its own.
    label->splitLines(context);
    EXPECT_EQ(label->getLines(), (std::vector<std::string>{"first", "second", "third"}));
    // The label is now 300 wide and the 18 characters need just 180, so a fresh split would give
    // one line. Still finding three shows that a new width does not empty the list.
    label->resizeBy(0.0f, 0.0f, 200.0f, 0.0f, false);
    label->splitLines(context);
    EXPECT_EQ(label->getLines().size(), 3u) << "a filled list is kept";
    // A new text empties the list, and the split that follows uses the new width: 14 characters
    // need 140 of 300 pixels and stay together.
    AM_ViewControl::setLabelText(label, "new words here");
    label->splitLines(context);
    EXPECT_EQ(label->getLines(), (std::vector<std::string>{"new words here"}));
    // From here on the multi-line text is the source and the short text set above is passed over.
    label->setMultiLineText("multi\nline");
    label->splitLines(context);
    EXPECT_EQ(label->getLines(), (std::vector<std::string>{"multi", "line"}));
}

namespace
{
// Records the texts drawn and where.
class TextRecorder : public FixedWidthContext
{
public:
    void drawText(const char* text, const AM_Rect& rect, std::int32_t, std::int32_t) override
    {
        drawn.emplace_back(text ? text : "", rect);
    }
    // The prefix keeps text drawn as a block apart from text drawn line by line, so a test can
    // tell which of the two calls the label made.
    float drawTextBlock(const char* text, const AM_Rect& rect, std::int32_t, float) override
    {
        drawn.emplace_back(std::string("block:") + (text ? text : ""), rect);
        return 0.0f;
    }
    std::vector<std::pair<std::string, AM_Rect>> drawn;
};
} // namespace

// In multi-line mode the lines are drawn one under the other from the top plus the
// vertical offset, lineHeight apart, and nothing else is drawn.
TEST(ViewLabel, MultiLineDrawsTheLinesLineHeightApart)
{
    LabelRig rig;
    AM_View_Label* label = rig.make(nullptr, {5, 40, 100, 12});
    label->multiLine = true;
    label->lineHeight = 14.0f;
    label->setFontVOffset(3.0f);
    label->setFontVAlignment(0);
    label->setMultiLineText("one two three four\nfive");
    TextRecorder context;
    // The label splits its text while drawing; the test does not call splitLines() first.
    label->draw(context);
    // Exactly three records also proves that neither the short text nor a block was drawn. The
    // count must be right before the loop reads the elements.
    ASSERT_EQ(context.drawn.size(), 3u);
    const char* texts[] = {"one two", "three four", "five"};
    for (std::size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(context.drawn[i].first, texts[i]);
        EXPECT_FLOAT_EQ(context.drawn[i].second.x, 5.0f);
        // The top edge 40 plus the offset 3 gives 43 for the first line; the next two follow at 57
        // and 71.
        EXPECT_FLOAT_EQ(context.drawn[i].second.y, 43.0f + 14.0f * static_cast<float>(i));
        EXPECT_FLOAT_EQ(context.drawn[i].second.height, 14.0f);
    }
}

// Drawing starts the timer only for a meta display whose text height differs from its own.
TEST(ViewLabel, DrawingStartsTheTimerOnlyForAMetaDisplayOfAnotherHeight)
{
    LabelRig rig;
    class BlockHeight : public FixedWidthContext
    {
    public:
        float drawTextBlock(const char*, const AM_Rect&, std::int32_t, float) override { return 50.0f; }
    } context;
    // A long text without the meta display: the switch turned off again keeps the buffer.
    AM_View_Label* plain = rig.make(nullptr, {0, 0, 100, 20});
    // Switched on by the property to get the 4096 buffer, then off by the menu command, which
    // keeps the buffer. That leaves a label drawing a long text that is not a meta display.
    plain->setProperty("metaDisplay", 0, "yes");
    AM_MenuEntry metaSwitch;
    metaSwitch.id = (AM_View_Label::kEntryMetaDisplay << 16) | AM_View_Label::kOwnEntries;
    plain->executeMenuCommand({0, 0}, AM_ViewControl::kEditMenuKind, 1, metaSwitch);
    ASSERT_FALSE(plain->isMetaDisplay());
    ASSERT_EQ(plain->getTextCapacity(), 4096);
    plain->draw(context);
    // The text height is 10 more than the 50 the context reports for the block. It is stored for
    // this label as well, and although 60 differs from its own height of 20, no timer starts.
    EXPECT_FLOAT_EQ(plain->getTextHeight(), 60.0f);
    EXPECT_FALSE(plain->hasTimer());

    // The rig's first label is its root; the two after it stand outside the tree, so the test owns them.
    const std::unique_ptr<AM_View_Label> meta(rig.make(nullptr, {0, 0, 100, 20}));
    meta->setProperty("metaDisplay", 0, "yes");
    meta->draw(context);
    EXPECT_TRUE(meta->hasTimer());
    // Its height of 60 equals the 50 of the block plus the same 10, so there is nothing to grow.
    // Both owned labels are declared after the rig and so are destroyed before the view manager
    // they belong to.
    const std::unique_ptr<AM_View_Label> fitting(rig.make(nullptr, {0, 0, 100, 60}));
    fitting->setProperty("metaDisplay", 0, "yes");
    fitting->draw(context);
    EXPECT_FALSE(fitting->hasTimer()) << "already as high as its text";
}

namespace
{
// The entry of that text in the sub-menu titled `menu`; -1 when there is none.
std::int32_t subMenuEntry(const AM_ViewMan& vm, const std::string& menu, const std::string& text)
{
    // Holds the id of the wanted heading once it has been passed. The search therefore relies on a
    // heading coming before its entries in the list; entries met earlier are not considered.
    std::int32_t number = -1;
    for (std::int32_t i = 1; i <= vm.getMenuItemCount(); ++i)
    {
        const AM_MenuEntry* e = vm.getMenuEntry(i);
        if ((e->flags & AM_MenuEntry::kSubMenu) && e->text && menu == e->text) number = e->id;
        else if (number >= 0 && e->parentMenu() == number && e->text && text == e->text)
            return i;
    }
    return -1;
}
} // namespace

// The font control's "Font Size" entries apply to the whole selection: a size chosen in
// the menu of one of three selected labels reaches all three, and an unselected one keeps
// its own. A font chosen the same way does too.
TEST(ViewLabel, AFontSizeChosenOnOneOfThreeSelectedLabelsSetsAllThree)
{
    LabelRig rig;
    rig.vm.setEditModeOn(true);
    // A plain control takes the root place first, so that all four labels can be its children on
    // equal terms and none of them is the root.
    auto* root = new AM_ViewControl(&rig.vm, {0, 0, 200, 200});
    rig.vm.addControl(root, 0);
    AM_View_Label* labels[4] = {rig.make("One"), rig.make("Two", {10, 40, 64, 12}), rig.make("Three", {10, 60, 64, 12}),
                                rig.make("Other", {10, 80, 64, 12})};
    for (AM_View_Label* l : labels)
    {
        root->addChildControl(l, 0xFFFFFFFFu, false);
        l->setEditMode(true);
    }
    // The fourth label stays out of the selection, to show that the command follows the selection
    // and not the parent.
    for (int i = 0; i < 3; ++i)
        rig.vm.selectControl(labels[i], true, 0);
    ASSERT_TRUE(labels[1]->isSelected());

    // The menu is opened on the second label, not the first selected, so the result cannot depend
    // on which member of the selection was clicked.
    rig.vm.openEditMenu(labels[1], {0, 0});
    const std::int32_t twelve = subMenuEntry(rig.vm, "Font Size", "12px");
    ASSERT_GT(twelve, 0) << "the label's edit menu carries the font control's sizes";
    EXPECT_NE(subMenuEntry(rig.vm, "Font Size", "72px"), -1);
    // 9 is the size a new label starts with, and the unselected label still has it at the end.
    EXPECT_TRUE(rig.vm.getMenuEntry(subMenuEntry(rig.vm, "Font Size", "9px"))->flags & AM_Menu::Action::kChecked)
        << "the current size is ticked";
    rig.vm.finishPopupMenu(twelve);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(labels[i]->getFontSize(), 12.0f) << labels[i]->getName();
    EXPECT_FLOAT_EQ(labels[3]->getFontSize(), 9.0f) << "not selected";
    EXPECT_FALSE(rig.vm.isMenuOpen());
}

// The inspector's records of a label end with the four resize settings of a layout
// member, which the skin reads and writes by name like every other record.
TEST(ViewLabel, TheInspectorListEndsWithTheResizeSettings)
{
    LabelRig rig;
    AM_View_Label* label = rig.make("Sized");
    AM_View_Property records[iView_PropertyInterface::kMaxProperties];
    const std::int32_t n = label->describeProperties(records);
    // The four added here come on top of the font control's records and the resize settings. A
    // property added to the label changes this sum, and the skin reads and writes through the same
    // records.
    ASSERT_EQ(n, AM_FontControl::kNumFontProperties + 4 + AM_Layout::ResizeSetable::kNumResizeProperties);
    const struct
    {
        const char* name;
        std::int32_t kind;
        float minimum, maximum, defaultValue;
        const char* firstChoice;
    } expected[] = {
        {"Resize Type H", AM_View_Property::kInteger, 0, 1, 0, "Fixed"},
        {"Resize Type V", AM_View_Property::kInteger, 0, 1, 0, "Fixed"},
        {"Weight H", AM_View_Property::kFloat, 1, 1000, 100, nullptr},
        {"Weight V", AM_View_Property::kFloat, 1, 1000, 100, nullptr},
    };
    // Counts back from the end, so the four resize records are at n - 4 to n - 1 whatever stands
    // before them.
    for (int i = 0; i < 4; ++i)
    {
        const AM_View_Property& r = records[n - 4 + i];
        SCOPED_TRACE(expected[i].name);
        EXPECT_STREQ(r.name, expected[i].name);
        EXPECT_EQ(r.kind, expected[i].kind);
        EXPECT_FLOAT_EQ(r.minimum, expected[i].minimum);
        EXPECT_FLOAT_EQ(r.maximum, expected[i].maximum);
        EXPECT_FLOAT_EQ(r.defaultValue, expected[i].defaultValue);
        EXPECT_FLOAT_EQ(r.step, 1.0f);
        // A choice is stored as an integer that picks a name: 0 is "Fixed" and 1 is "Flexible",
        // matching the range of 0 to 1. An empty name ends the list. The weights are plain numbers
        // and have no names to check.
        if (expected[i].firstChoice)
        {
            ASSERT_NE(r.nameList, nullptr);
            EXPECT_STREQ(r.nameList[0].c_str(), expected[i].firstChoice);
            EXPECT_STREQ(r.nameList[1].c_str(), "Flexible");
            EXPECT_STREQ(r.nameList[2].c_str(), "");
        }
        EXPECT_TRUE(r.holdsDefault()) << "a new label is fixed with weights 100";
    }

    // By name through the skin: what the records point at is the label's own setting.
    label->setProperty("Resize Type H", 0, "Flexible");
    label->setProperty("Weight V", 0, "250");
    EXPECT_EQ(label->getResizeTypeH(), AM_Layout::ResizePolicy::kFlexible);
    EXPECT_EQ(label->getResizeTypeV(), AM_Layout::ResizePolicy::kFixed);
    EXPECT_FLOAT_EQ(label->getWeightV(), 250.0f);
    // The type is written by its name and not as 1. Weight H still holds its default of 100 and is
    // therefore missing from the output.
    const std::string skin = writtenText([&](std::FILE* file) { label->outputProperties(file); });
    EXPECT_NE(skin.find("name='Resize Type H' id='0' value='Flexible'"), std::string::npos) << skin;
    EXPECT_NE(skin.find("name='Weight V'"), std::string::npos) << skin;
    EXPECT_EQ(skin.find("name='Weight H'"), std::string::npos) << "defaults are left out";
}
