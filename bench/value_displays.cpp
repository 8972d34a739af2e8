// The destination menu of a mod-matrix slot's value display over 40 modules of eight
// destinations each (built as a right click builds it), and the hit test of the D-pad's
// menu pane of 48 mode buttons that every mouse move over the open menu runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "AM_View/objects/AM_Menu.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/panes/AM_View_Pane.h"
#include "AM_View/Controls/AM_View_Controls.h"
#include "AM_View/Controls/values/AM_View_DPad.h"
#include "AM_View/Controls/values/AM_View_Display.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "TableBenchInterface.h"

namespace
{
// The controls' classes reach the registry before the first editor is built, as the editor
// window hands them in.
const bool controlClassesProvided = (AM_View_Controls::provideControlClasses(), true);
constexpr std::int32_t kBenchModules = 40, kBenchTargets = 8, kPadRows = 6, kPadColumns = 8;

// 40 modules of eight destinations in four groups, one matrix module with a Dest
// reference, and a D-pad's mode, coordinate and table blocks.
class DisplayBenchInterface : public TableBenchInterface
{
public:
    // Adds the modules in an order that the indexes below depend on. The destinations come first,
    // 40 × 8 = 320 of them, then the matrix module's two parameters and the D-pad's three. With
    // numbering from 0, Dest1 is 321, Mode 322, Coord 323 and Matrix 324.
    DisplayBenchInterface()
    {
        for (std::int32_t m = 0; m < kBenchModules; ++m)
        {
            std::vector<std::string> names;
            for (std::int32_t t = 0; t < kBenchTargets; ++t)
                names.push_back("Target" + std::to_string(t));
            // The low bits of the tag give the group: modules 0, 4, 8 and so on get 0x100, modules
            // 1, 5, 9 get 0x101, which makes four groups of ten.
            add(("MOD" + std::to_string(m)).c_str(), names, kParamKind_Float, 0x100 | (m % 4));
        }
        // Must run before the next modules are added, so that only the destinations are marked as
        // targets and not the matrix or D-pad parameters.
        for (AM_ParamInfo& p : params)
            p.flags |= kParam_ModTarget;
        add("MM1", {"Source", "Dest1"}, kParamKind_Int, 0);
        // Turns the last parameter added, Dest1, into a parameter reference. Its minimum drops to
        // -1, which lies below any parameter index. Its own index is saved before more parameters
        // follow.
        params.back().kind = kParamKind_ParamRef;
        params.back().minValue = -1;
        params.back().flags |= 0x10000u;
        dest = static_cast<std::int32_t>(params.size()) - 1;
        add("DPAD", {"Mode", "Coord", "Matrix"}, kParamKind_Int, 0);
        mode = static_cast<std::int32_t>(params.size()) - 3;
        params[static_cast<std::size_t>(mode)].maxValue = kPadRows * kPadColumns - 1;
        for (std::int32_t i : {mode + 1, mode + 2})
        {
            params[static_cast<std::size_t>(i)].kind = kParamKind_Complex;
            params[static_cast<std::size_t>(i)].maxValue = sizeof matrix;
        }
        // The block starts with the row and column counts, followed by one number per cell: 2 + 48
        // = 50 integers, with the cells numbered 1 to 48. The count must agree with the maximum of
        // Mode, 47, which is counted from 0.
        matrix[0] = kPadRows;
        matrix[1] = kPadColumns;
        for (std::int32_t c = 0; c < kPadRows * kPadColumns; ++c)
            matrix[2 + c] = c + 1;
        publishModules();
    }
    // Gives out the object's own arrays, not copies, so they live as long as the interface. Coord
    // and Matrix are found by their distance from Mode; other indexes give null.
    void* getParameterValueComplex(std::int32_t p, bool) override
    {
        if (p == mode + 1) return coord;
        return p == mode + 2 ? matrix : nullptr;
    }

    std::int32_t dest = 0, mode = 0;
    std::int32_t matrix[2 + kPadRows * kPadColumns] = {};
    std::int32_t coord[2] = {};

private:
    // Gives each parameter of the module the same range of 0 to 100. The constructor then adjusts
    // those that need another kind or range.
    void add(const char* name, const std::vector<std::string>& names, std::int32_t kind, std::int32_t tag)
    {
        addModule(name, tag);
        for (const std::string& n : names)
            addParameter(n.c_str(), kind, 0.0f, 100.0f, 0.0f);
    }
};

void buildDestinationMenu(benchmark::State& state)
{
    DisplayBenchInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    vm.clearSetup();
    auto* display = new AM_View_Display(&vm, {0, 0, 80, 14});
    vm.getSkinRoot()->addChildControl(display, 0xFFFFFFFFu, false);
    display->setEditMode(false);
    display->connectParameterPort(0, vi.getParamInfo(vi.dest, false));
    display->setMenuCompactMode(static_cast<std::int32_t>(state.range(0)));
    std::size_t items = 0;
    for (auto _ : state)
    {
        // A fresh menu is made on each pass, so its construction and destruction are timed as
        // well. Its size is added to a running sum so the work has a visible result.
        AM_Menu::Menu menu(&vm);
        display->buildTargetMenu(menu);
        items += menu.size();
    }
    benchmark::DoNotOptimize(items);
    // Counts the 320 destinations offered and not the menu's own size, so the rates of the three
    // compact modes can be compared directly.
    state.SetItemsProcessed(state.iterations() * kBenchModules * kBenchTargets);
}

void hitTestDPadMenu(benchmark::State& state)
{
    DisplayBenchInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    vm.clearSetup();
    auto* pad = new AM_View_DPad::Control(&vm, {0, 0, 64, 64});
    auto* pane = new AM_View_Pane(&vm, {100, 0, 400, 300});
    for (AM_ViewControl* c : {static_cast<AM_ViewControl*>(pad), static_cast<AM_ViewControl*>(pane)})
    {
        vm.getSkinRoot()->addChildControl(c, 0xFFFFFFFFu, false);
        c->setEditMode(false);
        c->setVisibleInLayers(true, 0xFFFFFFFFu, false);
    }
    // The loop above showed both controls. The pane is hidden again so that the toggle below
    // starts from a closed menu and opens it.
    pane->setVisibleInLayers(false, 0xFFFFFFFFu, false);
    for (std::int32_t port = 0; port < 3; ++port)
        pad->connectParameterPort(port, vi.getParamInfo(vi.mode + port, false));
    // Sent after the ports are connected and before the pane is attached and opened.
    pad->receiveMessage(nullptr, kMsg_SkinSetUp, 0, nullptr);
    pad->setMenuPane(pane);
    pad->setMenuMode(1);
    pad->toggleMenuPane();
    // Guards against timing an empty pane. Once the error is set, the benchmark loop below makes
    // no passes.
    if (pad->menuButtons().size() != kPadRows * kPadColumns) state.SkipWithError("the menu did not open");
    std::int64_t hits = 0;
    std::uint32_t seed = 1;
    for (auto _ : state)
    {
        // Unsigned arithmetic wraps, which the generator relies on, and the fixed seed gives the
        // same points in each run. Taking y from higher bits keeps it from simply following x. The
        // first seed, 1015568748, gives x = 100 + 108 = 208 and y = 81. The ranges, 100 to 459 and
        // 0 to 269, stay inside the pane.
        seed = seed * 1664525u + 1013904223u;
        const vec2 p{100.0f + static_cast<float>(seed % 360u), static_cast<float>((seed >> 12) % 270u)};
        // Getting the pane itself back means the point fell between the buttons; another result
        // counts as a hit.
        hits += pane->getControlInPoint(p, false, nullptr) != pane;
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations());
}
} // namespace

BENCHMARK(buildDestinationMenu)->ArgName("compact")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(hitTestDPadMenu)->Unit(benchmark::kNanosecond);
