// The editor's current receiver: the install command, the one-task rule, and a real
// preset library behind an install dropped on the editor.
#include "presets/SoundSets/AM_ArchiveLibraryLink.h"
#include "presets/SoundSets/AM_ArchiveReceiverSlot.h"

#include "AM_Files/ArchiveTestSupport.h"
#include "AM_Files/ProductFolderSupport.h"
#include "ObjectLibrary/AM_FileTypes.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "platform/AM_Dialogs.h"
#include "presets/library/AM_PresetsDatabaseUpdatesDelegate.h"
#include "presets/library/AM_PresetsScan.h"
#include "support/FakeViewMan.h"
#include "support/LogCapture.h"
#include "tests/presets/PresetsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

using namespace archive_test;

namespace
{

// Answers file dialogs with a scripted path and records the requests.
struct ScriptedDialogs : AM_DialogService
{
    // An empty optional stands for a dialog the user cancelled.
    std::optional<fs::path> answer;
    std::vector<AM_FileDialogRequest> requests;
    // Message boxes are not recorded here; the tests look for the receiver's messages in the view
    // manager's dialogs instead.
    int showMessageBox(const AM_MessageBoxRequest&) override { return 0; }
    std::optional<fs::path> showFileDialog(const AM_FileDialogRequest& request) override
    {
        requests.push_back(request);
        return answer;
    }
};

// Records what the library announces during an install. States are kept in order because the test
// asks for one after the other, while folder changes and notices are only counted.
struct StateListener : AM_Presets::DatabaseUpdatesDelegate
{
    std::vector<std::int32_t> states;
    int folders = 0, notices = 0;
    void stateChanged(AM_Presets::Database&, std::int32_t status, std::int32_t) override { states.push_back(status); }
    void presetsChanged(AM_Presets::Database&) override {}
    std::int64_t folderContentsChanged(AM_Presets::Database&) override { return 0; }
    void foldersChanged(AM_Presets::Database&, bool) override { ++folders; }
    void databaseNotice(AM_Presets::Database&) override { ++notices; }
    void tagsChanged(AM_Presets::Database&) override {}
    void metaDataChanged(AM_Presets::Database&, std::int32_t) override {}
    void searchesChanged(AM_Presets::Database&) override {}
};

// The product is used as both main and sub product, so a single argument decides whether the set
// fits the running SarvoPro.
std::string config(const std::string& product, const std::string& title)
{
    return R"({"type": "ostra-soundset", "title": ")" + title + R"(", "main_product": ")" + product +
           R"(", "sub_product": [")" + product + R"("]})";
}

class Slot : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The dialog service is shared by the whole process. The one found here is put back in
        // TearDown, otherwise later tests would call into a destroyed fixture member.
        previous = setDialogService(&dialogs);
        mine = product.root / "Dark Pads.ostra-soundset";
        writeFile(mine, rawZip({{"config.json", config("SarvoPro", "Dark Pads")},
                                {"Presets/SarvoPro/Bass/Deep.kpz", "/*@Meta\nAuthor:\n'Ann'\n*/\n#AM=SarvoPro\n"}}));
        // Holds nothing but a config for Quint2, which is enough, as the set is refused before any
        // content matters.
        foreign = product.root / "Other.ostra-soundset";
        writeFile(foreign, rawZip({{"config.json", config("Quint2", "Other")}}));
    }
    void TearDown() override { setDialogService(previous); }

    // Asks the slot and not the receiver whether a task runs, because the slot deletes the
    // receiver on the tick that ends the task and a pointer to it would then dangle.
    void runToEnd(AM_ArchiveReceiverSlot& slot)
    {
        while (slot.taskRunning())
        {
            viewMan.tick();
            std::this_thread::yield();
        }
    }

    StandInProduct product{"slot", {"SarvoPro"}};
    FakeViewMan viewMan;
    ScriptedDialogs dialogs;
    AM_DialogService* previous = nullptr;
    fs::path mine, foreign;
};

TEST_F(Slot, ChosenSetOfAnotherProductIsRefusedWithItsName)
{
    // Empty links: neither a library nor lists are connected, and the slot must cope with that.
    AM_ArchiveReceiverSlot slot(viewMan, {});
    dialogs.answer = foreign;
    TestLogCapture log;
    slot.checkSoundsetFile();
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].title, "Select ostra Soundset");
    EXPECT_EQ(dialogs.requests[0].fileType,
              std::make_optional(std::make_pair(std::string("ostra Soundset"), std::string("*.ostra-soundset"))));
    ASSERT_EQ(viewMan.dialogs.size(), 1u);
    EXPECT_EQ(viewMan.dialogs[0].message, "Soundarchive 'Other' not compatible");
    EXPECT_EQ(viewMan.dialogs[0].caption, "Error During Installation!");
    EXPECT_EQ(log.countContaining("ERROR: archive '" + foreign.string() + "' does not conform to plugin"), 1);
    // A refused set must not leave a receiver behind, or it would occupy the slot.
    EXPECT_EQ(slot.current(), nullptr);

    // A file that is no archive at all is refused the same way; a cancelled dialog is silent.
    EXPECT_FALSE(slot.installChosenFile(product.root / "missing.ostra-soundset"));
    // The count rises from one to two because the missing file gets its own refusal message. The
    // file dialog was not involved, as the path was handed over directly.
    EXPECT_EQ(viewMan.dialogs.size(), 2u);
    dialogs.answer.reset();
    // With no answer scripted the dialog returns nothing, so the count of messages has to stay at
    // two.
    slot.checkSoundsetFile();
    EXPECT_EQ(viewMan.dialogs.size(), 2u);
}

TEST_F(Slot, SecondInstallWhileOneRunsIsRefused)
{
    AM_ArchiveReceiverSlot slot(viewMan, {});
    ASSERT_TRUE(slot.installChosenFile(mine));
    // Valid only until the task ends, so it is compared before runToEnd and not touched
    // afterwards.
    AM_ArchiveReceiver* running = slot.current();
    TestLogCapture log;
    // No tick has run since the first install began, so its task still counts as running even if
    // the worker has already finished its work.
    EXPECT_FALSE(slot.installChosenFile(mine));
    EXPECT_EQ(log.countContaining("ERROR: soundset install blocked"), 1);
    // A drag that enters meanwhile keeps the running receiver.
    AM_DragDrop::Session session;
    // An empty session is enough, since the running receiver is returned whatever the drag holds.
    EXPECT_EQ(slot.dragEntered(session), running);
    runToEnd(slot);
    EXPECT_EQ(slot.current(), nullptr); // deleted on the tick that ended its task
}

// Closing the editor while a task waits for an answer neither hangs nor leaves a thread.
TEST_F(Slot, ClosingDuringAQuestion)
{
    writeFile(product.root / "Dark Pads/old.txt", "old");
    {
        AM_ArchiveReceiverSlot slot(viewMan, {});
        AM_DragDrop::Session session;
        // Shift turns the drop of an archive from an install into unpacking. The target is the
        // folder "Dark Pads" beside the archive, and the file already in it is what raises the
        // question.
        session.keyState = AM_DragDrop::kKeyShift;
        AM_Clipboard::Item item;
        item.addEntry({AM_Clipboard::kPathEntry, AM_FileTypeKey::kSoundset, false, mine.u16string()});
        session.items.add(std::move(item));
        ASSERT_NE(slot.dragEntered(session), nullptr);
        // The wait below is limited to 200 rounds and never ticks, so the test goes on even if no
        // dialog turns up. Leaving the block then destroys the slot, which has to end the worker
        // by itself.
        ASSERT_TRUE(slot.current()->drop(session));
        // Let the worker reach its question without anyone answering it.
        for (int i = 0; i < 200 && viewMan.dialogs.empty(); ++i) std::this_thread::yield();
    }
    // No client may stay registered with the view manager, as a later tick would reach a deleted
    // receiver. The old file must survive, because nobody agreed to replace it.
    EXPECT_EQ(viewMan.clientCount(), 0u);
    EXPECT_EQ(readFile(product.root / "Dark Pads/old.txt"), "old");
}

TEST_F(Slot, InstallReachesARealLibrary)
{
    const fs::path data = product.data("SarvoPro");
    TempFolder folder;
    fs::create_directories(data / "UserPresets");
    // A preset placed beside the library, which only a walk of its folders finds.
    writeFile(data / "UserPresets/Keys/Stray.kpz", "/*@Meta\nAuthor:\n'Bob'\n*/\n#AM=SarvoPro\n");
    // Built by hand in steps: a root, a tags database, then open, then the ready state. The
    // listener joins only afterwards, so the setup's own state changes are not among the recorded
    // ones.
    AM_Presets::Database library(folder.wide("lib.presetsdb"));
    library.addRoot(u"\\User", AM_STD::utf8ToWide((data / "UserPresets").string()));
    writeTagsDatabase(folder.file("t.tagsdb"), 0);
    AM_Presets::Database::Impl& impl = *library.impl;
    impl.open(folder.wide("t.tags"), folder.wide("t.nksmap"), false, false, false);
    impl.setScanState(0);
    impl.setStatus(AM_Presets::kStatusReady);
    AM_Presets::installLibraryScan(impl);
    impl.hooks.startScanThread = nullptr;
    StateListener listener;
    impl.addListener(&listener);

    // The link refers to the library and is used by the slot, so it is created after the one and
    // outlives the other.
    AM_ArchiveLibraryLink link(impl);
    AM_ArchiveReceiver::Links links;
    links.library = &link;
    {
        AM_ArchiveReceiverSlot slot(viewMan, links);
        ASSERT_TRUE(slot.installChosenFile(mine));
        // Asked before the first tick: the library must count as busy from the moment the install
        // starts, not only once the worker reaches it.
        EXPECT_TRUE(link.isBusy());
        runToEnd(slot);
    }
    // The listener is a local declared after the library and is destroyed before it, so it has to
    // be taken off first.
    impl.removeListener(&listener);
    // The install shows as a rescan, and the library is ready once it ended.
    const auto rescanning =
        std::find(listener.states.begin(), listener.states.end(), AM_Presets::kStatusRescanning);
    ASSERT_NE(rescanning, listener.states.end());
    // The search starts at the rescanning entry, so a ready state recorded earlier doesn't satisfy
    // it.
    EXPECT_NE(std::find(rescanning, listener.states.end(), AM_Presets::kStatusReady), listener.states.end());
    // "Deep Ann" comes from the installed set and "Stray Bob" from the file placed by hand. Having
    // both proves that the install ended in a walk of the folders and not just in adding its own
    // files.
    EXPECT_EQ(textColumn(impl.database(), "SELECT name || ' ' || author FROM presets ORDER BY name;"),
              (std::vector<std::string>{"Deep Ann", "Stray Bob"}));
    EXPECT_EQ(listener.notices, 1);
    // A lower bound only, since the number of folder announcements may vary, while the notice must
    // come exactly once.
    EXPECT_GE(listener.folders, 1);
}

} // namespace
