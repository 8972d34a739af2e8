// The second on-screen keyboard: a full redraw of 61 keys (several held, the scale marks
// under the lowest octave) at scales 1 and 2, and one drag across all 36 white keys as the
// editor delivers it, each new key released and played through the view interface.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "AM_View/Software/AM_AGG_Context.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/AM_View_Controls.h"
#include "AM_View/Controls/values/AM_View_KeyboardV2.h"
#include "TableBenchInterface.h"

namespace
{
// Measures a keyboard control wired to a small in-memory view interface, either redrawn whole or
// dragged across. Both benchmarks build the same fixture, whose held notes live in the interface;
// after changing them, the code ticks the keyboard's timer before timing starts.
const bool controlClassesProvided = (AM_View_Controls::provideControlClasses(), true);

struct KeyboardInterface : TableBenchInterface
{
    // Sixteen bytes hold 128 bits, one for each note from 0 to 127.
    std::array<std::uint8_t, 16> held{};
    KeyboardInterface()
    {
        addModule("MIDI");
        addParameter("InternalNote", kParamKind_Int, 0, 127, 0);
        addParameter("InternalVel", kParamKind_Int, 0, 127, 0);
        addParameter("KeyPressed", kParamKind_DataBlock, 0, 16, 0);
        addParameter("QuantizeBits", kParamKind_Int, 0, 4095, 0);
        publishModules();
    }
    // Index 2 is KeyPressed, the third parameter added, so reordering the constructor's calls
    // would break this match.
    void* getParameterValueComplex(std::int32_t p, bool) override { return p == 2 ? held.data() : nullptr; }
};

struct KeyboardBench
{
    // Declaration order matters: the view manager takes the interface's address and the keyboard
    // takes the manager's, and destruction runs in reverse.
    KeyboardInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    AM_View_KeyboardV2 keyboard{&vm, {0, 0, 720, 108}};

    KeyboardBench()
    {
        keyboard.setEditMode(false);
        keyboard.setVisibleInLayers(true, 0xFFFFFFFFu, false);
        // Parameters 0 to 3 go to ports 2 to 5, so KeyPressed reaches port 4.
        for (std::int32_t port = 0; port < 4; ++port)
            keyboard.connectParameterPort(port + 2, vi.getParamInfo(port, false));
        for (std::int32_t note : {36, 40, 43, 61, 64, 68, 90})
            AM_KeyboardShared::setHeld(vi.held, note, true);
        keyboard.timerTick();
    }
};

void redrawKeyboard(benchmark::State& state)
{
    const auto scale = static_cast<std::int32_t>(state.range(0));
    KeyboardBench bench;
    AM_AGG_Context context(720 * scale, 108 * scale);
    context.setScale(static_cast<float>(scale), 720 * scale, 108 * scale);
    context.beginDraw();
    for (auto _ : state)
        bench.keyboard.draw(context);
    state.SetItemsProcessed(state.iterations());
}

void dragAcrossTheWhiteKeys(benchmark::State& state)
{
    KeyboardBench bench;
    // Clears the seven notes the fixture holds, so the drag starts with no key down.
    bench.vi.held.fill(0);
    bench.keyboard.timerTick();
    for (auto _ : state)
    {
        // The 36 white keys share 720 units, 20 each, so x = 10 is the middle of the first and 35
        // * 20 + 10 = 710 that of the last.
        bench.keyboard.mouseDown({10, 100}, 0);
        for (int key = 1; key < 36; ++key)
            bench.keyboard.mouseDrag({static_cast<float>(key) * 20.0f + 10.0f, 100});
        bench.keyboard.mouseUp({710, 100});
    }
    benchmark::DoNotOptimize(bench.vi.fetchParameterValue(0, false));
    // One press plus 35 drags makes 36 keys per pass.
    state.SetItemsProcessed(state.iterations() * 36);
}
} // namespace

BENCHMARK(redrawKeyboard)->ArgName("scale")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(dragAcrossTheWhiteKeys)->Unit(benchmark::kMicrosecond);
