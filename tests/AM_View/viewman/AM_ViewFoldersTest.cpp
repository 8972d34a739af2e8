/*
 * Checks the path and file helpers, the info line texts, the modulation colour lookup and the
 * clipboard sessions that a view manager shares out. The folder tests work in a temporary folder
 * and follow a path from the moment it is stored under an index to the file opened through that
 * index. The colour tests go from a source's display text to a colour name, first with a counting
 * finder and then through a view manager with an interface behind it. The clipboard test relies on
 * scopes: a copy session reaches the system clipboard when its last holder lets go.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>
#include <cstring>
#include <filesystem>
#include <string>

#include "AM_View/viewman/AM_ClipboardSessions.h"
#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/viewman/AM_ViewClipboard.h"
#include "AM_View/control/AM_InfoLine.h"
#include "AM_View/modulation/AM_ModulationColours.h"
#include "AM_View/viewman/AM_ViewFolders.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/TableInterfaceRig.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

TEST(ViewFolders, FileNamesAreWhatFollowsTheLastSeparator)
{
    // Both kinds of slash count as separators, also mixed in one path, and the last of either kind
    // decides. A path that ends in a separator has no file name.
    const struct
    {
        const char* path;
        const char* name;
    } table[] = {
        {"/a/b/c.kpz", "c.kpz"}, {"C:\\x\\y.txt", "y.txt"}, {"mixed/a\\b", "b"},
        {"plain", "plain"},      {"/ends/with/", ""},       {"", ""},
    };
    for (const auto& row : table)
        EXPECT_EQ(AM_ViewFolders::fileNameOfPath(row.path), row.name) << row.path;
}

TEST(ViewFolders, FoldersAreCreatedAndFilesOpenedByIndex)
{
    TempFolder temp;
    AM_ViewMan vm;
    TestLogCapture log;
    ASSERT_TRUE(AM_ViewFolders::createFolder(vm, temp.path, "Skins", 3));
    EXPECT_TRUE(std::filesystem::is_directory(temp.path / "Skins"));
    // A successful call also stores the full path under the index given, here 3, which is where
    // openFile looks for it later.
    EXPECT_EQ(vm.getPath(3), (temp.path / "Skins").wstring());
    EXPECT_EQ(log.countContaining("created Skins folder at"), 1);
    ASSERT_TRUE(AM_ViewFolders::createFolder(vm, temp.path, "Skins", 3)) << "an existing folder is taken";
    // The count stays at one because the second call found the folder and made nothing; it still
    // reports success.
    EXPECT_EQ(log.countContaining("created Skins folder at"), 1);

    // Under a file no folder can be made: the entry is cleared.
    std::FILE* plain = std::fopen((temp.path / "file").string().c_str(), "wb");
    ASSERT_TRUE(plain);
    std::fclose(plain);
    EXPECT_FALSE(AM_ViewFolders::createFolder(vm, temp.path / "file", "Sub", 3));
    // The path stored under 3 by the earlier calls must not survive the failure, or index 3 would
    // go on naming a folder that was not asked for last.
    EXPECT_FALSE(vm.getPath(3));
    EXPECT_EQ(log.countContaining("ERROR: could not create Sub folder at"), 1);

    // An index without a path is logged and gives null, while a path to a missing file gives null
    // in reading mode. Only writing mode creates the file.
    EXPECT_EQ(AM_ViewFolders::openFile(vm, 7, false), nullptr);
    EXPECT_EQ(log.countContaining("ERROR(AM_ViewMan::openFile): path(7) not defined."), 1);
    vm.setPath(7, (temp.path / "setup.txt").wstring());
    EXPECT_EQ(AM_ViewFolders::openFile(vm, 7, false), nullptr) << "reading a missing file";
    std::FILE* out = AM_ViewFolders::openFile(vm, 7, true);
    ASSERT_TRUE(out);
    std::fputs("data", out);
    std::fclose(out);
    std::FILE* in = AM_ViewFolders::openFile(vm, 7, false);
    ASSERT_TRUE(in);
    char buffer[8] = {};
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, in), 4u);
    std::fclose(in);
}

TEST(ViewFolders, InfoLineTextsKeepThirtyOneBytesOfWholeCharacters)
{
    AM_InfoLine line;
    line.setValueText(std::string(40, 'v').c_str());
    EXPECT_EQ(std::string(line.valueText), std::string(31, 'v'));
    std::strcpy(line.secondaryText, "old");
    line.setValueText("1.5 kHz");
    EXPECT_STREQ(line.valueText, "1.5 kHz");
    EXPECT_STREQ(line.secondaryText, "") << "the secondary text belonged to the old value";
    // 30 ASCII bytes and a two-byte character: the character does not fit whole.
    line.setNameText((std::string(30, 'n') + "\xC3\xA9").c_str());
    EXPECT_EQ(std::string(line.nameText), std::string(30, 'n'));
    line.setNameText(nullptr);
    EXPECT_STREQ(line.nameText, "");
}

TEST(ModulationColours, NumberedSourcesFindTheirKindThenTheDefault)
{
    AM_ViewMan vm;
    for (const char* name :
         {"ModColour_Env", "ModColour_LFO", "ModColour_Default", "ModHighlightColour_LFO 1"})
        vm.addColour(new AM_Colour(&vm, name, 0x11223344));
    // Counts the calls of the finder, so that the cache check further down can tell a remembered
    // answer from a new search.
    int finds = 0;
    AM_ModulationColours colours(
        [&](const char* name)
        {
            ++finds;
            return vm.findColour(name);
        });
    const struct
    {
        const char* prefix;
        const char* display;
        const char* colour;
    } table[] = {
        {"ModColour_", "Env_2", "ModColour_Env"},
        {"ModColour_", "LFO 1", "ModColour_LFO"},
        {"ModColour_", "LFO A", "ModColour_LFO"},
        {"ModColour_", "Mod Wheel", "ModColour_Default"},
        {"ModColour_", "Velocity", "ModColour_Default"},
        {"ModHighlightColour_", "LFO 1", "ModHighlightColour_LFO 1"},
        {"ModHighlightColour_", "Env_2", nullptr},
    };
    // A name that exists with its number wins, as "ModHighlightColour_LFO 1" does. Otherwise
    // "Env_2" is tried as "Env", and what still has no colour of its own, like "Mod Wheel", takes
    // the prefix's default. The highlight prefix has no default here, so "Env_2" ends at null.
    for (const auto& row : table)
    {
        const AM_Colour* found = colours.lookup(row.prefix, row.display);
        if (!row.colour)
            EXPECT_EQ(found, nullptr) << row.display;
        else
        {
            ASSERT_NE(found, nullptr) << row.display;
            EXPECT_STREQ(found->getName(), row.colour) << row.display;
        }
    }
    TestLogCapture log;
    const int before = finds;
    // A null answer is remembered too; otherwise a skin lacking this colour would be searched
    // again on each lookup.
    EXPECT_EQ(colours.lookup("ModHighlightColour_", "Env_2"), nullptr);
    EXPECT_EQ(colours.lookup("ModHighlightColour_", "LFO 1")->getName(),
              std::string("ModHighlightColour_LFO 1"));
    EXPECT_EQ(finds, before) << "known answers, also the missing colour, come from the cache";
    EXPECT_EQ(colours.lookup("ModColour_", "Mod Wheel")->getName(), std::string("ModColour_Default"));
    EXPECT_EQ(log.countContaining("no ModColour"), 0);

    EXPECT_EQ(AM_ModulationColours::withoutNumber("A B_1"), "A B");
    // The underscore is dropped only together with digits after it, so "Env_" stays whole while
    // "Env_12" becomes "Env". Only the end is looked at, which keeps the space in "A B_1".
    EXPECT_EQ(AM_ModulationColours::withoutNumber("Env_"), "Env_");
    EXPECT_EQ(AM_ModulationColours::withoutNumber("Env_12"), "Env");
}

namespace
{
// Parameter 0 shows a modulation source by its value, as a source selector does.
struct SourceInterface : TableInterface
{
    SourceInterface()
    {
        addParameter("Source", 0, 0.0f, 3.0f, 0);
        finishTable();
    }
    ValueString& getParameterDisplayForValue(ValueString& out, std::int32_t, float value, std::int32_t) override
    {
        // The mask keeps the index within the four names: 2.0 gives index 2, "Mod Wheel", and a
        // value of 4.0 would wrap to "Env_2".
        static const char* const names[] = {"Env_2", "LFO 1", "Mod Wheel", "Velocity"};
        out = ValueString(names[static_cast<int>(value) & 3], "", "{value}");
        ++asked;
        return out;
    }
    int asked = 0;
};

// Stands in for the system clipboard: it has nothing to paste and counts commits, which is all the
// session test needs.
struct RecordingSystem : AM_ViewClipboard
{
    int copies = 0;
    std::optional<AM_Clipboard::Items> paste() override { return std::nullopt; }
    void copy(AM_Clipboard::Items) override { ++copies; }
};
} // namespace

TEST(ViewManSharedObjects, ModulationColoursComeFromTheSourcesDisplayText)
{
    SourceInterface vi;
    AM_ViewMan vm(&vi, nullptr);
    for (const char* name : {"ModColour_Env", "ModColour_Default", "ModHighlightColour_LFO"})
        vm.addColour(new AM_Colour(&vm, name, 0x11223344));
    const struct
    {
        float value;
        bool highlight;
        const char* colour;
    } table[] = {
        {0.0f, false, "ModColour_Env"},       // "Env_2"
        {2.0f, false, "ModColour_Default"},   // "Mod Wheel": no number to drop
        {1.0f, true, "ModHighlightColour_LFO"}, // "LFO 1"
        {3.0f, true, nullptr},                // no highlight default in this skin
    };
    for (const auto& row : table)
    {
        const AM_Colour* found = row.highlight ? vm.getModHighlightColour(0, row.value) : vm.getModColour(0, row.value);
        if (!row.colour)
            EXPECT_EQ(found, nullptr) << row.value;
        else
        {
            ASSERT_NE(found, nullptr) << row.value;
            EXPECT_STREQ(found->getName(), row.colour) << row.value;
        }
    }
    // One request for each of the four rows: the display text is fetched anew each time, so a
    // source that changes its name is followed.
    EXPECT_EQ(vi.asked, 4) << "each lookup reads the display text at the value asked";
    AM_ViewMan lone;
    EXPECT_EQ(lone.getModColour(0, 0.0f), nullptr) << "without an interface there is no source";
}

TEST(ViewManSharedObjects, TheCopySessionIsSharedAndCommitsOnceToTheSystemClipboard)
{
    AM_ViewMan vm;
    RecordingSystem early;
    vm.setClipboard(&early);
    {
        // Both handles live in this inner block. The commit comes when the second of them goes, so
        // the count can be checked only after the closing brace.
        auto first = vm.getCopySession();
        auto second = vm.getCopySession();
        EXPECT_EQ(first, second);
        AM_Clipboard::Item a;
        a.setString("a", AM_ViewClipboard::kTextKey);
        first->add(std::move(a));
        AM_Clipboard::Item b;
        b.setString("b", 8);
        second->add(std::move(b));
    }
    EXPECT_EQ(early.copies, 1) << "two writers of one session make one commit";
    EXPECT_EQ(vm.getModuleClipboard().items.items().size(), 2u);
    std::vector<std::int32_t> formats = vm.collectClipboardFormats();
    // Sorted so that the comparison does not hang on the order in which the formats are collected.
    std::sort(formats.begin(), formats.end());
    EXPECT_EQ(formats, (std::vector<std::int32_t>{8, AM_ViewClipboard::kTextKey}));

    // A system clipboard set later replaces the first for the sessions too.
    RecordingSystem later;
    vm.setClipboard(&later);
    {
        auto session = vm.getCopySession();
        AM_Clipboard::Item c;
        c.setString("c", AM_ViewClipboard::kTextKey);
        session->add(std::move(c));
    }
    EXPECT_EQ(early.copies, 1);
    EXPECT_EQ(later.copies, 1);
    // The view manager was given a plain pointer and outlives later, which is declared after it,
    // so the pointer is taken back first.
    vm.setClipboard(nullptr);
    // The single item is "c": the new session replaced the two items of the first one instead of
    // adding to them.
    EXPECT_EQ(vm.getPasteSession()->clipboard().items.items().size(), 1u) << "the copy stays in the editor";
}
