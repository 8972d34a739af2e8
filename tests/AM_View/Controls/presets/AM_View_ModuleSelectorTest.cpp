// The module selector: categories from the display-group text and the default arrangement,
// the structure blocks it takes (tagged ones only, never more than the structure holds),
// the buttons' states and presses, the slides over its scroll view, and the grid that
// slides it in for an empty cell and installs the chosen module there.

#include "AM_View/Controls/presets/AM_View_ModuleSelector.h"
#include "AM_View/control/AM_Modifiers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "AM_View/control/AM_Animation.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/panes/AM_View_Grid.h"
#include "AM_View/Controls/layout/AM_View_Header.h"
#include "AM_View/Controls/layout/AM_View_ScrollView.h"
#include "AM_View/Controls/buttons/AM_View_StateButton.h"
#include "AM_View/SliderTestEngine.h"
#include "support/LogCapture.h"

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
        selector->receiveMessage(nullptr, kMsg_PresetChanged, 0, nullptr);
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
    // A grid over the engine's arrangement, with the selector as its client.
    AM_View_Grid* addGrid(const GridStructure& s)
    {
        auto* grid = new AM_View_Grid(&vm, {0, 0, 200, 100});
        vm.getSkinRoot()->addChildControl(grid, kSelectorLayers, false);
        EXPECT_TRUE(grid->connectParameterPort(AM_View_Grid::kPortStructure, vi.parameter("GRID", "Struct")));
        std::memcpy(vi.blocks[vi.position("GRID", "Struct")].data(), &s, sizeof s);
        grid->setParameterValue(AM_View_Grid::kPortStructure, &s);
        giveCurrent(s);
        return grid;
    }
    const GridStructure& engineArrangement()
    {
        return *reinterpret_cast<const GridStructure*>(vi.blocks[vi.position("GRID", "Struct")].data());
    }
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
    {
        TestLogCapture log;
        testing::internal::CaptureStdout();
        rig.giveCurrent(untagged);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the host's console stays quiet";
        EXPECT_EQ(TestLogCapture::snapshot(),
                  std::vector<std::string>{
                      "AM_View_Grid::setParameterValue encountered non-Grid parameter structure"});
    }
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
    EXPECT_FALSE(rig.selector->delegateMouseDown(rig.button("VCA"), {0, 0}, AM_Modifier::Secondary));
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
    GridStructure s = SelectorRig::arrangement({"VCF", "VCA"}, 2);
    s.rows = 2;
    s.cells[0][1].flags = GridObject::kRemoved;
    AM_View_Grid* grid = rig.addGrid(s);
    {
        TestLogCapture log;
        testing::internal::CaptureStdout();
        grid->setProperty("clientModuleSelector", 1, "Nothing");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(TestLogCapture::countContaining("wants module selector Nothing, but it doesn't exist..."),
                  1);
    }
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
    EXPECT_EQ(rig.engineArrangement().cells[1][0].nameView(), "VCA");
    rig.selector->updateLayout();
    EXPECT_EQ(rig.button("VCA")->getCurrentState(), 0);

    // The grid goes in edit mode: the selector calls no delegate after.
    grid->setDisposing(true, false);
    grid->unlink();
    delete grid;
    EXPECT_EQ(rig.selector->getDelegate(), nullptr);
    EXPECT_FALSE(rig.selector->mouseDown({310, 160}, 0));
}

namespace
{
// The selector slid in beside a grid of VCF and a removed ENV1 in two of its four cells,
// its content built and the slide over.
struct SlidInRig : SelectorRig
{
    AM_View_Grid* grid = nullptr;
    SlidInRig()
    {
        GridStructure s = SelectorRig::arrangement({"VCF", "ENV1"}, 2);
        s.rows = 2;
        s.cells[0][1].flags = GridObject::kRemoved;
        grid = addGrid(s);
        grid->setProperty("clientModuleSelector", 1, "ModSel");
        const AM_Rect empty = grid->cellRect(1, 0);
        grid->mouseDown({empty.x + 2, empty.y + 2}, 0);
        vm.getRuntime().animations.tick(AM::Animation::Clock::now() + std::chrono::milliseconds(400));
        giveDefault(SelectorRig::arrangement({"VCF", "ENV1"}));
        build();
    }
    vec2 centreOf(const AM_ViewControl& c) const
    {
        const AM_Rect& b = c.getBounds();
        return {b.x + b.width / 2, b.y + b.height / 2};
    }
    vec2 inCell(std::int32_t row, std::int32_t column) const
    {
        const AM_Rect r = grid->cellRect(row, column);
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
};
} // namespace

// A press on a free module's button that moves on becomes a drag: one item with the
// module's short name and type, from a selector, at the press point, offered as unpack or
// copy. Dropped on an empty cell the module is installed there; the release that ends the
// drag installs nothing more, and a drag let go elsewhere installs nothing at all.
TEST(ModuleSelector, ADraggedModuleButtonInstallsWhereItIsDropped)
{
    for (const bool dropOnGrid : {true, false})
    {
        SCOPED_TRACE(dropOnGrid ? "dropped on a cell" : "let go elsewhere");
        SlidInRig rig;
        AM_StateButton::Control* env = rig.button("ENV1");
        ASSERT_NE(env, nullptr);
        ASSERT_EQ(env->getCurrentState(), 1);
        ASSERT_EQ(rig.selector->getSlideState(), 1);
        const vec2 press = rig.centreOf(*env);
        std::vector<std::string> carried;
        std::uint32_t allowed = 0;
        std::string source;
        rig.vm.setDragRunner(
            [&](const AM_Clipboard::Items& items, std::uint32_t effects)
            {
                allowed = effects;
                if (const AM_Clipboard::Initiator* from = rig.vm.getRunningDragSource())
                    source = from->getSourceName();
                for (const AM_Clipboard::Item& item : items.items())
                {
                    carried.push_back(item.getText(32).value_or("-"));
                    carried.push_back(item.getText(30).value_or("-"));
                    const std::int32_t* from = item.userData<std::int32_t>("DropSource");
                    carried.push_back(from ? std::to_string(*from) : "-");
                    const std::string* name = item.userData<std::string>("DropName");
                    carried.push_back(name ? *name : "-");
                    const vec2* at = item.userData<vec2>("PathItemPosition");
                    carried.push_back(at && at->x == press.x && at->y == press.y ? "at the press" : "-");
                }
                if (!dropOnGrid) return std::uint32_t{AM_DragDrop::kEffectNone};
                AM_DragDrop::RoutedDrop drop;
                drop.x = rig.inCell(1, 1).x;
                drop.y = rig.inCell(1, 1).y;
                drop.session.items = items;
                const std::uint32_t effect = rig.vm.dragOver(drop);
                rig.vm.dropOn(drop);
                rig.vm.dropDone(drop);
                return effect;
            });
        std::chrono::steady_clock::time_point clock{};
        rig.vm.setTimeSource([&clock] { return clock; });
        ASSERT_TRUE(rig.vm.handleMouseDown(press, 0));
        EXPECT_EQ(rig.selector->getPressedButton(), env);
        clock += AM_ViewMan::kDragOutDelay; // held, as a drag onto the grid is
        rig.vm.handleMouseDrag({press.x + 30, press.y});
        EXPECT_EQ(carried, (std::vector<std::string>{"ENV1", "ENV", "2", "ENV1", "at the press"}));
        EXPECT_EQ(allowed, std::uint32_t{AM_DragDrop::kUnpack | AM_DragDrop::kCopy});
        EXPECT_EQ(source, "ENV") << "the type presets of either envelope share";
        EXPECT_EQ(rig.selector->getPressedButton(), nullptr) << "the release ended the press";
        const GridStructure& sent = rig.engineArrangement();
        EXPECT_TRUE(sent.cells[1][0].nameView().empty()) << "the clicked cell stays empty";
        EXPECT_EQ(sent.cells[1][1].nameView(), dropOnGrid ? "ENV1" : "");
        EXPECT_EQ(sent.cells[0][1].removed(), !dropOnGrid);
    }
}

// Between press and drag the selector names the pressed module; without a press it names
// nothing and fills no item.
TEST(ModuleSelector, WithoutAPressedModuleADragCarriesNothing)
{
    SlidInRig rig;
    AM_Clipboard::Items items;
    rig.selector->fillDragItems(items);
    EXPECT_TRUE(items.items().empty());
    EXPECT_EQ(rig.selector->getSourceName(), "");
    EXPECT_TRUE(rig.selector->getDragItemStyle().empty);
    ASSERT_TRUE(rig.selector->delegateMouseDown(rig.button("ENV1"), {1, 1}, 0));
    EXPECT_EQ(rig.selector->getDragItemStyle().text, "ENV1");
    EXPECT_FALSE(rig.selector->getDragItemStyle().empty);
}

// A drag on the selector itself only counts, one count for the whole process.
TEST(ModuleSelector, DragsOnTheSelectorAreCountedInTheLog)
{
    SelectorRig rig;
    TestLogCapture log;
    EXPECT_EQ(rig.selector->mouseDrag({310, 30}), AM_DragResult::KeepPointer);
    EXPECT_EQ(rig.selector->mouseDrag({312, 30}), AM_DragResult::KeepPointer);
    auto other = std::make_unique<AM_View_ModuleSelector>(&rig.vm, AM_Rect{0, 0, 10, 10});
    EXPECT_EQ(other->mouseDrag({1, 1}), AM_DragResult::KeepPointer);
    const std::vector<std::string> lines = TestLogCapture::snapshot();
    ASSERT_EQ(lines.size(), 3u);
    const int first = std::stoi(lines[0]);
    EXPECT_GE(first, 0);
    EXPECT_EQ(lines[1], std::to_string(first + 1));
    EXPECT_EQ(lines[2], std::to_string(first + 2));
}

// Out of sight the selector stays hidden whatever shows its scroll view or itself (a
// pane's layer, a loaded skin); the grid's slide brings it in, and then it follows its
// parent again. A loaded skin slides it out and hides it.
TEST(ModuleSelector, WhileOutNothingElseShowsIt)
{
    SelectorRig rig;
    AM::Animation::Manager& animations = rig.vm.getRuntime().animations;
    // Past the slide's end; the next tick finishes it.
    const auto settle = [&]
    {
        const auto t = AM::Animation::Clock::now();
        animations.tick(t + std::chrono::milliseconds(300));
        animations.tick(t + std::chrono::milliseconds(320));
    };
    rig.selector->setSlideState(1);
    rig.selector->slideIn();
    settle();
    ASSERT_TRUE(rig.selector->isVisible(false));
    rig.selector->receiveMessage(nullptr, kMsg_SkinSetUp, 0, nullptr);
    settle();
    EXPECT_FALSE(rig.selector->isVisible(false)) << "a loaded skin hides it";
    EXPECT_EQ(rig.selector->getSlideState(), 0);

    rig.scroll->setVisibleInLayers(true, kSelectorLayers, false);
    EXPECT_FALSE(rig.selector->isVisible(false)) << "its parent shown";
    rig.selector->setVisibleInLayers(true, kSelectorLayers, false);
    EXPECT_FALSE(rig.selector->isVisible(false)) << "shown itself";

    rig.selector->setSlideState(1);
    rig.selector->slideIn();
    settle();
    EXPECT_TRUE(rig.selector->isVisible(false));
    rig.scroll->setVisibleInLayers(false, kSelectorLayers, false);
    EXPECT_FALSE(rig.selector->isVisible(false)) << "in, it follows its parent";
    rig.scroll->setVisibleInLayers(true, kSelectorLayers, false);
    EXPECT_TRUE(rig.selector->isVisible(false));
}
