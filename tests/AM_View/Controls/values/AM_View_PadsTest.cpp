// The pads as a user meets them: the XY pad's press and its meta-slot wizard; the multi-XY
// pad's hit radius, fine drag, info line, focus, the engine's menu table and the command
// word it sends back; and a fixture skin of the pads, the meta range editor and the knob's
// companion drawn at scales 1 and 2.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AM_View/control/AM_Modifiers.h"
#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/objects/AM_GuiObject.h"
#include "AM_View/control/AM_InfoLine.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "AM_View/Controls/values/AM_View_ControlLink.h"
#include "AM_View/Controls/AM_View_Controls.h"
#include "AM_View/Controls/values/AM_View_Knob.h"
#include "AM_View/Controls/values/AM_View_KnobInt.h"
#include "AM_View/Controls/modulation/AM_View_KnobModCompanion.h"
#include "AM_View/Controls/values/AM_View_MetaRange.h"
#include "AM_View/Controls/values/AM_View_MultiXY.h"
#include "AM_View/Controls/values/AM_View_XY.h"
#include "AM_View/SliderTestEngine.h"
#include "support/DrawingViewMan.h"
#include "support/GoldenPng.h"
#include "support/GoldenScales.h"
#include "support/LogCapture.h"
#include "support/OpenMenu.h"
#include "tests/AM_View/MenuActions.h"
#include "tests/AM_View/PlaceControl.h"

namespace
{
// Puts the pads on every layer, so that none is left out of hit tests or drawing because of its
// layer.
constexpr std::uint32_t kPadAllLayers = 0xFFFFFFFFu;

// What the pad tests share: an interface, a view manager that can answer its own popup menus, and
// helpers that place a control and bind its ports. Tests work in the skin root's coordinates, so a
// pad's own position has to be added to points inside it.
struct PadRig
{
    // Stays before vm, which holds its address and must be destroyed first.
    SliderTestInterface vi;
    OpenMenu::AnsweringViewMan vm{&vi, nullptr};

    PadRig() { vm.clearSetup(); }

    template <class T>
    T* place(T* control)
    {
        // Returns the control with its own type, so a test can place it and go on using the
        // members of its class.
        return placeShown(vm.getSkinRoot(), control, kPadAllLayers);
    }
    // Connects the port and then hands over the value the interface holds now, so that the control
    // and the engine start from the same number. A later vi.set changes the interface alone.
    void bind(AM_ViewControl& c, std::int32_t port, const char* module, const char* name)
    {
        c.connectParameterPort(port, vi.parameter(module, name));
        const float v = vi.get(module, name);
        c.setParameterValue(port, &v);
    }
    // A multi-XY pad at (10, 20) whose handle 0 (X1/Y1) and handle 1 (CUT2/RES2) are bound.
    AM_View_MultiXY* multi()
    {
        // Binds handle 0 and no other. Tests that work with handle 1 connect CUT2 and RES2
        // themselves, and the remaining handles stay absent.
        auto* m = place(new AM_View_MultiXY(&vm, {10, 20, 128, 128}));
        bind(*m, AM_View_MultiXY::xPort(0), "MXY", "X1");
        bind(*m, AM_View_MultiXY::yPort(0), "MXY", "Y1");
        return m;
    }
    std::vector<std::uint8_t>& block(const char* module, const char* name)
    {
        // The lookup creates the block when it does not exist yet. For a block parameter the
        // maximum value is its size in bytes, so the resize gives it the length the pad will
        // expect.
        std::vector<std::uint8_t>& b = vi.blocks[vi.position(module, name)];
        b.resize(static_cast<std::size_t>(vi.parameter(module, name)->maxValue));
        return b;
    }
};

// The menu's items as text: sub-menus in brackets, separators as "-".
std::string padMenuText(const AM_Menu::Menu& menu)
{
    // Works through sub-menus by calling itself. A sub-menu "Sub" holding "One" followed by "Last"
    // gives "[Sub:One],Last", so a single string comparison checks the nesting as well as the
    // order.
    std::string out;
    for (const auto& item : menu.getItems())
    {
        if (!out.empty()) out += ",";
        if (const auto* sub = dynamic_cast<const AM_Menu::Menu*>(item.get()))
            out += "[" + sub->getText() + ":" + padMenuText(*sub) + "]";
        else if (dynamic_cast<const AM_Menu::Action*>(item.get()))
            out += item->getText();
        else
            out += "-";
    }
    return out;
}

// One row of the engine's menu table before it is packed into bytes.
struct PadMenuEntry
{
    std::uint32_t command;
    const char* text; // copied without its terminator when it fills the 28 bytes
};
// Packs each entry into 32 bytes, 4 for the command word and 28 for the text, so entry 2 starts at
// byte 64. The block must already be large enough for all of them.
void writePadMenu(std::vector<std::uint8_t>& block, const std::vector<PadMenuEntry>& entries)
{
    // Clearing first removes what an earlier table left behind and gives every text shorter than
    // 28 bytes its terminating zero.
    std::fill(block.begin(), block.end(), 0);
    for (std::size_t e = 0; e < entries.size(); ++e)
    {
        std::uint8_t* at = block.data() + 32 * e;
        // Copied byte by byte in the machine's own order, which needs no alignment of the block.
        std::memcpy(at, &entries[e].command, 4);
        std::memcpy(at + 4, entries[e].text, std::min<std::size_t>(std::strlen(entries[e].text), 28));
    }
}
} // namespace

// --- the XY pad ---------------------------------------------------------------------------

TEST(XYPad, PressSetsBothAxesFromThePointAndClampsOutsideThePad)
{
    PadRig rig;
    auto* xy = rig.place(new AM_View_XY(&rig.vm, {0, 0, 167, 167}));
    rig.bind(*xy, AM_View_XY::kPortX, "VCF1", "Res");
    rig.bind(*xy, AM_View_XY::kPortY, "VCF1", "Cut");
    // The travel starts 3 pixels inside the edge and is 160 long, so the point 83 is (83 - 3) /
    // 160, or half of 0..100. Y runs upwards: the bottom at 3 + 160 gives 0, and a point above the
    // pad gives 100.
    const struct
    {
        vec2 point;
        float x, y;
    } cases[] = {
        {{3 + 80, 3 + 80}, 50, 50}, {{-40, 400}, 0, 0}, {{400, -40}, 100, 100}, {{3, 3 + 160}, 0, 0}};
    for (const auto& c : cases)
    {
        xy->mouseDown(c.point, 0);
        xy->mouseUp(c.point);
        EXPECT_FLOAT_EQ(rig.vi.get("VCF1", "Res"), c.x) << c.point.x;
        EXPECT_FLOAT_EQ(rig.vi.get("VCF1", "Cut"), c.y) << c.point.y;
    }
}

TEST(XYPad, AZeroRangeAxisHasNoValuePointAndDrawsAtItsStart)
{
    PadRig rig;
    auto* xy = rig.place(new AM_View_XY(&rig.vm, {0, 0, 167, 167}));
    rig.bind(*xy, AM_View_XY::kPortX, "MXY", "Far");
    rig.bind(*xy, AM_View_XY::kPortY, "VCF1", "Cut");
    // With minimum and maximum equal there is no fraction of the range to place the value at. One
    // such axis is enough to leave the point empty, although Y has a proper range.
    EXPECT_FALSE(xy->getValuePoint().has_value());
    // A press on a zero range keeps the axis finite.
    xy->mouseDown({80, 80}, 0);
    // Dividing by the empty range would give infinity or NaN, and that must not reach the engine.
    EXPECT_TRUE(std::isfinite(rig.vi.get("MXY", "Far")));
}

// Pad 2 owns the slot groups 3 and 4, one for each axis, with eight slots in each. The wizard
// points slots 1 to 4 at the four filters and writes -1 into slots 5 to 8, so nothing of an
// earlier setup stays active.
TEST(XYWizard, FiltersOnPadTwoAimsFourSlotsPerGroupAndClearsTheRest)
{
    PadRig rig;
    // The menu offers the wizard by product name, so this has to be set before the menu is built.
    rig.vi.productName = "Quint2";
    for (const char* vcf : {"VCF1", "VCF2", "VCF3", "VCF4"})
        rig.vi.setModuleUsed(vcf, true);
    auto* xy = rig.place(new AM_View_XY(&rig.vm, {0, 0, 167, 167}));
    rig.bind(*xy, AM_View_XY::kPortX, "PCore", "X_2");
    rig.bind(*xy, AM_View_XY::kPortY, "PCore", "Y_2");
    // The number comes from the bound parameters, here "X_2" and "Y_2", and selects the slot
    // groups that are checked below.
    ASSERT_EQ(xy->getPadNumber(), 2);

    AM_Menu::Menu menu(&rig.vm);
    xy->buildContextMenu(menu);
    AM_Menu::Action* filters = findMenuAction(menu, "Filters");
    ASSERT_NE(filters, nullptr);
    {
        TestLogCapture log;
        testing::internal::CaptureStdout();
        // Chosen through the menu entry and not by calling the wizard, so the link between the two
        // is tested as well.
        filters->dispatch(filters->getId());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the host's console stays quiet";
        // Exactly one message for the first slot, so the slot is written once and not first
        // cleared and then set.
        EXPECT_EQ(TestLogCapture::countContaining("setting MT31 to"), 1);
    }

    const char* vcfs[] = {"VCF1", "VCF2", "VCF3", "VCF4"};
    for (int s = 1; s <= 8; ++s)
    {
        const std::string x = "MT3" + std::to_string(s), y = "MT4" + std::to_string(s);
        // A slot stores its target as the parameter's position, held in a float. The filter's name
        // is looked up just for the first four slots, which keeps the index within the array.
        const float wantX = s <= 4 ? static_cast<float>(rig.vi.position(vcfs[s - 1], "Res")) : -1.0f;
        const float wantY = s <= 4 ? static_cast<float>(rig.vi.position(vcfs[s - 1], "Cut")) : -1.0f;
        EXPECT_FLOAT_EQ(rig.vi.get("PCore", x.c_str()), wantX) << x;
        EXPECT_FLOAT_EQ(rig.vi.get("PCore", y.c_str()), wantY) << y;
    }
    // Res sits at 20 of 0 … 100: +50 % reaches 70, −100 % stops at the minimum.
    EXPECT_FLOAT_EQ(rig.vi.get("PCore", "ML31"), 50.0f);
    // What is stored is the distance from the present value that can really be travelled: 20 - 100
    // would be -80, and stopping at 0 leaves -20.
    EXPECT_FLOAT_EQ(rig.vi.get("PCore", "MR31"), -20.0f);
    // Cut sits at 60: +50 % stops at the maximum, −50 % reaches 10.
    EXPECT_FLOAT_EQ(rig.vi.get("PCore", "ML41"), 40.0f);
    // 60 - 50 is 10 and still within the range, so this distance is kept whole. On the other side
    // 60 + 50 stops at 100, which leaves 40.
    EXPECT_FLOAT_EQ(rig.vi.get("PCore", "MR41"), -50.0f);
    // The pad's label is a block of bytes read here as a C string, so the wizard has to write the
    // terminating zero as well.
    EXPECT_STREQ(reinterpret_cast<const char*>(rig.vi.blocks[rig.vi.position("QMas", "XY2L")].data()),
                 "Filters");
}

TEST(XYWizard, AnInactiveFilterIsSkippedAndOtherProductsHaveNoWizard)
{
    PadRig rig;
    rig.vi.productName = "Quint2";
    // VCF2 is left out on purpose, to make a gap in the middle of the list and not at its end.
    for (const char* vcf : {"VCF1", "VCF3", "VCF4"})
        rig.vi.setModuleUsed(vcf, true);
    auto* xy = rig.place(new AM_View_XY(&rig.vm, {0, 0, 167, 167}));
    // Binding X is enough to tell the pad its number; the wizard still goes through both axes, as
    // the two messages below show.
    rig.bind(*xy, AM_View_XY::kPortX, "PCore", "X_2");
    {
        TestLogCapture log;
        testing::internal::CaptureStdout();
        xy->runWizard(0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(TestLogCapture::countEqual("XY Wizard: Module inactive: VCF2"), 2) << "once for each axis";
    }
    // The filters behind the gap move up: VCF1 takes slot 1, VCF3 slot 2 and VCF4 slot 3, which
    // leaves slot 4 at -1.
    EXPECT_FLOAT_EQ(rig.vi.get("PCore", "MT33"), static_cast<float>(rig.vi.position("VCF4", "Res")));
    EXPECT_FLOAT_EQ(rig.vi.get("PCore", "MT34"), -1.0f);

    // The same pad with another product name: the name is asked for each time, not remembered from
    // the first run.
    rig.vi.productName = "SarvoPro";
    AM_Menu::Menu menu(&rig.vm);
    xy->buildContextMenu(menu);
    EXPECT_EQ(findMenuAction(menu, "Filters"), nullptr);
    // A value the wizard did not leave there, so that a slot that was cleared or aimed again would
    // be noticed.
    rig.vi.set("PCore", "MT31", 7);
    {
        TestLogCapture log;
        testing::internal::CaptureStdout();
        xy->runWizard(0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        // Compares the whole log, so this one line has to be all that was written.
        EXPECT_EQ(TestLogCapture::snapshot(), std::vector<std::string>{"NO WIZARD SELECTED"});
    }
    EXPECT_FLOAT_EQ(rig.vi.get("PCore", "MT31"), 7.0f);
}

// A context press answers whether an entry of its menu was chosen; a plain press is always
// taken.
TEST(XYPad, AContextPressAnswersWhetherAnEntryWasChosen)
{
    // The empty answer stands for a menu closed without a choice.
    for (const char* answer : {"MidiLearn", ""})
    {
        PadRig rig;
        auto* xy = rig.place(new AM_View_XY(&rig.vm, {0, 0, 167, 167}));
        rig.bind(*xy, AM_View_XY::kPortX, "VCF1", "Res");
        rig.vm.answer = answer;
        // The answer must be in place before this press, as the menu opens and closes within the
        // call.
        EXPECT_EQ(xy->mouseDown({80, 80}, AM_Modifier::Secondary), *answer != '\0') << answer;
        EXPECT_TRUE(xy->mouseDown({80, 80}, 0)) << answer;
    }
}

// --- the multi-XY pad ---------------------------------------------------------------------

TEST(MultiXYPad, PressWithinTwelvePixelsOfARadiusTenHandleHitsFourteenMisses)
{
    PadRig rig;
    AM_View_MultiXY* m = rig.multi();
    // Values 0 of −50 … 50: the centre of the travel, (10 + 64, 20 + 64).
    const struct
    {
        float dx;
        std::int32_t hit;
    } cases[] = {{0, 0}, {10, 0}, {12, 0}, {-12, 0}, {14, -1}, {-14, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(m->hitHandle({74 + c.dx, 84}), c.hit) << c.dx;
}

TEST(MultiXYPad, FineDragOfOneHundredFiftyPixelsAddsOneAndAHalfInHundredths)
{
    PadRig rig;
    AM_View_MultiXY* m = rig.multi();
    // With Shift a pixel counts for 0.01, so the 150.004 pixels travelled below come to 1.50004,
    // which is stored as 1.5.
    m->mouseDown({74, 84}, AM_Modifier::Shift);
    // The way is split into two events, so a move that lost its remainder or started again from
    // the press point would end at another value.
    m->mouseDrag({149, 84});
    m->mouseDrag({224.004f, 84});
    m->mouseUp({224.004f, 84});
    EXPECT_FLOAT_EQ(rig.vi.get("MXY", "X1"), 1.5f);
    EXPECT_FLOAT_EQ(rig.vi.get("MXY", "Y1"), 0.0f);
    // A coarse drag keeps the grip offset and stores whole numbers.
    rig.vi.set("MXY", "X1", 0.0f);
    // Pressed 2 pixels right of the centre. The handle's centre can travel 128 - 2 × 10 = 108
    // pixels, so 27.2 pixels of 100 units are 25.2, stored as 25. If the handle jumped to the
    // pointer, 29.2 pixels would give 27.
    m->mouseDown({76, 84}, 0);
    // Released without a drag event in between, so the release has to apply its own position.
    m->mouseUp({76 + 27.2f, 84});
    EXPECT_FLOAT_EQ(rig.vi.get("MXY", "X1"), 25.0f);
}

TEST(MultiXYPad, InfoLineCombinesTheShortNamesAndSignsTheValues)
{
    PadRig rig;
    AM_View_MultiXY* m = rig.multi();
    rig.bind(*m, AM_View_MultiXY::xPort(1), "MXY", "CUT2");
    rig.bind(*m, AM_View_MultiXY::yPort(1), "MXY", "RES2");
    // Set without a fine drag, the values are rounded to whole numbers first: -12.34 becomes -12
    // and is shown as "-12.0".
    m->setHandleValues(1, 5.0f, -12.34f);
    const AM_InfoLine* line = rig.vm.getInfoLine(0);
    EXPECT_STREQ(line->nameText, "CUT/RES 2");
    EXPECT_STREQ(line->valueText, "+05.0/-12.0");
    EXPECT_EQ(line->state, 1);
    // An ending number that both names share moves behind the pair, and a beginning they share is
    // written once in front. "X_1" and "Y_2" have different numbers and stay whole. Two equal
    // names must not shrink to nothing, so "A" and "A" give "A/A".
    const struct
    {
        const char *a, *b, *combined;
    } names[] = {{"CUT2", "RES2", "CUT/RES 2"},
                 {"X_1", "Y_1", "X/Y 1"},
                 {"X_1", "Y_2", "X_1/Y_2"},
                 {"Cutoff", "Reso", "CUTOFF/RESO"},
                 {"LFO1RATE", "LFO1DEPTH", "LFO1 RATE/DEPTH"},
                 {"A", "A", "A/A"}};
    for (const auto& n : names)
        EXPECT_EQ(AM_View_MultiXY::combineAxisNames(n.a, n.b), n.combined) << n.a << " " << n.b;
}

TEST(MultiXYPad, FineValuesKeepHundredthsInTheInfoLine)
{
    PadRig rig;
    AM_View_MultiXY* m = rig.multi();
    rig.bind(*m, AM_View_MultiXY::xPort(1), "MXY", "CUT2");
    rig.bind(*m, AM_View_MultiXY::yPort(1), "MXY", "RES2");
    // Handle 1 at (5, −12.3): a fine press and no move stores what it found.
    rig.vi.set("MXY", "CUT2", 5.0f);
    rig.vi.set("MXY", "RES2", -12.3f);
    // The centre is counted from the pad's own corner, which is why the pad's position of 10 and
    // 20 is added for the press.
    const vec2 c = m->handleCentre(1);
    m->mouseDown({10 + c.x, 20 + c.y}, AM_Modifier::Shift);
    m->mouseUp({10 + c.x, 20 + c.y});
    // A coarse press would have rounded -12.3 to -12.0, so the digit after the point shows that
    // the fine press kept the value.
    EXPECT_STREQ(rig.vm.getInfoLine(0)->valueText, "+05.0/-12.3");
}

TEST(MultiXYPad, CommandWordGoesToAFourByteBlockAndAnEightByteOneLogsItsSize)
{
    PadRig rig;
    AM_View_MultiXY* m = rig.multi();
    // Has bits set in the lower three bytes, so a word cut down to its low byte or its low half
    // would not compare equal at the end.
    const std::uint32_t word = 0x00030000u | 0x4000u | 7u;
    {
        TestLogCapture log;
        // Nothing is bound to the command port yet; the call has to report that and return.
        m->callCommand(word, "Init");
        EXPECT_EQ(TestLogCapture::countContaining("but port not set."), 1);
    }
    rig.bind(*m, AM_View_MultiXY::kPortCommand, "MXY", "Cmd8");
    {
        TestLogCapture log;
        m->callCommand(word, "Init");
        EXPECT_EQ(TestLogCapture::countContaining("'Init', size of complex parameter is 8, expected 4."), 1);
        // Uses count, because looking the block up with brackets would create the very entry that
        // must not exist.
        EXPECT_EQ(rig.vi.blocks.count(rig.vi.position("MXY", "Cmd8")), 0u);
    }
    // Binds the same port again, now to a block of the right size, and the word that was refused
    // above goes through.
    rig.bind(*m, AM_View_MultiXY::kPortCommand, "MXY", "Cmd");
    m->callCommand(word, "Init");
    const std::vector<std::uint8_t>& sent = rig.vi.blocks[rig.vi.position("MXY", "Cmd")];
    ASSERT_EQ(sent.size(), 4u);
    std::uint32_t got = 0;
    std::memcpy(&got, sent.data(), 4);
    EXPECT_EQ(got, word);
}

TEST(MultiXYPad, MenuTableNestsClosesAtTheTopAndReadsFullTextsWithinTheirBytes)
{
    PadRig rig;
    AM_View_MultiXY* m = rig.multi();
    rig.bind(*m, AM_View_MultiXY::kPortMenu, "MXY", "Menu");
    rig.bind(*m, AM_View_MultiXY::kPortCommand, "MXY", "Cmd");
    // Fills its 28 bytes completely, so the next byte in the table belongs to the command word of
    // the entry after it. A reader looking for a terminating zero would run on into that.
    const char* full = "ABCDEFGHIJKLMNOPQRSTUVWXYZ01"; // 28 characters, no terminator
    // A sub-menu of two entries, the second a full-length text that closes it (asking for
    // seven, more menus than are open); then an entry into the top menu again.
    writePadMenu(rig.block("MXY", "Menu"), {{0x800u | 0x4000u, "Sub"},
                                            {0x4000u | 1u, "One"},
                                            {0x4000u | (7u << 8) | 2u, full},
                                            {0x4000u | 3u, "Last"}});
    AM_Menu::Menu menu(&rig.vm);
    m->buildContextMenu(menu);
    // "Last" stands outside the brackets: closing seven menus with one open ends at the top menu,
    // which still takes the entries that follow.
    EXPECT_EQ(padMenuText(menu), std::string("[Sub:One,") + full + "],Last");
    AM_Menu::Action* two = findMenuAction(menu, full);
    ASSERT_NE(two, nullptr);
    // Choosing the entry sends its command word back to the engine. The low byte holds the entry's
    // own number, here 2, and is compared alone below.
    two->dispatch(two->getId());
    std::uint32_t got = 0;
    std::memcpy(&got, rig.vi.blocks[rig.vi.position("MXY", "Cmd")].data(), 4);
    EXPECT_EQ(got & 0xFFu, 2u);
    // The end bit stops the table.
    writePadMenu(rig.block("MXY", "Menu"), {{0x4000u | 1u, "One"}, {0x8000u, ""}, {0x4000u, "Never"}});
    // A second menu object, so that its text shows the new table and none of the entries built
    // before.
    AM_Menu::Menu again(&rig.vm);
    m->buildContextMenu(again);
    EXPECT_EQ(padMenuText(again), "One");
}

TEST(MultiXYPad, FocusOutsideTheHandlesFocusesNoneAndTheWheelWalksOnHandles)
{
    PadRig rig;
    AM_View_MultiXY* m = rig.multi();
    rig.bind(*m, AM_View_MultiXY::xPort(1), "MXY", "CUT2");
    rig.bind(*m, AM_View_MultiXY::yPort(1), "MXY", "RES2");
    rig.bind(*m, AM_View_MultiXY::kPortFocused, "MXY", "Focus");
    // No handle has the number 9, so it must be read as no focus and not used as an index.
    rig.vi.set("MXY", "Focus", 9.0f);
    EXPECT_EQ(m->getFocusedHandle(), -1);
    for (std::int32_t i = 0; i < AM_View_MultiXY::kHandles; ++i)
        EXPECT_NE(m->getHandleState(i), AM_View_MultiXY::kFocused) << i;
    // From no focus a step up starts at handle 0.
    m->mouseWheel(0, 1, 0, {0, 0}, false);
    EXPECT_FLOAT_EQ(rig.vi.get("MXY", "Focus"), 0.0f);
    // Handle 1 focused, 0 and 1 on, the rest absent: up wraps over the absent ones to 0.
    rig.vi.set("MXY", "Focus", 1.0f);
    // Going up from 1 passes the handles that have no parameters and comes round to 0; stopping at
    // one of them would focus something that cannot be seen.
    m->mouseWheel(0, 1, 0, {0, 0}, false);
    EXPECT_FLOAT_EQ(rig.vi.get("MXY", "Focus"), 0.0f);
}

// In edit mode a right click on the pad, through the view manager, opens its edit menu:
// its name first, whose choice does nothing, then the entries every control has.
TEST(MultiXYPad, TheEditMenuStartsWithTheNameWhichDoesNothingAndKeepsTheCommonEntries)
{
    PadRig rig;
    // Placed before the pad, so it is the root's first child. The checks on the order below depend
    // on that.
    auto* before = rig.place(new AM_View_XY(&rig.vm, {200, 20, 40, 40}));
    AM_View_MultiXY* m = rig.multi();
    m->setName("Pads");
    // The view manager and the pad each have their own edit mode and both are switched on. The
    // click at (20, 30) lies inside the pad and well away from the other control.
    rig.vm.setEditModeOn(true);
    m->setEditMode(true);
    rig.vm.handleMouseDown({20, 30}, AM_Modifier::Secondary);
    const std::vector<std::string> texts = OpenMenu::textsIn(rig.vm, "");
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), "Pads");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "send to back"), texts.end());
    const std::int32_t title = OpenMenu::find(rig.vm, "Pads");
    ASSERT_GT(title, 0);
    const AM_MenuEntry* entry = rig.vm.getMenuEntry(title);
    // An id of 0 marks the title as an entry without a command.
    EXPECT_EQ(entry->id, 0);
    // The result has to be true although nothing happens: the pad has dealt with the choice
    // itself.
    EXPECT_TRUE(m->executeMenuCommand({20, 30}, AM_ViewControl::kEditMenuKind, title, *entry));
    rig.vm.finishPopupMenu(title);
    EXPECT_STREQ(m->getName(), "Pads");
    // Name and order are both unchanged, so choosing the title did not fall through to one of the
    // common commands.
    EXPECT_EQ(rig.vm.getSkinRoot()->firstChildControl(), before);
    // The common entries still reach the base.
    rig.vm.openEditMenu(m, {20, 30});
    ASSERT_TRUE(OpenMenu::choose(rig.vm, "send to back"));
    // The first child is the one furthest back, so the pad has changed places with the control
    // that was there before.
    EXPECT_EQ(rig.vm.getSkinRoot()->firstChildControl(), m);
}

// A label or other object attached to the XY pad or the meta range editor counts its
// position from theirs, whichever way it is attached; other controls leave that choice to
// the caller.
TEST(Pads, AttachedObjectsOfTheXYPadAndTheMetaRangeSitRelativeToThem)
{
    PadRig rig;
    // Where the child must end up when attached as not relative. The first two add their own
    // corner all the same: 30 + 5 and 40 + 7 give (35, 47). The multi-XY pad leaves the child at
    // its own (5, 7).
    const struct
    {
        AM_ViewControl* control;
        float x, y;
    } cases[] = {{rig.place(new AM_View_XY(&rig.vm, {30, 40, 167, 167})), 35, 47},
                 {rig.place(new AM_View_MetaRange(&rig.vm, {100, 60, 167, 20})), 105, 67},
                 {rig.place(new AM_View_MultiXY(&rig.vm, {10, 20, 128, 128})), 5, 7}};
    for (const auto& c : cases)
        for (bool relative : {false, true})
        {
            // A new child for each pass, since attaching may move it and the second pass has to
            // start from (5, 7) again.
            auto* child = new AM_View_MultiXY(&rig.vm, {5, 7, 20, 10});
            c.control->addChildControl(child, kPadAllLayers, relative);
            const float x = relative ? c.control->getBounds().x + 5 : c.x;
            const float y = relative ? c.control->getBounds().y + 7 : c.y;
            EXPECT_FLOAT_EQ(child->getBounds().x, x) << c.control->getName() << relative;
            EXPECT_FLOAT_EQ(child->getBounds().y, y) << c.control->getName() << relative;
        }
}

// MIDI learn may take the knob, the rotary switch, the multi-XY pad and (unless its skin
// says no) the control link, and only those draw the learn marker; the XY pad, the meta
// range editor and the companion never do, learnable parameters or not.
TEST(Pads, OnlyControlsMidiLearnMayTakeDrawTheLearnMarker)
{
    PadRig rig;
    rig.vm.addColour(new AM_Colour(&rig.vm, "CC unset", 0xff0000ffu));
    // Kept in a variable besides its row in the table, because its property is changed after the
    // loop.
    auto* link = rig.place(new AM_View_ControlLink(&rig.vm, {0, 0, 40, 40}));
    const struct
    {
        AM_ViewControl* control;
        bool learnable;
    } cases[] = {{rig.place(new AM_View_Knob(&rig.vm, {0, 0, 40, 40})), true},
                 {rig.place(new AM_View_KnobInt(&rig.vm, {0, 0, 40, 40})), true},
                 {rig.place(new AM_View_MultiXY(&rig.vm, {0, 0, 40, 40})), true},
                 {link, true},
                 {rig.place(new AM_View_XY(&rig.vm, {0, 0, 40, 40})), false},
                 {rig.place(new AM_View_MetaRange(&rig.vm, {0, 0, 40, 40})), false},
                 {rig.place(new AM_View_KnobModCompanion::Control(&rig.vm, {0, 0, 40, 40})), false}};
    const AM_ParamInfo* res = rig.vi.parameter("VCF1", "Res");
    for (const auto& c : cases)
    {
        // Every port of every control gets the same learnable parameter, so a missing marker
        // cannot be put down to a control without parameters.
        for (std::int32_t port = 0; port < c.control->getNumPorts(); ++port)
            c.control->connectParameterPort(port, res);
        EXPECT_EQ(c.control->isMidiLearnable(), c.learnable) << c.control->getName();
        std::vector<const AM_ParamInfo*> learnable;
        c.control->collectLearnableParameters(learnable);
        AM_Context context;
        context.resize(48, 48);
        context.clear();
        // Counts the pixels written and does not look at the picture, so the check does not depend
        // on the marker's shape.
        const std::uint32_t before = context.getPixelsWritten();
        c.control->drawMidiMarker(context);
        // Being learnable is not enough: a control that collects no parameter has nothing to mark
        // and must draw nothing.
        EXPECT_EQ(context.getPixelsWritten() > before, c.learnable && !learnable.empty())
            << c.control->getName();
    }
    // Comes after the loop, which expects the link to be learnable as it is by default.
    link->setProperty("isMidiLearnable", 1, "no");
    EXPECT_FALSE(link->isMidiLearnable());
}

// --- the fixture skin of the pads ---------------------------------------------------------

namespace
{
std::string padsFixtureText()
{
    // Opened as binary so the line ends reach the parser as they stand in the file. A file that
    // cannot be opened gives an empty text, which the test checks for.
    std::ifstream in(std::string(SARVO_TEST_DATA) + "/view/skins/PadsFixtureSkin.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

TEST(PadsFixtureSkin, TheFourControlsDrawTheirGoldensAtScales1And2)
{
    // The control classes are provided before any view manager is made, as each one has to know
    // every type the skin names.
    AM_View_Controls::provideControlClasses();
    AM_View_ControlsRegistrar::provideControlClass(&AM_View_Pane::typeRecord, sizeof(AM_View_Pane));
    // Lives outside the drawing function, so both scales show the same values and differ in size
    // alone.
    SliderTestInterface vi;
    // The choices of this parameter by number; the value 1 set on the next line is therefore
    // "Env".
    vi.valueTexts[vi.position("FILT", "Cutoff Source")] = {"None", "Env"};
    vi.set("FILT", "Cutoff Source", 1.0f);
    vi.set("FILT", "Cutoff Depth", 50.0f);
    // A meta slot holds the position of its target, so this aims the first slot of pad 1 at the
    // first filter's resonance parameter.
    vi.set("PCore", "MT11", static_cast<float>(vi.position("VCF1", "Res")));
    vi.set("PCore", "X_1", 60.0f);
    vi.set("MXY", "X1", -20.0f);
    vi.set("MXY", "CUT2", 30.0f);
    vi.set("MXY", "RES2", 25.0f);
    GoldenPng::expectAtScales(
        "pads_fixture", 2,
        [&](std::int32_t scale, GoldenPng::Image& picture)
        {
            // Declared before vm, which draws into it, so it is destroyed after it. Both are made
            // anew for each scale.
            AM_Context offscreen;
            DrawingViewMan vm(&vi, offscreen);
            const std::string skin = padsFixtureText();
            // A failed assertion leaves just this function and not the whole test, so the picture
            // stays unfilled and the comparison still runs.
            ASSERT_FALSE(skin.empty());
            vm.parseSetupLine(skin.c_str(), static_cast<std::int32_t>(skin.size()), false);
            // The values above were set before these controls existed. Sending them all again is
            // how the controls get to know them.
            vi.resendAllParameters();
            AM_ViewControl* root = vm.getRootControl();
            for (const char* name :
                 {"Pad Page", "Pad XY", "Pad Multi", "Pad Meta", "Pad Cutoff", "Pad Companion"})
                ASSERT_NE(findGuiObjectByName(root, name), nullptr) << name;
            auto* meta = dynamic_cast<AM_View_MetaRange*>(findGuiObjectByName(root, "Pad Meta"));
            ASSERT_NE(meta, nullptr);
            // No timer runs in the test, so the tick that the range editor would get from it is
            // given by hand before drawing.
            meta->timerTick();
            auto* companion =
                dynamic_cast<AM_View_KnobModCompanion::Control*>(findGuiObjectByName(root, "Pad Companion"));
            ASSERT_NE(companion, nullptr);
            // Sent by hand as well, once the whole skin has been read and the other controls are
            // there to be found.
            companion->receiveMessage(nullptr, kMsg_SkinSetUp, 0, nullptr);

            // The fixture is 380 by 210 units, so scale 2 draws 760 by 420 pixels. The size and
            // the scale have to change together, or the drawing would be cut off or fill a part of
            // the picture.
            offscreen.resize(380 * scale, 210 * scale);
            offscreen.setScale(static_cast<float>(scale), 380 * scale, 210 * scale);
            offscreen.clear();
            vm.drawAll();
            // Taken before the function ends, because the context and its pixels go away with it.
            picture = GoldenPng::wholeOf(offscreen);
        });
}
