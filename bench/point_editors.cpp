// The point editors in a software context: a 32-segment envelope with its fill, grid and
// shaded second envelope, and a 32-point wave with its fill and morph curve, each redrawn
// at scales 1 and 2; and the 16 thumbnail renders an order strip asks for after it was
// attached (summary of every wave, then the strip drawn once).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "AM_View/Software/AM_AGG_Context.h"
#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/AM_View_Controls.h"
#include "AM_View/Controls/curves/AM_View_MultiOrder.h"
#include "AM_View/Controls/curves/AM_View_MultiStage.h"
#include "AM_View/Controls/curves/AM_View_Multipoint.h"
#include "ModulatedBenchInterface.h"

namespace
{
// Times redraws of two curve editors and of a thumbnail strip, keeping all preparation outside the
// timed loops. Each benchmark owns a fresh PointBench, writes the curve straight into the editor's
// data members, hands out colours through paint and opens the context once with beginDraw. The
// comma expressions below run as static initialisers, so the control classes and the font folder
// are set before a benchmark starts.
const bool controlClassesProvided = (AM_View_Controls::provideControlClasses(), true);
// The grid labels in the font the machine installs, as the window goldens draw them.
const bool fontFolderSet =
    (AM_AGG_Context::setSharedFontFolder("/usr/share/fonts/truetype/ttf-bitstream-vera"), true);

// The interface is declared before the view manager because the manager is constructed with its
// address, and it is destroyed after it. The benchmarks declare their controls after the bench, so
// those go first, while the manager they point to still exists.
struct PointBench
{
    ModulatedBenchInterface vi;
    AM_ViewMan vm{&vi, nullptr};

    AM_Colour* colour(const char* name, std::uint32_t rgba)
    {
        auto* c = new AM_Colour(&vm, name, rgba);
        vm.addColour(c);
        return c;
    }
    // Gives every slot a colour object of its own. The 14 palette entries repeat when a control
    // has more slots: slot 13 takes the last entry and slot 14 starts again with the first.
    void paint(AM_ViewControl& c, std::int32_t slots)
    {
        const std::uint32_t palette[] = {0x1a1f26ffu, 0x8090a0ffu, 0xf0f0f0ffu, 0x40c0f0ffu, 0xc0c8d0ffu,
                                         0xffd040ffu, 0x38424effu, 0x6a5a20ffu, 0x2e4a5affu, 0x6070805fu,
                                         0xff8040ffu, 0x60ff60ffu, 0x507080ffu, 0x40c0f030u};
        for (std::int32_t i = 0; i < slots; ++i)
        {
            char name[32];
            std::snprintf(name, sizeof name, "Bench %d", i);
            c.setColour(colour(name, palette[i % 14]), i);
        }
        c.setEditMode(false);
        c.setVisibleInLayers(true, 0xFFFFFFFFu, false);
    }
};

void redrawA32SegmentEnvelope(benchmark::State& state)
{
    const auto scale = static_cast<std::int32_t>(state.range(0));
    PointBench bench;
    AM_View_MultiStage editor(&bench.vm, {0, 0, 400, 200});
    bench.paint(editor, AM_View_MultiStage::kColourCount);
    for (MSEGEnvelope& e : editor.env)
    {
        e.numSegments = 32;
        e.loopStart = 8;
        e.loopEnd = 24;
        // 32 segments need 33 points, hence the inclusive bound. The sine keeps the second value
        // between 0.05 and 0.95.
        for (std::int32_t i = 0; i <= 32; ++i)
            e.points[i] = {static_cast<float>(i), 0.5f + 0.45f * std::sin(static_cast<float>(i)), 0.4f,
                           -0.2f};
    }
    editor.envActive[0] = editor.envActive[1] = 1;
    editor.lastPhase = 7.5f;
    // The range of 32 matches the points' first values, which run from 0 to 32.
    editor.setVisibleRange(32, 0);
    // The pixel size grows with the scale while the editor keeps its 400 x 200 logical units:
    // scale 2 paints 800 x 400 pixels, four times the area.
    AM_AGG_Context context(400 * scale, 200 * scale);
    context.setScale(static_cast<float>(scale), 400 * scale, 200 * scale);
    context.beginDraw();
    for (auto _ : state)
        editor.draw(context);
    state.SetItemsProcessed(state.iterations());
}

void redrawA32PointWave(benchmark::State& state)
{
    const auto scale = static_cast<std::int32_t>(state.range(0));
    PointBench bench;
    AM_View_Multipoint editor(&bench.vm, {0, 0, 400, 200});
    bench.paint(editor, 8);
    editor.points.pointCount = 32;
    for (std::int32_t w = 0; w < 16; ++w)
        for (std::int32_t i = 0; i < 32; ++i)
        {
            editor.points.pointX[w][i] = static_cast<float>(i) / 32.0f;
            // The factor w + 1 gives each wave its own frequency, so neighbouring waves differ.
            editor.points.pointY[w][i] = std::sin(static_cast<float>(i * (w + 1)) * 0.3f) * 0.8f;
            editor.points.inTension[w][i] = editor.points.outTension[w][i] = 1.0f / 3.0f;
        }
    // A position between waves 2 and 3 makes the morph curve differ from the current wave.
    editor.wavePosition = 2.4f;
    editor.currentWave = 2;
    AM_AGG_Context context(400 * scale, 200 * scale);
    context.setScale(static_cast<float>(scale), 400 * scale, 200 * scale);
    context.beginDraw();
    for (auto _ : state)
        editor.draw(context);
    state.SetItemsProcessed(state.iterations());
}

void sixteenThumbnailRenders(benchmark::State& state)
{
    PointBench bench;
    AM_View_Multipoint editor(&bench.vm, {0, 0, 400, 200});
    editor.points.pointCount = 32;
    for (std::int32_t w = 0; w < 16; ++w)
        for (std::int32_t i = 0; i < 32; ++i)
        {
            editor.points.pointX[w][i] = static_cast<float>(i) / 32.0f;
            editor.points.pointY[w][i] = std::sin(static_cast<float>(i * (w + 1)) * 0.3f) * 0.8f;
        }
    AM_View_MultiOrder strip(&bench.vm, {0, 210, 400, 18});
    bench.paint(strip, 7);
    strip.attach(&editor);
    AM_AGG_Context context(400, 240);
    context.beginDraw();
    for (auto _ : state)
    {
        // All 16 entries are marked before the ticks start, so every iteration has the same work
        // waiting and not just the first one after attach.
        for (std::int32_t k = 0; k < 16; ++k)
            strip.markStale(k);
        for (std::int32_t k = 0; k < 16; ++k)
            strip.timerTick();
        strip.draw(context);
    }
    // Counts thumbnails instead of iterations: 100 iterations report 1,600 items, each carrying a
    // sixteenth of the strip's draw.
    state.SetItemsProcessed(state.iterations() * 16);
}
} // namespace

BENCHMARK(redrawA32SegmentEnvelope)->ArgName("scale")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(redrawA32PointWave)->ArgName("scale")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(sixteenThumbnailRenders)->Unit(benchmark::kMicrosecond);
