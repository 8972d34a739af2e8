// Our own file and folder picker: what it lists and in which order, how a choice or a typed
// path is answered, folders that cannot be read, and the picker window under its own Xvfb
// driven by keys and clicks through the editor's dialog service, with a golden of the drawn
// window.

#include "AM_View/Window/AM_FilePickerWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include "AM_View/Window/AM_EditorDialogs.h"
#include "AM_View/Software/AM_AGG_Context.h"
#include "platform/x11/AM_XcbConnection.h"
#include "tests/support/GoldenPng.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Unprivileged.h"
#include "tests/support/VeraFontOnly.h"
#include "tests/support/XvfbServer.h"

namespace fs = std::filesystem;

namespace
{

// A folder of samples: two folders (one named like a sample), samples of either case, a
// text file, a hidden sample and numbered pads.
struct SampleFolder
{
    // Has to stay above root, which is initialised from its path; members are initialised in the
    // order of their declaration.
    TempFolder temp;
    fs::path root = temp.path;
    SampleFolder()
    {
        // The folders come before the files, since an ofstream does not create missing parents:
        // without Drums, the file Drums/inner.wav would silently not be written.
        fs::create_directory(root / "Drums");
        fs::create_directory(root / "bank.wav");
        for (const char* name : {"kick.wav", "Snare.WAV", "notes.txt", ".hidden.wav", "Pad 10.wav", "Pad 2.wav",
                                 "Drums/inner.wav"})
            std::ofstream(root / name) << "x";
    }
};

// Builds the request the tests vary. An empty pattern leaves the file type unset, which is how a
// request without any filter is made; otherwise the type is called Sample, a name that comes back
// in the picker's message about a file of the wrong type.
AM_FileDialogRequest request(const fs::path& start, bool folders = false, const std::string& pattern = "*.wav")
{
    AM_FileDialogRequest r;
    r.title = folders ? "Pick a Folder" : "Select a Sample";
    if (!pattern.empty()) r.fileType = std::make_pair(std::string("Sample"), pattern);
    r.startFolder = start;
    r.pickFolders = folders;
    return r;
}

// Keeps the order of the entries, so that comparing with a list of names checks the sorting as
// well as the filtering.
std::vector<std::string> namesOf(const AM_FilePicker& picker)
{
    std::vector<std::string> names;
    for (const AM_FilePicker::Entry& e : picker.entries())
        names.push_back(e.name);
    return names;
}
} // namespace

// The pattern is split at semicolons, with blanks and empty pieces dropped: " *.wav ;;*.flac"
// gives .wav and .flac. An empty result means no filter, and one piece that matches everything is
// enough for it, so "*.wav; *.*" gives an empty list and not just .wav.
TEST(FilePicker, PatternsGiveLowerCaseExtensionsAndAStarLetsEveryFileThrough)
{
    const struct
    {
        const char* pattern;
        std::vector<std::string> extensions;
    } cases[] = {
        {"*.wav", {".wav"}},
        {"*.wav; *.AIF", {".wav", ".aif"}},
        {" *.wav ;;*.flac", {".wav", ".flac"}},
        {"wav", {".wav"}},
        {"*", {}},
        {"*.wav; *.*", {}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AM_FilePicker::extensionsOf(c.pattern), c.extensions) << c.pattern;
}

TEST(FilePicker, ListsTheParentThenFoldersThenFilesOfTheTypeInNaturalOrder)
{
    SampleFolder f;
    const struct
    {
        bool folders;
        const char* pattern;
        std::vector<std::string> names;
    } cases[] = {
        {false, "*.wav", {"..", "bank.wav", "Drums", "kick.wav", "Pad 2.wav", "Pad 10.wav", "Snare.WAV"}},
        {false, "", {"..", "bank.wav", "Drums", "kick.wav", "notes.txt", "Pad 2.wav", "Pad 10.wav", "Snare.WAV"}},
        {false, "*.txt", {"..", "bank.wav", "Drums", "notes.txt"}},
        {true, "*.wav", {"..", "bank.wav", "Drums"}},
    };
    for (const auto& c : cases)
    {
        const AM_FilePicker picker(request(f.root, c.folders, c.pattern));
        EXPECT_EQ(picker.folder(), f.root);
        EXPECT_EQ(namesOf(picker), c.names) << c.pattern << (c.folders ? " folders" : " files");
        EXPECT_TRUE(picker.problem().empty()) << picker.problem();
    }
    // Index 0 is the parent entry, so index 1 is bank.wav, the first of the folders.
    EXPECT_TRUE(AM_FilePicker(request(f.root)).entries()[1].folder) << "a folder named like a sample is a folder";
    EXPECT_NE(namesOf(AM_FilePicker(request("/"))).front(), "..") << "the root has no parent entry";
}

// A link to a folder is sorted among the folders and one to a file among the files, where the
// pattern applies to the link's own name. The target of dangling.wav does not exist, so its
// matching extension does not get it listed.
TEST(FilePicker, LinksAreTakenForWhatTheyPointAtAndDanglingOnesAreLeftOut)
{
    SampleFolder f;
    fs::create_directory_symlink(f.root / "Drums", f.root / "Linked kit");
    fs::create_symlink(f.root / "kick.wav", f.root / "linked.wav");
    fs::create_symlink(f.root / "gone.wav", f.root / "dangling.wav");
    const AM_FilePicker picker(request(f.root));
    EXPECT_EQ(namesOf(picker), (std::vector<std::string>{"..", "bank.wav", "Drums", "Linked kit", "kick.wav",
                                                         "linked.wav", "Pad 2.wav", "Pad 10.wav", "Snare.WAV"}));
    // "Linked kit" is at 3, after the parent, bank.wav and Drums. At 5, after kick.wav, comes
    // linked.wav.
    EXPECT_TRUE(picker.entries()[3].folder);
    EXPECT_FALSE(picker.entries()[5].folder);
}

// Typed text is taken relative to the folder shown unless it is absolute, and the answer is a
// normalised path: Drums/../kick.wav gives kick.wav in the root. In file mode a folder is entered,
// while in folder mode it is the choice itself. Empty text chooses the shown folder in folder
// mode, but in file mode only asks for a name.
TEST(FilePicker, ConfirmingATypedTextEntersChoosesOrSaysWhyNot)
{
    SampleFolder f;
    using Step = AM_FilePicker::Step;
    const struct
    {
        bool folders;
        std::string typed;
        Step step;
        fs::path result; // the choice, or the folder entered; empty: the picker stays
        // Just the end of the expected line is given. An empty text is the end of any line, so the
        // cases that have one say nothing about the line.
        const char* problem;
    } cases[] = {
        {false, "kick.wav", Step::Chosen, f.root / "kick.wav", ""},
        {false, "Snare.WAV", Step::Chosen, f.root / "Snare.WAV", ""},
        {false, "Drums/inner.wav", Step::Chosen, f.root / "Drums/inner.wav", ""},
        {false, "Drums/../kick.wav", Step::Chosen, f.root / "kick.wav", ""},
        {false, (f.root / "Pad 2.wav").string(), Step::Chosen, f.root / "Pad 2.wav", ""},
        {false, "bank.wav", Step::Entered, f.root / "bank.wav", ""},
        {false, "Drums/", Step::Entered, f.root / "Drums", ""},
        {false, "notes.txt", Step::Stayed, {}, "is not of the type Sample (*.wav)."},
        {false, "missing.wav", Step::Stayed, {}, "does not exist."},
        {false, "", Step::Stayed, {}, "Choose a file or type its name."},
        {false, "x.wav; touch pwned", Step::Stayed, {}, "does not exist."},
        {false, "$(touch pwned).wav", Step::Stayed, {}, "does not exist."},
        {true, "", Step::Chosen, f.root, ""},
        {true, "Drums", Step::Chosen, f.root / "Drums", ""},
        {true, "bank.wav", Step::Chosen, f.root / "bank.wav", ""},
        {true, "kick.wav", Step::Stayed, {}, "is a file, not a folder."},
        {true, "nowhere", Step::Stayed, {}, "does not exist."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE((c.folders ? "folders: '" : "files: '") + c.typed + "'");
        AM_FilePicker picker(request(f.root, c.folders));
        EXPECT_EQ(picker.confirm(c.typed), c.step);
        if (c.step == Step::Chosen)
            EXPECT_EQ(picker.chosen(), c.result);
        else
            EXPECT_EQ(picker.chosen(), std::nullopt);
        // Only entering moves the picker. A choice or a refusal leaves it in the folder where it
        // was.
        EXPECT_EQ(picker.folder(), c.step == Step::Entered ? c.result : f.root);
        const std::string& line = picker.problem();
        // The length is tested first because the subtraction is unsigned: for a line shorter than
        // the expected end it would wrap round, and compare throws when its start lies past the
        // end of the string.
        EXPECT_TRUE(line.size() >= std::string(c.problem).size() &&
                    line.compare(line.size() - std::string(c.problem).size(), std::string::npos, c.problem) == 0)
            << line;
    }
    EXPECT_FALSE(fs::exists(f.root / "pwned")) << "a typed text is only ever a path";
    // A shell would run touch in the working directory of the process, not in the sample folder,
    // so both places are checked.
    EXPECT_FALSE(fs::exists("pwned"));
}

TEST(FilePicker, TheTildeStartsAtTheHomeFolder)
{
    SampleFolder f;
    const char* was = std::getenv("HOME");
    // Copied before HOME is changed, as setenv may invalidate the text getenv pointed to.
    // Afterwards the old pointer only tells whether the variable was set.
    const std::string saved = was ? was : "";
    ::setenv("HOME", (f.root / "Drums").c_str(), 1);
    AM_FilePicker files(request(f.root));
    // These checks are EXPECTs, which carry on after a failure, so a failing one does not skip the
    // restoring of HOME at the end.
    EXPECT_EQ(files.confirm("~/inner.wav"), AM_FilePicker::Step::Chosen);
    EXPECT_EQ(files.chosen(), f.root / "Drums/inner.wav");
    AM_FilePicker folders(request(f.root, true));
    EXPECT_EQ(folders.confirm("~"), AM_FilePicker::Step::Chosen);
    EXPECT_EQ(folders.chosen(), f.root / "Drums");
    // Without a start folder the picker opens at home.
    AM_FileDialogRequest none = request(f.root);
    none.startFolder.reset();
    EXPECT_EQ(AM_FilePicker(none).folder(), f.root / "Drums");
    // A variable that was not set is removed again rather than set to an empty text, which other
    // code could tell apart from a missing one.
    if (was)
        ::setenv("HOME", saved.c_str(), 1);
    else
        ::unsetenv("HOME");
}

TEST(FilePicker, AStartFolderThatIsGoneOpensTheNearestFolderAboveIt)
{
    SampleFolder f;
    // Neither gone nor deeper exists, so the picker has to climb two levels to reach a folder it
    // can list.
    const AM_FilePicker picker(request(f.root / "gone" / "deeper"));
    EXPECT_EQ(picker.folder(), f.root);
    // The parent entry, two folders and four samples: the full listing of the root, not an empty
    // one left over from the missing folder.
    EXPECT_EQ(namesOf(picker).size(), 7u);
    // A file as the start: its folder.
    EXPECT_EQ(AM_FilePicker(request(f.root / "kick.wav")).folder(), f.root);
}

TEST(FilePicker, AFolderThatCannotBeReadLeavesThePickerWhereItWasWithALine)
{
    SampleFolder f;
    AM_FilePicker picker(request(f.root));
    // The listing from before the failure is expected to stay as it is, including the entry for
    // the folder that has been deleted.
    const std::vector<std::string> before = namesOf(picker);
    // The folder goes away between listing and choosing it.
    fs::remove_all(f.root / "Drums");
    // Stops the test if the order of the listing ever changes, since the index 2 used next would
    // then activate something else.
    ASSERT_EQ(picker.entries()[2].name, "Drums");
    EXPECT_EQ(picker.activate(2), AM_FilePicker::Step::Stayed);
    EXPECT_EQ(picker.folder(), f.root);
    EXPECT_EQ(namesOf(picker), before);
    EXPECT_NE(picker.problem().find("Cannot open the folder \"" + (f.root / "Drums").string() + "\": "),
              std::string::npos)
        << picker.problem();
    // Going up and back in clears the line.
    EXPECT_EQ(picker.activate(0), AM_FilePicker::Step::Entered);
    EXPECT_EQ(picker.folder(), f.root.parent_path());
    EXPECT_TRUE(picker.problem().empty());
    fs::create_directory(f.root / "Locked");
    // Permission bits do not hold back the superuser, who could still list a folder with no rights
    // at all, so this part has to run without those privileges.
    unprivileged::run({f.root}, [&] {
        fs::permissions(f.root / "Locked", fs::perms::none);
        AM_FilePicker locked(request(f.root));
        EXPECT_EQ(locked.confirm("Locked"), AM_FilePicker::Step::Stayed);
        EXPECT_EQ(locked.folder(), f.root);
        EXPECT_NE(locked.problem().find("Cannot open the folder"), std::string::npos);
        // The rights come back within the same run, so that the folder can be opened again when
        // the tree is deleted.
        fs::permissions(f.root / "Locked", fs::perms::owner_all);
    });
}

// The byte FF never occurs in valid UTF-8. The entry's name shows U+FFFD in its place, the bytes
// EF BF BD, but its path keeps the original byte. An answer built from the shown name would point
// to a file that does not exist.
TEST(FilePicker, NamesThatAreNotUtf8AreShownReplacedAndChosenByTheirRealPath)
{
    SampleFolder f;
    const fs::path odd = f.root / "odd\xFF.wav";
    std::ofstream(odd) << "x";
    AM_FilePicker picker(request(f.root));
    // The number of entries serves as "not found": if no path matches, the ASSERT_LT below stops
    // the test before the index is used.
    std::size_t at = picker.entries().size();
    for (std::size_t i = 0; i < picker.entries().size(); ++i)
        if (picker.entries()[i].path == odd) at = i;
    ASSERT_LT(at, picker.entries().size());
    EXPECT_EQ(picker.entries()[at].name, "odd\xEF\xBF\xBD.wav");
    EXPECT_EQ(picker.activate(at), AM_FilePicker::Step::Chosen);
    EXPECT_EQ(picker.chosen(), odd);
}

// --- the window -------------------------------------------------------------------------------

namespace
{
// The server is started by the first window test that asks for it and then shared by the later
// ones in this process.
XvfbServer& filePickerXvfb()
{
    static XvfbServer s;
    return s;
}

// Lets the window catch up with what was sent to it. After the sync it is pumped ten times with 2
// ms in between, so each call takes at least 20 ms. The window may be done when this returns,
// which is why the key script asks before every key.
void settle(AM_FilePickerWindow& w)
{
    w.connection().sync();
    for (int i = 0; i < 10; ++i)
    {
        w.pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Sends a press and a release for each key and settles after each pair, so that a key acts on the
// state the one before it left. Once the window is done the rest of the keys are dropped, as a
// Return or an Escape may end it early.
void type(AM_FilePickerWindow& w, std::initializer_list<std::uint32_t> keysyms, std::uint16_t state = 0)
{
    for (const std::uint32_t keysym : keysyms)
    {
        if (w.isDone()) return;
        const std::uint8_t code = w.window().keycodeOf(keysym);
        // Code 0 means that the keyboard map has no key for the symbol. An ASSERT returns only
        // from this helper, so the calling script goes on with its next step after the failure.
        ASSERT_NE(code, 0) << keysym;
        w.window().sendKey(true, code, state);
        w.window().sendKey(false, code, state);
        settle(w);
    }
}

// Printable ASCII: the key symbols are the characters; capitals are typed with Shift.
void typeText(AM_FilePickerWindow& w, const std::string& text)
{
    for (const char c : text)
    {
        // The Shift is carried by the state alone and no Shift key is pressed: 'D' goes out as the
        // key for 'd' with the Shift bit set.
        const bool capital = c >= 'A' && c <= 'Z';
        type(w, {static_cast<std::uint32_t>(capital ? c - 'A' + 'a' : c)}, capital ? XCB_MOD_MASK_SHIFT : 0);
    }
}

void clickAt(AM_FilePickerWindow& w, std::int32_t x, std::int32_t y)
{
    w.window().sendButton(true, 1, x, y, 0);
    // The state of an X button event tells what was held just before it: nothing for the press,
    // button 1 (0x100) for the release.
    w.window().sendButton(false, 1, x, y, 0x100);
    settle(w);
}

void clickPart(AM_FilePickerWindow& w, AM_FilePickerWindow::Part part)
{
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    w.partRect(part, x, y, width, height);
    clickAt(w, x + width / 2, y + height / 2);
}

class FilePickerUnderX : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SARVO_REQUIRE_XVFB(filePickerXvfb());
        SARVO_USE_ONLY_VERA_FONT();
    }
    // The font finder is static state of the context class and would outlast this fixture, so it
    // is cleared for the tests that follow.
    void TearDown() override { AM_AGG_Context::setSystemFontFinder(nullptr); }

    // A request through the editor's dialog service, answered by `drive` once the picker
    // window is up.
    std::optional<fs::path> pick(const AM_FileDialogRequest& r, const std::function<void(AM_FilePickerWindow&)>& drive,
                                 std::optional<std::string> chooserBus = std::string())
    {
        AM_EditorDialogs::Host h;
        h.runner.display = filePickerXvfb().displayName();
        h.runner.periodMs = 5;
        h.chooserBus = std::move(chooserBus);
        // Has to be alive during the call to dialogService() below, as the service reaches the
        // picker, and with it the callback set here, through this object.
        AM_EditorDialogs dialogs(h);
        bool opened = false;
        dialogs.setPickerOpened(
            [&](AM_FilePickerWindow& w)
            {
                opened = true;
                settle(w);
                drive(w);
                // A picker the script left open is cancelled, so the test cannot hang.
                if (!w.isDone()) type(w, {XKB_KEY_Escape});
            });
        // Does not return until the picker is done, which is why the script runs from the callback
        // and cannot follow this line.
        const auto answer = dialogService().showFileDialog(r);
        EXPECT_TRUE(opened);
        return answer;
    }

    // A new fixture object is made for each test, so files that one test adds are not seen by the
    // next. The cases of a single test share the folder.
    SampleFolder f;
};
} // namespace

TEST_F(FilePickerUnderX, RequestsThroughTheDialogServiceAnswerWhatWasPicked)
{
    using Keys = std::function<void(AM_FilePickerWindow&)>;
    const struct
    {
        const char* name;
        bool folders;
        fs::path start;
        Keys keys;
        // No value means that the picker was cancelled, by the script itself or by the Escape that
        // pick() sends when the script leaves the window open.
        std::optional<fs::path> answer;
    } cases[] = {
        {"typed name", false, f.root,
         [](AM_FilePickerWindow& w) {
             // The list has the focus at first, so a Tab is needed to reach the field. Without it
             // the letters would select entries by their first character.
             type(w, {XKB_KEY_Tab});
             typeText(w, "kick.wav");
             type(w, {XKB_KEY_Return});
         },
         f.root / "kick.wav"},
        {"type-ahead in the list", false, f.root,
         [](AM_FilePickerWindow& w) { type(w, {XKB_KEY_p, XKB_KEY_p, XKB_KEY_Return}); }, f.root / "Pad 10.wav"},
        {"into a folder named like a file and back up", false, f.root,
         [](AM_FilePickerWindow& w) {
             // The b selects bank.wav and Return enters it. BackSpace in the list goes up to the
             // parent, where End selects the last entry, Snare.WAV, for the final Return.
             type(w, {XKB_KEY_b, XKB_KEY_Return, XKB_KEY_BackSpace, XKB_KEY_End, XKB_KEY_Return});
         },
         f.root / "Snare.WAV"},
        {"escape", false, f.root, [](AM_FilePickerWindow& w) { type(w, {XKB_KEY_Down, XKB_KEY_Escape}); },
         std::nullopt},
        {"the close box", false, f.root,
         [](AM_FilePickerWindow& w) {
             w.window().sendCloseRequest();
             settle(w);
         },
         std::nullopt},
        {"cancel button", false, f.root,
         [](AM_FilePickerWindow& w) { clickPart(w, AM_FilePickerWindow::Part::Cancel); }, std::nullopt},
        {"a missing name stays open", false, f.root,
         [](AM_FilePickerWindow& w) {
             type(w, {XKB_KEY_Tab});
             typeText(w, "missing.wav");
             type(w, {XKB_KEY_Return});
             // The refused name must not end the window. The answer is still empty in the end,
             // because pick() cancels what is left open.
             EXPECT_FALSE(w.isDone());
             EXPECT_NE(w.picker().problem().find("does not exist"), std::string::npos);
         },
         std::nullopt},
        {"folder: OK takes the folder shown", true, f.root,
         [](AM_FilePickerWindow& w) { clickPart(w, AM_FilePickerWindow::Part::OK); }, f.root},
        {"folder: enter one, then OK", true, f.root,
         [](AM_FilePickerWindow& w) {
             // Return on a selected folder in the list enters it, even when folders are being
             // picked. The field is empty afterwards, so the later Return, two Tabs further on,
             // takes the folder shown, which is now Drums.
             type(w, {XKB_KEY_d, XKB_KEY_Return});
             EXPECT_TRUE(w.fieldText().empty());
             type(w, {XKB_KEY_Tab, XKB_KEY_Tab, XKB_KEY_Return});
         },
         f.root / "Drums"},
        {"folder: a selected folder is taken by OK", true, f.root,
         [](AM_FilePickerWindow& w) {
             // With nothing selected at first, the first Down lands on the parent entry and the
             // second on bank.wav. Selecting fills the field, and OK then takes that folder
             // instead of the one shown.
             type(w, {XKB_KEY_Down, XKB_KEY_Down});
             EXPECT_EQ(w.fieldText(), "bank.wav");
             clickPart(w, AM_FilePickerWindow::Part::OK);
         },
         f.root / "bank.wav"},
        {"a start folder that is gone", false, f.root / "gone",
         [](AM_FilePickerWindow& w) { type(w, {XKB_KEY_k, XKB_KEY_Return}); }, f.root / "kick.wav"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pick(request(c.start, c.folders), c.keys), c.answer);
    }
}

TEST_F(FilePickerUnderX, ATypedPathStartedInTheListIsConfirmedFromTheField)
{
    const auto answer = pick(request(f.root),
                             [&](AM_FilePickerWindow& w)
                             {
                                 typeText(w, "/");
                                 // The slash took the focus along, so the BackSpace that follows
                                 // deletes it from the field. In the list the same key would go to
                                 // the parent folder.
                                 EXPECT_EQ(w.focusedPart(), AM_FilePickerWindow::Part::Field);
                                 // The slash is in the field; type the rest of the path over it.
                                 type(w, {XKB_KEY_BackSpace});
                                 typeText(w, (f.root / "Drums/inner.wav").string());
                                 type(w, {XKB_KEY_Return});
                             });
    EXPECT_EQ(answer, f.root / "Drums/inner.wav");
}

TEST_F(FilePickerUnderX, ClicksSelectADoubleClickActsAndTheListScrollsWithTheSelection)
{
    // Thirty more samples make 37 entries with the seven already there, more than the list can
    // show at once.
    for (int i = 0; i < 30; ++i)
        std::ofstream(f.root / ("take " + std::to_string(i) + ".wav")) << "x";
    const auto answer = pick(request(f.root),
                             [&](AM_FilePickerWindow& w)
                             {
                                 std::int32_t x = 0, y = 0, width = 0, height = 0;
                                 // An ASSERT in this callback leaves only the callback. The window
                                 // is then still open, and pick() cancels it, so the answer check
                                 // at the end fails too.
                                 ASSERT_TRUE(w.rowRect(3, x, y, width, height));
                                 clickAt(w, x + 40, y + height / 2);
                                 EXPECT_EQ(w.selectedIndex(), 3u);
                                 EXPECT_EQ(w.fieldText(), w.picker().entries()[3].name);
                                 type(w, {XKB_KEY_End});
                                 EXPECT_EQ(w.selectedIndex(), w.picker().entries().size() - 1);
                                 EXPECT_GT(w.firstVisibleRow(), 0u) << "the selection stays in view";
                                 EXPECT_TRUE(w.rowRect(w.selectedIndex(), x, y, width, height));
                                 // Back to the top, as the rows clicked next are found by rowRect
                                 // and have to be in view.
                                 type(w, {XKB_KEY_Home});
                                 EXPECT_EQ(w.firstVisibleRow(), 0u);
                                 // Two clicks on "Drums": the picker enters it.
                                 ASSERT_TRUE(w.rowRect(2, x, y, width, height));
                                 clickAt(w, x + 40, y + height / 2);
                                 clickAt(w, x + 40, y + height / 2);
                                 EXPECT_EQ(w.picker().folder(), f.root / "Drums");
                                 // In Drums the parent entry is row 0 and inner.wav row 1. A
                                 // double click on a file chooses it and ends the picker, where
                                 // one on a folder entered it.
                                 ASSERT_TRUE(w.rowRect(1, x, y, width, height));
                                 clickAt(w, x + 40, y + height / 2);
                                 clickAt(w, x + 40, y + height / 2);
                             });
    EXPECT_EQ(answer, f.root / "Drums/inner.wav");
}

TEST_F(FilePickerUnderX, TheScrollBarsThumbDragsTheListAndTheTrackPages)
{
    for (int i = 0; i < 30; ++i)
        std::ofstream(f.root / ("take " + std::to_string(i) + ".wav")) << "x";
    pick(request(f.root), [&](AM_FilePickerWindow& w) {
        const std::size_t count = w.picker().entries().size();
        float tx = 0, ty = 0, tw = 0, th = 0, x = 0, y = 0, width = 0, height = 0;
        w.scrollTrackRect(tx, ty, tw, th);
        ASSERT_TRUE(w.scrollThumbRect(x, y, width, height));
        std::int32_t lx = 0, ly = 0, lw = 0, lh = 0;
        w.partRect(AM_FilePickerWindow::Part::List, lx, ly, lw, lh);
        // Whole rows only: the division drops a row that is partly cut off.
        const std::size_t visible = static_cast<std::size_t>(lh - 2) / 18;
        // The first row shown when the list is scrolled to its end. With 37 entries and, say, 15
        // visible rows it would be 22.
        const std::size_t last = count - visible;
        // The bar is vertical, so this x holds for all drags and clicks below, wherever the thumb
        // has moved to.
        const auto cx = static_cast<std::int32_t>(x + width / 2);
        const std::size_t noneSelected = w.selectedIndex();
        // Presses the thumb's middle, moves by `by` and lets go.
        const auto drag = [&](std::int32_t by) {
            // Measured again for each drag, since the one before has moved the thumb and a press
            // at its old place could hit the track instead.
            ASSERT_TRUE(w.scrollThumbRect(x, y, width, height));
            const auto grab = static_cast<std::int32_t>(y + height / 2);
            const std::int32_t toY = grab + by;
            w.window().sendButton(true, 1, cx, grab, 0);
            // The way is covered in two moves, both with button 1 reported as held (0x100), so the
            // list has to follow the thumb through a position in between.
            w.window().sendMotion(cx, (grab + toY) / 2, 0x100);
            w.window().sendMotion(cx, toY, 0x100);
            w.window().sendButton(false, 1, cx, toY, 0x100);
            settle(w);
        };
        // Half the track down shows the entries from about the middle.
        const auto half = static_cast<std::int32_t>(th / 2);
        drag(half);
        // Half the track stands for half the entries, rounded to the nearest: 37 entries give 0.5
        // * 37 + 0.5 = 19. The cap applies when the last page starts earlier than that.
        EXPECT_EQ(w.firstVisibleRow(), std::min(last, static_cast<std::size_t>(0.5f * count + 0.5f)));
        EXPECT_EQ(w.selectedIndex(), noneSelected) << "dragging the thumb selects nothing";
        EXPECT_TRUE(w.fieldText().empty());
        // Past either end stops at the last or the first page.
        drag(static_cast<std::int32_t>(th) + 200);
        EXPECT_EQ(w.firstVisibleRow(), last);
        drag(-static_cast<std::int32_t>(th) - 200);
        EXPECT_EQ(w.firstVisibleRow(), 0u);
        drag(static_cast<std::int32_t>(th));
        EXPECT_EQ(w.firstVisibleRow(), last);
        // A press in the track above the thumb goes a page up, below it a page down.
        ASSERT_TRUE(w.scrollThumbRect(x, y, width, height));
        clickAt(w, cx, static_cast<std::int32_t>(ty) + 2);
        // A page is the full number of visible rows, with no row repeated from the page before.
        EXPECT_EQ(w.firstVisibleRow(), last - visible);
        clickAt(w, cx, static_cast<std::int32_t>(ty + th) - 2);
        EXPECT_EQ(w.firstVisibleRow(), last);
        // Moving without the button held after a release scrolls no more.
        w.window().sendMotion(cx, static_cast<std::int32_t>(ty) + 2, 0);
        settle(w);
        EXPECT_EQ(w.firstVisibleRow(), last);
    });
}

// The bus is a real one, but nothing on it answers as a file chooser. The request has to fall
// through to our window with its filter and start folder intact.
TEST_F(FilePickerUnderX, WithNoChooserOnTheBusOurPickerListsFiltersAndAnswers)
{
    PrivateBus bus;
    if (!bus.running()) GTEST_SKIP() << "dbus-daemon could not start";
    std::vector<std::string> listed;
    const auto answer = pick(request(f.root),
                             [&](AM_FilePickerWindow& w) {
                                 // The names are copied out here and compared after pick() has
                                 // returned, as the window is only at hand within the callback.
                                 for (const auto& e : w.picker().entries())
                                     listed.push_back(e.name);
                                 type(w, {XKB_KEY_k, XKB_KEY_Return});
                             },
                             bus.address);
    EXPECT_EQ(answer, f.root / "kick.wav");
    EXPECT_EQ(listed, (std::vector<std::string>{"..", "bank.wav", "Drums", "kick.wav", "Pad 2.wav", "Pad 10.wav",
                                                "Snare.WAV"}));
}

TEST_F(FilePickerUnderX, TheDesktopChooserAnswersInsteadOfOurPickerUnlessItFails)
{
    PrivateBus bus;
    if (!bus.running()) GTEST_SKIP() << "dbus-daemon could not start";
    std::atomic<std::uint32_t> code{0}; // read on the chooser's thread
    FakeChooser chooser(bus.address, [&](AM_DBus::Connection& b, const AM_DBus::Message& call, const std::string& handle) {
        // The handle of the request is returned first and the response follows under that same
        // handle, so the caller can match the two.
        FakeChooser::replyHandle(b, call, handle);
        b.send(FakeChooser::response(handle, code, code == 0 ? std::vector<std::string>{"file:///chosen/by%20desktop.wav"}
                                                             : std::vector<std::string>{}));
    });
    ASSERT_TRUE(chooser.owned);
    AM_EditorDialogs::Host h;
    h.runner.display = filePickerXvfb().displayName();
    h.runner.periodMs = 5;
    h.runner.place = [](AM_DialogWindow::Options& o) {
        // This window id shows up in the first call as the parent "x11:2a00007", written in
        // hexadecimal without a 0x.
        o.transientFor = 0x2a00007;
        return true;
    };
    h.chooserBus = bus.address;
    AM_EditorDialogs dialogs(h);
    int ours = 0;
    dialogs.setPickerOpened([&](AM_FilePickerWindow& w) {
        ++ours;
        settle(w);
        type(w, {XKB_KEY_Escape});
    });
    const struct
    {
        std::uint32_t code;
        // The chooser answers with a file URI, so the path has to come out decoded:
        // by%20desktop.wav becomes "by desktop.wav".
        std::optional<fs::path> answer;
        int oursOpened;
    } cases[] = {
        {0, fs::path("/chosen/by desktop.wav"), 0},
        {1, std::nullopt, 0}, // cancelled in the chooser: no second picker
        {2, std::nullopt, 1}, // the chooser failed: ours opens (and is cancelled here)
    };
    for (const auto& c : cases)
    {
        code = c.code;
        ours = 0;
        EXPECT_EQ(dialogService().showFileDialog(request(f.root)), c.answer) << c.code;
        // The codes 1 and 2 both end without an answer, as our own picker is cancelled too. Only
        // this count tells a cancelled chooser from a failed one.
        EXPECT_EQ(ours, c.oursOpened) << c.code;
    }
    const std::vector<AM_DBus::Message> calls = chooser.calls();
    ASSERT_FALSE(calls.empty());
    // The call carries the parent window, the title and the options in this order. All the cases
    // send the same request, so looking at the first call is enough.
    EXPECT_EQ(calls[0].values[0].text, "x11:2a00007");
    EXPECT_EQ(calls[0].values[1].text, "Select a Sample");
    const AM_DBus::Value* filters = calls[0].values[2].find("filters");
    ASSERT_NE(filters, nullptr);
    EXPECT_EQ(filters->items[0].items[0].text, "Sample");
    // Portal patterns are case sensitive, so each letter is offered in both cases. That way the
    // desktop's chooser also shows Snare.WAV, as our own list does.
    EXPECT_EQ(filters->items[0].items[1].items[0].items[1].text, "*.[wW][aA][vV]");
    // The folder is sent as bytes with a closing zero. The count in std::string(1, '\0') is
    // needed, because appending the literal "\0" would add nothing.
    EXPECT_EQ(calls[0].values[2].find("current_folder")->text, f.root.string() + std::string(1, '\0'));
}

TEST_F(FilePickerUnderX, ThePickerIsTitledAndCentredOnTheEditor)
{
    AM_EditorDialogs::Host h;
    h.runner.display = filePickerXvfb().displayName();
    h.runner.periodMs = 5;
    h.chooserBus = std::string();
    h.runner.place = [](AM_DialogWindow::Options& o)
    {
        o.areaX = 100;
        o.areaY = 60;
        o.areaWidth = 800;
        o.areaHeight = 600;
        return true;
    };
    AM_EditorDialogs dialogs(h);
    // Filled in by the callback and checked after the dialog has returned, when the window is no
    // longer at hand.
    std::string title;
    std::int32_t x = 0, y = 0;
    dialogs.setPickerOpened(
        [&](AM_FilePickerWindow& w)
        {
            title = w.title();
            x = w.rootX();
            y = w.rootY();
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            // Nothing is pumped in this callback, so the close request waits until the callback
            // has returned and the dialog's own loop handles it.
            w.window().sendCloseRequest();
        });
    EXPECT_EQ(showFolderDialog("Select Samples", f.root), std::nullopt);
    EXPECT_EQ(title, "Select Samples");
    // The offset of the area counts as well as its size: a window 600 wide would stand at 100 +
    // (800 - 600) / 2 = 200.
    EXPECT_EQ(x, 100 + (800 - AM_FilePickerWindow::kWidth) / 2);
    EXPECT_EQ(y, 60 + (600 - AM_FilePickerWindow::kHeight) / 2);
}

TEST_F(FilePickerUnderX, TheDrawnPickerMatchesItsGoldenAndTheScreen)
{
    // The font folder is the same on every machine that runs these tests.
    AM_DialogWindow::Options options;
    options.display = filePickerXvfb().displayName();
    std::string error;
    AM_FileDialogRequest r = request(kTestVeraFolder, false, "*.ttf");
    r.fileType->first = "Font";
    // Opened directly, without the dialog service and its loop, so the window moves on only when
    // settle() pumps it and stays open for its pixels to be read.
    auto w = AM_FilePickerWindow::open(r, options, error);
    ASSERT_TRUE(w) << error;
    settle(*w);
    type(*w, {XKB_KEY_Tab});
    typeText(*w, "x.ttf");
    // Return on the missing x.ttf is refused and leaves the window open. Three Tabs lead from the
    // field back round to the list, where the second v moves on to the next name with that letter.
    type(*w, {XKB_KEY_Return, XKB_KEY_Tab, XKB_KEY_Tab, XKB_KEY_Tab, XKB_KEY_v, XKB_KEY_v});
    // Makes sure the keys reached the intended state. Without it a script gone astray would show
    // up only as an unexplained difference from the golden.
    ASSERT_EQ(w->fieldText(), "VeraBd.ttf");
    const GoldenPng::Image drawn = GoldenPng::fromBuffer(w->pixels(), w->width(), w->height(), w->width());
    EXPECT_TRUE(GoldenPng::matches("file_picker", drawn, 8));
    std::vector<std::uint32_t> shot;
    // The drawing requests have to be carried out by the server before the screen is read back, or
    // the shot could show an older state.
    w->connection().sync();
    ASSERT_TRUE(w->connection().getPixels(w->window().id(), 0, 0, w->width(), w->height(), shot));
    // The loop below uses one index for both images, so a different size has to end the test here.
    ASSERT_EQ(shot.size(), drawn.pixels.size());
    std::size_t differing = 0;
    // Compares colours only. The top byte is masked off, since it holds no colour on screen and
    // may differ between the server's image and the drawn one.
    for (std::size_t i = 0; i < shot.size(); ++i)
        if ((shot[i] & 0xFFFFFFu) != (w->pixels()[i] & 0xFFFFFFu)) ++differing;
    EXPECT_EQ(differing, 0u);
}
