// The preferences page over a product's preference store: the groups the skin forms and
// the names it gives, what is hidden, choosing a value (written and saved, and the sizes,
// gamma and skin taking effect at once), scrolling by wheel and scrollbar, the grid's
// columns, and the browser overlays hidden while it shows.

#include "AM_View/Controls/tables/AM_View_PreferencesMenu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/viewman/AM_UIPreferences.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "DovuvUzuzuzuFrame/AM_PluginDefinition.h"
#include "AM_View/FreshPreferenceTable.h"
#include "ObjectLibrary/AM_PreferencesView.h"
#include "ObjectLibrary/PreferencesTestSupport.h"
#include "AM_View/TableInterfaceRig.h"
#include "modules/SarvoPro_AudioMan.h"
#include "support/WrittenText.h"

namespace
{
AM_ProcessDescription preferencesMenuProduct(const std::string& plugin)
{
    AM_ProcessDescription d{};
    std::strcpy(d.maker, "ostra");
    std::strcpy(d.productName, "SarvoPro");
    std::snprintf(d.pluginName, sizeof d.pluginName, "%s", plugin.c_str());
    return d;
}

struct PrefsMenuRow
{
    const char* section;
    const char* name;
    const char* value;
    std::vector<const char*> values;
};

// The store of the tests: two sections of the page, one the skin hides, a built-in hidden
// name, and one preference without values.
const std::vector<PrefsMenuRow>& preferencesMenuRows()
{
    static const std::vector<PrefsMenuRow> rows{
        {"AllViews", "DefaultUISize", "100%", {"50%", "100%", "150%", "200%"}},
        {"AllViews", "Graphics Gamma", "neutral", {"brighter", "bright", "neutral", "dark", "darker"}},
        {"AllViews", "KeyControl", "NO", {"NO", "YES"}},
        {"All", "zoom", "off", {"off", "on"}},
        {"All", "Zeta", "on", {"off", "on"}},
        {"All", "Alpha", "weird", {"off", "on"}},
        {"Secret", "Hidden", "off", {"off", "on"}},
        {"All", "Nothing", "x", {}},
        {"AudioPrefs", "Number Of Threads", "2", {"1", "2", "4"}},
    };
    return rows;
}

// The store's plug-in interface, with the engine a test may put behind it.
class PreferencesMenuInterface : public TableInterface
{
public:
    AM_AudioMan* getAudioMan() override { return audio; }
    AM_AudioMan* audio = nullptr;
};

class PreferencesMenuTest : public prefs_test::SupportFolderTest
{
protected:
    void SetUp() override
    {
        SupportFolderTest::SetUp();
        static int serial = 0;
        product = "PrefsMenu Test " + std::to_string(++serial);
        table.product = product;
        engine.finishTable();
        viewMan = std::make_unique<AM_ViewMan>(&engine, nullptr);
        viewMan->setPluginDescription(preferencesMenuProduct(product));
        viewMan->registerControlTypesAndColours();
        AM_PreferencesView* store = viewMan->getSharedPreferenceView();
        ASSERT_NE(store, nullptr);
        for (const PrefsMenuRow& row : preferencesMenuRows())
        {
            viewMan->setPreference(row.section, row.name, row.value, 0, AM_UIPreferences::kEditor, false);
            std::vector<AM_Name32> names;
            for (const char* v : row.values)
                names.emplace_back(v);
            if (!names.empty())
                store->setPreferenceUIInf(row.section, row.name, 0, names.data(),
                                          static_cast<std::int32_t>(names.size()));
        }
        const AM_Rect bounds{0, 0, 300, 200};
        menu = dynamic_cast<AM_View_PreferencesMenu*>(viewMan->createControl("PreferencesMenu", &bounds));
        ASSERT_NE(menu, nullptr);
        viewMan->addControl(menu, 0);
        menu->setEditMode(false);
    }
    void TearDown() override
    {
        viewMan.reset();
        SupportFolderTest::TearDown();
    }
    std::string value(const char* section, const char* name)
    {
        return viewMan->getPreference(section, name, 0).value_or("<none>");
    }
    const AM_View_PreferencesMenu::PreferencesMenuGroup* group(const char* name)
    {
        for (const auto& g : menu->getGroups())
            if (g->name == name) return g.get();
        return nullptr;
    }
    std::vector<std::string> labels(const char* groupName)
    {
        std::vector<std::string> out;
        if (const auto* g = group(groupName))
            for (const auto& item : g->items)
                out.push_back(item.label());
        return out;
    }
    // Shows the page, draws it (which finds the value boxes) and presses the box of that
    // preference; the menu's entries stay open for choose().
    bool pressValueOf(const char* name)
    {
        menu->setVisibleInLayers(true, 0xFFFFFFFFu, false);
        AM_Context context;
        menu->draw(context);
        for (const auto& box : menu->getValueBoxes())
            if (std::strcmp(box.entry->name, name) == 0)
            {
                menu->mouseDown(
                    vec2{menu->getBounds().x + box.rect.x + 2, menu->getBounds().y + box.rect.y + 2}, 0);
                return menu->getCurrentEditPreference() == box.entry;
            }
        return false;
    }
    // Chooses the value's entry (entries are numbered from 1 in the store's order).
    void choose(std::int32_t valueIndex) { viewMan->finishPopupMenu(valueIndex + 1); }
    std::string savedFiles()
    {
        std::string all;
        for (const auto& f : std::filesystem::recursive_directory_iterator(prefs_test::gSupport))
            if (f.is_regular_file()) all += prefs_test::readBytes(f.path());
        return all;
    }

    std::string product;
    FreshPreferenceTable table;
    PreferencesMenuInterface engine;
    std::unique_ptr<AM_ViewMan> viewMan;
    AM_View_PreferencesMenu* menu = nullptr;
};
} // namespace

// "NC_" starts a column and is written back; hidden sections and built-in names stay out;
// items sort by label with upper case first; a section no group lists gets its own group.
TEST_F(PreferencesMenuTest, GroupsNamesAndHiddenEntries)
{
    menu->setProperty("AddToGroup", 0, "AllViews->Editor");
    menu->setProperty("AddToGroup", 0, "All->NC_Mouse");
    menu->setProperty("AddToGroup", 0, "bad line");
    menu->setProperty("AddToGroupIgnoreList", 0, "Secret");
    menu->setProperty("PreferenceDisplayName", 0, "DefaultUISize->Window Size");
    menu->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    // The two groups the skin declares come first, then the section no group lists.
    ASSERT_EQ(menu->getGroups().size(), 3u);
    EXPECT_EQ(menu->getGroups()[0]->name, "Editor");
    EXPECT_EQ(menu->getGroups()[2]->name, "AudioPrefs");
    EXPECT_FALSE(menu->getGroups()[0]->newColumn);
    EXPECT_TRUE(menu->getGroups()[1]->newColumn);
    EXPECT_EQ(labels("Editor"), (std::vector<std::string>{"Graphics Gamma", "Window Size"}));
    EXPECT_EQ(labels("Mouse"), (std::vector<std::string>{"Alpha", "Zeta", "zoom"}));
    EXPECT_EQ(group("Secret"), nullptr);
    EXPECT_NE(
        prefs_test::SupportFolderTest::log().find("preference Nothing for control All will not be shown"),
        std::string::npos);

    const std::string written = writtenText([&](std::FILE* file) { menu->outputProperties(file); });
    EXPECT_NE(written.find("name='AddToGroup' id='0' value='All->NC_Mouse'"), std::string::npos) << written;
    EXPECT_NE(written.find("name='AddToPreferenceIgnoreList' id='0' value='KeyControl'"), std::string::npos);
}

// Without groups each section is a group of its own; "All" value names apply to every
// preference unless one has its own; a value outside the list shows "-select-".
TEST_F(PreferencesMenuTest, DisplayValuesForAllAndForOnePreference)
{
    menu->setProperty("ValueDisplayName", 0, "All:on->On");
    menu->setProperty("ValueDisplayName", 0, "Zeta:on->Enabled");
    menu->setProperty("ValueDisplayName", 0, "nocolon->x");
    menu->setProperty("nameTextAlignment", 0, "7");
    EXPECT_EQ(menu->nameTextAlignment, 2);
    menu->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    ASSERT_NE(group("AllViews"), nullptr);
    ASSERT_NE(group("All"), nullptr);
    EXPECT_EQ(menu->valueText("zoom", "on"), "On");
    EXPECT_EQ(menu->valueText("Zeta", "on"), "Enabled");
    EXPECT_EQ(menu->valueText("zoom", "off"), "off");
    const auto* all = group("All");
    EXPECT_EQ(menu->boxText(*all->items[0].entry), "-select-") << all->items[0].label();
}

TEST_F(PreferencesMenuTest, ChoosingAValueWritesAndSavesIt)
{
    ASSERT_TRUE(pressValueOf("zoom"));
    choose(1);
    EXPECT_EQ(value("All", "zoom"), "on");
    EXPECT_NE(savedFiles().find("All:zoom:on"), std::string::npos) << savedFiles();
}

TEST_F(PreferencesMenuTest, DefaultUISizeRescalesAtOnce)
{
    ASSERT_TRUE(pressValueOf("DefaultUISize"));
    choose(2);
    EXPECT_EQ(value("AllViews", "DefaultUISize"), "150%");
    EXPECT_FLOAT_EQ(viewMan->getUserScale(), 1.5f);
}

namespace
{
// A graphic of the editor that notes the gamma each reload of it sees.
class PrefsMenuGammaGraphic : public AM_Graphic
{
public:
    explicit PrefsMenuGammaGraphic(AM_ViewMan* vm) : AM_Graphic(vm, 0), viewMan(vm) {}
    bool reload(bool withSiblings) override
    {
        gammasSeen.push_back(viewMan->currentGraphicsGamma());
        return AM_Graphic::reload(withSiblings);
    }
    void paint(AM_Context&, const AM_Rect&, float, float, float, const AM_Colour*, const AM_Colour*) override {}
    AM_ViewMan* viewMan;
    std::vector<std::int32_t> gammasSeen;
};
} // namespace

TEST_F(PreferencesMenuTest, GraphicsGammaIsSetAndTheGraphicsReload)
{
    auto* graphic = new PrefsMenuGammaGraphic(viewMan.get());
    viewMan->addGraphic(graphic);
    ASSERT_TRUE(pressValueOf("Graphics Gamma"));
    choose(3);
    EXPECT_EQ(value("AllViews", "Graphics Gamma"), "dark");
    EXPECT_EQ(viewMan->currentGraphicsGamma(), 3);
    // Reloaded once, reading the new gamma; choosing the same value again reloads nothing.
    EXPECT_EQ(graphic->gammasSeen, std::vector<std::int32_t>{3});
    ASSERT_TRUE(pressValueOf("Graphics Gamma"));
    choose(3);
    EXPECT_EQ(graphic->gammasSeen, std::vector<std::int32_t>{3});
}

// A list taller than the page scrolls by wheel steps above one and clamps; a step that
// rounds to one does nothing; a list that fits goes back to the top.
TEST_F(PreferencesMenuTest, TheWheelScrollsByStepsAboveOne)
{
    menu->setLayoutSize(300, 60);
    menu->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    AM_Context context;
    menu->draw(context);
    const float content = menu->contentHeight();
    ASSERT_GT(content, menu->listHeight);
    menu->setProperty("scrollSpeed", 0, "1");
    menu->mouseWheel(0, -1, 0, vec2{5, 5}, false);
    EXPECT_EQ(menu->getScrollOffset(), 0.0f);
    menu->setProperty("scrollSpeed", 0, "10");
    menu->mouseWheel(0, -1, 0, vec2{5, 5}, false);
    EXPECT_EQ(menu->getScrollOffset(), -10.0f);
    for (int i = 0; i < 50; ++i)
        menu->mouseWheel(0, -1, 0, vec2{5, 5}, false);
    EXPECT_EQ(menu->getScrollOffset(), -(content - menu->listHeight));

    menu->setLayoutSize(300, 2000);
    menu->layoutStep();
    menu->mouseWheel(0, -5, 0, vec2{5, 5}, false);
    EXPECT_EQ(menu->getScrollOffset(), 0.0f);
}

// The scrollbar's track pages: above the handle up, below it down.
TEST_F(PreferencesMenuTest, PressesOnTheScrollbarPage)
{
    menu->setLayoutSize(300, 60);
    menu->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    AM_Context context;
    menu->draw(context);
    const float barX =
        menu->getBounds().x + menu->headerWidth + 2.0f * static_cast<float>(menu->padding) + 2.0f;
    EXPECT_FALSE(menu->mouseDown(vec2{barX, menu->getBounds().y + 58.0f}, 0));
    EXPECT_LT(menu->getScrollOffset(), 0.0f);
    EXPECT_FALSE(menu->mouseDown(vec2{barX, menu->getBounds().y + 1.0f}, 0));
    EXPECT_EQ(menu->getScrollOffset(), 0.0f);
    EXPECT_TRUE(menu->mouseDown(vec2{barX, menu->getBounds().y + 30.0f}, 0)) << "a press on the track drags";
}

// With three columns a group marked "NC_" starts at the top of the next column; the page
// is as wide as its columns, and never below 100.
TEST_F(PreferencesMenuTest, TheGridStartsANewColumnAndSizesThePage)
{
    menu->setProperty("AddToGroup", 0, "AllViews->Editor");
    menu->setProperty("AddToGroup", 0, "All->NC_Mouse");
    menu->setProperty("gridColumnCount", 0, "3");
    menu->setProperty("headerWidth", 0, "150");
    menu->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    menu->computeGridCells();
    EXPECT_EQ(menu->getBounds().width, 2 * 10.0f + 3 * 150.0f + 0.0f + 15.0f + 2.0f);
    const AM_View_PreferencesMenu::GridCell* mouse = nullptr;
    for (const auto& cell : menu->getGridCells())
        if (!cell.item && cell.group->name == "Mouse") mouse = &cell;
    ASSERT_NE(mouse, nullptr);
    EXPECT_EQ(mouse->column, 1);
    EXPECT_EQ(mouse->y, AM_View_PreferencesMenu::gapYRow);
    EXPECT_EQ(mouse->x, 160.0f + 1.0f);

    menu->setProperty("gridColumnCount", 0, "0");
    menu->setProperty("headerWidth", 0, "10");
    EXPECT_EQ(menu->getBounds().width, 100.0f);
}

// Showing the page hides a visible "PresetBrowserOVL" and hiding it shows it again; an
// overlay that was hidden already stays hidden.
TEST_F(PreferencesMenuTest, ShowingThePageHidesTheOpenBrowserOverlays)
{
    auto* browser = new AM_ViewControl(viewMan.get(), {0, 0, 10, 10});
    browser->setName("PresetBrowserOVL");
    auto* tags = new AM_ViewControl(viewMan.get(), {0, 0, 10, 10});
    tags->setName("TagPane");
    viewMan->addControl(browser, 0);
    viewMan->addControl(tags, 0);
    browser->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    tags->setVisibleInLayers(false, 0xFFFFFFFFu, false);
    menu->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    EXPECT_FALSE(browser->isVisible(false));
    EXPECT_TRUE(menu->getOverlaysHidden()[0]);
    menu->setVisibleInLayers(false, 0xFFFFFFFFu, false);
    EXPECT_TRUE(browser->isVisible(false));
    EXPECT_FALSE(tags->isVisible(false));
    EXPECT_FALSE(menu->getOverlaysHidden()[0]);
}

// "Number Of Threads" is the engine's to choose unless the host lends it a thread pool.
TEST_F(PreferencesMenuTest, AHostThreadPoolHidesTheNumberOfThreads)
{
    const auto listed = [this]
    {
        menu->setVisibleInLayers(true, 0xFFFFFFFFu, false);
        const auto* audio = group("AudioPrefs");
        return audio && !audio->items.empty() && audio->items[0].label() == "Number Of Threads";
    };
    SarvoPro_AudioMan audio(AM_PluginDefinitions::kSarvoProId);
    engine.audio = &audio;
    EXPECT_TRUE(listed());
    audio.threadPoolRequest = [](std::uint32_t) { return true; };
    EXPECT_FALSE(listed());
    engine.audio = nullptr;
}
