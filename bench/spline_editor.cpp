// The spline wave editor over the slider rig's curve module: a full redraw of each mode with
// 255-point curves into a software context; a 60-second recording turned into a curve set
// (cut to its first 64000 samples, as the import asks); and a wavetable of 32 curves
// rendered and written.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "../tests/AM_View/SliderTestEngine.h"
#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/curves/AM_UnorderedSplineEditor.h"
#include "AM_View/Controls/AM_View_Controls.h"
#include "AM_View/Controls/curves/spline/UNO_WaveTransfer.h"
#include "platform/AM_Dialogs.h"

namespace
{
// The editor's drawing and wave import are timed on a fully wired editor, and the wavetable export
// directly on curves. EditorBench attaches an editor to a skin root, connects it to a module
// through its menu command, and then gives it colours and two sine curves. The import benchmark
// also swaps in a dialog service that answers at once, so no box waits for a user. The export
// benchmark needs no editor and passes sineCurve's results to UNO_WaveTransfer. This constant's
// initialiser registers the control classes during static initialisation, before an editor is
// built.
const bool splineControlClassesProvided = (AM_View_Controls::provideControlClasses(), true);

// Presses the second button ("Continue") of every box.
class ContinuingDialogs : public AM_DialogService
{
public:
    int showMessageBox(const AM_MessageBoxRequest&) override { return MessageBoxControl::Cancel; }
    std::optional<std::filesystem::path> showFileDialog(const AM_FileDialogRequest&) override
    {
        return std::nullopt;
    }
};

// A curve of n points along one cycle of a sine.
UnoSpline::Array sineCurve(std::int32_t n, float phase)
{
    UnoSpline::Array c;
    // The points are filled by index, so the count is set by hand. n has to be at least 2, because
    // x divides by n - 1; the callers pass 255 and 24.
    c.pointCount = n;
    for (std::int32_t i = 0; i < n; ++i)
    {
        const float x = static_cast<float>(i) / static_cast<float>(n - 1);
        c.points[i] = {x,    0.5f + 0.45f * std::sin(6.2831853f * x + phase),
                       0.5f, 0.5f,
                       0.5f, 0.5f,
                       0,    0,
                       0,    static_cast<std::uint16_t>(i)};
    }
    // The end points have no neighbour on their outer side, so the first has no incoming handle
    // and the last no outgoing one.
    c.points[0].flags = UnoSpline::Flag::NoInHandle;
    c.points[n - 1].flags = UnoSpline::Flag::NoOutHandle;
    return c;
}

struct EditorBench
{
    // Declared before vm, which takes its address when constructed.
    SliderTestInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    AM_UnorderedSplineEditor* editor = nullptr;
    // A member because the menu entry carries its address, not a copy of the text.
    std::string module = "CURVES";

    EditorBench()
    {
        vm.clearSetup();
        editor = new AM_UnorderedSplineEditor(&vm, {0, 0, 720, 360});
        vm.getSkinRoot()->addChildControl(editor, 0xFFFFFFFFu, false);
        editor->setEditMode(false);
        editor->setVisibleInLayers(true, 0xFFFFFFFFu, false);
        AM_MenuEntry entry;
        entry.id = AM_UnorderedSplineEditor::kModuleCommand;
        entry.value = &module;
        editor->executeMenuCommand({0, 0}, 0x7FFFFFFF, 1, entry);
        // No event loop runs here, so the tick that follows the module choice is made by hand.
        editor->timerTick();
        // The fixture skin's colours: background, grid, dots, the line and the first guide.
        const std::pair<std::int32_t, std::uint32_t> colours[] = {
            {0, 0x141a22ffu}, {2, 0x34404cffu}, {4, 0xf0f0f0ffu}, {7, 0x40c0f0ffu}, {16, 0xe0a040ffu}};
        for (auto [slot, rgba] : colours)
        {
            auto* c = new AM_Colour(&vm, ("Bench Spline " + std::to_string(slot)).c_str(), rgba);
            vm.addColour(c);
            editor->setColour(c, slot);
        }
        // Assigned after the module choice and the tick, so these 255-point curves are the ones
        // drawn.
        editor->getEditCurve() = sineCurve(255, 0.0f);
        editor->getMorphTarget() = sineCurve(255, 1.0f);
    }
};

void BM_SplineEditorRedraw255Points(benchmark::State& state)
{
    EditorBench bench;
    const std::int32_t modes[] = {AM_UnorderedSplineEditor::kEdit, AM_UnorderedSplineEditor::kShapes,
                                  AM_UnorderedSplineEditor::kMorph};
    // The argument is an index into modes: 0 edit, 1 shapes, 2 morph.
    bench.editor->itemChosen(modes[state.range(0)], 1);
    AM_Context context;
    context.resize(720, 360);
    for (auto _ : state)
    {
        // Each pass starts from an empty context, so the count below reflects a single redraw and
        // not layers of them.
        context.clear();
        bench.editor->draw(context);
        benchmark::DoNotOptimize(context.getPixels());
    }
    // How much of the area the curves cover, so that a redraw of nothing shows.
    const std::uint32_t* pixels = context.getPixels();
    // Rows are stepped by the context's stride, which need not equal the width. The count can
    // reach at most 720 * 360 = 259,200.
    double lit = 0;
    for (std::int32_t y = 0; y < 360; ++y)
        for (std::int32_t x = 0; x < 720; ++x)
            lit +=
                pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(context.getStride()) + x] != 0
                    ? 1
                    : 0;
    state.counters["lit"] = lit;
}
BENCHMARK(BM_SplineEditorRedraw255Points)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_SplineEditorSixtySecondsToACurveSet(benchmark::State& state)
{
    ContinuingDialogs dialogs;
    // The previous service is kept and put back at the end, because dialogs is a local and must
    // not stay installed after it is destroyed.
    AM_DialogService* previous = setDialogService(&dialogs);
    EditorBench bench;
    std::vector<float> wave(60 * 44100);
    for (std::size_t k = 0; k < wave.size(); ++k)
    {
        const double t = static_cast<double>(k) / 44100.0;
        // A steady 110 Hz tone plus one that glides: its phase grows with t * (1 + t / 60), so its
        // frequency rises from 330 Hz to 990 Hz at 60 seconds. The amplitudes add up to at most
        // 0.9, below full scale.
        wave[k] = static_cast<float>(0.6 * std::sin(2 * M_PI * 110 * t) +
                                     0.3 * std::sin(2 * M_PI * 330 * t * (1 + t / 60)));
    }
    for (auto _ : state)
    {
        // The import cuts the wave, so each pass needs the full recording again. Copying its
        // 2,646,000 samples is kept out of the timing.
        state.PauseTiming();
        bench.editor->wave = wave;
        bench.editor->import.waveLoaded = true;
        state.ResumeTiming();
        bench.editor->importWave(nullptr);
    }
    setDialogService(previous);
}
BENCHMARK(BM_SplineEditorSixtySecondsToACurveSet)->Unit(benchmark::kMillisecond);

void BM_SplineEditorExport32Curves(benchmark::State& state)
{
    std::vector<UnoSpline::Array> curves;
    std::vector<const UnoSpline::Array*> list;
    std::vector<float> positions;
    for (std::int32_t i = 0; i < 32; ++i)
    {
        curves.push_back(sineCurve(24, 0.2f * static_cast<float>(i)));
        // Cycles through morph types 0 to 4, so the rendering covers each of them.
        curves.back().morphType = i % 5;
        // Spreads the curves evenly from 0 to 100: the second sits at about 3.23 and the last at
        // exactly 100.
        positions.push_back(100.0f * static_cast<float>(i) / 31.0f);
    }
    // Pointers are taken only once curves is complete, since a push_back that reallocates would
    // leave earlier ones dangling.
    for (const UnoSpline::Array& c : curves)
        list.push_back(&c);
    // The process id keeps benchmarks running at the same time from writing to one file.
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("spline_export_bench_" + std::to_string(::getpid()) + ".wav");
    for (auto _ : state)
    {
        // Rendering is inside the loop, so the figure covers both it and the file write.
        const std::vector<float> frames = UNO_WaveTransfer::renderFrames(list, positions);
        benchmark::DoNotOptimize(UNO_WaveTransfer::writeWavetable(path, frames));
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_SplineEditorExport32Curves)->Unit(benchmark::kMillisecond);
} // namespace
