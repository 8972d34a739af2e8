#include "AM_View/editor/AM_View_Palette.h"
#include "AM_View/control/AM_Modifiers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/control/AM_InfoLine.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "support/GoldenPng.h"
#include "support/GoldenScales.h"
#include "support/LogCapture.h"
#include "support/OpenMenu.h"
#include "support/WrittenText.h"
#include "tests/AM_View/PlaceControl.h"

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
    void setEnabled(std::size_t index, bool on) { items[index].enabled = on; }
};

// A palette of six columns (20 + 2 pixels each) at (0, 0) with the client connected.
// A palette connected to its client for the rig's life.
template <class Client>
struct PaletteRig
{
    AM_ViewMan vm;
    AM_View_Palette* palette = nullptr;
    Client client;
    PaletteRig()
    {
        palette = new AM_View_Palette(&vm, AM_Rect{0.0f, 0.0f, 134.0f, 200.0f});
        palette->setEditMode(false);
        palette->setName("Cells Palette");
        vm.addControl(palette, 0);
        palette->connectClient(&client, true);
    }
    ~PaletteRig() { palette->connectClient(&client, false); }
    PaletteRig(const PaletteRig&) = delete;
    PaletteRig& operator=(const PaletteRig&) = delete;
    std::string written() { return writtenText([this](std::FILE* f) { palette->outputProperties(f); }); }
    vec2 inside(std::int32_t id) { return vec2{client.item(id).rect.x + 2.0f, client.item(id).rect.y + 2.0f}; }
    // The open menu's entries: text and whether it is checked; separators as "-".
    std::vector<std::pair<std::string, bool>> menu() const
    {
        std::vector<std::pair<std::string, bool>> out;
        for (std::int32_t i = 1; i <= vm.getMenuItemCount(); ++i)
            if (const AM_MenuEntry* e = vm.getMenuEntry(i))
                out.emplace_back(e->text ? e->text : "-", (e->flags & AM_Menu::Action::kChecked) != 0);
        return out;
    }
    bool choose(const std::string& text) { return OpenMenu::choose(vm, text); }
};
using Rig = PaletteRig<ThreeCells>;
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

// --- satellites ------------------------------------------------------------------------------

namespace
{
// A client with two groups: "Tools" holds cells 1 and 2, "Modes" cells 3 and 4.
struct TwoGroups : iPaletteClient
{
    TwoGroups()
    {
        const std::pair<std::int32_t, std::int32_t> cells[] = {{1, 0}, {2, 0}, {3, 1}, {4, 1}};
        for (const auto& [id, group] : cells)
        {
            PaletteItem& item = items.emplace_back();
            item.id = id;
            item.group = group;
            item.label.assign("cell " + std::to_string(id));
            item.shown = item.enabled = true;
            item.kind = PaletteItem::kTwoState;
        }
        groupNames = {"Tools", "Modes"};
    }
    void updateItems() override { ++updates; }
    void itemChanged(std::int32_t id, std::int32_t value) override
    {
        changes.emplace_back(id, value);
        for (PaletteItem& item : items)
            if (item.id == id) item.marked = value != 0;
    }
    PaletteItem& item(std::int32_t id)
    {
        for (PaletteItem& i : items)
            if (i.id == id) return i;
        return items.front();
    }
    int updates = 0;
    std::vector<std::pair<std::int32_t, std::int32_t>> changes;
};

struct SatelliteRig
{
    AM_ViewMan vm;
    AM_View_Palette* source = nullptr;
    AM_View_Palette* target = nullptr;
    TwoGroups client;
    SatelliteRig()
    {
        // The first control is the root; the two palettes follow it, so either may leave.
        vm.addControl(new AM_View_Palette(&vm, AM_Rect{0.0f, 0.0f, 1.0f, 1.0f}), 0);
        source = new AM_View_Palette(&vm, AM_Rect{0.0f, 0.0f, 134.0f, 200.0f});
        target = new AM_View_Palette(&vm, AM_Rect{200.0f, 0.0f, 134.0f, 200.0f});
        for (AM_View_Palette* p : {source, target})
        {
            p->setEditMode(false);
            vm.addControl(p, 0);
        }
        source->setName("Source");
        target->setName("Elsewhere");
        source->connectClient(&client, true);
    }
    ~SatelliteRig()
    {
        if (source) source->connectClient(&client, false);
    }
    // The target's cells that are not headers.
    std::vector<PaletteItem*> shownCells() const
    {
        std::vector<PaletteItem*> cells;
        for (PaletteItem* item : target->getDisplayOrder())
            if (item->kind != PaletteItem::kHeader) cells.push_back(item);
        return cells;
    }
};
} // namespace

// The other palette shows copies of the group's cells under the group's title, in its
// group 0; their state follows the source's cells, and a click on a copy reaches the
// source's client.
TEST(PaletteSatellites, TheOtherPaletteShowsTheGroupAndPassesClicksBack)
{
    SatelliteRig rig;
    ASSERT_TRUE(rig.source->addSatellite(1, rig.target));
    PaletteSatellite* satellite = rig.source->findSatellite(1);
    ASSERT_NE(satellite, nullptr);
    EXPECT_EQ(rig.target->getClient(0), satellite);
    ASSERT_FALSE(rig.target->getDisplayOrder().empty());
    const PaletteItem* header = rig.target->getDisplayOrder().front();
    EXPECT_EQ(header->kind, PaletteItem::kHeader);
    EXPECT_STREQ(header->label.c_str(), "Modes");
    const std::vector<PaletteItem*> cells = rig.shownCells();
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0]->id, 3);
    EXPECT_EQ(cells[1]->id, 4);
    EXPECT_STREQ(cells[1]->label.c_str(), "cell 4");
    for (const PaletteItem* c : cells)
    {
        EXPECT_EQ(c->group, 0);
        EXPECT_TRUE(c->shown);
        EXPECT_GE(c->rect.x, 200.0f) << "laid out in the other palette";
    }

    // The source's cell changes; the copy follows at the next set-up.
    rig.client.item(4).enabled = false;
    rig.client.item(3).marked = true;
    const int updates = rig.client.updates;
    rig.target->setupItems();
    EXPECT_GT(rig.client.updates, updates) << "the source's client was refreshed first";
    EXPECT_FALSE(cells[1]->enabled);
    EXPECT_TRUE(cells[0]->marked);

    // A click on the copy switches the source's cell.
    rig.target->mouseDown(vec2{cells[0]->rect.x + 2.0f, cells[0]->rect.y + 2.0f}, 0);
    ASSERT_EQ(rig.client.changes.size(), 1u);
    EXPECT_EQ(rig.client.changes[0], (std::pair<std::int32_t, std::int32_t>{3, 0}));
    EXPECT_FALSE(cells[0]->marked) << "the copy shows the source's new state";
}

// A group shows in one other palette at most; a palette never takes its own group.
TEST(PaletteSatellites, ASecondSatelliteOfAGroupIsRefused)
{
    SatelliteRig rig;
    auto* third = new AM_View_Palette(&rig.vm, AM_Rect{400.0f, 0.0f, 134.0f, 200.0f});
    rig.vm.addControl(third, 0);
    ASSERT_TRUE(rig.source->addSatellite(0, rig.target));
    PaletteSatellite* first = rig.source->findSatellite(0);
    {
        TestLogCapture log;
        EXPECT_FALSE(rig.source->addSatellite(0, third));
        EXPECT_EQ(log.countContaining("Group already satellited"), 1);
    }
    EXPECT_EQ(rig.source->findSatellite(0), first);
    EXPECT_EQ(third->getClient(0), nullptr);
    EXPECT_FALSE(rig.source->addSatellite(1, rig.source));
}

// The "satellite" line names the palette that shows the group; it is written back, the
// satellite is no client line of that palette, and a name of no palette is logged.
TEST(PaletteSatellites, SkinLinesReadAndWriteTheSatellite)
{
    SatelliteRig rig;
    rig.source->setProperty("satellite", 1, "Elsewhere");
    ASSERT_NE(rig.source->findSatellite(1), nullptr);
    EXPECT_EQ(rig.target->getClient(0), rig.source->findSatellite(1));

    const auto written = [](AM_View_Palette& p)
    { return writtenText([&p](std::FILE* f) { p.outputProperties(f); }); };
    EXPECT_NE(written(*rig.source).find("\nPROPERTY control='Source' name='satellite' id='1' value='Elsewhere'"),
              std::string::npos);
    EXPECT_EQ(written(*rig.target).find("name='client'"), std::string::npos);

    TestLogCapture log;
    rig.source->setProperty("satellite", 0, "Nowhere");
    EXPECT_EQ(rig.source->findSatellite(0), nullptr);
    EXPECT_EQ(log.countContaining("NULL -> AM_View_Palette* satellite"), 1);
}

// Either palette may go first: the other one keeps working and nothing reaches the one
// that went.
TEST(PaletteSatellites, EitherPaletteMayBeDeletedFirst)
{
    for (const bool targetFirst : {true, false})
    {
        SCOPED_TRACE(targetFirst ? "target first" : "source first");
        SatelliteRig rig;
        ASSERT_TRUE(rig.source->addSatellite(0, rig.target));
        if (targetFirst)
        {
            rig.target->unlink();
            delete rig.target;
            rig.target = nullptr;
            rig.source->setupItems();
            EXPECT_EQ(writtenText([&rig](std::FILE* f) { rig.source->outputProperties(f); }).find("name='satellite'"),
                      std::string::npos)
                << "no line for the palette that went";
        }
        else
        {
            rig.source->connectClient(&rig.client, false);
            rig.source->unlink();
            delete rig.source;
            rig.source = nullptr;
            EXPECT_EQ(rig.target->getClient(0), nullptr) << "the satellite left with its source";
            EXPECT_TRUE(rig.target->getDisplayOrder().empty());
            rig.target->setupItems();
        }
    }
}

// --- families --------------------------------------------------------------------------------

// A family takes one cell: its current member's, or its first member's when none is
// current. The other members share that place, are neither drawn nor hit, and the cells
// after the family move up to the next place.
TEST(PaletteFamilies, AFamilyTakesTheCellOfItsCurrentMember)
{
    struct Case
    {
        const char* label;
        const char* flags;     // per cell: s family start, m member, p plain
        std::int32_t current;  // index of the cell flagged current, -1 none
        std::int32_t cell;     // the index that takes the first family's cell
        std::int32_t shownCells;
    };
    const Case cases[] = {
        {"third member current", "smmp", 2, 2, 2},
        {"none current: the first", "smmp", -1, 0, 2},
        {"start current", "smp", 0, 0, 2},
        {"two families: the second current at its second", "smsmp", 3, 0, 3},
        {"a member without a start is a plain cell", "mpp", -1, 0, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        struct Family : iPaletteClient
        {
            void updateItems() override {}
            void itemChanged(std::int32_t, std::int32_t) override {}
            std::vector<PaletteItem>& cells() { return items; }
            void title() { groupNames = {"Family"}; }
        } client;
        client.title();
        const std::string flags = c.flags;
        for (std::size_t i = 0; i < flags.size(); ++i)
        {
            PaletteItem& item = client.cells().emplace_back();
            item.id = static_cast<std::int32_t>(i + 1);
            item.shown = item.enabled = true;
            item.kind = PaletteItem::kTwoState;
            item.familyStart = flags[i] == 's';
            item.familyMember = flags[i] == 'm';
            item.currentMember = static_cast<std::int32_t>(i) == c.current;
        }
        AM_ViewMan vm;
        auto* palette = new AM_View_Palette(&vm, AM_Rect{0.0f, 0.0f, 134.0f, 200.0f});
        palette->setEditMode(false);
        vm.addControl(palette, 0);
        palette->connectClient(&client, true);

        const std::vector<PaletteItem>& cells = client.cells();
        std::int32_t taking = 0;
        for (const PaletteItem& item : cells)
            taking += item.takesCell ? 1 : 0;
        EXPECT_EQ(taking, c.shownCells);
        const PaletteItem& cell = cells[static_cast<std::size_t>(c.cell)];
        EXPECT_TRUE(cell.takesCell);
        EXPECT_FLOAT_EQ(cell.rect.x, 0.0f) << "the family's cell is the group's first";
        if (flags[0] == 's')
            for (std::size_t i = 0; i < flags.size() && (i == 0 || flags[i] == 'm'); ++i)
            {
                SCOPED_TRACE(i);
                EXPECT_EQ(cells[i].takesCell, static_cast<std::int32_t>(i) == c.cell);
                EXPECT_FLOAT_EQ(cells[i].rect.x, cell.rect.x) << "members share the family's place";
                EXPECT_FLOAT_EQ(cells[i].rect.y, cell.rect.y);
            }
        const vec2 inside{cell.rect.x + 2.0f, cell.rect.y + 2.0f};
        EXPECT_EQ(palette->itemAt(inside), &cell) << "the family answers with its cell";
        // The plain cell at the end follows the cells before it without gaps.
        EXPECT_FLOAT_EQ(cells.back().rect.x, 22.0f * static_cast<float>(c.shownCells - 1));
        if (c.current == 3)
        {
            EXPECT_FALSE(cells[2].takesCell) << "the second family's first gives way to its current";
            EXPECT_FLOAT_EQ(cells[2].rect.x, 22.0f);
            EXPECT_FLOAT_EQ(cells[3].rect.x, 22.0f);
        }
        palette->connectClient(&client, false);
    }
}

// --- choice, number and family cells ---------------------------------------------------------

namespace
{
// Cell 1 a choice of three names, cell 2 a number 0..5 at 4, then a family of cells 3..6
// whose cell 5 is a separator and cell 6 is not available.
struct ValueCells : iPaletteClient
{
    ValueCells()
    {
        const auto add = [this](std::int32_t id, std::int32_t kind)
        {
            PaletteItem& item = items.emplace_back();
            item.id = id;
            item.kind = kind;
            item.shown = item.enabled = true;
            return &item;
        };
        PaletteItem* choice = add(1, PaletteItem::kChoice);
        for (const char* name : {"Saw", "Square", "Sine"})
            choice->valueNames.emplace_back().assign(name);
        choice->maximum = 9; // more than there are names
        choice->value = 1;
        PaletteItem* number = add(2, PaletteItem::kNumber);
        number->maximum = 5;
        number->value = 4;
        for (std::int32_t id = 3; id <= 6; ++id)
        {
            PaletteItem* member = add(id, id == 5 ? PaletteItem::kSeparator : PaletteItem::kTwoState);
            member->label.assign("member " + std::to_string(id));
            member->familyStart = id == 3;
            member->familyMember = id != 3;
            member->enabled = id != 6;
        }
        groupNames = {"Values"};
    }
    void updateItems() override {}
    void itemChanged(std::int32_t id, std::int32_t value) override { changes.emplace_back(id, value); }
    PaletteItem& item(std::int32_t id)
    {
        for (PaletteItem& i : items)
            if (i.id == id) return i;
        return items.front();
    }
    std::vector<std::pair<std::int32_t, std::int32_t>> changes;
};

using ValueRig = PaletteRig<ValueCells>;
} // namespace

// A press on a choice cell offers its names with the current one checked; the chosen
// name's index becomes the value and goes to the client. The wheel steps it within the
// names.
TEST(PaletteValueCells, AChoiceCellOffersItsNamesAndTheWheelStepsThem)
{
    ValueRig rig;
    EXPECT_TRUE(rig.palette->mouseDown(rig.inside(1), 0));
    const std::vector<std::pair<std::string, bool>> expected = {{"Saw", false}, {"Square", true}, {"Sine", false}};
    EXPECT_EQ(rig.menu(), expected);
    ASSERT_TRUE(rig.choose("Sine"));
    EXPECT_EQ(rig.client.item(1).value, 2);
    ASSERT_EQ(rig.client.changes.size(), 1u);
    EXPECT_EQ(rig.client.changes[0], (std::pair<std::int32_t, std::int32_t>{1, 2}));

    rig.palette->mouseWheel(0, 1, 0, rig.inside(1), false);
    EXPECT_EQ(rig.client.item(1).value, 2) << "no name past the last";
    EXPECT_EQ(rig.client.changes.size(), 1u) << "an unchanged value is not sent";
    rig.palette->mouseWheel(0, -5, 0, rig.inside(1), false);
    EXPECT_EQ(rig.client.item(1).value, 0);
    EXPECT_EQ(rig.client.changes.back(), (std::pair<std::int32_t, std::int32_t>{1, 0}));
}

// Dragging a number cell 25 pixels upwards raises it by 2 (one per 10 pixels); at its
// maximum it stays and the client is not called again.
TEST(PaletteValueCells, ANumberCellStepsOncePerTenPixelsUpToItsMaximum)
{
    ValueRig rig;
    rig.client.item(2).value = 1;
    const vec2 at = rig.inside(2);
    EXPECT_TRUE(rig.palette->mouseDown(at, 0));
    rig.palette->mouseDrag(vec2{at.x, at.y - 25.0f});
    EXPECT_EQ(rig.client.item(2).value, 3);
    rig.palette->mouseDrag(vec2{at.x, at.y - 29.0f});
    EXPECT_EQ(rig.client.item(2).value, 3) << "the remaining 5 pixels count on";
    rig.palette->mouseDrag(vec2{at.x, at.y - 80.0f});
    EXPECT_EQ(rig.client.item(2).value, 5);
    const std::size_t calls = rig.client.changes.size();
    rig.palette->mouseDrag(vec2{at.x, at.y - 120.0f});
    EXPECT_EQ(rig.client.item(2).value, 5);
    EXPECT_EQ(rig.client.changes.size(), calls);
    rig.palette->mouseUp(vec2{at.x, at.y - 120.0f});
    rig.palette->mouseDrag(vec2{at.x, at.y + 100.0f});
    EXPECT_EQ(rig.client.item(2).value, 5) << "nothing after the button went up";
}

// The context button on a family cell offers its available members, a separator for a
// separator member; the chosen member becomes current, takes the family's cell and the
// client hears its identifier with 1.
TEST(PaletteValueCells, TheFamilyMenuMakesTheChosenMemberCurrent)
{
    ValueRig rig;
    const vec2 at = rig.inside(3);
    EXPECT_TRUE(rig.palette->mouseDown(at, AM_Modifier::Secondary));
    const std::vector<std::pair<std::string, bool>> expected = {{"member 3", false}, {"member 4", false}, {"-", false}};
    const std::vector<std::pair<std::string, bool>> shown = rig.menu();
    ASSERT_EQ(shown.size(), expected.size());
    EXPECT_EQ(shown[0], expected[0]);
    EXPECT_EQ(shown[1], expected[1]);
    EXPECT_TRUE(rig.client.changes.empty()) << "the press itself switched nothing";
    ASSERT_TRUE(rig.choose("member 4"));
    EXPECT_TRUE(rig.client.item(4).currentMember);
    EXPECT_FALSE(rig.client.item(3).currentMember);
    EXPECT_TRUE(rig.client.item(4).takesCell);
    EXPECT_FALSE(rig.client.item(3).takesCell);
    EXPECT_EQ(rig.palette->itemAt(at), &rig.client.item(4));
    ASSERT_EQ(rig.client.changes.size(), 1u);
    EXPECT_EQ(rig.client.changes[0], (std::pair<std::int32_t, std::int32_t>{4, 1}));
    // A primary press away from the arrow corner switches the current member as usual.
    rig.palette->mouseDown(at, 0);
    ASSERT_EQ(rig.client.changes.size(), 2u);
    EXPECT_EQ(rig.client.changes[1], (std::pair<std::int32_t, std::int32_t>{4, 1}));
}

// --- drawing ---------------------------------------------------------------------------------

// A marked cell, a family whose second member is current (drawn once, with its arrow
// corner), and a cell two columns wide by its skin override, under the group's heading.
TEST(PaletteDrawing, CellsFamiliesAndOverridesGolden)
{
    struct Cells : iPaletteClient
    {
        Cells()
        {
            for (std::int32_t id = 1; id <= 4; ++id)
            {
                PaletteItem& item = items.emplace_back();
                item.id = id;
                item.kind = PaletteItem::kTwoState;
                item.shown = item.enabled = true;
            }
            items[0].marked = true;
            items[1].familyStart = true;
            items[2].familyMember = true;
            items[2].currentMember = true;
            items[2].marked = true;
            groupNames = {"Cells"};
        }
        void updateItems() override {}
        void itemChanged(std::int32_t, std::int32_t) override {}
    } client;
    AM_ViewMan vm;
    auto* palette = new AM_View_Palette(&vm, AM_Rect{0.0f, 0.0f, 134.0f, 60.0f});
    palette->setEditMode(false);
    vm.addControl(palette, 0);
    const std::pair<std::int32_t, std::uint32_t> colours[] = {
        {0, 0x202428FFu}, {2, 0x30486CFFu}, {3, 0x5A5E66FFu}, {4, 0xE09030FFu}};
    for (const auto& [slot, rgba] : colours)
    {
        auto* c = new AM_Colour(&vm, ("palette test " + std::to_string(slot)).c_str(), rgba);
        vm.addColour(c);
        palette->setColour(c, slot);
    }
    palette->setColour(nullptr, 1);
    palette->setProperty("column", 4, "Two");
    palette->connectClient(&client, true);

    AM_Context context;
    context.resize(134, 60);
    context.clear();
    palette->draw(context);
    EXPECT_TRUE(GoldenPng::matches("palette_cells_family_override",
                                   GoldenPng::fromBuffer(context.getPixels(), 134, 60, context.getStride()), 2));
    palette->connectClient(&client, false);
}

// --- presses, releases and empty groups -------------------------------------------------------

namespace
{
// Cell 1 momentary, cell 2 not available, cell 3 carries an object to drag out; group 1
// holds only a hidden cell 4, group 2 cell 5 and a hidden cell 6.
struct PressCells : iPaletteClient
{
    PressCells()
    {
        const auto add = [this](std::int32_t id, std::int32_t kind, std::int32_t group, const char* label)
        {
            PaletteItem& item = items.emplace_back();
            item.id = id;
            item.kind = kind;
            item.group = group;
            item.label.assign(label);
            item.shown = item.enabled = true;
            item.spanX = item.spanY = 1;
            return &item;
        };
        add(1, PaletteItem::kPush, 0, "Trigger");
        add(2, PaletteItem::kTwoState, 0, "Locked Cell")->enabled = false;
        PaletteItem* carrier = add(3, PaletteItem::kPlain, 0, "Carrier");
        carrier->object = this;
        carrier->objectType.assign("Module");
        add(4, PaletteItem::kTwoState, 1, "Hidden")->shown = false;
        add(5, PaletteItem::kTwoState, 2, "Later");
        add(6, PaletteItem::kTwoState, 2, "Member")->shown = false; // the golden makes it 5's family
        groupNames = {"Cells", "Empty", "More"};
    }
    void updateItems() override {}
    void itemChanged(std::int32_t id, std::int32_t value) override { changes.emplace_back(id, value); }
    PaletteItem& item(std::int32_t id)
    {
        for (PaletteItem& i : items)
            if (i.id == id) return i;
        return items.front();
    }
    void setGroups(std::vector<std::string> names) { groupNames = std::move(names); }
    std::vector<std::pair<std::int32_t, std::int32_t>> changes;
};
using PressRig = PaletteRig<PressCells>;
} // namespace

TEST(PalettePresses, MomentaryUnavailableAndDraggedCells)
{
    PressRig rig;
    TestLogCapture log;
    // A momentary cell sends 1 on the press and nothing on the release.
    EXPECT_TRUE(rig.palette->mouseDown(rig.inside(1), 0));
    rig.palette->mouseUp(rig.inside(1));
    ASSERT_EQ(rig.client.changes.size(), 1u);
    EXPECT_EQ(rig.client.changes[0], std::make_pair(1, 1));
    // An unavailable cell logs its name and does not take the press.
    EXPECT_FALSE(rig.palette->mouseDown(rig.inside(2), 0));
    EXPECT_EQ(log.countContaining("Locked Cell"), 1);
    EXPECT_EQ(rig.client.changes.size(), 1u);
    // A drag shows its image as an overlay; released over a control that takes no
    // palette drops it logs "Nope..." and the image goes.
    EXPECT_TRUE(rig.palette->mouseDown(rig.inside(3), 0));
    rig.palette->mouseDrag(vec2{500.0f, 500.0f});
    EXPECT_TRUE(rig.palette->isDragFeedbackShown());
    EXPECT_EQ(rig.vm.overlayIndex(rig.palette), 0);
    EXPECT_FLOAT_EQ(rig.palette->getDrawBounds().width, 32.0f);
    TestLogCapture::lines().clear();
    rig.palette->mouseUp(vec2{500.0f, 500.0f});
    EXPECT_EQ(log.countContaining("Nope..."), 1);
    EXPECT_FALSE(rig.palette->isDragFeedbackShown());
    EXPECT_EQ(rig.vm.overlayIndex(rig.palette), -1);
}

TEST(PalettePresses, AGroupWithoutCountableCellsHasAnUnshownHeaderAndTakesNoRoom)
{
    PressRig rig;
    rig.palette->setupItems();
    const PaletteItem* emptyHeader = nullptr;
    for (const PaletteItem* item : rig.palette->getDisplayOrder())
        if (item->kind == PaletteItem::kHeader && std::string(item->label.c_str()) == "Empty") emptyHeader = item;
    ASSERT_NE(emptyHeader, nullptr);
    EXPECT_FALSE(emptyHeader->shown);
    const float withEmptyGroup = rig.client.item(5).rect.y;
    // The same cells without the empty group.
    rig.client.setGroups({"Cells", "More"});
    rig.client.item(5).group = 1;
    rig.client.item(4).group = 0;
    rig.palette->setupItems();
    EXPECT_FLOAT_EQ(rig.client.item(5).rect.y, withEmptyGroup);
}

// Two groups, a family with its arrow corner, a cell spanning two columns and a held push
// cell, at scale 1 and 2.
TEST(PaletteDrawing, GroupsFamiliesAndSpansGoldenAtScales1And2)
{
    PressRig rig;
    rig.client.item(3).spanX = 2;
    rig.client.item(5).familyStart = true;
    rig.client.item(6).shown = true;
    rig.client.item(6).familyMember = true;
    rig.palette->setupItems();
    const std::pair<std::int32_t, std::uint32_t> colours[] = {
        {0, 0x202428FFu}, {1, 0x808890FFu}, {2, 0x30486CFFu}, {3, 0x5A5E66FFu}, {4, 0xE09030FFu}};
    for (const auto& [slot, rgba] : colours)
    {
        auto* c = new AM_Colour(&rig.vm, ("palette scale " + std::to_string(slot)).c_str(), rgba);
        rig.vm.addColour(c);
        rig.palette->setColour(c, slot);
    }
    ASSERT_TRUE(rig.palette->mouseDown(rig.inside(1), 0)) << "the push cell is drawn held";
    GoldenPng::expectDrawnAtScales("palette_groups_families_spans", 134, 120, 2,
                                   [&](AM_Context& context, std::int32_t) { rig.palette->draw(context); });
    rig.palette->mouseUp(rig.inside(1));
}

// Below a pace of 100 a moved cell glides a quarter of the remaining way per tick and an
// unavailable one fades to a quarter; above 100 cells jump.
TEST(PaletteAnimation, CellsGlideToTheirTargetsAndFadeByAvailability)
{
    Rig rig;
    rig.palette->setupItems();
    const float start = rig.client.item(12).rect.x;
    rig.palette->setTimeScale(1.0f);
    rig.palette->setProperty("column", 11, "Three");
    rig.palette->setupItems();
    const float target = 3 * 22.0f;
    EXPECT_FLOAT_EQ(rig.client.item(12).rect.x, start + (target - start) * 0.25f) << "one step at the set-up";
    for (int tick = 0; tick < 40; ++tick)
        rig.palette->timerTick();
    EXPECT_FLOAT_EQ(rig.client.item(12).rect.x, target);
    EXPECT_FALSE(rig.palette->animationStep()) << "nothing left to move";

    rig.client.setEnabled(2, false);
    rig.palette->animationStep();
    EXPECT_FLOAT_EQ(rig.client.item(13).alpha, 0.9f);
    for (int tick = 0; tick < 20; ++tick)
        rig.palette->timerTick();
    EXPECT_FLOAT_EQ(rig.client.item(13).alpha, 0.25f);

    rig.palette->setTimeScale(200.0f);
    rig.palette->setProperty("column", 11, "Default");
    rig.palette->setupItems();
    EXPECT_FLOAT_EQ(rig.client.item(12).rect.x, start) << "jumps back at once";
}

// Hovering a cell names it and its group on the first info line and plays its icon again.
TEST(PalettePresses, HoverShowsTheCellAndItsGroupOnTheInfoLine)
{
    PressRig rig;
    AM_InfoLine* line = rig.vm.getInfoLine(0);
    ASSERT_NE(line, nullptr);
    rig.palette->mouseMoved(vec2{}, rig.inside(5));
    EXPECT_STREQ(line->valueText, "Later");
    EXPECT_STREQ(line->nameText, "More");
    EXPECT_FLOAT_EQ(rig.client.item(5).appear, 0.0f);
    rig.palette->mouseMoved(vec2{}, rig.inside(3));
    EXPECT_STREQ(line->valueText, "Later") << "a plain cell leaves the line alone";
}

// The edit menu over a cell offers its label, alignment and spans with the current ones
// checked; a chosen span is kept as the cell's override. "Show Groups" hides a group.
TEST(PaletteMenu, TheCellsEntriesSetItsOverrideAndShowGroupsHidesAGroup)
{
    PressRig rig;
    TestLogCapture log;
    const vec2 at = rig.inside(5);
    ASSERT_TRUE(rig.palette->buildEditMenu(at, true));
    const auto entries = rig.menu();
    for (const char* title : {"Show Groups", "Label", "Align", "Span Columns", "Span Rows", "Palette Clients"})
        EXPECT_NE(std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == title; }),
                  entries.end())
            << title;
    EXPECT_EQ(log.countContaining("Palette_MenuMaker visitied"), 1);
    ASSERT_TRUE(rig.choose("Three")) << "the first \"Three\" is of Span Columns";
    EXPECT_EQ(rig.client.item(5).spanX, 3);
    ASSERT_NE(rig.palette->findOverride(5, false), nullptr);

    ASSERT_TRUE(rig.palette->buildEditMenu(at, true));
    ASSERT_TRUE(rig.choose("More"));
    EXPECT_FALSE(rig.palette->itemAt(at) == &rig.client.item(5)) << "its group is hidden";

    // Over a heading an empty palette is offered; choosing it shows the group there.
    auto* empty = new AM_View_Palette(&rig.vm, AM_Rect{300.0f, 0.0f, 134.0f, 100.0f});
    empty->setName("Spare Palette");
    rig.vm.addControl(empty, 0);
    const PaletteItem* heading = rig.palette->getDisplayOrder().front();
    ASSERT_TRUE(rig.palette->buildEditMenu(vec2{heading->rect.x + 2.0f, heading->rect.y + 2.0f}, true));
    ASSERT_NE(OpenMenu::find(rig.vm, "Move Group To Empty Palette:"), 0);
    ASSERT_TRUE(rig.choose("Spare Palette"));
    EXPECT_NE(rig.palette->findSatellite(heading->group), nullptr);
}

namespace
{
// A control laid over the palette that counts the presses it gets.
class PaletteCover : public AM_ViewControl
{
public:
    explicit PaletteCover(AM_ViewMan* vm) : AM_ViewControl(vm, AM_Rect{0.0f, 0.0f, 134.0f, 200.0f}) {}
    bool playMouseDown(const vec2&, std::uint32_t) override
    {
        ++presses;
        return true;
    }
    std::int32_t presses = 0;
};
} // namespace

// The palette ranks above the controls around it: a press where a later control of the
// same pane covers it still reaches the palette's cell; a cover of a higher rank takes it.
TEST(PaletteValueCells, APressWhereAnotherControlCoversThePaletteReachesThePalette)
{
    ValueCells client; // outlives the editor, which frees the palette
    AM_ViewMan vm;
    vm.clearSetup();
    auto place = [&vm](AM_ViewControl* control) { placeShown(vm.getSkinRoot(), control, 0xFFFFFFFFu); };
    auto* palette = new AM_View_Palette(&vm, AM_Rect{0.0f, 0.0f, 134.0f, 200.0f});
    place(palette);
    palette->connectClient(&client, true);
    auto* cover = new PaletteCover(&vm);
    place(cover);
    EXPECT_EQ(palette->getPriority(), AM_View_Palette::kPalettePriority);
    const vec2 at{client.item(1).rect.x + 2.0f, client.item(1).rect.y + 2.0f};
    vm.handleMouseDown(at, 0);
    vm.handleMouseUp(at);
    EXPECT_EQ(cover->presses, 0);
    EXPECT_GT(OpenMenu::find(vm, "Sine"), 0) << "the choice cell's menu opened";
    vm.finishPopupMenu(0);

    cover->setDrawLevel(AM_View_Palette::kPalettePriority + 1);
    vm.handleMouseDown(at, 0);
    vm.handleMouseUp(at);
    EXPECT_EQ(cover->presses, 1);
    palette->connectClient(&client, false);
}
