// The parameter value display: how it chooses between menu and drag, its stepping, its
// texts, its value, context and destination menus, the drop of a source and the
// modulation beam that assigns a destination.

#include "AM_View/Controls/values/AM_View_Display.h"
#include "AM_View/control/AM_Modifiers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AM_View/Controls/text/AM_View_Label.h"
#include "AM_View/control/AM_PanelNames.h"
#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "AM_View/BrowserOverlaysRig.h"
#include "AM_View/Controls/values/AM_View_Slider.h"
#include "AM_View/SliderTestEngine.h"
#include "AM_View/ViewInterfaceRig.h"
#include "DovuvUzuzuzuFrame/AM_NamedValueLists.h"
#include "support/GoldenPng.h"
#include "support/GoldenScales.h"
#include "support/LogCapture.h"
#include "tests/AM_View/PlaceControl.h"

namespace
{
constexpr std::uint32_t kDisplayAllLayers = 0xFFFFFFFFu;

// A value menu of the kinds of entries definitions hold, registered once for the process.
const char* displayTestMenuKey()
{
    static const bool added = AM_NamedValueLists::add(
        {"DispMenu", "", {{0, "Off"}, {1, "#hidden"}, {-1, "-"}, {2, "Two"}, {0, "default"}, {3, "Three"}}});
    (void)added;
    return "DispMenu";
}

struct DisplayRig
{
    SliderTestInterface vi;
    AM_ViewMan vm{&vi, nullptr};

    DisplayRig() { vm.clearSetup(); }
    template <class T>
    T* place(T* control)
    {
        return placeShown(vm.getSkinRoot(), control, kDisplayAllLayers);
    }
    AM_View_Display* display(const char* module, const char* name, AM_Rect bounds = {10, 10, 80, 14})
    {
        auto* d = place(new AM_View_Display(&vm, bounds));
        d->connectParameterPort(0, vi.parameter(module, name));
        return d;
    }
    // A GATE integer of that range (the table's own range is changed for this rig).
    AM_View_Display* rangeDisplay(float maximum)
    {
        vi.editParameter("GATE", "Steps").maxValue = maximum;
        return display("GATE", "Steps");
    }
};

std::vector<std::string> displayMenuTexts(const AM_Menu::Menu& menu)
{
    std::vector<std::string> texts;
    for (const auto& item : menu.getItems())
        texts.push_back(dynamic_cast<AM_Menu::Separator*>(item.get()) ? "-" : item->getText());
    return texts;
}

AM_Menu::Menu* displaySubMenu(const AM_Menu::Menu& menu, const std::string& title)
{
    for (const auto& item : menu.getItems())
        if (auto* sub = dynamic_cast<AM_Menu::Menu*>(item.get()); sub && sub->getText() == title) return sub;
    return nullptr;
}

AM_Menu::Action* displayAction(const AM_Menu::Menu& menu, const std::string& text)
{
    for (const auto& item : menu.getItems())
        if (auto* a = dynamic_cast<AM_Menu::Action*>(item.get()); a && a->getText() == text) return a;
    return nullptr;
}
} // namespace

TEST(Display, FortyNineStepsOpenAMenuFiftyDragAndSourceSelectorsUseTheModulationMenu)
{
    {
        DisplayRig rig;
        AM_View_Display* d = rig.rangeDisplay(49);
        d->mouseDown({20, 15}, 0);
        EXPECT_TRUE(rig.vm.isMenuOpen()) << "0 ... 49 opens the value menu";
        d->mouseUp({20, 15});
    }
    {
        DisplayRig rig;
        AM_View_Display* d = rig.rangeDisplay(50);
        d->mouseDown({20, 15}, 0);
        EXPECT_FALSE(rig.vm.isMenuOpen());
        d->mouseDrag({20, 12});
        d->mouseUp({20, 12});
        EXPECT_FLOAT_EQ(rig.vi.get("GATE", "Steps"), 3.0f) << "0 ... 50 drags: three pixels up, three steps";
        EXPECT_EQ(rig.vm.getUndoHistory().stepCount(), 1);
        // A double click of a display that dragged resets it.
        d->doubleClick({20, 12}, 0);
        EXPECT_FLOAT_EQ(rig.vi.get("GATE", "Steps"), 0.0f);
    }
    DisplayRig rig;
    AM_View_Display* source = rig.display("MM1", "Source");
    ASSERT_NE(source->getValueMenu(), nullptr);
    EXPECT_EQ(source->getValueMenu()->key, "ModulationMenu");
    EXPECT_EQ(source->getDragMode(), 2) << "a menu, however many sources";
    const float one = 1.0f;
    source->setParameterValue(0, &one);
    EXPECT_EQ(source->displayText(), "Mod Wheel");
    // A source named by a drop selects the menu's entry.
    ASSERT_TRUE(source->getMappedValue(0, "Mod Wheel", nullptr));
    source->setModulationSource(0, "LFO 2", nullptr);
    EXPECT_FLOAT_EQ(rig.vi.get("MM1", "Source"), 16.0f);
    // Ten sources and no menu flag keep value strings.
    rig.vi.editParameter("GATE", "Steps").flags |= kParam_ModSourceSelector;
    AM_View_Display* small = rig.rangeDisplay(10);
    EXPECT_EQ(small->getValueMenu(), nullptr);
    EXPECT_EQ(small->getValueStrings().size(), 11u);
    EXPECT_EQ(small->getDragMode(), 0);
}

TEST(Display, StepModeDragsFromAllowedValueToAllowedValueShiftStepsByOne)
{
    DisplayRig rig;
    AM_ParamInfo& steps = rig.vi.editParameter("GATE", "Steps");
    steps.maxValue = 8;
    steps.flags2 |= kParam2_Mapped;
    steps.stepMask[0] = (1u << 0) | (1u << 4) | (1u << 8);
    AM_View_Display* d = rig.display("GATE", "Steps");
    d->setProperty("forceDrag", 0, "yes");
    rig.vi.set("GATE", "Steps", 4.0f);
    const float four = 4.0f;
    d->setParameterValue(0, &four);
    d->mouseDown({20, 15}, 0);
    d->mouseDrag({20, -200});
    EXPECT_FLOAT_EQ(rig.vi.get("GATE", "Steps"), 8.0f) << "one allowed step, however far";
    d->mouseUp({20, -200});
    const float back = 4.0f;
    d->setParameterValue(0, &back);
    d->mouseDown({20, 15}, AM_Modifier::Shift);
    for (float y : {14.0f, 13.0f, 12.0f})
        d->mouseDrag({20, y});
    d->mouseUp({20, 12});
    EXPECT_FLOAT_EQ(rig.vi.get("GATE", "Steps"), 7.0f) << "Shift: 5, 6, 7";
    // The wheel keeps to the allowed values.
    d->mouseWheel(0, -1, 0, {20, 15}, false);
    EXPECT_FLOAT_EQ(rig.vi.get("GATE", "Steps"), 4.0f);
    d->mouseWheel(0, 0, 0, {20, 15}, false);
    EXPECT_FLOAT_EQ(rig.vi.get("GATE", "Steps"), 4.0f) << "no travel, no change";
}

TEST(Display, ReferenceTextsShowNoneAndTheModuleAndParameterNamesAndTheHoverTheConvertersText)
{
    DisplayRig rig;
    AM_View_Display* dest = rig.display("MM1", "Dest1");
    EXPECT_EQ(dest->displayText(), "none");
    const float cutoff = static_cast<float>(rig.vi.position("VCF", "Cutoff"));
    dest->setParameterValue(0, &cutoff);
    EXPECT_EQ(dest->displayText(), "VCF: VCF Cutoff");
    dest->setNameLengths(0, 0);
    EXPECT_EQ(dest->displayText(), "VCF: Cutoff");
    dest->setFilterMode(2);
    dest->setNameLengths(0, 1);
    EXPECT_EQ(dest->displayText(), "VCF Cutoff");
    // The hover text is the plain converter's: the module's short name and the target's
    // long name, whatever names the display itself shows, and "none" for no target.
    auto hoverText = [&rig](AM_View_Display* d)
    {
        EXPECT_TRUE(d->mouseEnter({20, 15}, {0, 0}));
        return std::string(rig.vm.getInfoLine(0)->valueText);
    };
    EXPECT_EQ(hoverText(dest), "VCF: VCF Cutoff");
    // The stored value is cut to a whole number: a fraction below the next id still names
    // the cutoff.
    const float nearlyNext = cutoff + 0.75f;
    dest->setParameterValue(0, &nearlyNext);
    EXPECT_EQ(hoverText(dest), "VCF: VCF Cutoff");
    const float noTarget = -1.0f;
    dest->setParameterValue(0, &noTarget);
    EXPECT_EQ(hoverText(dest), "none");
    // A value id the interface does not know has no text.
    const float unknown = 100000.0f;
    dest->setParameterValue(0, &unknown);
    EXPECT_EQ(hoverText(dest), "");
    // A value from outside the strings shows its number.
    AM_View_Display* steps = rig.display("GATE", "Steps");
    const float outside = 12.0f;
    steps->setParameterValue(0, &outside);
    EXPECT_EQ(steps->displayText(), "12");
}

// A reference the panel shows goes by the panel's caption. The display looks the caption
// up once and draws it from then on; the caption follows another reference, a label's new
// text, a label added to the panel and another page, and in edit mode (where labels move
// without notice) every draw looks again.
TEST(Display, AReferenceKeepsItsPanelCaptionUntilTheReferenceOrThePanelChanges)
{
    DisplayRig rig;
    AM_View_Label* heading = rig.place(new AM_View_Label(&rig.vm, {2, 2, 60, 10}));
    heading->setShortText("FILTER");
    AM_View_Label* cutoffLabel = rig.place(new AM_View_Label(&rig.vm, {20, 30, 40, 10}));
    cutoffLabel->setShortText("CUTOFF");
    rig.place(new AM_View_Slider(&rig.vm, {20, 44, 40, 60}))
        ->connectParameterPort(0, rig.vi.parameter("VCF", "Cutoff"));
    AM_View_Label* resoLabel = rig.place(new AM_View_Label(&rig.vm, {80, 30, 40, 10}));
    resoLabel->setShortText("RESO");
    rig.place(new AM_View_Slider(&rig.vm, {80, 44, 40, 60}))
        ->connectParameterPort(0, rig.vi.parameter("VCF", "Reso"));
    AM_View_Display* dest = rig.display("MM1", "Dest1", {10, 150, 120, 14});
    AM_Context context;
    context.resize(200, 200);
    auto refer = [&](const char* name)
    {
        const float id = static_cast<float>(rig.vi.position("VCF", name));
        dest->setParameterValue(0, &id);
    };
    // Draws the display so many times; answers the caption walks they took and checks what
    // a draw shows.
    auto walksOfDraws = [&](int draws, const std::string& shown)
    {
        const std::uint64_t before = AM_PanelNames::parameterCaptionWalks();
        for (int i = 0; i < draws; ++i)
            dest->draw(context);
        EXPECT_EQ(dest->displayText(), shown);
        return AM_PanelNames::parameterCaptionWalks() - before;
    };

    refer("Cutoff");
    EXPECT_EQ(walksOfDraws(50, "FILTER: CUTOFF"), 1u) << "one walk for every draw";
    refer("Reso");
    EXPECT_EQ(walksOfDraws(50, "FILTER: RESO"), 1u) << "another reference, looked up once";

    resoLabel->setShortText("RESONANCE");
    EXPECT_EQ(walksOfDraws(50, "FILTER: RESONANCE"), 1u) << "a label's new text";

    // A label placed nearer above the control names it now.
    refer("Cutoff");
    walksOfDraws(1, "FILTER: CUTOFF");
    rig.place(new AM_View_Label(&rig.vm, {20, 32, 40, 10}))->setShortText("FREQ");
    EXPECT_EQ(walksOfDraws(50, "FILTER: FREQ"), 1u) << "a control added to the panel";

    // Another page of a pane on the panel: looked up again.
    auto* pages = rig.place(new AM_View_Pane(&rig.vm, {150, 150, 40, 40}));
    pages->addLayer();
    walksOfDraws(1, "FILTER: FREQ");
    ASSERT_EQ(pages->getCurrentLayer(), 1) << "a new page is shown";
    pages->showLayer(0);
    EXPECT_EQ(walksOfDraws(50, "FILTER: FREQ"), 1u) << "another page";

    // Edit mode moves labels without telling: the caption follows at once.
    rig.vm.setEditModeOn(true);
    resoLabel->moveBy(-60, 3, false, false);
    EXPECT_EQ(walksOfDraws(3, "FILTER: RESONANCE"), 4u) << "edit mode keeps nothing";
    rig.vm.setEditModeOn(false);
    resoLabel->moveBy(60, -3, false, false);
    EXPECT_EQ(walksOfDraws(50, "FILTER: FREQ"), 1u) << "out of edit mode the caption is kept again";
}

TEST(DisplayMenus, ValueMenusSkipHiddenMapDefaultSeparateAndLeaveOutIndicesPastTheBitmap)
{
    DisplayRig rig;
    AM_ParamInfo& steps = rig.vi.editParameter("GATE", "Steps");
    std::snprintf(steps.shortName, sizeof steps.shortName, "%s", displayTestMenuKey());
    steps.flags2 |= 0x4u;
    steps.maxValue = 3;
    steps.defaultValue = 2;
    AM_View_Display* d = rig.display("GATE", "Steps");
    ASSERT_NE(d->getValueMenu(), nullptr);
    AM_Menu::Menu menu(&rig.vm);
    d->addValueMenu(menu, nullptr);
    EXPECT_EQ(displayMenuTexts(menu), (std::vector<std::string>{"Off", "-", "Two", "default", "Three"}));
    displayAction(menu, "default")->dispatch(displayAction(menu, "default")->getId());
    displayAction(menu, "default")->setCallback(nullptr);
    // "default" chose the parameter's default, 2; the wheel then skips the separator.
    AM_Menu::Menu fresh(&rig.vm);
    d->addValueMenu(fresh, nullptr);
    EXPECT_FLOAT_EQ(rig.vi.get("GATE", "Steps"), 2.0f);
    EXPECT_TRUE(displayAction(fresh, "Two")->isChecked());
    d->mouseWheel(0, -1, 0, {20, 15}, false);
    EXPECT_FLOAT_EQ(rig.vi.get("GATE", "Steps"), 0.0f) << "down from Two past the separator to Off";

    // Past bit 127 of the allowed values nothing is offered.
    TestLogCapture log;
    AM_ParamInfo& wide = rig.vi.editParameter("GATE", "Mode");
    wide.maxValue = 130;
    wide.flags2 |= kParam2_Mapped;
    for (std::uint32_t& word : wide.stepMask)
        word = 0xFFFFFFFFu;
    AM_View_Display* big = rig.display("GATE", "Mode");
    ASSERT_EQ(big->getValueStrings().size(), 131u);
    AM_Menu::Menu all(&rig.vm);
    big->addValueMenu(all, nullptr);
    EXPECT_EQ(all.size(), 128u);
    EXPECT_EQ(log.countContaining("ALERT! Param Mode queried for mapped value at index 128"), 1);
    // Upside down the list runs backwards, still checked at the current value.
    big->setMenuUpsideDown(true);
    AM_Menu::Menu reversed(&rig.vm);
    big->addValueMenu(reversed, nullptr);
    EXPECT_EQ(displayMenuTexts(reversed).front(), big->getValueStrings()[127].c_str());
}

TEST(DisplayMenus, TheDestinationMenuOffersRecentTargetsUnassignAndDestinationsByModule)
{
    DisplayRig rig;
    AM_View_Display* dest = rig.display("MM1", "Dest1");
    const AM_ParamInfo* cutoff = rig.vi.parameter("VCF", "Cutoff");
    const AM_ParamInfo* rate = rig.vi.parameter("LFO1", "Rate");
    {
        AM_Menu::Menu menu(&rig.vm);
        dest->buildTargetMenu(menu);
        EXPECT_EQ(displaySubMenu(menu, "Assign Recent"), nullptr) << "nothing pressed yet";
        ASSERT_NE(displayAction(menu, "not assigned"), nullptr);
        EXPECT_TRUE(displayAction(menu, "not assigned")->isChecked());
        AM_Menu::Menu* vcf = displaySubMenu(menu, "VCF");
        ASSERT_NE(vcf, nullptr) << "destinations grouped by module";
        EXPECT_EQ(displayMenuTexts(*vcf), (std::vector<std::string>{"VCF Cutoff", "Reso"}));
        ASSERT_NE(displaySubMenu(menu, "LFO 1"), nullptr);
        EXPECT_EQ(displaySubMenu(menu, "GATE"), nullptr) << "no destinations, no module";
        AM_Menu::Action* pick = displayAction(*vcf, "VCF Cutoff");
        pick->dispatch(pick->getId());
        EXPECT_FLOAT_EQ(rig.vi.get("MM1", "Dest1"), static_cast<float>(cutoff->ParamID));
    }
    rig.vm.noteRecent(cutoff);
    rig.vm.noteRecent(rig.vi.parameter("GATE", "Steps")); // no float destination
    rig.vm.noteRecent(cutoff);
    dest->setMenuCompactMode(1);
    AM_Menu::Menu menu(&rig.vm);
    dest->buildTargetMenu(menu);
    AM_Menu::Menu* recent = displaySubMenu(menu, "Assign Recent");
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(displayMenuTexts(*recent), (std::vector<std::string>{"VCF: VCF Cutoff"})) << "pressed twice, listed once";
    EXPECT_NE(displayAction(menu, "Unassign VCF: VCF Cutoff"), nullptr);
    // "Section": the two single-destination LFOs share a sub-menu titled by their common
    // beginning.
    AM_Menu::Menu* section = displaySubMenu(menu, "LFO ");
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(displayMenuTexts(*section), (std::vector<std::string>{"LFO 1 Rate", "LFO 2 Rate"}));
    AM_Menu::Action* lfo = displayAction(*section, "LFO 1 Rate");
    lfo->dispatch(lfo->getId());
    EXPECT_FLOAT_EQ(rig.vi.get("MM1", "Dest1"), static_cast<float>(rate->ParamID));
    EXPECT_STREQ(rig.vm.getInfoLine(0)->valueText, "LFO1: Rate") << "a choice shows its target's text";
    // Unassigning sets -1.
    AM_Menu::Menu again(&rig.vm);
    dest->buildTargetMenu(again);
    AM_Menu::Action* unassign = displayAction(again, "Unassign LFO 1: Rate");
    ASSERT_NE(unassign, nullptr);
    unassign->dispatch(unassign->getId());
    EXPECT_FLOAT_EQ(rig.vi.get("MM1", "Dest1"), -1.0f);
}

TEST(DisplayBeam, ADragFromADestinationOntoATargetAssignsItAndTheTargetIsKeptPerDisplay)
{
    DisplayRig rig;
    AM_View_Display* dest = rig.display("MM1", "Dest1", {10, 10, 80, 14});
    auto* slider = rig.place(new AM_View_Slider(&rig.vm, {150, 60, 24, 100}));
    slider->connectParameterPort(0, rig.vi.parameter("VCF", "Cutoff"));
    AM_View_Display* other = rig.display("MM1", "Source", {10, 40, 80, 14});

    dest->mouseDown({50, 17}, 0);
    ASSERT_TRUE(dest->isBeamDragging());
    EXPECT_EQ(rig.vm.overlayIndex(dest), 0);
    dest->mouseDrag({160, 100});
    EXPECT_EQ(dest->getBeamTarget(), slider);
    EXPECT_EQ(other->getBeamTarget(), nullptr) << "each display keeps its own target";
    const AM_Rect beam = dest->getBeamBounds();
    EXPECT_LE(beam.x, 10.0f);
    EXPECT_GE(beam.x + beam.width, 177.0f) << "the target's bounds, grown, are inside";

    // Goldens of the beam over its target at scales 1 and 2.
    auto* over = new AM_Colour(&rig.vm, "ModMatrixBeamOver", 0xffa040ffu);
    rig.vm.addColour(over);
    GoldenPng::expectDrawnAtScales("display_beam", 200, 180, 2,
                                   [&](AM_Context& context, std::int32_t)
                                   {
                                       context.setColourRGBA32(0x101418ffu);
                                       context.fillRect({0, 0, 200, 180});
                                       dest->drawOverlay(context, {0, 0, 200, 180});
                                   });

    // The target deleted under the beam is forgotten at once.
    dest->receiveMessage(slider, kMsg_ControlDeleted, 0, nullptr);
    EXPECT_EQ(dest->getBeamTarget(), nullptr);
    dest->mouseDrag({160, 101});
    ASSERT_EQ(dest->getBeamTarget(), slider);
    dest->mouseUp({160, 101});
    EXPECT_FALSE(dest->isBeamDragging());
    EXPECT_EQ(dest->getBeamTarget(), nullptr) << "cleared at release";
    EXPECT_EQ(rig.vm.overlayIndex(dest), -1);
    EXPECT_FLOAT_EQ(rig.vi.get("MM1", "Dest1"), static_cast<float>(rig.vi.position("VCF", "Cutoff")));

    // Released over empty space nothing changes.
    dest->mouseDown({50, 17}, 0);
    dest->mouseDrag({300, 300});
    EXPECT_EQ(dest->getBeamTarget(), nullptr);
    dest->mouseUp({300, 300});
    EXPECT_FLOAT_EQ(rig.vi.get("MM1", "Dest1"), static_cast<float>(rig.vi.position("VCF", "Cutoff")));
}

// The browser overlays would hide the destinations the beam reaches for: the drag closes
// the open ones, the release opens those again and leaves a closed one closed.
// A press and release on a destination box is a click: it opens the list of destinations.
// A press carried away draws the beam and opens nothing, wherever it is released.
TEST(DisplayBeam, AClickOnADestinationOpensItsListADragDoesNot)
{
    DisplayRig rig;
    AM_View_Display* dest = rig.display("MM1", "Dest1", {10, 10, 80, 14});
    dest->mouseDown({50, 17}, 0);
    dest->mouseUp({52, 18});
    EXPECT_TRUE(rig.vm.isMenuOpen()) << "a click opens the list";
    EXPECT_FALSE(dest->isBeamDragging());

    DisplayRig other;
    AM_View_Display* beam = other.display("MM1", "Dest1", {10, 10, 80, 14});
    beam->mouseDown({50, 17}, 0);
    beam->mouseDrag({150, 100});
    beam->mouseUp({150, 100});
    EXPECT_FALSE(other.vm.isMenuOpen()) << "released away from the box";
    EXPECT_FLOAT_EQ(other.vi.get("MM1", "Dest1"), -1.0f);
}

TEST(DisplayBeam, TheDragClosesTheOpenBrowserOverlaysAndTheReleaseReopensThem)
{
    DisplayRig rig;
    AM_View_Display* dest = rig.display("MM1", "Dest1", {10, 10, 80, 14});
    auto* slider = rig.place(new AM_View_Slider(&rig.vm, {150, 60, 24, 100}));
    slider->connectParameterPort(0, rig.vi.parameter("VCF", "Cutoff"));
    BrowserOverlaysRig overlays(rig.vm, {false, true, true});
    dest->mouseDown({50, 17}, 0);
    EXPECT_EQ(overlays.shown(), (std::vector<bool>{false, true, true})) << "a press alone keeps them";
    dest->mouseDrag({160, 100});
    EXPECT_EQ(overlays.shown(), (std::vector<bool>{false, false, false}));
    dest->mouseDrag({161, 100});
    dest->mouseUp({161, 100});
    EXPECT_EQ(overlays.shown(), (std::vector<bool>{false, true, true}));
    EXPECT_FLOAT_EQ(rig.vi.get("MM1", "Dest1"), static_cast<float>(rig.vi.position("VCF", "Cutoff")));
}

TEST(DisplayDrawing, DisplaysDrawTheirGoldensAtScales1And2)
{
    DisplayRig rig;
    auto colour = [&](const char* name, std::uint32_t rgba)
    {
        auto* c = new AM_Colour(&rig.vm, name, rgba);
        rig.vm.addColour(c);
        return c;
    };
    AM_Colour* back = colour("Display Back", 0x1c2128ffu);
    AM_Colour* edge = colour("Display Edge", 0x6a7482ffu);
    AM_Colour* text = colour("Display Text", 0xf0f0f0ffu);
    std::vector<AM_View_Display*> displays{rig.display("MM1", "Source", {4, 4, 92, 14}),
                                           rig.display("MM1", "Dest1", {4, 22, 92, 14}),
                                           rig.display("GATE", "Steps", {4, 40, 92, 14})};
    const float source = 15.0f;
    displays[0]->setParameterValue(0, &source);
    for (AM_View_Display* d : displays)
    {
        d->setColour(back, AM_View_Display::kColourBackground);
        d->setColour(edge, AM_View_Display::kColourBorder);
        d->setColour(text, AM_View_Display::kColourText);
    }
    // With invisibleDefault the default value draws nothing at all.
    displays[2]->setProperty("invisibleDefault", 0, "no");
    GoldenPng::expectDrawnAtScales("display_variants", 100, 58, 2,
                                   [&](AM_Context& context, std::int32_t scale)
                                   {
                                       for (AM_View_Display* d : displays)
                                           d->draw(context);
                                       EXPECT_EQ(context.getPixel(50 * scale, 47 * scale), 0u)
                                           << "the default-valued display stays blank";
                                   });
}

TEST(DisplayMenus, TheEditMenuTogglesIterateAndAttachesAPane)
{
    DisplayRig rig;
    AM_View_Display* d = rig.display("GATE", "Steps");
    ASSERT_TRUE(d->buildEditMenu({20, 15}, true));
    AM_Menu::Menu* main = rig.vm.getMainMenu();
    ASSERT_NE(main, nullptr);
    AM_Menu::Action* iterate = displayAction(*main, "iterate");
    ASSERT_NE(iterate, nullptr);
    EXPECT_FALSE(iterate->isChecked());
    EXPECT_NE(displaySubMenu(*main, "Attach Pane"), nullptr);
    iterate->dispatch(iterate->getId());
    EXPECT_TRUE(d->isIterating());
    // An iterating display steps on a click, past the maximum back to the minimum.
    rig.vi.set("GATE", "Steps", 7.0f);
    const float seven = 7.0f;
    d->setParameterValue(0, &seven);
    d->mouseDown({20, 15}, 0);
    d->mouseUp({20, 15});
    EXPECT_FLOAT_EQ(rig.vi.get("GATE", "Steps"), 0.0f);
}

TEST(DisplayMenus, TheSlotsOwnIntegerSettingsJoinTheDestinationMenuAndSetTheirParameter)
{
    DisplayRig rig;
    AM_ParamInfo& curve = rig.vi.editParameter("MM1", "Curve1");
    curve.kind = kParamKind_Int;
    curve.maxValue = 4;
    std::snprintf(curve.longName, sizeof curve.longName, "%s", "Slot #1 Curve");
    AM_View_Display* dest = rig.display("MM1", "Dest1");
    TestLogCapture log;
    AM_Menu::Menu menu(&rig.vm);
    dest->buildTargetMenu(menu);
    AM_Menu::Menu* section = displaySubMenu(menu, "Curve");
    ASSERT_NE(section, nullptr) << "titled by the text after the number mark";
    ASSERT_EQ(section->size(), 5u);
    EXPECT_EQ(displaySubMenu(menu, "Depth1"), nullptr) << "a float setting is no section";
    AM_Menu::Action* two = displayAction(*section, "2.0");
    ASSERT_NE(two, nullptr);
    two->dispatch(two->getId());
    EXPECT_FLOAT_EQ(rig.vi.get("MM1", "Curve1"), 2.0f);
    EXPECT_FLOAT_EQ(rig.vi.get("MM1", "Dest1"), -1.0f) << "the display's own value stays";
    EXPECT_EQ(log.countContaining("InfoDisplay sets alien parameter value 2 for Slot #1 Curve"), 1);
    // Unassigning puts the slot's settings back to their defaults.
    rig.vi.set("MM1", "Curve1", 3.0f);
    dest->selectValue(65535, nullptr);
    EXPECT_FLOAT_EQ(rig.vi.get("MM1", "Curve1"), 0.0f);
}

// Command words of the context menu: 27 sets the own value or, for an entry carrying
// another parameter, that parameter (leaving the display's own value alone); 200 and 201
// learn and unlearn the value's parameter.
TEST(DisplayMenus, ContextCommandWordsSetValuesAndLearnTheValuesParameter)
{
    DisplayRig rig;
    AM_View_Display* d = rig.display("GATE", "Steps");
    AM_MenuEntry entry;
    entry.id = (3 << 16) | AM_EditMenuCmd_ValueName;
    EXPECT_TRUE(d->executeMenuCommand({0, 0}, 0, 1, entry));
    EXPECT_FLOAT_EQ(rig.vi.get("GATE", "Steps"), 3.0f);
    entry.id = (1 << 16) | AM_EditMenuCmd_ValueName;
    entry.payload = const_cast<AM_ParamInfo*>(rig.vi.parameter("GATE", "Mode"));
    EXPECT_TRUE(d->executeMenuCommand({0, 0}, 0, 1, entry));
    EXPECT_FLOAT_EQ(rig.vi.get("GATE", "Mode"), 1.0f);
    EXPECT_FLOAT_EQ(rig.vi.get("GATE", "Steps"), 3.0f);
    entry.payload = nullptr;
    for (std::int32_t index : {AM_View_ModClient::kCmdLearnValue, AM_View_ModClient::kCmdUnlearnValue})
    {
        entry.id = (index << 16) | AM_EditMenuCmd_ControlSpecific;
        d->executeMenuCommand({0, 0}, 0, 1, entry);
    }
    const std::int32_t steps = rig.vi.position("GATE", "Steps");
    using Sent = std::vector<std::pair<std::int32_t, std::int32_t>>;
    EXPECT_EQ(rig.vi.learnCommands, (Sent{{steps, 1}, {steps, 0}}));

    // The edit menu's command words: iterate, and the pane the entry carries.
    entry.id = (1 << 16) | AM_EditMenuCmd_ControlSpecific;
    EXPECT_TRUE(d->executeMenuCommand({0, 0}, AM_ViewControl::kEditMenuKind, 1, entry));
    EXPECT_TRUE(d->isIterating());
    auto* pane = rig.place(new AM_View_Pane(&rig.vm, {100, 0, 50, 50}));
    entry.id = AM_ViewControl::kCmdChooseContainer;
    entry.payload = static_cast<AM_ViewControl*>(pane);
    EXPECT_TRUE(d->executeMenuCommand({0, 0}, AM_ViewControl::kEditMenuKind, 1, entry));
    EXPECT_EQ(d->getClientPane(), pane);
}

// Over the product's engine a list of numbers shows each step with its unit, and a switch its
// names: the display reads "-12 st" for the transpose, not a bare "-12".
TEST(Display, ListStepsOfTheEngineShowTheirUnitsAndNames)
{
    EditorOverEngine rig;
    rig.viewMan.clearSetup();
    const struct
    {
        const char* module;
        const char* parameter;
        float value;
        const char* text;
    } cases[] = {{"VCC", "Trsp", -12.0f, "-12 st"}, {"VCC", "PB", 2.0f, "2 st"},
                 {"VCO", "saw1Fa", 1.0f, "On"},     {"ENV1", "CRate", 0.0f, "Off"},
                 {"VCC", "MTunS", 1.0f, "Table"},   {"VCO", "subOct", -2.0f, "-2 Oct"}};
    for (const auto& c : cases)
    {
        auto* d = new AM_View_Display(&rig.viewMan, {10, 10, 80, 14});
        rig.viewMan.getSkinRoot()->addChildControl(d, kDisplayAllLayers, false);
        const AM_ParamInfo* p = rig.parameter(c.module, c.parameter);
        ASSERT_NE(p, nullptr) << c.module << " " << c.parameter;
        d->connectParameterPort(0, p);
        d->setParameterValue(0, &c.value);
        EXPECT_EQ(d->displayText(), c.text) << c.module << " " << c.parameter;
    }
}
