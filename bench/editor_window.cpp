// The editor in a real X window: opening to the first painted frame, and one 100 x 100
// pane drawn and presented (shared memory and put-image). Runs on $DISPLAY (start an
// Xvfb first: Xvfb :7 -screen 0 1920x1080x24 & DISPLAY=:7 bench_editor_window).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "AM_View/Software/AM_AGG_Context.h"
#include "AM_View/Window/AM_Editor.h"
#include "AM_View/Window/AM_EditorWindow.h"
#include "AM_View/viewman/AM_Win_ViewMan.h"
#include "platform/x11/AM_XcbConnection.h"
#include "tests/support/ProductDescription.h"

namespace
{
AM_ProcessDescription description()
{
    return productProcessDescription();
}

// Marks the benchmark as skipped when no display opens and returns null, so callers have to return
// before using the connection.
std::unique_ptr<AM_XcbConnection> hostConnection(benchmark::State& state)
{
    std::string error;
    auto host = AM_XcbConnection::open(nullptr, error);
    if (!host) state.SkipWithError(("no X display: " + error).c_str());
    return host;
}

void BM_OpenToFirstFrame(benchmark::State& state)
{
    auto host = hostConnection(state);
    if (!host) return;
    // The host window lives on a connection separate from the editor's and is created once, so its
    // cost stays outside the timing.
    const std::uint32_t parent = host->createWindow(0, 1200, 790);
    AM_Editor::Options options;
    options.forceSoftware = true;
    for (auto _ : state)
    {
        std::string error;
        // The editor is local to the iteration, so closing it is timed along with opening it. The
        // null first argument means it opens without an engine interface.
        auto editor = AM_Editor::open(nullptr, description(), parent, options, error);
        if (!editor)
        {
            state.SkipWithError(error.c_str());
            // After SkipWithError the loop must be left by hand; break rather than return still
            // lets the parent window be destroyed.
            break;
        }
        while (editor->window().getPaintCount() == 0)
            editor->window().window().waitAndPump(1);
        // Waits for the server, so the time covers more than queueing the requests.
        editor->connection().sync();
    }
    host->destroyWindow(parent);
}
BENCHMARK(BM_OpenToFirstFrame)->Unit(benchmark::kMillisecond);

void BM_PresentedPaneRedraw(benchmark::State& state)
{
    auto host = hostConnection(state);
    if (!host) return;
    const std::uint32_t parent = host->createWindow(0, 1200, 790);
    AM_Editor::Options options;
    options.forceSoftware = true;
    std::string error;
    auto editor = AM_Editor::open(nullptr, description(), parent, options, error);
    if (!editor)
    {
        state.SkipWithError(error.c_str());
        return;
    }
    editor->connection().setSharedMemoryAllowed(state.range(0) != 0);
    // The cast is unchecked and relies on forceSoftware above having selected the software
    // context.
    auto* context = static_cast<AM_AGG_Context*>(editor->viewMan().getWinContext());
    const AM_Rect pane{400.0f, 300.0f, 100.0f, 100.0f};
    std::uint32_t shade = 0;
    for (auto _ : state)
    {
        // Changes the top byte every pass so that successive frames differ: shade 1 gives
        // 0x213040FF. At shade 0xE0 the unsigned sum wraps to 0x003040FF, leaving the lower three
        // bytes untouched.
        context->setColourRGBA32(0x203040FFu + (++shade & 0xFFu) * 0x01000000u);
        context->fillRect(pane);
        editor->viewMan().paintWindowRegion(pane);
        editor->connection().sync();
    }
    host->destroyWindow(parent);
}
BENCHMARK(BM_PresentedPaneRedraw)->Arg(1)->Arg(0)->ArgNames({"shm"})->Unit(benchmark::kMicrosecond);
} // namespace
