/*
 * Checks rewriting the meta block at the head of a preset file: the new block must take the place
 * of an old one while the remaining bytes stay as they were. Tests based on the fixture write a
 * preset into a temporary folder, call writeMetaHeader and compare the whole file, the return
 * value and the backup beside it. Failures come from a hook that throws before a chosen step, or
 * from a folder blocking the backup's name. The last test goes the whole way round: engine state
 * to file, scan, edit, rewrite, rescan and load into a second engine.
 */
#include "presets/manager/AM_PresetMetaHeader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "LibraryFixture.h"
#include "TagVocabulary.h"
#include "presets/lists/AM_PresetFileLoader.h"
#include "tests/presets/EngineViewInterface.h"
#include "tests/support/FakeViewMan.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/FileText.h"

namespace
{
namespace fs = std::filesystem;
using AM_PresetManager::MetaRewriteStep;
using AM_PresetManager::writeMetaHeader;

// The temporary stream is destroyed at the end of the statement, so the bytes are flushed and the
// file closed before the caller goes on. Binary mode keeps line breaks untranslated, which the
// exact comparisons need.
void writeAll(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// The suffix is appended to the whole name, so Pad.kpz gives Pad.kpz.bkp in the same folder;
// replacing the extension would give Pad.bkp and the checks would look at the wrong file.
fs::path backupOf(const fs::path& p)
{
    fs::path b = p;
    b += ".bkp";
    return b;
}

class MetaHeader : public testing::Test
{
protected:
    MetaHeader() { TagVocabulary::install(tags); }
    // The name is the same on each call, so a second call within a test overwrites the first file
    // and a loop starts each round from known bytes.
    fs::path preset(const std::string& bytes)
    {
        const fs::path p = dir.path / "Pad.kpz";
        writeAll(p, bytes);
        return p;
    }

    TempFolder dir;
    AM_Tags::Description tags;
};

struct LayoutCase
{
    const char* name;
    std::string before;
    const char* bank;
    const char* author;
    const char* description;
    const char* usage;
    // Plain tag IDs; the test sorts them into their groups before the call.
    std::vector<std::int64_t> tagIDs;
    std::string after;
};

TEST_F(MetaHeader, WritesTheBlockAndKeepsTheRestByteForByte)
{
    const std::string full = "/*@Meta\n\nBank:\n'Factory'\n\nAuthor:\n'Ann'\n\n*/\n";
    const std::string empty = "/*@Meta\n\n*/\n";
    const LayoutCase cases[] = {
        {"oldBlockReplaced", "/*@Meta\nAuthor:\n'Old'\n*/\n#AM=SarvoPro\nCcOp=2\n", "Factory", "Ann", "", "", {},
         full + "#AM=SarvoPro\nCcOp=2\n"},
        // A preset without a block loses nothing to a comment further down, nor to a leading
        // comment that is no meta block.
        {"laterCommentIsKept", "#AM=SarvoPro\n/* note */\nCcOp=2\n", "Factory", "Ann", "", "", {},
         full + "#AM=SarvoPro\n/* note */\nCcOp=2\n"},
        {"leadingPlainCommentIsKept", "/* note */\n#AM=SarvoPro\n", "Factory", "Ann", "", "", {},
         full + "/* note */\n#AM=SarvoPro\n"},
        {"unclosedBlockIsKept", "/*@Meta\nAuthor:\n'Old'\n#AM=SarvoPro\n", "Factory", "Ann", "", "", {},
         full + "/*@Meta\nAuthor:\n'Old'\n#AM=SarvoPro\n"},
        {"olderLowerCaseBlockReplaced", "/*@meta\nAuthor:\n'Old'\n*/\n#AM=SarvoPro\n", "Factory", "Ann", "", "",
         {}, full + "#AM=SarvoPro\n"},
        {"noCommentEnd", "#AM=SarvoPro\nCcOp=2\n", "Factory", "Ann", "", "", {}, full + "#AM=SarvoPro\nCcOp=2\n"},
        {"emptyFile", "", "Factory", "Ann", "", "", {}, full},
        {"oneByte", "x", "Factory", "Ann", "", "", {}, full + "x"},
        {"endsWithTheCommentEnd", "/*@Meta\n*/", "Factory", "Ann", "", "", {}, full},
        {"allTextsEmpty", "/*@Meta\nBank:\n'B'\n*/\nrest", "", "", "", "", {}, empty + "rest"},
        {"quoteAndLineBreakOnOneLine", "/*@Meta\n*/\n", "", "", "It's\nwide", "", {},
         "/*@Meta\n\nDescription:\n'It\\'s\\nwide'\n\n*/\n"},
        {"allFieldsInOrder", "", "B", "A", "D", "U", {},
         "/*@Meta\n\nBank:\n'B'\n\nAuthor:\n'A'\n\nDescription:\n'D'\n\nUsage:\n'U'\n\n*/\n"},
        {"tagsByTopLevelGroup", "", "", "", "", "", {TagVocabulary::kSub, TagVocabulary::kSaw, TagVocabulary::kWarm},
         "/*@Meta\n\nCategories:\n'Bass:Sub, Lead:Saw'\n\nCharacter:\n'Warm'\n\n*/\n"},
    };
    for (const LayoutCase& c : cases)
    {
        const fs::path p = preset(c.before);
        AM_Presets::PresetMetaData meta;
        // Tags are filed under their direct group, yet the header is labelled by the top-level
        // one: Sub and Saw come out together under Categories as "Bass:Sub, Lead:Saw", while Warm,
        // directly in Character, has no prefix.
        for (const std::int64_t id : c.tagIDs)
            meta.tagsByGroup[tags.groupOfTag(id)].push_back(id);
        meta.bank = c.bank;
        meta.author = c.author;
        meta.description = c.description;
        meta.usage = c.usage;
        EXPECT_TRUE(writeMetaHeader(p, meta, &tags)) << c.name;
        EXPECT_EQ(fileText(p), c.after) << c.name;
        EXPECT_FALSE(fs::exists(backupOf(p))) << c.name;
    }
}

TEST_F(MetaHeader, AStaleBackupIsReplacedAndRemoved)
{
    const fs::path p = preset("/*@Meta\n*/\nCcOp=2\n");
    // The content differs from the preset's, so the comparison below would show if the old backup
    // found its way into the result.
    writeAll(backupOf(p), "left by a crash");
    AM_Presets::PresetMetaData meta;
    meta.author = "Ann";
    EXPECT_TRUE(writeMetaHeader(p, meta, &tags));
    EXPECT_EQ(fileText(p), "/*@Meta\n\nAuthor:\n'Ann'\n\n*/\nCcOp=2\n");
    EXPECT_FALSE(fs::exists(backupOf(p)));
}

TEST_F(MetaHeader, AFailureAtAnyStepLeavesTheOriginal)
{
    const std::string original = "/*@Meta\nAuthor:\n'Old'\n*/\nCcOp=2\n";
    const MetaRewriteStep steps[] = {MetaRewriteStep::kRemoveStaleBackup, MetaRewriteStep::kMoveToBackup,
                                     MetaRewriteStep::kMapBackup,         MetaRewriteStep::kOpenPreset,
                                     MetaRewriteStep::kWritePreset,       MetaRewriteStep::kClosePreset,
                                     MetaRewriteStep::kRemoveBackup};
    for (const MetaRewriteStep failing : steps)
    {
        const auto label = static_cast<int>(failing);
        const fs::path p = preset(original);
        if (failing == MetaRewriteStep::kRemoveStaleBackup) writeAll(backupOf(p), "stale");
        AM_PresetManager::MetaRewriteOptions options;
        // Three attempts without a pause keep the round quick and give the exact count checked
        // below.
        options.removeAttempts = 3;
        options.removePause = std::chrono::milliseconds(0);
        int removeAttempts = 0;
        // Counting comes before throwing, so refused attempts count too. When the backup's removal
        // is the failing step the hook throws each time and the count reaches 3; a failure at
        // another step ends the rewrite before any removal, leaving 0.
        options.beforeStep = [&](MetaRewriteStep s) {
            if (s == MetaRewriteStep::kRemoveBackup) ++removeAttempts;
            if (s == failing) throw std::runtime_error("refused");
        };
        AM_Presets::PresetMetaData meta;
        meta.author = "New";
        TestLogCapture log;
        EXPECT_FALSE(writeMetaHeader(p, meta, &tags, options)) << label;
        // This holds for the refused cleanup as well: the call reports failure, so the old text
        // has to be back rather than the new one.
        EXPECT_EQ(fileText(p), original) << label;
        const bool cleanup = failing == MetaRewriteStep::kRemoveBackup;
        EXPECT_TRUE(TestLogCapture::countContaining(cleanup ? "Error: failed to cleanup after rewrite preset data: refused"
                                         : "Error: failed to rewrite preset data: refused"))
            << label;
        EXPECT_EQ(removeAttempts, cleanup ? 3 : 0) << label;
        // Only the stale backup that could not be deleted is still there.
        EXPECT_EQ(fs::exists(backupOf(p)), failing == MetaRewriteStep::kRemoveStaleBackup) << label;
        // Clears the stale backup for the next round; where none exists, remove just returns
        // false.
        fs::remove(backupOf(p));
    }
}

TEST_F(MetaHeader, ABackupThatFreesUpOnALaterAttemptCounts)
{
    const fs::path p = preset("/*@Meta\n*/\nCcOp=2\n");
    AM_PresetManager::MetaRewriteOptions options;
    options.removePause = std::chrono::milliseconds(0);
    int attempts = 0;
    options.beforeStep = [&](MetaRewriteStep s) {
        // The counter moves only at the removal step, thanks to the short circuit. Attempts 1 and
        // 2 throw and the third passes. The number of attempts is left at its default here, so the
        // test needs that default to be at least 3.
        if (s == MetaRewriteStep::kRemoveBackup && ++attempts < 3) throw std::runtime_error("locked");
    };
    EXPECT_TRUE(writeMetaHeader(p, AM_Presets::PresetMetaData{}, &tags, options));
    EXPECT_EQ(attempts, 3);
    EXPECT_EQ(fileText(p), "/*@Meta\n\n*/\nCcOp=2\n");
    EXPECT_FALSE(fs::exists(backupOf(p)));
}

TEST_F(MetaHeader, AStaleBackupThatCannotGoChangesNothing)
{
    const std::string original = "/*@Meta\n*/\nCcOp=2\n";
    const fs::path p = preset(original);
    // A folder with content at the backup's name cannot be deleted as a file.
    fs::create_directories(backupOf(p) / "inside");
    TestLogCapture log;
    EXPECT_FALSE(writeMetaHeader(p, AM_Presets::PresetMetaData{}, &tags));
    EXPECT_EQ(fileText(p), original);
    // The content must survive, so clearing a stale backup may not delete recursively.
    EXPECT_TRUE(fs::is_directory(backupOf(p) / "inside"));
    // Only the prefix is compared, since the reason after it comes from the real failure and not
    // from a text chosen here.
    EXPECT_TRUE(TestLogCapture::countContaining("Error: failed to rewrite preset data:"));
}

TEST(NativePresetPath, ExactExtensionAndNoResourceFork)
{
    struct Case
    {
        const char* path;
        bool native;
    };
    // Case matters, and only the last extension counts, so a rewrite's own backup, Pad.kpz.bkp, is
    // not taken for a preset. Names are refused for a leading "._", not for an underscore alone.
    const Case cases[] = {{"/a/Pad.kpz", true},  {"/a/Pad.KPZ", false},    {"/a/._Pad.kpz", false},
                          {"/a/Pad.fxp", false}, {"/a/Pad.kpz.bkp", false}, {"/a/_Pad.kpz", true}};
    for (const Case& c : cases)
        EXPECT_EQ(AM_Presets::isNativePresetPath(c.path), c.native) << c.path;
    EXPECT_FALSE(AM_Presets::isNotResourceForkName("/a/._x"));
    EXPECT_TRUE(AM_Presets::isNotResourceForkName("/a/x._"));
}

// The rewrite seen from the library and the engine: the rescanned row holds the new texts
// and the same tags, and the engine reads the rewritten file as it read the old one.
TEST(MetaHeaderRoundTrip, RescansWithTheSameRowAndLoadsAsBefore)
{
    OpenLibrary lib;
    TagVocabulary::install(lib.impl().tagsDescription());
    TagVocabulary::store(lib.impl().tagsDescription(), lib.db());
    lib.installScan();
    EngineRecordsGuard records;
    std::vector<char> state;
    {
        // The source engine lives only in this block; the saved state is all that reaches the
        // target engine later.
        EngineRig source;
        source.plugIn.set("ENV1", "Atk", 37.0f);
        source.plugIn.getStateInfo(state, "Presets");
    }
    ASSERT_FALSE(state.empty());
    const std::string body(state.begin(), state.end());
    const std::string old = "/*@Meta\n\nAuthor:\n'Ann'\n\nCategories:\n'Bass:Sub'\n\nCharacter:\n'Warm'\n\n*/\n";
    const std::u16string file = lib.write("Local/Pad.kpz", old + body);
    const auto id = lib.impl().scanFileInRoot(file, 5);
    ASSERT_EQ(id, 5);
    auto before = lib.impl().getPresetMetaData(5);
    EXPECT_EQ(before->author, "Ann");
    ASSERT_EQ(before->tagsByGroup.size(), 2u) << "Bass:Sub and Warm";
    lib.impl().setPresetMetaField(5, AM_Presets::kMetaBank, "Keys 'n' Pads");
    // Read again after the bank was set, so that the rewrite gets the new bank along with the
    // author and tags from the scan.
    auto meta = lib.impl().getPresetMetaData(5);

    ASSERT_TRUE(writeMetaHeader(fs::path(AM_STD::wideToUtf8(file)), *meta, lib.library));
    const std::string rewritten = fileText(AM_STD::wideToUtf8(file));
    EXPECT_TRUE(rewritten.ends_with(body));
    // Bank comes first although the old header had none, and its quotes are escaped: Keys 'n' Pads
    // is written as Keys \'n\' Pads. The rescan below has to undo this.
    EXPECT_TRUE(rewritten.starts_with("/*@Meta\n\nBank:\n'Keys \\'n\\' Pads'\n\nAuthor:\n'Ann'\n\n"));

    lib.impl().rescanPresetKeepingID(5, file);
    auto after = lib.impl().getPresetMetaData(5);
    EXPECT_EQ(after->author, "Ann");
    EXPECT_EQ(after->bank, "Keys 'n' Pads");
    EXPECT_EQ(after->tagsByGroup, meta->tagsByGroup);
    // One row in all, still with ID 5: the rescan neither added a second row nor changed the name
    // or folder.
    EXPECT_EQ(lib.column("SELECT presetID || ' ' || name || ' ' || path FROM presets;"),
              std::vector<std::string>{"5 Pad \\Local"});

    EngineRig target;
    FakeViewMan vm;
    PresetFileLoader loader(&target.plugIn, &vm, "Presets", PresetFileLoader::kPresets, nullptr);
    // Without this the final check could pass on a default of 37 even if nothing had been loaded.
    ASSERT_NE(target.plugIn.value("ENV1", "Atk"), 37.0f);
    EXPECT_TRUE(loader.loadPath(fs::path(AM_STD::wideToUtf8(file))));
    EXPECT_EQ(target.plugIn.value("ENV1", "Atk"), 37.0f);
}

} // namespace
