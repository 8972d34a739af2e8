#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AM_View/objects/AM_PopupMenuPages.h"
#include "platform/x11/AM_X11Window.h"

class AM_AGG_Context;
class AM_XcbConnection;

// A popup menu of ours: the main page of the menu table in a top-level window that holds
// the pointer and keyboard, and each sub-menu opened from it in a window of its own beside
// its row (Right, Return or a click). Left or Escape closes the deepest sub-menu only,
// Escape on the main page closes the menu; a press outside every one of its windows closes
// them all without a choice. Up and Down move past separators and grey rows of the
// deepest page, Return chooses. Grey rows never choose.
//
// A page taller than the screen gets a window as tall as the screen with an arrow strip at
// its top and bottom: resting on a strip or pressing it scrolls the rows, so does the
// wheel, and the keys (Up, Down, Home, End) scroll the row they move to into view.
//
// The popup has an X connection of its own: pumping the editor's would hand the editor
// window's events to the popup, which would drop them. Its windows share that connection,
// so one pump hands each event to all of them.
//
// GUI thread only. The caller pumps until done (run does that itself).
class AM_PopupMenuWindow final
{
public:
    static constexpr std::int32_t kMinimumWidth = 120;
    // Opens the main page with its top left corner at a root position of the display
    // (empty: $DISPLAY).
    static std::unique_ptr<AM_PopupMenuWindow> open(const std::string& displayName, AM_PopupMenuPages pages,
                                                    std::int32_t rootX, std::int32_t rootY, std::string& error);
    ~AM_PopupMenuWindow();
    AM_PopupMenuWindow(const AM_PopupMenuWindow&) = delete;
    AM_PopupMenuWindow& operator=(const AM_PopupMenuWindow&) = delete;

    // Handles waiting events; false once the connection broke (the menu is then done).
    bool pump();
    // Pumps until a choice or a close, calling tick every periodMs meanwhile (the window
    // the menu opened over paints what a closed sub-menu uncovered); answers the chosen
    // entry, 0 for none.
    std::int32_t run(const std::function<void()>& tick = {}, std::int32_t periodMs = 40);
    bool isDone() const { return done; }
    std::int32_t chosenEntry() const { return chosen; }
    // The open windows: 1 for the main page alone, one more for each open sub-menu.
    std::size_t levelCount() const { return levels.size(); }
    // The deepest open page, its highlighted row, window and pixels.
    std::int32_t currentPage() const { return deepest().page; }
    std::int32_t highlightedRow() const { return deepest().highlighted; }
    AM_X11Window& window() { return *deepest().x11; }
    AM_X11Window& window(std::size_t level) { return *levels.at(level)->x11; }
    AM_XcbConnection& connection() { return *display; }
    // The pixels of the deepest page as drawn last (premultiplied BGRA, rows of width words).
    const std::uint32_t* pixels() const;
    // In pixels: the pages' geometry times the menu's scale.
    std::int32_t width() const { return deepest().x11->width(); }
    std::int32_t height() const { return deepest().x11->height(); }
    // Where a level's window was put, in root coordinates.
    std::int32_t levelX(std::size_t level) const { return levels.at(level)->rootX; }
    std::int32_t levelY(std::size_t level) const { return levels.at(level)->rootY; }
    float getScale() const { return scale; }
    // How far the deepest page's rows are scrolled up, in unscaled units (0: not scrolled).
    std::int32_t scrollOffset() const { return deepest().scroll; }
    // Height of the arrow strips of a page that scrolls, in unscaled units.
    static constexpr std::int32_t kScrollArrowHeight = 16;
    // Rows a wheel notch scrolls.
    static constexpr std::int32_t kWheelRows = 3;

    // The colours of a row's text: grey rows are drawn in the grey one.
    static constexpr std::uint32_t kTextColour = 0x101010ffu;
    static constexpr std::uint32_t kGreyTextColour = 0x9a9a9affu;
    static constexpr std::uint32_t kBackgroundColour = 0xf2f2f2ffu;
    static constexpr std::uint32_t kHighlightColour = 0x3d7fd6ffu;

private:
    // One open page in its window. Its events go to the menu with the level's depth, so a
    // press is judged against every open window, not only the one that got it.
    struct Level final : AM_X11WindowClient
    {
        Level(AM_PopupMenuWindow& owner, std::size_t depth, std::int32_t page);
        ~Level() override;
        void windowPaint(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override;
        void windowButton(bool down, std::int32_t button, float x, float y, std::uint32_t modifiers) override;
        void windowMotion(float x, float y, std::uint32_t modifiers, bool buttonHeld) override;
        void windowWheel(bool horizontal, std::int32_t delta, float x, float y, std::uint32_t) override;
        void windowKey(bool down, std::int32_t virtualKey, std::uint32_t character, std::uint32_t modifiers) override;
        bool contains(std::int32_t x, std::int32_t y) const;

        AM_PopupMenuWindow& owner;
        std::size_t depth;
        std::int32_t page;
        std::int32_t highlighted = -1;
        std::int32_t rootX = 0;
        std::int32_t rootY = 0;
        // A page taller than its window scrolls: its rows are moved up by scroll units and
        // drawn between two arrow strips; arrowHover is -1 or 1 while the pointer rests on
        // the upper or lower one.
        bool scrolls = false;
        std::int32_t scroll = 0;
        std::int32_t arrowHover = 0;
        std::unique_ptr<AM_AGG_Context> context;
        std::unique_ptr<AM_X11Window> x11;
    };

    explicit AM_PopupMenuWindow(AM_PopupMenuPages pages);
    const Level& deepest() const { return *levels.back(); }
    bool openLevel(std::int32_t page, std::int32_t rootX, std::int32_t rootY, std::string& error);
    // Opens the sub-menu of a row of a level beside the row, closing deeper levels first.
    void openSubMenu(std::size_t depth, std::int32_t row);
    void closeDeeperThan(std::size_t depth);
    void button(std::size_t depth, bool down, std::int32_t button, float x, float y);
    void motion(std::size_t depth, float x, float y);
    void key(std::int32_t virtualKey);
    void wheel(std::size_t depth, std::int32_t delta, float x, float y);
    // Scrolling of a level: the rows' top in the window, the height they are shown in, the
    // row under a y of the window (-1 on an arrow strip) and the strip under it (-1 upper,
    // 1 lower, 0 none), all in unscaled units.
    std::int32_t rowsTop(const Level& level) const;
    std::int32_t rowsHeight(const Level& level) const;
    std::int32_t rowAtWindowY(const Level& level, std::int32_t y) const;
    std::int32_t arrowAt(const Level& level, std::int32_t y) const;
    void scrollBy(Level& level, std::int32_t units);
    void scrollIntoView(Level& level, std::int32_t row);
    // One scroll step for each level the pointer rests on an arrow strip of, at most every
    // kArrowRepeat.
    void repeatArrowScroll();
    // The deepest level whose window holds a root point; false for none.
    bool levelAt(std::int32_t rootX, std::int32_t rootY, std::size_t& depth) const;
    void activate(std::size_t depth, std::int32_t row);
    void applyPending();
    // A page's width in unscaled units.
    std::int32_t pageWidth(AM_AGG_Context& context, std::int32_t page) const;
    // Unscaled units to the window's pixels (rounded up, so nothing is cut) and back.
    std::int32_t toPixels(std::int32_t units) const;
    std::int32_t toUnits(std::int32_t pixels) const;
    void draw(Level& level);
    void drawIcon(AM_AGG_Context& context, const AM_PopupMenuRow& row, std::int32_t top);
    void drawScrollArrows(Level& level, float w, float h);

    std::unique_ptr<AM_XcbConnection> display;
    AM_PopupMenuPages pages;
    float scale = 1.0f; // the pages' scale, when it is one we draw at
    std::vector<std::unique_ptr<Level>> levels;
    // A window is never destroyed while it hands out its own event: what an event asks for
    // is done once the event has been handed out.
    std::size_t pendingKeep = 0; // levels to keep, 0: no change asked
    std::size_t pendingOpenDepth = 0;
    std::int32_t pendingOpenRow = -1;
    std::int32_t chosen = 0;
    bool done = false;
    std::chrono::steady_clock::time_point lastArrowScroll{};
};
