/*
 * Shows the pages of a menu as a cascade of X11 popup windows and reports the entry chosen.
 * Opening connects to the display and opens the main page; run then waits on the connection and
 * pumps it until the menu is done. The pump offers each event to the open windows, whose handlers
 * pass it back with their depth, and button, motion, key and wheel change highlight, scroll and
 * result. Opening or closing a sub-menu is only noted there, and applyPending does it between
 * events. Layout is reckoned in unscaled units, while windows, pointer positions and icons are in
 * pixels.
 */
#include "AM_View/Window/AM_PopupMenuWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <poll.h>
#include <xcb/xcb.h>

#include "AM_View/Software/AM_AGG_Context.h"
#include "platform/x11/AM_XcbConnection.h"

namespace
{
// The virtual keys the menu answers.
constexpr std::int32_t kKeyReturn = 0x0D;
constexpr std::int32_t kKeyEscape = 0x1B;
constexpr std::int32_t kKeyLeft = 0x25;
constexpr std::int32_t kKeyUp = 0x26;
constexpr std::int32_t kKeyRight = 0x27;
constexpr std::int32_t kKeyDown = 0x28;
constexpr std::int32_t kKeyEnd = 0x23;
constexpr std::int32_t kKeyHome = 0x24;
// How often a scroll strip the pointer rests on moves the rows by one.
constexpr std::chrono::milliseconds kArrowRepeat{40};
constexpr float kTextInset = 22.0f; // room for the tick
constexpr float kArrowRoom = 18.0f;
constexpr float kFontSize = 12.0f;

std::int32_t pixelOf(float v)
{
    return static_cast<std::int32_t>(std::floor(v));
}

// The scales a menu is drawn at; anything else draws at 1.
constexpr float kSmallestScale = 0.25f;
constexpr float kLargestScale = 8.0f;

// An unusable scale is replaced, not clamped: 10 draws at 1, not at 8. NaN, infinity and 0 also
// end up as 1, so toUnits never divides by zero.
float usableScale(float s)
{
    return std::isfinite(s) && s >= kSmallestScale && s <= kLargestScale ? s : 1.0f;
}
} // namespace

// The context exists before the window because openLevel measures the labels with it to find the
// window's size. x11 stays null until openLevel fills it in.
AM_PopupMenuWindow::Level::Level(AM_PopupMenuWindow& o, std::size_t d, std::int32_t p)
    : owner(o), depth(d), page(p), context(std::make_unique<AM_AGG_Context>())
{
}

AM_PopupMenuWindow::Level::~Level()
{
    // The context presents into the window: it goes first.
    context.reset();
    x11.reset();
}

// An uncovered window gets the pixels of the last draw again; nothing is laid out or drawn anew
// here.
void AM_PopupMenuWindow::Level::windowPaint(std::int32_t, std::int32_t, std::int32_t, std::int32_t)
{
    context->presentRect({0.0f, 0.0f, static_cast<float>(x11->width()), static_cast<float>(x11->height())}, true);
}

void AM_PopupMenuWindow::Level::windowButton(bool down, std::int32_t button, float x, float y, std::uint32_t)
{
    owner.button(depth, down, button, x, y);
}

void AM_PopupMenuWindow::Level::windowMotion(float x, float y, std::uint32_t, bool)
{
    owner.motion(depth, x, y);
}

void AM_PopupMenuWindow::Level::windowWheel(bool horizontal, std::int32_t delta, float x, float y,
                                            std::uint32_t)
{
    if (!horizontal) owner.wheel(depth, delta, x, y);
}

void AM_PopupMenuWindow::Level::windowKey(bool down, std::int32_t virtualKey, std::uint32_t, std::uint32_t)
{
    // Keys act on the deepest page whichever of our windows the server gave them to.
    if (down) owner.key(virtualKey);
}

// The right and bottom edges are exclusive: a window at 100 that is 150 wide holds x from 100 to
// 249. Both the argument and the window's position are root coordinates in pixels.
bool AM_PopupMenuWindow::Level::contains(std::int32_t x, std::int32_t y) const
{
    return x >= rootX && y >= rootY && x < rootX + x11->width() && y < rootY + x11->height();
}

// The scale is read from the member, since p has already been moved from. That needs pages to stay
// declared before scale in the class, as members are initialised in that order.
AM_PopupMenuWindow::AM_PopupMenuWindow(AM_PopupMenuPages p) : pages(std::move(p)), scale(usableScale(pages.scale))
{
}

// The 0.001 keeps a product that float rounding left a hair above a whole number from growing by a
// pixel. At scale 1.25, 21 units are 26.25 and become 27 pixels; toUnits turns these back into 21.
std::int32_t AM_PopupMenuWindow::toPixels(std::int32_t units) const
{
    return static_cast<std::int32_t>(std::ceil(static_cast<float>(units) * scale - 0.001f));
}

std::int32_t AM_PopupMenuWindow::toUnits(std::int32_t pixels) const
{
    return pixelOf(static_cast<float>(pixels) / scale);
}

AM_PopupMenuWindow::~AM_PopupMenuWindow()
{
    // The windows live on the connection.
    levels.clear();
    display.reset();
}

std::unique_ptr<AM_PopupMenuWindow> AM_PopupMenuWindow::open(const std::string& displayName,
                                                             AM_PopupMenuPages pages, std::int32_t rootX,
                                                             std::int32_t rootY, std::string& error)
{
    // An empty table is given one empty page, because opening level 0 draws page 0 and indexes the
    // table for it.
    if (pages.pages.empty()) pages.pages.resize(1);
    std::unique_ptr<AM_PopupMenuWindow> self(new AM_PopupMenuWindow(std::move(pages)));
    self->display = AM_XcbConnection::open(displayName.empty() ? nullptr : displayName.c_str(), error);
    if (!self->display) return nullptr;
    if (!self->openLevel(0, rootX, rootY, error)) return nullptr;
    return self;
}

// The level joins the cascade only once its window exists, so a refused window leaves the open
// levels as they were. The window keeps a reference to the level as its client; the level is held
// by pointer, so its address stays the same when it moves into the vector.
bool AM_PopupMenuWindow::openLevel(std::int32_t page, std::int32_t rootX, std::int32_t rootY, std::string& error)
{
    // The depth is the index the level is about to get in levels; the handlers use it to find the
    // level again.
    auto level = std::make_unique<Level>(*this, levels.size(), page);
    const std::int32_t w = toPixels(pageWidth(*level->context, page));
    std::int32_t h = toPixels(pages.pageHeight(page));
    // A page taller than the screen gets the screen's height and scrolls; any page is
    // moved up until its bottom is on the screen.
    const std::int32_t screenHeight = display->screenHeight();
    if (screenHeight > 0 && h > screenHeight)
    {
        h = screenHeight;
        level->scrolls = true;
    }
    // With a screen of 1080 and a page 300 high, a rootY of 900 becomes 780. A page cut to the
    // screen's height lands at 0.
    if (rootY + h > screenHeight) rootY = std::max(0, screenHeight - h);
    level->x11 = AM_X11Window::createPopup(*display, rootX, rootY, w, h, *level, error);
    if (!level->x11) return false;
    level->rootX = rootX;
    level->rootY = rootY;
    // Must follow the creation of the window, whose id it needs, and come before the first draw,
    // which ends by presenting into it.
    level->context->setOwnWindow(display.get(), level->x11->id());
    levels.push_back(std::move(level));
    draw(*levels.back());
    return true;
}

// Measures with the font size that draw uses, and adds the same insets that draw leaves free
// around the label. A widest label of 200.4 gives 240.4, so 241 units; one of 50 gives 90 and is
// raised to the minimum of 120. Separators have no say in the width.
std::int32_t AM_PopupMenuWindow::pageWidth(AM_AGG_Context& context, std::int32_t p) const
{
    context.setFontSize(kFontSize);
    float widest = 0.0f;
    if (p >= 0 && static_cast<std::size_t>(p) < pages.pages.size())
        for (const AM_PopupMenuRow& row : pages.pages[static_cast<std::size_t>(p)])
            if (!row.separator) widest = std::max(widest, context.measureText(row.label.c_str()).width);
    const auto w = static_cast<std::int32_t>(std::ceil(widest + kTextInset + kArrowRoom));
    return std::max(kMinimumWidth, w);
}

bool AM_PopupMenuWindow::pump()
{
    if (done) return true;
    xcb_connection_t* c = display->raw();
    while (xcb_generic_event_t* event = xcb_poll_for_event(c))
    {
        // Handlers do not add or remove levels, so the list stays the same while one event goes
        // round.
        for (std::size_t i = 0; i < levels.size(); ++i)
            levels[i]->x11->handleEvent(event);
        std::free(event);
        // Runs after every event, so that the next one already meets the windows that this one
        // asked for.
        applyPending();
        if (done) break;
    }
    // Scrolling by resting on a strip needs no event, so it is driven from each pump, even one
    // that found nothing waiting.
    if (!done) repeatArrowScroll();
    if (xcb_connection_has_error(c) != 0)
    {
        done = true;
        return false;
    }
    return true;
}

std::int32_t AM_PopupMenuWindow::run(const std::function<void()>& tick, std::int32_t periodMs)
{
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::milliseconds(std::max(1, periodMs));
    auto nextTick = Clock::now() + period;
    while (!done)
    {
        // Requests are buffered by xcb; without the flush the drawing could sit unsent while poll
        // waits.
        xcb_flush(display->raw());
        pollfd p{xcb_get_file_descriptor(display->raw()), POLLIN, 0};
        const bool onArrow =
            std::any_of(levels.begin(), levels.end(), [](const auto& l) { return l->arrowHover != 0; });
        // The wait is bounded even without a tick: 40 ms keeps a rested-on strip moving, and
        // otherwise 50 ms limits how long events that xcb has already read from the socket, which
        // poll can't see, stay unhandled. A tick due sooner shortens it: one due in 12 ms gives
        // 12, an overdue one 0.
        long long wait = onArrow ? kArrowRepeat.count() : 50;
        if (tick)
            wait = std::clamp<long long>(
                std::chrono::duration_cast<std::chrono::milliseconds>(nextTick - Clock::now()).count(), 0, wait);
        ::poll(&p, 1, static_cast<int>(wait));
        if (!pump()) done = true;
        // The tick never pumps this menu's connection: the menu is not entered again.
        if (tick && !done && Clock::now() >= nextTick)
        {
            // Counted from now rather than from the missed deadline, so a late tick is not
            // followed by a burst of others. The time the tick itself takes is part of the period.
            nextTick = Clock::now() + period;
            tick();
        }
    }
    return chosen;
}

// The pointer belongs to the deepest level's context, so it must not be kept across a pump that
// may close that level.
const std::uint32_t* AM_PopupMenuWindow::pixels() const
{
    return deepest().context->getPixels();
}

void AM_PopupMenuWindow::closeDeeperThan(std::size_t depth)
{
    // Depth is the index of the last level to keep: with 3 levels open, depth 0 leaves one and
    // depth 2 changes nothing.
    if (levels.size() <= depth + 1) return;
    levels.resize(depth + 1);
    // Each closed window released the grabs on its way out.
    levels.back()->x11->grabInput();
}

void AM_PopupMenuWindow::openSubMenu(std::size_t depth, std::int32_t row)
{
    // The reference outlives the changes below: only deeper levels are removed, and a growing
    // vector moves the pointers, not the levels.
    Level& parent = *levels[depth];
    const AM_PopupMenuRow& r = pages.pages[static_cast<std::size_t>(parent.page)][static_cast<std::size_t>(row)];
    parent.highlighted = row;
    draw(parent);
    // The sub-menu of this row is already open, so it is left alone with its highlight and scroll
    // position.
    if (levels.size() > depth + 1 && levels[depth + 1]->page == r.subPage) return;
    closeDeeperThan(depth);
    const std::int32_t w = toPixels(pageWidth(*parent.context, r.subPage));
    // Beside the row, on the left instead where the right would leave the screen.
    std::int32_t x = parent.rootX + parent.x11->width();
    const std::int32_t rowTop = pages.rowTop(parent.page, row) - parent.scroll + rowsTop(parent);
    const std::int32_t y = parent.rootY + toPixels(rowTop - AM_PopupMenuPages::kMargin);
    // On a screen 1920 wide, a parent at 1700 that is 150 wide puts a 200 wide sub-menu at 1850,
    // ending at 2050; it goes to 1500 instead. Where the left has no room either, it stays on the
    // right.
    if (x + w > display->screenWidth() && parent.rootX - w >= 0) x = parent.rootX - w;
    std::string error;
    // A sub-menu the server refuses stays shut; the rest of the menu goes on working.
    if (!openLevel(r.subPage, x, y, error)) parent.x11->grabInput();
}

void AM_PopupMenuWindow::applyPending()
{
    // Closing comes before opening. A wheel turn can ask for both: the scroll closes the sub-menu
    // beside the moved row, and the row now under the pointer opens its own. In the other order,
    // openSubMenu could find the same page still open and leave it in its old place.
    if (pendingKeep > 0)
    {
        // pendingKeep counts levels while closeDeeperThan takes an index, hence the 1 less:
        // keeping 2 levels closes those deeper than index 1.
        closeDeeperThan(pendingKeep - 1);
        pendingKeep = 0;
    }
    if (pendingOpenRow >= 0)
    {
        const std::int32_t row = pendingOpenRow;
        pendingOpenRow = -1;
        if (pendingOpenDepth < levels.size() && !done) openSubMenu(pendingOpenDepth, row);
    }
}

// Searches from the deepest level up, so that where windows of the cascade overlap, the one opened
// last gets the point.
bool AM_PopupMenuWindow::levelAt(std::int32_t rootX, std::int32_t rootY, std::size_t& depth) const
{
    for (std::size_t i = levels.size(); i-- > 0;)
        if (levels[i]->contains(rootX, rootY))
        {
            depth = i;
            return true;
        }
    return false;
}

// The row may be -1, for a point on an arrow strip, so isSelectable has to be asked before the row
// is used as an index. A row with a sub-menu never ends the menu; it only asks for its page to be
// opened.
void AM_PopupMenuWindow::activate(std::size_t depth, std::int32_t row)
{
    const std::int32_t page = levels[depth]->page;
    if (!pages.isSelectable(page, row)) return;
    const AM_PopupMenuRow& r = pages.pages[static_cast<std::size_t>(page)][static_cast<std::size_t>(row)];
    if (r.subPage >= 0)
    {
        pendingOpenDepth = depth;
        pendingOpenRow = row;
        return;
    }
    chosen = r.entry;
    done = true;
}

void AM_PopupMenuWindow::button(std::size_t depth, bool down, std::int32_t button, float x, float y)
{
    // The grab hands presses outside the grabbing window to it in its own coordinates:
    // judged on the screen, a press can still fall in a window further up the cascade.
    const std::int32_t rx = levels[depth]->rootX + pixelOf(x);
    const std::int32_t ry = levels[depth]->rootY + pixelOf(y);
    std::size_t hit = 0;
    const bool inside = levelAt(rx, ry, hit);
    // A press closes the menu or scrolls it; the choice is made on release. A button held down
    // while the menu opens can therefore be released over a row to choose it, and a release
    // outside changes nothing.
    if (down)
    {
        if (!inside)
        {
            chosen = 0;
            done = true;
        }
        else if (button == 1 || button == 3)
        {
            Level& level = *levels[hit];
            const std::int32_t arrow = arrowAt(level, toUnits(ry - level.rootY));
            if (arrow != 0) scrollBy(level, arrow * AM_PopupMenuPages::kRowHeight);
        }
        return;
    }
    if (button != 1 && button != 3) return;
    if (inside) activate(hit, rowAtWindowY(*levels[hit], toUnits(ry - levels[hit]->rootY)));
}

void AM_PopupMenuWindow::motion(std::size_t depth, float x, float y)
{
    const std::int32_t rx = levels[depth]->rootX + pixelOf(x);
    const std::int32_t ry = levels[depth]->rootY + pixelOf(y);
    // With the pointer outside every window, the deepest level is the one that loses its
    // highlight; rows further up stay lit and show the path to it.
    std::size_t hit = levels.size() - 1;
    const bool inside = levelAt(rx, ry, hit);
    Level& level = *levels[hit];
    // Cleared on all levels first, so at most one level has a strip that repeats.
    for (auto& l : levels)
        l->arrowHover = 0;
    if (inside) level.arrowHover = arrowAt(level, toUnits(ry - level.rootY));
    const std::int32_t row = inside ? rowAtWindowY(level, toUnits(ry - level.rootY)) : -1;
    const std::int32_t next = pages.isSelectable(level.page, row) ? row : -1;
    // Movement within a row stops here. This also keeps a sub-menu closed by Left or Escape from
    // reopening until the pointer has left its row, because the parent's row is still highlighted.
    if (next == level.highlighted) return;
    level.highlighted = next;
    draw(level);
    // A separator, a grey row or a strip leaves the open sub-menus standing, so the pointer can
    // cross them on its way.
    if (next < 0) return;
    // Resting on a row opens its sub-menu; moving onto another row of the same page
    // closes the sub-menus opened from it. Both wait until the event has been handed out.
    const AM_PopupMenuRow& r = pages.pages[static_cast<std::size_t>(level.page)][static_cast<std::size_t>(next)];
    if (r.subPage >= 0)
    {
        pendingOpenDepth = hit;
        pendingOpenRow = next;
    }
    else if (levels.size() > hit + 1)
        pendingKeep = hit + 1;
}

void AM_PopupMenuWindow::key(std::int32_t virtualKey)
{
    // Depth is the index of the deepest level and so also the number of levels above it: with 3
    // open it is 2, and a pendingKeep of 2 closes just the last one.
    const std::size_t depth = levels.size() - 1;
    Level& level = *levels[depth];
    switch (virtualKey)
    {
    case kKeyEscape:
        if (depth > 0)
            pendingKeep = depth;
        else
        {
            chosen = 0;
            done = true;
        }
        break;
    case kKeyUp:
    case kKeyDown:
        level.highlighted = pages.nextSelectable(level.page, level.highlighted, virtualKey == kKeyDown ? 1 : -1);
        scrollIntoView(level, level.highlighted);
        draw(level);
        break;
    case kKeyHome:
    case kKeyEnd:
        // The search starts from -1, no row, so the present highlight does not matter; only the
        // direction tells Home from End.
        level.highlighted = pages.nextSelectable(level.page, -1, virtualKey == kKeyHome ? 1 : -1);
        scrollIntoView(level, level.highlighted);
        draw(level);
        break;
    case kKeyReturn:
    case kKeyRight:
        if (level.highlighted >= 0)
        {
            const AM_PopupMenuRow& r =
                pages.pages[static_cast<std::size_t>(level.page)][static_cast<std::size_t>(level.highlighted)];
            // Return acts on any highlighted row, while Right only opens sub-menus and never
            // chooses an entry.
            if (virtualKey == kKeyReturn || r.subPage >= 0) activate(depth, level.highlighted);
        }
        break;
    case kKeyLeft:
        if (depth > 0) pendingKeep = depth;
        break;
    default:
        break;
    }
}

void AM_PopupMenuWindow::wheel(std::size_t depth, std::int32_t delta, float x, float y)
{
    const std::int32_t rx = levels[depth]->rootX + pixelOf(x);
    const std::int32_t ry = levels[depth]->rootY + pixelOf(y);
    std::size_t hit = 0;
    if (!levelAt(rx, ry, hit)) return;
    Level& level = *levels[hit];
    if (!level.scrolls) return;
    // A notch up (a positive delta) shows the rows above.
    const std::int32_t notches = delta / 120 != 0 ? delta / 120 : (delta > 0 ? 1 : -1);
    // A delta of -240 is two notches down and scrolls 6 rows further; one of 30, less than a
    // notch, still counts as one and scrolls 3 rows back.
    scrollBy(level, -notches * kWheelRows * AM_PopupMenuPages::kRowHeight);
    // The highlight follows the row that came under the pointer.
    motion(depth, x, y);
}

std::int32_t AM_PopupMenuWindow::rowsTop(const Level& level) const
{
    return level.scrolls ? kScrollArrowHeight : 0;
}

// At scale 1.5 a window 1080 pixels high is 720 units; the two strips of 16 leave 688 for the
// rows.
std::int32_t AM_PopupMenuWindow::rowsHeight(const Level& level) const
{
    const std::int32_t h = toUnits(level.x11->height());
    return level.scrolls ? std::max(0, h - 2 * kScrollArrowHeight) : h;
}

std::int32_t AM_PopupMenuWindow::arrowAt(const Level& level, std::int32_t y) const
{
    if (!level.scrolls) return 0;
    if (y < kScrollArrowHeight) return -1;
    if (y >= kScrollArrowHeight + rowsHeight(level)) return 1;
    return 0;
}

// Turns a height in the window into one on the page: in a scrolling level with scroll 60, y 50 is
// 50 - 16 + 60 = 94.
std::int32_t AM_PopupMenuWindow::rowAtWindowY(const Level& level, std::int32_t y) const
{
    if (arrowAt(level, y) != 0) return -1;
    return pages.rowAt(level.page, y - rowsTop(level) + level.scroll);
}

void AM_PopupMenuWindow::scrollBy(Level& level, std::int32_t units)
{
    if (!level.scrolls) return;
    // The furthest scroll puts the page's end at the lower strip: a page of 1000 units shown in
    // 688 scrolls by at most 312.
    const std::int32_t most = std::max(0, pages.pageHeight(level.page) - rowsHeight(level));
    const std::int32_t next = std::clamp(level.scroll + units, 0, most);
    // At either end nothing moves, so the sub-menus stay open and nothing is redrawn.
    if (next == level.scroll) return;
    level.scroll = next;
    // Sub-menus opened beside a row that moved would stand beside another one; they close
    // once the event at hand has been handed out.
    if (levels.size() > level.depth + 1) pendingKeep = level.depth + 1;
    draw(level);
}

// Scrolls no further than needed: with 688 units shown from scroll 0, a row ending at 700 moves
// the page by 12. A row of -1, when no row is highlighted, changes nothing.
void AM_PopupMenuWindow::scrollIntoView(Level& level, std::int32_t row)
{
    if (!level.scrolls || row < 0) return;
    // The first and the last row come into view with the page's margin.
    const auto last = static_cast<std::int32_t>(pages.pages[static_cast<std::size_t>(level.page)].size()) - 1;
    const std::int32_t top = row == 0 ? 0 : pages.rowTop(level.page, row);
    // A row's bottom is taken as the top of the next one, which the last row does not have; there
    // the page's height stands in.
    const std::int32_t bottom =
        row >= last ? pages.pageHeight(level.page) : pages.rowTop(level.page, row + 1);
    if (top < level.scroll)
        scrollBy(level, top - level.scroll);
    else if (bottom > level.scroll + rowsHeight(level))
        scrollBy(level, bottom - level.scroll - rowsHeight(level));
}

void AM_PopupMenuWindow::repeatArrowScroll()
{
    const auto now = std::chrono::steady_clock::now();
    if (now - lastArrowScroll < kArrowRepeat) return;
    for (std::size_t i = 0; i < levels.size(); ++i)
        if (levels[i]->arrowHover != 0)
        {
            // Set only when a strip scrolls, so the first step after a longer rest comes at once
            // rather than after a full interval.
            lastArrowScroll = now;
            scrollBy(*levels[i], levels[i]->arrowHover * AM_PopupMenuPages::kRowHeight);
            // No event is being handed out here, so the sub-menus that the scroll asked to close
            // can go right away.
            applyPending();
            break;
        }
}

// Has to be drawn after the rows: a row scrolled partly out of view reaches into the strip, and
// the background fill covers it. The outer frame is drawn again at the end because such rows may
// have painted over it.
void AM_PopupMenuWindow::drawScrollArrows(Level& level, float w, float h)
{
    AM_AGG_Context& context = *level.context;
    const auto strip = static_cast<float>(kScrollArrowHeight);
    const std::int32_t most = std::max(0, pages.pageHeight(level.page) - rowsHeight(level));
    for (int side = 0; side < 2; ++side)
    {
        const float top = side == 0 ? 0.0f : h - strip;
        context.setColourRGBA32(kBackgroundColour);
        context.fillRect({1.0f, top + (side == 0 ? 1.0f : 0.0f), w - 2.0f, strip - 1.0f});
        // A small triangle pointing the way the strip scrolls, grey at that end.
        const bool more = side == 0 ? level.scroll > 0 : level.scroll < most;
        context.setColourRGBA32(more ? kTextColour : kGreyTextColour);
        const float middle = std::floor(w / 2.0f);
        // Five bars, 1 to 9 units wide, make the triangle. They run downwards from the tip in the
        // upper strip and upwards from it in the lower one.
        for (int k = 0; k < 5; ++k)
        {
            const float y =
                side == 0 ? top + 5.0f + static_cast<float>(k) : top + 10.0f - static_cast<float>(k);
            context.fillRect({middle - static_cast<float>(k), y, 1.0f + 2.0f * static_cast<float>(k), 1.0f});
        }
    }
    context.setColourRGBA32(0x7a7a7affu);
    context.frameRect({0.0f, 0.0f, w, h});
}

void AM_PopupMenuWindow::drawIcon(AM_AGG_Context& context, const AM_PopupMenuRow& row, std::int32_t top)
{
    // The icon was drawn at its size on the screen: it goes on the pixels as it is.
    const std::int32_t n = row.iconSize > 0 ? row.iconSize : AM_PopupMenuRow::kIconSize;
    // An icon with fewer pixels than its size calls for is left out, as the loop would read past
    // its end.
    if (row.icon.size() < static_cast<std::size_t>(n) * static_cast<std::size_t>(n)) return;
    const std::int32_t left = toPixels(3);
    top = toPixels(top);
    // Premultiplied source over what the row drew: out = src + dst * (255 - a) / 255.
    for (std::int32_t y = 0; y < n; ++y)
        for (std::int32_t x = 0; x < n; ++x)
        {
            const std::uint32_t src = row.icon[static_cast<std::size_t>(y * n + x)];
            const std::uint32_t a = src >> 24;
            if (a == 0) continue;
            const std::uint32_t dst = context.getPixel(left + x, top + y);
            std::uint32_t out = 0;
            for (int shift = 0; shift < 32; shift += 8)
            {
                // The same sum is used for colour and alpha. A source channel of 64 with alpha 128
                // over 200 gives 64 + (200 * 127 + 127) / 255 = 164. Adding 127 rounds to the
                // nearest value, and the cap at 255 stops a channel from spilling into the next
                // one.
                const std::uint32_t s = (src >> shift) & 0xFFu;
                const std::uint32_t d = (dst >> shift) & 0xFFu;
                out |= std::min<std::uint32_t>(255u, s + (d * (255u - a) + 127u) / 255u) << shift;
            }
            context.setPixel(left + x, top + y, out);
        }
}

void AM_PopupMenuWindow::draw(Level& level)
{
    AM_AGG_Context* context = level.context.get();
    const std::int32_t page = level.page;
    const std::int32_t highlighted = level.highlighted;
    // The context's pixels are the window's; everything is drawn in unscaled units.
    context->setScale(scale, level.x11->width(), level.x11->height());
    // Dividing by the scale gives the window's size in units, which may be fractional because the
    // window was rounded up to whole pixels.
    const auto w = static_cast<float>(level.x11->width()) / scale;
    const auto h = static_cast<float>(level.x11->height()) / scale;
    context->beginDraw();
    context->setColourRGBA32(kBackgroundColour);
    context->fillRect({0.0f, 0.0f, w, h});
    context->setColourRGBA32(0x7a7a7affu);
    context->frameRect({0.0f, 0.0f, w, h});
    context->setFontSize(kFontSize);
    const auto& rows = pages.pages[static_cast<std::size_t>(page)];
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        const AM_PopupMenuRow& row = rows[i];
        const auto top = static_cast<float>(pages.rowTop(page, static_cast<std::int32_t>(i)) - level.scroll +
                                            rowsTop(level));
        // Rows scrolled out of the window are not drawn.
        if (top + static_cast<float>(AM_PopupMenuPages::kRowHeight) < 0.0f || top > h) continue;
        if (row.separator)
        {
            context->setColourRGBA32(0xc4c4c4ffu);
            context->fillRect({4.0f, top + 3.0f, w - 8.0f, 1.0f});
            continue;
        }
        const float rowHeight = static_cast<float>(AM_PopupMenuPages::kRowHeight);
        const bool lit = static_cast<std::int32_t>(i) == highlighted;
        if (lit)
        {
            context->setColourRGBA32(kHighlightColour);
            context->fillRect({2.0f, top, w - 4.0f, rowHeight});
        }
        // Grey wins over the highlight's white. The tick, the sub-menu mark and the label below
        // all use this colour.
        const std::uint32_t ink = row.disabled ? kGreyTextColour : lit ? 0xffffffffu : kTextColour;
        context->setColourRGBA32(ink);
        // An icon takes the tick's place; a ticked one gets a frame instead.
        if (row.checked && !row.icon.empty())
            context->frameRect({2.0f, top + 1.0f, 18.0f, 18.0f});
        else if (row.checked)
            context->fillRect({8.0f, top + 7.0f, 6.0f, 6.0f});
        if (row.subPage >= 0)
        {
            // A small right-pointing mark where the sub-menu opens.
            for (int k = 0; k < 4; ++k)
                context->fillRect({w - 14.0f + static_cast<float>(k), top + 6.0f + static_cast<float>(k), 1.0f,
                                   8.0f - 2.0f * static_cast<float>(k)});
        }
        context->drawText(row.label.c_str(), {kTextInset, top, w - kTextInset - kArrowRoom, rowHeight}, 0, 1);
        // Comes last in the row because it blends with the pixels already there, the highlight
        // included. The 2 added units set the icon below the row's top edge.
        if (!row.icon.empty()) drawIcon(*context, row, static_cast<std::int32_t>(top) + 2);
    }
    if (level.scrolls) drawScrollArrows(level, w, h);
    context->presentRect({0.0f, 0.0f, w, h}, true);
}
