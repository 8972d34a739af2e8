// Saving a skin: the new text replaces the old file only once it is wholly on disk.

#include "AM_View/skin/AM_ViewSkinFileSave.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "support/FileText.h"

namespace fs = std::filesystem;

namespace
{
// The stream is a temporary, so the file is flushed and closed when this statement ends and the
// next read finds the whole text. Binary mode keeps the line ends as given.
void writeText(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Writes the exact text the success cases compare against. A negative result from fputs becomes
// false, which the save takes as the writer giving up.
bool writesSkin(std::FILE* f) { return std::fputs("\nCONTROL type='Knob' name='K'", f) >= 0; }

// The rest of the text lands on a full disk: the descriptor under the stream is swapped
// for one that refuses every byte, as a disk that fills up during the save does.
bool fillsTheDisk(std::FILE* f)
{
    // /dev/full is a Linux device that opens normally but answers writes with ENOSPC, which is
    // where the expected "No space left on device" comes from.
    const int full = ::open("/dev/full", O_WRONLY);
    // Without the device the writer reports failure, so the case looks for its disk message in
    // vain and fails instead of passing without having tested anything.
    if (full < 0) return false;
    ::dup2(full, ::fileno(f));
    ::close(full);
    // At 54 bytes a line this is 540,000 bytes, far more than a usual stdio buffer holds, so
    // writes reach the full device while the loop is still running.
    for (int i = 0; i < 10000; ++i)
        std::fputs("\nPROPERTY control='K' name='level' id='0' value='0.50'", f);
    // The results of fputs are ignored and success is reported on purpose: the save has to find
    // the error on the stream itself, not in the writer's answer.
    return true;
}

// The opposite of the full disk: the stream stays healthy and just the return value says that the
// text is not to be kept.
bool givesUp(std::FILE*) { return false; }

struct SaveCase
{
    const char* label;
    bool oldSkin;                           // a skin exists before the save
    std::function<bool(std::FILE*)> writer; // the text's writer
    bool backupWorks;
    const char* logged; // a log line that must appear; null when the save succeeds
};

// googletest finds this overload by argument lookup and prints the label in its messages; without
// it a failing case would show up as raw bytes.
void PrintTo(const SaveCase& c, std::ostream* out) { *out << c.label; }

class SkinFileSave : public ::testing::TestWithParam<SaveCase>
{
};

TEST_P(SkinFileSave, TheOldSkinIsReplacedOnlyByAWhollyWrittenOne)
{
    const SaveCase& c = GetParam();
    TestLogCapture log;
    TempFolder folder;
    const fs::path skin = folder.path / "Main.txt";
    const fs::path bak = folder.path / "Main.txt.bak";
    if (c.oldSkin) writeText(skin, "old skin");
    int backups = 0;
    // This backup moves the file instead of copying it, so once it has run nothing is left at the
    // skin's path until the save puts the new text there. It also counts its calls, and returns
    // nullopt without touching the file when the case wants a failure.
    const auto backup = [&](const fs::path& file) -> std::optional<fs::path> {
        ++backups;
        if (!c.backupWorks) return std::nullopt;
        fs::rename(file, bak);
        return bak;
    };

    const bool saved = AM_ViewSkinFileSave::save(skin, c.writer, backup);

    EXPECT_EQ(saved, c.logged == nullptr);
    // Checked before the outcomes part ways, so it holds for a finished save and for a failed one
    // alike.
    EXPECT_FALSE(fs::exists(AM_ViewSkinFileSave::pendingPath(skin))) << "no half-written file stays behind";
    if (saved)
    {
        EXPECT_EQ(fileText(skin), "\nCONTROL type='Knob' name='K'");
        // An old skin is backed up exactly once, and a first save must not ask for a backup at
        // all.
        EXPECT_EQ(backups, c.oldSkin ? 1 : 0);
        if (c.oldSkin)
        {
            EXPECT_EQ(fileText(bak), "old skin");
        }
        return;
    }
    EXPECT_EQ(TestLogCapture::countContaining(c.logged), 1) << c.logged;
    if (c.oldSkin)
    {
        // In two of the failing cases the backup works and would rename the file away, so finding
        // the old text here also shows that a failed save does not leave the skin moved aside.
        EXPECT_EQ(fileText(skin), "old skin");
    }
    else
    {
        EXPECT_FALSE(fs::exists(skin));
    }
}

INSTANTIATE_TEST_SUITE_P(
    ViewSkinFileSave, SkinFileSave,
    ::testing::Values(SaveCase{"a first save", false, writesSkin, true, nullptr},
                      SaveCase{"a save over an old skin backs it up", true, writesSkin, true, nullptr},
                      SaveCase{"a disk that fills up", true, fillsTheDisk, true, "No space left on device"},
                      SaveCase{"a writer that gives up", true, givesUp, true, "(the writer gave up)"},
                      SaveCase{"a backup that fails", true, writesSkin, false, "could not be backed up"}));

TEST(ViewSkinFileSaveErrors, AMissingFolderOrAFolderInTheWayIsRefusedWithALogLine)
{
    TestLogCapture log;
    TempFolder folder;
    int backups = 0;
    // Fails if it is ever called, and counts the calls, so that the zero at the end shows both
    // refusals came before any backup was tried.
    const auto backup = [&](const fs::path&) -> std::optional<fs::path> {
        ++backups;
        return std::nullopt;
    };

    EXPECT_FALSE(AM_ViewSkinFileSave::save(folder.path / "gone" / "Main.txt", writesSkin, backup));
    EXPECT_EQ(TestLogCapture::countContaining("Contact us - I'll have our support team assigned to you"), 1);
    EXPECT_EQ(TestLogCapture::countContaining("cannot create"), 1);

    const fs::path inTheWay = folder.path / "Main.txt";
    fs::create_directory(inTheWay);
    // A file inside the folder makes it visible if the save were to clear the folder out of the
    // way.
    writeText(inTheWay / "kept.txt", "kept");
    EXPECT_FALSE(AM_ViewSkinFileSave::save(inTheWay, writesSkin, backup));
    EXPECT_EQ(TestLogCapture::countContaining("is a folder"), 1);
    EXPECT_EQ(fileText(inTheWay / "kept.txt"), "kept");
    EXPECT_EQ(backups, 0);
}

// An editor that knows the real pane class. The log is declared before the view manager, so it is
// capturing before the manager is built and is destroyed after it.
struct PaneEditor
{
    PaneEditor()
    {
        AM_View_ControlsRegistrar::provideControlClass(&AM_View_Pane::typeRecord, sizeof(AM_View_Pane));
        vm.registerControlTypesAndColours();
    }
    // Gives null both for a name that is not found and for an object of another kind, hence the
    // assertions after the calls.
    AM_ViewControl* control(const char* name)
    {
        return dynamic_cast<AM_ViewControl*>(findGuiObjectByName(vm.getSkinRoot(), name));
    }
    TestLogCapture log;
    AM_ViewMan vm;
};

// Appends to the whole file name, so "SkinPads.txt" becomes "SkinPads.txt.bak". A rename that
// fails throws here; it does not come back as nullopt.
std::optional<fs::path> renameToBak(const fs::path& file)
{
    fs::path bak = file;
    bak += ".bak";
    fs::rename(file, bak);
    return bak;
}

TEST(ViewSkinControlSetup, APanesControlsGoBesideTheSkinAndReadBackBelowAnyParent)
{
    TempFolder folder;
    const fs::path skin = folder.path / "Skin.txt";
    writeText(skin, "CONTROL type='Pane' name='Pads' bounds='10 10 100 100' parent='root'\n"
                    "CONTROL type='Pane' name='Pad 1' bounds='2 3 10 10' parent='Pads'\n"
                    "CONTROL type='Pane' name='Pad 2' bounds='20 3 10 10' parent='Pads'\n"
                    "CONTROL type='Pane' name='Empty' bounds='200 10 10 10' parent='root'\n");
    const fs::path pads = folder.path / "SkinPads.txt";
    {
        PaneEditor editor;
        editor.vm.loadSetup(skin.wstring(), 1, nullptr);
        AM_ViewControl* pane = editor.control("Pads");
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(AM_ViewSkinFileSave::controlSetupPath(editor.vm, *pane), pads);
        // Puts a file where the pane's controls will go, so that this save has something to back
        // up.
        writeText(pads, "older pads");
        ASSERT_TRUE(AM_ViewSkinFileSave::saveControlSetup(editor.vm, *pane, renameToBak));
        EXPECT_STREQ(pane->getName(), "Pads") << "the pane gets its name back";
        EXPECT_EQ(fileText(folder.path / "SkinPads.txt.bak"), "older pads");

        AM_ViewControl* empty = editor.control("Empty");
        ASSERT_NE(empty, nullptr);
        ASSERT_TRUE(AM_ViewSkinFileSave::saveControlSetup(editor.vm, *empty, renameToBak));
        EXPECT_EQ(fileText(folder.path / "SkinEmpty.txt"), "") << "no children, an empty file";
    }
    const std::string text = fileText(pads);
    EXPECT_EQ(text.rfind("\n\n/********************************************************\n*", 0), 0u) << text;
    EXPECT_NE(text.find("\n*\t\t\t\t\t Controls                           *"), std::string::npos);
    // The parent is written as a placeholder in place of "Pads", which lets the text be read below
    // a pane of another name. The bounds stay relative to the parent: x is 20, not 30 with the
    // pane's own 10 added.
    EXPECT_NE(text.find("name='Pad 2' bounds='20.00 3.00 10.00 10.00' parent='*placeholder*'"), std::string::npos)
        << text;

    PaneEditor other;
    const std::string hostLine = "CONTROL type='Pane' name='Host' bounds='100 100 50 50' parent='root'";
    other.vm.parseSetupLine(hostLine.c_str(), static_cast<std::int32_t>(hostLine.size()), true);
    AM_ViewControl* host = other.control("Host");
    ASSERT_NE(host, nullptr);
    other.vm.loadSetup(pads.wstring(), 1, host);
    AM_ViewControl* pad = other.control("Pad 2");
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->parentControl(), host);
    // The file's relative x of 20 lands on the host's 100, giving 120; nothing of the old pane's
    // position is carried along.
    EXPECT_FLOAT_EQ(pad->getBounds().x, 120.0f);
}
} // namespace

// "save to file" names the file after the pane: a name that reaches another folder (or
// holds what no file name should) is refused and nothing is written anywhere.
TEST(ViewSkinControlSetup, APaneWhoseNameIsNoFileNameWritesNothing)
{
    TempFolder folder;
    // The skin sits one folder down, so the recursive count from the temporary folder also sees a
    // file written outside "skins".
    fs::create_directory(folder.path / "skins");
    const fs::path skin = folder.path / "skins" / "Skin.txt";
    writeText(skin, "CONTROL type='Pane' name='Pads' bounds='10 10 100 100' parent='root'\n"
                    "CONTROL type='Pane' name='Pad 1' bounds='2 3 10 10' parent='Pads'\n");
    PaneEditor editor;
    editor.vm.loadSetup(skin.wstring(), 1, nullptr);
    auto* pane = dynamic_cast<AM_View_Pane*>(editor.control("Pads"));
    ASSERT_NE(pane, nullptr);
    for (const char* name : {"../x", "a/b", "a\\b", "..", "tab\there", ""})
    {
        pane->setName(name);
        AM_MenuEntry entry;
        // The menu id carries the pane's command in its upper 16 bits and the group of entries it
        // belongs to in the lower ones.
        entry.id = (AM_View_Pane::kPaneSaveToFile << 16) | AM_View_Pane::kOwnEntries;
        // A refused save still counts as a handled menu command, so the result is true and the
        // refusal shows up in the log.
        EXPECT_TRUE(pane->executeMenuCommand({0, 0}, AM_ViewControl::kEditMenuKind, 1, entry)) << name;
        EXPECT_FALSE(AM_ViewSkinFileSave::isSafeFileName(name)) << name;
    }
    EXPECT_EQ(TestLogCapture::countContaining("save to file: refused"), 6);
    std::size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(folder.path))
        if (e.is_regular_file()) ++files;
    EXPECT_EQ(files, 1u) << "only the skin itself";
    pane->setName("Pads2");
    AM_MenuEntry entry;
    // The same menu path with a plain name: that it saves shows the refusals above came from the
    // names and not from a badly built entry.
    entry.id = (AM_View_Pane::kPaneSaveToFile << 16) | AM_View_Pane::kOwnEntries;
    pane->executeMenuCommand({0, 0}, AM_ViewControl::kEditMenuKind, 1, entry);
    EXPECT_TRUE(fs::exists(folder.path / "skins" / "SkinPads2.txt")) << "a plain name still saves";
}
