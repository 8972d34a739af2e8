/*
 * Exercises message boxes, file and folder pickers and the relocation of the data folder with
 * dialog services that take their answers from the test. A test sets the answers first, calls the
 * function and then reads back the requests that the service recorded. The pressed control and the
 * returned button value are two separate numberings, and the first tests pin down how one maps to
 * the other. The relocation tests chain boxes and pickers and read the outcome from the registry
 * store. Two services of their own check what happens when a second box is requested while one is
 * open, on the same thread and on another.
 */
#include "PlatformTestSupport.h"
#include "platform/AM_DataFolderRelocation.h"
#include "platform/AM_DirectoryFinder.h"

#include <gtest/gtest.h>

#include <utf8cpp/utf8.h>

#include <condition_variable>
#include <thread>

using namespace platform_test;

namespace
{

// Brackets around a key prove that the text went through the locale; a text without them was taken
// as it stands.
class UpperLocale : public AM_LocaleSource
{
public:
    std::string getString(const std::string& key) const override
    {
        // The ampersand lets a test see that labels are escaped after translation, not before.
        if (key == "Yes") return "Ja & gern";
        return "[" + key + "]";
    }
};

TEST(MessageBox, ButtonSetsPairWithTheStandardButtons)
{
    ScriptedDialogs dialogs;
    struct Case
    {
        // Sum of button values: 1 is OK, 2 Cancel, 4 Yes and 8 No. So 12 asks for Yes and No, and
        // 14 for Yes, No and Cancel.
        std::int32_t buttons;
        int pressed; // control identifier
        // No value when the box failed or when the pressed control does not belong to the style.
        // In the last row the box has only controls 1 and 2, so an answer of Yes matches neither.
        std::optional<std::int32_t> value;
        // Yes and No without Cancel use the OKCancel style: Yes takes the place of OK and No the
        // place of Cancel. Pressing Cancel with 12 therefore yields 8, not 2.
        AM_MessageBoxRequest::Style style;
        // Keyed by control identifier, so the key says which control carries the text, whatever
        // the text is.
        std::map<int, std::string> labels;
    } cases[] = {
        {1, MessageBoxControl::OK, 1, AM_MessageBoxRequest::Style::OK, {{1, "OK"}}},
        {3, MessageBoxControl::OK, 1, AM_MessageBoxRequest::Style::OKCancel, {{1, "OK"}, {2, "Cancel"}}},
        {3, MessageBoxControl::Cancel, 2, AM_MessageBoxRequest::Style::OKCancel, {{1, "OK"}, {2, "Cancel"}}},
        {12, MessageBoxControl::OK, 4, AM_MessageBoxRequest::Style::OKCancel, {{1, "Yes"}, {2, "No"}}},
        {12, MessageBoxControl::Cancel, 8, AM_MessageBoxRequest::Style::OKCancel, {{1, "Yes"}, {2, "No"}}},
        {14,
         MessageBoxControl::No,
         8,
         AM_MessageBoxRequest::Style::YesNoCancel,
         {{6, "Yes"}, {7, "No"}, {2, "Cancel"}}},
        {14,
         MessageBoxControl::Cancel,
         2,
         AM_MessageBoxRequest::Style::YesNoCancel,
         {{6, "Yes"}, {7, "No"}, {2, "Cancel"}}},
        {12, 0, std::nullopt, AM_MessageBoxRequest::Style::OKCancel, {{1, "Yes"}, {2, "No"}}}, // box failed
        {12,
         MessageBoxControl::Yes,
         std::nullopt,
         AM_MessageBoxRequest::Style::OKCancel,
         {{1, "Yes"}, {2, "No"}}},
    };
    // One service serves all rows, so its recorded boxes pile up and back() is the box of the
    // current row.
    for (const Case& c : cases)
    {
        dialogs.boxAnswers = {c.pressed};
        EXPECT_EQ(showMessageBoxText("T", "M", c.buttons, MessageBoxIcon::None), c.value) << c.buttons;
        // Stops the test here if nothing was recorded, since back() on an empty container is
        // undefined.
        ASSERT_FALSE(dialogs.boxes.empty());
        EXPECT_EQ(dialogs.boxes.back().style, c.style) << c.buttons;
        EXPECT_EQ(dialogs.boxes.back().buttonLabels, c.labels) << c.buttons;
        EXPECT_TRUE(dialogs.boxes.back().taskModal);
    }
    // The order is OK, Yes, No, Cancel rather than ascending, so Cancel with its value 2 comes
    // last.
    EXPECT_EQ(messageBoxButtonValues(15), (std::vector<std::int32_t>{1, 4, 8, 2}));
}

// The flag beside each text says whether it is a key to look up. "Title" comes back in brackets
// while "Body", passed with false, stays as it is.
TEST(MessageBox, TextsAreLookedUpOnlyWhenAskedAndAmpersandsShow)
{
    ScriptedDialogs dialogs;
    UpperLocale locale;
    // One answer for each of the three boxes this test opens.
    dialogs.boxAnswers = {MessageBoxControl::OK, MessageBoxControl::OK, MessageBoxControl::OK};
    EXPECT_EQ(showMessageBox(&locale, {"Title", true}, {"Body", false}, 12, MessageBoxIcon::Error), 4);
    // Refers into the recorded list, so it is read completely before the next box adds an entry.
    const AM_MessageBoxRequest& box = dialogs.boxes.back();
    EXPECT_EQ(box.title, "[Title]");
    EXPECT_EQ(box.message, "Body");
    EXPECT_EQ(box.icon, AM_MessageBoxRequest::Icon::Error);
    // A single ampersand in a Windows button label marks the access key and is not drawn; doubling
    // it makes one visible. Titles and messages have no such marking, so "Rock & Roll" below must
    // stay unchanged.
    EXPECT_EQ(box.buttonLabels.at(1), "Ja && gern");
    EXPECT_EQ(box.buttonLabels.at(2), "[No]");

    // Without a locale a text flagged for look-up falls back to its key. The result is the
    // position of the pressed button in the list, counted from 0, not a button value.
    EXPECT_EQ(runMessageBox(nullptr, {"Title", true}, {"Rock & Roll", true}, {{"A&B", false}}, 3), 0u);
    EXPECT_EQ(dialogs.boxes.back().title, "Title");
    EXPECT_EQ(dialogs.boxes.back().message, "Rock & Roll");
    EXPECT_EQ(dialogs.boxes.back().buttonLabels.at(1), "A&&B");
    EXPECT_EQ(dialogs.boxes.back().icon, AM_MessageBoxRequest::Icon::Warning);
    // The last argument is 2 here and gives no icon, whereas 3 above gave the warning icon.
    EXPECT_EQ(runMessageBox(nullptr, {"T", false}, {"M", false}, {{"x", false}}, 2), 0u);
    EXPECT_EQ(dialogs.boxes.back().icon, AM_MessageBoxRequest::Icon::None);
}

// A service whose box asks for a second box from inside, as a nested call would.
class NestingDialogs : public ScriptedDialogs
{
public:
    // Opens the inner box before handing the outer one to the base class, so the outer call is
    // still running on this thread when the second request arrives.
    int showMessageBox(const AM_MessageBoxRequest& request) override
    {
        // Only the outer title nests; an inner request that did get through would not start
        // another round.
        if (request.title == "outer")
        {
            try
            {
                showMessageBoxText("inner", "", 1, 0);
                innerOutcome = "shown";
            }
            catch (const std::system_error& e)
            {
                // Keeps the expected error code apart from other system errors, so a failure for a
                // different reason does not pass as a refusal.
                innerOutcome =
                    e.code() == std::errc::resource_deadlock_would_occur ? "refused" : "other error";
            }
        }
        return ScriptedDialogs::showMessageBox(request);
    }
    // Stays empty if the nested call was never made, which the test would then notice.
    std::string innerOutcome;
};

// A thread waiting for a box that it has itself open would wait forever, so the nested call must
// throw instead of blocking.
TEST(MessageBox, SecondBoxOnTheSameThreadIsRefused)
{
    NestingDialogs dialogs;
    dialogs.boxAnswers = {MessageBoxControl::OK};
    EXPECT_EQ(showMessageBoxText("outer", "", 1, 0), 1);
    EXPECT_EQ(dialogs.innerOutcome, "refused");
    // The refused request never reached the service; only the outer box was recorded.
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    // The lock is free again afterwards.
    dialogs.boxAnswers = {MessageBoxControl::OK};
    EXPECT_EQ(showMessageBoxText("again", "", 1, 0), 1);
}

// Boxes from two threads never overlap: the second waits until the first is closed.
class BlockingDialogs : public AM_DialogService
{
public:
    // Runs on the thread that asked for the box. Events and counters change under the mutex, so
    // their order is the true order of opening and closing.
    int showMessageBox(const AM_MessageBoxRequest& request) override
    {
        std::unique_lock lock(mutex);
        events.push_back("open " + request.title);
        ++open;
        // Keeps the peak: two boxes open at once would leave 2 here even after both have closed.
        maxOpen = std::max(maxOpen, open);
        changed.notify_all();
        // Waiting gives up the mutex, so a second box that was not held back could enter here and
        // raise the count to 2. The predicate also covers a release set before the wait began.
        if (request.title == "first") changed.wait(lock, [&] { return release; });
        events.push_back("close " + request.title);
        --open;
        return MessageBoxControl::OK;
    }
    std::optional<fs::path> showFileDialog(const AM_FileDialogRequest&) override { return std::nullopt; }

    // Guards the events, the counters and the release flag while the threads run.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> events;
    int open = 0, maxOpen = 0;
    bool release = false;
};

TEST(MessageBox, BoxesOfDifferentThreadsAreSerialised)
{
    BlockingDialogs dialogs;
    // The service is shared by all threads, so both workers reach this object; the previous one is
    // kept to be put back at the end.
    AM_DialogService* previous = setDialogService(&dialogs);
    std::thread first([] { showMessageBoxText("first", "", 1, 0); });
    {
        std::unique_lock lock(dialogs.mutex);
        // The second thread must not start until the first box is open, or either of them could
        // come first.
        dialogs.changed.wait(lock, [&] { return dialogs.open == 1; });
    }
    // Atomic because the second thread sets it without holding the mutex.
    std::atomic<bool> secondDone{false};
    std::thread second(
        [&]
        {
            showMessageBoxText("second", "", 1, 0);
            secondDone = true;
        });
    // The second thread waits at the lock while the first box is open.
    while (messageBoxesWaiting() == 0)
        std::this_thread::yield();
    {
        std::lock_guard lock(dialogs.mutex);
        // The second thread has been counted as waiting by now, so this checks that it is really
        // held back and not just slow to start.
        EXPECT_FALSE(secondDone.load());
        EXPECT_EQ(dialogs.open, 1);
        dialogs.release = true;
        dialogs.changed.notify_all();
    }
    // Both threads must end before the service is replaced and destroyed, as they still call into
    // it until then. After the joins its fields can be read without the mutex.
    first.join();
    second.join();
    setDialogService(previous);
    EXPECT_EQ(dialogs.maxOpen, 1);
    EXPECT_EQ(dialogs.events,
              (std::vector<std::string>{"open first", "close first", "open second", "close second"}));
}

// No scripted service is installed here, so the default one answers without a user and logs what
// it was asked.
TEST_F(TempTreeTest, WithoutAnEditorBoxesAnswerTheirFirstButtonAndPickersCancel)
{
    EXPECT_EQ(showMessageBoxText("Question", "Go on?", 12, 0), 4);
    // With 14 the first button is again Yes, so the value is 4, not the 2 of Cancel.
    EXPECT_EQ(showMessageBoxText("Question", "Really?", 14, 0), 4);
    EXPECT_TRUE(logged("Message box 'Question': Go on? -> 'Yes'"));
    EXPECT_EQ(showFolderDialog("Select", std::nullopt), std::nullopt);
    EXPECT_TRUE(logged("Folder picker 'Select'"));
}

TEST_F(TempTreeTest, PickerRequests)
{
    ScriptedDialogs dialogs;
    // Used up in order, one per picker: a file, a cancelled picker and a folder.
    dialogs.pickAnswers = {root / "a.wav", std::nullopt, root};
    EXPECT_EQ(showFileOpenDialog("Import", AM_FileFilter{"Audio", {".wav", ".aif"}}, root), root / "a.wav");
    ASSERT_TRUE(dialogs.pickers[0].fileType.has_value());
    EXPECT_EQ(dialogs.pickers[0].fileType->first, "Audio");
    // Each extension gets a leading asterisk and the patterns are joined with a semicolon and a
    // blank.
    EXPECT_EQ(dialogs.pickers[0].fileType->second, "*.wav; *.aif");
    EXPECT_EQ(dialogs.pickers[0].startFolder, root);
    EXPECT_FALSE(dialogs.pickers[0].pickFolders);

    // The empty result comes from the scripted cancel, not from the start folder; the picker still
    // opens.
    EXPECT_EQ(showFileOpenDialog("Import", std::nullopt, root / "missing"), std::nullopt);
    EXPECT_FALSE(dialogs.pickers[1].fileType.has_value());
    EXPECT_EQ(dialogs.pickers[1].startFolder, std::nullopt); // a missing start folder is ignored

    EXPECT_EQ(showFolderDialog("Pick", root), root);
    EXPECT_TRUE(dialogs.pickers[2].pickFolders);

    // The byte FF never occurs in valid UTF-8. The text is rejected before a picker is requested,
    // which is why the count below stays at 3 and no fourth answer is needed.
    EXPECT_THROW(showFileOpenDialog("Import", AM_FileFilter{"Bad", {".w\xFF"}}, std::nullopt),
                 utf8::exception);
    EXPECT_EQ(dialogs.pickers.size(), 3u);
}

class RelocationTest : public TempTreeTest
{
protected:
    // The product name leads to the folder name SarvoPro.data and also appears in the box texts.
    AM_PluginNames names = []
    {
        AM_PluginNames n;
        n.maker.assign("ostra");
        n.product.assign("SarvoPro");
        n.subName.assign("Sarvo Pro");
        return n;
    }();
    // Reads the user's store directly, so a test sees what was written without the folder search;
    // no value means nothing was stored.
    std::optional<std::string> storedPath()
    {
        return AM_Registry::readRegistryString(AM_Registry::Root::CurrentUser, "Software\\OSTRA\\SarvoPro",
                                               "DataPath");
    }
    ScriptedDialogs dialogs;
};

// The user may pick the parent: root/disk is picked, and root/disk/SarvoPro.data is what gets
// stored.
TEST_F(RelocationTest, PickingTheHoldingFolderStoresTheDataFolder)
{
    const fs::path data = makeDataFolder(root / "disk");
    // Control OK means Yes in the first box, because a Yes/No box puts Yes on that control.
    dialogs.boxAnswers = {MessageBoxControl::OK /* Yes */, MessageBoxControl::OK /* Success */};
    dialogs.pickAnswers = {root / "disk"};
    EXPECT_TRUE(relocateDataFolder(names));
    EXPECT_EQ(storedPath(), data.string());
    EXPECT_EQ(findDataFolder("SarvoPro"), data);

    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[0].title, "SarvoPro.data missing");
    EXPECT_EQ(dialogs.boxes[0].message,
              "Couldn't find SarvoPro.data. Do you want to manually search for the folder?");
    EXPECT_EQ(dialogs.boxes[0].buttonLabels, (std::map<int, std::string>{{1, "Yes"}, {2, "No"}}));
    ASSERT_EQ(dialogs.pickers.size(), 1u);
    EXPECT_EQ(dialogs.pickers[0].title, "Select SarvoPro.data");
    EXPECT_TRUE(dialogs.pickers[0].pickFolders);
    // The first picker opens at the library's folder with links resolved, hence the canonical
    // form.
    EXPECT_EQ(dialogs.pickers[0].startFolder, fs::canonical(lib));
    EXPECT_EQ(dialogs.boxes[1].title, "Success");
    EXPECT_EQ(dialogs.boxes[1].message,
              "Successfully updated the path of SarvoPro.data to " + data.string() +
                  ". You might need to reload SarvoPro or reopen the DAW project in "
                  "order for the change to take effect.");
    EXPECT_EQ(dialogs.boxes[1].style, AM_MessageBoxRequest::Style::OK);
}

TEST_F(RelocationTest, PickingTheDataFolderItselfStoresIt)
{
    const fs::path data = makeDataFolder(root / "disk");
    dialogs.boxAnswers = {MessageBoxControl::OK, MessageBoxControl::OK};
    dialogs.pickAnswers = {data};
    EXPECT_TRUE(relocateDataFolder(names));
    EXPECT_EQ(storedPath(), data.string());
}

// Control Cancel carries the label No. No picker may open after it and the store must stay
// untouched.
TEST_F(RelocationTest, AnsweringNoAsksNothingMore)
{
    dialogs.boxAnswers = {MessageBoxControl::Cancel};
    EXPECT_FALSE(relocateDataFolder(names));
    EXPECT_TRUE(dialogs.pickers.empty());
    EXPECT_EQ(storedPath(), std::nullopt);
}

TEST_F(RelocationTest, InvalidPicksAreReportedAndTheNextPickerStartsWhereTheLastEnded)
{
    // Differs only by case: not taken as the data folder, and holds no SarvoPro.data.
    fs::create_directories(root / "disk" / "sarvopro.data" / "Data");
    const fs::path data = makeDataFolder(root / "other");
    // Three boxes: the opening question, the error that offers another try, and the success
    // message.
    dialogs.boxAnswers = {MessageBoxControl::OK, MessageBoxControl::OK /* Yes, again */,
                          MessageBoxControl::OK};
    dialogs.pickAnswers = {root / "disk" / "sarvopro.data", root / "other"};
    EXPECT_TRUE(relocateDataFolder(names));
    EXPECT_EQ(storedPath(), data.string());

    ASSERT_EQ(dialogs.boxes.size(), 3u);
    EXPECT_EQ(dialogs.boxes[1].title, "SarvoPro Error");
    EXPECT_EQ(dialogs.boxes[1].message,
              "Path " + (root / "disk" / "sarvopro.data").string() +
                  " isn't a valid path. It doesn't contain SarvoPro.data. Do you want "
                  "to select a different path?");
    ASSERT_EQ(dialogs.pickers.size(), 2u);
    // The second picker starts at the rejected folder instead of going back to the library's
    // folder.
    EXPECT_EQ(dialogs.pickers[1].startFolder, root / "disk" / "sarvopro.data");
}

// Covers two ways out: No in the box after an invalid pick, then a cancelled picker.
TEST_F(RelocationTest, CancellingTheRetryOrThePickerStoresNothing)
{
    fs::create_directories(root / "empty");
    dialogs.boxAnswers = {MessageBoxControl::OK, MessageBoxControl::Cancel /* No */};
    dialogs.pickAnswers = {root / "empty"};
    EXPECT_FALSE(relocateDataFolder(names));
    // Scripts a second run on the same service; the store is checked once after both runs.
    dialogs.boxAnswers = {MessageBoxControl::OK};
    dialogs.pickAnswers = {std::nullopt};
    EXPECT_FALSE(relocateDataFolder(names));
    EXPECT_EQ(storedPath(), std::nullopt);
}

TEST_F(RelocationTest, AStoreThatFailsIsReported)
{
    // The picked folder is valid, so only the blocked write can make this run fail.
    const fs::path data = makeDataFolder(root / "disk");
    // The user's store cannot be written where a folder stands in its place.
    fs::create_directories(root / "user.reg");
    // Must be set before the relocation runs, as the failure message quotes it.
    setSupportPageAddress("https://support.example");
    dialogs.boxAnswers = {MessageBoxControl::OK, MessageBoxControl::OK};
    dialogs.pickAnswers = {data};
    EXPECT_FALSE(relocateDataFolder(names));
    EXPECT_TRUE(logged("Could not update registry to change .data Path on Windows. This should be possible"));
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[1].title, "SarvoPro Error");
    EXPECT_EQ(dialogs.boxes[1].icon, AM_MessageBoxRequest::Icon::Error);
    EXPECT_EQ(dialogs.boxes[1].message,
              "Path " + data.string() +
                  " seems to be valid but could not be set. Reinstall or check out the "
                  "FAQ section on https://support.example to solve this issue.");
}

// Once the editor is up: a data folder that is found but lacks its "Support" folder gets
// one and asks nothing; without a data folder the user is asked.
TEST_F(RelocationTest, TheEditorAsksOnlyWhenNoDataFolderIsFound)
{
    // A folder beside the library is found without any registry entry.
    const fs::path data = makeDataFolder(lib);
    relocateDataFolderIfMissing(names);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(fs::is_directory(data / "Support"));

    // With the only candidate gone the look-up fails, and the same call now has to ask.
    fs::remove_all(data);
    dialogs.boxAnswers = {MessageBoxControl::Cancel /* No */};
    relocateDataFolderIfMissing(names);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "SarvoPro.data missing");
}

} // namespace
