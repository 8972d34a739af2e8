// The editor's text controls under load: one timer tick over 300 value displays whose
// values stay put (each reads its value and draws nothing) and whose values all change
// (each redraws), and the preferences page drawn in Vera at scale 1 and 2.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AM_View/Software/AM_AGG_Context.h"
#include "AM_View/viewman/AM_UIPreferences.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/tables/AM_View_PreferencesMenu.h"
#include "AM_View/Controls/text/AM_View_ValueDisplay.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_PreferencesView.h"
#include "AM_View/Controls/AM_View_Controls.h"

namespace
{
// The controls' classes reach the registry before the first editor is built, as the editor
// window hands them in.
const bool controlClassesProvided = (AM_View_Controls::provideControlClasses(), true);
const char* const kTextControlsVera = "/usr/share/fonts/truetype/ttf-bitstream-vera";
// Sizes the parameters, their values and the displays alike. The displays stand ten to a row and
// 20 apart, so 300 take 30 rows, or 600 of the pane's height of 700. Past 350 a new row would
// start below the pane.
constexpr int kDisplays = 300;

// One module of 300 float parameters whose values the benchmark sets.
class DisplayValues : public AM_View_Interface
{
public:
    // Builds a single module, so the owner index of each parameter is 0, and each ID equals the
    // parameter's place in the vector. The module table is handed over last, when its storage no
    // longer moves.
    DisplayValues()
    {
        AM_ModuleTableEntry entry{};
        std::snprintf(entry.shortName, sizeof entry.shortName, "FX");
        entry.hasParameters = 1;
        modules.push_back(entry);
        for (int i = 0; i < kDisplays; ++i)
        {
            AM_ParamInfo info{};
            const std::string name = "P" + std::to_string(i);
            AM_ParamInfo::init(info, name.c_str(), name.c_str(), kParamKind_Float, 0.0f, 1.0f, 0.0f, 0);
            info.ParamID = i;
            info.ownerIndex = 0;
            params.push_back(info);
        }
        values.assign(kDisplays, 0.0f);
        setModuleTable(modules.data(), 1);
    }
    // Hands out pointers into params, which is not changed after construction, so a connected
    // display can go on using them. An index out of range gives null here and 0 from the value
    // read below.
    const AM_ParamInfo* getParamInfo(std::int32_t p, bool) override
    {
        return p >= 0 && p < kDisplays ? &params[static_cast<std::size_t>(p)] : nullptr;
    }
    std::int32_t getNumParams(bool) override { return kDisplays; }
    float fetchParameterValue(std::int32_t p, bool) override
    {
        return p >= 0 && p < kDisplays ? values[static_cast<std::size_t>(p)] : 0.0f;
    }
    // Public so the benchmark can write values directly. Nothing is told of the change; the
    // displays find it when they read their values on the next tick.
    std::vector<float> values;

private:
    std::vector<AM_ModuleTableEntry> modules;
    std::vector<AM_ParamInfo> params;
};

void tickValueDisplays(benchmark::State& state)
{
    const bool changing = state.range(0) != 0;
    // Declared before the view manager, which is given its address, and so destroyed after it.
    DisplayValues plugin;
    AM_ViewMan vm(&plugin, nullptr);
    // Done before the controls are made, because they are created by type name.
    vm.registerControlTypesAndColours();
    AM_ViewControl* root = vm.createControl("Pane");
    root->setLayoutSize(1200, 700);
    vm.addControl(root, 0);
    for (int i = 0; i < kDisplays; ++i)
    {
        // Integer division gives the row and the remainder the column. Display 237 is in column 7
        // of row 23, at x = 770 and y = 460. Gaps of 10 across and 6 down keep the displays from
        // overlapping.
        const AM_Rect bounds{static_cast<float>(i % 10) * 110.0f, static_cast<float>(i / 10) * 20.0f, 100.0f,
                             14.0f};
        auto* display = dynamic_cast<AM_View_ValueDisplay*>(vm.createControl("ValueDisplay", &bounds));
        root->addChildControl(display, 0xFFFFFFFFu, false);
        // With two decimals the values 0.25 and 0.75 give different texts, so a change in value is
        // also a change in what is shown.
        display->setProperty("Decimal Places", 0, "2");
        display->connectParameterPort(0, plugin.getParamInfo(i, false));
    }
    root->setEditMode(false);
    root->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    // Brought up to date after the displays have been added, connected and shown, and before the
    // loop starts to tick the chain.
    vm.updateTimerChain();
    float v = 0.0f;
    for (auto _ : state)
    {
        if (changing)
        {
            // Alternates between 0.75 and 0.25. The parameters start at 0, so even the first pass
            // is a change. Writing the 300 floats is part of the measured time in this case; with
            // the argument 0 the values are left alone and only the tick is timed.
            v = v < 0.5f ? 0.75f : 0.25f;
            for (float& value : plugin.values)
                value = v;
        }
        AM_ViewControl::tickTimerChain(vm.getTimerChain());
    }
    state.SetItemsProcessed(state.iterations() * kDisplays);
}

void drawPreferencesPage(benchmark::State& state)
{
    if (!std::filesystem::exists(std::string(kTextControlsVera) + "/Vera.ttf"))
    {
        state.SkipWithError("ttf-bitstream-vera is not installed");
        return;
    }
    const auto scale = static_cast<float>(state.range(0));
    AM_AGG_Context::setSharedFontFolder(kTextControlsVera);
    // Outlives the inner block on purpose. The page, then the view manager that was given this
    // table, are destroyed at the end of that block, and only then is the table destroyed. Moving
    // the destroy call inside would leave the manager holding a dead table.
    AM_PreferencesView* table = AM_PreferencesView::instance("TextControls Bench");
    {
        AM_ViewMan vm;
        vm.setFontsFolderPath(kTextControlsVera);
        vm.setPreferenceTable(table, nullptr);
        vm.registerControlTypesAndColours();
        // The editor's own preferences, with their value lists.
        for (const UIPreferenceRecord& r : AM_UIPreferences::editorRecords())
        {
            // Each record is entered twice under the same section, name and id: first the
            // preference with its default, then the list of values offered for it. This is done
            // before the page is created.
            vm.setPreference(r.section.c_str(), r.name.c_str(), r.defaultValue.c_str(), r.id, r.kind, false);
            table->setPreferenceUIInf(r.section.c_str(), r.name.c_str(), r.id, r.values, r.count);
        }
        const AM_Rect bounds{0, 0, 560, 370};
        // The unique_ptr owns the control; page below is only a typed pointer to the same object
        // and must not be deleted.
        std::unique_ptr<AM_ViewControl> made(vm.createControl("PreferencesMenu", &bounds));
        auto* page = dynamic_cast<AM_View_PreferencesMenu*>(made.get());
        page->setEditMode(false);
        page->setProperty("font", 0, "Vera");
        page->setProperty("headerWidth", 0, "260");
        page->setProperty("gridColumnCount", 0, "2");
        page->setProperty("AddToGroup", 0, "AudioPrefs->NC_Audio");
        page->setVisibleInLayers(true, 0xFFFFFFFFu, false);
        // The 560 and 370 repeat the page's bounds, so the page just fills the context: 1120 × 740
        // pixels at scale 2. Change both places together.
        const auto w = static_cast<std::int32_t>(560 * scale);
        const auto h = static_cast<std::int32_t>(370 * scale);
        AM_AGG_Context context(w, h);
        context.setScale(scale, w, h);
        context.beginDraw();
        for (auto _ : state)
            page->draw(context);
    }
    AM_PreferencesView::destroy(table);
}
} // namespace

// Argument 0 measures the idle tick and 1 the tick with new values; the difference is the cost of
// noticing a change and redrawing.
BENCHMARK(tickValueDisplays)->ArgName("changing")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(drawPreferencesPage)->ArgName("scale")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
