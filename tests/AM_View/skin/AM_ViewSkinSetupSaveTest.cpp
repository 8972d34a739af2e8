// Writing the whole skin: its sections, the styles that fold shared settings, and that
// what was written reads back into the same editor.

#include "AM_View/skin/AM_ViewSkinSetupSave.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "AM_View/control/AM_CursorProtocol.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_ViewControlUndo.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "ObjectLibrary/AM_PreferencesView.h"
#include "AM_View/FreshPreferenceTable.h"
#include "platform/AM_Cursor.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "support/WrittenText.h"
#include "support/FileText.h"
#include "support/ProvidedControlClass.h"

namespace fs = std::filesystem;

namespace
{
// The choice is stored as an index and written as the name at that index, so "Flat" is 2. The
// empty name ends the list.
const AM_Name32 kShapes[] = {AM_Name32("Round"), AM_Name32("Square"), AM_Name32("Flat"), AM_Name32("")};

// A dial with a number, a choice and a text; the mirrored class lists the same records
// the other way round, as two classes sharing names would.
class Dial : public AM_ViewControl
{
public:
    Dial(AM_ViewMan* vm, const AM_Rect& r, bool reversed = false) : AM_ViewControl(vm, r), reversed(reversed) {}
    static AM_ViewControl* create(AM_ViewMan* vm, const AM_Rect& r) { return new Dial(vm, r); }
    const AM_ControlTypeEntry* getTypeName() const override { return &record; }
    // Fills the caller's array from the front and returns how many records it used, three here, so
    // the array needs room for that many. The records point straight at the members, which means
    // that setting a property through a record changes the dial itself.
    std::int32_t describeProperties(AM_View_Property* records) override
    {
        std::int32_t n = 0;
        auto add = [&](std::int32_t kind, const char* name, void* value, float def) {
            AM_View_Property& r = records[n++];
            // Clears whatever the caller's record held before, since the assignments below do not
            // cover all of its fields.
            r = {};
            r.kind = kind;
            std::strcpy(r.name, name);
            r.value = value;
            // A setting that equals this default is left out of the styles, which is why a level
            // of 0 makes none.
            r.defaultValue = def;
            r.step = 0.01f;
            r.maximum = 2.0f;
        };
        if (!reversed) add(AM_View_Property::kFloat, "level", &level, 0.0f);
        add(AM_View_Property::kInteger, "shape", &shape, 0.0f);
        // The call to add has already moved n on, so the record just made for "shape" is at n - 1.
        records[n - 1].nameList = kShapes;
        add(AM_View_Property::kText, "caption", caption, 0.0f);
        if (reversed) add(AM_View_Property::kFloat, "level", &level, 0.0f);
        return n;
    }
    // The size of the whole buffer, terminator included. The record need not be looked at, because
    // the caption is the one text property.
    std::size_t textPropertyCapacity(const AM_View_Property&) const override { return sizeof caption; }

    const bool reversed;
    float level = 0.0f;
    std::int32_t shape = 0;
    char caption[32] = {};
    static inline AM_ControlTypeEntry record{"Knob", 40, 40, 0, &Dial::create, nullptr, 0, 0};
};

// Lists shape, caption, level where the plain dial lists level, shape, caption. It has a type
// record of its own, so a skin can hold both kinds and a control of this kind is created through
// its own function.
class BackDial : public Dial
{
public:
    BackDial(AM_ViewMan* vm, const AM_Rect& r) : Dial(vm, r, true) {}
    static AM_ViewControl* create(AM_ViewMan* vm, const AM_Rect& r) { return new BackDial(vm, r); }
    const AM_ControlTypeEntry* getTypeName() const override { return &record; }
    static inline AM_ControlTypeEntry record{"Meter", 40, 40, 0, &BackDial::create, nullptr, 0, 0};
};

struct Editor
{
    // The dials stand in for two built-in types while the editor lives; the classes the
    // other tests expect are put back afterwards.
    Editor() { vm.registerControlTypesAndColours(); }
    // Feeds the text in line by line as an editable skin and skips blank lines. No file is
    // involved, so an editor filled this way has no path to save to.
    void read(const std::string& text)
    {
        std::istringstream lines(text);
        for (std::string l; std::getline(lines, l);)
            if (!l.empty()) vm.parseSetupLine(l.c_str(), static_cast<std::int32_t>(l.size()), true);
    }
    // Finds dials of both classes, as the mirrored one derives from Dial, and gives null for a
    // missing name or another kind of control.
    Dial* dial(const char* name) { return dynamic_cast<Dial*>(findGuiObjectByName(vm.getSkinRoot(), name)); }

    // The order of these members matters. Both classes are provided before the view manager exists
    // and before the constructor body registers the types; on the way out the manager goes first,
    // while the classes of its controls are still in place.
    const ProvidedControlClass knob{&Dial::record, sizeof(Dial)};
    const ProvidedControlClass meter{&BackDial::record, sizeof(BackDial)};
    TestLogCapture log;
    AM_ViewMan vm;
};

std::string written(const std::function<void(std::FILE*)>& write) { return writtenText(write); }

// Makes one CONTROL line with its line end, so that calls can be joined into a skin. A parent has
// to come earlier in the text than its child, and the tests keep to that.
std::string control(const char* type, const char* name, const char* parent = "root")
{
    return std::string("CONTROL type='") + type + "' name='" + name + "' bounds='1 2 30 40' parent='" + parent +
           "'\n";
}

std::string property(const char* control, const char* name, const char* value)
{
    return std::string("PROPERTY control='") + control + "' name='" + name + "' id='0' value='" + value + "'\n";
}

struct StyleCase
{
    const char* label;
    std::string skin;
    const char* styleLines; // every line the styles wrote
};

void PrintTo(const StyleCase& c, std::ostream* out) { *out << c.label; }

class SkinStyles : public ::testing::TestWithParam<StyleCase>
{
};

TEST_P(SkinStyles, SharedSettingsBecomeOneStyle)
{
    const StyleCase& c = GetParam();
    Editor editor;
    editor.read(c.skin);
    // Starts empty and is filled during the walk: a control is compared with the styles found so
    // far and either joins one or adds its own.
    std::vector<AM_ViewSkinSetupSave::Style> styles;
    const std::string text = written([&](std::FILE* f) {
        AM_ViewSkinSetupSave::writeStyleTree(f, styles, editor.vm.getSkinRoot()->firstChildControl());
    });
    EXPECT_EQ(text, c.styleLines);
}

// A and B hold the same settings, but B gives them in the other order and spells the level "0.50".
// They still share a style, because the comparison goes by the values and order the dial itself
// describes, not by the skin's text.
const std::string kTwoAlike = control("Knob", "A") + property("A", "level", "0.5") +
                              property("A", "shape", "Flat") + control("Knob", "B") +
                              property("B", "shape", "Flat") + property("B", "level", "0.50");

// A style is named after the first control that has it, and its id is its place in the list of
// styles, not of controls. In the last case P and C share style 0, so Q, the third control, founds
// style 1 and R joins it.
INSTANTIATE_TEST_SUITE_P(
    Cases, SkinStyles,
    ::testing::Values(
        StyleCase{"same settings share the first control's style", kTwoAlike,
                  "\nADD_STYLE of='A'"
                  "\nS_PROPERTY style='A' name='level' id='0' value='0.50'"
                  "\nS_PROPERTY style='A' name='shape' id='0' value='Flat'"
                  "\nSTYLE control='A' style='A' id='0'"
                  "\nSTYLE control='B' style='A' id='0'"},
        StyleCase{"another value is another style",
                  control("Knob", "A") + property("A", "level", "0.5") + control("Knob", "B") +
                      property("B", "level", "0.25"),
                  "\nADD_STYLE of='A'"
                  "\nS_PROPERTY style='A' name='level' id='0' value='0.50'"
                  "\nSTYLE control='A' style='A' id='0'"
                  "\nADD_STYLE of='B'"
                  "\nS_PROPERTY style='B' name='level' id='0' value='0.25'"
                  "\nSTYLE control='B' style='B' id='1'"},
        StyleCase{"the same settings in another order are another style",
                  control("Knob", "A") + property("A", "level", "0.5") + property("A", "caption", "Hi") +
                      control("Meter", "B") + property("B", "level", "0.5") + property("B", "caption", "Hi"),
                  "\nADD_STYLE of='A'"
                  "\nS_PROPERTY style='A' name='level' id='0' value='0.50'"
                  "\nS_PROPERTY style='A' name='caption' id='0' value='Hi'"
                  "\nSTYLE control='A' style='A' id='0'"
                  "\nADD_STYLE of='B'"
                  "\nS_PROPERTY style='B' name='caption' id='0' value='Hi'"
                  "\nS_PROPERTY style='B' name='level' id='0' value='0.50'"
                  "\nSTYLE control='B' style='B' id='1'"},
        StyleCase{"one setting more is another style",
                  control("Knob", "A") + property("A", "level", "0.5") + control("Knob", "B") +
                      property("B", "level", "0.5") + property("B", "shape", "Square"),
                  "\nADD_STYLE of='A'"
                  "\nS_PROPERTY style='A' name='level' id='0' value='0.50'"
                  "\nSTYLE control='A' style='A' id='0'"
                  "\nADD_STYLE of='B'"
                  "\nS_PROPERTY style='B' name='level' id='0' value='0.50'"
                  "\nS_PROPERTY style='B' name='shape' id='0' value='Square'"
                  "\nSTYLE control='B' style='B' id='1'"},
        StyleCase{"defaults make no style", control("Knob", "A") + property("A", "level", "0"), ""},
        StyleCase{"a child comes before its parent's next sibling",
                  control("Knob", "P") + property("P", "level", "0.5") + control("Knob", "C", "P") +
                      property("C", "level", "0.5") + control("Knob", "Q") + property("Q", "level", "0.25") +
                      control("Knob", "R") + property("R", "level", "0.25"),
                  "\nADD_STYLE of='P'"
                  "\nS_PROPERTY style='P' name='level' id='0' value='0.50'"
                  "\nSTYLE control='P' style='P' id='0'"
                  "\nSTYLE control='C' style='P' id='0'"
                  "\nADD_STYLE of='Q'"
                  "\nS_PROPERTY style='Q' name='level' id='0' value='0.25'"
                  "\nSTYLE control='Q' style='Q' id='1'"
                  "\nSTYLE control='R' style='Q' id='1'"}));

// A, B and C have the same settings, so if A were not skipped the style would be named after it
// and C would merely join. A style founded by C shows that left-out controls add nothing to the
// list either.
TEST(SkinStyles, ControlsOutOfEditModeOrTransientAreLeftOut)
{
    Editor editor;
    editor.read(kTwoAlike + control("Knob", "C") + property("C", "level", "0.5") +
                property("C", "shape", "Flat"));
    Dial* a = editor.dial("A");
    ASSERT_NE(a, nullptr);
    // Clears the one bit and keeps the control's other flags as they are.
    a->setFlags(a->getFlags() & ~AM_ViewControl::kEditMode);
    // Makes B transient, while A above is left out for the other reason, so the two conditions are
    // tested apart.
    editor.dial("B")->setEditFlags(true, true, false);
    std::vector<AM_ViewSkinSetupSave::Style> styles;
    const std::string text = written([&](std::FILE* f) {
        AM_ViewSkinSetupSave::writeStyleTree(f, styles, editor.vm.getSkinRoot()->firstChildControl());
    });
    EXPECT_EQ(text.find("'A'"), std::string::npos) << text;
    EXPECT_EQ(text.find("'B'"), std::string::npos) << text;
    EXPECT_NE(text.find("\nADD_STYLE of='C'"), std::string::npos) << text;
}

// The plain writer's property pass takes the same controls: one out of edit mode, one on
// its way out and one read for playing keep their CONTROL lines but write no properties.
TEST(SkinSetupSave, PropertiesComeOnlyFromTheEditedSkinsLiveControls)
{
    Editor editor;
    editor.read(kTwoAlike + control("Knob", "C") + property("C", "caption", "Keep"));
    const std::string played = control("Knob", "P") + property("P", "caption", "Played");
    // The last argument is false here, which reads this line for playing; the lines fed through
    // read() are editable.
    editor.vm.parseSetupLine(played.c_str(), static_cast<std::int32_t>(played.size()), false);
    Dial* a = editor.dial("A");
    ASSERT_NE(a, nullptr);
    a->setFlags(a->getFlags() & ~AM_ViewControl::kEditMode);
    editor.dial("B")->setDisposing(true, false);
    const std::string text =
        written([&](std::FILE* f) { AM_ViewSkinSetupSave::writeSetup(editor.vm, f, false); });
    // Undone once the text is taken, so that the editor is torn down with B in its usual state.
    editor.dial("B")->setDisposing(false, false);
    EXPECT_NE(text.find("\nCONTROL type='Knob' name='A'"), std::string::npos) << text;
    EXPECT_NE(text.find("\nPROPERTY control='C' name='caption' id='0' value='Keep'"), std::string::npos) << text;
    // A and B are barred from PROPERTY lines alone, but P is looked for by its bare quoted name,
    // so no line of any kind may mention it.
    for (const char* gone : {"PROPERTY control='A'", "PROPERTY control='B'", "'P'"})
        EXPECT_EQ(text.find(gone), std::string::npos) << gone << "\n" << text;
}

// Moves the old skin to the same name with ".bak" added. A second save in the same folder replaces
// the earlier backup, as a rename does with an existing file.
std::optional<fs::path> renameToBak(const fs::path& file)
{
    fs::path bak = file;
    bak += ".bak";
    fs::rename(file, bak);
    return bak;
}

// The parameter chooses how settings are written: true folds them into styles, false writes plain
// PROPERTY lines.
class SkinSetupSave : public ::testing::TestWithParam<bool>
{
};

// The saved skin, read by the reader into a fresh editor, gives back the same settings,
// and saving that editor writes the very same text.
TEST_P(SkinSetupSave, WrittenSkinReadsBackToTheSameControls)
{
    const bool withStyles = GetParam();
    TempFolder folder;
    const fs::path skin = folder.path / "Skin.txt";
    std::ofstream(skin, std::ios::binary) << "DEFAULT type='Knobs' property='Mode' id='3' value='linear'\n"
                                          << kTwoAlike << control("Knob", "Inner", "A")
                                          << property("Inner", "caption", "Deep")
                                          << "V_PROPERTY name='ObjectInstance' id='0' value='77'\n";
    // Lives outside the block so that the first save's text can be compared after the editor that
    // wrote it is gone.
    std::string first;
    {
        Editor editor;
        editor.vm.loadSetup(skin.wstring(), 1, nullptr);
        ASSERT_NE(editor.dial("Inner"), nullptr);
        ASSERT_TRUE(AM_ViewSkinSetupSave::saveSetup(editor.vm, withStyles, renameToBak));
        EXPECT_TRUE(fs::exists(folder.path / "Skin.txt.bak"));
        first = fileText(skin);
        EXPECT_EQ(TestLogCapture::countContaining("saving to "), 1);
        // Two controls, A and B, share the two properties level and shape. Inner has a caption
        // instead, so it is not counted in this style.
        EXPECT_EQ(TestLogCapture::countContaining("Style of A - 2 times 2 properties"), withStyles ? 1 : 0);
    }
    const std::size_t controls = first.find("\n*\t\t\t\t\t Controls                            *");
    const std::size_t properties = first.find("\n*\t\t\t\t\tProperties                           *");
    ASSERT_NE(controls, std::string::npos) << first;
    ASSERT_NE(properties, std::string::npos) << first;
    EXPECT_LT(controls, properties);
    // Settings come after the banner of their section in both modes; just the line that opens them
    // differs.
    EXPECT_LT(properties, first.find(withStyles ? "\nADD_STYLE of='A'" : "\nPROPERTY control='Inner'")) << first;
    EXPECT_EQ(first.find("ADD_STYLE") != std::string::npos, withStyles) << first;
    // The defaults are written ahead of the colours, near the top of the skin.
    EXPECT_LT(first.find("\n\nDEFAULT type='Knobs' property='Mode' id='3' value='linear'"),
              first.find("\n*\t\t\t\t\t   Colours                           *"))
        << first;
    // With styles, the level of A appears as an S_PROPERTY of the style and must not be repeated
    // as a setting of the control.
    EXPECT_EQ(first.find("\nPROPERTY control='A' name='level'") == std::string::npos, withStyles) << first;
    const std::string last = "\n\nV_PROPERTY name='ObjectInstance' id='0' value='77'";
    // Guards the subtraction below: for a text shorter than the expected line it would wrap around
    // and substr would throw.
    ASSERT_GE(first.size(), last.size());
    EXPECT_EQ(first.substr(first.size() - last.size()), last) << "the object counter is the last line";

    // A new editor, so the values checked from here on can have come from the saved file alone.
    Editor again;
    again.vm.loadSetup(skin.wstring(), 1, nullptr);
    for (const char* name : {"A", "B"})
    {
        Dial* d = again.dial(name);
        ASSERT_NE(d, nullptr) << name;
        EXPECT_FLOAT_EQ(d->level, 0.5f) << name;
        // "Flat" was written by name and is turned back into its index in the list of shapes.
        EXPECT_EQ(d->shape, 2) << name;
    }
    ASSERT_NE(again.dial("Inner"), nullptr);
    EXPECT_STREQ(again.dial("Inner")->caption, "Deep");
    EXPECT_EQ(again.dial("Inner")->parentControl(), again.dial("A"));
    EXPECT_EQ(again.vm.getObjectCounter(), 77);
    // Saving what was read must give the same bytes. That catches drift a check of single values
    // would miss, such as a number formatted differently, sections changing places or a line added
    // on each round.
    ASSERT_TRUE(AM_ViewSkinSetupSave::saveSetup(again.vm, withStyles, renameToBak));
    EXPECT_EQ(fileText(skin), first);
}

// googletest takes letters, digits and underscores in a test name, so the flag is turned into a
// plain word.
INSTANTIATE_TEST_SUITE_P(Modes, SkinSetupSave, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "WithStyles" : "Plain"; });

// A skin's INCLUDE, ALTERNATIVE and THEME lines are written back after its own text; what
// they pulled in stays in its own file and is neither copied into the skin nor overwritten.
TEST(SkinSetupSave, IncludedScriptsAndDeclaredThemesStayReferences)
{
    TempFolder folder;
    const fs::path skin = folder.path / "Skin.txt";
    const fs::path part = folder.path / "Part.txt";
    // The included control hangs below A, which belongs to the skin itself, so the INCLUDE line
    // works only after A's CONTROL line. Writing the references after the skin's own text keeps
    // that true.
    const std::string partText = control("Knob", "Included", "A");
    std::ofstream(part, std::ios::binary) << partText;
    std::ofstream(folder.path / "Night.txt", std::ios::binary) << control("Knob", "Night Knob", "A");
    std::ofstream(skin, std::ios::binary) << control("Knob", "A") << "INCLUDE filename='Part.txt'\n"
                                          << "ALTERNATIVE filename='Night.txt' name='Night'\n"
                                          << "THEME name='Night'\n";
    // One unbroken string, so the three lines must keep their order and stand directly before the
    // object counter with nothing in between.
    const std::string references = "\n\nINCLUDE filename='Part.txt'"
                                   "\n\nALTERNATIVE filename='Night.txt' name='Night'"
                                   "\n\nTHEME name='Night'"
                                   "\n\nV_PROPERTY name='ObjectInstance'";
    std::string first;
    {
        Editor editor;
        // The skin refers to its parts by bare file names, so the folder is set before the skin is
        // loaded.
        editor.vm.setPath(3, folder.path.wstring());
        editor.vm.loadSetup(skin.wstring(), 1, nullptr);
        // Both texts must really have been read; otherwise their absence from the saved skin
        // further down would prove nothing.
        ASSERT_NE(editor.dial("Included"), nullptr);
        ASSERT_NE(editor.dial("Night Knob"), nullptr);
        EXPECT_FALSE(editor.dial("Included")->isMutable()) << "an included text is not the skin's own";
        // Reading the included text and the theme must not change which file counts as the skin,
        // or the save would go over one of them.
        EXPECT_EQ(fs::path(editor.vm.getCurrentSetupPath()), skin) << "saved where the skin came from";
        ASSERT_TRUE(AM_ViewSkinSetupSave::saveSetup(editor.vm, false, renameToBak));
        first = fileText(skin);
    }
    // Compared as a whole: saving the skin leaves the included file untouched.
    EXPECT_EQ(fileText(part), partText);
    EXPECT_NE(first.find(references), std::string::npos) << first;
    EXPECT_EQ(first.find("Included"), std::string::npos) << first;
    EXPECT_EQ(first.find("Night Knob"), std::string::npos) << first;

    Editor again;
    again.vm.setPath(3, folder.path.wstring());
    again.vm.loadSetup(skin.wstring(), 1, nullptr);
    ASSERT_NE(again.dial("Included"), nullptr);
    // The reference was written in a place where it still works: the included control finds its
    // parent again on the second load.
    EXPECT_EQ(again.dial("Included")->parentControl(), again.dial("A"));
    EXPECT_NE(again.vm.findTheme("Night"), nullptr);
    ASSERT_TRUE(AM_ViewSkinSetupSave::saveSetup(again.vm, false, renameToBak));
    EXPECT_EQ(fileText(skin), first) << "the lines are kept once, not once per save";

    // Lines of a text read as not editable are no part of the skin.
    Editor played;
    played.vm.setPath(3, folder.path.wstring());
    played.vm.loadSetup(skin.wstring(), 0, nullptr);
    EXPECT_TRUE(played.vm.getSkinReferenceLines().empty());
}

// A skin read for playing and then again for editing (as the skin editor does) writes
// every gradient before its elements, and the elements in the gradient's order: the
// reader takes an element only under a gradient it already has.
TEST(SkinSetupSave, GradientsComeBeforeTheirElementsAfterTheSkinIsReadAgain)
{
    // Two gradients with two elements each, after a plain colour. Any sorting by name, or writing
    // the elements apart from their gradients, would break the order checked below.
    const std::string skin = "COLOUR name='Fill' rgba='102030ff'\n"
                             "COLOUR name='Sky' rgba='34404fff' rotation='90'\n"
                             "COL_ELEMENT name='Sky Top' parent='Sky' rgba='3e4c5fff' location='0'\n"
                             "COL_ELEMENT name='Sky Bottom' parent='Sky' rgba='20272fff' location='1'\n"
                             "COLOUR name='Sea' rgba='20262eff' rotation='90'\n"
                             "COL_ELEMENT name='Sea Top' parent='Sea' rgba='20262eff' location='0'\n"
                             "COL_ELEMENT name='Sea Bottom' parent='Sea' rgba='12161bff' location='1'\n";
    Editor editor;
    // The whole text goes in with one call here, first for playing. After the clearing, the same
    // names are read again as editable, and that second reading must not disturb the order.
    editor.vm.parseSetupLine(skin.c_str(), static_cast<std::int32_t>(skin.size()), false);
    editor.vm.clearSetup();
    editor.vm.parseSetupLine(skin.c_str(), static_cast<std::int32_t>(skin.size()), true);
    const std::string text =
        written([&](std::FILE* f) { AM_ViewSkinSetupSave::writeSetup(editor.vm, f, false); });
    // Holds where the previous name was found; each name has to come later than the one before.
    // The closing quote belongs to the search text, so "name='Sky'" does not match "name='Sky
    // Top'".
    std::size_t at = 0;
    for (const char* name : {"name='Fill'", "name='Sky'", "name='Sky Top'", "name='Sky Bottom'", "name='Sea'",
                             "name='Sea Top'", "name='Sea Bottom'"})
    {
        const std::size_t found = text.find(name);
        ASSERT_NE(found, std::string::npos) << name << "\n" << text;
        EXPECT_GT(found, at) << name << "\n" << text;
        at = found;
    }
}

TEST(SkinSetupSave, AnEditorWithoutASkinFileSavesNothing)
{
    Editor editor;
    // The controls came from text in memory, so the editor has content but no skin path; the save
    // must say so once and return false.
    editor.read(kTwoAlike);
    EXPECT_FALSE(AM_ViewSkinSetupSave::saveSetup(editor.vm, false, renameToBak));
    EXPECT_EQ(TestLogCapture::countContaining("nothing to save it to"), 1);
}
} // namespace

namespace
{
// A control that shows named cursors of the skin.
class Pointer : public Dial, public AM_CursorProtocol
{
public:
    Pointer(AM_ViewMan* vm, std::set<std::string> names) : Dial(vm, AM_Rect{0, 0, 10, 10}), names(std::move(names)) {}
    // Names come out of the set sorted and without repeats. They are read when asked for, so names
    // added after the control joined the tree still count.
    std::vector<std::string> getCursorNames() const override { return {names.begin(), names.end()}; }
    std::set<std::string> names;
};

// One cursor for each case: with a size, without one, used by no control, and with a graphic that
// does not exist. "Sized" stands before "Plain" here, so the sorted output cannot be mistaken for
// the order of reading.
const char kCursorSkin[] = "COLOUR name='Cursor Fill' rgba='ff8000ff'\n"
                           "GRAPHIC name='Plate' path='0' type='rounded rect'\n"
                           "GR_PROPERTY graphic='Plate' name='colour' id='0' value='Cursor Fill'\n"
                           "CURSOR name='Sized' graphic='Plate' hotspot='8 4' size='16 12'\n"
                           "CURSOR name='Plain' graphic='Plate' hotspot='1.5 2'\n"
                           "CURSOR name='Unused' graphic='Plate' hotspot='3 3'\n"
                           "CURSOR name='Pictureless' graphic='No Such Graphic' hotspot='1 1'\n";

// Returns what lies between the first "from" and the next "to", or the rest of the text if "to" is
// not found. When "from" is missing it returns a readable note, so that the comparison fails with
// a clear message.
std::string between(const std::string& text, const std::string& from, const std::string& to)
{
    const std::size_t start = text.find(from);
    if (start == std::string::npos) return "(no " + from + ")";
    const std::size_t end = text.find(to, start + from.size());
    return text.substr(start + from.size(), end == std::string::npos ? std::string::npos : end - start - from.size());
}
} // namespace

TEST(SkinSetupSave, CursorsSectionKeepsTheGraphicCursorsTheControlsUse)
{
    Editor editor;
    editor.read(kCursorSkin + control("Knob", "A"));
    editor.vm.addCursor(AM_Cursor::createSystemCursor(1));
    // "Missing" names a cursor the skin does not have at all, so the writer has to cope with a
    // name it cannot look up.
    auto* user = new Pointer(&editor.vm, {"Sized", "Plain", "Pictureless", "Missing"});
    user->setName("User");
    editor.vm.getSkinRoot()->addChildControl(user, 0xFFFFFFFFu, true);
    // A second user of "Plain", one level deeper: the cursor must still be written once.
    auto* nested = new Pointer(&editor.vm, {"Plain"});
    nested->setName("Nested");
    user->addChildControl(nested, 0xFFFFFFFFu, true);
    for (const auto& [name, cursor] : editor.vm.getCursors())
        if (name.rfind("System.", 0) == 0) user->names.insert(name); // a system cursor is in use too

    const std::string text = written([&](std::FILE* f) { AM_ViewSkinSetupSave::writeSetup(editor.vm, f, false); });
    const std::string banner = "\n\n/********************************************************"
                               "\n*                                                       *"
                               "\n*                       Cursors                         *"
                               "\n*                                                       *"
                               "\n********************************************************/\n\n";
    ASSERT_NE(text.find(banner), std::string::npos) << text;
    EXPECT_LT(text.find("\n\nGRAPHIC name='Plate' path='0' type='rounded rect'"),
              text.find("\nGR_PROPERTY graphic='Plate' name='colour' id='0' value='Cursor Fill'"))
        << text;
    EXPECT_LT(text.find("\n*\t\t\t\t\t Graphics                            *"), text.find(banner));
    // The section is cut at the next banner and compared whole, so an extra line, a repeated
    // cursor or another order fails. A size appears for just the cursor that was given one.
    EXPECT_EQ(between(text, banner, "\n\n/***"),
              "CURSOR name='Plain' graphic='Plate' hotspot='1.50, 2.00'\n"
              "CURSOR name='Sized' graphic='Plate' hotspot='8.00, 4.00' size='16.00, 12.00'\n")
        << "by name; unused, system and pictureless cursors are left out";

    // The lines read back into the same cursors.
    Editor again;
    // The full text goes back in, banners and graphics included, since the cursors need their
    // graphic to be drawn.
    again.read(text);
    for (const char* name : {"Plain", "Sized"})
    {
        const AM_Cursor* before = editor.vm.getCursor(name);
        const AM_Cursor* after = again.vm.getCursor(name);
        ASSERT_NE(after, nullptr) << name;
        EXPECT_FLOAT_EQ(after->hotSpotX(), before->hotSpotX()) << name;
        EXPECT_FLOAT_EQ(after->hotSpotY(), before->hotSpotY()) << name;
        // "Plain" must come back without a size; a size written as zeros would be caught here.
        EXPECT_EQ(after->size().isSet, before->size().isSet) << name;
        EXPECT_FLOAT_EQ(after->size().width, before->size().width) << name;
        EXPECT_FLOAT_EQ(after->size().height, before->size().height) << name;
        EXPECT_NE(after->handle(), nullptr) << name << " is drawn from the graphic again";
        EXPECT_NE(before->handle(), nullptr) << name << " before";
    }
    // It was left out of the saved text, so the second editor has not heard of it.
    EXPECT_EQ(again.vm.getCursor("Unused"), nullptr);
}

TEST(SkinSetupSave, OnlySystemCursorsWriteTheBannerAloneAndNoDefaultsNoBanner)
{
    // DEFAULT lines live in the product's preference table, which outlives its editors: a
    // table of this test's own keeps what other tests read out of it, and goes with the test.
    FreshPreferenceTable table("Skin Save Defaults Test");
    Editor editor;
    // Set before any DEFAULT line is read, so the editor's defaults go to this test's table and
    // the first text is written from an empty one.
    editor.vm.setPreferenceTable(AM_PreferencesView::instance(table.product.c_str()), nullptr);
    editor.read(control("Knob", "A"));
    const std::string text = written([&](std::FILE* f) { AM_ViewSkinSetupSave::writeSetup(editor.vm, f, false); });
    EXPECT_EQ(between(text, "*                       Cursors                         *", "\n\n/***"),
              "\n*                                                       *"
              "\n********************************************************/\n\n")
        << "the editor's system cursors are no skin cursors";
    // The search is case-sensitive: the banner's "Cursors" does not match, but a CURSOR line
    // would.
    EXPECT_EQ(text.find("CURSOR"), std::string::npos) << text;
    EXPECT_EQ(text.find("Default/Pref Properties"), std::string::npos) << text;

    // DEFAULT lines come back newest first, with the count logged.
    editor.read("DEFAULT type='Knobs' property='Mode' id='3' value='linear'\n"
                "DEFAULT type='Wheel' property='Speed' id='0' value='fast'\n");
    const std::string withDefaults =
        written([&](std::FILE* f) { AM_ViewSkinSetupSave::writeSetup(editor.vm, f, false); });
    // "Wheel" was read last and is written first. The comparison runs up to the next banner, so no
    // further default may follow.
    EXPECT_EQ(between(withDefaults, "Default/Pref Properties           *", "\n\n/***"),
              "\n*                                                       *"
              "\n********************************************************/"
              "\n\nDEFAULT type='Wheel' property='Speed' id='0' value='fast'"
              "\n\nDEFAULT type='Knobs' property='Mode' id='3' value='linear'");
    EXPECT_EQ(TestLogCapture::countEqual("2 preferences written"), 1);
}

TEST(SkinSetupSave, TheEditorsSaveEmptiesUndoRebuildsTheTimerChainAndNeedsABackupForAnOldSkin)
{
    TempFolder folder;
    const fs::path skin = folder.path / "Skin.txt";
    std::ofstream(skin, std::ios::binary) << kTwoAlike;
    Editor editor;
    editor.vm.loadSetup(skin.wstring(), 1, nullptr);
    Dial* a = editor.dial("A");
    Dial* b = editor.dial("B");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The undo entry is made before the move, while the control still has its old bounds; the
    // commit then closes the step and puts it in the history.
    editor.vm.addUndo(new AM_ViewControl_BoundsUndo(a, "move", 0));
    a->moveBy(5, 0, false, false);
    editor.vm.commitUndo();
    ASSERT_TRUE(editor.vm.getUndoHistory().canUndo());
    // A control leaves edit mode and starts ticking; nobody has rebuilt the chain yet.
    b->setFlags(b->getFlags() & ~AM_ViewControl::kEditMode);
    // B now ought to tick, but the timer chain is still empty. That makes it possible to tell
    // whether the save rebuilt the chain.
    b->addFlags(AM_ViewControl::kObjectFlagTimer);
    ASSERT_EQ(editor.vm.getTimerChain(), nullptr);
    // A step being recorded while the save runs goes on.
    editor.vm.addUndo(new AM_ViewControl_BoundsUndo(b, "move", 0));

    // A backup that fails keeps the old skin, and the history with it.
    int backups = 0;
    // Reports failure without touching the file, and counts its calls to show that the save did
    // ask for a backup.
    editor.vm.setSkinBackup([&backups](const fs::path&) -> std::optional<fs::path> {
        ++backups;
        return std::nullopt;
    });
    EXPECT_FALSE(editor.vm.saveSetup(false));
    EXPECT_EQ(backups, 1);
    EXPECT_EQ(fileText(skin), kTwoAlike);
    EXPECT_TRUE(editor.vm.getUndoHistory().canUndo()) << "a failed save keeps the history";
    // The chain is still not rebuilt, so a failed save leaves the timers alone as well as the file
    // and the history.
    EXPECT_EQ(editor.vm.getTimerChain(), nullptr);

    // Without a backup of the builder's the old skin becomes "Skin.txt.bak".
    editor.vm.setSkinBackup({});
    // The same call as before, now with an empty backup function, so the outcome differs because
    // of the backup alone.
    EXPECT_TRUE(editor.vm.saveSetup(false));
    EXPECT_EQ(fileText(folder.path / "Skin.txt.bak"), kTwoAlike);
    EXPECT_NE(fileText(skin).find("\nCONTROL type='Knob' name='A'"), std::string::npos);
    EXPECT_FALSE(editor.vm.getUndoHistory().canUndo());
    // Just the finished steps are dropped. The step opened for B before the save is still being
    // recorded.
    EXPECT_NE(editor.vm.getUndoHistory().getOpenStep(), nullptr);
    EXPECT_EQ(editor.vm.getTimerChain(), b);
    b->moveBy(1, 0, false, false);
    editor.vm.commitUndo();
    // The history was emptied by the save, so the step that can be undone here is the one that was
    // open across it.
    EXPECT_TRUE(editor.vm.getUndoHistory().canUndo()) << "the open step was kept and joins the new history";

    // The pane save goes through the same backup.
    EXPECT_FALSE(editor.vm.saveControlSetup(nullptr));
    // The file is named after the skin and the control: "Skin" and "A" give "SkinA.txt". Without a
    // control there is nothing to name or write, so the call above returns false.
    EXPECT_TRUE(editor.vm.saveControlSetup(a));
    EXPECT_TRUE(fs::exists(folder.path / "SkinA.txt"));
}
