/*
 * Covers what AM_ViewMan keeps and does for an editor apart from drawing: folders, recent
 * parameters, the back panel, preferences shared by a product, the MIDI assign file, text entry
 * and paste. Text entry and paste reach the outside through interfaces that are implemented here,
 * so a test decides when a dialog answers and when the clipboard changes. That makes it possible
 * to place an event between two calls, such as an answer that comes after the view manager is
 * gone. The tests that read files run in a fixture with a support folder, and they write the files
 * there before loading them.
 */
#include "AM_View/viewman/AM_ViewMan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AM_View/viewman/AM_ClipboardSessions.h"
#include "AM_View/viewman/AM_ViewClipboard.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewDialogService.h"
#include "AM_View/viewman/AM_ViewRuntime.h"
#include "ObjectLibrary/AM_MidiAssign.h"
#include "ObjectLibrary/AM_PreferencesView.h"
#include "ObjectLibrary/PreferencesTestSupport.h"
#include "AM_View/ViewInterfaceRig.h"
#include "support/LogCapture.h"

// A support folder of its own, answered by the directory finder.
class ViewManPreferences : public prefs_test::SupportFolderTest
{
};

namespace
{
AM_ProcessDescription describe(const char* pluginName)
{
    AM_ProcessDescription d{};
    std::strcpy(d.maker, "ostra");
    std::strcpy(d.productName, "SarvoPro");
    // The copy is bounded by the array, so a name that is too long is cut and still ends with a
    // zero.
    std::snprintf(d.pluginName, sizeof d.pluginName, "%s", pluginName);
    return d;
}

// Records what the text dialog was opened with and answers when the test says so.
class FakeDialogs : public AM_ViewDialogService
{
public:
    // Returns without calling done, as a dialog does that stays open. The entry is therefore still
    // open when the view manager's call returns, until the test calls answer.
    void showDialog(const std::string& name, const Values& values, Done done) override
    {
        opened.push_back(name);
        shownValues = values;
        pending = std::move(done);
    }
    void answer(const std::string& button, const Values& values)
    {
        // The callback is moved out and pending cleared before it runs. A dialog opened from
        // within the callback can then set a new pending that is not wiped afterwards, and a
        // second answer finds nothing to call.
        Done done = std::move(pending);
        pending = nullptr;
        if (done) done(button, values);
    }
    std::vector<std::string> opened;
    Values shownValues;
    Done pending;
};

// A client of text input that keeps the messages it receives.
struct TextClient : AM_Object
{
    struct Reply
    {
        std::uint32_t message;
        std::int32_t argument;
        void* data;
    };
    // Keeps the data pointer as it came, so a test can check that a client gets back the very
    // address it passed in.
    std::int32_t receiveMessage(AM_Object*, std::uint32_t message, std::int32_t argument, void* data) override
    {
        replies.push_back({message, argument, data});
        return 0;
    }
    std::vector<Reply> replies;
};
} // namespace

TEST(ViewRuntime, PreferenceTextsChooseTheirModesAndAnythingElseTheDefault)
{
    struct Case
    {
        const char* text;
        std::int32_t animation;
        std::int32_t wheel;
    };
    // Each text goes to both matchers, so a row also shows that a text of one preference means
    // nothing to the other: scroll only sets wheel mode 1 but leaves animation at its default 2,
    // and Fast sets animation 1 with wheel mode 0. Null is treated like an unknown text.
    const Case cases[] = {{"None", 0, 0},
                          {"Fast", 1, 0},
                          {"Smooth", 2, 0},
                          {"scroll only", 2, 1},
                          {"on controls & scrollbars", 2, 2},
                          {"adaptive (scroll & adjust)", 2, 0},
                          {"", 2, 0},
                          {nullptr, 2, 0}};
    for (const Case& c : cases)
    {
        // A new runtime for each row, so that no mode is carried over from the row before.
        AM_ViewRuntime runtime;
        matchAnimationOption(runtime, c.text);
        matchWheelOption(runtime, c.text);
        EXPECT_EQ(runtime.animationMode, c.animation) << (c.text ? c.text : "null");
        EXPECT_EQ(runtime.wheelFocusMode, c.wheel) << (c.text ? c.text : "null");
    }
    // Letters are lowered and digits kept, while spaces, the hyphen and the brackets disappear.
    EXPECT_EQ(lowerAlnumKey("Sarvo Pro-2 (X64)"), "sarvopro2x64");
    EXPECT_EQ(lowerAlnumKey("\xc3\xa9t\xc3\xa9"), "t"); // bytes of other scripts are dropped
    EXPECT_EQ(lowerAlnumKey(nullptr), "");

    // Every task slot starts free for the writer at its own position.
    AM_ViewRuntime runtime;
    EXPECT_EQ(runtime.taskRing[0].sequence.load(), 0u);
    EXPECT_EQ(runtime.taskRing[2047].sequence.load(), 2047u);
    EXPECT_EQ(runtime.taskRing[5].task, -1);
    EXPECT_TRUE(runtime.onGuiThread());
}

TEST(ViewManState, FoldersRecentParametersAndTheBackPanel)
{
    AM_ViewMan vm;
    vm.setPath(3, L"/skins/Scripts");
    vm.setPath(4, L"");
    EXPECT_EQ(vm.getPath(3).value_or(L"?"), L"/skins/Scripts");
    EXPECT_FALSE(vm.getPath(4).has_value()); // an empty path counts as none
    EXPECT_FALSE(vm.getPath(5).has_value());
    // An index beyond the folders answers like one that was never set, so a caller need not check
    // the range first.
    EXPECT_FALSE(vm.getPath(10).has_value());
    // There is no result to check here: a negative index just has to be ignored, and the next
    // lines go on with folder 3.
    vm.setPath(-1, L"/x");
    vm.clearPath(3);
    EXPECT_FALSE(vm.getPath(3).has_value());

    // Only the addresses of these variables are used. The list hands the pointers back for
    // comparison, and the values are never read.
    int a = 0, b = 0, c = 0;
    EXPECT_EQ(vm.getRecent(0), nullptr);
    vm.noteRecent(&a);
    vm.noteRecent(&b);
    vm.noteRecent(&c);
    // Index 0 is the newest entry, so after a, b, c the list reads c, b, a, and index 3 has
    // nothing yet.
    EXPECT_EQ(vm.getRecent(0), &c);
    EXPECT_EQ(vm.getRecent(2), &a);
    EXPECT_EQ(vm.getRecent(3), nullptr);
    // Repeats are not merged, each one takes a place of its own. Ten more calls with the same
    // address therefore push out the three older entries.
    for (int i = 0; i < 10; ++i)
        vm.noteRecent(&b);
    EXPECT_EQ(vm.getRecent(9), &b); // the ring keeps the last ten only

    EXPECT_EQ(vm.getBackPanel(), nullptr);
    auto* root = new AM_ViewControl(&vm, {0, 0, 100, 100});
    vm.addControl(root, 0);
    auto* panel = new AM_ViewControl(&vm, {0, 0, 50, 50});
    panel->setName("*mpm* Back Panel");
    root->addChildControl(panel, 0x1, false);
    auto* inside = new AM_ViewControl(&vm, {0, 0, 10, 10});
    panel->addChildControl(inside, 0x1, false);
    // Checked before the lookup, because getBackPanel does more than find the panel: it also makes
    // the panel and the controls in it visible, as the lines after it show.
    EXPECT_FALSE(panel->isVisible(false));
    EXPECT_EQ(vm.getBackPanel(), panel);
    EXPECT_TRUE(panel->isVisible(false));
    EXPECT_TRUE(inside->isVisible(false));
    EXPECT_FALSE(root->isVisible(false)); // only the panel's own subtree
}

TEST_F(ViewManPreferences, EditorsOfOneProductShareTheirPreferencesAndLoadThemFromItsFiles)
{
    // The two files hold different preferences, so the checks below tell that both were read:
    // Parameter Values comes from this one, Animations from the next. The value of a property is
    // section, name and text, joined by colons.
    prefs_test::writeBytes(prefs_test::gSupport / "com.ostra.Shared Test.Preferences.txt",
                           "V_PROPERTY name='Author' id='0' value='someone'\n"
                           "V_PROPERTY name='Preference' id='0' value='AllViews:Parameter Values:scaled only'\n");
    prefs_test::writeBytes(prefs_test::gSupport / "com.ostra.Shared Test.UIprefs.txt",
                           "V_PROPERTY name='Preference' id='0' value='AllViews:Animations:Fast'\n");
    {
        // The scope closes all three editors at its end, which the checks after it depend on.
        AM_ViewMan first;
        first.setPluginDescription(describe("Shared Test"));
        AM_ViewMan second;
        second.setPluginDescription(describe("Shared Test"));
        AM_ViewMan other;
        other.setPluginDescription(describe("Other Test"));

        EXPECT_EQ(first.getInstanceRecord(), second.getInstanceRecord());
        EXPECT_NE(first.getInstanceRecord(), other.getInstanceRecord());
        ASSERT_NE(first.getSharedPreferenceView(), nullptr);
        EXPECT_EQ(first.getSharedPreferenceView(), second.getSharedPreferenceView());

        // Only the first editor loads the files. The second sees the values because both hold the
        // same view, and the editor of the other product sees none of them.
        first.loadPreferences();
        EXPECT_EQ(second.getPreference("AllViews", "Parameter Values", 0).value_or("?"), "scaled only");
        EXPECT_EQ(second.getPreference("AllViews", "Animations", 0).value_or("?"), "Fast");
        EXPECT_FALSE(other.getPreference("AllViews", "Animations", 0).has_value());
        EXPECT_STREQ(AM_PreferencesView::authorText(), "someone");

        // The change goes the other way this time, from the second editor to the first, and
        // replaces the Fast that was loaded from the file.
        second.setPreference("AllViews", "Animations", "None", 0, AM_Preferences::kKindPlain, false);
        EXPECT_EQ(first.getPreference("AllViews", "Animations", 0).value_or("?"), "None");
    }
    // With the last editor gone the records go with their views; the product's next view
    // takes over what its last one held.
    EXPECT_TRUE(logged("AM_PreferencesView::destroy instance destroyed"));
    AM_ViewMan again;
    again.setPluginDescription(describe("Shared Test"));
    // The answer is None, the last value set, and not the Fast that is still in the file. This
    // editor never calls loadPreferences, so the value can only have been taken over in memory.
    EXPECT_EQ(again.getPreference("AllViews", "Animations", 0).value_or("?"), "None");
    EXPECT_TRUE(logged("new instance of AM_PreferencesView created for Shared Test"));
}

TEST_F(ViewManPreferences, TheMidiAssignFileFillsTheSharedMapAndAMissingOneIsLogged)
{
    EditorOverEngine editor;
    editor.viewMan.setPluginDescription(describe("Midi Test"));
    // No file has been written yet, so loading fails with a false result and a log line. The same
    // call succeeds below once the file is there.
    EXPECT_FALSE(editor.viewMan.loadMidiAssignFile());
    EXPECT_TRUE(logged("ERROR: Can't load MIDI assign file."));

    // The path is built from the same three names that describe fills in. With any other name the
    // file would lie where the view manager does not look.
    const auto path = getMidiAssignPath("ostra", "SarvoPro", "Midi Test");
    ASSERT_TRUE(path.has_value());
    prefs_test::writeBytes(*path, prefs_test::fixture("midiassign/one-page.txt"));
    ASSERT_TRUE(editor.viewMan.loadMidiAssignFile());
    AM_MIDIAssign* map = editor.viewMan.getSharedPreferenceView()->midiAssign();
    ASSERT_NE(map, nullptr);
    // The entries are read by index below, so a wrong count has to end the test here.
    ASSERT_EQ(map->assignmentCount, 2);
    // The parameter is found by its module and name in the engine behind the interface.
    EXPECT_EQ(map->assignments[0].parameter, editor.parameter("VCF", "Cutoff")->ParamID);
    // An assignment without a parameter stays in the map with -1 instead of being dropped, so the
    // count is 2 all the same.
    EXPECT_EQ(map->assignments[1].parameter, -1);
    EXPECT_EQ(map->pageCount, 1);
}

TEST(ViewManTextInput, TheInPlaceEntryEditsTheBufferOnOkOnly)
{
    FakeDialogs dialogs;
    AM_ViewMan vm;
    vm.setDialogService(&dialogs);
    TextClient client;
    // Eight bytes hold seven characters and the closing zero, so the eight characters of renamed!
    // arrive as renamed.
    char buffer[8] = "name";
    int value = 0;

    struct Case
    {
        const char* button;
        const char* typed;
        const char* expected;
        std::int32_t argument;
    };
    // The rows work on the same buffer, so Cancel has to leave the renamed of the first row in
    // place. The client is told 0 for OK and 1 for Cancel, and an empty text confirmed with OK is
    // a valid edit that empties the buffer.
    const Case cases[] = {{"OK", "renamed!", "renamed", 0}, {"Cancel", "other", "renamed", 1}, {"OK", "", "", 0}};
    for (const Case& c : cases)
    {
        client.replies.clear();
        vm.startTextInputInplace(&client, sizeof buffer, buffer, &value);
        ASSERT_TRUE(vm.isTextEntryOpen());
        EXPECT_EQ(dialogs.opened.back(), "AM_View.TextInput");
        // The dialog is given the size of the whole buffer as text, with the closing zero counted
        // in.
        EXPECT_EQ(dialogs.shownValues["NameSize"], "8");
        // A second request while the dialog is open is ignored.
        vm.startTextInputInplace(&client, sizeof buffer, buffer, &value);
        dialogs.answer(c.button, {{"NameText", c.typed}});
        EXPECT_FALSE(vm.isTextEntryOpen());
        EXPECT_STREQ(buffer, c.expected) << c.button << " " << c.typed;
        // Two requests were made, but only the one that opened the dialog gets a reply.
        ASSERT_EQ(client.replies.size(), 1u);
        EXPECT_EQ(client.replies[0].message, kMsg_TextInputDone);
        EXPECT_EQ(client.replies[0].argument, c.argument);
        EXPECT_EQ(client.replies[0].data, &value);
    }
    // Three rows made six requests, and the three that came while a dialog was open added none.
    EXPECT_EQ(dialogs.opened.size(), 3u);

    // An answer without the text closes the entry and tells nobody.
    std::strcpy(buffer, "kept");
    client.replies.clear();
    vm.startTextInputInplace(&client, sizeof buffer, buffer, &value);
    EXPECT_EQ(dialogs.shownValues["NameText"], "kept");
    // OK alone is not enough: without NameText in the answer there is nothing to write, so the
    // buffer stays as it is.
    dialogs.answer("OK", {});
    EXPECT_FALSE(vm.isTextEntryOpen());
    EXPECT_STREQ(buffer, "kept");
    EXPECT_TRUE(client.replies.empty());
}

TEST(ViewManTextInput, ADialogAnsweringAfterTheEditorClosedTouchesNothing)
{
    FakeDialogs dialogs;
    TextClient client;
    char buffer[8] = "name";
    {
        AM_ViewMan vm;
        vm.setDialogService(&dialogs);
        // The scope ends with the dialog still open, so the callback stays in pending while the
        // view manager it came from is destroyed.
        vm.startTextInputInplace(&client, sizeof buffer, buffer, nullptr);
    }
    // The callback now runs without its view manager. It has to notice this and leave both the
    // buffer and the client alone, although they still exist.
    dialogs.answer("OK", {{"NameText", "late"}});
    EXPECT_STREQ(buffer, "name");
    EXPECT_TRUE(client.replies.empty());

    // Without a dialog service the entry logs and stays closed.
    AM_ViewMan vm;
    TestLogCapture log;
    vm.startTextInputInplace(&client, sizeof buffer, buffer, nullptr);
    EXPECT_FALSE(vm.isTextEntryOpen());
    EXPECT_EQ(log.countContaining("no dialog to edit the text in"), 1);
}

TEST(ViewManTextInput, AbortingTellsTheClientAndForgetsTheRequest)
{
    AM_ViewMan vm;
    TextClient client;
    char text[16] = "x";
    int data = 0;
    vm.startTextInput(&client, 16, text, &data);
    // The same request twice raises the count to 2, but an abort tells the client only once and
    // takes the count down by one.
    vm.startTextInput(&client, 16, text, &data);
    EXPECT_EQ(vm.getTextInputCount(), 2);
    vm.setInputBusy(true);

    TestLogCapture log;
    vm.abortTextInput(true);
    ASSERT_EQ(client.replies.size(), 1u);
    EXPECT_EQ(client.replies[0].message, kMsg_TextInputDone);
    EXPECT_EQ(client.replies[0].argument, 1);
    EXPECT_EQ(client.replies[0].data, &data);
    EXPECT_EQ(vm.getTextInputCount(), 1);
    // The abort also clears the busy state set above, so input is not left blocked after it.
    EXPECT_FALSE(vm.isInputBusy());
    EXPECT_EQ(log.countEqual("AM_ViewMan::abortTextInput()"), 1);
    EXPECT_EQ(log.countEqual("AM_ViewMan::abortTextInput called"), 1);

    // The request is forgotten: a second abort reaches nobody and the count stays at 0.
    vm.abortTextInput(false);
    // The abort before this one took the count from 1 to 0. This one finds it at 0 and must not
    // take it below.
    vm.abortTextInput(false);
    EXPECT_EQ(client.replies.size(), 1u);
    EXPECT_EQ(vm.getTextInputCount(), 0);
}

namespace
{
// A system clipboard whose owner changes are counted like the system's sequence number.
struct SequencedClipboard : AM_ViewClipboard
{
    // Counts each read and hands out a copy, so what is offered stays there for the next paste.
    std::optional<AM_Clipboard::Items> paste() override
    {
        ++reads;
        return offered;
    }
    void copy(AM_Clipboard::Items items) override
    {
        offered = std::move(items);
        ++sequence;
    }
    std::uint64_t sequenceNumber() override { return sequence; }
    // Changes contents and sequence as copy does, but behind the view manager's back, so the moved
    // number is its only hint.
    void otherProgramCopies(const char* text)
    {
        AM_Clipboard::Item item;
        item.setString(text, kTextKey);
        AM_Clipboard::Items items;
        items.add(std::move(item));
        offered = std::move(items);
        ++sequence;
    }
    std::optional<AM_Clipboard::Items> offered;
    std::uint64_t sequence = 7;
    int reads = 0;
};

// Asking for the paste session is what makes the view manager look at the system clipboard, so
// each call of this helper stands for one paste. An item without text shows up as a question mark.
std::vector<std::string> pasted(AM_ViewMan& vm)
{
    std::vector<std::string> out;
    for (const AM_Clipboard::Item& item : vm.getPasteSession()->clipboard().items.items())
        out.push_back(item.getText(AM_ViewClipboard::kTextKey).value_or("?"));
    return out;
}
} // namespace

TEST(ViewManClipboard, APasteReadsTheSystemClipboardOnlyWhenItsSequenceMoved)
{
    AM_ViewMan vm;
    SequencedClipboard system;
    vm.setClipboard(&system);
    system.otherProgramCopies("before the editor");
    EXPECT_EQ(pasted(vm), (std::vector<std::string>{"before the editor"})) << "never read before";
    EXPECT_EQ(pasted(vm), (std::vector<std::string>{"before the editor"}));
    EXPECT_EQ(system.reads, 1) << "an unchanged sequence is not read again";

    system.otherProgramCopies("elsewhere");
    EXPECT_EQ(pasted(vm), (std::vector<std::string>{"elsewhere"}));
    // The view manager reports the number of the system clipboard itself, and asking for it reads
    // no contents, as the read count below shows.
    EXPECT_EQ(vm.noteClipboardSequence(), system.sequence);

    // A new owner with nothing readable empties the module clipboard.
    ++system.sequence;
    // The clipboard now answers with nothing at all. Since the number has moved, the text from the
    // last paste must not be offered again.
    system.offered.reset();
    EXPECT_TRUE(pasted(vm).empty());
    // Three reads for four pastes: the first text, elsewhere and the empty one. The repeated first
    // paste was answered from what was already held.
    EXPECT_EQ(system.reads, 3);
    // The clipboard is declared after vm and so is destroyed before it. Taking the pointer back
    // keeps vm from holding a clipboard that is gone.
    vm.setClipboard(nullptr);
}
