// The module selector: categories from the display-group text and the default arrangement,
// the structure blocks it takes (tagged ones only, never more than the structure holds),
// the buttons' states and presses, the slides over its scroll view, and the grid that
// slides it in for an empty cell and installs the chosen module there.

#include "AM_View/Controls/AM_View_ModuleSelector.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "AM_View/AM_Animation.h"
#include "AM_View/AM_ViewMan.h"
#include "AM_View/AM_View_Grid.h"
#include "AM_View/Controls/AM_View_Header.h"
#include "AM_View/Controls/AM_View_ScrollView.h"
#include "AM_View/Controls/AM_View_StateButton.h"
#include "AM_View/SliderTestEngine.h"

namespace
{
constexpr std::uint32_t kSelectorLayers = 0xFFFFFFFFu;

struct SelectorDelegateRecord : AM_ModuleSelectorDelegate
{
    std::vector<std::int32_t> chosen;
    void moduleSelected(std::int32_t id) override { chosen.push_back(id); }
    void drawModule(AM_Context&, const AM_Rect&, std::int32_t) override {}
};

struct SelectorRig
{
    SliderTestInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    AM_View_ScrollView* scroll = nullptr;
    AM_View_ModuleSelector* selector = nullptr;

    SelectorRig()
    {
        vm.clearSetup();
        scroll = new AM_View_ScrollView(&vm, {300, 20, 200, 150});
        vm.getSkinRoot()->addChildControl(scroll, kSelectorLayers, false);
        selector = new AM_View_ModuleSelector(&vm, {300, 20, 200, 150});
        selector->setName("ModSel");
        scroll->addChildControl(selector, kSelectorLayers, false);
        selector->setEditMode(false);
        EXPECT_TRUE(selector->connectParameterPort(0, vi.parameter("GRID", "Struct")));
        EXPECT_TRUE(selector->connectParameterPort(1, vi.parameter("GRID", "DispGrp")));
        EXPECT_TRUE(selector->connectParameterPort(2, vi.parameter("GRID", "DefStr")));
    }
    static GridStructure arrangement(const std::vector<const char*>& names, std::int32_t columns = 4)
    {
        GridStructure s{};
        s.magic = GridStructure::kMagic;
        s.columns = columns;
        s.rows = 4;
        for (std::size_t i = 0; i < names.size(); ++i)
        {
            s.cells[i / 4][i % 4].setName(names[i]);
            s.cells[i / 4][i % 4].flags = GridObject::kActive;
        }
        return s;
    }
    void giveDefault(const GridStructure& s)
    {
        std::memcpy(vi.blocks[vi.position("GRID", "DefStr")].data(), &s, sizeof s);
        selector->setParameterValue(2, &s);
    }
    void giveCurrent(const GridStructure& s) { selector->setParameterValue(0, &s); }
    // The content is built between frames once something asks for it.
    void build()
    {
        selector->receiveMessage(nullptr, 71, 0, nullptr);
        selector->updateLayout();
    }
    std::vector<std::string> categoryNames() const
    {
        std::vector<std::string> names;
        for (const auto& c : selector->getCategories())
            names.push_back(c.name);
        return names;
    }
    AM_StateButton::Control* button(const std::string& name)
    {
        const auto found = selector->getButtons().find(name);
        return found == selector->getButtons().end() ? nullptr : found->second;
    }
    std::int32_t id(const char* module) { return vi.getModuleByName(module)->moduleIndex; }
};
} // namespace

// "Osc,Filter,FX": each module goes under the group its display index names; empty groups
// are dropped, the header shows the name in capitals.
TEST(ModuleSelector, CategoriesFollowTheDisplayGroupsOfTheDefaultArrangement)
{
    {
        SelectorRig rig;
        rig.giveDefault(SelectorRig::arrangement({"ENV1"}));
        EXPECT_EQ(rig.categoryNames(), (std::vector<std::string>{"Filter"}));
        rig.build();
        ASSERT_EQ(rig.selector->getCategories().size(), 1u);
        ASSERT_NE(rig.selector->getCategories()[0].header, nullptr);
        EXPECT_EQ(rig.selector->getCategories()[0].header->getText(), "FILTER");
        ASSERT_NE(rig.button("ENV1"), nullptr);
        EXPECT_STREQ(rig.button("ENV1")->getName(), "StBtn_ModSel_ENV1");
        EXPECT_EQ(rig.button("ENV1")->getBounds().width, 56.0f);
        EXPECT_EQ(rig.button("ENV1")->getBounds().height, 14.0f);
        EXPECT_EQ(rig.button("ENV1")->getInfoText(0), "Install Module ENV1");
    }
    {
        SelectorRig rig;
        rig.giveDefault(SelectorRig::arrangement({"LFO1", "VCF", "ENV1", "VCA"}));
        ASSERT_EQ(rig.categoryNames(), (std::vector<std::string>{"Osc", "Filter", "FX"}));
        const auto& osc = rig.selector->getCategories()[0].modules;
        ASSERT_EQ(osc.size(), 2u);
        EXPECT_STREQ(osc[0]->shortName, "VCF") << "grid order";
        // A second default arrangement is not taken.
        rig.giveDefault(SelectorRig::arrangement({"ENV1"}));
        EXPECT_EQ(rig.categoryNames().size(), 3u);
    }
    {
        SelectorRig rig;
        rig.giveDefault(SelectorRig::arrangement({"ENV1"}, 0));
        rig.build();
        EXPECT_TRUE(rig.selector->getCategories().empty()) << "no used columns";
        EXPECT_TRUE(rig.selector->getButtons().empty());
    }
}

// Only a tagged block is taken, and never more than the structure's 780 bytes, whatever
// the parameter declares.
TEST(ModuleSelector, StructureBlocksAreTaggedAndCopiedWithinTheStructure)
{
    SelectorRig rig;
    rig.giveCurrent(SelectorRig::arrangement({"VCF"}));
    EXPECT_EQ(rig.selector->getCurrent().cells[0][0].nameView(), "VCF");
    GridStructure untagged = SelectorRig::arrangement({"VCA"});
    untagged.magic = 0x12345678;
    testing::internal::CaptureStdout();
    rig.giveCurrent(untagged);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "AM_View_Grid::setParameterValue encountered non-Grid parameter structure\n");
    EXPECT_EQ(rig.selector->getCurrent().cells[0][0].nameView(), "VCF") << "kept";

    rig.vi.editParameter("GRID", "Struct").maxValue = 2000;
    std::vector<std::uint8_t> big(2000, 0xAB);
    const GridStructure s = SelectorRig::arrangement({"ENV1"});
    std::memcpy(big.data(), &s, sizeof s);
    rig.giveCurrent(*reinterpret_cast<const GridStructure*>(big.data()));
    EXPECT_EQ(rig.selector->getCurrent().cells[0][0].nameView(), "ENV1");
    EXPECT_EQ(std::memcmp(&rig.selector->getCurrent(), big.data(), sizeof(GridStructure)), 0);
}

// A module the arrangement places shows state 0 and takes no press; one it holds free
// (removed, or outside the used rows and lanes) shows state 1 and installs on release.
TEST(ModuleSelector, ButtonStatesFollowTheArrangementAndPressesInstall)
{
    SelectorRig rig;
    SelectorDelegateRecord record;
    rig.selector->setDelegate(&record);
    rig.giveDefault(SelectorRig::arrangement({"VCF", "VCA", "ENV1", "LFO1", "GATE"}));
    rig.build();
    GridStructure now = SelectorRig::arrangement({"VCF", "VCA", "ENV1", "LFO1", "GATE"}, 3);
    now.cells[0][1].flags = GridObject::kRemoved;
    rig.giveCurrent(now);
    rig.selector->updateLayout();
    EXPECT_EQ(rig.button("VCF")->getCurrentState(), 0);
    EXPECT_EQ(rig.button("VCA")->getCurrentState(), 1) << "removed";
    EXPECT_EQ(rig.button("LFO1")->getCurrentState(), 1) << "lane 3 of 3 used";
    EXPECT_EQ(rig.button("GATE")->getCurrentState(), 0);

    rig.selector->setSlideState(1);
    EXPECT_FALSE(rig.selector->delegateMouseDown(rig.button("VCF"), {0, 0}, 0));
    EXPECT_TRUE(rig.selector->delegateMouseDown(rig.button("VCA"), {0, 0}, 0));
    rig.selector->delegateMouseUp(rig.button("VCA"), {0, 0});
    EXPECT_EQ(record.chosen, (std::vector<std::int32_t>{rig.id("VCA")}));
    // The background reports that nothing was chosen.
    EXPECT_FALSE(rig.selector->mouseDown({310, 160}, 0));
    EXPECT_EQ(record.chosen.back(), -1);
    // Without presets a context click offers nothing.
    EXPECT_FALSE(rig.selector->delegateMouseDown(rig.button("VCA"), {0, 0}, 2));
}

// In from the right edge of the scroll view in 200 ms, eased out; out again, then hidden.
// Outside a scroll view nothing moves.
TEST(ModuleSelector, SlidesOverItsScrollViewIn200Milliseconds)
{
    SelectorRig rig;
    AM::Animation::Manager& animations = rig.vm.getRuntime().animations;
    rig.selector->setSlideState(1);
    const auto t0 = AM::Animation::Clock::now();
    rig.selector->slideIn();
    EXPECT_EQ(rig.selector->getBounds().x, 500.0f);
    EXPECT_TRUE(rig.selector->isSliding());
    EXPECT_TRUE(rig.selector->isVisible(false));
    animations.tick(t0 + std::chrono::milliseconds(100));
    const float half = rig.selector->getBounds().x;
    EXPECT_NEAR(half, 500.0f - 200.0f * AM::Animation::easeOutCubic(0.5f), 2.0f);
    animations.tick(t0 + std::chrono::milliseconds(210));
    animations.tick(t0 + std::chrono::milliseconds(230));
    EXPECT_EQ(rig.selector->getBounds().x, 300.0f);
    EXPECT_FALSE(rig.selector->isSliding());

    const auto t1 = AM::Animation::Clock::now();
    rig.selector->slideOut();
    animations.tick(t1 + std::chrono::milliseconds(100));
    EXPECT_EQ(rig.selector->getSlideState(), 1) << "still in while it slides";
    animations.tick(t1 + std::chrono::milliseconds(210));
    animations.tick(t1 + std::chrono::milliseconds(230));
    EXPECT_EQ(rig.selector->getBounds().x, 500.0f);
    EXPECT_EQ(rig.selector->getSlideState(), 0);
    EXPECT_FALSE(rig.selector->isVisible(false));

    auto* loose = new AM_View_ModuleSelector(&rig.vm, {0, 0, 100, 100});
    rig.vm.getSkinRoot()->addChildControl(loose, kSelectorLayers, false);
    loose->setSlideState(1);
    loose->slideIn();
    EXPECT_EQ(loose->getBounds().x, 0.0f);
    EXPECT_FALSE(loose->isSliding());
    EXPECT_EQ(loose->getSlideState(), 1);
}

// The grid named as its client: a click on an empty cell slides the selector in for that
// cell, a module button installs there and the selector slides out.
TEST(ModuleSelector, TheGridSlidesItInAndInstallsTheChosenModule)
{
    SelectorRig rig;
    auto* grid = new AM_View_Grid(&rig.vm, {0, 0, 200, 100});
    rig.vm.getSkinRoot()->addChildControl(grid, kSelectorLayers, false);
    ASSERT_TRUE(grid->connectParameterPort(AM_View_Grid::kPortStructure, rig.vi.parameter("GRID", "Struct")));
    GridStructure s = SelectorRig::arrangement({"VCF", "VCA"}, 2);
    s.rows = 2;
    s.cells[0][1].flags = GridObject::kRemoved;
    std::memcpy(rig.vi.blocks[rig.vi.position("GRID", "Struct")].data(), &s, sizeof s);
    grid->setParameterValue(AM_View_Grid::kPortStructure, &s);
    rig.giveCurrent(s);
    testing::internal::CaptureStdout();
    grid->setProperty("clientModuleSelector", 1, "Nothing");
    EXPECT_NE(
        testing::internal::GetCapturedStdout().find("wants module selector Nothing, but it doesn't exist"),
        std::string::npos);
    grid->setProperty("clientModuleSelector", 1, "ModSel");
    ASSERT_EQ(grid->getModuleSelector(), static_cast<AM_ModuleSelectorFace*>(rig.selector));
    EXPECT_EQ(rig.selector->getDelegate(), static_cast<AM_ModuleSelectorDelegate*>(grid));

    const AM_Rect empty = grid->cellRect(1, 0);
    EXPECT_FALSE(grid->mouseDown({empty.x + 2, empty.y + 2}, 0));
    EXPECT_EQ(grid->getFocusCell(), (AM_View_Grid::CellIndex{1, 0}));
    EXPECT_EQ(rig.selector->getSlideState(), 1);
    EXPECT_TRUE(rig.selector->isSliding());

    rig.giveDefault(SelectorRig::arrangement({"VCF", "VCA"}));
    rig.build();
    ASSERT_NE(rig.button("VCA"), nullptr);
    ASSERT_EQ(rig.button("VCA")->getCurrentState(), 1);
    ASSERT_TRUE(rig.selector->delegateMouseDown(rig.button("VCA"), {0, 0}, 0));
    rig.selector->delegateMouseUp(rig.button("VCA"), {0, 0});
    EXPECT_EQ(grid->cell(1, 0).nameView(), "VCA");
    EXPECT_TRUE(grid->cell(1, 0).active());
    EXPECT_FALSE(grid->getFocusCell());
    EXPECT_TRUE(rig.selector->isSliding()) << "sliding out";
    // The engine has the new arrangement, and the button shows the module placed.
    const auto* sent =
        reinterpret_cast<const GridStructure*>(rig.vi.blocks[rig.vi.position("GRID", "Struct")].data());
    EXPECT_EQ(sent->cells[1][0].nameView(), "VCA");
    rig.selector->updateLayout();
    EXPECT_EQ(rig.button("VCA")->getCurrentState(), 0);

    // The grid goes in edit mode: the selector calls no delegate after.
    grid->setDisposing(true, false);
    grid->unlink();
    delete grid;
    EXPECT_EQ(rig.selector->getDelegate(), nullptr);
    EXPECT_FALSE(rig.selector->mouseDown({310, 160}, 0));
}
