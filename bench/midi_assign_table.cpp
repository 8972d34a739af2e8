// The MIDI assignment table over a full map of 1,024 assignments: one redraw of the page
// the table shows (cell texts of every column, header, scrollbar and buttons); and the
// parameter menu of a row.
#include <benchmark/benchmark.h>

#include <memory>

#include "AM_View/Software/AM_AGG_Context.h"
#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/AM_View_Controls.h"
#include "AM_View/Controls/tables/AM_View_MidiAssignMenu.h"
#include "ModulatedBenchInterface.h"
#include "ObjectLibrary/AM_PreferencesView.h"

namespace
{
const bool controlClassesProvided = (AM_View_Controls::provideControlClasses(), true);

void redrawAFullTable(benchmark::State& state)
{
    (void)controlClassesProvided;
    ModulatedBenchInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    vm.clearSetup();
    auto* table = static_cast<AM_View_MidiAssignMenu*>(AM_View_MidiAssignMenu::create(&vm, {0, 0, 430, 600}));
    vm.getSkinRoot()->addChildControl(table, 0xFFFFFFFFu, false);
    table->setEditMode(false);
    table->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    table->getRowCount();
    // Every slot of the table coloured, as a skin does.
    static AM_Colour fill(&vm, "Bench Fill", 0x262d37ffu), text(&vm, "Bench Text", 0xd8dde4ffu);
    for (std::int32_t slot = 0; slot < AM_View_AbstractTableControl::kNumTableColours; ++slot)
        table->setColour(slot % 3 == 2 ? &text : &fill, slot);
    AM_MIDIAssign& map = *vm.getSharedPreferenceView()->midiAssign();
    for (std::int32_t i = 0; i < AM_MIDIAssign::kMaxAssignments; ++i)
    {
        AM_MIDIAssign::Assignment& a = map.assignments[i];
        a = AM_MIDIAssign::Assignment{};
        a.channel = static_cast<std::uint8_t>(1 + i % 16);
        a.controller = static_cast<std::uint8_t>(1 + i % 127);
        a.parameter = ModulatedBenchInterface::kCutoff;
        a.mode = static_cast<std::uint8_t>(1 + i % 5);
        a.controllerType = static_cast<std::uint8_t>(i % 4);
    }
    map.assignmentCount = AM_MIDIAssign::kMaxAssignments;
    AM_AGG_Context context;
    context.resize(430, 600);
    for (auto _ : state)
    {
        table->draw(context);
        benchmark::DoNotOptimize(context.getPixels());
    }
    state.counters["rows"] = table->getRowCount();
    state.counters["shown"] = table->getVisibleRowCount();
    state.counters["font"] = table->getFont() ? 1 : 0;
}

// The parameter menu of a row: every learnable parameter sorted into its module's sub-menu.
void buildTheParameterMenu(benchmark::State& state)
{
    ModulatedBenchInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    vm.clearSetup();
    std::unique_ptr<AM_ViewControl> table(AM_View_MidiAssignMenu::create(&vm, {0, 0, 430, 600}));
    auto* t = static_cast<AM_View_MidiAssignMenu*>(table.get());
    t->showNewRow(true);
    for (auto _ : state)
    {
        AM_Menu::Menu menu(&vm);
        t->buildParameterMenu(menu, t->getRowCount());
        benchmark::DoNotOptimize(menu.size());
    }
    state.counters["parameters"] = static_cast<double>(t->getLearnableParameters().size());
}
} // namespace

BENCHMARK(buildTheParameterMenu)->Unit(benchmark::kMicrosecond);
BENCHMARK(redrawAFullTable)->Unit(benchmark::kMicrosecond);
