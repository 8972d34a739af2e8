// The skin text of one control and of control trees: the lines a control writes about
// itself, the PROPERTY lines it takes back, and that the two agree.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/skin/AM_ViewSkinStyleMode.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/ViewInterfaceRig.h"
#include "support/LogCapture.h"
#include "support/WrittenText.h"

namespace
{
// The position in this table is the id in a 'colours' PROPERTY line, so "face" is id 0 and
// "pointer" id 1. The names matter too: "defaultpointer" below is "default" plus the name of slot
// 1.
const AM_Name32 kSwitchColours[] = {AM_Name32("face"), AM_Name32("pointer")};
const std::int32_t kSwitchKinds[] = {kParamKind_Int, kParamKind_Float};
const AM_ViewPortDefinition kSwitchPorts[] = {{0, "Value", 2, kSwitchKinds}};
// The empty name closes the list. The usable indexes are 0 to 2, which is why the "mode" record
// sets its maximum to 2.
const AM_Name32 kModes[] = {AM_Name32("Low"), AM_Name32("Mid"), AM_Name32("High"), AM_Name32("")};

// A control with one property of every kind, a fine and a coarse number, and a second
// record of the name "fine" mirroring it into another field.
class TextSwitch : public AM_ViewControl
{
public:
    // One port, two colour slots and no graphics are declared. The cases below rely on these
    // counts: colour id 2 and graphic id -1 both have to fall outside them.
    TextSwitch(AM_ViewMan* vm, const AM_Rect& r) : AM_ViewControl(vm, r)
    {
        declareResources(0, 1, kSwitchPorts, 0, nullptr, 2, kSwitchColours, 0, nullptr, false);
    }
    // Reached through the record at the end of the class when a CONTROL line names the type
    // "Knob", so the tests build their controls the way a skin does.
    static AM_ViewControl* create(AM_ViewMan* vm, const AM_Rect& r) { return new TextSwitch(vm, r); }
    const AM_ControlTypeEntry* getTypeName() const override { return &record; }
    // Fills the caller's array, which needs room for seven records, and returns that number. Each
    // value pointer leads into this very object, so reading a PROPERTY line changes the fields
    // directly. The order of the records is also the order in which the lines are written.
    std::int32_t describeProperties(AM_View_Property* records) override
    {
        // The record is cleared first, so a name list or maximum has to be set after the call that
        // adds the record, as "mode" does. Without the clearing, "count" could inherit leftovers
        // and be taken for a choice.
        auto add = [&](std::int32_t i, std::int32_t kind, const char* name, void* value, float def, float step) {
            records[i] = {};
            records[i].kind = kind;
            std::strcpy(records[i].name, name);
            records[i].value = value;
            records[i].defaultValue = def;
            records[i].step = step;
        };
        // The step decides the decimals in the text: 0.001 gives five of them, and 0.01 in the
        // next record gives two.
        add(0, AM_View_Property::kFloat, "fine", &fine, 0.0f, 0.001f);
        add(1, AM_View_Property::kFloat, "coarse", &coarse, 1.0f, 0.01f);
        add(2, AM_View_Property::kInteger, "mode", &mode, 1.0f, 0.0f);
        // The name list is what turns an integer into a choice written by name; "count" has none
        // and stays a plain number.
        records[2].nameList = kModes;
        records[2].maximum = 2.0f;
        add(3, AM_View_Property::kInteger, "count", &count, 0.0f, 0.0f);
        add(4, AM_View_Property::kText, "caption", caption, 0.0f, 0.0f);
        add(5, AM_View_Property::kYesNo, "lit", &lit, 1.0f, 0.0f);
        // Repeats the name of record 0 on purpose. Writing gives one line for each record, while
        // reading a single 'fine' line sets both fields.
        add(6, AM_View_Property::kFloat, "fine", &fineMirror, 0.0f, 0.001f);
        return 7;
    }
    // The size of the whole buffer, terminator included, so a text may have at most 31 characters.
    // The record is ignored because "caption" is the one text among them.
    std::size_t textPropertyCapacity(const AM_View_Property&) const override { return sizeof caption; }
    // Joins the names with '|', so a hook that ran twice shows up as "fine|fine" and one that
    // never ran as an empty string.
    void propertyChanged(const char* name) override { changed += std::string(changed.empty() ? "" : "|") + name; }

    // The starting values have to equal the defaults given in describeProperties; otherwise an
    // untouched control would write more than its caption line.
    float fine = 0.0f;
    float coarse = 1.0f;
    std::int32_t mode = 1;
    std::int32_t count = 0;
    char caption[32] = {};
    bool lit = true;
    float fineMirror = 0.0f;
    std::string changed;
    // The type name here is what CONTROL lines and log messages use. Registration and getTypeName
    // both hand out this same object.
    static inline AM_ControlTypeEntry record{"Knob", 40, 40, 0, &TextSwitch::create, nullptr, 0, 0};
};

// A view manager that knows the test's own control type, with the log captured around it. Controls
// are made and changed by feeding it skin text.
struct SkinTextRig
{
    // The class is provided before the view manager registers its types, so that a later CONTROL
    // line can name 'Knob'.
    SkinTextRig()
    {
        AM_View_ControlsRegistrar::provideControlClass(&TextSwitch::record, sizeof(TextSwitch));
        vm.registerControlTypesAndColours();
    }
    // The text may hold several lines at once; the round trip test passes a complete skin in one
    // call.
    void read(const std::string& text)
    {
        vm.parseSetupLine(text.c_str(), static_cast<std::int32_t>(text.size()), true);
    }
    // Gives null both when no object has the name and when the object found is of another type.
    TextSwitch* control(const char* name)
    {
        return dynamic_cast<TextSwitch*>(findGuiObjectByName(vm.getSkinRoot(), name));
    }
    // Goes through the parser rather than the constructor, so the control gets its name, parent
    // and relative bounds the way a skin would set them. A parent other than the root must have
    // been made before.
    TextSwitch& make(const char* name, const char* parent = "root")
    {
        read(std::string("CONTROL type='Knob' name='") + name + "' bounds='1 2 30 40' parent='" + parent +
             "'");
        TextSwitch* c = control(name);
        EXPECT_NE(c, nullptr) << name;
        return *c;
    }

    // Declared ahead of the view manager, so the capture is already there while the manager is
    // built and still there while it is torn down.
    TestLogCapture log;
    AM_ViewMan vm;
};

std::string written(const std::function<void(std::FILE*)>& write) { return writtenText(write); }

std::string propertiesOf(AM_ViewControl& c)
{
    return written([&](std::FILE* f) { c.outputProperties(f); });
}

// The expected text starts with the line break because the writer puts it before a line, not after
// it. Control name and id are fixed, so this fits the described properties of a control called "S"
// and not its colour slots.
std::string line(const char* name, const char* value)
{
    return std::string("\nPROPERTY control='S' name='") + name + "' id='0' value='" + value + "'";
}

struct WriteCase
{
    const char* label;
    std::function<void(TextSwitch&)> change;
    std::string expected;
};

// GoogleTest finds this overload by the argument's namespace and prints the label for a failing
// case instead of raw bytes.
void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.label; }

class PropertyLines : public ::testing::TestWithParam<WriteCase>
{
};

// Each case starts from a new rig, so the change it makes is the one difference from the defaults.
TEST_P(PropertyLines, OnlyValuesOffTheirDefaultAreWrittenAndTextsAlways)
{
    SkinTextRig rig;
    TextSwitch& s = rig.make("S");
    GetParam().change(s);
    EXPECT_EQ(propertiesOf(s), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    ControlSkinText, PropertyLines,
    ::testing::Values(
        WriteCase{"all defaults: the text only", [](TextSwitch&) {}, line("caption", "")},
        WriteCase{"a fine step writes five decimals, a coarse one two, mirrors too",
                  [](TextSwitch& s) {
                      // 0.125 lies exactly halfway between two values of two decimals and comes
                      // out as "0.12". The mirror's line follows the caption because its record is
                      // the last one, although it shares its name with the first.
                      s.fine = 0.25f;
                      s.fineMirror = 0.5f;
                      s.coarse = 0.125f;
                  },
                  line("fine", "0.25000") + line("coarse", "0.12") + line("caption", "") + line("fine", "0.50000")},
        WriteCase{"a choice by its name, a plain integer by its number, an index off the list as a number",
                  [](TextSwitch& s) {
                      s.mode = 2;
                      s.count = -7;
                  },
                  line("mode", "High") + line("count", "-7") + line("caption", "")},
        WriteCase{"a choice index the list lacks", [](TextSwitch& s) { s.mode = 9; },
                  line("mode", "9") + line("caption", "")},
        WriteCase{"yes/no off its yes default, and the text",
                  [](TextSwitch& s) {
                      // "lit" has a default of 1, meaning yes, so false is the value that produces
                      // a line. The caption comes first because its record does.
                      s.lit = false;
                      std::strcpy(s.caption, "Cut off");
                  },
                  line("caption", "Cut off") + line("lit", "NO")}));

// One setProperty call: name, id and value are its arguments, and the check then looks at the
// control and the captured log.
struct SetCase
{
    const char* label;
    const char* name;
    std::int32_t id;
    const char* value;
    std::function<void(SkinTextRig&, TextSwitch&)> check;
};

void PrintTo(const SetCase& c, std::ostream* out) { *out << c.label; }

class SetPropertyLines : public ::testing::TestWithParam<SetCase>
{
};

// Slot 1 is filled beforehand, so that a refused id can be seen to leave it alone and "none" has
// something to empty. Slot 0 stays empty.
TEST_P(SetPropertyLines, EachLineReachesItsSlotOrRecords)
{
    SkinTextRig rig;
    rig.read("COLOUR name='Skin Red' rgba='ff0000ff'");
    TextSwitch& s = rig.make("S");
    s.setProperty("colours", 1, "Skin Red");
    // The preparation may itself have run the hook or logged something. Clearing both records
    // leaves just the effects of the call under test.
    s.changed.clear();
    TestLogCapture::lines().clear();
    s.setProperty(GetParam().name, GetParam().id, GetParam().value);
    GetParam().check(rig, s);
}

INSTANTIATE_TEST_SUITE_P(
    ControlSkinText, SetPropertyLines,
    ::testing::Values(
        SetCase{"a colour id equal to the slot count is out of range", "colours", 2, "Skin Red",
                [](SkinTextRig&, TextSwitch& s) {
                    EXPECT_EQ(TestLogCapture::countContaining("ERROR: control Knob:'S' setProperty "
                                                              "addresses colour with id 2, valid range [0, 2]"),
                              1);
                    EXPECT_EQ(s.getColour(0), nullptr);
                    ASSERT_NE(s.getColour(1), nullptr);
                    EXPECT_STREQ(s.getColour(1)->getName(), "Skin Red");
                    EXPECT_EQ(s.changed, "");
                }},
        SetCase{"a negative graphic id is out of range", "graphics", -1, "none",
                [](SkinTextRig&, TextSwitch&) {
                    EXPECT_EQ(TestLogCapture::countContaining("addresses graphic with id -1, valid range [0, 0]"), 1);
                }},
        SetCase{"none empties a colour slot", "colours", 1, "none",
                [](SkinTextRig&, TextSwitch& s) { EXPECT_EQ(s.getColour(1), nullptr); }},
        SetCase{"both number records of a name take the value, then the hook runs", "fine", 0, "0.75",
                [](SkinTextRig&, TextSwitch& s) {
                    EXPECT_FLOAT_EQ(s.fine, 0.75f);
                    EXPECT_FLOAT_EQ(s.fineMirror, 0.75f);
                    EXPECT_EQ(s.changed, "fine");
                }},
        SetCase{"a number text that does not parse leaves the value", "coarse", 0, "loud",
                [](SkinTextRig&, TextSwitch& s) { EXPECT_FLOAT_EQ(s.coarse, 1.0f); }},
        SetCase{"a plain integer text without digits leaves the value", "count", 0, "many",
                [](SkinTextRig&, TextSwitch& s) {
                    EXPECT_EQ(s.count, 0);
                    EXPECT_EQ(s.changed, "");
                }},
        SetCase{"a negative plain integer", "count", 0, "-12",
                [](SkinTextRig&, TextSwitch& s) { EXPECT_EQ(s.count, -12); }},
        SetCase{"a choice by name, without the hook", "mode", 0, "High",
                [](SkinTextRig&, TextSwitch& s) {
                    EXPECT_EQ(s.mode, 2);
                    EXPECT_EQ(s.changed, "");
                }},
        SetCase{"a choice text that is neither a name nor a number takes the default", "mode", 0, "Ultra",
                [](SkinTextRig&, TextSwitch& s) { EXPECT_EQ(s.mode, 1); }},
        SetCase{"a choice number beyond the maximum takes the default", "mode", 0, "3",
                [](SkinTextRig&, TextSwitch& s) { EXPECT_EQ(s.mode, 1); }},
        SetCase{"yes/no takes \"yes\"", "lit", 0, "yes",
                [](SkinTextRig&, TextSwitch& s) {
                    EXPECT_TRUE(s.lit);
                    EXPECT_EQ(s.changed, "");
                }},
        SetCase{"yes/no in mixed case is no", "lit", 0, "Yes",
                [](SkinTextRig&, TextSwitch& s) { EXPECT_FALSE(s.lit); }},
        SetCase{"a text, then the hook", "caption", 0, "Drive",
                [](SkinTextRig&, TextSwitch& s) {
                    EXPECT_STREQ(s.caption, "Drive");
                    EXPECT_EQ(s.changed, "caption");
                }},
        SetCase{"a name no record has still reaches the hook", "unknown", 0, "1",
                [](SkinTextRig&, TextSwitch& s) { EXPECT_EQ(s.changed, "unknown"); }},
        SetCase{"a prototype name too short to look up", "prototype", 0, "ab",
                [](SkinTextRig&, TextSwitch& s) {
                    EXPECT_EQ(TestLogCapture::countContaining("ERROR: Control 'S' Property 'prototype' has of size 2"),
                              1);
                    EXPECT_EQ(s.getPrototype(), nullptr);
                }},
        SetCase{"a prototype no object is named after leaves it and runs the hook", "prototype", 0, "Nobody",
                [](SkinTextRig&, TextSwitch& s) {
                    EXPECT_EQ(s.getPrototype(), nullptr);
                    EXPECT_EQ(s.changed, "prototype");
                }}));

// The fixed control stands between two ordinary ones, each of the first two with a child. The walk
// therefore has to go down into A, step over B with its child and still arrive at C.
TEST(ControlSkinText, ImmutableControlsAndTheirSubtreesAreLeftOutButNotTheirSiblings)
{
    SkinTextRig rig;
    rig.make("A");
    rig.make("A1", "A");
    TextSwitch& fixed = rig.make("B");
    rig.make("B1", "B");
    rig.make("C");
    fixed.setEditFlags(false, true, false);

    // The output starts at the first child and not at the root; reaching C from there shows that a
    // tree call covers the following siblings as well.
    AM_ViewControl* first = rig.vm.getSkinRoot()->firstChildControl();
    ASSERT_NE(first, nullptr);
    const std::string controls = written([&](std::FILE* f) { first->outputControlTree(f); });
    const std::string properties = written([&](std::FILE* f) { first->outputPropertiesTree(f); });
    for (const char* name : {"A", "A1", "C"})
    {
        // The closing quote keeps "A" from matching "A1". Looking for a PROPERTY line works for
        // each control because the caption is written even when it is empty.
        EXPECT_NE(controls.find(std::string("name='") + name + "'"), std::string::npos) << name;
        EXPECT_NE(properties.find(std::string("control='") + name + "'"), std::string::npos) << name;
    }
    for (const char* name : {"B", "B1"})
    {
        EXPECT_EQ(controls.find(std::string("name='") + name + "'"), std::string::npos) << name;
        EXPECT_EQ(properties.find(std::string("control='") + name + "'"), std::string::npos) << name;
    }
}

// P lies at 1, 2 in the root and S at 1, 2 in P, so the expected 1.00 2.00 is the offset from the
// parent and not the place on screen. The layer mask is written in hexadecimal, and outside style
// mode an empty colour slot gets its line too.
TEST(ControlSkinText, TheControlLineCarriesRelativeBoundsParentLayersAndSlots)
{
    SkinTextRig rig;
    rig.read("COLOUR name='Skin Red' rgba='ff0000ff'");
    rig.make("P");
    TextSwitch& s = rig.make("S", "P");
    s.setLayerMask(0x1au);
    s.setProperty("colours", 1, "Skin Red");
    EXPECT_EQ(written([&](std::FILE* f) { s.outputControl(f); }),
              "\n\nCONTROL type='Knob' name='S' bounds='1.00 2.00 30.00 40.00' parent='P' layerMask='1a'"
              "\nPROPERTY control='S' name='colours' id='0' value='none'"
              "\nPROPERTY control='S' name='colours' id='1' value='Skin Red'");

    // A style file writes an empty slot only where a "default" colour would refill it,
    // and leaves the properties to its own lines.
    rig.read("COLOUR name='defaultpointer' rgba='00ff00ff'");
    s.setProperty("colours", 1, "none");
    // Style mode lasts until this object goes out of scope at the end of the test, so it also
    // covers the last check, where even the caption is left out. Slot 0 gets no line because there
    // is no colour named "defaultface".
    AM_ViewSkinStyleMode::Scope style;
    EXPECT_EQ(written([&](std::FILE* f) { s.outputControl(f); }),
              "\n\nCONTROL type='Knob' name='S' bounds='1.00 2.00 30.00 40.00' parent='P' layerMask='1a'"
              "\nPROPERTY control='S' name='colours' id='1' value='none'");
    EXPECT_EQ(propertiesOf(s), "");
}

TEST(ControlSkinText, AParameterLineNamesTheSkinsParameterAndReconnectsTheSamePort)
{
    EditorOverEngine editor;
    // Lives on the stack and is declared after the editor, so it is destroyed while the view
    // manager it belongs to still exists.
    TextSwitch s(&editor.viewMan, {0, 0, 10, 10});
    s.setName("S");
    const AM_ParamInfo* level = editor.parameter("VCC", "Mode");
    ASSERT_NE(level, nullptr);
    s.connectParameter("Value", "VCC", "Mode", nullptr);
    ASSERT_EQ(s.getParamInfo(0), level);
    // Keeps the text from the first PARAMETER line to the end. With no such line find returns
    // npos, and the minimum turns that into the text's length, so substr gives an empty string
    // instead of throwing.
    const auto parameterLines = [&] {
        const std::string text = written([&](std::FILE* f) { s.outputControl(f); });
        return text.substr(std::min(text.find("\nPARAMETER"), text.size()));
    };
    EXPECT_EQ(parameterLines(), "\nPARAMETER control='S' port='Value' module='VCC' parameter='Mode'");

    // A port shifted onto a copy of its parameter still names the one the skin connects.
    const AM_ParamInfo* before = editor.viewInterface.getParamInfo(level->ParamID - 1, false);
    ASSERT_NE(before, nullptr);
    s.getPort(0)->parameterOffset = 1;
    const std::string shifted = parameterLines();
    EXPECT_NE(shifted.find(std::string("parameter='") + before->shortName + "'"), std::string::npos) << shifted;
    // Back to no offset, so the checks that follow see the port on the original parameter.
    s.getPort(0)->parameterOffset = 0;

    // A module or parameter no engine has leaves the port as it was.
    s.connectParameter("Value", "VCC", "NoSuchParameter", nullptr);
    // Here the parameter exists but the control has no port called "Other".
    s.connectParameter("Other", "VCC", "Mode", nullptr);
    EXPECT_EQ(s.getParamInfo(0), level);
    // A null parameter disconnects the port, and a port without a parameter writes no line.
    s.connectParameterPort(0, nullptr);
    EXPECT_EQ(parameterLines(), "");
}

// Writes two nested controls, reads the text into a second view manager and compares single fields
// first, then the complete text written again.
TEST(ControlSkinText, WrittenTextReadBackGivesTheSameControls)
{
    std::string text;
    {
        SkinTextRig rig;
        rig.read("COLOUR name='Skin Red' rgba='ff0000ff'");
        TextSwitch& p = rig.make("P");
        TextSwitch& s = rig.make("S", "P");
        s.setLayerMask(0x3u);
        s.setProperty("colours", 0, "Skin Red");
        // Both fields named "fine" get the same value. Each of the two lines written sets both
        // fields on reading, so with different values the later line would win and the texts would
        // no longer match. The numbers chosen survive rounding: 0.125 fits five decimals and 2.5
        // fits two.
        s.fine = 0.125f;
        s.fineMirror = 0.125f;
        s.coarse = 2.5f;
        s.mode = 0;
        s.count = 12;
        s.lit = false;
        std::strcpy(s.caption, "Tone");
        std::strcpy(p.caption, "Frame");
        AM_ViewControl* first = rig.vm.getSkinRoot()->firstChildControl();
        text = written([&](std::FILE* f) {
            // The order matters: the colour has to exist before a slot line names it, and the
            // controls before the PROPERTY lines that address them. The colour line is added by
            // hand because the tree calls don't write it.
            std::fputs("COLOUR name='Skin Red' rgba='ff0000ff'", f);
            first->outputControlTree(f);
            first->outputPropertiesTree(f);
        });
    }
    SkinTextRig again;
    again.read(text);
    TextSwitch* s = again.control("S");
    ASSERT_NE(s, nullptr) << text;
    EXPECT_EQ(s->parentControl(), again.control("P"));
    EXPECT_EQ(s->getLayerMask(), 0x3u);
    EXPECT_FLOAT_EQ(s->getRelativeX(), 1.0f);
    EXPECT_FLOAT_EQ(s->getBounds().height, 40.0f);
    ASSERT_NE(s->getColour(0), nullptr);
    EXPECT_STREQ(s->getColour(0)->getName(), "Skin Red");
    EXPECT_EQ(s->getColour(1), nullptr);
    EXPECT_FLOAT_EQ(s->fine, 0.125f);
    EXPECT_FLOAT_EQ(s->coarse, 2.5f);
    EXPECT_EQ(s->mode, 0);
    EXPECT_EQ(s->count, 12);
    EXPECT_FALSE(s->lit);
    EXPECT_STREQ(s->caption, "Tone");
    EXPECT_STREQ(again.control("P")->caption, "Frame");

    AM_ViewControl* first = again.vm.getSkinRoot()->firstChildControl();
    // Comparing the complete text also catches differences in fields that have no check of their
    // own above.
    EXPECT_EQ(written([&](std::FILE* f) {
                  std::fputs("COLOUR name='Skin Red' rgba='ff0000ff'", f);
                  first->outputControlTree(f);
                  first->outputPropertiesTree(f);
              }),
              text);
}
} // namespace
