// The product's sound panel over the real engine under Xvfb, as a player meets its
// modulation and its names: a source's ASSIGN handle dragged over a page's tab opens that
// page and reaches the filter's cutoff there; the matrix's destination list, its target box
// and LFO 1's table name the destination as the panel does; the status line names whatever
// the pointer is over by the panel's texts.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "AM_View/control/AM_InfoLine.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/viewman/AM_Win_ViewMan.h"
#include "AM_View/Controls/layout/AM_View_LayerSelector.h"
#include "AM_View/Controls/modulation/AM_View_ModAssigner.h"
#include "AM_View/Controls/modulation/AM_View_ModulationTable.h"
#include "AM_View/Controls/text/AM_View_InfoDisplay.h"
#include "AM_View/Controls/values/AM_View_Display.h"
#include "AM_View/Window/AM_Editor.h"
#include "AM_View/Window/AM_EditorWindow.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_ValueToString.h"
#include "support/GoldenPng.h"
#include "tests/AM_View/Window/ProductSkinEditorRig.h"
#include "tests/support/VeraFontOnly.h"
#include "tests/support/XvfbServer.h"

namespace
{
XvfbServer& panelNamesXvfb()
{
    static XvfbServer s("-screen 0 2560x1600x24");
    return s;
}

// X's state bit of the first button held.
constexpr std::uint16_t kButton1Held = 0x100u;

std::vector<std::string> menuTexts(const AM_Menu::Menu& menu)
{
    std::vector<std::string> texts;
    for (const auto& item : menu.getItems())
        if (!dynamic_cast<AM_Menu::Separator*>(item.get())) texts.push_back(item->getText());
    return texts;
}

AM_Menu::Menu* subMenu(const AM_Menu::Menu& menu, const std::string& title)
{
    for (const auto& item : menu.getItems())
        if (auto* sub = dynamic_cast<AM_Menu::Menu*>(item.get()); sub && sub->getText() == title) return sub;
    return nullptr;
}

class SoundPanelNames : public ProductSkinEditorRig
{
protected:
    XvfbServer& xvfb() override { return panelNamesXvfb(); }

    void openPanel(float scale = 1.0f)
    {
        options.dpiScale = scale;
        // The sources by name, as the plug-in's interface lists them when it starts.
        if (viewInterface.getModulatorList().empty()) viewInterface.createModulatorList();
        ASSERT_NO_FATAL_FAILURE(openEditor());
        tabs = dynamic_cast<AM_View_LayerSelector*>(control("Sound Page Tabs"));
        ASSERT_TRUE(tabs && tabs->isVisible(true)) << "the editor opens on the panel";
        status = dynamic_cast<AM_View_InfoDisplay*>(control("InfoDisplay"));
        ASSERT_NE(status, nullptr);
        status->setClockForTesting([this] { return clock; });
    }
    void showTab(std::int32_t tab)
    {
        click(middle(tabs->getTabRects()[static_cast<std::size_t>(tab)]));
        ASSERT_EQ(tabs->currentTab(), tab);
    }
    void pointAt(const vec2& at, std::uint16_t state = 0)
    {
        const float s = editor->viewMan().getGuiScale();
        editor->window().window().sendMotion(static_cast<std::int32_t>(at.x * s),
                                             static_cast<std::int32_t>(at.y * s), state);
        settle();
    }
    void button(bool down, const vec2& at)
    {
        const float s = editor->viewMan().getGuiScale();
        editor->window().window().sendButton(down, 1, static_cast<std::int32_t>(at.x * s),
                                             static_cast<std::int32_t>(at.y * s), down ? 0 : kButton1Held);
        settle();
    }
    // The held button carried in steps, as a hand moves.
    void carry(const vec2& from, const vec2& to, int steps = 8)
    {
        for (int i = 1; i <= steps; ++i)
        {
            const float f = static_cast<float>(i) / static_cast<float>(steps);
            pointAt({from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f}, kButton1Held);
        }
    }
    void letTheStatusLineRest()
    {
        clock += std::chrono::seconds(4);
        settle();
        ASSERT_FALSE(status->isInfoOnShow());
    }
    float value(const char* module, const char* name)
    {
        const AM_ParamInfo* p = viewInterface.findParameter(module, name);
        EXPECT_NE(p, nullptr) << module << " " << name;
        return p ? viewInterface.getParameterValue(p->ParamID, false) : -2.0f;
    }
    // The first matrix slot whose target is the parameter, 0 for none.
    std::int32_t slotTargeting(const AM_ParamInfo& target)
    {
        for (std::int32_t m = 1; m <= 8; ++m)
            if (value(("MM" + std::to_string(m)).c_str(), "Dest1") == static_cast<float>(target.ParamID)) return m;
        return 0;
    }
    // What the status line shows of its current line.
    const AM_InfoLine& shownLine() { return *editor->viewMan().getInfoLine(status->getShownInfoLine()); }
    // What the window shows of a control, after whatever redraws are pending.
    GoldenPng::Image picture(AM_ViewControl* c)
    {
        const std::int32_t painted = editor->window().getPaintCount();
        editor->viewMan().invalidateAll();
        tickUntil([&] { return editor->window().getPaintCount() != painted; });
        editor->connection().sync();
        AM_Win_Context* context = editor->viewMan().getWinContext();
        const float s = editor->viewMan().getGuiScale();
        const AM_Rect& b = c->getBounds();
        const auto x0 = static_cast<std::int32_t>(std::lround(b.x * s));
        const auto y0 = static_cast<std::int32_t>(std::lround(b.y * s));
        const auto w = static_cast<std::int32_t>(std::lround(b.width * s));
        const auto h = static_cast<std::int32_t>(std::lround(b.height * s));
        const std::int32_t stride = context->getStride();
        return GoldenPng::fromBuffer(context->getPixels() + y0 * stride + x0, w, h, stride);
    }

    AM_View_LayerSelector* tabs = nullptr;
    AM_View_InfoDisplay* status = nullptr;
    std::chrono::steady_clock::time_point clock = std::chrono::steady_clock::now();
};
} // namespace

// LFO 1's ASSIGN handle, held over the FILTER & AMP tab, opens that page; dropped on the
// cutoff knob there it fills a matrix slot. The matrix's target box and LFO 1's table then
// name the cutoff as the panel does, the table with the slot's depth.
TEST_F(SoundPanelNames, AnAssignHandleHeldOverAPageTabReachesTheCutoffOnThatPage)
{
    VeraFontOnlyScope vera;
    ASSERT_NO_FATAL_FAILURE(openPanel());
    ASSERT_NO_FATAL_FAILURE(showTab(3));
    auto* lfo = dynamic_cast<AM_View_ModAssigner*>(control("LFO1 Assigner"));
    AM_ViewControl* cutoff = control("Panel VCF Cutoff Knob");
    ASSERT_TRUE(lfo && cutoff);
    const AM_ParamInfo* cutoffParameter = cutoff->getParamInfo(0);
    ASSERT_NE(cutoffParameter, nullptr);
    EXPECT_FALSE(cutoff->isVisible(true)) << "the cutoff is on another page";

    const vec2 handle = middle(lfo->getBounds());
    const vec2 tab = middle(tabs->getTabRects()[1]);
    button(true, handle);
    carry(handle, tab);
    EXPECT_EQ(tabs->currentTab(), 1) << "held over the tab, the drag opened its page";
    ASSERT_TRUE(cutoff->isVisible(true));
    carry(tab, middle(cutoff->getBounds()));
    EXPECT_EQ(tabs->currentTab(), 1) << "leaving the tab keeps the page";
    EXPECT_EQ(lfo->getDropTarget(), cutoff);
    button(false, middle(cutoff->getBounds()));

    // The engine takes the editor's changes on its own turn.
    tickUntil([&] { return slotTargeting(*cutoffParameter) > 0; });
    const std::int32_t slot = slotTargeting(*cutoffParameter);
    ASSERT_GT(slot, 0) << "a matrix slot modulates the cutoff";
    const std::string module = "MM" + std::to_string(slot);
    // The status line tells of the slot it filled, its target by the panel's name.
    settle();
    ASSERT_TRUE(status->isInfoOnShow());
    EXPECT_STREQ(shownLine().titleText, "MODULATION MATRIX");
    EXPECT_EQ(std::string(shownLine().nameText), "SLOT " + std::to_string(slot) + " TARGET");
    EXPECT_STREQ(shownLine().valueText, "FILTER: CUTOFF");
    EXPECT_FLOAT_EQ(value(module.c_str(), "Source"), static_cast<float>(lfo->findModSourceIndex()));
    const AM_ParamInfo* depth = viewInterface.findParameter(module.c_str(), "Depth1");
    ASSERT_NE(depth, nullptr);
    const float thirty = 30.0f;
    viewInterface.view_setParameter(depth->ParamID, &thirty);

    // The matrix: the slot's target box reads the cutoff's panel name.
    ASSERT_NO_FATAL_FAILURE(showTab(4));
    auto* target = dynamic_cast<AM_View_Display*>(control(("Panel " + module + " Dest1 Menu").c_str()));
    ASSERT_NE(target, nullptr);
    settle();
    EXPECT_EQ(target->displayText(), "FILTER: CUTOFF");

    // LFO 1's table: a row for the slot, named by its target, with its depth as the panel
    // writes it.
    ASSERT_NO_FATAL_FAILURE(showTab(3));
    auto* table = dynamic_cast<AM_View_ModulationTable*>(control("LFO1 Mod Table"));
    ASSERT_NE(table, nullptr);
    for (int i = 0; i < 3 * AM_View_ModulationTable::kRefreshTicks; ++i)
        editor->tick();
    ASSERT_EQ(table->getRowCount(), 1);
    EXPECT_EQ(table->rowName(*table->rowAt(0)), "FILTER: CUTOFF");
    AM_View_Interface::ValueString engineText;
    viewInterface.getParameterDisplay(engineText, depth->ParamID, 0);
    std::vector<std::string> depths;
    for (const AbstractTableColumn* column : table->getColumns())
        if (auto* d = dynamic_cast<DragFloatValueInteraction*>(column->getInteraction()))
            depths.push_back(d->valueText(0));
    ASSERT_FALSE(depths.empty());
    for (const std::string& d : depths)
        EXPECT_EQ(d, AM_ValueToString::formatValueString(engineText)) << "the slot's depth";
    EXPECT_NE(AM_ValueToString::formatValueString(engineText).find("30"), std::string::npos);

    // "Add" opens a row that asks for a slot: it has no depth yet, and shows no number for one.
    table->showNewRow(true);
    ASSERT_TRUE(table->hasNewRow());
    const std::int32_t newRow = table->getRowCount();
    for (const AbstractTableColumn* column : table->getColumns())
    {
        if (auto* d = dynamic_cast<DragFloatValueInteraction*>(column->getInteraction()))
        {
            EXPECT_TRUE(d->hasNoValue(newRow)) << column->getHeaderText() << " reads " << d->valueText(newRow);
        }
    }
}

// The target box's list offers every destination the panel shows, under its section's
// heading by the name above it, and the recent controls once each by the same names.
TEST_F(SoundPanelNames, TheMatrixDestinationListNamesEveryDestinationAsThePanelDoes)
{
    VeraFontOnlyScope vera;
    ASSERT_NO_FATAL_FAILURE(openPanel());
    auto* target = dynamic_cast<AM_View_Display*>(control("Panel MM1 Dest1 Menu"));
    ASSERT_NE(target, nullptr);
    AM_ViewMan& vm = editor->viewMan();
    const AM_ParamInfo* cutoff = control("Panel VCF Cutoff Knob")->getParamInfo(0);
    const AM_ParamInfo* resonance = control("Panel VCF Res Knob")->getParamInfo(0);
    ASSERT_TRUE(cutoff && resonance);
    vm.noteRecent(cutoff);
    vm.noteRecent(resonance);
    vm.noteRecent(cutoff);
    AM_Menu::Menu menu(&vm);
    target->buildTargetMenu(menu);

    AM_Menu::Menu* recent = subMenu(menu, "Assign Recent");
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(menuTexts(*recent), (std::vector<std::string>{"FILTER: CUTOFF", "FILTER: RESONANCE"}))
        << "each control once, by the panel's names";
    const struct
    {
        const char* section;
        const char* name;
    } destinations[] = {
        {"FILTER", "CUTOFF"},        {"FILTER", "RESONANCE"},     {"OSC 1", "TUNE"},
        {"OSC 2", "FINE"},           {"MIXER", "OSC 1"},          {"ENVELOPE 1", "ATTACK"},
        {"LFO 1", "RATE"},           {"AMPLIFIER", "VOLUME"},     {"CHORUS", "MIX"},
        {"MODULATION MATRIX", "SLOT 1 DEPTH"},
    };
    for (const auto& d : destinations)
    {
        SCOPED_TRACE(std::string(d.section) + " " + d.name);
        AM_Menu::Menu* section = subMenu(menu, d.section);
        ASSERT_NE(section, nullptr);
        const std::vector<std::string> names = menuTexts(*section);
        EXPECT_EQ(std::count(names.begin(), names.end(), d.name), 1) << "listed once";
    }
    // The sections stand in the panel's order, the filter's before the envelopes'.
    std::vector<std::string> order = menuTexts(menu);
    const auto at = [&](const char* t) { return std::find(order.begin(), order.end(), t) - order.begin(); };
    EXPECT_LT(at("OSC 1"), at("FILTER"));
    EXPECT_LT(at("FILTER"), at("ENVELOPE 1"));
    // Choosing the cutoff sets the slot's target; the box then reads it.
    AM_Menu::Menu* filter = subMenu(menu, "FILTER");
    ASSERT_NE(filter, nullptr);
    for (const auto& item : filter->getItems())
        if (auto* a = dynamic_cast<AM_Menu::Action*>(item.get()); a && a->getText() == "CUTOFF")
            a->dispatch(a->getId());
    settle();
    EXPECT_FLOAT_EQ(value("MM1", "Dest1"), static_cast<float>(cutoff->ParamID));
    EXPECT_EQ(target->displayText(), "FILTER: CUTOFF");
}

// Whatever destination a slot targets, its target box on the matrix page holds the name
// whole: never shortened with "...", never running past the box's edges.
TEST_F(SoundPanelNames, TheMatrixTargetBoxShowsEveryDestinationInFull)
{
    VeraFontOnlyScope vera;
    ASSERT_NO_FATAL_FAILURE(openPanel());
    ASSERT_NO_FATAL_FAILURE(showTab(4));
    auto* target = dynamic_cast<AM_View_Display*>(control("Panel MM1 Dest1 Menu"));
    ASSERT_NE(target, nullptr);
    AM_Menu::Menu menu(&editor->viewMan());
    target->buildTargetMenu(menu);
    AM_Win_Context* context = editor->viewMan().getWinContext();
    ASSERT_NE(context, nullptr);
    std::string widest;
    float widestWidth = 0.0f;
    std::int32_t destinations = 0;
    for (const auto& item : menu.getItems())
    {
        auto* section = dynamic_cast<AM_Menu::Menu*>(item.get());
        if (!section || section->getText() == "Assign Recent") continue;
        for (const auto& entry : section->getItems())
        {
            auto* choice = dynamic_cast<AM_Menu::Action*>(entry.get());
            if (!choice) continue;
            choice->dispatch(choice->getId());
            settle();
            const std::string text = target->displayText();
            ASSERT_NE(text.find(choice->getText()), std::string::npos) << "the box reads the choice";
            context->setFont(target->getFont());
            context->setFontSize(target->getFontSize());
            const float width = context->measureText(text.c_str()).width;
            if (width > widestWidth) widestWidth = width, widest = text;
            ++destinations;
        }
    }
    EXPECT_GT(destinations, 50) << "the list holds the panel's destinations";
    // A little room on either side of the centred text, inside the box's frame.
    EXPECT_LE(widestWidth, target->getBounds().width - 6.0f)
        << "\"" << widest << "\" is " << widestWidth << " wide in a box of " << target->getBounds().width;
}

// The pointer over each kind of control: the status line names it by its section's heading
// and the name the panel shows above (or beside) it, never by the skin's or the engine's
// names, whatever it named before; over a control the panel does not name, it ends. Its
// pictures at scales 1 and 2 show the texts in full.
TEST_F(SoundPanelNames, TheStatusLineNamesEachKindOfControlAsThePanelDoes)
{
    VeraFontOnlyScope vera;
    const struct
    {
        std::int32_t tab;
        const char* control;
        const char* title; // null: the status line shows nothing
        const char* name;
        const char* picture; // the golden's name, null for a value that runs with the engine
    } cases[] = {
        {1, "Panel VCF Cutoff Knob", "FILTER", "CUTOFF", "knob"},
        {1, "Panel VCF VCFMode Menu", "FILTER", "MODE", "list"},
        {2, "Panel ENV1 TsSrc Menu", "ENVELOPE 1", "SCALE BY", nullptr},
        {2, "Panel ENV1 LMSrc Menu", "ENVELOPE 1", "LEVEL SRC", "source_list"},
        {2, "Panel ENV1 RMSrc Menu", "ENVELOPE 1", "RATE SRC", nullptr},
        {2, "Panel ENV1 RMod2 Knob", "ENVELOPE 1", "RATE MOD 2", nullptr},
        {3, "LFO1 Assigner", "LFO OUTPUTS", "LFO 1 ASSIGN", "assigner"},
        {3, "Wire@LFO1", "LFO OUTPUTS", "LFO 1 CABLE", "cable"},
        {3, "MM1 Wire", "LFO OUTPUTS", "SLOT 1 SOURCE", nullptr},
        {3, "LFO1 Meter", "LFO OUTPUTS", "LFO 1 LEVEL", nullptr},
        {3, "LFO1 Mod Table", "", "LFO 1 MODULATES", "table"},
        {4, "Panel MM1 Dest1 Menu", "MODULATION MATRIX", "SLOT 1 TARGET", "target"},
        {4, "Panel MM1 Depth1 Knob", "MODULATION MATRIX", "SLOT 1 DEPTH", nullptr},
        {4, "Panel MM2 Dest1 Menu", "MODULATION MATRIX", "SLOT 2 TARGET", "long_target"},
        {4, "Help Button", "", "HELP", "button"},
        {4, "Undo Button", "", "UNDO", nullptr},
        {4, "Sarvo Keyboard", nullptr, nullptr, nullptr},
    };
    for (const float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE("scale " + std::to_string(static_cast<int>(scale)));
        ASSERT_NO_FATAL_FAILURE(openPanel(scale));
        // The second slot's target has a long name: the line shows it whole.
        const AM_ParamInfo* modDepth = control("Panel VCF FM1Dpt Knob")->getParamInfo(0);
        const AM_ParamInfo* target2 = viewInterface.findParameter("MM2", "Dest1");
        ASSERT_TRUE(modDepth && target2);
        const auto id = static_cast<float>(modDepth->ParamID);
        viewInterface.view_setParameter(target2->ParamID, &id);
        tickUntil([&] { return value("MM2", "Dest1") == id; });
        std::int32_t tab = -1;
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.control);
            if (c.tab != tab)
            {
                ASSERT_NO_FATAL_FAILURE(showTab(c.tab));
                ASSERT_NO_FATAL_FAILURE(letTheStatusLineRest());
                tab = c.tab;
            }
            AM_ViewControl* hovered = control(c.control);
            ASSERT_NE(hovered, nullptr);
            ASSERT_TRUE(hovered->isVisible(true));
            // Straight from the case before: the line named that control until now.
            pointAt(middle(hovered->getBounds()));
            if (!c.title)
            {
                EXPECT_FALSE(status->isInfoOnShow()) << "nothing named: the line ends";
                continue;
            }
            ASSERT_TRUE(status->isInfoOnShow());
            const AM_InfoLine& line = shownLine();
            EXPECT_EQ(line.owner, hovered);
            EXPECT_STREQ(line.titleText, c.title);
            EXPECT_STREQ(line.nameText, c.name);
            if (std::string(c.control) == "Panel MM2 Dest1 Menu")
            {
                EXPECT_STREQ(line.valueText, "FILTER MODULATION: MOD 1 DEPTH");
            }
            if (c.picture)
            {
                EXPECT_TRUE(GoldenPng::matches(std::string("panel_status_") + c.picture + "_" +
                                                   std::to_string(static_cast<int>(scale)) + "x",
                                               picture(status), 3));
            }
        }
    }
}
