#include "AM_View/AM_View_Palette.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "AM_View/AM_ViewMan.h"

namespace
{
// A client with three two-state cells (identifiers 11, 12, 13) in one group, each one
// cell wide by its own account.
struct ThreeCells : iPaletteClient
{
    ThreeCells()
    {
        for (const std::int32_t id : {11, 12, 13})
        {
            PaletteItem& item = items.emplace_back();
            item.id = id;
            item.shown = item.enabled = true;
            item.kind = PaletteItem::kTwoState;
            item.spanX = 1;
            item.spanY = 1;
        }
        groupNames = {"Cells"};
    }
    void updateItems() override {}
    void itemChanged(std::int32_t, std::int32_t) override {}
    const PaletteItem& item(std::int32_t id)
    {
        for (const PaletteItem& i : items)
            if (i.id == id) return i;
        return items.front();
    }
};

// A palette of six columns (20 + 2 pixels each) at (0, 0) with the client connected.
struct Rig
{
    AM_ViewMan vm;
    AM_View_Palette* palette = nullptr;
    ThreeCells client;
    Rig()
    {
        palette = new AM_View_Palette(&vm, AM_Rect{0.0f, 0.0f, 134.0f, 200.0f});
        palette->setEditMode(false);
        palette->setName("Cells Palette");
        vm.addControl(palette, 0);
        palette->connectClient(&client, true);
    }
    ~Rig() { palette->connectClient(&client, false); }
    std::string written()
    {
        std::FILE* file = std::tmpfile();
        if (!file) return {};
        palette->outputProperties(file);
        std::rewind(file);
        std::string text;
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            text.append(buffer, n);
        std::fclose(file);
        return text;
    }
};
} // namespace

// Each skin key of a cell override sets its field by the index of the value's name; the
// cell takes it at the next set-up, and a name outside the list changes nothing.
TEST(PaletteOverrides, SkinKeysSetTheCellsLayoutAtTheNextSetUp)
{
    struct Case
    {
        const char* key;
        const char* value;
        std::int32_t spanX, spanY, labelPosition, valueAlign;
    };
    const Case cases[] = {
        {"column", "Three", 3, 1, 0, 0},   {"column", "Default", 0, 1, 0, 0}, {"column", "Eight", 8, 1, 0, 0},
        {"row", "Two", 0, 2, 0, 0},        {"showLabel", "Bottom", 0, 0, 3, 0}, {"showLabel", "Top", 0, 0, 1, 0},
        {"valueAlign", "Center", 0, 0, 0, 2}, {"valueAlign", "Right", 0, 0, 0, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.key) + " " + c.value);
        Rig rig;
        rig.palette->setProperty(c.key, 12, c.value);
        EXPECT_EQ(rig.client.item(12).spanX, 1) << "not before the next set-up";
        rig.palette->setupItems();
        const PaletteItem& cell = rig.client.item(12);
        // An override replaces all four of the cell's fields, so a column override leaves
        // the row span to the palette's default (0), and so on.
        if (std::string(c.key) == "column" || std::string(c.key) == "row")
        {
            EXPECT_EQ(cell.spanX, c.spanX);
            EXPECT_EQ(cell.spanY, std::string(c.key) == "row" ? c.spanY : 0);
        }
        EXPECT_EQ(cell.labelPosition, c.labelPosition);
        EXPECT_EQ(cell.valueAlign, c.valueAlign);
        EXPECT_EQ(rig.client.item(11).spanX, 1) << "other cells keep their own";
        ASSERT_NE(rig.palette->findOverride(12, false), nullptr);
    }
    Rig rig;
    rig.palette->setProperty("column", 12, "Nine");
    rig.palette->setProperty("valueAlign", 12, "center");
    rig.palette->setupItems();
    EXPECT_EQ(rig.palette->findOverride(12, false), nullptr) << "no record for names outside the lists";
    EXPECT_EQ(rig.client.item(12).spanX, 1);
}

// A column override widens the cell in the layout, and one wider than the palette takes
// all its columns.
TEST(PaletteOverrides, AColumnOverrideWidensTheCellUpToThePalette)
{
    Rig rig;
    rig.palette->setProperty("column", 11, "Three");
    rig.palette->setupItems();
    EXPECT_FLOAT_EQ(rig.client.item(11).rect.width, 3 * 22.0f - 2.0f);
    EXPECT_FLOAT_EQ(rig.client.item(12).rect.x, 3 * 22.0f) << "the next cell moves past it";
    rig.palette->setProperty("column", 11, "Eight");
    rig.palette->setupItems();
    EXPECT_FLOAT_EQ(rig.client.item(11).rect.width, 6 * 22.0f - 2.0f);
}

// The palette writes every override field that is not 0, per cell in display order, as
// column, row, showLabel and valueAlign, and a palette that reads those lines lays its
// cells out the same.
TEST(PaletteOverrides, WrittenLinesReadBackIntoTheSameLayout)
{
    Rig rig;
    rig.palette->setProperty("valueAlign", 13, "Left");
    rig.palette->setProperty("column", 13, "Two");
    rig.palette->setProperty("row", 11, "Three");
    rig.palette->setProperty("showLabel", 11, "Middle");
    rig.palette->findOverride(12, true); // all 0: nothing to write
    rig.palette->setupItems();
    const std::string text = rig.written();
    const std::string expected = "\nPROPERTY control='Cells Palette' name='row' id='11' value='Three'"
                                 "\nPROPERTY control='Cells Palette' name='showLabel' id='11' value='Middle'"
                                 "\nPROPERTY control='Cells Palette' name='column' id='13' value='Two'"
                                 "\nPROPERTY control='Cells Palette' name='valueAlign' id='13' value='Left'";
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    EXPECT_EQ(text.find("id='12'"), std::string::npos) << text;

    Rig again;
    for (const auto& [key, id, value] : {std::tuple<const char*, int, const char*>{"row", 11, "Three"},
                                        {"showLabel", 11, "Middle"},
                                        {"column", 13, "Two"},
                                        {"valueAlign", 13, "Left"}})
        again.palette->setProperty(key, id, value);
    again.palette->setupItems();
    for (const std::int32_t id : {11, 12, 13})
    {
        SCOPED_TRACE(id);
        const PaletteItem& a = rig.client.item(id);
        const PaletteItem& b = again.client.item(id);
        EXPECT_FLOAT_EQ(a.rect.x, b.rect.x);
        EXPECT_FLOAT_EQ(a.rect.y, b.rect.y);
        EXPECT_FLOAT_EQ(a.rect.width, b.rect.width);
        EXPECT_FLOAT_EQ(a.rect.height, b.rect.height);
        EXPECT_EQ(a.labelPosition, b.labelPosition);
        EXPECT_EQ(a.valueAlign, b.valueAlign);
    }
}
