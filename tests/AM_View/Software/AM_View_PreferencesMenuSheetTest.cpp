// The preferences page drawn in Vera: one scrolling column with its scrollbar, and a grid
// of three columns whose second group starts a column ("NC_"), each against its golden.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AM_View/Software/AM_AGG_Context.h"
#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/viewman/AM_UIPreferences.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/tables/AM_View_PreferencesMenu.h"
#include "ObjectLibrary/AM_PreferencesView.h"
#include "support/GoldenPng.h"

namespace
{
const char* const kPrefsSheetVeraFolder = "/usr/share/fonts/truetype/ttf-bitstream-vera";

// One layout of the page: the golden it must match, the gridColumnCount it asks for and the size
// the menu is created with.
struct PrefsSheetCase
{
    const char* golden;
    std::int32_t columns;
    float width;
    float height;
};

// Holds no state; it only gives TEST_P a fixture type that carries the case.
class PrefsSheet : public ::testing::TestWithParam<PrefsSheetCase>
{
};
} // namespace

TEST_P(PrefsSheet, ThePageMatchesItsGolden)
{
    // The skip returns before the preference table is created, so there is nothing to clean up on
    // that path.
    if (!std::filesystem::exists(std::string(kPrefsSheetVeraFolder) + "/Vera.ttf"))
        GTEST_SKIP() << "ttf-bitstream-vera is not installed";
    AM_AGG_Context::setSharedFontFolder(kPrefsSheetVeraFolder);
    AM_PreferencesView* table = AM_PreferencesView::instance("PrefsSheet Test");
    ASSERT_NE(table, nullptr);
    {
        // The inner block ends the lives of the menu and the view manager before the table they
        // work on is destroyed below. Within it, the view manager is declared first and so goes
        // last, after the menu.
        AM_ViewMan vm;
        vm.setFontsFolderPath(kPrefsSheetVeraFolder);
        vm.setPreferenceTable(table, nullptr);
        vm.registerControlTypesAndColours();
        // The rows span three sections, but only AllViews and All are added to groups further
        // down. The value "x" is not among the choices listed for its row, whereas the other
        // values each appear in their own list.
        const struct
        {
            const char* section;
            const char* name;
            const char* value;
            std::vector<AM_Name32> values;
        } rows[] = {{"AllViews", "DefaultUISize", "100%", {AM_Name32("100%"), AM_Name32("150%")}},
                    {"AllViews", "Graphics Gamma", "neutral", {AM_Name32("bright"), AM_Name32("neutral")}},
                    {"All", "Natural Scrolling", "on", {AM_Name32("off"), AM_Name32("on")}},
                    {"All", "Mouse Wheel Mode", "x", {AM_Name32("auto detect")}},
                    {"AudioPrefs", "SmoothMidiCtrls", "LIGHT", {AM_Name32("OFF"), AM_Name32("LIGHT")}}};
        for (const auto& row : rows)
        {
            // The value goes in through the view manager and the list of choices straight into the
            // table, so both calls must use the same section and name to describe one preference.
            vm.setPreference(row.section, row.name, row.value, 0, AM_UIPreferences::kEditor, false);
            table->setPreferenceUIInf(row.section, row.name, 0, row.values.data(),
                                      static_cast<std::int32_t>(row.values.size()));
        }
        const PrefsSheetCase& c = GetParam();
        const AM_Rect bounds{0, 0, c.width, c.height};
        std::unique_ptr<AM_ViewControl> made(vm.createControl("PreferencesMenu", &bounds));
        // The smart pointer keeps ownership; the cast only gives typed access, and is null both
        // when nothing was created and when the control is of another type.
        auto* menu = dynamic_cast<AM_View_PreferencesMenu*>(made.get());
        ASSERT_NE(menu, nullptr);
        menu->setEditMode(false);
        menu->setProperty("font", 0, "Vera");
        menu->setFontSize(10.0f);
        menu->setProperty("headerWidth", 0, "220");
        menu->setProperty("propertyNameWidth", 0, "100");
        menu->setProperty("valueWidth", 0, "80");
        menu->setProperty("AddToGroup", 0, "AllViews->Editor");
        menu->setProperty("AddToGroup", 0, "All->NC_Mouse");
        // Applies to the value "on" in section All, which the Natural Scrolling row holds, so the
        // golden covers a replaced display text as well.
        menu->setProperty("ValueDisplayName", 0, "All:on->On");
        menu->setProperty("gridColumnCount", 0, std::to_string(c.columns).c_str());
        AM_Colour pane(&vm, "pane", 0x262d37ffu);
        AM_Colour header(&vm, "header", 0x3e4c5fffu);
        AM_Colour text(&vm, "text", 0xd8dde4ffu);
        AM_Colour accent(&vm, "accent", 0xf0a040ffu);
        menu->setColourByName(&pane, "BackgroundScrollPane");
        menu->setColourByName(&header, "HeaderColour");
        menu->setColourByName(&text, "HeaderTextColour");
        menu->setColourByName(&text, "PropertyNameColour");
        menu->setColourByName(&accent, "Text");
        menu->setVisibleInLayers(true, 0xFFFFFFFFu, false);
        // The width is read back from the menu once its properties are set, not taken from the
        // case, so the picture follows the menu if its bounds have changed. The height stays that
        // of the case.
        const auto w = static_cast<std::int32_t>(menu->getBounds().width);
        const auto h = static_cast<std::int32_t>(c.height);
        AM_AGG_Context context(w, h);
        context.setScale(1.0f, w, h);
        context.beginDraw();
        // An opaque fill under the menu gives every pixel it leaves unpainted a known colour in
        // the golden.
        context.setColourRGBAf(0.1f, 0.12f, 0.15f, 1.0f);
        context.fillRect({0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)});
        menu->draw(context);
        EXPECT_TRUE(GoldenPng::matches(c.golden, GoldenPng::fromBuffer(context.getPixels(), w, h, w), 8));
    }
    AM_PreferencesView::destroy(table);
}

// GoogleTest numbers the cases by position, so the column page runs as .../0 and the grid as
// .../1; inserting a case ahead of them shifts those names.
INSTANTIATE_TEST_SUITE_P(Layouts, PrefsSheet,
                         ::testing::Values(PrefsSheetCase{"preferences_page_column", 0, 260, 150},
                                           PrefsSheetCase{"preferences_page_grid3", 3, 700, 120}));
