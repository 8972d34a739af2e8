// The text input: editing in the view manager's in-place field and what the end of an edit
// does (the text, the commit hook, the text parameter), the buffer's size, keys and hooks,
// and the text it draws: shortened at the left, the replacement of an empty text in its
// colour, fitted again after a change of width or size.

#include "AM_View/Controls/text/AM_View_TextInput.h"
#include "AM_View/control/AM_Modifiers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/ViewInterfaceRig.h"
#include "support/WrittenText.h"

namespace
{
// Records the in-place field the control asks for instead of opening one.
class TextInputFieldViewMan : public RecordingViewMan
{
public:
    using RecordingViewMan::RecordingViewMan;
    void startTextInputInplace(AM_Object* client, std::int32_t size, char* buffer, void*) override
    {
        fieldClient = client;
        fieldSize = size;
        fieldBuffer = buffer;
        offered = std::string(buffer, strnlen(buffer, static_cast<std::size_t>(size)));
        if (opens) setTextEntryMode(1);
    }
    // The user types the text and ends the edit with Return (13) or Escape.
    void type(const char* typed, bool cancel)
    {
        ASSERT_NE(fieldBuffer, nullptr);
        std::memset(fieldBuffer, 0, static_cast<std::size_t>(fieldSize));
        std::strncpy(fieldBuffer, typed, static_cast<std::size_t>(fieldSize - 1));
        setTextEntryMode(0);
        fieldClient->receiveMessage(this, kMsg_TextInputDone, cancel ? 1 : 0, nullptr);
    }
    AM_Object* fieldClient = nullptr;
    std::int32_t fieldSize = 0;
    char* fieldBuffer = nullptr;
    std::string offered;
    bool opens = true;
};

// Every character is ten pixels wide; remembers the last text and colour drawn.
class TextInputMeasuringContext : public AM_Context
{
public:
    AM_TextSize measureText(const char* t) override
    {
        return {10.0f * static_cast<float>(std::string(t ? t : "").size()), 10.0f};
    }
    void setColour(const AM_Colour* colour) override
    {
        lastColour = colour ? colour->getRGBA32() : 0;
        AM_Context::setColour(colour);
    }
    void setColourRGBA32(std::uint32_t rgba) override
    {
        lastColour = rgba;
        AM_Context::setColourRGBA32(rgba);
    }
    void drawText(const char* t, const AM_Rect&, std::int32_t, std::int32_t) override { drawn = t ? t : ""; }
    std::uint32_t lastColour = 0;
    std::string drawn;
};

struct TextInputRig
{
    InstanceRecordsGuard records;
    EngagedEngine engine;
    EngineViewInterface viewInterface{engine};
    TextInputFieldViewMan viewMan{&viewInterface};

    TextInputRig() { viewMan.registerControlTypesAndColours(); }
    AM_View_TextInput* make(const AM_Rect& bounds = {0, 0, 100, 12})
    {
        auto* input = dynamic_cast<AM_View_TextInput*>(viewMan.createControl("TextInput", &bounds));
        EXPECT_NE(input, nullptr);
        viewMan.addControl(input, 0);
        input->setEditMode(false);
        return input;
    }
    std::string author()
    {
        const AM_ParamInfo* info = viewInterface.findParameter("PCore", "MetaA");
        return static_cast<const char*>(viewInterface.getParameterValueComplex(info->ParamID, false));
    }
};

struct TextInputCommit
{
    std::string text;
    bool cancelled;
};
} // namespace

// A press opens the field with the text; Return hands the typed text to "MetaA", the hook
// and the control's own text.
TEST(ViewTextInput, AnEditEndedWithReturnSendsTheTextToItsParameter)
{
    TextInputRig rig;
    AM_View_TextInput* input = rig.make();
    ASSERT_TRUE(input->connectParameterPort(AM_View_TextInput::kTextPort,
                                            rig.viewInterface.findParameter("PCore", "MetaA")));
    input->setText("Old");
    std::vector<TextInputCommit> commits;
    input->setCommitCallback(
        [&](AM_View_TextInput&, const std::string& t, bool c) {
            commits.push_back({t, c});
        });
    EXPECT_FALSE(input->mouseDown(vec2{5, 5}, 0));
    EXPECT_TRUE(input->isEditing());
    EXPECT_EQ(rig.viewMan.fieldClient, input);
    EXPECT_EQ(rig.viewMan.offered, "Old");
    EXPECT_EQ(rig.viewMan.fieldSize, 256);
    rig.viewMan.type("Grace Hopper", false);
    EXPECT_FALSE(input->isEditing());
    EXPECT_EQ(input->getText(), "Grace Hopper");
    EXPECT_EQ(rig.author(), "Grace Hopper");
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_EQ(commits[0].text, "Grace Hopper");
    EXPECT_FALSE(commits[0].cancelled);

    // The engine's text comes back when the preset changes.
    const AM_ParamInfo* author = rig.viewInterface.findParameter("PCore", "MetaA");
    rig.engine.setParameterValueComplex(author->ParamID, "Ada", 0);
    input->receiveMessage(nullptr, kMsg_PresetChanged, 0, nullptr);
    EXPECT_EQ(input->getText(), "Ada");
}

// A value update shows the parameter's block as the port reports it, whatever the caller
// passes; an input without a parameter takes the passed text itself.
TEST(ViewTextInput, AValueUpdateShowsTheTextThePortReports)
{
    TextInputRig rig;
    AM_View_TextInput* input = rig.make();
    const AM_ParamInfo* author = rig.viewInterface.findParameter("PCore", "MetaA");
    ASSERT_TRUE(input->connectParameterPort(AM_View_TextInput::kTextPort, author));
    rig.engine.setParameterValueComplex(author->ParamID, "Ada", 0);
    EXPECT_EQ(input->getPortComplexData(AM_View_TextInput::kTextPort),
              rig.viewInterface.getParameterValueComplex(author->ParamID, false));
    input->setParameterValue(AM_View_TextInput::kTextPort, "stale copy");
    EXPECT_EQ(input->getText(), "Ada");

    AM_View_TextInput* loose = rig.make();
    EXPECT_EQ(loose->getPortComplexData(AM_View_TextInput::kTextPort), nullptr) << "no parameter, no block";
    loose->setParameterValue(AM_View_TextInput::kTextPort, "typed");
    EXPECT_EQ(loose->getText(), "typed");
}

TEST(ViewTextInput, EscapeKeepsTheOldTextAndStillTellsTheHook)
{
    TextInputRig rig;
    AM_View_TextInput* input = rig.make();
    input->setText("Kept");
    std::vector<TextInputCommit> commits;
    input->setCommitCallback(
        [&](AM_View_TextInput&, const std::string& t, bool c) {
            commits.push_back({t, c});
        });
    ASSERT_TRUE(input->handleKeyEvent(AM_KeyCode::Return, 0));
    ASSERT_TRUE(input->isEditing());
    rig.viewMan.type("Lost", true);
    EXPECT_EQ(input->getText(), "Kept");
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_EQ(commits[0].text, "Kept");
    EXPECT_TRUE(commits[0].cancelled);
}

// Four characters of buffer hold three and the terminator.
TEST(ViewTextInput, MaxLengthFourOffersThreeCharacters)
{
    TextInputRig rig;
    AM_View_TextInput* input = rig.make();
    input->setText("abcdef");
    input->setMaxLength(4);
    input->startEditing();
    EXPECT_EQ(rig.viewMan.fieldSize, 4);
    EXPECT_EQ(rig.viewMan.offered, "abc");
    rig.viewMan.type("wxyz", false);
    EXPECT_EQ(input->getText(), "wxy");
}

// A field that cannot open leaves the control showing its text, not editing.
TEST(ViewTextInput, AFieldThatDoesNotOpenEndsNoEdit)
{
    TextInputRig rig;
    AM_View_TextInput* input = rig.make();
    rig.viewMan.opens = false;
    input->setText("Shown");
    input->startEditing();
    EXPECT_FALSE(input->isEditing());
}

TEST(ViewTextInput, PlusAndMinusResizeTheFontOnlyInEditMode)
{
    TextInputRig rig;
    AM_View_TextInput* input = rig.make();
    input->setFontSize(9.0f);
    EXPECT_FALSE(input->handleKeyEvent('+', 0));
    EXPECT_EQ(input->getFontSize(), 9.0f);
    input->setEditMode(true);
    EXPECT_TRUE(input->handleKeyEvent('+', 0));
    EXPECT_EQ(input->getFontSize(), 10.0f);
    input->setFontSize(3.0f);
    EXPECT_TRUE(input->handleKeyEvent('-', 0));
    EXPECT_EQ(input->getFontSize(), 3.0f);
    EXPECT_FALSE(input->isEditing());
}

// A right press the hook takes opens nothing; Backspace goes to its handler; in
// double-click mode the press goes to the delegate and the double click edits.
TEST(ViewTextInput, HooksTakeTheRightPressBackspaceAndTheMouseInDoubleClickMode)
{
    TextInputRig rig;
    AM_View_TextInput* input = rig.make();
    input->setMouseHook(
        [](AM_View_TextInput&, const vec2&, std::uint32_t) {
            return AM_View_TextInput::HookResult{true, true};
        });
    EXPECT_TRUE(input->mouseDown(vec2{1, 1}, AM_Modifier::Secondary));
    EXPECT_FALSE(input->isEditing());
    std::int32_t backspaces = 0;
    EXPECT_FALSE(input->wantsBackspace());
    input->setBackspaceHandler([&](AM_View_TextInput&, std::int32_t key, std::int32_t)
                               { backspaces += key == 8; });
    EXPECT_TRUE(input->wantsBackspace());
    EXPECT_FALSE(input->handleKeyEvent(AM_KeyCode::Backspace, 0));
    EXPECT_EQ(backspaces, 1);

    input->setDoubleClickToEdit(true);
    std::int32_t delegated = 0;
    input->setMouseDelegate(
        {[&](AM_View_TextInput&, const vec2&, std::uint32_t) { return ++delegated > 0; }, {}, {}});
    EXPECT_TRUE(input->mouseDown(vec2{1, 1}, 0));
    EXPECT_EQ(delegated, 1);
    EXPECT_FALSE(input->isEditing());
    input->doubleClick(vec2{1, 1}, 0);
    EXPECT_TRUE(input->isEditing());
}

// Shortened at the left to 90 % of the width; wider bounds or a smaller font fit it again.
TEST(ViewTextInput, TheTextIsCutAtTheLeftAndFittedAgainAfterAChangeOfWidth)
{
    TextInputRig rig;
    AM_View_TextInput* input = rig.make({0, 0, 100, 12});
    TextInputMeasuringContext context;
    input->setText("abcdefghijklmnop");
    input->draw(context);
    EXPECT_EQ(context.drawn.rfind("...", 0), 0u) << context.drawn;
    EXPECT_EQ(context.drawn.back(), 'p');
    input->resizeBy(0, 0, 200, 0, false);
    input->draw(context);
    EXPECT_EQ(context.drawn, "abcdefghijklmnop");
    input->startEditing();
    input->draw(context);
    EXPECT_EQ(context.drawn, "");
}

TEST(ViewTextInput, AnEmptyTextShowsItsReplacementInTheNotSetColour)
{
    TextInputRig rig;
    AM_View_TextInput* input = rig.make({0, 0, 200, 12});
    AM_Colour notSet(&rig.viewMan, "not set", 0x808080ffu);
    input->setColour(&notSet, AM_View_TextInput::kColourTextNotSet);
    input->setProperty("empty string replace", 0, "- author -");
    TextInputMeasuringContext context;
    input->draw(context);
    EXPECT_EQ(context.drawn, "- author -");
    EXPECT_EQ(context.lastColour, 0x808080ffu);
    input->setText("Ada");
    input->draw(context);
    EXPECT_EQ(context.drawn, "Ada");
    EXPECT_NE(context.lastColour, 0x808080ffu);
}

TEST(ViewTextInput, SkinPropertiesInAndOut)
{
    TextInputRig rig;
    AM_View_TextInput* input = rig.make();
    input->setProperty("fitTextToRect", 0, "no");
    EXPECT_FALSE(input->getFitTextToRect());
    input->setProperty("fitTextToRect", 0, "YES");
    EXPECT_TRUE(input->getFitTextToRect());
    input->setProperty("labeltext", 0, "Typed");
    input->setProperty("labelTextAlignment", 0, "2");
    input->setProperty("displayTextSize", 0, "14");
    EXPECT_EQ(input->getText(), "Typed");
    EXPECT_EQ(input->getFontAlignment(), 2);
    EXPECT_EQ(input->getFontSize(), 14.0f);
    const std::string written = writtenText(
        [&](std::FILE* file)
        {
            input->outputControl(file);
            input->outputProperties(file);
        });
    EXPECT_NE(written.find("name='fitTextToRect' id='0' value='yes'"), std::string::npos) << written;
    EXPECT_NE(written.find("name='text truncation' id='0' value='left'"), std::string::npos) << written;
    EXPECT_EQ(written.find("Typed"), std::string::npos) << written;
}
