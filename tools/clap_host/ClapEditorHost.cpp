/*
 * Holds one xcb connection for an object's lifetime, makes top-level windows on it, reads back the
 * children, size and pixels the server reports for a window, and serves a plug-in's descriptors
 * and timers. The window calls answer 0, false or empty when there is no connection or the server
 * refuses, so callers test results and catch no exceptions. The serving loop touches no X state:
 * it works on the fd and timer lists of the Host passed in, which keeps timer deadlines from one
 * call to the next.
 */
#include "tools/clap_host/ClapEditorHost.h"

#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace clap_test_host
{
namespace
{
// Monotonic, so a change of the wall clock can neither stretch a run nor fire timers early.
std::int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

EditorHost::EditorHost(const char* display)
{
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(display, &screenNumber);
    if (!c || xcb_connection_has_error(c))
    {
        // xcb reports a failed connection through an object that still has to be disconnected.
        if (c) xcb_disconnect(c);
        const char* named = display ? display : std::getenv("DISPLAY");
        errorText = named && *named ? std::string("cannot connect to X display ") + named
                                    : std::string("no X display: DISPLAY is not set");
        return;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Walks to the screen the display string selects; rem reaches 0 when the server has fewer
    // screens than that number.
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem)
    {
        xcb_disconnect(c);
        errorText = "the display has no screen";
        return;
    }
    root = it.data->root;
    // Set last, so ok() stays false after each early return above.
    connection = c;
}

EditorHost::~EditorHost()
{
    // Closing the connection also makes the server destroy windows created on it, including those
    // a caller left behind on an early return.
    if (connection) xcb_disconnect(connection);
}

std::uint32_t EditorHost::createWindow(std::int32_t width, std::int32_t height)
{
    if (!connection) return 0;
    const xcb_window_t w = xcb_generate_id(connection);
    const std::uint32_t values[] = {0x202020u};
    xcb_void_cookie_t cookie = xcb_create_window_checked(
        connection, XCB_COPY_FROM_PARENT, w, root, 0, 0, static_cast<std::uint16_t>(width),
        static_cast<std::uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL,
        values);
    // Waits for the server's verdict, so a refused window yields 0 here instead of an error
    // surfacing later.
    if (xcb_generic_error_t* e = xcb_request_check(connection, cookie))
    {
        std::free(e);
        return 0;
    }
    xcb_map_window(connection, w);
    // xcb buffers requests; without the flush the map could wait until some later call sends it.
    xcb_flush(connection);
    return w;
}

void EditorHost::destroyWindow(std::uint32_t window)
{
    // Accepts the 0 of a failed createWindow.
    if (!connection || !window) return;
    xcb_destroy_window(connection, window);
    xcb_flush(connection);
}

std::vector<std::uint32_t> EditorHost::children(std::uint32_t window)
{
    std::vector<std::uint32_t> out;
    if (!connection) return out;
    xcb_query_tree_reply_t* reply = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    // A window that no longer exists gives the same empty answer as one without children.
    if (!reply) return out;
    const xcb_window_t* kids = xcb_query_tree_children(reply);
    out.assign(kids, kids + xcb_query_tree_children_length(reply));
    std::free(reply);
    return out;
}

bool EditorHost::windowSize(std::uint32_t window, std::int32_t& width, std::int32_t& height)
{
    if (!connection) return false;
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    // On failure width and height keep the caller's values.
    if (!g) return false;
    width = g->width;
    height = g->height;
    std::free(g);
    return true;
}

std::vector<std::uint32_t> EditorHost::screenshot(std::uint32_t window, std::int32_t width, std::int32_t height)
{
    std::vector<std::uint32_t> out;
    if (!connection) return out;
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(height), ~0u),
        nullptr);
    // The server refuses when the window is not viewable or the rectangle reaches outside it.
    if (!image) return out;
    const auto bytes = static_cast<std::size_t>(xcb_get_image_data_length(image));
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Takes only images with four bytes per pixel; a shorter buffer leaves the result empty.
    if (bytes >= pixels * 4)
    {
        const std::uint8_t* data = xcb_get_image_data(image);
        out.resize(pixels);
        // Blue comes first in memory: bytes 10 20 30 00 (hex) become 0x00302010.
        for (std::size_t i = 0; i < pixels; ++i)
            out[i] = (static_cast<std::uint32_t>(data[i * 4 + 2]) << 16) |
                     (static_cast<std::uint32_t>(data[i * 4 + 1]) << 8) | data[i * 4];
    }
    std::free(image);
    return out;
}

int EditorHost::run(Host& host, const clap_plugin_t* plugin, int ms)
{
    const auto* timer =
        static_cast<const clap_plugin_timer_support_t*>(plugin->get_extension(plugin, CLAP_EXT_TIMER_SUPPORT));
    const auto* fdSupport = static_cast<const clap_plugin_posix_fd_support_t*>(
        plugin->get_extension(plugin, CLAP_EXT_POSIX_FD_SUPPORT));
    const std::int64_t end = nowMs() + ms;
    int callbacks = 0;
    for (Host::Timer& t : host.timers)
        if (t.dueMs == 0) t.dueMs = nowMs() + t.periodMs;
    for (std::int64_t now = nowMs(); now < end; now = nowMs())
    {
        std::int64_t wait = end - now;
        // Sleeps until the nearest deadline: with 50 ms left and a timer due in 16, poll waits 16.
        // An overdue or unscheduled timer makes the wait 0.
        for (const Host::Timer& t : host.timers)
            wait = std::min(wait, std::max<std::int64_t>(0, t.dueMs - now));
        // Rebuilt each round, because callbacks may change the registered descriptors.
        std::vector<pollfd> watched;
        for (const Host::Fd& f : host.fds)
            watched.push_back({f.fd, static_cast<short>((f.flags & CLAP_POSIX_FD_READ) ? POLLIN : 0), 0});
        const int ready = ::poll(watched.data(), watched.size(), static_cast<int>(wait));
        if (ready > 0 && fdSupport)
            for (const pollfd& p : watched)
                if (p.revents)
                {
                    clap_posix_fd_flags_t flags = 0;
                    if (p.revents & POLLIN) flags |= CLAP_POSIX_FD_READ;
                    if (p.revents & (POLLERR | POLLHUP)) flags |= CLAP_POSIX_FD_ERROR;
                    fdSupport->on_fd(plugin, p.fd, flags);
                    ++callbacks;
                }
        // Polling and the fd callbacks took time, so deadlines are compared with a fresh clock.
        now = nowMs();
        // Copies: a callback may register or unregister timers.
        std::vector<clap_id> due;
        for (Host::Timer& t : host.timers)
        {
            if (t.dueMs == 0) t.dueMs = now + t.periodMs;
            if (t.dueMs <= now)
            {
                due.push_back(t.id);
                // Counted from now, not from the missed deadline: a 10 ms timer served 35 ms late
                // runs once, without catching up.
                t.dueMs = now + t.periodMs;
            }
        }
        if (timer)
            for (clap_id id : due)
            {
                timer->on_timer(plugin, id);
                ++callbacks;
            }
    }
    return callbacks;
}

} // namespace clap_test_host
