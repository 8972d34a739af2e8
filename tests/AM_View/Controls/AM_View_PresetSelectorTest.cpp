// The preset selector over a real library on a throw-away tree, reached as the editor
// reaches it: through its interface's "Presets" list.
#include "AM_View/Controls/AM_View_PresetSelector.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "AM_View/AM_Context.h"
#include "AM_View/AM_ViewMan.h"
#include "tests/AM_View/TableInterfaceRig.h"

// The library list fixture's engine interface shares its class name with the view rig's:
// the fixture goes into a namespace of its own, after every header it includes outside
// its folder.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_InstanceRecs.h"
#include "DovuvUzuzuzuFrame/AM_PluginDefinition.h"
#include "DovuvUzuzuzuFrame/AM_ProcessDescription.h"
#include "DovuvUzuzuzuFrame/iAM_View_Interface.h"
#include "ObjectLibrary/AM_DirectoryFinderHook.h"
#include "ObjectLibrary/AM_Preferences.h"
#include "ObjectLibrary/AM_PreferencesView.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "modules/SarvoPro_AudioMan.h"
#include "platform/AM_FileSystemService.h"
#include "presets/library/AM_PresetsDatabaseImpl.h"
#include "presets/library/AM_PresetsDatabaseUpdatesDelegate.h"
#include "presets/library/AM_PresetsScan.h"
#include "presets/lists/AM_ModulePresetList.h"
#include "presets/lists/AM_PresetFolder.h"
#include "presets/sqlite/AM_Sqlite.h"
#include "tests/support/FakeViewMan.h"
#include "tests/support/TempFolder.h"
namespace selectorLibrary
{
#include "tests/presets/LibraryListFixture.h"
} // namespace selectorLibrary

namespace
{
class SelectorInterface : public TableInterface
{
public:
    SelectorInterface() { finishTable(); }
    ModulePresetList* findModulePresetList(const char* name) override
    {
        return name && std::string(name) == "Presets" ? presets : nullptr;
    }
    ModulePresetList* presets = nullptr;
};

// A folder "Local/Many" of that many presets P00, P01, ... shown in the list.
class PresetSelector : public ::testing::Test, public selectorLibrary::LibraryList
{
protected:
    PresetSelector()
    {
        vi.presets = &list;
        vm.clearSetup();
    }
    void showMany(std::int32_t count)
    {
        for (std::int32_t i = 0; i < count; ++i)
        {
            char name[32];
            std::snprintf(name, sizeof name, "Local/Many/P%02d.kpz", i);
            write(name, preset("Bank:\n'Pads'\n\n"));
        }
        lib.library.addPresetsInFolder(wide("Local/Many"));
        lib.impl().rebuildFolderCache();
        lib.impl().reloadFolderTrees();
        list.rebuildFolderTree();
        list.showFolder(at(u"\\Local\\Many"), false);
    }
    AM_View_PresetSelector* selector(const AM_Rect& bounds)
    {
        auto* s = new AM_View_PresetSelector(&vm, bounds);
        vm.getSkinRoot()->addChildControl(s, 0xFFFFFFFFu, false);
        s->setEditMode(false);
        AM_Context context;
        s->draw(context);
        return s;
    }
    PresetListItem* entry(std::int32_t i) { return list.getItemList().at(static_cast<std::size_t>(i)); }
    // The selection as list indices, in selection order.
    std::vector<std::int32_t> selected()
    {
        std::vector<std::int32_t> out;
        for (const std::u16string& path : list.getSelection()) out.push_back(list.findItemIndexByPath(path).second);
        return out;
    }
    vec2 pointOf(AM_View_PresetSelector&, std::int32_t row) { return {30.0f, 16.0f * static_cast<float>(row) + 8.0f}; }
    void click(AM_View_PresetSelector& s, std::int32_t row, std::uint32_t mods)
    {
        s.playMouseDown(pointOf(s, row), mods);
        s.playMouseUp(pointOf(s, row));
    }

    SelectorInterface vi;
    AM_ViewMan vm{&vi, nullptr};
};
} // namespace

TEST(PresetSelectorLayout, ColumnsScrollBarAndPaging)
{
    // 10 entries in 3 columns of 5 rows: columns 0 and 1 fill, no scroll bar.
    const auto few = AM_View_PresetSelector::layoutVertical(10, 3, {0, 0, 316, 80}, 16.0f, 0);
    EXPECT_EQ(few.rows, 5);
    EXPECT_EQ(few.visibleRows, 5);
    EXPECT_FALSE(few.scrolls);
    EXPECT_EQ(few.columnWidth, 100);

    // 100 entries in 160 pixels: a 155-pixel bar, a handle of 10/100 of 154 that pages 10.
    const auto many = AM_View_PresetSelector::layoutVertical(100, 1, {0, 0, 200, 160}, 16.0f, 0);
    EXPECT_EQ(many.visibleRows, 10);
    EXPECT_EQ(many.rows, 100);
    ASSERT_TRUE(many.scrolls);
    EXPECT_FLOAT_EQ(many.bar.height, 155.0f);
    EXPECT_NEAR(many.handle.height, 15.4f, 1e-4f);
    EXPECT_EQ(many.pageRows(), 10);

    // The offset never runs past the last page; a line height of 20 sets only the rows shown.
    EXPECT_EQ(AM_View_PresetSelector::layoutVertical(100, 1, {0, 0, 200, 160}, 16.0f, 95).scrollOffset, 90);
    EXPECT_EQ(AM_View_PresetSelector::layoutVertical(100, 1, {0, 0, 200, 160}, 20.0f, 0).visibleRows, 8);
}

TEST_F(PresetSelector, EntriesFillColumnsTopToBottomAndHitTestFollows)
{
    showMany(10);
    AM_View_PresetSelector* s = selector({0, 0, 316, 80});
    s->setColumns(3);
    AM_Context context;
    s->draw(context);
    EXPECT_EQ(s->getRows(), 5);
    EXPECT_EQ(s->itemAtPoint({10, 8}), entry(0));
    EXPECT_EQ(s->itemAtPoint({10, 72}), entry(4));
    EXPECT_EQ(s->itemAtPoint({110, 8}), entry(5));
    EXPECT_EQ(s->itemAtPoint({110, 72}), entry(9));
    EXPECT_EQ(s->itemAtPoint({210, 8}), nullptr) << "the third column stays empty";
}

TEST_F(PresetSelector, APressBelowTheHandlePagesByTheVisibleRows)
{
    showMany(100);
    AM_View_PresetSelector* s = selector({0, 0, 200, 160});
    ASSERT_GT(s->getScrollStep(), 0.0f);
    const AM_Rect h = s->getHandleRect();
    EXPECT_NEAR(h.height, 15.4f, 1e-3f);
    s->playMouseDown({h.x + 5.0f, h.y + h.height + 20.0f}, 0);
    EXPECT_EQ(s->getScrollOffset(), 10);
}

TEST_F(PresetSelector, AClickLoadsOnceAndArrowKeysStep)
{
    showMany(10);
    AM_View_PresetSelector* s = selector({0, 0, 200, 160});
    click(*s, 3, 0);
    EXPECT_EQ(list.getPresetName(), "P03");
    EXPECT_EQ(selected(), (std::vector<std::int32_t>{3}));
    list.setCurrentPreset("P05", ".kpz", u"\\Local\\Many", id("Local/Many/P05.kpz"));
    s->playDoubleClick(pointOf(*s, 3), 0);
    EXPECT_EQ(list.getPresetName(), "P05") << "the second press of a double click loads nothing";

    EXPECT_TRUE(s->handleKeyEvent(31, 0));
    EXPECT_EQ(list.getPresetName(), "P06");
    EXPECT_TRUE(s->handleKeyEvent(30, 0));
    EXPECT_TRUE(s->handleKeyEvent(30, 0));
    EXPECT_EQ(list.getPresetName(), "P04");
    list.setCurrentPreset("P00", ".kpz", u"\\Local\\Many", id("Local/Many/P00.kpz"));
    EXPECT_FALSE(s->handleKeyEvent(30, 0)) << "nothing above the first entry";
}

TEST_F(PresetSelector, ShiftSelectsFromTheCurrentPresetAndASecondShiftTrims)
{
    showMany(10);
    AM_View_PresetSelector* s = selector({0, 0, 200, 160});
    click(*s, 5, 0);
    ASSERT_EQ(list.getPresetName(), "P05");
    click(*s, 2, AM_View_PresetSelector::kShift);
    EXPECT_EQ(selected(), (std::vector<std::int32_t>{5, 4, 3, 2}));
    click(*s, 4, AM_View_PresetSelector::kShift);
    EXPECT_EQ(selected(), (std::vector<std::int32_t>{5, 4}));
    // The anchor moves to the end of the selection, entries selected before stay in front.
    click(*s, 7, AM_View_PresetSelector::kShift);
    EXPECT_EQ(selected(), (std::vector<std::int32_t>{4, 5, 6, 7}));
    EXPECT_EQ(list.getPresetName(), "P05") << "modifier clicks load nothing";
}

TEST_F(PresetSelector, AltClickDeselectsOnReleaseUnlessThePointerMoved)
{
    showMany(10);
    AM_View_PresetSelector* s = selector({0, 0, 200, 160});
    click(*s, 1, 0);
    click(*s, 2, AM_View_PresetSelector::kAlt);
    EXPECT_EQ(selected(), (std::vector<std::int32_t>{1, 2}));
    s->playMouseDown(pointOf(*s, 1), AM_View_PresetSelector::kAlt);
    EXPECT_EQ(selected(), (std::vector<std::int32_t>{1, 2})) << "kept until the release";
    s->playMouseUp(pointOf(*s, 1));
    EXPECT_EQ(selected(), (std::vector<std::int32_t>{2}));

    s->playMouseDown(pointOf(*s, 2), AM_View_PresetSelector::kAlt);
    s->playMouseDrag({40.0f, 50.0f});
    s->playMouseUp({40.0f, 50.0f});
    EXPECT_EQ(selected(), (std::vector<std::int32_t>{2})) << "a drag carries the entry";
}
