// A CLAP host opening the editor: from set parent to the first frame the editor presented
// in the host's window, through the built bundle and our host's loop. Runs on $DISPLAY
// (start an Xvfb first: Xvfb :7 -screen 0 1920x1080x24 & DISPLAY=:7 bench_clap_editor);
// the bundle is $SARVO_CLAP, else build/SarvoPro.clap.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "tools/clap_host/ClapEditorHost.h"
#include "tools/clap_host/ClapTestHost.h"

using namespace clap_test_host;

namespace
{
void BM_SetParentToFirstFrame(benchmark::State& state)
{
    const char* path = std::getenv("SARVO_CLAP");
    PluginLibrary library(path ? path : "build/SarvoPro.clap");
    if (!library.ok())
    {
        state.SkipWithError(("no plug-in: " + library.error()).c_str());
        return;
    }
    EditorHost x(nullptr);
    if (!x.ok())
    {
        state.SkipWithError(x.error().c_str());
        return;
    }
    Host host("bench");
    Instance instance(library, host, "com.ostra.sarvopro");
    if (!instance.created() || !instance.init())
    {
        state.SkipWithError("the plug-in did not start");
        return;
    }
    const auto* gui = instance.extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
    const clap_plugin_t* p = instance.get();
    const std::uint32_t parent = x.createWindow(1200, 670);
    for (auto _ : state)
    {
        gui->create(p, CLAP_WINDOW_API_X11, false);
        clap_window_t window{};
        window.api = CLAP_WINDOW_API_X11;
        window.x11 = parent;
        if (!gui->set_parent(p, &window))
        {
            state.SkipWithError("set parent failed");
            break;
        }
        // Presented: the editor's window no longer shows the host's background.
        bool shown = false;
        for (int i = 0; i < 5000 && !shown; ++i)
        {
            x.run(host, p, 1);
            const std::vector<std::uint32_t> kids = x.children(parent);
            if (kids.empty()) continue;
            const std::vector<std::uint32_t> shot = x.screenshot(kids[0], 1200, 8);
            shown = std::any_of(shot.begin(), shot.end(), [](std::uint32_t px) { return px != 0x202020u; });
        }
        state.PauseTiming();
        gui->destroy(p);
        state.ResumeTiming();
    }
    x.destroyWindow(parent);
}
BENCHMARK(BM_SetParentToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(20);
} // namespace

