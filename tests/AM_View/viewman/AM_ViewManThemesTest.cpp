// Which skin an editor opens with, the default theme file in both directions, theme
// switching, the message skin and the performance meter every skin gets.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/stat.h>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/control/AM_FontControl.h"
#include "AM_View/objects/AM_GuiObject.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewDialogService.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/viewman/AM_ViewSelectSkin.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace
{
// An editor of the product "ThemeTest" over a scripts folder with two declared themes
// ("Large" in Large.txt, "Small" in Small.txt) and one scanned theme ("Night", index 1).
struct ThemeRig
{
    // List positions and theme indexes differ: "Large" is at position 0 and "Small" at position 1,
    // both with index 0, while "Night" is at position 2 with index 1. Tests pass positions to
    // switchTheme and selectSkin, and compare getThemeIndex with the index, so a change in the
    // order of the addTheme calls breaks them.
    ThemeRig()
    {
        AM_View_ControlsRegistrar::provideControlClass(&AM_View_Pane::typeRecord, sizeof(AM_View_Pane));
        vm.registerControlTypesAndColours();
        AM_ProcessDescription d{};
        // The name "ThemeTest" also decides file names: the skin script is ThemeTest.txt and the
        // default theme file is ThemeTestdefault.txt, so both must change together with it.
        std::snprintf(d.pluginName, sizeof d.pluginName, "%s", "ThemeTest");
        std::snprintf(d.productName, sizeof d.productName, "%s", "ThemeTest");
        vm.setPluginDescription(d);
        // The product's preferences outlive one editor: no default from an earlier test.
        vm.setPreference("AllViews", "DefaultSkin", "", 0, 1, false);
        std::filesystem::create_directories(scripts());
        std::filesystem::create_directories(folder.path / "Night");
        write("ThemeTest.txt", pane("Main", 0, 0, 1200, 670));
        write("Large.txt", pane("Large Main", 0, 0, 1600, 900));
        write("Small.txt", pane("Small Main", 40, 30, 800, 450));
        // The scanned theme's file has the same name as the product's own skin and differs only by
        // folder. The pane name "Night Main" is what lets a test tell which of the two was read.
        writeFile(folder.path / "Night" / "ThemeTest.txt", pane("Night Main", 0, 0, 1000, 600));
        // Slot 3 holds the scripts folder; tests clear it to get an editor without one. Slot 6,
        // used further down, holds the path of the current skin file.
        vm.setPath(3, scripts().wstring());
        // Declared themes are entered with a bare file name and the scanned one with its full
        // path. Theme lookups and the expected paths in the tests depend on that difference.
        vm.addTheme(L"Large.txt", "Large", 0, false);
        vm.addTheme(L"Small.txt", "Small", 0, false);
        vm.addTheme((folder.path / "Night" / "ThemeTest.txt").wstring(), "Night", 1, false);
    }
    // Builds one script line for a pane directly under the root. For example, pane("Small Main",
    // 40, 30, 800, 450) gives bounds='40 30 800 450', in the order x, y, width, height. The name
    // is put in unescaped, so it must not contain a single quote.
    static std::string pane(const char* name, int x, int y, int w, int h)
    {
        return "CONTROL type='Pane' name='" + std::string(name) + "' bounds='" + std::to_string(x) + " " +
               std::to_string(y) + " " + std::to_string(w) + " " + std::to_string(h) + "' parent='root'\n";
    }
    std::filesystem::path scripts() const { return folder.path / "Scripts"; }
    // The stream is a temporary, so it is flushed and closed at the end of the statement and the
    // file is complete when the editor reads it. Binary mode keeps the line endings as given. The
    // folder must exist already, because a failed open is not reported here.
    static void writeFile(const std::filesystem::path& file, const std::string& text)
    {
        std::ofstream(file, std::ios::binary) << text;
    }
    void write(const std::string& name, const std::string& text) { writeFile(scripts() / name, text); }
    // Returns the exact bytes, so that line endings are compared too. An absent file gives an
    // empty string just as an empty file does; a test that must tell them apart has to ask the
    // file system.
    std::string defaultFile() const
    {
        std::ifstream in(scripts() / "ThemeTestdefault.txt", std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    // Gives null both when no object has the name and when the object found is not a control.
    // Tests use the null result to show that a skin is gone.
    AM_ViewControl* control(const char* name)
    {
        return dynamic_cast<AM_ViewControl*>(findGuiObjectByName(vm.getRootControl(), name));
    }

    // Members are destroyed in reverse order, so the editor goes first, while its folder and the
    // log capture still exist. Keep vm last.
    TestLogCapture log;
    TempFolder folder;
    AM_ViewMan vm;
};

struct DefaultSkinCase
{
    const char* label;
    const char* stateSkin;  // the plug-in state's "GFile" text
    const char* preference; // "AllViews"/"DefaultSkin"
    // Compared as a bare name when index is 0, and joined to the test folder otherwise.
    const char* path;       // expected, relative to the test folder or a bare name
    std::int32_t index;
    // Null means that the log is not checked for this row.
    const char* logged;
};

// The rows go down the order of precedence. With state "Small" and preference "Large" the state
// wins; with state "Gone" no theme matches, so "Large" is taken. The last two rows end at
// ThemeTestdefault.txt, which the rig does not write: the path is returned without the file having
// to exist.
const DefaultSkinCase kDefaultSkinCases[] = {
    {"state names a theme over the preference", "Small", "Large", "Small.txt", 0,
     "!AM_STD::Strcmp( G_File, AScript->name ) Small"},
    {"state names a scanned theme", "Night", "", "Night/ThemeTest.txt", 1, nullptr},
    {"state names no theme: the preference", "Gone", "Large", "Large.txt", 0,
     "will load Large, because it's set as user preference default skin"},
    {"nothing named: the default theme file", "", "", "ThemeTestdefault.txt", 0, nullptr},
    {"preference names no theme", "", "Gone", "ThemeTestdefault.txt", 0, nullptr},
};

class DefaultSkin : public ::testing::TestWithParam<DefaultSkinCase>
{
};
// GoogleTest finds this overload by the argument's namespace and prints the label instead of the
// raw bytes of the struct, so it has to stay in the same namespace as the type.
void PrintTo(const DefaultSkinCase& c, std::ostream* out) { *out << c.label; }

TEST_P(DefaultSkin, StateThenPreferenceThenDefaultFile)
{
    const DefaultSkinCase& c = GetParam();
    ThemeRig rig;
    // The constructor emptied the preference, so both sources are exactly what the row says once
    // these two calls are done.
    rig.vm.setStateSkinName(c.stateSkin);
    rig.vm.setPreference("AllViews", "DefaultSkin", c.preference, 0, 1, false);
    std::wstring path;
    EXPECT_EQ(rig.vm.getDefaultSkin(path), c.index);
    // For "Night", index 1, this gives the test folder plus Night/ThemeTest.txt; for "Small",
    // index 0, it stays the plain "Small.txt" the theme was added with.
    const std::filesystem::path expected =
        c.index != 0 ? rig.folder.path / c.path : std::filesystem::path(c.path);
    EXPECT_EQ(std::filesystem::path(path), expected);
    if (c.logged)
    {
        EXPECT_EQ(TestLogCapture::countEqual(c.logged), 1);
    }
}
INSTANTIATE_TEST_SUITE_P(Themes, DefaultSkin, ::testing::ValuesIn(kDefaultSkinCases));

struct DefaultFileCase
{
    const char* label;
    // An empty string is not the same as null: it creates an empty file, while null creates none.
    // The table has a row for each.
    const char* line; // nullptr: no default theme file
    const char* name; // nullptr: no theme resolved
};

// THEME is matched against a theme's name or its path, INCLUDE against the path alone, so INCLUDE
// with 'Large' finds nothing although THEME with 'Large' does. The rows also vary the line ending
// between a newline, a carriage return with newline, and none, none of which may end up in the
// name.
const DefaultFileCase kDefaultFileCases[] = {
    {"THEME by name", "THEME name='Large'\n", "Large"},
    {"INCLUDE by path", "INCLUDE filename='Small.txt'\r\n", "Small"},
    {"THEME also matches a path", "THEME name='Large.txt'", "Large"},
    {"INCLUDE does not match a name", "INCLUDE filename='Large'", nullptr},
    {"unknown theme", "THEME name='Gone'", nullptr},
    {"a line of neither form", "COLOUR name='x' rgba='00000000'", nullptr},
    {"empty file", "", nullptr},
    {"no file", nullptr, nullptr},
};

class DefaultThemeFile : public ::testing::TestWithParam<DefaultFileCase>
{
};
void PrintTo(const DefaultFileCase& c, std::ostream* out) { *out << c.label; }

TEST_P(DefaultThemeFile, FirstLineNamesTheTheme)
{
    const DefaultFileCase& c = GetParam();
    ThemeRig rig;
    if (c.line) rig.write("ThemeTestdefault.txt", c.line);
    // The marker text shows that a failed lookup leaves the caller's string as it was, instead of
    // emptying it.
    std::string name = "untouched";
    EXPECT_EQ(rig.vm.resolveDefaultSkinName(name), c.name != nullptr);
    EXPECT_EQ(name, c.name ? c.name : "untouched");
}
INSTANTIATE_TEST_SUITE_P(Themes, DefaultThemeFile, ::testing::ValuesIn(kDefaultFileCases));

// GoogleTest registers the parameterised tests above under the prefix "Themes/", so this plain
// test of the same name forms a suite of its own and does not use the fixture class.
TEST(DefaultThemeFile, AFolderWhereTheFileShouldBeOrNoScriptsFolderGivesNoName)
{
    ThemeRig rig;
    std::filesystem::create_directories(rig.scripts() / "ThemeTestdefault.txt");
    std::string name;
    EXPECT_FALSE(rig.vm.resolveDefaultSkinName(name));
    // The folder planted above still exists on disk; what changes is that the editor no longer has
    // a scripts path in which to look for the file.
    rig.vm.clearPath(3);
    EXPECT_FALSE(rig.vm.resolveDefaultSkinName(name));
}

// What lies where the default theme file belongs but is none is passed over with the reason,
// so a user who left a pipe or a folder there finds out why the editor took no theme.
TEST(DefaultThemeFile, SomethingElseInItsPlaceIsLoggedWithWhatItIs)
{
    struct Case
    {
        const char* reason;
        // A plain function pointer is enough because the lambdas capture nothing. An ASSERT inside
        // one returns from that lambda only, so the loop goes on to the checks after it.
        void (*plant)(const std::filesystem::path&);
    };
    // The kind of file has to be found out before any reading: opening a pipe for reading blocks
    // until a writer appears, and /dev/zero has no end. If that order were lost, this test would
    // hang instead of failing. The device is reached through a symbolic link, so the check must
    // follow links.
    const Case cases[] = {
        {"a named pipe", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"a folder", [](const std::filesystem::path& p) { std::filesystem::create_directories(p); }},
        {"a device", [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); }},
    };
    for (const Case& c : cases)
    {
        ThemeRig rig;
        const std::filesystem::path file = rig.scripts() / "ThemeTestdefault.txt";
        c.plant(file);
        std::string name = "untouched";
        EXPECT_FALSE(rig.vm.resolveDefaultSkinName(name)) << c.reason;
        EXPECT_EQ(name, "untouched");
        // The reason is part of the expected line and differs in each row, so a line logged for
        // one row cannot count for another.
        EXPECT_EQ(TestLogCapture::countEqual("Skin file '" + file.string() + "' passed over: " + c.reason), 1)
            << c.reason;
    }
}

// Before the user chose one, the "DefaultSkin" preference names the theme the editor opens
// with: the state's theme, else the one the default theme file names, else the product's skin.
TEST(DefaultSkinPreference, StartsWithTheThemeTheEditorWouldOpen)
{
    const struct
    {
        const char* label;
        const char* stateSkin;
        const char* defaultLine; // nullptr: no default theme file
        const char* expected;    // nullptr: the product's skin script
    } cases[] = {
        {"the file names a scanned theme", "", "THEME name='Night'\n", "Night"},
        {"the file includes a declared theme", "", "INCLUDE filename='Small.txt'\n", "Small"},
        {"the state names a scanned theme", "Night", "INCLUDE filename='Small.txt'\n", "Night"},
        {"the file names no theme", "", "THEME name='Gone'\n", nullptr},
        {"no file", "", nullptr, nullptr},
    };
    // The counter is static so that a repeated run in the same process also gets unused product
    // names: the first run takes ThemeFirst1 to ThemeFirst5, and the next one goes on with
    // ThemeFirst6.
    static int serial = 0;
    for (const auto& c : cases)
    {
        ThemeRig rig;
        // A product of its own: its preferences hold no "DefaultSkin" yet.
        AM_ProcessDescription d{};
        std::snprintf(d.pluginName, sizeof d.pluginName, "ThemeFirst%d", ++serial);
        std::snprintf(d.productName, sizeof d.productName, "%s", d.pluginName);
        rig.vm.setPluginDescription(d);
        // The default theme file is named after the product, so here it is ThemeFirst1default.txt
        // and so on, not the name used by the other tests.
        if (c.defaultLine) rig.write(std::string(d.pluginName) + "default.txt", c.defaultLine);
        rig.vm.setStateSkinName(c.stateSkin);
        // This call fills in the preference from what is set at that moment, so the product, the
        // default theme file and the state's skin name must all be in place before it.
        rig.vm.setPreferenceUIInf();
        const std::string product = rig.vm.getPluginDescription().toPluginNames().subName.c_str();
        EXPECT_EQ(rig.vm.getPreference("AllViews", "DefaultSkin", 0).value_or("<none>"),
                  c.expected ? c.expected : product + ".txt")
            << c.label;
    }
}

TEST(MakeDefault, WritesTheLineTheDefaultFileIsReadBackWith)
{
    ThemeRig rig;
    // A scanned theme is written by name: the theme of its index, not the list's entry
    // at that position (which is "Small").
    rig.vm.switchTheme(2);
    ASSERT_EQ(rig.vm.getThemeIndex(), 1) << "the scanned theme's own index";
    ASSERT_TRUE(rig.vm.makeCurrentSkinDefault());
    EXPECT_EQ(rig.defaultFile(), "THEME name='Night'\n");
    EXPECT_EQ(TestLogCapture::countEqual("new default theme: 'Night'"), 1);
    EXPECT_EQ(rig.vm.getPreference("AllViews", "DefaultSkin", 0).value_or(""), "Night");

    // A declared theme is written as the include of its file.
    rig.vm.switchTheme(1);
    ASSERT_TRUE(rig.vm.makeCurrentSkinDefault());
    EXPECT_EQ(rig.defaultFile(), "INCLUDE filename='Small.txt'\n");
    EXPECT_EQ(TestLogCapture::countEqual("new default: 'Small.txt'"), 1);
    // Closes the circle: the written path 'Small.txt' is looked up among the themes and comes back
    // as the name "Small".
    std::string resolved;
    ASSERT_TRUE(rig.vm.resolveDefaultSkinName(resolved));
    EXPECT_EQ(resolved, "Small");
}

TEST(MakeDefault, RefusesWithoutATargetAndWritesNothing)
{
    ThemeRig rig;
    // This file is the product's own skin and is not in the theme list. With the theme index at 0
    // there is then no theme that could be written as the default.
    rig.vm.setPath(6, (rig.scripts() / "ThemeTest.txt").wstring());
    EXPECT_FALSE(rig.vm.makeCurrentSkinDefault());
    EXPECT_EQ(TestLogCapture::countEqual("Couldn't make default: Editor opened on default theme..."), 1);
    // No theme has index 7, so the refusal is now about the script.
    rig.vm.setThemeIndex(7);
    EXPECT_FALSE(rig.vm.makeCurrentSkinDefault());
    EXPECT_EQ(TestLogCapture::countEqual("Not a valid script, can't make default"), 1);
    // The index is still 7 here, yet the message must be the one about the folder: the refusals
    // build on each other, so the order of these steps matters.
    rig.vm.clearPath(3);
    EXPECT_FALSE(rig.vm.makeCurrentSkinDefault());
    EXPECT_EQ(TestLogCapture::countEqual("Not a valid script path, can't make default"), 1);
    EXPECT_FALSE(std::filesystem::exists(rig.scripts() / "ThemeTestdefault.txt"));
}

TEST(MakeDefault, AnUnwritableFileIsLoggedAndTheOldOneStays)
{
    ThemeRig rig;
    // A folder under the file's name makes the write fail for every user, whereas removed write
    // permission would not stop a test run as root.
    std::filesystem::create_directories(rig.scripts() / "ThemeTestdefault.txt");
    // Selects "Large", a theme that can be made the default, so that the refusals tested above do
    // not apply and the write itself is reached.
    rig.vm.switchTheme(0);
    EXPECT_FALSE(rig.vm.makeCurrentSkinDefault());
    EXPECT_EQ(TestLogCapture::countContaining("couldn't write: '"), 1);
    EXPECT_TRUE(std::filesystem::is_directory(rig.scripts() / "ThemeTestdefault.txt"));
}

TEST(Themes, AThemeOfAKnownPathIsAddedOnce)
{
    ThemeRig rig;
    // The path decides what counts as a duplicate: the new name and the different last argument do
    // not make it another theme, and the first entry keeps its name.
    rig.vm.addTheme(L"Large.txt", "Large again", 0, true);
    EXPECT_EQ(rig.vm.getThemes().size(), 3u);
    EXPECT_EQ(rig.vm.getTheme(0)->name, "Large");
    // With three themes the valid positions are 0 to 2, so this asks one past the end and the next
    // line one before the start. Both must give null.
    EXPECT_EQ(rig.vm.getTheme(3), nullptr);
    EXPECT_EQ(rig.vm.getTheme(-1), nullptr);
}

TEST(Themes, SwitchingReplacesTheSkinAndFitsTheEditorToIt)
{
    ThemeRig rig;
    rig.vm.loadSetup((rig.scripts() / "ThemeTest.txt").wstring(), 0, nullptr);
    ASSERT_NE(rig.control("Main"), nullptr);
    // Checked before the switch, so that the pending sync seen afterwards must come from it.
    EXPECT_FALSE(rig.vm.isInterfaceSyncPending());
    // Capturing starts after the first load and ends right after the switch, so only the output of
    // switchTheme is judged. Each capture needs its matching GetCapturedStdout call.
    testing::internal::CaptureStdout();
    rig.vm.switchTheme(1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the host's console stays quiet";
    EXPECT_EQ(TestLogCapture::countEqual("done loading '" + (rig.scripts() / "Small.txt").string() + "'"), 1);
    EXPECT_TRUE(rig.vm.isInterfaceSyncPending()) << "the new skin's switches learn the modulators in use";
    EXPECT_EQ(rig.control("Main"), nullptr) << "the old skin went";
    // Small.txt places its pane at 40, 30 with a size of 800 by 450. The position must become 0, 0
    // while the size is kept and handed to the skin root.
    AM_ViewControl* small = rig.control("Small Main");
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->getBounds().x, 0.0f) << "moved to the editor's origin";
    EXPECT_EQ(small->getBounds().y, 0.0f);
    EXPECT_EQ(rig.vm.getSkinRoot()->getBounds().width, 800.0f);
    EXPECT_EQ(rig.vm.getSkinRoot()->getBounds().height, 450.0f);
    EXPECT_EQ(std::filesystem::path(*rig.vm.getPath(6)), rig.scripts() / "Small.txt");
    ASSERT_NE(rig.vm.findThemeByPath(), nullptr);
    EXPECT_EQ(rig.vm.findThemeByPath()->name, "Small");

    rig.vm.switchTheme(2);
    // Position 2 in the list is the theme whose own index is 1.
    EXPECT_EQ(rig.vm.getThemeIndex(), 1);
    EXPECT_NE(rig.control("Night Main"), nullptr);
    EXPECT_EQ(rig.vm.findThemeByPath()->name, "Night");
    rig.vm.switchTheme(9);
    EXPECT_NE(rig.control("Night Main"), nullptr) << "no theme there: nothing changes";
}

TEST(Themes, AChosenThemeSwitchesOnTheNextTickAndRefusesThePointerUntilThen)
{
    ThemeRig rig;
    rig.vm.loadSetup((rig.scripts() / "ThemeTest.txt").wstring(), 0, nullptr);
    rig.vm.setPreferenceUIInf();
    // Choosing the default theme in the preferences asks for it; the skin that offered
    // the choice stays until the tick.
    rig.vm.setPreference("AllViews", "DefaultSkin", "Small", 0, 1, false);
    // Holds the list position of the theme waiting to be read, here 1 for "Small"; -1 means that
    // nothing is waiting.
    EXPECT_EQ(rig.vm.getInputState().timedSetupIndex, 1);
    EXPECT_NE(rig.control("Main"), nullptr);
    EXPECT_FALSE(rig.vm.handleMouseDown(vec2{10.0f, 10.0f}, 0));
    EXPECT_EQ(TestLogCapture::countEqual("omg... handleMouseDown during timed setup"), 1);

    rig.vm.handleTimer();
    EXPECT_EQ(rig.control("Main"), nullptr);
    EXPECT_NE(rig.control("Small Main"), nullptr);
    EXPECT_EQ(rig.vm.getInputState().timedSetupIndex, -1);
    EXPECT_FALSE(rig.vm.getInputState().absolutelyNoDrawing) << "drawing is on again after the switch";
    // A tick that finds drawing switched off logs this word and does nothing else, so a count of
    // zero shows that the tick above was not skipped.
    EXPECT_EQ(TestLogCapture::countEqual("absolutelyNoDrawing"), 0);

    // A position past the end switches nothing and must not leave drawing off.
    AM_ViewThemes::selectSkin(rig.vm, 9);
    rig.vm.handleTimer();
    EXPECT_NE(rig.control("Small Main"), nullptr);
    EXPECT_EQ(rig.vm.getInputState().timedSetupIndex, -1);
    EXPECT_FALSE(rig.vm.getInputState().absolutelyNoDrawing);
}

// Switching the skin editor on over a skin read for playing reads that skin again as
// editable on the next tick, in the old one's place; a skin read as editable is not read
// again.
TEST(Themes, EditModeOverASkinReadForPlayingReadsItAgainOnTheTick)
{
    ThemeRig rig;
    // "Inner" gives the second read a parent link to rebuild, and the ALTERNATIVE line gives it a
    // reference line. Those lines are kept only by an editable read: none after the first load,
    // one after the second.
    rig.write("ThemeTest.txt", ThemeRig::pane("Main", 0, 0, 1200, 670) +
                                   "CONTROL type='Pane' name='Inner' bounds='10 10 50 50' parent='Main'\n"
                                   "ALTERNATIVE filename='Large.txt' name='Large'\n");
    const std::wstring skin = (rig.scripts() / "ThemeTest.txt").wstring();
    // As the product opens: through the default theme file, which names the skin.
    rig.write("ThemeTestdefault.txt", "INCLUDE filename='ThemeTest.txt'\n");
    rig.vm.loadSetup((rig.scripts() / "ThemeTestdefault.txt").wstring(), 0, nullptr);
    // The current path is that of the included skin, not of the default theme file the load
    // started from. It is the skin's own file that gets read again.
    EXPECT_EQ(std::filesystem::path(rig.vm.getCurrentSetupPath()), std::filesystem::path(skin));
    AM_ViewControl* played = rig.control("Main");
    ASSERT_NE(played, nullptr);
    ASSERT_FALSE(played->isMutable());
    EXPECT_TRUE(rig.vm.getSkinReferenceLines().empty());

    rig.vm.setEditMode(true);
    EXPECT_TRUE(rig.vm.isEditableRereadPending());
    EXPECT_FALSE(rig.vm.isEditModeOn());
    EXPECT_EQ(rig.control("Main"), played) << "the skin stays until the tick";
    // The tick replaces the controls, so the pointer in played must not be used after this line;
    // the controls are looked up by name again.
    rig.vm.handleTimer();
    EXPECT_FALSE(rig.vm.isEditableRereadPending());
    EXPECT_TRUE(rig.vm.isEditModeOn());
    for (const char* name : {"Main", "Inner"})
    {
        AM_ViewControl* c = rig.control(name);
        ASSERT_NE(c, nullptr) << name;
        EXPECT_TRUE(c->isMutable()) << name;
        EXPECT_TRUE(c->isEditMode()) << name;
    }
    EXPECT_EQ(rig.control("Inner")->parentControl(), rig.control("Main"));
    EXPECT_EQ(rig.vm.getSkinReferenceLines().size(), 1u);
    EXPECT_EQ(std::filesystem::path(rig.vm.getCurrentSetupPath()), std::filesystem::path(skin));
    EXPECT_NE(rig.control("*mpm* Back Panel"), nullptr) << "the editor's own panel is back";
    EXPECT_FALSE(rig.control("*mpm* Back Panel")->isMutable());

    // Kept to show that leaving and re-entering edit mode leaves the control in place: the same
    // pointer must come back, with no read pending in between.
    AM_ViewControl* edited = rig.control("Main");
    rig.vm.setEditMode(false);
    EXPECT_FALSE(rig.vm.isEditModeOn());
    rig.vm.setEditMode(true);
    EXPECT_FALSE(rig.vm.isEditableRereadPending());
    EXPECT_TRUE(rig.vm.isEditModeOn());
    EXPECT_EQ(rig.control("Main"), edited);
}

// A skin read replaces every control, among them the one an open text field answers to: the
// read for editing and a theme switch wait for the field to close.
TEST(Themes, SkinReadsWaitWhileATextFieldIsOpen)
{
    // Keeps the callback instead of calling it, so the text field stays open until the test
    // answers. It is declared before the rig because the editor holds a pointer to it and must be
    // destroyed first.
    struct HeldField : AM_ViewDialogService
    {
        void showDialog(const std::string&, const Values& values, Done d) override
        {
            shown = values;
            done = std::move(d);
        }
        Values shown;
        Done done;
    } field;
    ThemeRig rig;
    rig.vm.setDialogService(&field);
    rig.vm.loadSetup((rig.scripts() / "ThemeTest.txt").wstring(), 0, nullptr);
    AM_ViewControl* played = rig.control("Main");
    ASSERT_NE(played, nullptr);
    // The buffer is handed over together with its size and has to live until the field is answered
    // further down.
    char name[32] = "Main";
    rig.vm.startTextInputInplace(played, sizeof name, name, nullptr);
    ASSERT_TRUE(rig.vm.isTextEntryOpen());

    // Both kinds of read are requested while the field is open. Several ticks follow, to show that
    // the wait does not run out after the first.
    rig.vm.setEditMode(true);
    AM_ViewThemes::selectSkin(rig.vm, 1);
    for (int tick = 0; tick < 3; ++tick) rig.vm.handleTimer();
    EXPECT_TRUE(rig.vm.isEditableRereadPending()) << "no read while the field is open";
    EXPECT_EQ(rig.control("Main"), played);

    ASSERT_TRUE(field.done);
    field.done("OK", field.shown);
    EXPECT_FALSE(rig.vm.isTextEntryOpen());
    // One tick is enough for both requests. The chosen theme has the last word, so "Main" is gone
    // and not merely replaced by an editable copy.
    rig.vm.handleTimer();
    EXPECT_FALSE(rig.vm.isEditableRereadPending());
    EXPECT_EQ(rig.control("Main"), nullptr) << "the theme the user chose has replaced the skin";
    EXPECT_NE(rig.control("Small Main"), nullptr);
}

// A skin that came from no file (a text handed in) is switched into edit mode as it is.
TEST(Themes, EditModeOverASkinFromNoFileSwitchesAtOnce)
{
    ThemeRig rig;
    const std::string text = ThemeRig::pane("Loose", 0, 0, 90, 90);
    // The text goes straight to the parser with its length, so there is no skin path from which an
    // editable version could be read.
    rig.vm.parseSetupLine(text.c_str(), static_cast<std::int32_t>(text.size()), false);
    ASSERT_NE(rig.control("Loose"), nullptr);
    rig.vm.setEditMode(true);
    EXPECT_FALSE(rig.vm.isEditableRereadPending());
    EXPECT_TRUE(rig.vm.isEditModeOn());
    EXPECT_TRUE(rig.control("Loose")->isEditMode());
}

TEST(Themes, WhileDrawingIsOffTheTickDoesNothing)
{
    ThemeRig rig;
    rig.vm.loadSetup((rig.scripts() / "ThemeTest.txt").wstring(), 0, nullptr);
    // The request is made before drawing is turned off, and the skipped tick must not use it up:
    // the second tick still carries out the switch.
    AM_ViewThemes::selectSkin(rig.vm, 1);
    rig.vm.setAbsolutelyNoDrawing(true);
    rig.vm.handleTimer();
    EXPECT_EQ(TestLogCapture::countEqual("absolutelyNoDrawing"), 1);
    EXPECT_NE(rig.control("Main"), nullptr) << "the switch waits for a tick that runs";
    rig.vm.setAbsolutelyNoDrawing(false);
    rig.vm.handleTimer();
    EXPECT_NE(rig.control("Small Main"), nullptr);
}

TEST(Themes, IncludingDefaultReadsTheChosenSkin)
{
    ThemeRig rig;
    rig.write("ThemeTestdefault.txt", "THEME name='Large'\n");
    // The word "default" stands for the chosen skin, not for a file of that name. State and
    // preference are empty here, so the THEME line in the default theme file decides.
    rig.vm.loadSkin(L"default");
    EXPECT_NE(rig.control("Large Main"), nullptr) << "the default file's theme line";
    rig.vm.clearSetup();
    // The file still names "Large", so getting "Night" shows that the state's name comes before
    // it.
    rig.vm.setStateSkinName("Night");
    rig.vm.loadSkin(L"default");
    EXPECT_NE(rig.control("Night Main"), nullptr);
    EXPECT_EQ(rig.vm.getThemeIndex(), 1);
}

TEST(MessageSkin, ShowsTheTextOrUnspecifiedErrorInTheMiddle)
{
    ThemeRig rig;
    rig.vm.clearSetup();
    // A null text is replaced by "unspecified error". The second argument asks for the pane to be
    // centred: in a root 1200 wide, a pane of 600 would start at x = 300. The call with false at
    // the end of this test leaves it at 0.
    rig.vm.showErrorMessage(nullptr, true);
    EXPECT_EQ(TestLogCapture::countEqual("(AM_ViewMan::showErrorMessage) unspecified error"), 1);
    EXPECT_EQ(TestLogCapture::countEqual("BUTTON!"), 1);
    AM_ViewControl* pane = rig.control("MsgPane");
    ASSERT_NE(pane, nullptr);
    const AM_Rect& root = rig.vm.getSkinRoot()->getBounds();
    EXPECT_FLOAT_EQ(pane->getBounds().x, (root.width - 600.0f) * 0.5f);
    EXPECT_FLOAT_EQ(pane->getBounds().y, (root.height - 400.0f) * 0.5f);
    EXPECT_EQ(pane->getBounds().width, 600.0f);
    ASSERT_NE(rig.vm.findColour("defaultBackground"), nullptr);
    // The labels show the texts; the product's name is the message control.
    const struct
    {
        const char* label;
        const char* text;
        float size;
    } labels[] = {{"Message", "unspecified error", 20.0f},
                  {"Message2", "click link below to open FAQ in web browser", 20.0f},
                  {"Message4", "If the page does not open, please write to support@ostra.example for help.", 12.0f}};
    for (const auto& l : labels)
    {
        AM_ViewControl* label = rig.control(l.label);
        ASSERT_NE(label, nullptr) << l.label;
        ASSERT_NE(label->getLabelText(), nullptr) << l.label;
        EXPECT_STREQ(label->getLabelText(), l.text);
        ASSERT_NE(dynamic_cast<AM_FontControl*>(label), nullptr);
        EXPECT_FLOAT_EQ(dynamic_cast<AM_FontControl*>(label)->getFontSize(), l.size) << l.label;
    }
    // Starts at 0 so that the 1 expected below must have been written by the editor through the
    // pointer.
    std::int32_t shown = 0;
    rig.vm.receiveMessage(nullptr, kMsg_QueryErrorShown, 0, &shown);
    EXPECT_EQ(shown, 1);

    rig.vm.clearSetup();
    rig.vm.showErrorMessage("Installation Issue: No GUI resources", false);
    EXPECT_EQ(TestLogCapture::countEqual("(AM_ViewMan::showErrorMessage) Installation Issue: No GUI resources"), 1);
    ASSERT_NE(rig.control("MsgPane"), nullptr);
    EXPECT_EQ(rig.control("MsgPane")->getBounds().x, 0.0f);
}

TEST(BackPanel, ASkinWithoutOneGetsTheHiddenMeterAndOneWithItKeepsIt)
{
    ThemeRig rig;
    rig.vm.loadSetup((rig.scripts() / "ThemeTest.txt").wstring(), 0, nullptr);
    rig.vm.addBackPanelIfMissing(false);
    AM_ViewControl* panel = rig.control("*mpm* Back Panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->isVisible(false)) << "the meter opens on request";
    EXPECT_EQ(panel->getBounds().width, 694.0f);
    EXPECT_EQ(panel->getBounds().height, 369.0f);
    for (int row = 1; row <= 10; ++row)
        EXPECT_NE(rig.control(("*mpm* Panel " + std::to_string(row)).c_str()), nullptr) << row;
    EXPECT_NE(rig.control("*mpm* Info"), nullptr);
    // The titles are labels with their texts.
    for (const auto& [name, text] : {std::pair<const char*, const char*>{"*mpm* Title", "Module Performance Meter"},
                                     std::pair<const char*, const char*>{"*mpm* Info Title", "Info"}})
    {
        AM_ViewControl* label = rig.control(name);
        ASSERT_NE(label, nullptr) << name;
        ASSERT_NE(label->getLabelText(), nullptr) << name;
        EXPECT_STREQ(label->getLabelText(), text);
    }
    // Asking for the panel also makes it visible, which the next check relies on; a caller that
    // only wants to look at it has to find it by name, as above.
    EXPECT_EQ(rig.vm.getBackPanel(), panel);
    EXPECT_TRUE(panel->isVisible(false)) << "shown when asked for";

    // The panel exists and is visible at this point, so these calls must hide it without adding a
    // second one.
    rig.vm.addBackPanelIfMissing(false);
    rig.vm.addBackPanelIfMissing(false);
    // Walks only the direct children of the skin root and adds 1 for each matching name, so a
    // duplicate placed beside the first panel would give 2.
    int panels = 0;
    for (AM_ViewControl* c = rig.vm.getSkinRoot()->firstChildControl(); c; c = c->nextControl())
        panels += std::string(c->getName()) == "*mpm* Back Panel";
    EXPECT_EQ(panels, 1) << "a skin with its own meter keeps it";
    EXPECT_FALSE(panel->isVisible(false)) << "and it waits hidden, as a saved skin's own meter does";
}

// The scripts built into the editor address only colour slots their controls declare, so
// reading them logs no colour-id error; the panes' fills and borders arrive.
TEST(BuiltInScripts, AddressOnlyTheColourSlotsTheirControlsHave)
{
    const struct
    {
        const char* what;
        void (*read)(AM_ViewMan&);
        const char* pane;
        const char* fill;
        const char* border;
    } scripts[] = {
        {"back panel", [](AM_ViewMan& vm) { vm.addBackPanelIfMissing(false); }, "*mpm* Back Panel", "greyA0",
         "trans black"},
        {"message skin", [](AM_ViewMan& vm) { vm.showErrorMessage("broken", false); }, "MsgPane",
         "defaultBackground", "defaultBorder"},
    };
    for (const auto& k : scripts)
    {
        SCOPED_TRACE(k.what);
        ThemeRig rig;
        // The order matters: the old skin is removed first and then the log emptied, so the count
        // below covers only what reading the built-in script logs.
        rig.vm.clearSetup();
        TestLogCapture::lines().clear();
        k.read(rig.vm);
        EXPECT_EQ(TestLogCapture::countContaining("addresses colour with id"), 0);
        AM_ViewControl* pane = rig.control(k.pane);
        ASSERT_NE(pane, nullptr);
        // Slot 0 is the fill and slot 1 the border. Each is checked for null before its name is
        // read, and slots 2 and 3 must be empty, since the pane declares just these two.
        ASSERT_NE(pane->getColour(0), nullptr);
        EXPECT_STREQ(pane->getColour(0)->getName(), k.fill);
        ASSERT_NE(pane->getColour(1), nullptr);
        EXPECT_STREQ(pane->getColour(1)->getName(), k.border);
        EXPECT_EQ(pane->getColour(2), nullptr);
        EXPECT_EQ(pane->getColour(3), nullptr);
    }
}
} // namespace
