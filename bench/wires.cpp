// 32 natural modulation cables in a software context: a redraw of all of them from their
// cached images and drawn directly (three passes), at scales 1 and 2; and the cache jobs
// per second the worker's rendering gets through (the shaded fill and the capture).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/AM_View_Controls.h"
#include "AM_View/Controls/modulation/AM_View_WireCache.h"
#include "AM_View/Controls/modulation/AM_View_WireDrawing.h"
#include "AM_View/Controls/modulation/AM_View_Wires.h"
#include "TableBenchInterface.h"

namespace
{
// Runs during static initialisation, so the control classes are provided before a benchmark builds
// its first view manager.
const bool controlClassesProvided = (AM_View_Controls::provideControlClasses(), true);
constexpr std::int32_t kCables = 32;

// 32 matrix modules whose Source picks one of five sources, and the registry's texts.
class WireBenchInterface : public TableBenchInterface
{
public:
    // The order of the parameters matters: the Source parameters take indices 0 to 31,
    // WireSequence 32 and WireColorMap 33, and WireBench looks them up by these numbers.
    // Publishing comes last, when the table is complete.
    WireBenchInterface()
    {
        for (int m = 1; m <= kCables; ++m)
        {
            addModule(("MM" + std::to_string(m)).c_str());
            addParameter("Source", kParamKind_Int, 0.0f, 4.0f, 0.0f);
        }
        addModule("WIRE");
        addParameter("WireSequence", kParamKind_Text, 0.0f, 1024.0f, 0.0f);
        addParameter("WireColorMap", kParamKind_Text, 0.0f, 1024.0f, 0.0f);
        publishModules();
    }
};

// The scene shared by the benchmarks: one output with 32 cables running to 32 inputs. The
// interface is declared before the view manager that receives its address, so it is built first
// and destroyed last.
struct WireBench
{
    WireBenchInterface vi;
    AM_ViewMan vm{&vi, nullptr};
    AM_View_WireOut* source = nullptr;
    std::vector<AM_View_WireIn*> jacks;
    AM_Context context;
    float scale;

    explicit WireBench(float s) : scale(s)
    {
        AM_Wires::wireWeight = AM_Wires::kNatural;
        vm.clearSetup();
        vm.registerControlTypesAndColours();
        vm.setGuiScale(scale);
        source = place(new AM_View_WireOut(&vm, {480, 20, 24, 24}));
        // The inputs stand 30 units apart in four staggered rows, which gives the cables different
        // lengths and slopes. Input 5 lies at x = 160, y = 360; the last ends at x = 964, inside
        // the 1000 by 600 area.
        for (std::int32_t i = 0; i < kCables; ++i)
        {
            auto* jack = place(new AM_View_WireIn(&vm, {10.0f + 30.0f * static_cast<float>(i),
                                                        300.0f + 60.0f * static_cast<float>(i % 4), 24, 24}));
            jack->connectParameterPort(0, vi.getParamInfo(i, false));
            jacks.push_back(jack);
        }
        // The output is named after entry 1 of the source list, and every input is set to the
        // value 1 below, so all cables share this one output.
        source->setName((std::string("Wire@") + jacks[0]->getSourceNames()[1].c_str()).c_str());
        // Only the first input is connected to the two text parameters, and it alone gets the
        // set-up message, once all inputs have their values.
        jacks[0]->connectParameterPort(1, vi.getParamInfo(kCables, false));
        jacks[0]->connectParameterPort(2, vi.getParamInfo(kCables + 1, false));
        const float one = 1.0f;
        for (AM_View_WireIn* jack : jacks)
            jack->setParameterValue(0, &one);
        jacks[0]->receiveMessage(nullptr, kMsg_SkinSetUp, 0, nullptr);
        // The weight is a setting shared by all wires. Setting it again ensures natural cables
        // whatever the set-up message did to it.
        AM_Wires::wireWeight = AM_Wires::kNatural;
        // The context is sized in pixels, 2000 by 1200 at scale 2, while drawing rectangles stay
        // in unscaled units.
        const auto w = static_cast<std::int32_t>(1000 * scale), h = static_cast<std::int32_t>(600 * scale);
        context.resize(w, h);
        context.setScale(scale, w, h);
    }
    // The destructor body runs before any member is destroyed, so the worker is stopped while the
    // controls and the view manager still exist.
    ~WireBench() { AM_WireCache::stopCacheUpdater(); }
    template <class T>
    T* place(T* control)
    {
        vm.getRootControl()->addChildControl(control, 0xFFFFFFFFu, false);
        control->setEditMode(false);
        control->setVisibleInLayers(true, 0xFFFFFFFFu, false);
        return control;
    }
    // Every cable drawn once, and the worker given the time to render them all.
    void fillCache()
    {
        // This first drawing is what gets the images requested; the loop below only waits for
        // them.
        for (AM_View_WireIn* jack : jacks)
            jack->drawOverlay(context, {0, 0, 1000, 600});
        // Polls every 5 ms and gives up after 1000 rounds, about 5 seconds, so a stuck job cannot
        // hang the benchmark. In that case the measurement starts with some images still pending.
        for (int wait = 0; wait < 1000; ++wait)
        {
            bool busy = false;
            for (AM_View_WireIn* jack : jacks)
                busy = busy || jack->isCacheBusy();
            if (!busy) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
};

// The cache is filled before timing starts, so the loop measures redraws from finished images. The
// range argument is the scale.
void BM_NaturalCablesFromCache(benchmark::State& state)
{
    WireBench bench(static_cast<float>(state.range(0)));
    bench.fillCache();
    for (auto _ : state)
    {
        bench.context.clear();
        for (AM_View_WireIn* jack : bench.jacks)
            jack->drawOverlay(bench.context, {0, 0, 1000, 600});
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCables);
    AM_WireCache::releasePaintContext();
}
BENCHMARK(BM_NaturalCablesFromCache)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_NaturalCablesDirect(benchmark::State& state)
{
    WireBench bench(static_cast<float>(state.range(0)));
    // With the worker stopped, no background rendering competes with the drawing being timed.
    AM_WireCache::stopCacheUpdater();
    for (auto _ : state)
    {
        bench.context.clear();
        for (AM_View_WireIn* jack : bench.jacks)
        {
            std::int32_t n = 0;
            // The call also sets n, the number of points. It is inside the loop, so fetching the
            // path is part of the measured cost.
            const vec2* path = jack->getCablePath(n);
            AM_Wires::drawCableTube(bench.context, {0, 0, 1000, 600}, path, n, jack->getWireColour());
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCables);
}
BENCHMARK(BM_NaturalCablesDirect)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Builds one job per cable by hand and renders the jobs on this thread, so the figure is the cost
// of rendering without queueing or thread switches.
void BM_CacheJobs(benchmark::State& state)
{
    WireBench bench(1.0f);
    AM_WireCache::stopCacheUpdater();
    std::vector<AM_WireCache::PaintWireJob> jobs;
    for (AM_View_WireIn* jack : bench.jacks)
    {
        AM_WireCache::PaintWireJob job;
        job.jack = jack;
        // The call fills in job.count, which the copy on the next line needs. Path, colour, bounds
        // and look are all gathered here, outside the timed loop.
        const vec2* path = jack->getCablePath(job.count);
        std::copy(path, path + job.count, job.points);
        jack->getWireColour()->getRGBAf(job.colour);
        job.bounds = jack->getOverlayBounds();
        // Taken from the current wire settings, so it must follow the WireBench constructor, which
        // selects natural cables.
        job.look = AM_Wires::WireLook::current();
        jobs.push_back(job);
    }
    std::size_t i = 0;
    // Goes round the 32 jobs, so the time per job is an average over cables of different length.
    for (auto _ : state)
        AM_WireCache::render(jobs[i++ % jobs.size()]);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CacheJobs)->Unit(benchmark::kMicrosecond);
} // namespace
