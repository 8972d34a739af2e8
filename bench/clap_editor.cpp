// A host opening the editor: from set parent to the first frame the editor presented in the
// host's window. Once through the built CLAP bundle and our host's loop (the frame seen in a
// screenshot of the editor's window; the bundle is $SARVO_CLAP, else the one this build
// made), once through the hosted editor every format's view uses, with each renderer and the
// product skin of the bundle's data folder (the frame counted when the window painted).
// Runs on $DISPLAY when it is set, else on an Xvfb of its own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "AM_View/AM_Win_View/AM_EditorWindow.h"
#include "AM_View/AM_Win_View/AM_HostedEditor.h"
#include "AM_View/AM_Win_View/AM_RendererChoice.h"
#include "platform/x11/AM_XcbConnection.h"
#include "tools/clap_host/ClapEditorHost.h"
#include "tools/clap_host/ClapTestHost.h"
#include "tests/support/XvfbServer.cpp"

using namespace clap_test_host;

namespace
{
// Without $DISPLAY an Xvfb of our own serves, named in $DISPLAY so the plug-in's editor
// (which opens on $DISPLAY) finds it too. Null: use $DISPLAY.
const char* display()
{
    static const bool ready = []
    {
        const char* own = std::getenv("DISPLAY");
        if (own && *own) return true;
        static XvfbServer server;
        return server.running() && setenv("DISPLAY", server.displayName().c_str(), 1) == 0;
    }();
    return ready ? nullptr : ":no-server";
}

void BM_SetParentToFirstFrame(benchmark::State& state)
{
    const char* path = std::getenv("SARVO_CLAP");
    PluginLibrary library(path ? path : SARVO_CLAP_BUNDLE);
    if (!library.ok())
    {
        state.SkipWithError(("no plug-in: " + library.error()).c_str());
        return;
    }
    EditorHost x(display());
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
    const std::uint32_t parent = x.createWindow(1200, 790);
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
        if (!shown)
        {
            // Without a skin the default renderer leaves the window empty.
            state.SkipWithError("the editor presented nothing in five seconds");
            break;
        }
    }
    x.destroyWindow(parent);
}
BENCHMARK(BM_SetParentToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_HostedEditorAttachToFirstPaint(benchmark::State& state)
{
    EditorHost x(display());
    if (!x.ok())
    {
        state.SkipWithError(x.error().c_str());
        return;
    }
    const std::uint32_t parent = x.createWindow(1200, 790);
    AM_ProcessDescription description{};
    std::strcpy(description.productName, "SarvoPro");
    std::strcpy(description.pluginName, "SarvoPro");
    for (auto _ : state)
    {
        AM_Editor::Options options;
        options.renderer = static_cast<std::int32_t>(state.range(0));
        options.dataFolder = SARVO_CLAP_DATA;
        AM_HostedEditor editor(options);
        std::string error;
        if (!editor.attach(nullptr, description, parent, error))
        {
            state.SkipWithError(error.c_str());
            break;
        }
        while (editor.getEditor()->window().getPaintCount() == 0)
            editor.getEditor()->window().window().waitAndPump(1);
        state.PauseTiming();
        editor.close();
        state.ResumeTiming();
    }
    x.destroyWindow(parent);
}
BENCHMARK(BM_HostedEditorAttachToFirstPaint)
    ->ArgName("renderer")
    ->Arg(AM_RendererChoice::kSoftware)
    ->Arg(AM_RendererChoice::kHybrid)
    ->Arg(AM_RendererChoice::kNative)
    ->Unit(benchmark::kMillisecond);
} // namespace

