// The editor's menus and undo history at sizes a user meets: the graphic chooser of a
// skin with 2,000 graphics built and laid into the popup table, and undoing and redoing
// thirty gestures of a hundred parameter changes each.
#include <benchmark/benchmark.h>

#include <string>

#include "AM_View/objects/AM_Menu.h"
#include "AM_View/objects/AM_UndoObject.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "tests/support/ViewGraphics.h"

namespace
{
void BM_GraphicChooserMenu(benchmark::State& state)
{
    AM_ViewMan vm;
    for (int i = 0; i < 2000; ++i)
    {
        auto* g = new ViewGraphics::SolidGraphic(&vm, ("graphic " + std::to_string((i * 7919) % 2000)).c_str(),
                                                 0xffffffffu);
        g->setPath(1 + i % 17);
        vm.addGraphic(g);
    }
    for (auto _ : state)
    {
        AM_Menu::Menu menu(&vm);
        AM_ViewControl::addItemListMenu(nullptr, menu, [](AM_Graphic*) {}, nullptr, true);
        vm.showMenu(menu, 0); // the base view manager lays the table out and leaves it open
        benchmark::DoNotOptimize(vm.getMenuItemCount());
        vm.clearMenu();
    }
}
BENCHMARK(BM_GraphicChooserMenu)->Unit(benchmark::kMillisecond);

// A parameter change as the history sees it: a value before and after the gesture.
struct ValueRecord : AM_UndoObject
{
    float& target;
    float before = 0.0f, after = 0.0f;
    explicit ValueRecord(float& t) : AM_UndoObject("Change Parameter"), target(t) {}
    void captureBefore() override { before = target; }
    bool captureAfter() override
    {
        after = target;
        return after != before;
    }
    void undo() override { target = before; }
    void redo() override { target = after; }
};

void BM_UndoRedoThirtyGroups(benchmark::State& state)
{
    AM_ViewMan vm;
    float values[100] = {};
    for (int group = 0; group < 30; ++group)
    {
        for (float& v : values)
            vm.addUndo(new ValueRecord(v));
        for (float& v : values)
            v += 1.0f;
        vm.commitUndo();
    }
    // The history's own walks: the view manager's undo adds a log line per step.
    for (auto _ : state)
    {
        for (int i = 0; i < 30; ++i)
            vm.getUndoHistory().undo();
        for (int i = 0; i < 30; ++i)
            vm.getUndoHistory().redo();
        benchmark::DoNotOptimize(values[0]);
    }
}
BENCHMARK(BM_UndoRedoThirtyGroups)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
