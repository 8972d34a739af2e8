#include "tools/clap_host/ClapEditorCheck.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <thread>

#include "tools/clap_host/ClapEditorHost.h"

namespace clap_test_host
{
namespace
{
constexpr std::size_t kMessageColours = 16;

// The scaled frame against the frame at scale 1 taken up by the same factor: pixels that
// differ by more than kScaledTolerance in a channel. Edges, text and gradients are drawn
// anew at the larger size, so a few per cent differ; a cropped or shifted skin differs
// nearly everywhere.
constexpr int kScaledTolerance = 24;
constexpr double kScaledMismatchShare = 0.05;

bool nearColour(std::uint32_t a, std::uint32_t b)
{
    for (int shift : {0, 8, 16})
    {
        const int d = static_cast<int>((a >> shift) & 0xFFu) - static_cast<int>((b >> shift) & 0xFFu);
        if (d > kScaledTolerance || d < -kScaledTolerance) return false;
    }
    return true;
}

double mismatchAgainstUpscaled(const std::vector<std::uint32_t>& scaled, std::uint32_t sw, std::uint32_t sh,
                               const std::vector<std::uint32_t>& base, std::uint32_t bw, std::uint32_t bh)
{
    if (scaled.size() != std::size_t{sw} * sh || base.size() != std::size_t{bw} * bh || !sw || !sh)
        return 1.0;
    std::size_t differing = 0;
    for (std::uint32_t y = 0; y < sh; ++y)
        for (std::uint32_t x = 0; x < sw; ++x)
        {
            const std::uint32_t bx = std::min(bw - 1, static_cast<std::uint32_t>(std::uint64_t{x} * bw / sw));
            const std::uint32_t by = std::min(bh - 1, static_cast<std::uint32_t>(std::uint64_t{y} * bh / sh));
            differing += !nearColour(scaled[std::size_t{y} * sw + x], base[std::size_t{by} * bw + bx]);
        }
    return static_cast<double>(differing) / static_cast<double>(scaled.size());
}
// The threads of this process, as the system lists them.
std::size_t threadCount()
{
    std::error_code ec;
    std::size_t n = 0;
    for (std::filesystem::directory_iterator it("/proc/self/task", ec), end; !ec && it != end;
         it.increment(ec))
        ++n;
    return n;
}
} // namespace

namespace
{
std::vector<std::string> checkEditorAt(PluginLibrary& library, const char* pluginId, const char* display,
                                       double scale, std::vector<std::uint32_t>& shot, std::string& summary);
} // namespace

std::vector<std::string> checkEditor(PluginLibrary& library, const char* pluginId, const char* display,
                                     std::string& summary, double scale)
{
    std::vector<std::uint32_t> base;
    std::vector<std::string> failures = checkEditorAt(library, pluginId, display, 1.0, base, summary);
    if (scale == 1.0 || !failures.empty()) return failures;
    std::vector<std::uint32_t> scaled;
    std::string scaledSummary;
    failures = checkEditorAt(library, pluginId, display, scale, scaled, scaledSummary);
    if (!failures.empty()) return failures;
    const auto sw = static_cast<std::uint32_t>(std::lround(1200 * scale));
    const auto sh = static_cast<std::uint32_t>(std::lround(790 * scale));
    const double share = mismatchAgainstUpscaled(scaled, sw, sh, base, 1200, 790);
    if (share > kScaledMismatchShare)
        failures.push_back("at scale " + std::to_string(scale) + " " + std::to_string(share * 100.0) +
                           " % of the frame differs from the frame at scale 1 taken up: not the whole skin");
    char text[160];
    std::snprintf(text, sizeof text, "; at scale %.2f %s, %.2f %% off the frame at 1 taken up", scale,
                  scaledSummary.c_str(), share * 100.0);
    summary += text;
    return failures;
}

namespace
{
std::vector<std::string> checkEditorAt(PluginLibrary& library, const char* pluginId, const char* display,
                                       double scale, std::vector<std::uint32_t>& shot, std::string& summary)
{
    std::vector<std::string> failures;
    auto fail = [&](const std::string& text) { failures.push_back(text); };
    EditorHost x(display);
    if (!x.ok()) return {x.error()};

    Host host("sarvo_clap_host");
    Instance instance(library, host, pluginId);
    if (!instance.created() || !instance.init()) return {"the plug-in did not start"};
    const auto* gui = instance.extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
    if (!gui) return {"no clap.gui extension"};
    const clap_plugin_t* p = instance.get();

    const std::size_t threadsBefore = threadCount();
    if (!gui->is_api_supported(p, CLAP_WINDOW_API_X11, false)) fail("x11 embedded is not supported");
    if (gui->is_api_supported(p, CLAP_WINDOW_API_X11, true)) fail("x11 floating claims support");
    if (gui->create(p, CLAP_WINDOW_API_X11, true)) fail("a floating editor was created");
    if (!gui->create(p, CLAP_WINDOW_API_X11, false)) return {"create(x11, embedded) failed"};
    if (gui->set_scale(p, 0.0)) fail("set scale 0 was accepted");
    // The size the editor answers at its scale is the size it opens with and draws.
    const auto ew0 = static_cast<std::uint32_t>(std::lround(1200 * scale));
    const auto eh0 = static_cast<std::uint32_t>(std::lround(790 * scale));
    if (scale != 1.0 && !gui->set_scale(p, scale))
        fail("set scale " + std::to_string(scale) + " was refused");
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    if (!gui->get_size(p, &w, &h) || w != ew0 || h != eh0)
        fail("get size before set parent is " + std::to_string(w) + " x " + std::to_string(h));
    std::uint32_t aw = 300;
    std::uint32_t ah = 200;
    if (gui->can_resize(p)) fail("the editor claims it can be resized");
    if (!gui->adjust_size(p, &aw, &ah) || aw != w || ah != h)
        fail("adjust size answers " + std::to_string(aw) + " x " + std::to_string(ah) + ", get size " +
             std::to_string(w) + " x " + std::to_string(h));

    const std::set<clap_id> timersBefore = [&]
    {
        std::set<clap_id> ids;
        for (const Host::Timer& t : host.timers)
            ids.insert(t.id);
        return ids;
    }();
    const std::uint32_t first =
        x.createWindow(static_cast<std::int32_t>(ew0), static_cast<std::int32_t>(eh0));
    clap_window_t window{};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = first;
    if (!gui->set_parent(p, &window)) return {"set parent failed"};
    if (host.fds.empty()) fail("no file descriptor registered");
    if (host.timers.size() <= timersBefore.size()) fail("no editor timer registered");
    gui->show(p);

    // Served until the editor has drawn, five seconds at most. A window of one colour is
    // a cleared background, not a skin: an editor that found no skin to load (no data
    // folder beside the library, a skin without visible panes) shows just that.
    std::vector<std::uint32_t> kids;
    shot.clear();
    bool drawn = false;
    for (int round = 0; round < 100 && !drawn; ++round)
    {
        x.run(host, p, 50);
        kids = x.children(first);
        if (kids.size() != 1) continue;
        shot = x.screenshot(kids[0], static_cast<std::int32_t>(ew0), static_cast<std::int32_t>(eh0));
        drawn = !shot.empty() &&
                std::any_of(shot.begin(), shot.end(), [&](std::uint32_t px) { return px != shot.front(); });
    }
    if (kids.size() != 1)
        fail("the editor's window is not in ours (" + std::to_string(kids.size()) + " children)");
    if (!drawn) fail("the editor drew no skin: its window shows one colour");
    // A skin's frame has graded fills and images; the message an editor shows when it
    // found no skin (no data folder beside the plug-in) has a few flat colours.
    std::set<std::uint32_t> colours(shot.begin(), shot.end());
    if (drawn && colours.size() <= kMessageColours)
        fail("the editor shows " + std::to_string(colours.size()) +
             " colours, a message and not a skin (no data folder beside the plug-in?)");
    std::int32_t ew = 0;
    std::int32_t eh = 0;
    if (!kids.empty() && (!x.windowSize(kids[0], ew, eh) || ew != static_cast<std::int32_t>(ew0) ||
                          eh != static_cast<std::int32_t>(eh0)))
        fail("the editor's window is " + std::to_string(ew) + " x " + std::to_string(eh));
    if (host.resizeRequests.empty() || host.resizeRequests.back() != std::make_pair(ew0, eh0))
        fail("the editor did not ask the host for " + std::to_string(ew0) + " x " + std::to_string(eh0));
    if (scale != 1.0 && !kids.empty())
    {
        // A scale change while open resizes through the host, and back.
        const std::size_t asked = host.resizeRequests.size();
        gui->set_scale(p, 1.0);
        x.run(host, p, 100);
        std::int32_t rw = 0;
        std::int32_t rh = 0;
        if (host.resizeRequests.size() <= asked || host.resizeRequests.back() != std::make_pair(1200u, 790u))
            fail("set scale 1 while open asked the host for no 1200 x 790");
        if (!x.windowSize(kids[0], rw, rh) || rw != 1200 || rh != 790)
            fail("after set scale 1 while open the window is " + std::to_string(rw) + " x " +
                 std::to_string(rh));
        gui->set_scale(p, scale);
        x.run(host, p, 100);
        if (!x.windowSize(kids[0], rw, rh) || rw != ew || rh != eh)
            fail("after set scale back the window is " + std::to_string(rw) + " x " + std::to_string(rh));
    }

    // Made now, it lies above the first: the moved editor is exposed there.
    const std::uint32_t second =
        x.createWindow(static_cast<std::int32_t>(ew0), static_cast<std::int32_t>(eh0));
    window.x11 = second;
    if (!gui->set_parent(p, &window)) fail("the second set parent failed");
    x.run(host, p, 100);
    if (x.children(second).size() != 1 || !x.children(first).empty())
        fail("the second set parent did not move the editor");

    gui->destroy(p);
    x.run(host, p, 50);
    if (!x.children(second).empty()) fail("destroy left the editor's window");
    if (!host.fds.empty()) fail("destroy left the file descriptor registered");
    if (host.timers.size() != timersBefore.size()) fail("destroy left the editor timer registered");
    // Threads the editor started end with it; a library's own short-lived helpers (the
    // font setup's) get a moment to finish.
    std::size_t threadsAfter = threadCount();
    for (int round = 0; round < 40 && threadsAfter > threadsBefore; ++round)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        threadsAfter = threadCount();
    }
    if (threadsAfter != threadsBefore)
        fail("the process had " + std::to_string(threadsBefore) + " threads before the editor opened and " +
             std::to_string(threadsAfter) + " after it was destroyed");

    char text[200];
    std::snprintf(text, sizeof text, "editor %d x %d in window 0x%x, %s (%zu colours), moved and closed", ew,
                  eh, static_cast<unsigned>(first), drawn ? "drawn" : "nothing drawn", colours.size());
    summary = text;
    x.destroyWindow(first);
    x.destroyWindow(second);
    return failures;
}
} // namespace

} // namespace clap_test_host
