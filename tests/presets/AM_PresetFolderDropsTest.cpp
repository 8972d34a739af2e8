// The drop helpers of library-backed folders over a disk tree.
#include "presets/lists/AM_PresetFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "ObjectLibrary/AM_Clipboard.h"
#include "ObjectLibrary/AM_FileTypes.h"
#include "PresetListsTestSupport.h"

namespace fs = std::filesystem;

namespace
{

// The vectors are compared whole, so the order of the types counts as well as their presence. Kind
// 0 shows what the flag does: its native type widens to seven entries with the plug-in formats,
// while kind 4 gives {kTune, kFolder} either way.
TEST(FolderDropHelpers, DropItemTypesByKind)
{
    BrowserPreferences prefs;
    FakeViewMan viewMan;
    struct Case
    {
        std::int32_t kind;
        bool all;
        std::vector<std::int32_t> types;
    };
    const Case cases[] = {
        {0, false, {kKPZPreset, kFolder}},
        {2, false, {kModulePreset, kFolder}},
        {4, false, {kTune, kFolder}},
        {0, true, {kKPZPreset, kVST2Preset, kVST3Preset, kAUPreset, kNKSSynthPreset, kNKSEffectPreset, kFolder}},
        {4, true, {kTune, kFolder}},
    };
    for (const Case& c : cases)
    {
        CountingList list(viewMan, prefs, c.kind);
        EXPECT_EQ(PresetFolder::dropItemTypes(list, c.all), c.types) << c.kind << " " << c.all;
    }
    // This kind has no drop types at all, and the call reports that by throwing instead of
    // returning an empty vector.
    CountingList foreign(viewMan, prefs, ModulePresetList::kKindForeignPresets);
    EXPECT_THROW(PresetFolder::dropItemTypes(foreign, false), std::runtime_error);
}

class DroppedPaths : public ::testing::Test
{
protected:
    DroppedPaths() : list(viewMan, prefs)
    {
        // Bass gets a native preset, its "._" resource fork twin, a plug-in preset and two nested
        // levels, so that format filter, fork filter and recursion depth show up separately.
        // Outside lies in the same temporary directory but under no folder of the list.
        for (const char* f : {"Local/Bass/Pad.kpz", "Local/Bass/._Pad.kpz", "Local/Bass/Pad.fxp", "Local/Bass/Sub/Deep.kpz",
                              "Local/Bass/Sub/Deeper/Low.kpz", "Outside/X.kpz"})
            writeFileBelow(disk.path, f);
        const std::u16string dir = disk.wide("Local");
        list.getRoot().addChild(std::make_unique<PresetMergedFSFolder>("Local", dir, std::vector<std::u16string>{dir}));
    }
    // The key is taken on trust and not compared with the disk, so callers must pass kFolder for
    // directories themselves.
    void addPath(const std::string& relative, std::int32_t key)
    {
        AM_Clipboard::Item item;
        item.addEntry({AM_Clipboard::kPathEntry, key, false, AM_Clipboard::WidePath(disk.wide(relative))});
        items.add(std::move(item));
    }
    // Paths are made relative to the temporary directory and sorted, so expectations don't depend
    // on the order of a directory listing. Duplicates stay in.
    std::vector<std::string> collect(bool allFormats)
    {
        AM_DragDrop::Session q;
        q.items = items;
        std::vector<std::string> out;
        for (const std::u16string& p : PresetFolder::collectDroppedPresetPaths(q, list, allFormats))
            out.push_back(fs::relative(fs::path(AM_STD::wideToUtf8(p)), disk.path).string());
        std::sort(out.begin(), out.end());
        return out;
    }

    TempFolder disk;
    BrowserPreferences prefs;
    FakeViewMan viewMan;
    // Built from viewMan and prefs, so it has to be declared after both.
    CountingList list;
    AM_Clipboard::Items items;
};

TEST_F(DroppedPaths, DirectoriesAndFilesInsideTheTreeOnly)
{
    addPath("Local/Bass", kFolder);
    addPath("Local/Bass/Pad.kpz", kKPZPreset);
    addPath("Outside/X.kpz", kKPZPreset);
    addPath("Outside", kFolder);
    // Pad.kpz comes twice, once through the Bass directory and once as a file of its own:
    // overlapping drops are not merged.
    EXPECT_EQ(collect(false), (std::vector<std::string>{"Local/Bass/Pad.kpz", "Local/Bass/Pad.kpz",
                                                        "Local/Bass/Sub/Deep.kpz", "Local/Bass/Sub/Deeper/Low.kpz"}));
    EXPECT_EQ(collect(true), (std::vector<std::string>{"Local/Bass/Pad.fxp", "Local/Bass/Pad.kpz", "Local/Bass/Pad.kpz",
                                                       "Local/Bass/Sub/Deep.kpz", "Local/Bass/Sub/Deeper/Low.kpz"}))
        << "every format, resource forks still left out";
}

TEST_F(DroppedPaths, ADraggedTreeFolderBringsItsPresetsAndOneLevelBelow)
{
    AM_Clipboard::Item dragged;
    // The promise yields no path, so the presets expected below can come only from the tree path
    // text.
    dragged.setPromise([](const AM_Clipboard::Item&, const AM_Clipboard::WidePath&) { return std::nullopt; }, kFolder);
    dragged.setString("\\Local\\Bass", kFolderDBPath);
    items.add(std::move(dragged));
    // Unlike a dropped directory, this route lists Pad.fxp even with allFormats false and stops
    // before Deeper/Low.kpz, two levels down.
    EXPECT_EQ(collect(false), (std::vector<std::string>{"Local/Bass/Pad.fxp", "Local/Bass/Pad.kpz", "Local/Bass/Sub/Deep.kpz"}))
        << "the folder's listing (every preset format, no resource fork), then its direct sub-folders'";
    AM_Clipboard::Item gone;
    gone.setPromise([](const AM_Clipboard::Item&, const AM_Clipboard::WidePath&) { return std::nullopt; }, kFolder);
    // A tree path that matches no folder gives an empty result, not an error.
    gone.setString("\\Local\\Nowhere", kFolderDBPath);
    EXPECT_TRUE(PresetFolder::presetPathsOfDraggedFolder(gone, list).empty());
}

} // namespace
