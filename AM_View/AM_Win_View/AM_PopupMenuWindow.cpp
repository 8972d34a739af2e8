/*
 * Runs a popup menu in an X11 window of its own, showing one page of rows at a time. Opening it
 * connects to the display, sizes the window to the first page and draws it; run or pump then
 * delivers events to the window handlers. Those handlers move the highlight, switch pages or
 * finish the menu by setting chosen and done, which ends the loop in run. Entering a sub-menu
 * replaces the page in the same window, and trail remembers the pages to go back to. Each visible
 * change is followed by a full redraw into the context, which is then presented to the window.
 */
#include "AM_View/AM_Win_View/AM_PopupMenuWindow.h"

#include <algorithm>
#include <cmath>

#include "platform/agg/AM_AGG_Context.h"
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
constexpr float kTextInset = 22.0f; // room for the tick
// Kept free on the right of each row, with or without a sub-menu, so labels never run under the
// mark.
constexpr float kArrowRoom = 18.0f;
constexpr float kFontSize = 12.0f;
} // namespace

AM_PopupMenuWindow::AM_PopupMenuWindow(AM_PopupMenuPages p)
    : pages(std::move(p)), context(std::make_unique<AM_AGG_Context>())
{
}

AM_PopupMenuWindow::~AM_PopupMenuWindow()
{
    // The context presents into the window and the window lives on the connection.
    context.reset();
    x11.reset();
    display.reset();
}

std::unique_ptr<AM_PopupMenuWindow> AM_PopupMenuWindow::open(const std::string& displayName,
                                                             AM_PopupMenuPages pages, std::int32_t rootX,
                                                             std::int32_t rootY, std::string& error)
{
    // An empty menu gets one empty page, because draw indexes the current page without a check.
    if (pages.pages.empty()) pages.pages.resize(1);
    std::unique_ptr<AM_PopupMenuWindow> self(new AM_PopupMenuWindow(std::move(pages)));
    self->display = AM_XcbConnection::open(displayName.empty() ? nullptr : displayName.c_str(), error);
    // On either early return self is destroyed, and the destructor releases whatever was already
    // opened.
    if (!self->display) return nullptr;
    const std::int32_t w = self->pageWidth(0);
    const std::int32_t h = self->pages.pageHeight(0);
    self->x11 = AM_X11Window::createPopup(*self->display, rootX, rootY, w, h, *self, error);
    if (!self->x11) return nullptr;
    // The context needs its target window before the first draw, which ends by presenting to it.
    self->context->setOwnWindow(self->display.get(), self->x11->id());
    self->draw();
    return self;
}

// The font size is set before measuring because the widths depend on it, and draw uses the same
// size. A widest label of 100.3 gives 100.3 + 22 + 18 = 140.3, rounded up to 141 so the text is
// not cut, then raised to kMinimumWidth if that is larger. Separators do not count.
std::int32_t AM_PopupMenuWindow::pageWidth(std::int32_t p)
{
    context->setFontSize(kFontSize);
    float widest = 0.0f;
    if (p >= 0 && static_cast<std::size_t>(p) < pages.pages.size())
        for (const AM_PopupMenuRow& row : pages.pages[static_cast<std::size_t>(p)])
            if (!row.separator) widest = std::max(widest, context->measureText(row.label.c_str()).width);
    const auto w = static_cast<std::int32_t>(std::ceil(widest + kTextInset + kArrowRoom));
    return std::max(kMinimumWidth, w);
}

bool AM_PopupMenuWindow::pump()
{
    // Once the menu has finished, the window is no longer pumped, so no later event can change the
    // choice.
    if (done) return true;
    if (!x11->pump())
    {
        done = true;
        return false;
    }
    return true;
}

// Blocks until a handler sets done. A failed wait ends the loop as well, and chosen is then
// returned as it stands.
std::int32_t AM_PopupMenuWindow::run()
{
    while (!done)
        if (!x11->waitAndPump(50)) done = true;
    return chosen;
}

const std::uint32_t* AM_PopupMenuWindow::pixels() const
{
    return context->getPixels();
}

void AM_PopupMenuWindow::showPage(std::int32_t next)
{
    page = next;
    // Row numbers belong to a page, so the old highlight would point at an unrelated row of the
    // new one.
    highlighted = -1;
    const std::int32_t w = pageWidth(page);
    const std::int32_t h = pages.pageHeight(page);
    std::int32_t x = 0;
    std::int32_t y = 0;
    // The window keeps its top left corner, so a sub-page opens where its parent was. The resize
    // comes before draw, which takes its size from the window.
    x11->originOnScreen(x, y);
    x11->moveResize(x, y, w, h);
    draw();
}

void AM_PopupMenuWindow::activate(std::int32_t row)
{
    // This check also protects the indexing below, since callers pass whatever row the pointer was
    // over.
    if (!pages.isSelectable(page, row)) return;
    const AM_PopupMenuRow& r = pages.pages[static_cast<std::size_t>(page)][static_cast<std::size_t>(row)];
    if (r.subPage >= 0)
    {
        // The current page has to be saved before showPage overwrites it. Opening sub-page 2 from
        // page 0 leaves 0 on the trail, and the left key returns there.
        trail.push_back(page);
        showPage(r.subPage);
        return;
    }
    chosen = r.entry;
    done = true;
}

// Only presents what draw last rendered; exposing the window needs no new rendering.
void AM_PopupMenuWindow::windowPaint(std::int32_t, std::int32_t, std::int32_t, std::int32_t)
{
    context->presentRect({0.0f, 0.0f, static_cast<float>(x11->width()), static_cast<float>(x11->height())}, true);
}

void AM_PopupMenuWindow::windowButton(bool down, std::int32_t button, float x, float y, std::uint32_t)
{
    const bool inside = x >= 0.0f && y >= 0.0f && x < static_cast<float>(x11->width()) &&
                        y < static_cast<float>(x11->height());
    if (down)
    {
        // A press outside dismisses the menu with 0, whichever button it was. A press inside does
        // nothing yet: the row is activated on release, so the user can press, drag to another row
        // and let go there.
        if (!inside)
        {
            chosen = 0;
            done = true;
        }
        return;
    }
    // In X11 button 1 is the left and 3 the right one; releases of others, such as the wheel's 4
    // and 5, are ignored.
    if (button != 1 && button != 3) return;
    if (inside) activate(pages.rowAt(page, static_cast<std::int32_t>(y)));
}

void AM_PopupMenuWindow::windowMotion(float x, float y, std::uint32_t, bool)
{
    const bool inside = x >= 0.0f && x < static_cast<float>(x11->width());
    const std::int32_t row = inside ? pages.rowAt(page, static_cast<std::int32_t>(y)) : -1;
    const std::int32_t next = pages.isSelectable(page, row) ? row : -1;
    // Motion events arrive in numbers, so the menu is redrawn only when the highlight moves to
    // another row or goes away.
    if (next == highlighted) return;
    highlighted = next;
    draw();
}

void AM_PopupMenuWindow::windowKey(bool down, std::int32_t virtualKey, std::uint32_t, std::uint32_t)
{
    if (!down) return;
    switch (virtualKey)
    {
    case kKeyEscape:
        chosen = 0;
        done = true;
        break;
    case kKeyUp:
    case kKeyDown:
        // With nothing highlighted the search starts from -1.
        highlighted = pages.nextSelectable(page, highlighted, virtualKey == kKeyDown ? 1 : -1);
        draw();
        break;
    case kKeyReturn:
    case kKeyRight:
        if (highlighted >= 0)
        {
            const AM_PopupMenuRow& r = pages.pages[static_cast<std::size_t>(page)][static_cast<std::size_t>(highlighted)];
            // Return activates any highlighted row, while the right key only opens sub-menus and
            // never picks an entry.
            if (virtualKey == kKeyReturn || r.subPage >= 0) activate(highlighted);
        }
        break;
    case kKeyLeft:
        // On the first page the trail is empty and the left key does nothing.
        if (!trail.empty())
        {
            const std::int32_t back = trail.back();
            trail.pop_back();
            showPage(back);
        }
        break;
    default:
        break;
    }
}

void AM_PopupMenuWindow::drawIcon(const AM_PopupMenuRow& row, std::int32_t top)
{
    constexpr std::int32_t n = AM_PopupMenuRow::kIconSize;
    // A missing or too short icon is skipped, as the loops read n * n pixels.
    if (row.icon.size() < static_cast<std::size_t>(n * n)) return;
    // Premultiplied source over what the row drew: out = src + dst * (255 - a) / 255.
    for (std::int32_t y = 0; y < n; ++y)
        for (std::int32_t x = 0; x < n; ++x)
        {
            const std::uint32_t src = row.icon[static_cast<std::size_t>(y * n + x)];
            const std::uint32_t a = src >> 24;
            if (a == 0) continue;
            const std::uint32_t dst = context->getPixel(3 + x, top + y);
            std::uint32_t out = 0;
            for (int shift = 0; shift < 32; shift += 8)
            {
                const std::uint32_t s = (src >> shift) & 0xFFu;
                const std::uint32_t d = (dst >> shift) & 0xFFu;
                // Adding 127 rounds the division to the nearest value. With s = 64, a = 128 and d
                // = 200, (200 * 127 + 127) / 255 is 100 and the result 164. The cap at 255 keeps a
                // channel from spilling into the next one.
                out |= std::min<std::uint32_t>(255u, s + (d * (255u - a) + 127u) / 255u) << shift;
            }
            context->setPixel(3 + x, top + y, out);
        }
}

// Paints back to front: background, frame, then for each row the highlight, tick, mark, label and
// icon. The icon has to come last because drawIcon blends with the pixels already there. The page
// must be a valid index.
void AM_PopupMenuWindow::draw()
{
    const auto w = static_cast<float>(x11->width());
    const auto h = static_cast<float>(x11->height());
    context->setBounds(0.0f, 0.0f, w, h);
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
        const auto top = static_cast<float>(pages.rowTop(page, static_cast<std::int32_t>(i)));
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
        // Disabled wins over lit, so a greyed row keeps its grey text even if highlighted.
        const std::uint32_t ink = row.disabled ? kGreyTextColour : lit ? 0xffffffffu : kTextColour;
        context->setColourRGBA32(ink);
        // An icon takes the tick's place; a ticked one gets a frame instead.
        if (row.checked && !row.icon.empty())
            context->frameRect({2.0f, top + 1.0f, 18.0f, 18.0f});
        else if (row.checked)
            context->fillRect({8.0f, top + 7.0f, 6.0f, 6.0f});
        // The four columns start at w - 14 and are 8, 6, 4 and 2 high, each starting one lower
        // than the last, which forms a triangle inside kArrowRoom.
        if (row.subPage >= 0)
        {
            // A small right-pointing mark where the sub-menu opens.
            for (int k = 0; k < 4; ++k)
                context->fillRect({w - 14.0f + static_cast<float>(k), top + 6.0f + static_cast<float>(k), 1.0f,
                                   8.0f - 2.0f * static_cast<float>(k)});
        }
        // The text box leaves out the same two margins that pageWidth added, so the widest label
        // fits.
        context->drawText(row.label.c_str(), {kTextInset, top, w - kTextInset - kArrowRoom, rowHeight}, 0, 1);
        if (!row.icon.empty()) drawIcon(row, static_cast<std::int32_t>(top) + 2);
    }
    context->presentRect({0.0f, 0.0f, w, h}, true);
}
