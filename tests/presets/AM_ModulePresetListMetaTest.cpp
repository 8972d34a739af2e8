// Authors and banks edited through the list: the library and the presets' meta blocks
// change together; and consolidating a folder's presets from the library.
#include <functional>

#include <gtest/gtest.h>

#include "LibraryListFixture.h"
#include "presets/lists/AM_SpecialFolders.h"
#include "support/LogCapture.h"

namespace fs = std::filesystem;

namespace
{

// Drives author and bank edits through the list and reads both sides back: authorAndBank() gives
// the library row as "author|bank", text() gives the file. Answers to questions are put into
// viewMan.script beforehand, and the boxes shown collect in viewMan.dialogs, so a test clears the
// dialogs before it counts those of a later step. The helpers build value folders by hand, because
// a rename also has to move the listed folder's path when that folder stands for the renamed
// value.
class MetaValues : public ::testing::Test, public LibraryList
{
protected:
    // Folders of a kind's values below a parent of the kind's name, as the author and bank
    // folders are; the first one listed.
    void showValueFolders(std::int32_t kind, std::initializer_list<const char*> values)
    {
        // The tree takes the folder over from the unique_ptr; the plain pointer that comes back is
        // used here without being owned. The parent's name is the first part of the expected
        // paths, as in \Bank\Pads.
        PresetFolder* parent = list.getRoot().addChild(
            std::make_unique<PresetVirtualFolder>(kind == AM_Presets::kMetaBank ? "Bank" : "Author"));
        // Stays null when no values are given, and showFolder would then get null, so callers pass
        // at least one.
        PresetFolder* first = nullptr;
        for (const char* value : values)
        {
            PresetFolder* folder = parent->addChild(std::make_unique<PresetMetaDataFolder>(kind, value));
            if (!first) first = folder;
        }
        list.showFolder(first, false);
    }
    void showBankFolders(std::initializer_list<const char*> banks) { showValueFolders(AM_Presets::kMetaBank, banks); }
};

TEST_F(MetaValues, RenamingABankToOneInUseAsksAndMerges)
{
    // "Pads" is listed because it comes first, so the rename below hits the folder on show, and
    // its path has to go from \Bank\Pads to \Bank\Keys.
    showBankFolders({"Pads", "Keys"});
    const std::int64_t pad = id("Local/Bass/Pad.kpz");
    const std::int64_t low = id("Local/Bass/Deep/Low.kpz");
    const std::int64_t saw = id("Local/Lead/Saw.kpz");
    const std::int64_t sub = id("Local/Bass/Sub.kpz");

    viewMan.script = {"Cancel"};
    EXPECT_FALSE(list.renameMetaData(AM_Presets::kMetaBank, "Pads", "Keys"));
    ASSERT_EQ(viewMan.dialogs.size(), 1u);
    EXPECT_EQ(viewMan.dialogs[0].caption, "Same Bank");
    EXPECT_EQ(viewMan.dialogs[0].message, "There is already a Bank named 'Keys'");
    EXPECT_EQ(viewMan.dialogs[0].buttons, (std::vector<std::string>{"Cancel", "Merge"}));
    EXPECT_EQ(authorAndBank(pad), "Ann|Pads");
    EXPECT_EQ(list.getShownFolderPath(), u"\\Bank\\Pads");

    // Registered after the cancelled attempt, so the one folder change counted belongs to the
    // merge. It lives on the stack and the library outlives it, hence the removal right after the
    // call.
    RecordingListener listener;
    lib.impl().addListener(&listener);
    viewMan.script = {"Merge"};
    ASSERT_TRUE(list.renameMetaData(AM_Presets::kMetaBank, "Pads", "Keys"));
    lib.impl().removeListener(&listener);
    // Neither preset has an author, so the part before the bar stays empty: "|Pads" becomes
    // "|Keys".
    for (const std::int64_t p : {low, saw})
        EXPECT_EQ(authorAndBank(p), "|Keys") << p;
    EXPECT_EQ(authorAndBank(pad), "Ann|Keys");
    EXPECT_EQ(authorAndBank(sub), "Bob|Keys");
    // Only the bank's entry in the block changes; the author and the categories are carried over.
    EXPECT_EQ(text("Local/Bass/Pad.kpz"),
              preset("Bank:\n'Keys'\n\nAuthor:\n'Ann'\n\nCategories:\n'Bass:Sub'\n\n"));
    EXPECT_EQ(text("Local/Lead/Saw.kpz"), preset("Bank:\n'Keys'\n\n"));
    EXPECT_EQ(list.getShownFolderPath(), u"\\Bank\\Keys");
    EXPECT_EQ(listener.folders, 1) << "the folders rebuild for the changed field";

    // A new name nobody uses needs no question.
    viewMan.dialogs.clear();
    EXPECT_TRUE(list.renameMetaData(AM_Presets::kMetaAuthor, "Bob", "Robert"));
    EXPECT_TRUE(viewMan.dialogs.empty());
    EXPECT_EQ(authorAndBank(sub), "Robert|Keys");
    EXPECT_EQ(text("Local/Bass/Sub.kpz"), preset("Bank:\n'Keys'\n\nAuthor:\n'Robert'\n\n"));
    EXPECT_FALSE(list.renameMetaData(AM_Presets::kMetaDescription, "a", "b")) << "authors and banks only";
}

TEST_F(MetaValues, ARenameMovesOnlyThePathOfItsOwnValueFolder)
{
    // The listed folder carries the old value's name but is no folder of the renamed kind.
    const struct
    {
        const char* name;
        // Run inside the loop on the same list, so the second case adds its folders to a tree that
        // still holds the first case's "Pads".
        std::function<void()> show;
        const char16_t* listed;
    } cases[] = {
        {"plain folder",
         [&] { list.showFolder(list.getRoot().addChild(std::make_unique<PresetVirtualFolder>("Pads")), false); },
         u"\\Pads"},
        {"author of that name", [&] { showValueFolders(AM_Presets::kMetaAuthor, {"Pads"}); }, u"\\Author\\Pads"},
    };
    for (const auto& c : cases)
    {
        c.show();
        ASSERT_EQ(list.getShownFolderPath(), c.listed) << c.name;
        ASSERT_TRUE(list.renameMetaData(AM_Presets::kMetaBank, "Pads", "Pads2")) << c.name;
        EXPECT_EQ(list.getShownFolderPath(), c.listed) << c.name;
        // Gives the bank its old name back, so that the next case again starts from presets in
        // bank "Pads".
        ASSERT_TRUE(list.renameMetaData(AM_Presets::kMetaBank, "Pads2", "Pads")) << c.name;
    }
}

TEST_F(MetaValues, AssigningABankToNestedFoldersTouchesOnlyNativePresets)
{
    // File and row are remembered as they are and compared afterwards, so the test needs no
    // knowledge of what the .fxp holds.
    const std::string foreign = text("Local/Bass/Old.fxp");
    const std::int64_t old = id("Local/Bass/Old.fxp");
    const std::string oldRow = authorAndBank(old);

    viewMan.script = {"Cancel"};
    // "Keys" is in use and the last argument is false, so the question comes up; Cancel returns
    // false and leaves the rows alone.
    EXPECT_FALSE(list.setMetaData(AM_Presets::kMetaBank, {wide("Local/Bass")}, "Keys", false));
    ASSERT_EQ(viewMan.dialogs.size(), 1u);
    EXPECT_EQ(viewMan.dialogs[0].caption, "Bank already exists");
    EXPECT_EQ(viewMan.dialogs[0].message, "A Bank named 'Keys' already exists");
    EXPECT_EQ(authorAndBank(id("Local/Bass/Pad.kpz")), "Ann|Pads");

    viewMan.dialogs.clear();
    ASSERT_TRUE(list.setMetaData(AM_Presets::kMetaBank, {wide("Local/Bass")}, "Vault", false));
    EXPECT_TRUE(viewMan.dialogs.empty()) << "a new bank needs no question";
    // Naming the folder \Local\Bass reaches its own presets and those in Deep below it, while Saw
    // in \Local\Lead keeps "Pads".
    EXPECT_EQ(authorAndBank(id("Local/Bass/Pad.kpz")), "Ann|Vault");
    EXPECT_EQ(authorAndBank(id("Local/Bass/Sub.kpz")), "Bob|Vault");
    EXPECT_EQ(authorAndBank(id("Local/Bass/Deep/Low.kpz")), "|Vault");
    EXPECT_EQ(text("Local/Bass/Deep/Low.kpz"), preset("Bank:\n'Vault'\n\n"));
    EXPECT_EQ(authorAndBank(id("Local/Lead/Saw.kpz")), "|Pads");
    EXPECT_EQ(text("Local/Bass/Old.fxp"), foreign);
    EXPECT_EQ(authorAndBank(old), oldRow);

    // Asked once, assigned without asking again.
    EXPECT_TRUE(list.setMetaData(AM_Presets::kMetaBank, {wide("Local/Lead/Saw.kpz")}, "Vault", true));
    // "Vault" is in use by now through the presets above, so the missing question comes from the
    // last argument being true and not from a new name.
    EXPECT_TRUE(viewMan.dialogs.empty());
    EXPECT_EQ(authorAndBank(id("Local/Lead/Saw.kpz")), "|Vault");
}

TEST_F(MetaValues, ClearingAnAuthorEmptiesRowAndFile)
{
    makeCurrent(u"\\Local\\Bass", "Local/Bass/Pad.kpz");
    // Set by hand, so that the empty text at the end shows the removal reaching the engine and not
    // a parameter that was empty all along.
    rig.plugIn.setParameterString(*rig.plugIn.findParameter("PCore", "MetaA"), "Ann");
    // One of the three paths counts: Old.fxp is not a native preset and None.kpz does not exist.
    // Neither stops the others from being handled.
    EXPECT_EQ(list.removeMetaData({wide("Local/Bass/Pad.kpz"), wide("Local/Bass/Old.fxp"), wide("Local/None.kpz")},
                                AM_Presets::kMetaAuthor, ""),
              1);
    EXPECT_EQ(authorAndBank(id("Local/Bass/Pad.kpz")), "|Pads");
    // The whole author entry leaves the block; no empty pair of quotes stays behind.
    EXPECT_EQ(text("Local/Bass/Pad.kpz"), preset("Bank:\n'Pads'\n\nCategories:\n'Bass:Sub'\n\n"));
    EXPECT_EQ(rig.plugIn.coreText("MetaA"), "") << "the current preset's author reached the engine";
}

TEST_F(MetaValues, ConsolidatingRewritesFromTheLibraryAndLogsThreeLines)
{
    // The library knows more than the files say.
    lib.impl().setPresetMetaField(id("Local/Bass/Deep/Low.kpz"), AM_Presets::kMetaAuthor, "Cy");
    // Written straight into the rows, past the list, so the files fall behind. Saw lies outside
    // the consolidated folders and shows that its file stays behind.
    lib.impl().setPresetMetaField(id("Local/Lead/Saw.kpz"), AM_Presets::kMetaAuthor, "Di");
    const std::string foreign = text("Local/Bass/Old.fxp");
    {
        // The braces end this capture before the one further down begins, so each run's lines are
        // counted on their own.
        TestLogCapture log;
        // Pad and Sub in Bass and Low in Deep make the three. Low counts once although its folder
        // also lies below Bass, and Old.fxp does not count.
        list.consolidatePresets({at(u"\\Local\\Bass"), at(u"\\Local\\Bass\\Deep")});
        EXPECT_EQ(TestLogCapture::countContaining("Starting to consolidate presets..."), 1);
        EXPECT_EQ(TestLogCapture::countContaining("Found 3 presets to consolidate in "), 1);
        EXPECT_EQ(TestLogCapture::countContaining("Finished consolidating in "), 1);
    }
    EXPECT_EQ(text("Local/Bass/Deep/Low.kpz"), preset("Bank:\n'Pads'\n\nAuthor:\n'Cy'\n\n"));
    EXPECT_EQ(text("Local/Lead/Saw.kpz"), preset("Bank:\n'Pads'\n\n")) << "outside the folders";
    EXPECT_EQ(text("Local/Bass/Old.fxp"), foreign);

    // A folder without presets is no early exit: all three lines are still logged, with a count of
    // 0.
    PresetFolder* empty = list.getRoot().addChild(std::make_unique<PresetVirtualFolder>("Nothing"));
    TestLogCapture log;
    list.consolidatePresets({empty});
    EXPECT_EQ(TestLogCapture::countContaining("Starting to consolidate presets..."), 1);
    EXPECT_EQ(TestLogCapture::countContaining("Found 0 presets to consolidate in "), 1);
    EXPECT_EQ(TestLogCapture::countContaining("Finished consolidating in "), 1);
}

} // namespace
