/*
 * Turns presses, drags and wheel notches into a scroll position between 0 and maxPosition(), and
 * that position into a handle on a track, for either axis. setPosition only marks the handle
 * stale, while mouseDrag and scrollBy rebuild it at once, so mouseDown and drawInPane check
 * handleDirty before they use handleRect. A drag needs a mouseDown on the handle first, as that
 * stores the anchor and the start position mouseDrag measures from.
 */
#include "AM_View/Controls/layout/AM_ScrollBar.h"

#include <algorithm>
#include <cmath>

#include "AM_View/graphics/AM_Context.h"

namespace
{
bool inside(const AM_Rect& r, const vec2& p)
{
    return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}

// A zero step leaves the value as it is: nothing to divide by.
float snap(float value, float step)
{
    return step != 0.0f ? step * std::round(value / step) : value;
}
} // namespace

float AM_ScrollBar::maxPosition() const
{
    // Content shorter than the usable length gives 0, not a negative maximum, which keeps the
    // bounds passed to std::clamp in order.
    return std::max(contentLength - usableLength(), 0.0f);
}

float AM_ScrollBar::ratio() const
{
    return contentLength > 0.0f ? std::min(usableLength() / contentLength, 1.0f) : 1.0f;
}

void AM_ScrollBar::setPosition(float x)
{
    if (x == position) return;
    const float m = maxPosition();
    float p = std::clamp(snap(x, step), 0.0f, m);
    // Rounding down must not put the end out of reach: with a maximum of 95 and a step of 10, a
    // request for 94 snaps to 90 and is then moved to 95.
    if (p < x && x > m - step) p = m;
    position = p;
    handleDirty = true;
    (isVertical() ? viewRect.y : viewRect.x) = p;
}

void AM_ScrollBar::updateHandle()
{
    // With 400 of content and 100 usable the ratio is 0.25: the handle is 25 long, and at the
    // greatest position, 300, it starts 75 along and ends at 100.
    const float r = ratio();
    handleRect = {trackRect.x + 0.5f, trackRect.y + 0.5f, trackRect.width - 1.0f, trackRect.height - 1.0f};
    if (isVertical())
    {
        handleRect.y += r * position;
        handleRect.height = usableLength() * r;
    }
    else
    {
        handleRect.x += r * position;
        handleRect.width = usableLength() * r;
    }
    handleDirty = false;
}

bool AM_ScrollBar::mouseDown(const vec2& point, bool& captured)
{
    captured = false;
    if (contentLength <= 0.0f || viewLength() / contentLength >= 1.0f) return false;
    if (handleDirty) updateHandle();
    if (inside(handleRect, point))
    {
        captured = true;
        dragAnchor = point;
        pressed = true;
        dragStartPosition = position;
        dragging = true;
        return false;
    }
    if (!inside(trackRect, point)) return false;
    const bool before = isVertical() ? point.y < handleRect.y : point.x < handleRect.x;
    setPosition(before ? position - usableLength() : position + usableLength());
    return true;
}

bool AM_ScrollBar::mouseDrag(const vec2& point)
{
    handleDirty = true;
    const float d = isVertical() ? point.y - dragAnchor.y : point.x - dragAnchor.x;
    if (d == 0.0f) return false;
    // The inverse of the handle's ratio: at 400 over 100, a drag of 10 moves the content by 40.
    // Measuring from the drag's start keeps snapping errors from adding up over many moves.
    const float scale = contentLength / usableLength();
    const float moved = std::clamp(snap(d * scale + dragStartPosition, step), 0.0f, maxPosition());
    if (moved == position) return false;
    position = moved;
    updateHandle();
    return true;
}

bool AM_ScrollBar::scrollBy(std::int32_t dx, std::int32_t dy, bool invert, bool useHorizontalDelta)
{
    if (visibilityMode == 1 && contentLength <= usableLength()) return false;
    if (contentLength <= 0.0f || viewLength() / contentLength >= 1.0f) return false;
    std::int32_t n = dy;
    if (orientation == 1) n = useHorizontalDelta ? dx : (invert ? -dy : dy);
    // A positive count moves towards the start: from 50 with a step of 20, one notch gives 30.
    position = std::clamp(position - static_cast<float>(n) * step, 0.0f, maxPosition());
    updateHandle();
    lastScrollTime = std::chrono::steady_clock::now();
    return true;
}

void AM_ScrollBar::draw(AM_Context& context, const AM_Colour* colour, const AM_Rect& r, bool rounded,
                        bool horizontal)
{
    context.setColour(colour);
    if (!rounded)
    {
        context.fillRect(r);
        return;
    }
    if (!horizontal)
    {
        const float radius = r.width * 0.5f;
        // Room is left for both caps: 10 wide and 50 high gives a radius of 5, a body from 5 to 41
        // and a lower cap that ends at 46.
        const AM_Rect body{r.x, r.y + radius, r.width, r.height - (r.width + 4.0f)};
        context.fillRect(body);
        context.drawArc({r.x + radius, r.y + radius}, 0.0f, radius, 270.0f, 90.0f, true);
        context.drawArc({r.x + radius, body.y + body.height}, 0.0f, radius, 90.0f, 270.0f, true);
    }
    else
    {
        const float radius = r.height * 0.5f;
        const AM_Rect body{r.x + radius, r.y, r.width - (r.height + 4.0f), r.height};
        context.fillRect(body);
        context.drawArc({r.x + radius, r.y + radius}, 0.0f, radius, 180.0f, 0.0f, true);
        context.drawArc({body.x + body.width, r.y + radius}, 0.0f, radius, 0.0f, 180.0f, true);
    }
}

void AM_ScrollBar::drawInPane(AM_Context& context, AM_Colour* track, AM_Colour* frame, AM_Colour* handle)
{
    if (contentLength <= usableLength()) return; // all of it shows: no bar
    if (handleDirty) updateHandle();
    if (track)
    {
        context.setColour(track);
        context.fillRect(trackRect);
    }
    if (frame)
    {
        context.setColour(frame);
        context.strokeRect(trackRect, 1.0f);
    }
    if (handle) draw(context, handle, handleRect, roundedHandle != 0, orientation != 0);
}
