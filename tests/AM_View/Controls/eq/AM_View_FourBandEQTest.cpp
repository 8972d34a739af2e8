// The four-band EQ view: the menu with and without the mode port, the gain handle's ±28,
// the copy buffer between two views, drags and their limits, the double click, the
// timer's meters, the shapes' exact raised cosine and every mode's curves against goldens.

#include "AM_View/Controls/eq/AM_View_EQView.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/eq/AM_View_EQ6_View.h"
#include "AM_View/SliderTestEngine.h"
#include "support/GoldenPng.h"
#include "support/GoldenScales.h"
#include "support/ViewGraphics.h"

namespace
{
constexpr std::uint32_t kEq4Layers = 0xFFFFFFFFu;
// Indexed by port: four frequencies at 0 to 3, four gains at 4 to 7, four widths at 8 to 11 and
// the output gain at 12. The tests rely on this layout when they add a band number to 0, 4 or 8.
const char* const kEq4Names[] = {"FreqLS", "FreqM1", "FreqM2", "FreqHS", "GainLS", "GainM1", "GainM2",
                                 "GainHS", "SQLow",  "QM1",    "QM2",    "SQHigh", "OutGain"};
// Ports 13 to 25 repeat the table with an "M" suffix, so port 17 becomes "GainLSM". The mode port
// is answered first because it has no entry in the table.
std::string eq4Parameter(std::int32_t port)
{
    if (port == AM_View_EQView::kPortMode) return "Mode";
    return port < 13 ? kEq4Names[port] : std::string(kEq4Names[port - 13]) + "M";
}

// A view at (0, 0), 221 × 117 (middle line 58), with 10 × 10 band handles and an 8 × 6 gain
// handle; bound to "EQ4" unless told otherwise (the mode port only with `mode`).
struct FourBandRig
{
    // Declared before the view manager, which keeps a pointer to it: members are built in this
    // order and destroyed in reverse.
    SliderTestInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    AM_View_EQView* eq = nullptr;
    explicit FourBandRig(bool connect = true, bool mode = true)
    {
        vm.clearSetup();
        eq = new AM_View_EQView(&vm, {0, 0, 221, 117});
        vm.getSkinRoot()->addChildControl(eq, kEq4Layers, false);
        eq->setEditMode(false);
        eq->setVisibleInLayers(true, kEq4Layers, false);
        auto* handle = new ViewGraphics::SolidGraphic(&vm, "Four Handle", 0xf0b040ffu);
        handle->setWidth(10);
        handle->setHeight(10);
        auto* gain = new ViewGraphics::SolidGraphic(&vm, "Four Gain", 0x4080ffffu);
        gain->setWidth(8);
        gain->setHeight(6);
        vm.addGraphic(handle);
        vm.addGraphic(gain);
        for (std::int32_t i = 1; i <= 4; ++i)
            eq->setGraphic(handle, i);
        eq->setGraphic(gain, AM_View_EQView::kGraphicGainHandle);
        // Leaves only after the graphics are in place, so an unbound view still has its handles;
        // its values then come from set() alone.
        if (!connect) return;
        for (std::int32_t port = 0; port < AM_View_EQView::kPortCount; ++port)
        {
            if (port == AM_View_EQView::kPortMode && !mode) continue;
            EXPECT_TRUE(eq->connectParameterPort(port, vi.parameter("EQ4", eq4Parameter(port).c_str())))
                << port;
        }
    }
    AM_Colour* colour(const char* name, std::uint32_t rgba)
    {
        auto* c = new AM_Colour(&vm, name, rgba);
        vm.addColour(c);
        return c;
    }
    // Reads the test engine's side, which shows what a gesture or menu action in the view really
    // sent.
    float sent(std::int32_t port) { return vi.get("EQ4", eq4Parameter(port).c_str()); }
    // Hands a value straight to the view without passing through the engine, so it works on an
    // unbound view too.
    void set(std::int32_t port, float v) { eq->setParameterValue(port, &v); }
};

// Items that are not actions are skipped. The optional list gets one entry per returned text, so
// both share the same indexes.
std::vector<std::string> eq4MenuTexts(AM_Menu::Menu& menu, std::vector<bool>* checked = nullptr)
{
    std::vector<std::string> texts;
    for (const auto& item : menu.getItems())
        if (auto* a = dynamic_cast<AM_Menu::Action*>(item.get()))
        {
            texts.push_back(a->getText());
            if (checked) checked->push_back((a->getFlags() & AM_Menu::Action::kChecked) != 0);
        }
    return texts;
}
// Returns the first action with exactly this text, or null, which the tests read as "not offered".
AM_Menu::Action* eq4Action(AM_Menu::Menu& menu, const std::string& text)
{
    for (const auto& item : menu.getItems())
        if (auto* a = dynamic_cast<AM_Menu::Action*>(item.get()); a && a->getText() == text) return a;
    return nullptr;
}
} // namespace

TEST(FourBandEQView, TheMenuOffersTheModesOnlyWithAModePortAndPannedOnlyFromMaximum4)
{
    FourBandRig without(true, false);
    AM_Menu::Menu bare(&without.vm);
    without.eq->fillContextMenu(bare);
    EXPECT_EQ(eq4MenuTexts(bare), (std::vector<std::string>{"Copy", "Paste", "Clear"}));

    FourBandRig rig;
    // A fractional value must land on a whole mode: 2.4 gives 2.
    rig.set(AM_View_EQView::kPortMode, 2.4f);
    EXPECT_EQ(rig.eq->mode, 2);
    AM_Menu::Menu full(&rig.vm);
    std::vector<bool> checked;
    rig.eq->fillContextMenu(full);
    EXPECT_EQ(eq4MenuTexts(full, &checked),
              (std::vector<std::string>{"Copy", "Paste", "Clear", "EQ", "Peaks", "Filter LP-BP-BP-HP",
                                        "Bandpasses", "Panned BPs"}));
    // The modes follow the three buffer actions, so mode 2 ticks index 3 + 2 = 5, the filter
    // entry. "Bandpasses" at index 6 therefore sends 3.
    EXPECT_EQ(checked, (std::vector<bool>{false, false, false, false, false, true, false, false}));
    AM_Menu::Action* bandpasses = eq4Action(full, "Bandpasses");
    bandpasses->dispatch(bandpasses->getId());
    EXPECT_EQ(rig.sent(AM_View_EQView::kPortMode), 3.0f);
    // A mode parameter of maximum 3 hides "Panned BPs".
    ASSERT_TRUE(rig.eq->connectParameterPort(AM_View_EQView::kPortMode, rig.vi.parameter("EQ4", "Mode3")));
    // Filled anew after the port was bound again, because the entries depend on the parameter
    // connected at that moment. "Panned BPs" would be mode 4, above this parameter's maximum.
    AM_Menu::Menu short3(&rig.vm);
    rig.eq->fillContextMenu(short3);
    EXPECT_EQ(eq4Action(short3, "Panned BPs"), nullptr);
    EXPECT_NE(eq4Action(short3, "Bandpasses"), nullptr);
}

TEST(FourBandEQView, TheGainHandleDrawsAt28BeyondTheBandsRangeWhileTheValueGoesOnTo36)
{
    FourBandRig rig;
    AM_View_EQView& eq = *rig.eq;
    // The handle's six rows start at 58 - 3 - 2g, g shown at ±28 beyond ±24.
    for (const float gain : {30.0f, -30.0f, 10.0f})
    {
        rig.set(AM_View_EQView::kPortGlobalGain, gain);
        const float shown = AM_View_EQView::shownGain(gain);
        // Two pixels per unit: gain 10 starts at row 35, gain 30 (shown as 28) at -1 and gain -30
        // at 111. At the extremes, the rows checked just outside the handle, -2 and 117, lie off
        // the 117-row picture and must read as empty.
        const auto top = static_cast<std::int32_t>(58.0f - 3.0f - 2.0f * shown);
        AM_Context context;
        context.resize(221, 117);
        eq.draw(context);
        EXPECT_EQ(context.getPixel(217, top - 1) >> 24, 0u) << gain;
        EXPECT_NE(context.getPixel(217, top + 1) >> 24, 0u) << gain;
        EXPECT_EQ(context.getPixel(217, top + 6) >> 24, 0u) << gain;
    }
    // A drag of the handle up far beyond: 36 at most.
    rig.set(AM_View_EQView::kPortGlobalGain, 30.0f);
    // Pressed at the centre of the handle, which is where gain 30 is drawn, 28 units or 56 pixels
    // above the middle line.
    ASSERT_TRUE(eq.playMouseDown({217, 58 - 56}, 0));
    ASSERT_EQ(eq.dragged, AM_View_EQView::kGainHandle);
    eq.playMouseDrag({217, -200});
    EXPECT_EQ(rig.sent(AM_View_EQView::kPortGlobalGain), 36.0f);
    eq.playMouseUp({217, -200});
    // A band dragged beyond the area stops at 0 … 100 and ±24; with the secondary button
    // its width moves by the pointer's own movement.
    ASSERT_TRUE(eq.playMouseDown({10 + 2 * 40.0f, 58}, 0));
    // A handle's centre is at x = 10 + 2 × frequency, so band 1 at frequency 40 and gain 0 is
    // grabbed at (90, 58).
    ASSERT_EQ(eq.dragged, 1);
    eq.playMouseDrag({-40, -40});
    EXPECT_EQ(rig.sent(0 + 1), 0.0f);
    EXPECT_EQ(rig.sent(4 + 1), 24.0f);
    // The release counts as a last drag step: its own position is clamped and sent, here to the
    // opposite corner of the range.
    eq.playMouseUp({400, 400});
    EXPECT_EQ(rig.sent(1), 100.0f);
    EXPECT_EQ(rig.sent(5), -24.0f);
    // The drag left the band at 100 and -24; this brings its handle back under (90, 58) for the
    // next press.
    rig.set(1, 40.0f);
    rig.set(5, 0.0f);
    ASSERT_TRUE(eq.playMouseDown({90, 58}, AM_View_EQView::kSecondaryFlag));
    eq.playMouseDrag({90, 48});
    // Port 9 is the width of band 1 (8 + 1); ten pixels up give ten units.
    EXPECT_EQ(rig.sent(9), 10.0f);
    eq.playMouseUp({90, 48});
}

TEST(FourBandEQView, CopyAndPasteMoveThirteenValuesBetweenViewsClearAndDoubleClick)
{
    // Two rigs with separate engines and managers, so the values can only travel through the
    // shared copy buffer.
    FourBandRig one, two;
    const float values[] = {11, 22, 33, 44, 5, -6, 7, -8, 9, 10, 11, 12, -30};
    for (std::int32_t p = 0; p < 13; ++p)
        one.set(p, values[p]);
    AM_Menu::Menu menu(&one.vm);
    one.eq->fillContextMenu(menu);
    AM_Menu::Action* copy = eq4Action(menu, "Copy");
    copy->dispatch(copy->getId());
    AM_Menu::Menu other(&two.vm);
    two.eq->fillContextMenu(other);
    AM_Menu::Action* paste = eq4Action(other, "Paste");
    paste->dispatch(paste->getId());
    for (std::int32_t p = 0; p < 13; ++p)
        EXPECT_EQ(two.sent(p), values[p]) << p;
    two.eq->clearValues();
    // The defaults are frequencies 20, 40, 60 and 80, with zero for every gain and width.
    for (std::int32_t p = 0; p < 13; ++p)
        EXPECT_EQ(two.sent(p), p < 4 ? 20.0f * static_cast<float>(p + 1) : 0.0f) << p;
    // The timer reads the engine's meters; a double click takes them over.
    two.vi.set("EQ4", "GainM1M", 9.0f);
    two.vi.set("EQ4", "OutGainM", -4.0f);
    // Setting the engine's value alone does not reach the view; the tick polls it into the meters,
    // so it must come before the double click.
    two.eq->timerTick();
    EXPECT_EQ(two.eq->meters[5], 9.0f);
    // The point is away from every band handle, and the meters replace the values of all groups,
    // not of one band: port 18 goes to 5 and port 25 to 12.
    two.eq->playDoubleClick({5, 5}, 0);
    EXPECT_EQ(two.sent(5), 9.0f);
    EXPECT_EQ(two.sent(12), -4.0f);
    // The buffer is static and outlives both rigs, so it is reset to keep these values out of
    // other tests.
    AM_View_EQView::copyBuffer() = {};
}

TEST(FourBandEQView, BellsAndShelvesUseTheExactRaisedCosine)
{
    std::array<vec2, 101> curve{};
    AM_EQ6Shapes::bellCosine(curve.data(), 101, 50, 10, 0);
    // e = 1, half 50, step 0.02: at 50 + 25 the weight is 0.5, lowered by 10·c(0.25).
    const float c = (1.0f - std::cos(3.14159265f * 0.25f)) / 2.0f;
    // The weight 0.5 is squared to 0.25 before the cosine, giving c = 0.1464 and a height of about
    // -1.464.
    EXPECT_NEAR(curve[75].y, -10.0f * c, 1e-4f);
    EXPECT_NEAR(curve[50].y, -10.0f, 1e-5f);
    std::array<vec2, 101> shelf{};
    // The transition would end at 30 + 85 = 115, beyond the last point, so the curve is cut off
    // before it returns to zero.
    AM_EQ6Shapes::lowShelfCosine(shelf.data(), 101, 50, 10, 0);
    // s = 50 - 5 - 15 = 30, n = 85: below 30 the full amount, at 100 the weight 1 - 70/85.
    EXPECT_EQ(shelf[29].y, -10.0f);
    const float l = 1.0f - 70.0f / 85.0f;
    const float u = (l * l + 2.0f * l) / 3.0f;
    // Here l is about 0.176 and u about 0.128, which leaves the last point near -0.399.
    EXPECT_NEAR(shelf[100].y, -10.0f * (1.0f - std::cos(3.14159265f * u)) / 2.0f, 1e-4f);
}

TEST(FourBandEQView, EachModesCurvesMatchTheirGoldensAtScales1And2)
{
    for (std::int32_t mode : {0, 1, 2, 3, 4})
    {
        // A new unbound rig for each mode, so no picture depends on engine values or on the mode
        // drawn before.
        FourBandRig rig(false);
        AM_View_EQView& eq = *rig.eq;
        eq.setColour(rig.colour("Four Back", 0x141a22ffu), AM_View_EQView::kColBackground);
        eq.setColour(rig.colour("Four Frame", 0x607080ffu), AM_View_EQView::kColBorder);
        eq.setColour(rig.colour("Four Value", 0xf0b040ffu), AM_View_EQView::kColValue);
        eq.setColour(rig.colour("Four Meter", 0x4080ffffu), AM_View_EQView::kColMeter);
        const float values[] = {15, 38, 62, 85, 8, -6, 10, -4, 20, 40, 10, 60, 4};
        for (std::int32_t p = 0; p < 13; ++p)
        {
            rig.set(p, values[p]);
            // Meters keep the frequencies but halve the rest, so a gain of 8 is metered as 4 and
            // the two sets of curves stay apart at the same positions.
            rig.set(p + 13, values[p] * (p < 4 ? 1.0f : 0.5f));
        }
        rig.set(AM_View_EQView::kPortMode, static_cast<float>(mode));
        GoldenPng::expectDrawnAtScales("eqview_mode" + std::to_string(mode), 221, 117, 2,
                                       [&](AM_Context& context, std::int32_t) { eq.draw(context); });
    }
}
