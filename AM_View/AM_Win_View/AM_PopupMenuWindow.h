#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AM_View/AM_PopupMenuPages.h"
#include "platform/x11/AM_X11Window.h"

class AM_AGG_Context;
class AM_XcbConnection;

// A popup menu of ours: one page of the menu table at a time in a top-level window that
// holds the pointer and keyboard. A sub-menu row opens its page in place (Right or a
// click), Left goes back a page; Up and Down move past separators and grey rows, Return
// chooses, Escape or a press outside closes without a choice. Grey rows never choose.
//
// The popup has an X connection of its own: pumping the editor's would hand the editor
// window's events to the popup, which would drop them.
//
// GUI thread only. The caller pumps until done (run does that itself).
class AM_PopupMenuWindow final : private AM_X11WindowClient
{
public:
    static constexpr std::int32_t kMinimumWidth = 120;
    // Opens the main page with its top left corner at a root position of the display
    // (empty: $DISPLAY).
    static std::unique_ptr<AM_PopupMenuWindow> open(const std::string& displayName, AM_PopupMenuPages pages,
                                                    std::int32_t rootX, std::int32_t rootY, std::string& error);
    ~AM_PopupMenuWindow() override;

    // Handles waiting events; false once the connection broke (the menu is then done).
    bool pump();
    // Pumps until a choice or a close; answers the chosen entry, 0 for none.
    std::int32_t run();
    bool isDone() const { return done; }
    std::int32_t chosenEntry() const { return chosen; }
    std::int32_t currentPage() const { return page; }
    std::int32_t highlightedRow() const { return highlighted; }
    AM_X11Window& window() { return *x11; }
    AM_XcbConnection& connection() { return *display; }
    // The pixels of the page as drawn last (premultiplied BGRA, rows of width words).
    const std::uint32_t* pixels() const;
    std::int32_t width() const { return x11->width(); }
    std::int32_t height() const { return x11->height(); }

    // The colours of a row's text: grey rows are drawn in the grey one.
    static constexpr std::uint32_t kTextColour = 0x101010ffu;
    static constexpr std::uint32_t kGreyTextColour = 0x9a9a9affu;
    static constexpr std::uint32_t kBackgroundColour = 0xf2f2f2ffu;
    static constexpr std::uint32_t kHighlightColour = 0x3d7fd6ffu;

private:
    explicit AM_PopupMenuWindow(AM_PopupMenuPages pages);
    void windowPaint(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override;
    void windowButton(bool down, std::int32_t button, float x, float y, std::uint32_t modifiers) override;
    void windowMotion(float x, float y, std::uint32_t modifiers, bool buttonHeld) override;
    void windowWheel(bool, std::int32_t, float, float, std::uint32_t) override {}
    void windowKey(bool down, std::int32_t virtualKey, std::uint32_t character, std::uint32_t modifiers) override;
    std::int32_t pageWidth(std::int32_t page);
    void showPage(std::int32_t next);
    void activate(std::int32_t row);
    void draw();
    void drawIcon(const AM_PopupMenuRow& row, std::int32_t top);

    std::unique_ptr<AM_XcbConnection> display;
    AM_PopupMenuPages pages;
    std::unique_ptr<AM_X11Window> x11;
    std::unique_ptr<AM_AGG_Context> context;
    std::vector<std::int32_t> trail; // the pages opened before this one
    std::int32_t page = 0;
    std::int32_t highlighted = -1;
    std::int32_t chosen = 0;
    bool done = false;
};
