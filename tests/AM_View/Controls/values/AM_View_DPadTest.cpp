// The D-pad mode selector over the test engine's mode, coordinate and table blocks: the
// arrows, the wheel, the menu pane of state buttons, the checks on the table block and
// its drawing.

#include "AM_View/Controls/values/AM_View_DPad.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "AM_View/Controls/values/AM_View_Display.h"
#include "AM_View/Controls/buttons/AM_View_StateButton.h"
#include "DovuvUzuzuzuFrame/AM_InstanceRecs.h"
#include "DovuvUzuzuzuFrame/AM_NamedValueLists.h"
#include "AM_View/SliderTestModule.h"
#include "support/GoldenPng.h"
#include "support/GoldenScales.h"
#include "support/LogCapture.h"
#include "tests/AM_View/PlaceControl.h"

namespace
{
using AM_View_DPad::Coord;
// All 32 layer bits. The rig uses the mask both to place controls in every layer and to hide the
// menu pane in all of them at once.
constexpr std::uint32_t kDPadAllLayers = 0xFFFFFFFFu;

// A graphic of one size that fills its rectangle, lighter for a pressed arrow.
class DPadFlatGraphic : public AM_Graphic
{
public:
    DPadFlatGraphic(AM_ViewMan* vm, float w, float h, std::uint32_t rgba)
        : AM_Graphic(vm, vm->nextObjectId()), rgba(rgba)
    {
        setWidth(w);
        setHeight(h);
    }
    // A position of 1 or more means pressed. The OR sets the top bit of red, green and blue and
    // leaves alpha as it is, so the right arrow's 0xa0a040ff becomes 0xa0a0c0ff: channels already
    // at 0x80 or above don't change.
    void paint(AM_Context& context, const AM_Rect& rect, float position, float, float, const AM_Colour*,
               const AM_Colour*) override
    {
        context.setColourRGBA32(position >= 1.0f ? rgba | 0x80808000u : rgba);
        context.fillRect(rect);
    }
    std::uint32_t rgba;
};

// Two rows of modes: the middle of row 0 is one run of three (home in its centre), row 1
// holds a run of two.
const std::vector<std::int32_t> kDPadCells{1, -2, 2, -2, 3, 4, 5, -5, 6, 7};

// Builds a pad at {10, 10} over a 2 by 5 table, connected to the engine and with a hidden menu
// pane. Cells are stored row by row. A positive cell n is the home of mode n - 1, and a negative
// one belongs to the run of its absolute value, so row 0 holds modes 0, 1, 1, 1, 2 and row 1 holds
// 3, 4, 4, 5, 6.
struct DPadRig
{
    SliderEngineRecords records;
    EngagedSliderTestEngine engine;
    // Member order matters: the interface is built on the engine and the view manager takes the
    // interface's address. Destruction runs in reverse, so the view manager goes before what it
    // points to.
    SliderEngineInterface vi{engine};
    AM_ViewMan vm{&vi, nullptr};
    AM_View_DPad::Control* dpad = nullptr;
    AM_View_Pane* pane = nullptr;

    // The argument names the engine parameter that feeds the pad's Matrix port, which lets a test
    // connect a different block, such as "Tiny".
    explicit DPadRig(const char* matrix = "Matrix")
    {
        vm.clearSetup();
        // The table goes in before the kMsg_SkinSetUp message below. A test that changes it
        // afterwards sends that message again.
        engine.setDPadMatrix(2, 5, kDPadCells);
        dpad = new AM_View_DPad::Control(&vm, {10, 10, 64, 64});
        place(dpad);
        const std::pair<std::int32_t, std::vector<float>> looks[] = {
            {AM_View_DPad::Control::kGraphicBackground, {64, 64}},
            {AM_View_DPad::Control::kGraphicUp, {20, 10}},
            {AM_View_DPad::Control::kGraphicDown, {20, 10}},
            {AM_View_DPad::Control::kGraphicLeft, {10, 20}},
            {AM_View_DPad::Control::kGraphicRight, {10, 20}}};
        // Paired with looks by index, so both arrays need the same length and order.
        const std::uint32_t fills[] = {0x202830ffu, 0x4060a0ffu, 0x40a060ffu, 0xa04060ffu, 0xa0a040ffu};
        for (std::size_t i = 0; i < std::size(looks); ++i)
        {
            auto* g = new DPadFlatGraphic(&vm, looks[i].second[0], looks[i].second[1], fills[i]);
            vm.addGraphic(g);
            dpad->setGraphic(g, looks[i].first);
        }
        dpad->connectParameter("Mode", "DPAD", "Mode", nullptr);
        dpad->connectParameter("Coord", "DPAD", "Coord", nullptr);
        dpad->connectParameter("Matrix", "DPAD", matrix, nullptr);
        dpad->connectParameter("Layer Memory", "DPAD", "LayMem", nullptr);
        // Sent once all four parameters are connected, because the pad takes its matrix from the
        // connected block.
        dpad->receiveMessage(nullptr, kMsg_SkinSetUp, 0, nullptr);
        pane = new AM_View_Pane(&vm, {100, 0, 300, 120});
        pane->setName("Mode Menu");
        place(pane);
        // The pane starts hidden, so a test that later finds it visible knows the pad opened it.
        pane->setVisibleInLayers(false, kDPadAllLayers, false);
        dpad->setMenuPane(pane);
        // Mode 1 opens and closes the menu by showing and hiding the whole pane. The layer test
        // switches to mode 0, where the pane stays visible and changes its layer instead.
        dpad->setMenuMode(1);
    }
    template <class T>
    T* place(T* control)
    {
        return placeShown(vm.getSkinRoot(), control, kDPadAllLayers);
    }
    // Takes a point relative to the pad and adds the pad's origin, since the mouse calls use the
    // panel's coordinates: the up arrow's {32, 5} is sent as {42, 15}.
    void click(vec2 local, std::uint32_t modifiers = 0)
    {
        const vec2 p{dpad->getBounds().x + local.x, dpad->getBounds().y + local.y};
        dpad->mouseDown(p, modifiers);
        dpad->mouseUp(p);
    }
    // Read through the engine interface rather than from the pad, so a check on it shows that the
    // choice really reached the engine.
    float mode() { return vi.value("DPAD", "Mode"); }
    // The coordinate block as the engine hands it out.
    Coord engineCoord()
    {
        // The block arrives as an untyped pointer and is copied out byte by byte. If there is
        // none, the default-built Coord is returned.
        Coord c;
        const void* block = vi.getParameterValueComplex(vi.findParameter("DPAD", "Coord")->ParamID, false);
        if (block) std::memcpy(&c, block, sizeof c);
        return c;
    }
};

// Points relative to the 64 by 64 pad. An arrow is 10 thick, so 5 and 64 - 5 = 59 fall in the
// middle of its thickness at each edge; the centre point opens the menu.
const vec2 kDPadUp{32, 5}, kDPadDown{32, 59}, kDPadLeft{5, 32}, kDPadRight{59, 32}, kDPadCentre{32, 32};
} // namespace

TEST(DPadMatrix, BlocksMustDescribeCellsTheyHold)
{
    struct Case
    {
        // Rows, columns, then the cells, each a 4-byte word. A table therefore needs 8 + 4 * rows
        // * columns bytes: 12 for one cell and 24 for 2 by 2, which is why 23 is refused.
        std::vector<std::int32_t> words;
        std::size_t capacity;
        bool accepted;
    } const cases[] = {
        {{1, 1, 1}, 12, true},
        {{1, 1, 1}, 10, false},          // ten bytes cannot hold one cell
        {{0, 3}, 64, false},             // no rows
        {{-2, 3, 1, 1, 1}, 64, false},   // negative rows
        {{2, -1}, 64, false},            // negative columns
        {{1 << 20, 1 << 20}, 64, false}, // far more cells than the block
        {{2, 2, 1, 2, 3, 4}, 24, true},
        {{2, 2, 1, 2, 3, 4}, 23, false},
    };
    for (const Case& c : cases)
    {
        // The buffer holds at least all the words, even when the stated capacity is smaller, so
        // the copy below stays in bounds. In the ten-byte case 12 bytes exist but only 10 are
        // declared, and the parser has to go by the declared number.
        std::vector<std::uint8_t> block(std::max(c.capacity, c.words.size() * 4), 0);
        std::memcpy(block.data(), c.words.data(), c.words.size() * 4);
        std::string error;
        const std::optional<AM_View_DPad::Matrix> m =
            AM_View_DPad::Matrix::fromBlock(block.data(), c.capacity, &error);
        // The case of 2^20 by 2^20 cells also guards the size arithmetic: the product is 2^40,
        // which would wrap to 0 in 32 bits and then seem to fit.
        EXPECT_EQ(m.has_value(), c.accepted) << c.words[0] << " x " << c.words[1] << " in " << c.capacity;
        EXPECT_EQ(error.empty(), c.accepted);
    }
}

TEST(DPad, ArrowsMoveThroughTheTableRunsAtATime)
{
    struct Case
    {
        const char* what;
        Coord from;
        vec2 arrow;
        bool wrap;
        Coord to;
        // The mode of the cell landed on, which is the cell's absolute value less one: {1, 4}
        // holds 7, so mode 6.
        float mode;
    } const cases[] = {
        {"up from row 0 stays", {0, 0}, kDPadUp, false, {0, 0}, 0},
        {"up from row 0 wraps to the last row", {0, 0}, kDPadUp, true, {1, 0}, 3},
        {"down keeps the column", {0, 4}, kDPadDown, false, {1, 4}, 6},
        {"down from the last row stays", {1, 4}, kDPadDown, false, {1, 4}, 6},
        {"right from a run of three lands on the next home", {0, 1}, kDPadRight, false, {0, 4}, 2},
        {"left lands on the run's home", {0, 4}, kDPadLeft, false, {0, 2}, 1},
        {"right at the row's end stays", {0, 4}, kDPadRight, false, {0, 4}, 2},
        {"right wraps within the row", {0, 4}, kDPadRight, true, {0, 0}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new rig for each case, so no coordinate or wrap setting carries over from the one
        // before.
        DPadRig rig;
        rig.dpad->setWrapTable(c.wrap);
        // The start may lie inside a run and off its home. From {0, 1} the right arrow has to
        // leave columns 1 to 3 together and reach column 4; from {0, 4} the left arrow enters the
        // run at column 3 and settles on its home, column 2.
        rig.dpad->selectCoord(c.from);
        rig.click(c.arrow);
        EXPECT_EQ(rig.dpad->getCoord(), c.to);
        // The pad's coordinate, the engine's block and the mode parameter are three separate
        // copies, and a move has to keep them in agreement.
        EXPECT_EQ(rig.engineCoord(), c.to);
        EXPECT_FLOAT_EQ(rig.mode(), c.mode);
    }
}

TEST(DPad, TheWheelStepsInReadingOrderAndAModeFromTheEngineMovesTheCoordinate)
{
    DPadRig rig;
    rig.dpad->selectCoord({0, 0});
    const vec2 at{40, 40};
    rig.dpad->mouseWheel(0, 1, 0, at, false);
    EXPECT_EQ(rig.dpad->getCoord(), (Coord{0, 2})) << "the whole run of three is one step";
    rig.dpad->mouseWheel(0, 1, 0, at, false);
    // Two steps on from {0, 2}: first {0, 4}, the last run of row 0, then {1, 0}.
    rig.dpad->mouseWheel(0, 1, 0, at, false);
    EXPECT_EQ(rig.dpad->getCoord(), (Coord{1, 0})) << "past the row's end into the next";
    rig.dpad->mouseWheel(0, -1, 0, at, false);
    EXPECT_EQ(rig.dpad->getCoord(), (Coord{0, 4}));
    EXPECT_FLOAT_EQ(rig.mode(), 2.0f);

    // The engine sets mode 5: the coordinate follows to that mode's cell, and to the
    // engine's block too.
    const float five = 5.0f;
    // Plays the engine's part by handing the pad a value through its port. Mode 5 is stored as
    // cell 6, which sits at row 1, column 3.
    rig.dpad->setParameterValue(AM_View_DPad::Control::kPortMode, &five);
    EXPECT_EQ(rig.dpad->getCoord(), (Coord{1, 3}));
    EXPECT_EQ(rig.engineCoord(), (Coord{1, 3}));
    // A coordinate outside the table is mended from the mode.
    const Coord outside{7, -3};
    rig.dpad->setParameterValue(AM_View_DPad::Control::kPortCoord, &outside);
    // Row 7 and column -3 name no cell, so the position has to come from the mode, which is still
    // 5 and leads back to {1, 3}.
    rig.dpad->fixCoords();
    EXPECT_EQ(rig.dpad->getCoord(), (Coord{1, 3}));
}

TEST(DPad, TheMenuPaneGetsOneNamedButtonPerRunAndAClickSelects)
{
    DPadRig rig;
    rig.click(kDPadCentre);
    ASSERT_TRUE(rig.pane->isVisible(false));
    const std::vector<AM_StateButton::Control*> buttons = rig.dpad->menuButtons();
    ASSERT_EQ(buttons.size(), kDPadCells.size()) << "a button for every cell";
    std::vector<std::string> named;
    for (AM_StateButton::Control* b : buttons)
        if (!b->getText().empty()) named.push_back(b->getText());
    // The cells of a run that carry no name still get a button, with empty text, so the whole grid
    // can be clicked.
    EXPECT_EQ(named.size(), 7u) << "one per run: three runs in row 0, four in row 1";
    // Buttons sit in the grid of the pane: column 3 of row 1.
    AM_StateButton::Control* run2home = nullptr;
    for (AM_StateButton::Control* b : buttons)
    {
        // Each button carries its cell as user data. The pointer form of any_cast gives null, not
        // an exception, when the stored type differs, hence the assertion before use.
        const Coord* c = boost::any_cast<Coord>(b->getUserData("Coord"));
        ASSERT_NE(c, nullptr);
        // Cells are 45 apart from the pane's corner at {100, 0}, so column 3 of row 1 starts at
        // {235, 45}.
        EXPECT_FLOAT_EQ(b->getBounds().x, 100.0f + static_cast<float>(c->column) * 45.0f);
        EXPECT_FLOAT_EQ(b->getBounds().y, static_cast<float>(c->row) * 45.0f);
        if (*c == Coord{1, 3}) run2home = b;
    }
    ASSERT_NE(run2home, nullptr);
    EXPECT_EQ(run2home->getString("InfoDisplay"), run2home->getText());
    // As mouse delegate, the pad receives the presses made on the button, which is how a click
    // there can select a mode.
    EXPECT_EQ(run2home->getMouseDelegate(), rig.dpad);

    // The hit test of the pane finds the button; its press selects the mode.
    const vec2 onButton{100.0f + 3 * 45.0f + 10.0f, 45.0f + 10.0f};
    AM_ViewControl* hit = rig.pane->getControlInPoint(onButton, false, nullptr);
    ASSERT_EQ(hit, run2home);
    hit->mouseDown(onButton, 0);
    hit->mouseUp(onButton);
    EXPECT_FLOAT_EQ(rig.mode(), 5.0f);
    EXPECT_EQ(rig.dpad->getCoord(), (Coord{1, 3}));
    EXPECT_EQ(run2home->getCurrentState(), 1) << "the chosen mode's button shows selected";
    EXPECT_TRUE(rig.pane->isVisible(false)) << "a plain click keeps the menu";

    // Shift-click picks and closes; the buttons go with the menu.
    hit->mouseDown(onButton, AM_View_DPad::Control::kShift);
    EXPECT_FALSE(rig.pane->isVisible(false));
    EXPECT_TRUE(rig.dpad->menuButtons().empty());
}

TEST(DPad, ATableTooSmallForItsCellsIsRefusedAndLogged)
{
    // Capturing starts before the rig is built, since the rig's constructor already sends the pad
    // its setup message.
    TestLogCapture log;
    DPadRig rig("Tiny");
    // One cell needs 12 bytes, and the last argument limits the block to 4.
    rig.engine.setDPadMatrix(1, 1, {1}, 4);
    rig.dpad->receiveMessage(nullptr, kMsg_SkinSetUp, 0, nullptr);
    EXPECT_FALSE(rig.dpad->getMatrix().has_value());
    // At least one, not exactly one: the pad has been set up twice by now, in the rig's
    // constructor and just above.
    EXPECT_GE(log.countContaining("no matrix from"), 1);
    EXPECT_FALSE(rig.dpad->playMouseDown({42, 42}, 0));
    EXPECT_EQ(log.countContaining("ERROR[AM_View_DPad]: Matrix parameter not connected."), 1);
    // Called directly, because the refused press above cannot open the menu.
    rig.dpad->toggleMenuPane();
    EXPECT_FALSE(rig.pane->isVisible(false)) << "no menu without a table";
}

TEST(DPad, TwoLineNamesSplitAtTheFirstNumberOrFilterWord)
{
    using P = std::pair<std::string, std::string>;
    // The split comes at whichever is found first: "LP" stands before 24, so both go to the second
    // line. The spaces at the split are dropped, even two of them, and a name with neither stays
    // whole with an empty second line.
    EXPECT_EQ(AM_View_DPad::Control::splitName("Ladder LP 24"), (P{"Ladder", "LP 24"}));
    EXPECT_EQ(AM_View_DPad::Control::splitName("Comb  12 dB"), (P{"Comb", "12 dB"}));
    EXPECT_EQ(AM_View_DPad::Control::splitName("Vowel Morph"), (P{"Vowel Morph", ""}));
}

TEST(DPadDrawing, ThePadDrawsItsGoldensAtScales1And2WithThePressedArrowLit)
{
    DPadRig rig;
    auto* text = new AM_Colour(&rig.vm, "DPad Text", 0xe0e0e0ffu);
    rig.vm.addColour(text);
    rig.dpad->setColour(text, AM_View_DPad::Control::kColourText);
    // The button is held down during the drawing, since the lit arrow shows only between press and
    // release.
    rig.dpad->mouseDown({10 + kDPadRight.x, 10 + kDPadRight.y}, 0);
    EXPECT_EQ(rig.dpad->getPressedArea(), AM_View_DPad::Control::kAreaRight);
    // The 84 by 84 image leaves a margin of 10 on every side of the 64 by 64 pad.
    GoldenPng::expectDrawnAtScales("dpad_pressed_right", 84, 84, 2,
                                   [&](AM_Context& context, std::int32_t) { rig.dpad->draw(context); });
    rig.dpad->mouseUp({10 + kDPadRight.x, 10 + kDPadRight.y});
    EXPECT_EQ(rig.dpad->getPressedArea(), AM_View_DPad::Control::kAreaNone);
}

TEST(DPad, AnEditDeletionLeavesTheOpenMenusButtonsWithoutIt)
{
    DPadRig rig;
    rig.click(kDPadCentre);
    // Copied before the pad is deleted, as the list can't be asked for afterwards. The buttons sit
    // in the pane and outlive the pad.
    std::vector<AM_StateButton::Control*> buttons = rig.dpad->menuButtons();
    ASSERT_FALSE(buttons.empty());
    rig.dpad->setDisposing(true, false);
    // Taken out of its parent before the delete, so the parent isn't left with a pointer to a
    // deleted control.
    rig.dpad->unlink();
    delete rig.dpad;
    for (AM_StateButton::Control* b : buttons)
        EXPECT_EQ(b->getMouseDelegate(), nullptr);
    const vec2 onFirst{buttons[0]->getBounds().x + 2, buttons[0]->getBounds().y + 2};
    // With no delegate left the press is reported as not handled; a stale one would send it to the
    // deleted pad.
    EXPECT_FALSE(buttons[0]->playMouseDown(onFirst, 0));
}

TEST(DPad, InLayerModeTheMenuIsALayerOfThePaneRememberedInLayerMemory)
{
    DPadRig rig;
    // Stops at two layers, or earlier if addLayer refuses, so it can't loop forever.
    while (rig.pane->getLayerCount() < 2 && rig.pane->addLayer())
    {
    }
    // Undoes the rig's hiding: in this mode the pad only switches layers, so the pane has to be
    // visible already.
    rig.pane->setVisibleInLayers(true, kDPadAllLayers, false);
    rig.pane->selectLayer(0);
    rig.dpad->setMenuMode(0);
    rig.dpad->setMenuPaneLayer(1);
    rig.click(kDPadCentre);
    EXPECT_FLOAT_EQ(rig.vi.value("DPAD", "LayMem"), 1.0f);
    EXPECT_EQ(rig.pane->getCurrentLayer(), 1);
    EXPECT_EQ(rig.dpad->menuState(), 1);
    const std::vector<AM_StateButton::Control*> buttons = rig.dpad->menuButtons();
    ASSERT_EQ(buttons.size(), kDPadCells.size());
    // Layer 1 is bit 1 of the mask, 1 << 1 = 2.
    EXPECT_EQ(buttons[0]->getLayerMask(), 2u) << "the buttons live on the menu's layer";
    rig.click(kDPadCentre);
    EXPECT_FLOAT_EQ(rig.vi.value("DPAD", "LayMem"), 0.0f);
    EXPECT_EQ(rig.pane->getCurrentLayer(), 0);
    EXPECT_EQ(rig.dpad->menuState(), 0);
}

// A mode parameter that names a value menu of its own takes sources from it: by name (the
// entry holding the text earliest, whatever the case) and by parameter index (the entry
// that best names the parameter as "module:parameter"). Each moves the coordinate too.
TEST(DPad, SourcesByNameAndByParameterComeFromTheValueMenu)
{
    // A static, so the list is registered once per process even if the test is repeated.
    static const bool added =
        AM_NamedValueLists::add({"DPadTestModes", "", {{0, "Off"}, {4, "DPAD:LayMem"}, {6, "Tiny Pad"}}});
    (void)added;
    DPadRig rig;
    auto& mode = const_cast<AM_ParamInfo&>(*rig.vi.findParameter("DPAD", "Mode"));
    // Renamed so that the menu's key is this test's own; the name no longer finds it.
    std::snprintf(mode.shortName, sizeof mode.shortName, "%s", "DPadTestModes");
    mode.flags2 |= AM_View_Display::kFlag2ValueMenu;
    // Connected again because the rig had connected the port before the flag and the new name were
    // set.
    rig.dpad->connectParameterPort(AM_View_DPad::Control::kPortMode, &mode);

    EXPECT_TRUE(rig.dpad->getMappedValue(0, "tINY", nullptr));
    EXPECT_FALSE(rig.dpad->getMappedValue(0, "Nowhere", nullptr));
    rig.dpad->setModulationSource(0, "tINY", nullptr);
    // Read by ParamID, as the parameter no longer goes by "Mode". "Tiny Pad" stands for value 6,
    // whose cell 7 is in column 4.
    EXPECT_FLOAT_EQ(rig.vi.getParameterValue(mode.ParamID, false), 6.0f);
    EXPECT_EQ(rig.dpad->getCoord().column, 4);

    const std::int32_t layMem = rig.vi.findParameter("DPAD", "LayMem")->ParamID;
    // The first argument is the kind of source, 0 for a name and 4 for a parameter index. It
    // equals the expected mode 4 only by coincidence; that value comes from the menu entry
    // "DPAD:LayMem".
    EXPECT_TRUE(rig.dpad->getMappedValue(4, nullptr, &layMem));
    rig.dpad->setModulationSource(4, nullptr, &layMem);
    EXPECT_FLOAT_EQ(rig.vi.getParameterValue(mode.ParamID, false), 4.0f);
    EXPECT_EQ(rig.dpad->getCoord().row, 1);
    EXPECT_EQ(rig.dpad->getCoord().column, 1);
}

// The command words of the flat menus: the edit menu's flags and pane, and a value set by
// number, for the mode (the coordinate follows) or for another parameter the entry carries.
TEST(DPad, MenuCommandWordsToggleFlagsAttachThePaneAndSetValues)
{
    DPadRig rig;
    AM_MenuEntry entry;
    const std::int32_t edit = AM_ViewControl::kEditMenuKind;
    for (const std::uint32_t sub : {1u, 2u})
    {
        // A command word holds the command in its low 16 bits and a number in the high ones. Here
        // 1 toggles iterating and 2 the invisible default, each sent once and so switched on.
        entry.id = static_cast<std::int32_t>((sub << 16) | AM_EditMenuCmd_ControlSpecific);
        EXPECT_TRUE(rig.dpad->executeMenuCommand({0, 0}, edit, 1, entry));
    }
    EXPECT_TRUE(rig.dpad->isIterating());
    EXPECT_TRUE(rig.dpad->isInvisibleDefault());
    entry.id = AM_ViewControl::kCmdChooseContainer;
    EXPECT_TRUE(rig.dpad->executeMenuCommand({0, 0}, edit, 1, entry));
    EXPECT_EQ(rig.dpad->getMenuPane(), nullptr) << "an entry without a pane detaches it";
    // The payload takes pointers to different types, so the pane is first converted to its
    // AM_ViewControl base.
    entry.payload = static_cast<AM_ViewControl*>(rig.pane);
    EXPECT_TRUE(rig.dpad->executeMenuCommand({0, 0}, edit, 1, entry));
    EXPECT_EQ(rig.dpad->getMenuPane(), rig.pane);

    // Cleared because a value command reads the payload as the parameter to set, and null means
    // the pad's own mode. The number 4 in the high bits then selects cell 5, at {1, 1}.
    entry.payload = nullptr;
    entry.id = (4 << 16) | AM_EditMenuCmd_ValueName;
    EXPECT_TRUE(rig.dpad->executeMenuCommand({0, 0}, 0, 1, entry));
    EXPECT_FLOAT_EQ(rig.mode(), 4.0f);
    EXPECT_EQ(rig.engineCoord(), (Coord{1, 1}));
    entry.payload = const_cast<AM_ParamInfo*>(rig.vi.findParameter("DPAD", "LayMem"));
    entry.id = (3 << 16) | AM_EditMenuCmd_ValueName;
    EXPECT_TRUE(rig.dpad->executeMenuCommand({0, 0}, 0, 1, entry));
    EXPECT_FLOAT_EQ(rig.vi.value("DPAD", "LayMem"), 3.0f);
    EXPECT_FLOAT_EQ(rig.mode(), 4.0f) << "another parameter's value leaves the mode alone";
}
