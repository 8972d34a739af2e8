// A host opening the editor: from set parent to the first frame of the product skin the
// editor presented in the host's window, seen in screenshots of the editor's window (the
// skin's modulation marker in its accent colour, which neither an empty window nor a
// message skin shows). Once through the built CLAP bundle and our host's loop (the bundle is
// $SARVO_CLAP, else the one this build made), once through the hosted editor every format's
// view uses, with each renderer, the product skin of the bundle's data folder and a host
// serving the editor's timer.
// And an open editor left alone: what a second of the host's loop costs the process while
// nothing changes on screen, through the bundle, and through the hosted editor with the
// software renderer, which also counts the areas it drew in that second.
// Runs on $DISPLAY when it is set, else on an Xvfb of its own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "AM_View/Window/AM_EditorWindow.h"
#include "AM_View/Window/AM_HostedEditor.h"
#include "AM_View/Window/AM_RendererChoice.h"
#include "platform/x11/AM_XcbConnection.h"
#include "tests/support/ProductDescription.h"
#include "tests/support/XvfbServer.cpp"
#include "tools/clap_host/ClapEditorHost.h"
#include "tools/clap_host/ClapTestHost.h"

using namespace clap_test_host;

namespace
{
// Without $DISPLAY an Xvfb of our own serves, named in $DISPLAY so the plug-in's editor
// (which opens on $DISPLAY) finds it too. Null: use $DISPLAY.
pid_t ownServer = -1;
const char* display()
{
    static const bool ready = []
    {
        const char* own = std::getenv("DISPLAY");
        if (own && *own) return true;
        static XvfbServer server;
        ownServer = server.processId();
        return server.running() && setenv("DISPLAY", server.displayName().c_str(), 1) == 0;
    }();
    return ready ? nullptr : ":no-server";
}

// The CPU seconds our own X server has used (what the editor's drawing costs it there); 0
// on a server of $DISPLAY.
double serverCpuSeconds()
{
    if (ownServer <= 0) return 0.0;
    std::FILE* f = std::fopen(("/proc/" + std::to_string(ownServer) + "/stat").c_str(), "r");
    if (!f) return 0.0;
    char text[1024] = {};
    const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[n] = '\0';
    // Fields 14 and 15 (user and system ticks) follow the command name's closing parenthesis.
    const char* p = std::strrchr(text, ')');
    unsigned long user = 0, system = 0;
    if (!p || std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user, &system) != 2)
        return 0.0;
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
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

// The built bundle ($SARVO_CLAP, else this build's), our host and its X connection, and an
// instance of the plug-in started; error() says what failed, empty when all is ready.
struct BundleRig
{
    const char* path = std::getenv("SARVO_CLAP");
    PluginLibrary library{path ? path : SARVO_CLAP_BUNDLE};
    EditorHost x{display()};
    Host host{"bench"};
    std::unique_ptr<Instance> instance;
    const clap_plugin_gui_t* gui = nullptr;
    const clap_plugin_t* p = nullptr;

    BundleRig()
    {
        if (!library.ok() || !x.ok()) return;
        instance = std::make_unique<Instance>(library, host, "com.ostra.sarvopro");
        if (!instance->created() || !instance->init()) return;
        gui = instance->extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
        p = instance->get();
    }
    std::string error() const
    {
        if (!library.ok()) return "no plug-in: " + library.error();
        if (!x.ok()) return x.error();
        return gui ? "" : "the plug-in did not start";
    }
    // The editor created in the window and served until it shows the product skin, five
    // seconds at most.
    bool open(std::uint32_t parent)
    {
        gui->create(p, CLAP_WINDOW_API_X11, false);
        clap_window_t window{};
        window.api = CLAP_WINDOW_API_X11;
        window.x11 = parent;
        if (!gui->set_parent(p, &window)) return false;
        for (int i = 0; i < 5000; ++i)
        {
            x.run(host, p, 1);
            const std::vector<std::uint32_t> kids = x.children(parent);
            if (!kids.empty() && showsTheProductSkin(x, kids[0])) return true;
        }
        return false;
    }
};

void BM_SetParentToFirstFrame(benchmark::State& state)
{
    BundleRig rig;
    if (!rig.error().empty())
    {
        state.SkipWithError(rig.error().c_str());
        return;
    }
    const std::uint32_t parent = rig.x.createWindow(1200, 790);
    for (auto _ : state)
    {
        const bool shown = rig.open(parent);
        state.PauseTiming();
        rig.gui->destroy(rig.p);
        state.ResumeTiming();
        if (!shown)
        {
            state.SkipWithError("the editor showed no product skin in five seconds");
            break;
        }
    }
    rig.x.destroyWindow(parent);
}
BENCHMARK(BM_SetParentToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Runs `second` (a second of serving the editor, answering the areas it drew, -1 when it
// cannot see them) once per iteration; "core_percent" and "server_percent" are the
// process's and our own server's CPU time over the wall time as shares of a core,
// "areas_per_second" the areas drawn.
template <class Second>
void countIdleSeconds(benchmark::State& state, Second second)
{
    double cpu = 0.0, server = 0.0, wall = 0.0;
    std::int64_t areas = 0;
    bool seen = true;
    for (auto _ : state)
    {
        const double c0 = processCpuSeconds(), s0 = serverCpuSeconds();
        const auto w0 = std::chrono::steady_clock::now();
        const std::int64_t drawn = second();
        seen = seen && drawn >= 0;
        areas += drawn;
        cpu += processCpuSeconds() - c0;
        server += serverCpuSeconds() - s0;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
    }
    if (wall <= 0.0) return;
    state.counters["core_percent"] = 100.0 * cpu / wall;
    state.counters["server_percent"] = 100.0 * server / wall;
    if (seen) state.counters["areas_per_second"] = static_cast<double>(areas) / wall;
}

// The editor open over the product skin, drawn and settled; each iteration is one second of
// the host's loop with nothing changing (no audio, no input).
void BM_IdleOpenEditorSecond(benchmark::State& state)
{
    BundleRig rig;
    if (!rig.error().empty())
    {
        state.SkipWithError(rig.error().c_str());
        return;
    }
    EditorHost& x = rig.x;
    const std::uint32_t parent = x.createWindow(1200, 790);
    if (!rig.open(parent))
    {
        state.SkipWithError("the editor showed no product skin in five seconds");
        return;
    }
    Host& host = rig.host;
    const clap_plugin_t* p = rig.p;
    // The first seconds load images and settle the first values.
    x.run(host, p, 2000);
    countIdleSeconds(state, [&]
                     {
                         x.run(host, p, 1000);
                         return std::int64_t{-1}; // drawn inside the bundle
                     });
    rig.gui->destroy(p);
    x.destroyWindow(parent);
}
BENCHMARK(BM_IdleOpenEditorSecond)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same through the hosted editor with the software renderer and no engine, ticked at
// its own period, which also counts the areas it drew.
void BM_IdleHostedEditorSecond(benchmark::State& state)
{
    EditorHost x(display());
    if (!x.ok())
    {
        state.SkipWithError(x.error().c_str());
        return;
    }
    const std::uint32_t parent = x.createWindow(1200, 790);
    const AM_ProcessDescription description = productProcessDescription();
    AM_Editor::Options options;
    options.renderer = AM_RendererChoice::kSoftware;
    options.dataFolder = SARVO_CLAP_DATA;
    AM_HostedEditor editor(options);
    std::string error;
    if (!editor.attach(nullptr, description, parent, error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    const auto period = std::chrono::milliseconds(editor.timerPeriodMs());
    auto due = std::chrono::steady_clock::now();
    // Serves the editor's window and timer for the time given.
    const auto serve = [&](std::chrono::milliseconds span)
    {
        const auto end = std::chrono::steady_clock::now() + span;
        for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now())
        {
            // Asleep until the next tick, as a host's loop is.
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(std::min(due, end) - now);
            const auto ms = static_cast<std::int32_t>(std::max<std::int64_t>(0, wait.count()));
            editor.getEditor()->window().window().waitAndPump(ms);
            if (std::chrono::steady_clock::now() >= due)
            {
                editor.tick();
                due += period;
            }
        }
    };
    serve(std::chrono::milliseconds(2000));
    countIdleSeconds(state, [&]
                     {
                         const std::int64_t before = editor.getEditor()->viewMan().getDrawnAreaCount();
                         serve(std::chrono::milliseconds(1000));
                         return editor.getEditor()->viewMan().getDrawnAreaCount() - before;
                     });
    editor.close();
    x.destroyWindow(parent);
}
BENCHMARK(BM_IdleHostedEditorSecond)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_HostedEditorAttachToFirstFrame(benchmark::State& state)
{
    EditorHost x(display());
    if (!x.ok())
    {
        state.SkipWithError(x.error().c_str());
        return;
    }
    const std::uint32_t parent = x.createWindow(1200, 790);
    const AM_ProcessDescription description = productProcessDescription();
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
