#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include <xcb/xcb.h>

#include "platform/x11/AM_XcbConnection.h"

// The window a test host gives an editor to live in: a 1200 x 790 top-level window on a
// connection of the test's own, and how many windows the editor left inside it.
class HostParentWindow
{
public:
    // False with the reason when the display cannot be reached.
    bool open(const std::string& display, std::string& error)
    {
        x = AM_XcbConnection::open(display.c_str(), error);
        if (!x) return false;
        parent = x->createWindow(0, 1200, 790);
        return parent != 0;
    }
    ~HostParentWindow()
    {
        if (x && parent) x->destroyWindow(parent);
    }

    std::uint32_t id() const { return parent; }
    AM_XcbConnection& connection() { return *x; }
    // Asked of the server each time: what the editor's own connection did counts once
    // it reached the server.
    std::size_t children() const
    {
        xcb_query_tree_reply_t* reply = xcb_query_tree_reply(x->raw(), xcb_query_tree(x->raw(), parent), nullptr);
        const std::size_t n = reply ? static_cast<std::size_t>(xcb_query_tree_children_length(reply)) : 0;
        std::free(reply);
        return n;
    }

private:
    std::unique_ptr<AM_XcbConnection> x;
    std::uint32_t parent = 0;
};
