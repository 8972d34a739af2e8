#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "DovuvUzuzuzuFrame/AM_PluginDefinition.h"
#include "EngineViewInterface.h"
#include "ObjectLibrary/AM_FileTypes.h"
#include "PresetListsTestSupport.h"
#include "presets/lists/AM_PresetListClipboard.h"
#include "presets/manager/AM_PresetCompatibility.h"
#include "tests/support/TempFolder.h"

using namespace AM_Presets;

namespace
{

std::string header(const std::string& product, const std::string& module)
{
    return "/*@Meta\n\n*/\n#AM=" + product + "\n#cm=" + module + "\nCcOp=2\n";
}

struct DataCase
{
    const char* file;
    std::string data;
    const char* product; // the list's
    const char* module;  // the list's
    std::int32_t nks, plugInFormats;
    std::int32_t code;
    const char* detail;
};

} // namespace

TEST(PresetCompatibility, DataTable)
{
    const DataCase cases[] = {
        {"Pad.kpz", header("SarvoPro", "PCore"), "SarvoPro", "main", 0, 1, kPresetCompatible, ""},
        // A backup is judged as what it backs up; case of the extension does not matter.
        {"Pad.KPZ.bak", header("SarvoPro", "PCore"), "SarvoPro", "main", 0, 1, kPresetCompatible, ""},
        {"Pad.txt.bak", header("SarvoPro", "PCore"), "SarvoPro", "main", 0, 1, kPresetNotRecognised, ""},
        {"Pad.kpz", header("SarvoPro", "PCore"), "SarvoPro", "Osc", 0, 1, kPresetOtherModule, "main"},
        {"Env.kpz", header("SarvoPro", "Env1"), "SarvoPro", "main", 0, 1, kPresetOtherModule, "Env"},
        {"Pad.kpz", header("Quint2", "PCore"), "QuintNoir", "main", 0, 1, kPresetCompatible, ""},
        {"Pad.kpz", header("Quint2", "PCore"), "Quintlet", "main", 0, 1, kPresetOtherProduct, "Quint2"},
        {"Saw.kpz", header("Quintlet", "Osc"), "Quint2", "Osc", 0, 1, kPresetCompatible, ""},
        {"Saw.kpz", header("Quintlet", "Osc"), "Quint2", "Filter", 0, 1, kPresetOtherModule, "Quintlet:Osc"},
        // The list's module key is normalised like the file's ("Osc 1" and "Osc").
        {"Saw.kpz", header("SarvoPro", "Osc1"), "SarvoPro", "Osc 2", 0, 1, kPresetCompatible, ""},
        {"Saw.kpz", header("Brindle", "Osc"), "SarvoPro", "Osc", 0, 1, kPresetOtherModule, "Brindle:Osc"},
        {"Scale.kpz", header("Quintify", "Tuning"), "SarvoPro", "Tuning", 0, 1, kPresetCompatible, ""},
        {"Bare.kpz", "#cm=PCore\nCcOp=2\n", "SarvoPro", "main", 0, 1, kPresetNotRecognised, ""},
        {"Scale.tun", "! scale\n", "SarvoPro", "Tuning", 0, 1, kPresetCompatible, ""},
        {"Scale.tun", "! scale\n", "SarvoPro", "main", 0, 1, kPresetOtherModule, "Tuning"},
        {"Loop.wav", "RIFF", "Tessel", "main", 0, 1, kPresetAcceptedFile, ""},
        {"Wave.OSM", "script", "Tessel", "main", 0, 1, kPresetAcceptedFile, ""},
        {"Loop.wav", "RIFF", "SarvoPro", "main", 0, 1, kPresetNotRecognised, ""},
        {"Loop.wav", "RIFF", "Tessel", "Osc", 0, 1, kPresetNotRecognised, ""},
        {"Old.fxp", header("Brindle", "PCore"), "SarvoPro", "main", 0, 1, kPresetOtherProduct, "Brindle"},
        // The predecessor's presets, for the product as it describes itself and as its
        // headers spell it; its module presets are no module presets of this product.
        {"Old.fxp", header("SarvoMk1", "Osc"), "SarvoPro", "main", 0, 1, kPresetCompatible, ""},
        {"Old.kpz", header("SarvoMk1", "PCore"), "SarvoPro", "main", 0, 1, kPresetCompatible, ""},
        {"Old.kpz", header("SarvoMk1", "PCore"), "Sarvo Pro", "main", 0, 1, kPresetCompatible, ""},
        {"Old.kpz", header("SarvoMk1", "Env1"), "SarvoPro", "Env", 0, 1, kPresetOtherModule, "SarvoMk1:Env"},
        {"Old.fxp", header("Brindle", "PCore"), "SarvoPro", "Osc", 0, 1, kPresetNotRecognised, ""},
        {"Old.fxp", header("SarvoPro", "PCore"), "SarvoPro", "main", 0, 0, kPresetNotRecognised, ""},
        {"Old.nksf", header("SarvoPro", "PCore"), "SarvoPro", "main", 0, 1, kPresetNotRecognised, ""},
        {"Old.nksf", header("Brindle", "PCore"), "SarvoPro", "main", 1, 0, kPresetOtherProduct, "Brindle"},
        {"Old.nksfx", header("SarvoPro", "PCore"), "SarvoPro", "main", 1, 0, kPresetCompatible, ""},
    };
    for (const DataCase& c : cases)
    {
        const PresetCheckResult result =
            checkPresetData(c.file, c.data, c.product, c.module, c.nks, c.plugInFormats);
        EXPECT_EQ(result.code, c.code) << c.file << " for " << c.product << "/" << c.module;
        EXPECT_EQ(result.detail, c.detail) << c.file << " for " << c.product << "/" << c.module;
    }
}

TEST(PresetCompatibility, ProductAndModuleTables)
{
    EXPECT_TRUE(productMatches("SarvoPro", "SarvoPro"));
    EXPECT_TRUE(productMatches("SarvoPro", "SarvoMk1"));
    EXPECT_TRUE(productMatches("Sarvo Pro", "SarvoMk1"));
    EXPECT_FALSE(productMatches("SarvoMk1", "SarvoPro"));
    EXPECT_TRUE(productMatches("Ombre Delay", "Ombre-D"));
    // The aliases go one way: the newer product reads the older one's files.
    EXPECT_FALSE(productMatches("Ombre-D", "Ombre Delay"));
    EXPECT_FALSE(productMatches("sarvopro", "SarvoPro"));

    EXPECT_TRUE(moduleCompatible("Quintify", "QuintNoir", "Env", "Env"));
    EXPECT_FALSE(moduleCompatible("Quintify", "QuintNoir", "Env", "Osc"));
    EXPECT_FALSE(moduleCompatible("Quintify", "Quintify", "main", "main"));
    EXPECT_FALSE(moduleCompatible("SarvoPro", "Brindle", "Env", "Env"));
    EXPECT_TRUE(moduleCompatible("SarvoPro", "Brindle", "Tuning", "Tuning"));
    EXPECT_FALSE(moduleCompatible("SarvoPro", "Brindle", "Env", "Tuning"));
}

class CompatibilityFiles : public ::testing::Test
{
protected:
    TempFolder folder;
    std::filesystem::path write(const std::string& relative, const std::string& bytes)
    {
        writeFileBelow(folder.path, relative, bytes);
        return folder.path / relative;
    }
};

TEST_F(CompatibilityFiles, UnreadableFilesAreCodeFive)
{
    EXPECT_EQ(checkPresetFile(write("Empty.kpz", ""), "SarvoPro", "main").code, kPresetUnreadable);
    EXPECT_EQ(checkPresetFile(folder.path / "Missing.kpz", "SarvoPro", "main").code, kPresetUnreadable);
    std::filesystem::create_directories(folder.path / "Dir.kpz");
    EXPECT_EQ(checkPresetFile(folder.path / "Dir.kpz", "SarvoPro", "main").code, kPresetUnreadable);
    // The file check takes plug-in formats but no NKS files.
    EXPECT_EQ(checkPresetFile(write("A.fxp", header("Brindle", "PCore")), "SarvoPro", "main").code,
              kPresetOtherProduct);
    EXPECT_EQ(checkPresetFile(write("A.nksf", header("SarvoPro", "PCore")), "SarvoPro", "main").code,
              kPresetNotRecognised);
}

// A preset file read whole: the text with the file check's code, or code 5 and no text
// for a missing or empty file.
TEST_F(CompatibilityFiles, FilesReadToStringCarryTheirCheck)
{
    const std::string pad = header("SarvoPro", "Env");
    const struct
    {
        std::filesystem::path path;
        const char* module;
        std::int32_t code;
        std::string text;
    } cases[] = {{write("Pad.kpz", pad), "Env", kPresetCompatible, pad},
                 {write("Pad2.kpz", pad), "Osc", kPresetOtherModule, pad},
                 {write("Empty.kpz", ""), "Env", kPresetUnreadable, ""},
                 {folder.path / "Missing.kpz", "Env", kPresetUnreadable, ""}};
    for (const auto& c : cases)
    {
        const PresetFileText read = readFileToString(c.path, c.module, "SarvoPro");
        EXPECT_EQ(read.code, c.code) << c.path;
        EXPECT_EQ(read.text, c.text) << c.path;
    }
}

TEST_F(CompatibilityFiles, FolderWalks)
{
    // Hidden entries and "__MACOSX" are passed over themselves, but what a hidden folder
    // holds is still checked.
    write("Only/.DS_Store", "junk");
    write("Only/.hidden.kpz", "junk");
    write("Only/__MACOSX", "junk");
    EXPECT_EQ(checkPresetFolder(folder.path / "Only", "SarvoPro", "main"), 0);
    write("Only/.sub/Pad.kpz", header("SarvoPro", "PCore"));
    write("Only/Sub/Loop.wav", "RIFF");
    EXPECT_EQ(checkPresetFolder(folder.path / "Only", "Tessel", "main"), 1);
    EXPECT_EQ(checkPresetFolder(folder.path / "Only", "SarvoPro", "main"), 3);

    // Each kind of refusal gives its own answer, at any depth.
    write("Mixed/A/Env.kpz", header("SarvoPro", "Env"));
    write("Mixed/A/Pad.kpz", header("SarvoPro", "PCore"));
    EXPECT_EQ(checkPresetFolder(folder.path / "Mixed", "SarvoPro", "main"), 2);
    std::filesystem::remove(folder.path / "Mixed/A/Env.kpz");
    write("Mixed/B/C/Brindle.kpz", header("Brindle", "PCore"));
    EXPECT_EQ(checkPresetFolder(folder.path / "Mixed", "SarvoPro", "main"), 1);
    write("Mixed/B/Empty.kpz", "");
    std::filesystem::remove(folder.path / "Mixed/B/C/Brindle.kpz");
    EXPECT_EQ(checkPresetFolder(folder.path / "Mixed", "SarvoPro", "main"), 3);
}

class ClipboardCompatibility : public CompatibilityFiles
{
protected:
    BrowserPreferences prefs;
    FakeViewMan viewMan;
    CountingList mainList{viewMan, prefs};
    CountingList oscList{viewMan, prefs, ModulePresetList::kKindModulePresets, nullptr, "Osc 1", "Osc1"};
    CountingList tuningList{viewMan, prefs, ModulePresetList::kKindTunings, nullptr, "Tuning", "Tuning"};
};

TEST_F(ClipboardCompatibility, UnstampedItemsAreJudgedByTheirFiles)
{
    const AM_Clipboard::Item plain;
    EXPECT_EQ(checkClipboardCompatibility(plain, mainList, write("Pad.kpz", header("SarvoPro", "PCore"))), 0);
    EXPECT_EQ(checkClipboardCompatibility(plain, oscList, folder.path / "Pad.kpz"), 2);
    EXPECT_EQ(checkClipboardCompatibility(plain, mainList, write("Old.fxp", header("Brindle", "PCore"))), 1);
    EXPECT_EQ(checkClipboardCompatibility(plain, mainList, write("Empty.kpz", "")), 3);
    EXPECT_EQ(checkClipboardCompatibility(plain, tuningList, write("Scale.tun", "! s\n")), 0);
    const auto wav = write("Loop.wav", "RIFF");
    EXPECT_EQ(checkClipboardCompatibility(plain, mainList, wav), 3);
    viewMan.info.mainProduct = "Tessel";
    EXPECT_EQ(checkClipboardCompatibility(plain, mainList, wav), 0);
    viewMan.info.mainProduct = "SarvoPro";
    write("Folder/Env.kpz", header("SarvoPro", "Env"));
    EXPECT_EQ(checkClipboardCompatibility(plain, mainList, folder.path / "Folder"), 2);
}

TEST_F(ClipboardCompatibility, StampedItemsAreJudgedByTheirOrigin)
{
    // A stamped item is judged by its origin even when its path says otherwise.
    const auto mainFile = write("Pad.kpz", header("SarvoPro", "PCore"));
    AM_Clipboard::Item fromOsc;
    fromList(fromOsc, oscList);
    EXPECT_EQ(fromOsc.getText(kShortModuleType), "Osc");
    EXPECT_EQ(fromOsc.getText(kSubProduct), "SarvoPro");
    EXPECT_EQ(checkClipboardCompatibility(fromOsc, oscList, mainFile), 0);
    EXPECT_EQ(checkClipboardCompatibility(fromOsc, mainList, mainFile), 2);

    AM_Clipboard::Item fromMain;
    fromList(fromMain, mainList);
    EXPECT_EQ(checkClipboardCompatibility(fromMain, mainList, {}), 0);

    FakeViewMan quintView;
    quintView.info.mainProduct = quintView.info.subProduct = "QuintNoir";
    CountingList quintList{quintView, prefs};
    FakeViewMan quint2View;
    quint2View.info.mainProduct = quint2View.info.subProduct = "Quint2";
    CountingList quint2List{quint2View, prefs};
    CountingList quint2Osc{quint2View, prefs, ModulePresetList::kKindModulePresets, nullptr, "Osc 1", "Osc1"};
    AM_Clipboard::Item fromQuint2, fromQuint2Osc;
    fromList(fromQuint2, quint2List);
    fromList(fromQuint2Osc, quint2Osc);
    EXPECT_EQ(checkClipboardCompatibility(fromQuint2, quintList, {}), 0);
    EXPECT_EQ(checkClipboardCompatibility(fromQuint2, mainList, {}), 1);
    EXPECT_EQ(checkClipboardCompatibility(fromQuint2Osc, oscList, {}), 2);

    // Tunings carry no product and go into any product's tuning list.
    AM_Clipboard::Item tuning;
    fromList(tuning, tuningList);
    EXPECT_FALSE(tuning.getText(kSubProduct));
    CountingList quintTunings{quintView, prefs, ModulePresetList::kKindTunings, nullptr, "Tuning", "Tuning"};
    EXPECT_EQ(checkClipboardCompatibility(tuning, quintTunings, {}), 0);

    // Inside an engine the list judges by the product the engine describes itself as.
    EngineRecordsGuard records;
    EngineRig rig;
    rig.plugIn.describedProduct = "QuintNoir";
    CountingList engineList{viewMan, prefs, ModulePresetList::kKindPresets, &rig.plugIn};
    EXPECT_EQ(listProductName(engineList), "QuintNoir");
    EXPECT_EQ(checkClipboardCompatibility(fromQuint2, engineList, {}), 0);
    EXPECT_EQ(checkClipboardCompatibility(fromMain, engineList, {}), 1);
    EXPECT_EQ(checkClipboardCompatibility({}, engineList, write("Quint.kpz", header("Quint2", "PCore"))), 0);

    CountingList foreign{viewMan, prefs, ModulePresetList::kKindForeignPresets};
    AM_Clipboard::Item item;
    EXPECT_THROW(fromList(item, foreign), std::runtime_error);
}

// The predecessor's presets dropped or pasted into the product's browser, judged by the
// product name the engine describes itself with.
TEST_F(ClipboardCompatibility, ThePredecessorsPresetsGoIntoTheProductsList)
{
    const AM_PluginDefinition* product = AM_PluginDefinitions::find(AM_PluginDefinitions::kSarvoProId);
    ASSERT_NE(product, nullptr);
    EngineRecordsGuard records;
    EngineRig rig;
    rig.plugIn.describedProduct = product->productName;
    CountingList engineList{viewMan, prefs, ModulePresetList::kKindPresets, &rig.plugIn};
    const struct
    {
        const char* file;
        std::string bytes;
        std::int32_t answer;
    } cases[] = {
        {"Mk1/Pad.kpz", header("SarvoMk1", "PCore"), 0},
        {"Mk1/Lead.fxp", header("SarvoMk1", "PCore"), 0},
        {"Own/Pad.kpz", header("Sarvo Pro", "PCore"), 0},
        {"Other/Pad.kpz", header("Brindle", "PCore"), 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(checkClipboardCompatibility({}, engineList, write(c.file, c.bytes)), c.answer) << c.file;
    // A folder of them, as a drop brings it.
    EXPECT_EQ(checkClipboardCompatibility({}, engineList, folder.path / "Mk1"), 0);
}
