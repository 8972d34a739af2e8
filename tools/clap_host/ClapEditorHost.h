#pragma once

// The host's side of an embedded CLAP editor: an X connection of the host's own with the
// windows editors go into, and the poll loop that serves what the plug-in registered
// through posix-fd-support and timer-support, the way a host's main loop does.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/clap_host/ClapTestHost.h"

struct xcb_connection_t;

namespace clap_test_host
{

class EditorHost
{
public:
    // Connects to the display (null: $DISPLAY); error() says why when !ok().
    explicit EditorHost(const char* display);
    ~EditorHost();
    EditorHost(const EditorHost&) = delete;
    EditorHost& operator=(const EditorHost&) = delete;

    bool ok() const { return connection != nullptr; }
    const std::string& error() const { return errorText; }

    // A mapped top-level window; 0 when the server refuses it.
    std::uint32_t createWindow(std::int32_t width, std::int32_t height);
    void destroyWindow(std::uint32_t window);
    std::vector<std::uint32_t> children(std::uint32_t window);
    bool windowSize(std::uint32_t window, std::int32_t& width, std::int32_t& height);
    // The window's pixels as 0x00RRGGBB words, top row first; empty on failure.
    std::vector<std::uint32_t> screenshot(std::uint32_t window, std::int32_t width, std::int32_t height);

    // Serves the plug-in for `ms` milliseconds: readable descriptors go to on_fd, due
    // timers to on_timer. Answers how many callbacks ran.
    int run(Host& host, const clap_plugin_t* plugin, int ms);

private:
    xcb_connection_t* connection = nullptr;
    std::uint32_t root = 0;
    std::string errorText;
};

} // namespace clap_test_host
