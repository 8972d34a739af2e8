#include "presets/SoundSets/AM_ArchiveReceiver.h"

#include "AM_Files/ArchiveTestSupport.h"
#include "AM_Files/ProductFolderSupport.h"
#include "ObjectLibrary/AM_FileTypes.h"
#include "support/FakeViewMan.h"
#include "support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

using namespace archive_test;
using AM_DragDrop::DropQuery;
using AM_DragDrop::Session;
using ::testing::Contains;

namespace
{

// Records what the receiver asks of the library and the lists.
struct FakeLibrary : AM_ArchiveLinks::Library
{
    // Set by the tests alone. beginInstall doesn't raise it, so a refusal during a running install
    // can't be put down to this flag.
    bool busy = false;
    std::vector<std::string> calls;
    std::vector<std::u16string> added;
    bool isBusy() const override { return busy; }
    void beginInstall() override { calls.push_back("begin"); }
    void endInstall() override { calls.push_back("end"); }
    // The call itself is not recorded in calls; its trace is the list of new files. The returned
    // function keeps a pointer to this fake, so the fake must outlive the worker. It ignores the
    // first list and the progress callback and always reports success.
    AM_FileArchive::RescanFiles rescanFiles() override
    {
        return [this](const std::vector<std::u16string>&, const std::vector<std::u16string>& newFiles,
                      const std::function<void(std::int32_t, std::int32_t)>&)
        {
            added = newFiles; // on the worker, read once the task has ended
            return true;
        };
    }
    void announceChanges() override { calls.push_back("announce"); }
};

// Keeps its own list of calls, so the tests prove the order within the lists and within the
// library, but not between the two.
struct FakeLists : AM_ArchiveLinks::Lists
{
    std::vector<std::string> calls;
    void refreshFolders() override { calls.push_back("refresh"); }
    bool showUserFolder(const std::string& name) override
    {
        calls.push_back("show " + name);
        return true;
    }
};

// Builds one clipboard item with a single entry for each path. The format key tells a plain path
// from a sound-set item, and the same folder can be dragged as either. An empty list gives an
// empty drag.
Session drag(const std::vector<std::pair<fs::path, std::int32_t>>& paths, std::uint32_t keys = 0)
{
    Session session;
    session.keyState = keys;
    for (const auto& [path, key] : paths)
    {
        AM_Clipboard::Item item;
        AM_Clipboard::Entry entry;
        entry.kind = AM_Clipboard::kPathEntry;
        entry.formatKey = key;
        entry.value = path.u16string();
        item.addEntry(std::move(entry));
        session.items.add(std::move(item));
    }
    return session;
}

// Used for plain files as well as folders: the key only says that the entry is a path, so the
// receiver has to look at the disk to learn what it is.
constexpr std::int32_t kPaths = AM_FileTypeKey::kFolder;
constexpr std::int32_t kSet = AM_FileTypeKey::kSoundset;

// A stand-in product with its data folder, sets beside it, and a receiver wired to fakes.
class Receiving : public ::testing::Test
{
protected:
    void SetUp() override
    {
        set = product.root / "Dark Pads";
        // A complete set in folder form, with one user preset and one module, so an install has to
        // serve both the preset library and the module message.
        writeFile(set / "config.json", config("SarvoPro", "Dark Pads"));
        writeFile(set / "Presets/SarvoPro/Bass/Deep.kpz", "deep");
        writeFile(set / "Modules/Vocoder/x.kpz", "vocoder");
        // Made for Quint2, so it is recognised as a sound set but is not compatible with the
        // running SarvoPro.
        other = product.root / "Other";
        writeFile(other / "config.json", config("Quint2", "Other"));
        zipSet = product.root / "Zipped.ostra-soundset";
        writeFile(zipSet, rawZip({{"config.json", config("SarvoPro", "Zipped")}}));
        plain = product.root / "plain.txt";
        writeFile(plain, "x");
        links.library = &library;
        links.lists = &lists;
        // Reads the flag whenever it is called, so a test can change otherTask after the receiver
        // has been built.
        links.otherTaskRunning = [this] { return otherTask; };
        links.onTaskEnded = [this] { ended = true; };
        links.openReport = [this](const fs::path& report) { reports.push_back(report); };
    }

    static std::string config(const std::string& product, const std::string& title)
    {
        return R"({"type": "ostra-soundset", "title": ")" + title + R"(", "main_product": ")" + product +
               R"(", "sub_product": [")" + product + R"("]})";
    }

    // The receiver refers to the fixture's fakes. As a local of the test it is destroyed before
    // them, which ends any worker still using them.
    std::unique_ptr<AM_ArchiveReceiver> receiver() { return std::make_unique<AM_ArchiveReceiver>(viewMan, links); }

    // The receiver may be asked until the end because the test owns it; nothing deletes it when
    // its task is over.
    void runToEnd(const AM_ArchiveReceiver& r)
    {
        while (r.taskRunning())
        {
            viewMan.tick();
            std::this_thread::yield();
        }
    }

    StandInProduct product{"receive", {"SarvoPro"}};
    FakeViewMan viewMan;
    FakeLibrary library;
    FakeLists lists;
    AM_ArchiveReceiver::Links links;
    bool otherTask = false;
    bool ended = false;
    std::vector<fs::path> reports;
    fs::path set, other, zipSet, plain;
};

// One row of the verdict table: what is dragged, under which conditions, and what the user must
// then see.
struct VerdictCase
{
    const char* name;
    // 0: the set folder, 1: set folder as a sound-set item, 2: plain file, 3: set and other,
    // 4: a zipped set as a plain path
    int items;
    // 0 is no key, 1 is shift and 2 is control. Shift packs a set folder dragged as a path and
    // unpacks a sound-set item or a zipped set; control leaves the install as it is and changes
    // only the effect.
    std::uint32_t keys;
    bool busy, otherTask;
    // The untranslated pattern, with "%1" where the name goes. "install '%1'" with the name "Dark
    // Pads" is shown as "install 'Dark Pads'"; patterns without a placeholder come with an empty
    // name.
    const char* label;
    const char* itemName;
    const char* shown;
    // 0 in each refused row, 4 in the row with control held, and 2 in the other accepted ones.
    std::uint32_t effect;
};

class Verdict : public Receiving, public ::testing::WithParamInterface<VerdictCase>
{
};

TEST_P(Verdict, LabelNameAndEffect)
{
    const VerdictCase& c = GetParam();
    library.busy = c.busy;
    otherTask = c.otherTask;
    // The order is fixed by the numbers in the table, so new drags belong at the end.
    const std::vector<std::vector<std::pair<fs::path, std::int32_t>>> items = {
        {{set, kPaths}}, {{set, kSet}}, {{plain, kPaths}}, {{set, kSet}, {other, kSet}}, {{zipSet, kPaths}}};
    Session session = drag(items[c.items], c.keys);
    auto r = receiver();
    // Has to come before dropVerdict, which builds on what was found in the drag here.
    r->examine(session);
    DropQuery query;
    r->dropVerdict(query, session);
    EXPECT_EQ(query.text, c.label);
    EXPECT_EQ(query.argumentValue, c.itemName);
    EXPECT_EQ(AM_DragDrop::shownText(query), c.shown);
    // The effect must be given both in the query and in the session, so the two can't disagree.
    EXPECT_EQ(query.effect, c.effect);
    EXPECT_EQ(session.chosenEffect, c.effect);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Verdict,
    ::testing::Values(
        VerdictCase{"install", 1, 0, false, false, "install '%1'", "Dark Pads", "install 'Dark Pads'", 2},
        VerdictCase{"unpack", 1, 1, false, false, "unpack '%1'", "Dark Pads", "unpack 'Dark Pads'", 2},
        VerdictCase{"pack", 0, 1, false, false, "pack '%1'", "Dark Pads", "pack 'Dark Pads'", 2},
        VerdictCase{"installFolder", 0, 0, false, false, "install '%1'", "Dark Pads", "install 'Dark Pads'", 2},
        VerdictCase{"zipAsPathUnpacks", 4, 1, false, false, "unpack '%1'", "Zipped", "unpack 'Zipped'", 2},
        VerdictCase{"controlPrefersCopy", 0, 2, false, false, "install '%1'", "Dark Pads", "install 'Dark Pads'", 4},
        VerdictCase{"libraryBusy", 1, 0, true, false, "blocked during preset scan", "", "blocked during preset scan", 0},
        VerdictCase{"otherTask", 1, 0, false, true, "Not Allowed", "", "Not Allowed", 0},
        VerdictCase{"plainFile", 2, 0, false, false, "Not Allowed", "", "Not Allowed", 0},
        VerdictCase{"secondNotCompatible", 3, 0, false, false, "'%1' not compatible", "Other", "'Other' not compatible",
                    0}),
    [](const auto& info) { return std::string(info.param.name); });

// A single sound-set item is enough, whatever lies beside it. Without one, each path must be a set
// folder, and an empty drag is not taken although no path in it fails.
TEST_F(Receiving, CanReceiveSetItemsOrOnlySetFolders)
{
    const fs::path secondSet = product.root / "Second";
    writeFile(secondSet / "config.json", config("SarvoPro", "Second"));
    const struct
    {
        const char* name;
        std::vector<std::pair<fs::path, std::int32_t>> items;
        bool taken;
    } cases[] = {
        {"two set folders", {{set, kPaths}, {secondSet, kPaths}}, true},
        {"set folder and plain file", {{set, kPaths}, {plain, kPaths}}, false},
        {"empty drag", {}, false},
        {"a folder without config", {{product.root / "lib", kPaths}}, false},
        {"set item beside a plain file", {{plain, kPaths}, {set, kSet}}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(AM_ArchiveReceiver::canReceive(drag(c.items)), c.taken) << c.name;
}

// One receiver goes through four refusals in a row, so each must also leave it fit for the next
// drag.
TEST_F(Receiving, RefusedDropsAreLogged)
{
    TestLogCapture log;
    auto r = receiver();
    Session incompatible = drag({{other, kSet}});
    r->examine(incompatible);
    EXPECT_FALSE(r->drop(incompatible));
    EXPECT_EQ(log.countContaining("ERROR: on drop archive rejected"), 1);

    Session folder = drag({{set, kPaths}}, AM_DragDrop::kKeyShift);
    r->examine(folder);
    // Raised after the drag was examined: the drop has to ask the library again and not rely on
    // the state at the time of entering.
    library.busy = true;
    EXPECT_FALSE(r->drop(folder));
    EXPECT_EQ(log.countContaining("ERROR: on drop blocked"), 1);
    library.busy = false;

    // What the drop holds is collected again; a drag that changed since it entered is refused.
    Session empty = drag({}, AM_DragDrop::kKeyShift);
    // The receiver still remembers that the last examined drag was to be packed, which is why the
    // message carries "pack" although this session holds nothing.
    EXPECT_FALSE(r->drop(empty));
    EXPECT_EQ(log.countContaining("ERROR[pack]: no folders in clipboard"), 1);
    Session archive = drag({{set, kSet}}, AM_DragDrop::kKeyShift);
    r->examine(archive);
    // The examined drag was an archive to unpack, but the session dropped is the empty one, so the
    // message now names the unpack task.
    EXPECT_FALSE(r->drop(empty));
    EXPECT_EQ(log.countContaining("ERROR[unpack]: no archive in clipboard"), 1);
    EXPECT_FALSE(r->taskRunning());
    // None of the refusals may have told the library that an install began, since no matching end
    // would follow.
    EXPECT_TRUE(library.calls.empty());
}

TEST_F(Receiving, InstallRefreshesLibraryListsAndModules)
{
    auto r = receiver();
    Session session = drag({{set, kSet}});
    r->examine(session);
    ASSERT_TRUE(r->drop(session));
    // One task at a time: hovering and dropping are refused while it runs.
    DropQuery query;
    // Neither the busy flag nor otherTask is set, so the refusal comes from the receiver's own
    // running task.
    r->dropVerdict(query, session);
    EXPECT_EQ(query.text, "Not Allowed");
    runToEnd(*r);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(viewMan.dialogs.empty());
    // The changes are announced only after the install has ended for the library.
    EXPECT_EQ(library.calls, (std::vector<std::string>{"begin", "end", "announce"}));
    // The folders are refreshed before the set's folder is shown, because a new folder is not in
    // the list until then.
    EXPECT_EQ(lists.calls, (std::vector<std::string>{"refresh", "show Dark Pads"}));
    // Only the preset counts as a new file for the library; the module's file is not passed on.
    EXPECT_EQ(library.added.size(), 1u);
    ASSERT_EQ(viewMan.messages.size(), 2u);
    EXPECT_EQ(viewMan.messages[0].message, iAM_ViewMan::kShowTaskProgress);
    EXPECT_EQ(viewMan.messages[1].message, iAM_ViewMan::kModuleInstalled);
    EXPECT_EQ(viewMan.messages[1].flags, 2048u);
    // The module is named after its folder below "Modules". The cast is unchecked, so the
    // payload's type must stay in step with the sender's.
    EXPECT_EQ(*std::static_pointer_cast<std::string>(viewMan.messages[1].payload), "Vocoder");
    // The leading "Presets" of the set is replaced by the product's "UserPresets"; the path below
    // it is kept.
    EXPECT_TRUE(fs::exists(product.data("SarvoPro") / "UserPresets/SarvoPro/Bass/Deep.kpz"));
}

TEST_F(Receiving, InstallReportsErrorsAndBackups)
{
    // A file where a preset folder belongs: the preset cannot be placed and is counted.
    writeFile(product.data("SarvoPro") / "UserPresets/SarvoPro/Bass", "in the way");
    // A modified module preset outside the receipt's window is backed up.
    writeFile(product.data("SarvoPro") / "Modules/Vocoder/x.kpz", "edited");
    // One answer for each dialog in the order they appear: "OK" for the error report, then
    // "Show..." for the backups.
    viewMan.script = {"OK", "Show..."};
    auto r = receiver();
    // Started directly, without a drag, so no examine is needed beforehand.
    ASSERT_TRUE(r->install({set}));
    runToEnd(*r);
    ASSERT_EQ(viewMan.dialogs.size(), 2u);
    EXPECT_EQ(viewMan.dialogs[0].caption, "Error During Installation!");
    // Only the beginning is compared, as the text of the first error depends on the file system.
    EXPECT_THAT(viewMan.dialogs[0].message, ::testing::StartsWith("1 errors during install, first error: "));
    EXPECT_EQ(viewMan.dialogs[1].caption, "Installation completed");
    EXPECT_EQ(viewMan.dialogs[1].message, "Some modified files were found and have been backed up");
    EXPECT_EQ(viewMan.dialogs[1].buttons, (std::vector<std::string>{"OK", "Show..."}));
}

TEST_F(Receiving, PackDropWritesArchiveAndReport)
{
    // Replaces the fixture's dummy content with a readable preset, so the preset is not what the
    // report is about.
    writeFile(set / "Presets/SarvoPro/Bass/Deep.kpz", "/*@Meta\nAuthor:\n'A'\nBank:\n'B'\n*/\n#AM=SarvoPro\n");
    fs::remove_all(set / "Modules");
    auto r = receiver();
    Session session = drag({{set, kPaths}}, AM_DragDrop::kKeyShift);
    // A plain path with shift held selects packing, so this drop writes beside the set and
    // installs nothing.
    r->examine(session);
    ASSERT_TRUE(r->drop(session));
    runToEnd(*r);
    EXPECT_TRUE(fs::exists(product.root / "Dark Pads.ostra-soundset-log.txt"));
    // The set's config lacks keys the verification asks for, so nothing is packed and the
    // report is opened.
    EXPECT_FALSE(fs::exists(product.root / "Dark Pads.ostra-soundset"));
    EXPECT_EQ(reports, std::vector<fs::path>{product.root / "Dark Pads.ostra-soundset-log.txt"});
}

// The editor closes while the worker waits for an answer: the receiver answers with the
// stop choice and joins, so nothing hangs and no joinable thread is left.
TEST_F(Receiving, DeletedWhileItsWorkerWaits)
{
    const fs::path archive = product.root / "Dark Pads.ostra-soundset";
    writeFile(archive, rawZip({{"config.json", config("SarvoPro", "Dark Pads")}}));
    // Unpacking "Dark Pads.ostra-soundset" would write into this folder, so the existing file
    // makes the worker ask first.
    writeFile(product.root / "Dark Pads/old.txt", "old");
    auto r = receiver();
    Session session = drag({{archive, kSet}}, AM_DragDrop::kKeyShift);
    r->examine(session);
    ASSERT_TRUE(r->drop(session));
    EXPECT_TRUE(r->taskRunning());
    r.reset(); // no tick has run: the question is pending or about to be
    EXPECT_EQ(viewMan.clientCount(), 0u);
    // Dialogs appear only on a tick, and none has run, so the question was answered without being
    // shown.
    EXPECT_TRUE(viewMan.dialogs.empty());
    EXPECT_EQ(readFile(product.root / "Dark Pads/old.txt"), "old");
}

} // namespace
