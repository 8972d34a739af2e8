// The receiver over the editor's real "Presets" list and its library: after an install the
// list's folders are rebuilt from the library's walk, the set's folder below "User" is the
// listed folder, and the view manager gets the library's notice.
#include "presets/SoundSets/AM_ArchivePresetLinks.h"
#include "presets/SoundSets/AM_ArchiveReceiverSlot.h"

#include "AM_Files/ArchiveTestSupport.h"
#include "AM_Files/ProductFolderSupport.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "presets/library/AM_PresetsScan.h"
#include "support/FakeViewMan.h"
#include "tests/presets/PresetListsTestSupport.h"
#include "tests/presets/PresetsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

using namespace archive_test;

namespace
{

// The title is spliced into the JSON unescaped, so a quote or backslash in it would break the
// config. Both product keys name SarvoPro, the product the fixture stands in for, so the receiver
// accepts the set.
std::string config(const std::string& title)
{
    return R"({"type": "ostra-soundset", "title": ")" + title +
           R"(", "main_product": "SarvoPro", "sub_product": ["SarvoPro"]})";
}

class PresetLinks : public ::testing::Test
{
protected:
    // Members initialise in declaration order: library takes its path from folder, and list takes
    // viewMan and prefs, so those must stay declared ahead of their users.
    PresetLinks() : library(folder.wide("lib.presetsdb")), list(viewMan, prefs)
    {
        user = product.data("SarvoPro") / "UserPresets";
        std::filesystem::create_directories(user / "Old");
        library.addRoot(u"\\User", AM_STD::utf8ToWide(user.string()));
        writeTagsDatabase(folder.file("t.tagsdb"), 0);
        impl().open(folder.wide("t.tags"), folder.wide("t.nksmap"), false, false, false);
        impl().setScanState(0);
        impl().setStatus(AM_Presets::kStatusReady);
        scan = &AM_Presets::installLibraryScan(impl());
        impl().hooks.startScanThread = nullptr;
        // The library's folders as a first scan leaves them, and the list built over them.
        EXPECT_TRUE(impl().rescanDirectory());
        // The deleter does nothing because library is a fixture member; a default deleter would
        // free an object that was never allocated with new.
        list.setLibrary(std::shared_ptr<AM_Presets::Database>(&library, [](AM_Presets::Database*) {}));
        list.buildDomainFolders();
        set = product.root / "Dark Pads.ostra-soundset";
        // The preset's path inside the archive decides its folder in the list:
        // "Presets/SarvoPro/Dark Pads/Bass" ends up as "\User\SarvoPro\Dark Pads\Bass".
        writeFile(set, rawZip({{"config.json", config("Dark Pads")},
                               {"Presets/SarvoPro/Dark Pads/Bass/Deep.kpz",
                                "/*@Meta\nAuthor:\n'Ann'\n*/\n#AM=SarvoPro\n"}}));
    }
    ~PresetLinks() override
    {
        // refreshFolders may have started the library's own rescan.
        scan->waitForEnd();
        // Released only after the scan has ended, and while both objects still exist. The members
        // then go in reverse order, list before library.
        list.releaseLibrary();
    }
    AM_Presets::Database::Impl& impl() { return *library.impl; }

    void install(AM_ArchiveReceiverSlot& slot)
    {
        // A failed ASSERT here leaves only this helper, not the test that called it.
        ASSERT_TRUE(slot.installChosenFile(set));
        while (slot.taskRunning())
        {
            // The ticks come from this thread, since no message loop runs in the test. Without
            // them the loop would never see the task end.
            viewMan.tick();
            std::this_thread::yield();
        }
    }

    StandInProduct product{"links", {"SarvoPro"}};
    FakeViewMan viewMan;
    BrowserPreferences prefs;
    TempFolder folder;
    AM_Presets::Database library;
    AM_Presets::LibraryScan* scan = nullptr;
    CountingList list;
    std::filesystem::path user, set;
};

TEST_F(PresetLinks, InstallListsTheSetBelowUser)
{
    ASSERT_NE(list.domainFileFolder("User"), nullptr);
    // Checked before the install, so that finding the folder afterwards can only be the install's
    // doing.
    EXPECT_EQ(list.folderAt(u"\\User\\SarvoPro\\Dark Pads"), nullptr);
    // Declared outside the inner block so that the links outlive the slot that uses them.
    AM_ArchivePresetLinks links(list);
    {
        AM_ArchiveReceiverSlot slot(viewMan, links.links());
        install(slot);
    }
    EXPECT_EQ(list.getShownFolderPath(), u"\\User\\SarvoPro\\Dark Pads");
    EXPECT_NE(list.folderAt(u"\\User\\SarvoPro\\Dark Pads\\Bass"), nullptr);
    EXPECT_EQ(std::count(viewMan.ownMessages.begin(), viewMan.ownMessages.end(),
                         std::uint32_t(kMsg_FoldersChanged)),
              1);
    // "Deep" is the stem of the preset's file name and "Ann" is the author in its meta block, so
    // the row shows that the file was read and not just listed.
    EXPECT_EQ(textColumn(impl().database(), "SELECT name || ' ' || author FROM presets;"),
              std::vector<std::string>{"Deep Ann"});
}

TEST_F(PresetLinks, AMissingUserFolderLeavesTheListedFolder)
{
    AM_ArchivePresetLists lists(list);
    // Selects a folder other than the default first, so that a failed lookup that cleared or moved
    // the selection would show.
    list.showFolder(list.folderAt(u"\\User\\Old"), false);
    EXPECT_FALSE(lists.showUserFolder("Nowhere"));
    EXPECT_EQ(list.getShownFolderPath(), u"\\User\\Old");
    // A list without library work still takes the install's refresh.
    list.releaseLibrary();
    AM_ArchivePresetLinks withoutLibrary(list);
    EXPECT_EQ(withoutLibrary.links().library, nullptr);
    EXPECT_NE(withoutLibrary.links().lists, nullptr);
}

} // namespace
