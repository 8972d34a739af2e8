#include "tools/clap_host/ClapEditorCheck.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "tools/clap_host/ClapEditorHost.h"

namespace clap_test_host
{
namespace
{
constexpr std::size_t kMessageColours = 16;
}

std::vector<std::string> checkEditor(PluginLibrary& library, const char* pluginId, const char* display,
                                     std::string& summary)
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

    if (!gui->is_api_supported(p, CLAP_WINDOW_API_X11, false)) fail("x11 embedded is not supported");
    if (gui->is_api_supported(p, CLAP_WINDOW_API_X11, true)) fail("x11 floating claims support");
    if (gui->create(p, CLAP_WINDOW_API_X11, true)) fail("a floating editor was created");
    if (!gui->create(p, CLAP_WINDOW_API_X11, false)) return {"create(x11, embedded) failed"};
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    if (!gui->get_size(p, &w, &h) || w != 1200 || h != 670)
        fail("get size before set parent is " + std::to_string(w) + " x " + std::to_string(h));
    if (gui->set_scale(p, 0.0)) fail("set scale 0 was accepted");

    const std::set<clap_id> timersBefore = [&] {
        std::set<clap_id> ids;
        for (const Host::Timer& t : host.timers)
            ids.insert(t.id);
        return ids;
    }();
    const std::uint32_t first = x.createWindow(1200, 670);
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
    std::vector<std::uint32_t> shot;
    bool drawn = false;
    for (int round = 0; round < 100 && !drawn; ++round)
    {
        x.run(host, p, 50);
        kids = x.children(first);
        if (kids.size() != 1) continue;
        shot = x.screenshot(kids[0], 1200, 670);
        drawn = !shot.empty() &&
                std::any_of(shot.begin(), shot.end(), [&](std::uint32_t px) { return px != shot.front(); });
    }
    if (kids.size() != 1) fail("the editor's window is not in ours (" + std::to_string(kids.size()) + " children)");
    if (!drawn) fail("the editor drew no skin: its window shows one colour");
    // A skin's frame has graded fills and images; the message an editor shows when it
    // found no skin (no data folder beside the plug-in) has a few flat colours.
    std::set<std::uint32_t> colours(shot.begin(), shot.end());
    if (drawn && colours.size() <= kMessageColours)
        fail("the editor shows " + std::to_string(colours.size()) +
             " colours, a message and not a skin (no data folder beside the plug-in?)");
    std::int32_t ew = 0;
    std::int32_t eh = 0;
    if (!kids.empty() && (!x.windowSize(kids[0], ew, eh) || ew != 1200 || eh != 670))
        fail("the editor's window is " + std::to_string(ew) + " x " + std::to_string(eh));

    // Made now, it lies above the first: the moved editor is exposed there.
    const std::uint32_t second = x.createWindow(1200, 670);
    window.x11 = second;
    if (!gui->set_parent(p, &window)) fail("the second set parent failed");
    x.run(host, p, 100);
    if (x.children(second).size() != 1 || !x.children(first).empty()) fail("the second set parent did not move the editor");

    gui->destroy(p);
    x.run(host, p, 50);
    if (!x.children(second).empty()) fail("destroy left the editor's window");
    if (!host.fds.empty()) fail("destroy left the file descriptor registered");
    if (host.timers.size() != timersBefore.size()) fail("destroy left the editor timer registered");

    char text[200];
    std::snprintf(text, sizeof text, "editor %d x %d in window 0x%x, %s (%zu colours), moved and closed", ew, eh,
                  static_cast<unsigned>(first), drawn ? "drawn" : "nothing drawn", colours.size());
    summary = text;
    x.destroyWindow(first);
    x.destroyWindow(second);
    return failures;
}

} // namespace clap_test_host
