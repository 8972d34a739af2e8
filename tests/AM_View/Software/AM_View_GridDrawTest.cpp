// The module grid drawn by the software renderer: cells by state, pins, the routing
// between modules, a one-lane drag with its image, at scales 1 and 2 against goldens;
// and the choices drawing makes (variants, fallbacks, names and numbers, geometry).

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "AM_View/Software/AM_AGG_Context.h"
#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/panes/AM_View_Grid.h"
#include "AM_View/SliderTestEngine.h"
#include "support/GoldenPng.h"
#include "support/VeraFontOnly.h"
#include "support/ViewGraphics.h"

namespace
{
using Cell = GridObject;
using ViewGraphics::SolidGraphic;

struct DrawRig
{
    SliderTestInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    AM_View_Grid* grid = nullptr;
    GridStructure s{};

    explicit DrawRig(AM_Rect bounds, std::int32_t lanes = 4, std::int32_t rows = 4)
    {
        vm.clearSetup();
        grid = new AM_View_Grid(&vm, bounds);
        vm.getSkinRoot()->addChildControl(grid, 0xFFFFFFFFu, false);
        EXPECT_TRUE(grid->connectParameterPort(AM_View_Grid::kPortStructure, vi.parameter("GRID", "Struct")));
        s.magic = GridStructure::kMagic;
        s.columns = lanes;
        s.rows = rows;
    }
    void place(std::int32_t row, std::int32_t lane, const char* name, std::uint32_t flags)
    {
        s.cells[row][lane].setName(name);
        s.cells[row][lane].flags = flags;
    }
    void apply()
    {
        std::memcpy(vi.blocks[vi.position("GRID", "Struct")].data(), &s, sizeof s);
        grid->setParameterValue(AM_View_Grid::kPortStructure, &s);
    }
    void colour(std::int32_t slot, std::uint32_t rgba)
    {
        auto* c = new AM_Colour(&vm, ("Grid colour " + std::to_string(slot)).c_str(), rgba);
        vm.addColour(c);
        grid->setColour(c, slot);
    }
    AM_Graphic* graphic(std::int32_t slot, std::uint32_t rgba)
    {
        auto* g = new SolidGraphic(&vm, ("Grid graphic " + std::to_string(slot)).c_str(), rgba);
        vm.addGraphic(g);
        grid->setGraphic(g, slot);
        return g;
    }
    void properties(const std::vector<std::pair<const char*, const char*>>& values)
    {
        for (const auto& [name, value] : values)
            grid->setProperty(name, 0, value);
    }
    // The colours every drawing case shares: fallbacks of the bodies, texts and lanes.
    void skin()
    {
        colour(AM_View_Grid::kColBackground, 0x1a1d24ffu);
        colour(AM_View_Grid::kColBorder, 0x6a7080ffu);
        colour(AM_View_Grid::kColModuleBack, 0x3a4458ffu);
        colour(AM_View_Grid::kColModuleBorder, 0x8090a8ffu);
        colour(AM_View_Grid::kColModuleSelect, 0xd08a30ffu);
        colour(AM_View_Grid::kColModuleBackOff, 0x262a33ffu);
        colour(AM_View_Grid::kColModuleShade, 0x40c0f0ffu);
        colour(AM_View_Grid::kColText, 0xe8e8e8ffu);
        colour(AM_View_Grid::kColTextSelect, 0x101010ffu);
        colour(AM_View_Grid::kColTextOff, 0x707480ffu);
        for (std::int32_t lane = 0; lane < 4; ++lane)
            colour(AM_View_Grid::kColLaneLine1 + lane, (0xf04040ffu >> (lane * 4)) | 0x202020ffu);
        graphic(AM_View_Grid::kGrPinInput, 0x60e060ffu);
        graphic(AM_View_Grid::kGrPinOutput, 0xe0e060ffu);
        properties({{"ModuleWitdh", "40"},
                    {"ModuleHeight", "18"},
                    {"DistanceV", "10"},
                    {"MarginH", "4"},
                    {"MarginV", "4"},
                    {"PinHeight", "6"},
                    {"PinWidth", "4"},
                    {"PinDistance", "10"},
                    {"TextFontSize", "9"},
                    {"NumberWidth", "10"},
                    {"NumberFontSize", "8"}});
    }
};

bool veraMissing()
{
    return !std::filesystem::exists(std::string(kTestVeraFolder) + "/Vera.ttf");
}

::testing::AssertionResult drawnMatches(AM_View_Grid& grid, const std::string& golden, float scale)
{
    const AM_Rect b = grid.getBounds();
    const auto w = static_cast<std::int32_t>(b.width * scale),
               h = static_cast<std::int32_t>(b.height * scale);
    AM_AGG_Context context(w, h);
    context.setScale(scale, w, h);
    context.clear();
    grid.draw(context);
    return GoldenPng::matches(golden, GoldenPng::fromBuffer(context.getPixels(), w, h, context.getStride()),
                              8);
}
} // namespace

// Four lanes: a straight line down lane 0, curves into a two-input mixer and a side
// input, off, removed and removed-while-active cells, a selected module, the group look
// of ENV1, split digits in the number box, the hover frame and the focus overlay, and
// pins on the bottom edge (none on top: the grid is not an effect).
TEST(GridDrawing, CellsPinsAndConnectionsAtBothScales)
{
    if (veraMissing()) GTEST_SKIP() << "ttf-bitstream-vera is not installed";
    VeraFontOnlyScope fonts;
    DrawRig rig({0, 0, 200, 140});
    rig.skin();
    rig.graphic(AM_View_Grid::kGrGroup1 + 1, 0x5040a0ffu); // ENV1 is of group 1
    rig.graphic(AM_View_Grid::kGrFocusOverlay, 0xffffff30u);
    const std::uint32_t on = Cell::kActive;
    rig.place(0, 0, "OSC1", on | Cell::kNoInputs);
    rig.place(0, 1, "NOISE", Cell::kNoInputs);
    rig.place(0, 3, "LFO", on | Cell::kNoInputs | (1u << Cell::kOutputCountShift));
    rig.place(1, 0, "VCF", on | Cell::inputALane(0) | Cell::kInputASame);
    rig.place(1, 2, "COMP", on | Cell::inputALane(2) | Cell::kSideInput | Cell::inputBLane(0));
    rig.place(2, 0, "MIX", on | Cell::kTwoInputs | Cell::inputALane(0) | Cell::inputBLane(3));
    rig.place(2, 1, "DEL", on | Cell::kRemoved | Cell::inputALane(1));
    rig.place(2, 2, "ENV1", on | Cell::inputALane(2));
    rig.place(3, 0, "AMP2", on | Cell::inputALane(0));
    rig.place(3, 3, "FX", Cell::kRemoved);
    rig.apply();
    rig.grid->selectCell(1, 0);
    rig.grid->setHoverCell(AM_View_Grid::CellIndex{3, 1});
    rig.grid->setFocusCell(AM_View_Grid::CellIndex{2, 2});
    EXPECT_TRUE(drawnMatches(*rig.grid, "module_grid_cells", 1.0f));
    EXPECT_TRUE(drawnMatches(*rig.grid, "module_grid_cells_x2", 2.0f));
}

// A one-lane drag from row 5 to row 2: rows 2 to 4 move one slot down, the source shows
// the empty look and the image follows the pointer, kept inside the control.
TEST(GridDrawing, AOneLaneDragPreviewsTheInsertionAndKeepsItsImageInside)
{
    if (veraMissing()) GTEST_SKIP() << "ttf-bitstream-vera is not installed";
    VeraFontOnlyScope fonts;
    DrawRig rig({0, 0, 56, 260}, 1, 7);
    rig.skin();
    rig.graphic(AM_View_Grid::kGrModuleEmpty, 0x303848ffu);
    const char* names[] = {"OSC1", "VCF", "DIST", "EQ", "CHO", "DLY", "REV"};
    for (std::int32_t r = 0; r < 7; ++r)
        rig.place(r, 0, names[r], Cell::kActive | Cell::inputALane(0) | (r == 0 ? Cell::kNoInputs : 0u));
    rig.apply();
    rig.grid->startDrag({5, 0});
    rig.grid->setHoverCell(AM_View_Grid::CellIndex{2, 0});
    rig.grid->setDragPoint({70, 90}, {10, 8}); // right of the control: the image stays inside
    EXPECT_TRUE(drawnMatches(*rig.grid, "module_grid_drag", 1.0f));
    EXPECT_TRUE(drawnMatches(*rig.grid, "module_grid_drag_x2", 2.0f));
}

namespace
{
// Records what the grid asks of a context: filled rectangles with their colour and texts.
struct RecordingContext : AM_Context
{
    struct Text
    {
        std::string text;
        AM_Rect rect;
        std::int32_t alignment;
        float size;
    };
    std::vector<std::pair<AM_Rect, std::uint32_t>> fills;
    std::vector<Text> texts;
    std::int32_t lines = 0;
    std::uint32_t colour = 0;
    void setColour(const AM_Colour* c) override { colour = c ? c->getRGBA32() : 0; }
    void fillRect(const AM_Rect& r) override { fills.emplace_back(r, colour); }
    void strokeRect(const AM_Rect&, float) override {}
    void drawLine(const vec2&, const vec2&, float) override { ++lines; }
    void drawText(const char* t, const AM_Rect& r, std::int32_t alignment, std::int32_t) override
    {
        texts.push_back({t, r, alignment, getFontSize()});
    }
};

// Paints one fill of its own colour so a recording shows which graphic drew.
struct MarkGraphic : AM_Graphic
{
    MarkGraphic(AM_ViewMan* vm, const char* name, std::uint32_t rgba)
        : AM_Graphic(vm, vm->nextObjectId()), rgba(rgba)
    {
        setName(name);
    }
    void paint(AM_Context& context, const AM_Rect& rect, float, float, float, const AM_Colour*,
               const AM_Colour*) override
    {
        context.setColourRGBA32(rgba);
        static_cast<RecordingContext&>(context).fills.emplace_back(rect, rgba);
    }
    std::uint32_t rgba;
};
} // namespace

// Names and numbers: with a number font a final digit 1 … 8 moves into the number box, a 9
// or no digit keeps the name whole and shows 1; flag 0x100000 cuts the digit even without
// a number font (then not drawn).
TEST(GridDrawing, NamesSplitTheirDigitIntoTheNumberBox)
{
    DrawRig rig({0, 0, 200, 100});
    rig.colour(AM_View_Grid::kColText, 0xffffffffu);
    const struct
    {
        const char* name;
        std::uint32_t flags;
        float numberFont;
        const char* shownName;
        const char* number; // nullptr: no number drawn
    } cases[] = {{"AMP2", 0, 10, "AMP", "2"},     {"AMP", 0, 10, "AMP", "1"},
                 {"AMP9", 0, 10, "AMP9", "1"},    {"AMP0", 0, 10, "AMP0", "1"},
                 {"AMP2", 0, 0, "AMP2", nullptr}, {"AMP2", Cell::kDigitApart, 0, "AMP", nullptr}};
    for (const auto& c : cases)
    {
        rig.grid->geometry().numberFontSize = c.numberFont;
        rig.grid->geometry().numberWidth = 12;
        Cell cell{};
        cell.setName(c.name);
        cell.flags = c.flags;
        RecordingContext context;
        context.setFontSize(5.0f);
        rig.grid->drawModuleText(context, {10, 20, 60, 16}, cell,
                                 rig.grid->getColour(AM_View_Grid::kColText));
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.numberFont));
        ASSERT_EQ(context.texts.size(), c.number ? 2u : 1u);
        EXPECT_EQ(context.texts[0].text, c.shownName);
        EXPECT_FLOAT_EQ(context.texts[0].rect.x, 12.0f);
        EXPECT_FLOAT_EQ(context.texts[0].rect.width, 60.0f - 12.0f - 4.0f);
        EXPECT_EQ(context.texts[0].alignment, 1);
        EXPECT_FLOAT_EQ(context.texts[0].size, rig.grid->getFontSize()) << "text size ≤ 1: the control's";
        if (c.number)
        {
            EXPECT_EQ(context.texts[1].text, c.number);
            EXPECT_FLOAT_EQ(context.texts[1].rect.x, 70.0f - 12.0f);
            EXPECT_FLOAT_EQ(context.texts[1].size, c.numberFont);
        }
        EXPECT_FLOAT_EQ(context.getFontSize(), 5.0f) << "the previous size comes back";
    }
}

// Bodies by look, selection and state: the graphic tried first, the ones behind it, then
// the colours; whether the name is drawn. A slot graphic with variants draws the variant
// named after the module, and one without it counts as missing.
TEST(GridDrawing, BodiesFallThroughGraphicsToColours)
{
    DrawRig rig({0, 0, 200, 100});
    rig.colour(AM_View_Grid::kColModuleBack, 0x000005ffu);
    rig.colour(AM_View_Grid::kColModuleBackOff, 0x000006ffu);
    rig.colour(AM_View_Grid::kColBackground, 0x000007ffu);
    rig.colour(AM_View_Grid::kColModuleSelect, 0x000008ffu);
    const auto mark = [&](std::int32_t slot, std::uint32_t rgba)
    {
        auto* g = new MarkGraphic(&rig.vm, ("mark " + std::to_string(slot)).c_str(), rgba);
        rig.vm.addGraphic(g);
        rig.grid->setGraphic(g, slot);
        return g;
    };
    const struct
    {
        std::int32_t look;
        bool selected;
        std::uint32_t state;
        std::vector<std::int32_t> graphics; // the slots holding a graphic
        std::uint32_t drawn;                // the first fill's colour
        bool named;
    } cases[] = {
        {0, false, 1, {}, 0x000005ffu, true},
        {0, false, 1, {AM_View_Grid::kGrModule}, 0xa0000001u, true},
        {0, true, 1, {AM_View_Grid::kGrModule}, 0xa0000001u, true},
        {0, true, 1, {}, 0x000008ffu, true},
        {0, true, 1, {AM_View_Grid::kGrModule, AM_View_Grid::kGrModuleSelected}, 0xa0000002u, true},
        {0, false, 0, {AM_View_Grid::kGrModule}, 0x000006ffu, true},
        {0, false, 3, {}, 0x000006ffu, false},
        {0, true, 0, {AM_View_Grid::kGrModuleOff}, 0xa0000003u, true},
        {0, true, 0, {AM_View_Grid::kGrModuleOff, AM_View_Grid::kGrModuleOffSelected}, 0xa0000004u, true},
        {0, false, 2, {AM_View_Grid::kGrModule}, 0x000007ffu, false},
        {0, true, 2, {AM_View_Grid::kGrModuleEmpty}, 0x000007ffu, false},
        {1, false, 1, {AM_View_Grid::kGrModule}, 0x000007ffu, false},
        {1, false, 1, {AM_View_Grid::kGrModuleEmpty}, 0xa0000005u, false},
        {2, false, 0, {AM_View_Grid::kGrModule}, 0xa0000001u, true},
        {2, false, 0, {}, 0x000008ffu, true},
    };
    for (const auto& c : cases)
    {
        for (std::int32_t slot = 0; slot < AM_View_Grid::kNumGraphics; ++slot)
            rig.grid->setGraphic(nullptr, slot);
        for (std::int32_t slot : c.graphics)
            mark(slot, 0xa0000000u | static_cast<std::uint32_t>(slot));
        RecordingContext context;
        rig.grid->drawModuleBody(context, {0, 0, 40, 18}, "VCA", c.look, c.selected, c.state);
        SCOPED_TRACE(::testing::Message()
                     << "look " << c.look << " selected " << c.selected << " state " << c.state);
        ASSERT_FALSE(context.fills.empty());
        EXPECT_EQ(context.fills[0].second, c.drawn);
        EXPECT_EQ(!context.texts.empty(), c.named);
    }
    // Variants: "VCA" is drawn from the slot graphic's child of that name; a slot graphic
    // whose children lack the name falls through to the next choice.
    for (std::int32_t slot = 0; slot < AM_View_Grid::kNumGraphics; ++slot)
        rig.grid->setGraphic(nullptr, slot);
    AM_Graphic* module = mark(AM_View_Grid::kGrModule, 0xb0000000u);
    auto* variant = new MarkGraphic(&rig.vm, "VCA", 0xb0000001u);
    module->add(variant);
    module->add(new MarkGraphic(&rig.vm, "VCF", 0xb0000002u));
    RecordingContext named;
    rig.grid->drawModuleBody(named, {0, 0, 40, 18}, "VCA", 0, false, 1);
    ASSERT_FALSE(named.fills.empty());
    EXPECT_EQ(named.fills[0].second, 0xb0000001u);
    RecordingContext missing;
    rig.grid->drawModuleBody(missing, {0, 0, 40, 18}, "LFO", 0, false, 1);
    ASSERT_FALSE(missing.fills.empty());
    EXPECT_EQ(missing.fills[0].second, 0x000005ffu) << "no variant named LFO: the colour fallback";
}

// Geometry: origins and pins by the formulas, the pseudo rows above and below the
// control, the automatic layout on skin set-up, and hits by slot, clamped to the grid.
TEST(GridGeometry, OriginsPinsAutomaticLayoutAndHits)
{
    DrawRig rig({10, 20, 200, 160}, 4, 4);
    rig.apply();
    AM_View_Grid& g = *rig.grid;
    g.receiveMessage(nullptr, kMsg_SkinSetUp, 0, nullptr);
    EXPECT_FLOAT_EQ(g.geometry().moduleWidth, (200.0f - 4 * 8.0f) / 4);
    EXPECT_FLOAT_EQ(g.geometry().moduleHeight, (160.0f - 4 * 6.0f) / 4);
    EXPECT_FLOAT_EQ(g.geometry().pinDistance, 42.0f * 0.25f);
    EXPECT_FLOAT_EQ(g.geometry().marginH, 4.0f);
    g.geometry().moduleWidth = 100; // set once: a second set-up keeps it
    g.receiveMessage(nullptr, kMsg_SkinSetUp, 0, nullptr);
    EXPECT_FLOAT_EQ(g.geometry().moduleWidth, 100.0f);

    g.geometry() = {};
    g.setProperty("ModuleWitdh", 0, "40");
    g.setProperty("ModuleHeight", 0, "20");
    g.setProperty("PinHeight", 0, "6"); // the horizontal pin size
    g.setProperty("PinWidth", 0, "3");  // the vertical one
    g.setProperty("PinDistance", 0, "8");
    g.setProperty("MarginH", 0, "2");
    g.setProperty("MarginV", 0, "1");
    EXPECT_FLOAT_EQ(g.geometry().pinWidth, 6.0f);
    EXPECT_FLOAT_EQ(g.geometry().pinHeight, 3.0f);
    const struct
    {
        std::int32_t row, lane;
        float x, y;
    } origins[] = {{0, 0, 12, 24}, {1, 2, 12 + 2 * 48, 24 + 32}, {-1, 1, 60, 0}, {4, 3, 12 + 3 * 48, 180}};
    for (const auto& o : origins)
    {
        const vec2 p = g.cellOrigin(o.row, o.lane);
        EXPECT_FLOAT_EQ(p.x, o.x) << o.row << "," << o.lane;
        EXPECT_FLOAT_EQ(p.y, o.y) << o.row << "," << o.lane;
    }
    const struct
    {
        std::int32_t pin, count;
        bool output;
        float x, y;
    } pins[] = {{0, 1, false, 32, 21}, {0, 2, false, 28, 21}, {1, 2, false, 36, 21},
                {0, 3, true, 24, 47},  {3, 4, true, 44, 47},  {2, 3, false, 40, 21}};
    for (const auto& p : pins)
    {
        const vec2 at = g.pinPosition(0, 0, p.pin, p.output, p.count);
        EXPECT_FLOAT_EQ(at.x, p.x) << p.pin << " of " << p.count;
        EXPECT_FLOAT_EQ(at.y, p.y) << p.pin << " of " << p.count;
    }
    EXPECT_EQ(g.cellAtPoint({13, 25}), (AM_View_Grid::CellIndex{0, 0}));
    EXPECT_EQ(g.cellAtPoint({12 + 48 + 41, 24 + 32 + 21}), (AM_View_Grid::CellIndex{1, 1})) << "in the gap";
    EXPECT_EQ(g.cellAtPoint({300, 25}), (AM_View_Grid::CellIndex{0, 3})) << "clamped to the lanes";
    EXPECT_EQ(g.cellAtPoint({-50, 900}), (AM_View_Grid::CellIndex{3, 0})) << "clamped to the rows";
}

// Without a structure parameter the grid draws its background, border and the edge pins,
// but no cells; the top edge has pins only as an effect.
TEST(GridDrawing, WithoutItsParameterOnlyTheFrameAndEdgePinsAreDrawn)
{
    for (bool effect : {false, true})
    {
        DrawRig rig({0, 0, 200, 100}, 4, 2);
        rig.colour(AM_View_Grid::kColBackground, 0x000001ffu);
        rig.colour(AM_View_Grid::kColModuleBack, 0x000002ffu);
        auto* in = new MarkGraphic(&rig.vm, "in", 0xc0000001u);
        auto* out = new MarkGraphic(&rig.vm, "out", 0xc0000002u);
        rig.vm.addGraphic(in);
        rig.vm.addGraphic(out);
        rig.grid->setGraphic(in, AM_View_Grid::kGrPinInput);
        rig.grid->setGraphic(out, AM_View_Grid::kGrPinOutput);
        rig.place(0, 0, "VCO", Cell::kActive);
        rig.apply();
        rig.grid->geometry().isEffect = effect;
        rig.grid->connectParameterPort(AM_View_Grid::kPortStructure, nullptr);
        RecordingContext context;
        rig.grid->draw(context);
        std::int32_t ins = 0, outs = 0, bodies = 0;
        for (const auto& [rect, rgba] : context.fills)
        {
            ins += rgba == 0xc0000001u;
            outs += rgba == 0xc0000002u;
            bodies += rgba == 0x000002ffu;
        }
        EXPECT_EQ(ins, 4);
        EXPECT_EQ(outs, effect ? 4 : 0);
        EXPECT_EQ(bodies, 0);
        EXPECT_EQ(context.fills.front().second, 0x000001ffu);
    }
}

// The module selector's buttons: a removed module that is off, which can be installed,
// draws as an active module with its name; any other as an empty selected place; a module
// without a cell draws nothing.
TEST(GridDrawing, ModuleButtonsShowWhatCanBeInstalled)
{
    DrawRig rig({0, 0, 200, 100});
    rig.colour(AM_View_Grid::kColModuleBack, 0x000005ffu);
    rig.colour(AM_View_Grid::kColBackground, 0x000007ffu);
    rig.colour(AM_View_Grid::kColText, 0xffffffffu);
    rig.place(0, 0, "VCF", Cell::kRemoved);
    rig.place(0, 1, "VCA", Cell::kActive);
    rig.apply();
    const struct
    {
        const char* module;
        std::uint32_t fill;
        bool named;
    } cases[] = {{"VCF", 0x000005ffu, true}, {"VCA", 0x000007ffu, false}, {"ENV1", 0, false}};
    for (const auto& c : cases)
    {
        RecordingContext context;
        rig.grid->drawModule(context, {0, 0, 40, 18}, rig.vi.getModuleByName(c.module)->moduleIndex);
        SCOPED_TRACE(c.module);
        if (!c.fill)
        {
            EXPECT_TRUE(context.fills.empty());
            continue;
        }
        ASSERT_FALSE(context.fills.empty());
        EXPECT_EQ(context.fills[0].second, c.fill);
        EXPECT_EQ(!context.texts.empty(), c.named);
    }
}
