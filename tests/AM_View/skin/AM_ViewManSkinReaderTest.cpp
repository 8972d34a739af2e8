// Skin script text read into a control tree: the statements, the lookups that resolve
// names, placeholders and nested scripts.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "platform/AM_Cursor.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace
{
// The tables sit at namespace scope because declareResources is handed plain pointers to them. The
// port names "Value" and "Follow" are the words that LISTENER lines in the scripts below use as
// extport and port.
const AM_ViewPortDefinition kKnobPorts[] = {{0, "Value", 0, nullptr}};
const AM_ViewPortDefinition kKnobListeners[] = {{0, "Follow", 0, nullptr}};
// The position in this array is the id a script uses: a PROPERTY line with name='colours' and
// id='0' sets "face", id='1' sets "pointer".
const AM_Name32 kKnobColours[] = {AM_Name32("face"), AM_Name32("pointer")};

// A knob with a text and a number property, a port and a listener port.
class ReaderKnob : public AM_ViewControl
{
public:
    ReaderKnob(AM_ViewMan* vm, const AM_Rect& r) : AM_ViewControl(vm, r)
    {
        // The counts 1, 1 and 2 must equal the lengths of the three arrays beside them. Adding a
        // port or colour to a table means raising its count here as well.
        declareResources(0, 1, kKnobPorts, 1, kKnobListeners, 2, kKnobColours, 0, nullptr, false);
    }
    // Matches the function pointer in record, which is how a knob gets made from a type name in a
    // script. The new object is handed over as a raw pointer and not kept here.
    static AM_ViewControl* create(AM_ViewMan* vm, const AM_Rect& r) { return new ReaderKnob(vm, r); }
    const AM_ControlTypeEntry* getTypeName() const override { return &record; }
    // Fills two records and returns that number, so the caller must supply room for at least two.
    // The value pointers refer to the live members, so a write through them changes this knob at
    // once, and the checks can read caption and level directly. Scripts reach "level" with id='0'
    // although it is the second record, so the name has to pick the record and not the id.
    std::int32_t describeProperties(AM_View_Property* records) override
    {
        // Clearing the record first gives the fields not set below a defined value, whatever the
        // caller's array held before.
        records[0] = {};
        records[0].kind = AM_View_Property::kText;
        std::strcpy(records[0].name, "caption");
        records[0].value = caption;
        records[1] = {};
        records[1].kind = AM_View_Property::kFloat;
        std::strcpy(records[1].name, "level");
        records[1].value = &level;
        return 2;
    }
    // There is one text property, so the argument need not be looked at. sizeof yields 64 because
    // caption is an array: 63 characters and the terminator. If caption became a pointer, this
    // would report the size of the pointer instead.
    std::size_t textPropertyCapacity(const AM_View_Property&) const override { return sizeof caption; }
    // Keeps the tokens of a dot line for the test to read, then hands the message to the base
    // class whatever its kind, so the knob otherwise behaves like a normal control.
    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument, void* data) override
    {
        if (message == kMsg_DotLine)
        {
            // For this message, and not for others, data is an array of C strings and argument is
            // its length, so the cast must stay inside the check.
            auto** tokens = static_cast<char**>(data);
            // Clearing first means dotLine holds the last dot line received, not a collection. The
            // separator goes before each token except the first: the tokens .tune, value and 3
            // give ".tune|value|3".
            dotLine.clear();
            for (std::int32_t i = 0; i < argument; ++i)
                dotLine += std::string(i ? "|" : "") + tokens[i];
        }
        return AM_ViewControl::receiveMessage(sender, message, argument, data);
    }

    char caption[64] = {};
    float level = 0.0f;
    std::string dotLine;
    // Defined inline inside the class, so it needs no separate definition. "Knob" is the word
    // scripts write as type, and 48 by 48 is the size a control gets when its line has no bounds.
    static inline AM_ControlTypeEntry record{"Knob", 48, 48, 0, &ReaderKnob::create, nullptr, 0, 0};
};

// A view manager with the knob and pane types registered, and the log captured around it. A test
// reads script text into it and then looks up what came of it by name.
struct SkinRig
{
    SkinRig()
    {
        // Both classes are provided before registerControlTypesAndColours runs. The size passed
        // must belong to the same class as the record, since nothing in the call ties the two
        // together.
        AM_View_ControlsRegistrar::provideControlClass(&ReaderKnob::record, sizeof(ReaderKnob));
        AM_View_ControlsRegistrar::provideControlClass(&AM_View_Pane::typeRecord, sizeof(AM_View_Pane));
        vm.registerControlTypesAndColours();
        // Preferences live in the product's shared view; this product writes no file.
        AM_ProcessDescription d{};
        // Bounding the copy by the size of the field cuts an overlong name and still terminates
        // it.
        std::snprintf(d.pluginName, sizeof d.pluginName, "%s", "Skin Reader Test");
        vm.setPluginDescription(d);
    }
    // The length leaves out the terminator and is narrowed to 32 bits. The longest text in these
    // tests is nearly 50 MB, which fits well.
    void read(const std::string& text, bool editable = true)
    {
        vm.parseSetupLine(text.c_str(), static_cast<std::int32_t>(text.size()), editable);
    }
    // Yields null both when the name is unknown and when the object found is no control, because
    // dynamic_cast passes null through. Tests use this null to show that a statement made nothing.
    AM_ViewControl* control(const char* name)
    {
        return dynamic_cast<AM_ViewControl*>(findGuiObjectByName(vm.getSkinRoot(), name));
    }
    // Also null for a control of another type, such as a pane.
    ReaderKnob* knob(const char* name) { return dynamic_cast<ReaderKnob*>(control(name)); }
    // Walks the chain of colours from its first entry and counts matches. A plain findColour could
    // not tell one colour from two with the same name, which is what the redefinition case needs
    // to know.
    std::int32_t countColoursNamed(const char* name)
    {
        std::int32_t n = 0;
        for (AM_Colour* c = vm.findColour(nullptr); c; c = dynamic_cast<AM_Colour*>(c->getNext()))
            n += std::strcmp(c->getName(), name) == 0;
        return n;
    }

    // Declared before vm on purpose: members are built in order and destroyed in reverse, so the
    // capture is there before the view manager is made and is still there while it is torn down.
    TestLogCapture log;
    AM_ViewMan vm;
};

// One row of the table: the script is read into a fresh rig, then check is run on that rig. The
// label describes the row in test output.
struct LineCase
{
    const char* label;
    const char* script;
    std::function<void(SkinRig&)> check;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of LineCase. Without it a failing row would be shown as raw bytes instead of its label.
void PrintTo(const LineCase& c, std::ostream* out) { *out << c.label; }

class SkinLines : public ::testing::TestWithParam<LineCase>
{
};

// Each row gets its own rig, so a control or colour made by one script cannot satisfy the check of
// another. A failed ASSERT inside check leaves just that lambda, so the call to it stays the last
// statement here.
TEST_P(SkinLines, ReadAsTheStatementSays)
{
    SkinRig rig;
    rig.read(GetParam().script);
    GetParam().check(rig);
}

// Neighbouring string literals join into one script, so the "\n" at the end of a statement is what
// separates it from the next. The lambdas return nothing because the ASSERT macros need a void
// function.
const LineCase kLineCases[] = {
    {"a control without bounds and parent lands under the root at its default size",
     "CONTROL type='Knob' name='Lone'",
     [](SkinRig& r)
     {
         AM_ViewControl* k = r.control("Lone");
         ASSERT_NE(k, nullptr);
         EXPECT_EQ(k->parentControl(), r.vm.getSkinRoot());
         EXPECT_EQ(k->getBounds().x, 0.0f);
         // The size comes from the 48 by 48 in ReaderKnob::record.
         EXPECT_EQ(k->getBounds().width, 48.0f);
         EXPECT_EQ(k->getBounds().height, 48.0f);
         // Falling back to the root is not silent: the missing parent is logged once, and the
         // control is still made.
         EXPECT_EQ(TestLogCapture::countContaining("CONSISTENCY ERROR: Control Lone wants parent"), 1);
     }},
    {"bounds count from the parent, and a container becomes the current parent",
     "CONTROL type='Pane' name='P' bounds='10 20 300 200' parent='root'\n"
     "CONTROL type='Knob' name='K' bounds='5 6 30 40' parent='P'\n"
     "CONTROL type='Knob' name='L' bounds='1 1 10 10' parent='P' layerMask='3'",
     [](SkinRig& r)
     {
         AM_ViewControl* k = r.control("K");
         ASSERT_NE(k, nullptr);
         EXPECT_EQ(k->parentControl(), r.control("P"));
         // The script gives 5 6 inside a pane at 10 20, and getBounds reports the sum: 10 + 5 = 15
         // across and 20 + 6 = 26 down.
         EXPECT_EQ(k->getBounds().x, 15.0f);
         EXPECT_EQ(k->getBounds().y, 26.0f);
         // Without a layerMask the control is in all 32 layers. The '3' given to L sets the two
         // lowest bits.
         EXPECT_EQ(k->getLayerMask(), 0xFFFFFFFFu);
         EXPECT_EQ(r.control("L")->getLayerMask(), 3u);
         EXPECT_EQ(TestLogCapture::countContaining("CONSISTENCY ERROR"), 0);
     }},
    {"quoted values keep their blanks and '=' inside quotes becomes a blank",
     "CONTROL type='Knob' name='Big Knob' parent='root'\n"
     "PROPERTY control='Big Knob' name='caption' id='0' value='a=b  c'",
     [](SkinRig& r)
     {
         ReaderKnob* k = r.knob("Big Knob");
         ASSERT_NE(k, nullptr);
         // The single '=' turns into one blank while the two blanks before c both survive, so
         // blanks inside quotes are neither trimmed nor merged.
         EXPECT_STREQ(k->caption, "a b  c");
     }},
    {"comments end a statement, block comments span lines",
     "CONTROL type='Knob' name='C1' parent='root' // level='ignored'\n"
     "/* CONTROL type='Knob' name='Hidden'\n parent='root' */ CONTROL type='Knob' name='C2' parent='root'\n"
     "PROPERTY control='C1' name='level' value='0.25' // value='0.75'",
     [](SkinRig& r)
     {
         // Hidden sits in a block comment that runs over a line end. C2 starts on the very line
         // where that comment closes, so the rest of the line must still be read.
         EXPECT_EQ(r.control("Hidden"), nullptr);
         ASSERT_NE(r.control("C2"), nullptr);
         // The 0.75 stands behind the // on the same line and must not replace the 0.25 before it.
         EXPECT_FLOAT_EQ(r.knob("C1")->level, 0.25f);
     }},
    {"colour slots take named colours; 'none' and unknown names empty them, a bad id is logged",
     "COLOUR name='Skin Red' rgba='ff0000ff'\n"
     "CONTROL type='Knob' name='K' parent='root'\n"
     "PROPERTY control='K' name='colours' id='0' value='Skin Red'\n"
     "PROPERTY control='K' name='colours' id='1' value='No Such Colour'\n"
     "PROPERTY control='K' name='colours' id='7' value='Skin Red'",
     [](SkinRig& r)
     {
         AM_ViewControl* k = r.control("K");
         ASSERT_NE(k->getColour(0), nullptr);
         EXPECT_STREQ(k->getColour(0)->getName(), "Skin Red");
         // An unknown colour name leaves the slot null instead of falling back to another colour.
         EXPECT_EQ(k->getColour(1), nullptr);
         EXPECT_EQ(TestLogCapture::countContaining("setProperty addresses colour with id 7, valid range [0, 2]"), 1);
     }},
    {"COLOUR with rgba 0 or without rgba does nothing; a known name changes in place",
     "COLOUR name='Zero' rgba='0'\nCOLOUR name='Bare'\n"
     "COLOUR name='Mine' rgba='11223344'\nCOLOUR name='Other' rgba='ffffffff'\n"
     "COLOUR name='Mine' rgba='aabbccdd' location='0.5' rotation='90'",
     [](SkinRig& r)
     {
         EXPECT_EQ(r.countColoursNamed("Zero"), 0);
         EXPECT_EQ(r.countColoursNamed("Bare"), 0);
         // Mine is written twice with Other made in between. One match in the chain means the
         // second line changed the existing colour, and its new rgba, location and rotation are
         // checked on that same object.
         EXPECT_EQ(r.countColoursNamed("Mine"), 1);
         AM_Colour* mine = r.vm.findColour("Mine");
         EXPECT_EQ(mine->getHexText(), "AABBCCDD");
         EXPECT_FLOAT_EQ(mine->getLocation(), 0.5f);
         EXPECT_EQ(mine->getRotation(), 90);
         EXPECT_EQ(mine->getNext(), r.vm.findColour("Other")) << "kept its place in the chain";
     }},
    {"COL_ELEMENT needs its gradient and adds an element to it",
     "COLOUR name='Sky' rgba='0000ffff'\n"
     "COL_ELEMENT name='Sky Top' parent='Sky' rgba='ffffffff' location='1'\n"
     "COL_ELEMENT name='Orphan' parent='Nowhere' rgba='ffffffff'",
     [](SkinRig& r)
     {
         AM_Colour* sky = r.vm.findColour("Sky");
         ASSERT_TRUE(sky->isGradient());
         // One COL_ELEMENT line leads to two elements: the added one is at index 1, so index 0 is
         // already taken when it arrives.
         ASSERT_EQ(sky->getNumElements(), 2);
         EXPECT_STREQ(sky->getElement(1)->getName(), "Sky Top");
         EXPECT_FLOAT_EQ(sky->getElement(1)->getLocation(), 1.0f);
         EXPECT_EQ(r.countColoursNamed("Orphan"), 0);
     }},
    {"styles: the id picks the style when its name matches, else the name; an unknown style does nothing",
     "ADD_STYLE of='Warm'\nS_PROPERTY style='Warm' name='level' id='0' value='0.5'\n"
     "ADD_STYLE of='Cold'\nS_PROPERTY style='Cold' name='level' id='0' value='-0.5'\n"
     "S_PROPERTY style='Warm' name='caption' id='0' value='warm one'\n"
     "CONTROL type='Knob' name='A' parent='root'\nCONTROL type='Knob' name='B' parent='root'\n"
     "CONTROL type='Knob' name='C' parent='root'\n"
     "STYLE control='A' style='Warm' id='9'\nSTYLE control='B' style='Cold' id='1'\n"
     "STYLE control='C' style='Missing' id='0'",
     [](SkinRig& r)
     {
         // Warm is style 0 and Cold is style 1. A asks for Warm with id 9, which fits no style, so
         // the name decides. B's id 1 and its name agree. C's id 0 exists but is called Warm, not
         // Missing, and no style has that name, so its level stays at 0.
         EXPECT_FLOAT_EQ(r.knob("A")->level, 0.5f);
         // The caption was added to Warm after Cold had been declared, so S_PROPERTY goes by the
         // style it names and not by the latest one.
         EXPECT_STREQ(r.knob("A")->caption, "warm one");
         EXPECT_FLOAT_EQ(r.knob("B")->level, -0.5f);
         EXPECT_FLOAT_EQ(r.knob("C")->level, 0.0f);
     }},
    {"DEFAULT names what it lacks; complete ones are stored",
     "DEFAULT type='Knob' property='level' id='0'\nDEFAULT property='level' value='1'\n"
     "DEFAULT type='Knob' property='level' id='0' value='0.75'",
     [](SkinRig& r)
     {
         // Each of the first two lines lacks one attribute and logs which one; the third has type,
         // property and value and is the one stored.
         EXPECT_EQ(TestLogCapture::countEqual("value NULL"), 1);
         EXPECT_EQ(TestLogCapture::countEqual("type NULL"), 1);
         EXPECT_EQ(r.vm.getPreference("Knob", "level", 0).value_or(""), "0.75");
     }},
    {"V_PROPERTY sets the object counter and stores preferences split at unescaped colons",
     "V_PROPERTY name='ObjectInstance' id='0' value='4711'\n"
     "V_PROPERTY name='Preference' id='0' value='All:Path:C\\:/x'\n"
     "V_PROPERTY name='Preference' id='0' value='only:two'",
     [](SkinRig& r)
     {
         EXPECT_EQ(r.vm.getObjectCounter(), 4711);
         // The script holds one backslash, doubled here for C++. Splitting All:Path:C\:/x at its
         // two bare colons gives three parts, and the escaped colon stays in the third together
         // with its backslash.
         EXPECT_EQ(r.vm.getPreference("All", "Path", 0).value_or(""), "C\\:/x");
         // This value splits into two parts where three are needed, so it is reported and not
         // stored.
         EXPECT_EQ(TestLogCapture::countContaining("strange number of strings for prefs property 'only:two'"), 1);
     }},
    {"GRAPHIC makes shapes and stacks, leaves bitmaps for later and skips unknown types",
     "GRAPHIC name='Dial' path='2' type='stack'\nGRAPHIC name='Photo' path='1' type='png'\n"
     "GRAPHIC name='Odd' type='no such shape'",
     [](SkinRig& r)
     {
         AM_Graphic* dial = r.vm.findGraphic("Dial");
         ASSERT_NE(dial, nullptr);
         EXPECT_EQ(dial->getPath(), 2);
         EXPECT_TRUE(dial->isEditable());
         EXPECT_EQ(r.vm.loadGraphic("Photo", 0), nullptr);
         EXPECT_EQ(r.vm.loadGraphic("Odd", 0), nullptr);
     }},
    {"LISTENER links a listener port to another control's port",
     "CONTROL type='Knob' name='Src' parent='root'\nCONTROL type='Knob' name='Dst' parent='root'\n"
     "LISTENER control='Dst' port='Follow' listento='Src' extport='Value'\n"
     "LISTENER control='Dst' port='Nope' listento='Src' extport='Value'",
     [](SkinRig& r)
     {
         // Compares addresses: Dst's listener port must hold the very port object that Src owns.
         EXPECT_EQ(r.control("Dst")->getListenerPort(0), r.control("Src")->getPort(0));
         // The second LISTENER line names a port the knob does not have. A count of 1 shows that
         // it did not register with Src.
         EXPECT_EQ(r.control("Src")->getPort(0)->watchers, 1);
     }},
    {"a dot line goes to every object with its token count",
     "CONTROL type='Knob' name='Ear' parent='root'\n.tune value='3' mode='x y'",
     [](SkinRig& r) { EXPECT_EQ(r.knob("Ear")->dotLine, ".tune|value|3|mode|x y"); }},
    {"lower-case, unknown and high-byte keywords are skipped silently",
     "control type='Knob' name='Lower'\nWIDGET type='Knob' name='W'\n\xc3\x84X type='Knob'\n"
     "CONTROL type='Knob' name='Kept' parent='root'",
     [](SkinRig& r)
     {
         // Keywords are matched by case, so "control" is no CONTROL. The third line begins with
         // two bytes above 0x7F, which are negative where char is signed, and Kept after it shows
         // that reading carries on.
         EXPECT_EQ(r.control("Lower"), nullptr);
         EXPECT_EQ(r.control("W"), nullptr);
         EXPECT_NE(r.control("Kept"), nullptr);
     }},
};

// Rows are numbered in the test names, so inserting one in the middle of the table shifts the
// numbers of those after it. Adding at the end keeps them.
INSTANTIATE_TEST_SUITE_P(Statements, SkinLines, ::testing::ValuesIn(kLineCases));

// The editable argument of a read reaches controls, colours and graphics alike.
TEST(SkinReader, ObjectsOfAScriptThatIsNotEditableAreImmutable)
{
    SkinRig rig;
    rig.read("CONTROL type='Knob' name='Fixed' parent='root'\nCOLOUR name='Fixed Colour' rgba='123456ff'\n"
             "GRAPHIC name='Fixed Dial' type='stack'",
             false);
    AM_ViewControl* k = rig.control("Fixed");
    EXPECT_FALSE(k->isEditMode());
    EXPECT_FALSE(k->isEditable());
    EXPECT_FALSE(k->isPersistent());
    EXPECT_FALSE(rig.vm.findColour("Fixed Colour")->isPersistent());
    EXPECT_FALSE(rig.vm.findGraphic("Fixed Dial")->isEditable());

    // The same rig reads again with the flag set, which shows that it belongs to the single read
    // and does not stick to the view manager.
    rig.read("CONTROL type='Knob' name='Mine' parent='root'", true);
    EXPECT_TRUE(rig.control("Mine")->isEditMode());
    EXPECT_TRUE(rig.control("Mine")->isPersistent());
}

TEST(SkinReader, PropertyLinesFindControlsAwayFromTheCurrentOne)
{
    SkinRig rig;
    // When the line for Deep comes, the current parent is P2, but Deep sits under P1, so the
    // search has to go beyond the current parent. Ghost matches nothing, and its value 3 must turn
    // up in neither knob.
    rig.read("CONTROL type='Pane' name='P1' parent='root'\nCONTROL type='Knob' name='Deep' parent='P1'\n"
             "CONTROL type='Pane' name='P2' parent='root'\nCONTROL type='Knob' name='Other' parent='P2'\n"
             "PROPERTY control='Deep' name='level' value='1'\nPROPERTY control='Other' name='level' value='2'\n"
             "PROPERTY control='Ghost' name='level' value='3'\n"
             "CONTROL type='Knob' name='Next' parent='P2'");
    EXPECT_FLOAT_EQ(rig.knob("Deep")->level, 1.0f);
    EXPECT_FLOAT_EQ(rig.knob("Other")->level, 2.0f);
    // The lookup of "Other" made P2 the current parent, so the last control finds it.
    EXPECT_EQ(rig.control("Next")->parentControl(), rig.control("P2"));
}

// --- loading files and texts ----------------------------------------------------------

struct ScriptFiles
{
    TempFolder folder;
    // Binary mode writes line ends as given. An empty text still creates the file, which the test
    // for empty scripts relies on, and leaving the function closes it before anything reads it.
    void write(const std::string& name, const std::string& text)
    {
        std::ofstream out(folder.file(name), std::ios::binary);
        out << text;
    }
    // Widens byte by byte, which is right for plain ASCII paths. An empty name gives the folder
    // itself, used both for setPath and as a path that is no file.
    std::wstring wide(const std::string& name)
    {
        const std::string p = folder.file(name);
        return std::wstring(p.begin(), p.end());
    }
};

TEST(SkinLoading, PlaceholderTextIsReplacedOnceFromLeftToRight)
{
    struct Case
    {
        const char* parentName;
        const char* text;
        bool read;
    };
    // In the first row the text becomes name='Pads Knob' with parent='Pads'. The last row has a
    // parent but no placeholder to put it in, so nothing may be read.
    const Case cases[] = {
        {"Pads", "CONTROL type='Knob' name='*placeholder* Knob' parent='*placeholder*'", true},
        // The parent's own name holds the placeholder: replacing until none is left would
        // never end.
        {"a*placeholder*b", "CONTROL type='Knob' name='Inner' parent='*placeholder*'", true},
        {"Pads", "CONTROL type='Knob' name='Inner' parent='Pads'", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.parentName);
        SkinRig rig;
        // A plain read leaves *placeholder* in a name as it stands. The replacing belongs to
        // loadSetupText, so the second row can have such a parent.
        rig.read(std::string("CONTROL type='Pane' name='") + c.parentName + "' parent='root'");
        AM_ViewControl* parent = rig.control(c.parentName);
        ASSERT_NE(parent, nullptr);
        rig.vm.loadSetupText(c.text, true, parent);
        AM_ViewControl* child = parent->firstChildControl();
        if (!c.read)
        {
            EXPECT_EQ(child, nullptr);
            EXPECT_EQ(TestLogCapture::countContaining("'*placeholder*' not found but parent set in loadSetup!"), 1);
            // No child exists in this row, so the checks below do not apply.
            continue;
        }
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->nextControl(), nullptr);
        // A name filled in wrongly would leave the child without its parent, and that would be
        // logged.
        EXPECT_EQ(TestLogCapture::countContaining("CONSISTENCY ERROR"), 0);
    }
}

TEST(SkinLoading, SavedPaneFileReadsBelowAnyParent)
{
    ScriptFiles files;
    files.write("SkinPads.txt", "CONTROL type='Knob' name='Pad 1' bounds='2 3 10 10' parent='*placeholder*'\n");
    SkinRig rig;
    rig.read("CONTROL type='Pane' name='Host' bounds='100 100 50 50' parent='root'");
    // Host's name takes the place of the placeholder, so Pad 1 lands in it and its x becomes 100 +
    // 2 = 102.
    rig.vm.loadSetup(files.wide("SkinPads.txt"), 1, rig.control("Host"));
    AM_ViewControl* pad = rig.control("Pad 1");
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->parentControl(), rig.control("Host"));
    EXPECT_EQ(pad->getBounds().x, 102.0f);
    EXPECT_TRUE(rig.vm.getCurrentSetupPath().empty()) << "a placeholder load is not the skin's own path";
}

TEST(SkinLoading, IncludedScriptsAreReadAndSelfInclusionIsRefused)
{
    ScriptFiles files;
    // Main includes Part, and Part includes Main while Main is still being read, so the loop
    // closes through a second file and not within one.
    files.write("Main.txt", "CONTROL type='Knob' name='Before' parent='root'\nINCLUDE filename='Part.txt'\n"
                            "CONTROL type='Knob' name='After' parent='root'\n");
    files.write("Part.txt", "CONTROL type='Knob' name='Included' parent='root'\nINCLUDE filename='Main.txt'\n");
    SkinRig rig;
    // INCLUDE gives a bare file name, so the folder has to be set as path 3 before the load.
    rig.vm.setPath(3, files.wide(""));
    rig.vm.loadSetup(files.wide("Main.txt"), 1, nullptr);
    for (const char* name : {"Before", "Included", "After"})
        EXPECT_NE(rig.control(name), nullptr) << name;
    EXPECT_EQ(TestLogCapture::countContaining("is already being read; the nested load is refused"), 1);
    // Looking up the name would find one control even if Part had been read twice, so the children
    // of the root are counted.
    std::int32_t included = 0;
    for (AM_ViewControl* c = rig.vm.getSkinRoot()->firstChildControl(); c; c = c->nextControl())
        included += std::strcmp(c->getName(), "Included") == 0;
    EXPECT_EQ(included, 1);
}

TEST(SkinLoading, NestingStopsAtAFixedDepth)
{
    ScriptFiles files;
    // Four files more than the limit, so that the nesting limit stops the chain and not a missing
    // file.
    const std::int32_t chain = AM_ViewMan::kMaxScriptNesting + 4;
    for (std::int32_t i = 0; i < chain; ++i)
        files.write("S" + std::to_string(i) + ".txt", "CONTROL type='Knob' name='K" + std::to_string(i) +
                                                          "' parent='root'\nINCLUDE filename='S" +
                                                          std::to_string(i + 1) + ".txt'\n");
    SkinRig rig;
    rig.vm.setPath(3, files.wide(""));
    rig.vm.loadSetup(files.wide("S0.txt"), 1, nullptr);
    // S0 is the first level, so with a limit of 16 the files S0 to S15 are read. K15 is the last
    // control made and K16 the first one left out.
    const std::string last = "K" + std::to_string(AM_ViewMan::kMaxScriptNesting - 1);
    const std::string first = "K" + std::to_string(AM_ViewMan::kMaxScriptNesting);
    EXPECT_NE(rig.control(last.c_str()), nullptr);
    EXPECT_EQ(rig.control(first.c_str()), nullptr);
    // The 16 is written out in this text, so a change of kMaxScriptNesting has to be made here
    // too.
    EXPECT_EQ(TestLogCapture::countContaining("scripts nest deeper than 16"), 1);
}

TEST(SkinLoading, MissingOrEmptyScriptsShowTheInstallationError)
{
    ScriptFiles files;
    files.write("Empty.txt", "");
    SkinRig rig;
    rig.vm.loadSetup(files.wide("Missing.txt"), 1, nullptr);
    rig.vm.loadSetup(files.wide("Empty.txt"), 1, nullptr);
    rig.vm.loadSetup(files.wide(""), 1, nullptr); // a folder where the file should be
    // The count runs over all three loads above: a missing file, an empty one and a folder. The
    // two calls below are checked by messages of their own.
    EXPECT_EQ(TestLogCapture::countContaining("ALERT Installation Issue: No GUI resources"), 3);
    rig.vm.loadSetup(L"", -1, nullptr);
    EXPECT_EQ(TestLogCapture::countContaining("ERROR(AM_ViewMan::loadSetup): view setup path invalid."), 1);
    rig.vm.injectSetup(true, nullptr);
    EXPECT_EQ(TestLogCapture::countContaining("ERROR(AM_ViewMan::injectSetup): could not load inject file."), 1);
}

TEST(SkinLoading, ThemesDeclaredByAlternativeLoadThroughTheScriptsFolder)
{
    ScriptFiles files;
    files.write("Dark.txt", "CONTROL type='Knob' name='Dark Knob' parent='root'\n");
    SkinRig rig;
    rig.vm.setPath(3, files.wide(""));
    // ALTERNATIVE has to come first, as it ties the name Dark to its file. THEME then loads that
    // file in the middle of this read, and the undeclared theme costs one log line.
    rig.read("ALTERNATIVE filename='Dark.txt' name='Dark'\nTHEME name='Dark'\nTHEME name='Unknown'");
    ASSERT_NE(rig.vm.findTheme("Dark"), nullptr);
    EXPECT_EQ(rig.vm.findTheme("Dark")->index, 0);
    EXPECT_NE(rig.control("Dark Knob"), nullptr);
    EXPECT_EQ(TestLogCapture::countEqual("Script doesn't exist, can't load Theme"), 1);
}

TEST(SkinLoading, ClearSetupLeavesAFreshEmptyRoot)
{
    SkinRig rig;
    rig.read("CONTROL type='Knob' name='Gone' parent='root'");
    AM_ViewControl* before = rig.vm.getSkinRoot();
    ASSERT_NE(rig.control("Gone"), nullptr);
    rig.vm.clearSetup();
    ASSERT_NE(rig.vm.getSkinRoot(), nullptr);
    EXPECT_EQ(rig.vm.getSkinRoot()->firstChildControl(), nullptr);
    EXPECT_EQ(rig.control("Gone"), nullptr);
    // The new root must carry the name "root" again, because scripts refer to it by parent='root'.
    EXPECT_STREQ(rig.vm.getSkinRoot()->getName(), "root");
    (void)before;
}
} // namespace

TEST(SkinReader, CursorLinesDrawTheirGraphicIntoTheCursorsPicture)
{
    SkinRig rig;
    // The statements build on each other: the colour first, then the graphic that is given it,
    // then the cursors naming the graphic. Blank names a missing graphic, and Unplaced has neither
    // hotspot nor size.
    rig.read("COLOUR name='Cursor Fill' rgba='ff8000ff'\n"
             "GRAPHIC name='Cursor Plate' path='0' type='rounded rect'\n"
             "GR_PROPERTY graphic='Cursor Plate' name='colour' id='0' value='Cursor Fill'\n"
             "GR_PROPERTY graphic='Cursor Plate' name='colour' id='1' value='Cursor Fill'\n"
             "CURSOR name='Plate' graphic='Cursor Plate' hotspot='8 8' size='16 16'\n"
             "CURSOR name='Blank' graphic='No Such Graphic' hotspot='1 2'\n"
             "CURSOR name='Unplaced' graphic='Cursor Plate'");
    const AM_Cursor* plate = rig.vm.getCursor("Plate");
    ASSERT_NE(plate, nullptr);
    const AM_CursorHandle* picture = plate->handle();
    ASSERT_NE(picture, nullptr) << "drawn from the skin graphic";
    EXPECT_EQ(picture->width, 16);
    EXPECT_EQ(picture->height, 16);
    EXPECT_EQ(picture->hotX, 8);
    // The picture is 16 by 16, so it has 256 pixels, stored row by row.
    ASSERT_EQ(picture->pixels.size(), 256u);
    // Row 8, column 8 is index 136. The shift leaves the top byte, which is nonzero where the
    // plate was drawn and zero where nothing was.
    EXPECT_NE(picture->pixels[8 * 16 + 8] >> 24, 0u) << "the plate covers the middle";
    EXPECT_EQ(picture->pixels[0] >> 24, 0u) << "its rounded corner leaves the corner clear";

    const AM_Cursor* blank = rig.vm.getCursor("Blank");
    ASSERT_NE(blank, nullptr) << "a missing graphic still names a cursor";
    EXPECT_EQ(blank->handle(), nullptr);
    EXPECT_FLOAT_EQ(blank->hotSpotY(), 2.0f);
    EXPECT_EQ(rig.log.countContaining("cursor not found"), 0);

    EXPECT_EQ(rig.vm.getCursor("Unplaced"), nullptr) << "a line without a hot spot makes nothing";
}

// What lies in the data folder where the skin script belongs: nothing but a regular file
// within the script bound is read, and every other kind opens the message skin at once.
TEST(SkinLoading, AScriptThatIsNoFileOrTooLargeShowsTheInstallationError)
{
    // The function plant puts the odd file at the path it is given, and reason is the text the log
    // must show right after the file name.
    struct Case
    {
        const char* kind;
        std::function<void(const std::string&)> plant;
        const char* reason;
    };
    // Opening a named pipe for reading waits for a writer, and /dev/zero has no end, so either
    // would hang a reader that just opens and reads. The third is an ordinary file whose size
    // alone rules it out.
    const Case cases[] = {
        {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "a named pipe"},
        {"dev-zero", [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); }, "a device"},
        {"sparse-3-GB",
         [](const std::string& p)
         {
             std::ofstream(p, std::ios::binary).put('C');
             // This is 3221225472 bytes, too many for a signed 32-bit length. The ull suffix keeps
             // the shift from overflowing int, and growing the file this way writes no data.
             std::filesystem::resize_file(p, 3ull << 30);
         },
         "larger than"},
    };
    for (const Case& c : cases)
    {
        // A new folder for each row, since all of them plant the same file name.
        ScriptFiles files;
        c.plant(files.folder.file("SarvoPro.txt"));
        SkinRig rig;
        rig.vm.loadSetup(files.wide("SarvoPro.txt"), 1, nullptr);
        EXPECT_EQ(TestLogCapture::countContaining("ALERT Installation Issue: No GUI resources"), 1) << c.kind;
        EXPECT_EQ(TestLogCapture::countContaining(std::string("SarvoPro.txt': ") + c.reason), 1) << c.kind;
    }
}

// A control that cannot be made takes what it holds with it: nothing of it lands on
// the root, and the refusal is one line.
TEST(SkinReader, ControlsInsideARefusedControlAreRefusedWithIt)
{
    SkinRig rig;
    // Run has a type nobody registered. Run Label names Run as parent and Run Label Dot names Run
    // Label, so the refusal has to pass down two levels. Stray names a parent that is not in the
    // script at all, unlike a control with no parent attribute, which goes to the root.
    rig.read("CONTROL type='Pane' name='Panel' bounds='10 10 100 100' parent='root'\n"
             "CONTROL type='Unmade_Knob' name='Run' bounds='5 5 20 20' parent='Panel'\n"
             "CONTROL type='Knob' name='Run Label' bounds='0 0 20 20' parent='Run'\n"
             "PROPERTY control='Run Label' name='caption' id='0' value='Run/Stop'\n"
             "CONTROL type='Knob' name='Run Label Dot' bounds='0 0 2 2' parent='Run Label'\n"
             "CONTROL type='Knob' name='Stray' bounds='0 0 20 20' parent='Nowhere'\n"
             "CONTROL type='Knob' name='Kept' bounds='1 1 20 20' parent='Panel'\n");
    for (const char* gone : {"Run", "Run Label", "Run Label Dot", "Stray"})
        EXPECT_EQ(rig.control(gone), nullptr) << gone;
    ASSERT_NE(rig.control("Kept"), nullptr);
    EXPECT_EQ(rig.control("Kept")->parentControl(), rig.control("Panel"));
    for (AM_ViewControl* c = rig.vm.getSkinRoot()->firstChildControl(); c; c = c->nextControl())
        EXPECT_STREQ(c->getName(), "Panel") << "only the panel sits on the root";
    EXPECT_EQ(TestLogCapture::countContaining("CONSISTENCY ERROR"), 0);
    EXPECT_EQ(TestLogCapture::countContaining("control 'Run' (Unmade_Knob) is refused"), 1);
    EXPECT_EQ(TestLogCapture::countContaining("control 'Stray' (Knob) is refused"), 1);
    // The two lines are those for Run and Stray.
    EXPECT_EQ(TestLogCapture::countContaining("is refused"), 2) << "the controls inside go without a line each";
}

// Builds panes that each hold the next: P0 under the root, P1 in P0 and so on. A depth of 2 gives
// two lines, and 0 gives an empty string.
std::string paneChain(std::int32_t depth)
{
    std::string s;
    for (std::int32_t i = 0; i < depth; ++i)
        s += "CONTROL type='Pane' name='P" + std::to_string(i) + "' bounds='0 0 10 10' parent='" +
             (i ? "P" + std::to_string(i - 1) : std::string("root")) + "'\n";
    return s;
}

// Nesting is bounded, and neither showing the tree nor destroying it walks the stack
// once per level or per sibling: a hostile skin is read in about the time of its lines.
TEST(SkinReader, DeepAndWideScriptsAreBoundedAndReadInLinearTime)
{
    {
        SkinRig rig;
        rig.read(paneChain(100000));
        rig.vm.getSkinRoot()->setVisibleInLayers(true, 0xFFFFFFFFu, false);
        // P0 to P63 make 64 levels, and P64 is the first one too deep. The 99935 panes after it
        // lie inside a refused one, so they add no log lines.
        EXPECT_NE(rig.control("P63"), nullptr);
        EXPECT_TRUE(rig.control("P63")->isVisible(false));
        EXPECT_EQ(rig.control("P64"), nullptr);
        EXPECT_EQ(TestLogCapture::countContaining("control 'P64' (Pane) is refused, with what it holds: it nests too deep"),
                  1);
        EXPECT_EQ(TestLogCapture::countContaining("is refused"), 1);
    }
    {
        // More than a script may make: the first ones are read, the rest refused with a line.
        constexpr std::int32_t kWide = 600000;
        std::string panes;
        std::string stops = "COLOUR name='Wide Gradient' rgba='102030ff'\n";
        for (std::int32_t i = 0; i < kWide; ++i)
        {
            const std::string n = std::to_string(i);
            panes += "CONTROL type='Pane' name='W" + n + "' bounds='0 0 10 10' parent='root'\n";
            stops += "COL_ELEMENT name='E" + n + "' parent='Wide Gradient' rgba='405060ff' location='0.5'\n";
        }
        SkinRig rig;
        // The stops first: every pane made after them looks its default colours up.
        rig.read(stops);
        rig.read(panes);
        rig.vm.getSkinRoot()->setVisibleInLayers(true, 0xFFFFFFFFu, true);
        EXPECT_EQ(rig.vm.getSkinRoot()->getNumChildren(), 40000u);
        EXPECT_EQ(rig.vm.findColour("Wide Gradient")->getNumChildren(), 4000u);
        EXPECT_EQ(TestLogCapture::countContaining("the script makes more than 40000 controls"), 1);
        EXPECT_EQ(TestLogCapture::countContaining("the script makes more than 4000 gradient elements"), 1);
        EXPECT_EQ(TestLogCapture::countContaining("is full"), 0) << "the object host keeps room";
        // Destroys the 40000 siblings here, inside the test, ahead of the rig's own destructor.
        rig.vm.clearSetup();
    }
}
