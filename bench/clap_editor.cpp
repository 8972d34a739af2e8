// A host opening the editor: from set parent to the first frame of the product skin the
// editor presented in the host's window, seen in screenshots of the editor's window (the
// skin's modulation marker in its accent colour, which neither an empty window nor a
// message skin shows). Once through the built CLAP bundle and our host's loop (the bundle is
// $SARVO_CLAP, else the one this build made), once through the hosted editor every format's
// view uses, with each renderer, the product skin of the bundle's data folder and a host
// serving the editor's timer.
// Runs on $DISPLAY when it is set, else on an Xvfb of its own.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "AM_View/AM_Win_View/AM_EditorWindow.h"
#include "AM_View/AM_Win_View/AM_HostedEditor.h"
#include "AM_View/AM_Win_View/AM_RendererChoice.h"
#include "platform/x11/AM_XcbConnection.h"
#include "tests/support/XvfbServer.cpp"
#include "tools/clap_host/ClapEditorHost.h"
#include "tools/clap_host/ClapTestHost.h"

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

// The centre of the product skin's modulation marker, a dot in the accent colour.
constexpr std::int32_t kMarkerX = 26, kMarkerY = 386;
constexpr std::uint32_t kMarkerColour = 0xF0A040u;
bool showsTheProductSkin(EditorHost& x, std::uint32_t window)
{
    const std::vector<std::uint32_t> shot = x.screenshot(window, kMarkerX + 1, kMarkerY + 1);
    return shot.size() == static_cast<std::size_t>((kMarkerX + 1) * (kMarkerY + 1)) &&
           (shot.back() & 0x00FFFFFFu) == kMarkerColour;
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
        bool shown = false;
        for (int i = 0; i < 5000 && !shown; ++i)
        {
            x.run(host, p, 1);
            const std::vector<std::uint32_t> kids = x.children(parent);
            shown = !kids.empty() && showsTheProductSkin(x, kids[0]);
        }
        state.PauseTiming();
        gui->destroy(p);
        state.ResumeTiming();
        if (!shown)
        {
            state.SkipWithError("the editor showed no product skin in five seconds");
            break;
        }
    }
    x.destroyWindow(parent);
}
BENCHMARK(BM_SetParentToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_HostedEditorAttachToFirstFrame(benchmark::State& state)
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
        // The editor draws on its timer, which the host serves at the period it asks for.
        const auto period = std::chrono::milliseconds(editor.timerPeriodMs());
        auto due = std::chrono::steady_clock::now() + period;
        bool shown = false;
        for (int i = 0; i < 5000 && !shown; ++i)
        {
            editor.getEditor()->window().window().waitAndPump(1);
            if (std::chrono::steady_clock::now() >= due)
            {
                editor.tick();
                due += period;
            }
            editor.getEditor()->connection().sync();
            shown = showsTheProductSkin(x, editor.windowId());
        }
        state.PauseTiming();
        editor.close();
        state.ResumeTiming();
        if (!shown)
        {
            state.SkipWithError("the editor showed no product skin in five seconds");
            break;
        }
    }
    x.destroyWindow(parent);
}
BENCHMARK(BM_HostedEditorAttachToFirstFrame)
    ->ArgName("renderer")
    ->Arg(AM_RendererChoice::kSoftware)
    ->Arg(AM_RendererChoice::kHybrid)
    ->Arg(AM_RendererChoice::kNative)
    ->Unit(benchmark::kMillisecond);
} // namespace
