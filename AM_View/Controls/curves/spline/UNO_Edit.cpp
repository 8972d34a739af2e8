/*
 * Implements the mouse tools that select points and drag the loop region of a spline curve. A
 * press records where the drag starts, each drag step changes the curve directly in curve
 * coordinates, and the release clears the rectangle or the drag flags. The tools act on the curve
 * they point to and do nothing to it when that pointer is null. For the region tool the press also
 * decides whether the points follow the loop ends, and the drag steps rely on that choice, so
 * mouseDown has to come first. Cursor and hint depend on the kind of hit, with a plain arrow as
 * the fallback.
 */
#include "UNO_Edit.h"
#include "UNO_ToolSupport.h"

#include "AM_View/graphics/AM_Rect.h"

#include <algorithm>
#include <cmath>

namespace
{
namespace Flag = UnoSpline::Flag;

constexpr std::uint16_t kSelectionBits = Flag::Selected | Flag::SegmentSelected;

using uno_tools::activeRange;

// Sets the cursor and passes the hint through, so each case is a single return. A null hint means
// there is no text to show.
const char* answer(std::string& cursor, const char* name, const char* hint)
{
    cursor = name;
    return hint;
}
} // namespace

const char* Abstract_UNO_Edit::getCursorAndHint(std::int32_t, std::string& cursor) const
{
    return answer(cursor, kUnoArrowCursor, nullptr);
}

void Abstract_UNO_Edit::deselectAll()
{
    if (curve) uno_tools::deselectAll(*curve);
}

// --- selection rectangle ------------------------------------------------------------------

const char* UNO_SelectionRectangle::getCursorAndHint(std::int32_t hitKind, std::string& cursor) const
{
    // The selecting cursor appears over empty background only; over anything else the base class
    // answers.
    if (hitKind != UNO_HitKind::Background) return Abstract_UNO_Edit::getCursorAndHint(hitKind, cursor);
    if (horizontal)
        return answer(cursor, "ZizAvarezAzir.ArrowHSelect",
                      "Click & drag: Select points horizontally. With Shift: Add more points. Click only: "
                      "Deselect all.");
    return answer(
        cursor, "ZizAvarezAzir.ArrowSelect",
        "Click & drag: Select points in rectangle. With Shift: Add more points. Click only: Deselect "
        "all.");
}

bool UNO_SelectionRectangle::mouseDown(UNO_ToolPoint p)
{
    // The range tests stand before splitAtX, so a press outside the curve changes nothing.
    // Returning false tells the caller that no drag begins.
    if (option)
    {
        // Option inserts a point on the curve under the pointer; no drag follows.
        if (curve && p.x >= 0.0f && p.x <= curve->maxX() && p.y >= 0.0f && p.y <= 1.0f &&
            curve->splitAtX(p.x))
        {
            // The new point is found again by its exact x and then lifted to the pointer's y,
            // which relies on splitAtX placing it at p.x unrounded. Only the first match is moved.
            for (std::int32_t i = 0; i < curve->size(); ++i)
                if (curve->points[i].x == p.x)
                {
                    curve->points[i].y = p.y;
                    break;
                }
            curve->sortAndRenumber();
            curve->markSelectedSegments();
            curve->cleanUp();
        }
        return false;
    }
    // In horizontal mode the anchor sits at y 0 and the drag corner at y 1, so the rectangle
    // covers the full height and x alone decides.
    anchor = {p.x, horizontal ? 0.0f : p.y};
    rect = {anchor.x, anchor.y, 0.0f, 0.0f};
    return true;
}

bool UNO_SelectionRectangle::mouseDrag(UNO_ToolPoint p)
{
    // The rectangle is built anew from the anchor at each step, so the pointer may cross to the
    // other side of it.
    const AM_Rect r = makeRectFromPoints({anchor.x, anchor.y}, {p.x, horizontal ? 1.0f : p.y});
    rect = {r.x, r.y, r.width, r.height};
    // A rectangle without area selects nothing, so a mere click leaves the points alone here.
    if (!(rect.width > 0.0f) || !(rect.height > 0.0f) || !curve) return false;
    for (std::int32_t i = 0; i < curve->size(); ++i)
    {
        const UnoSpline::Point& q = curve->points[i];
        // Points are only added. One that was covered earlier in the drag stays selected when the
        // rectangle shrinks away from it.
        if (q.x >= rect.x && q.x <= rect.x + rect.width && q.y >= rect.y && q.y <= rect.y + rect.height)
            curve->setPointSelected(i, true);
    }
    return true;
}

bool UNO_SelectionRectangle::mouseUp(UNO_ToolPoint)
{
    // An empty size is what makes getSelectionRect report that there is no rectangle.
    rect.width = 0.0f;
    rect.height = 0.0f;
    return true;
}

bool UNO_SelectionRectangle::getSelectionRect(UNO_ToolRect& out) const
{
    if (!(rect.width > 0.0f && rect.height > 0.0f)) return false;
    out = rect;
    return true;
}

// --- point-to-point selector --------------------------------------------------------------

const char* UNO_P2PSelector::getCursorAndHint(std::int32_t hitKind, std::string& cursor) const
{
    if (hitKind != UNO_HitKind::Background) return Abstract_UNO_Edit::getCursorAndHint(hitKind, cursor);
    return answer(
        cursor, "System.PointingHand",
        "Click & drag: Select from point to point. With Shift: Add more points. Click only: Deselect "
        "all.");
}

bool UNO_P2PSelector::mouseDown(UNO_ToolPoint p)
{
    // Only the rectangle is set up here. anchorIndex must hold the index of the point the
    // selection starts from; mouseDrag selects nothing while it is out of range.
    rect = {p.x, p.y, 0.0f, 0.0f};
    return true;
}

bool UNO_P2PSelector::mouseDrag(UNO_ToolPoint p)
{
    rect.width = 0.0f;
    rect.height = 0.0f;
    if (!curve) return true;
    // Horizontal distance counts three times.
    float best = 100.0f;
    std::int32_t nearest = -1;
    for (std::int32_t i = 0; i < curve->size(); ++i)
    {
        // The weight makes the pointer's x matter more than its height: a point 0.1 away in x
        // counts as 0.3 and loses to one 0.2 away in y.
        const float dx = 3.0f * (curve->points[i].x - p.x);
        const float dy = curve->points[i].y - p.y;
        const float d = std::sqrt(dx * dx + dy * dy);
        if (d < best)
        {
            best = d;
            nearest = i;
        }
    }
    if (nearest < 0 || nearest == anchorIndex || anchorIndex < 0 || anchorIndex >= curve->size()) return true;
    // Ordering the two indices lets the drag run either way from the anchor. The range follows the
    // stored order and includes both ends.
    const std::int32_t from = std::min(anchorIndex, nearest);
    const std::int32_t to = std::max(anchorIndex, nearest);
    for (std::int32_t i = from; i <= to; ++i)
        curve->setPointSelected(i, true);
    for (std::int32_t i = from; i <= to; ++i)
    {
        const UnoSpline::Point& q = curve->points[i];
        // The flag is read back instead of assumed, so the box encloses only points that really
        // ended up selected.
        if (!(q.flags & Flag::Selected)) continue;
        const float x0 = std::min(rect.x, q.x), y0 = std::min(rect.y, q.y);
        const float x1 = std::max(rect.x + rect.width, q.x), y1 = std::max(rect.y + rect.height, q.y);
        rect = {x0, y0, x1 - x0, y1 - y0};
    }
    return rect.width > 0.0f;
}

bool UNO_P2PSelector::mouseUp(UNO_ToolPoint)
{
    rect.width = 0.0f;
    rect.height = 0.0f;
    return true;
}

bool UNO_P2PSelector::getSelectionRect(UNO_ToolRect& out) const
{
    if (!(rect.width > 0.0f && rect.height > 0.0f)) return false;
    out = rect;
    return true;
}

// --- loop region --------------------------------------------------------------------------

const char* UNO_Region_Tool::getCursorAndHint(std::int32_t hitKind, std::string& cursor) const
{
    if (hitKind != UNO_HitKind::LoopRegion) return Abstract_UNO_Edit::getCursorAndHint(hitKind, cursor);
    if (moveStart && moveEnd) return answer(cursor, "System.OpenHand", "Click & drag: Move Loop Region.");
    if (moveStart) return answer(cursor, "ZizAvarezAzir.MoveRegionLeft", "Click & drag: Move Loop Start.");
    if (moveEnd) return answer(cursor, "ZizAvarezAzir.MoveRegionRight", "Click & drag: Move Loop End.");
    return Abstract_UNO_Edit::getCursorAndHint(hitKind, cursor);
}

void UNO_Region_Tool::setDragFlags()
{
    // Both bits are cleared before the wanted ones are set, so the flags follow moveStart and
    // moveEnd even if those change between steps. The curve must not be null here.
    curve->curveFlags &= ~(kDraggingStart | kDraggingEnd);
    if (moveStart) curve->curveFlags |= kDraggingStart;
    if (moveEnd) curve->curveFlags |= kDraggingEnd;
}

bool UNO_Region_Tool::mouseDown(UNO_ToolPoint p)
{
    // The marks are pointers into the curve's point array, so those of an earlier drag are dropped
    // and looked up again at each press.
    startMark = endMark = nullptr;
    if (!curve) return false;
    setDragFlags();
    pressPos = p;
    // The range includes last, so starting it at -1 means an empty loop.
    std::int32_t first = 0, last = -1;
    activeRange(*curve, first, last);
    for (std::int32_t i = first; i <= last; ++i)
    {
        if (curve->points[i].flags & Flag::LoopStart) startMark = &curve->points[i];
        if (curve->points[i].flags & Flag::LoopEnd) endMark = &curve->points[i];
    }
    // Rippling makes the points follow the loop ends. Option turns it off, and so does a curve
    // whose two marks are the same point or both absent, since two null pointers compare equal as
    // well.
    ripple = !option && startMark != endMark;
    const bool startOnFirstPoint =
        curve->loopStartX == 0.0f && curve->size() > 0 && (curve->points[0].flags & Flag::LoopStart);
    // With the start on the first point at x 0 there is nothing before it to stretch, so the start
    // is moved on its own.
    if (moveStart && !moveEnd && startOnFirstPoint) ripple = false;
    if (moveStart && moveEnd && ripple && startOnFirstPoint)
    {
        // The start cannot stretch the points before it: there are none. Only the end moves.
        moveStart = false;
        curve->curveFlags &= ~kDraggingStart;
    }
    return true;
}

bool UNO_Region_Tool::mouseDrag(UNO_ToolPoint p)
{
    if (!curve) return false;
    setDragFlags();
    if (moveStart && moveEnd)
        moveRegion(p.x - pressPos.x);
    else if (moveStart && ripple && startMark)
        rippleStart(p.x - curve->loopStartX);
    else if (moveEnd && ripple && endMark)
        rippleEnd(p.x - curve->loopEndX);
    else
    {
        // Without rippling only the loop positions move. x is kept from going below 0, and if it
        // passes the end of the curve the last point is pulled along so the curve still reaches
        // it.
        const float x = std::max(p.x, 0.0f);
        const std::int32_t n = curve->size();
        if (n > 0 && x > curve->maxX()) curve->points[n - 1].x = x;
        if (moveStart)
        {
            curve->setLoopStartX(x);
            // One end pushes the other ahead of it: with a loop from 2 to 5, dragging the start to
            // 6 puts both at 6.
            if (x > curve->loopEndX) curve->setLoopEndX(x);
        }
        else if (moveEnd)
        {
            curve->setLoopEndX(x);
            if (x < curve->loopStartX) curve->setLoopStartX(x);
        }
    }
    return true;
}

bool UNO_Region_Tool::mouseUp(UNO_ToolPoint)
{
    if (curve) curve->curveFlags &= ~(kDraggingStart | kDraggingEnd);
    return false;
}

void UNO_Region_Tool::removeBetween(float a, float b)
{
    // Counting down keeps the indices still to be visited valid while points are removed. Both
    // bounds are exclusive, so points lying exactly on the loop ends survive.
    for (std::int32_t i = curve->size() - 1; i >= 0; --i)
        if (curve->points[i].x > a && curve->points[i].x < b) curve->removePoint(i);
}

void UNO_Region_Tool::moveRegion(float dx)
{
    const float s = curve->loopStartX;
    const float e = curve->loopEndX;
    // Keeps the start at 0 or above and the end within kMaxLoopX: for a loop from 2 to 5, a dx of
    // -3 becomes -2. The loop must not be longer than kMaxLoopX, or the two clamp bounds would be
    // reversed.
    dx = std::clamp(dx, -s, kMaxLoopX - e);
    if (ripple && startMark)
    {
        // The scale below divides by the start position.
        if (!(s > 0.0f)) return;
        // Points before the start mark are stretched to fill the changed space. With the start at
        // 4 and dx 2 the scale is 1.5, so a point at 2 goes to 3. Points from the mark on are
        // selected and moved as a block by moveSelection.
        const float scale = (s + dx) > 0.0f ? (s + dx) / s : 0.0f;
        std::int32_t first = 0, last = -1;
        activeRange(*curve, first, last);
        bool fromMark = false;
        for (std::int32_t i = first; i <= last; ++i)
        {
            UnoSpline::Point& q = curve->points[i];
            if (&q == startMark) fromMark = true;
            if (fromMark)
                q.flags |= Flag::Selected;
            else
            {
                // The points before the mark must leave the selection, or moveSelection would
                // shift them in addition to the scaling.
                q.flags &= static_cast<std::uint16_t>(~kSelectionBits);
                q.x *= scale;
            }
        }
        curve->moveSelection(dx, 0.0f, UnoSpline::MoveMode::Ripple);
        return;
    }
    if (ripple) return; // rippling without loop marks has nothing to follow
    curve->setLoopStartX(s + dx);
    curve->setLoopEndX(e + dx);
    deselectAll();
}

void UNO_Region_Tool::rippleStart(float dx)
{
    const float s = curve->loopStartX;
    const float e = curve->loopEndX;
    if (s + dx < 0.0f) dx = -s;
    const float ns = s + dx;
    // The start has reached or passed the end, so the points between them have no room left and
    // are removed.
    if (e <= ns) removeBetween(s, e);
    // The selection serves below to tell moveSelection what to shift, so the user's own selection
    // is cleared first and the borrowed one at the end.
    deselectAll();
    curve->sortAndRenumber();
    const float f = (ns > 0.0f && s > 0.0f) ? ns / s : 0.0f;
    std::int32_t first = 0, last = -1;
    // The start has passed the end and pushes everything from the end on ahead of it. With a loop
    // from 2 to 5 and a new start of 6, a point at 1 is scaled by 3 to 3, the one at 2 goes to 6,
    // and those from 5 on are shifted by 1.
    if (e < ns)
    {
        for (std::int32_t i = 0; i < curve->size(); ++i)
            if (curve->points[i].x >= e) curve->points[i].flags |= Flag::Selected;
        activeRange(*curve, first, last);
        for (std::int32_t i = first; i <= last; ++i)
        {
            float& x = curve->points[i].x;
            if (x >= s && x < e)
                x = ns;
            else if (x < s)
                x *= f;
        }
        curve->moveSelection(ns - e, 0.0f, UnoSpline::MoveMode::Ripple);
    }
    else
    {
        activeRange(*curve, first, last);
        for (std::int32_t i = first; i <= last; ++i)
        {
            float& x = curve->points[i].x;
            // The end stays fixed and the distances to it shrink or grow in proportion. With a
            // loop from 2 to 6 and a new start of 4, a point at 4 goes to 6 - 2 * 2 / 4 = 5. When
            // both ends coincide no point passes this test, so the division by e - s is never by
            // zero.
            if (x > s && x < e)
                x = e - (e - x) * (e - ns) / (e - s);
            else if (x < s)
                x *= f;
            else if (x == s)
                x = ns;
        }
        curve->setLoopStartX(ns);
    }
    deselectAll();
}

void UNO_Region_Tool::rippleEnd(float dx)
{
    const float s = curve->loopStartX;
    const float e = curve->loopEndX;
    // The end cannot go below 0, so n is never negative.
    if (e + dx < 0.0f) dx = -e;
    const float n = e + dx;
    if (s >= n) removeBetween(s, e);
    deselectAll();
    // Selects everything from the old end on, the part that moveSelection shifts further down.
    // This has to happen before any x changes, as it compares with the old end.
    for (std::int32_t i = 0; i < curve->size(); ++i)
        if (curve->points[i].x >= e) curve->points[i].flags |= Flag::Selected;
    const float m = s > 0.0f ? n / s : 0.0f;
    std::int32_t first = 0, last = -1;
    activeRange(*curve, first, last);
    if (s > n)
    {
        // The end passed the start: the points before it squeeze under the new end, in order.
        for (std::int32_t i = first; i <= last; ++i)
            curve->points[i].flags &= static_cast<std::uint16_t>(~Flag::LoopStart);
        // Carries the largest x so far, so no point can fall behind the one before it. With the
        // start at 4 and the new end at 2, m is 0.5: points at 1 and 4 go to 0.5 and 2, and min
        // keeps rounding from carrying any of them past n.
        float floor = 0.0f;
        for (std::int32_t i = first; i <= last; ++i)
        {
            float& x = curve->points[i].x;
            if (x <= s) x = std::min(x * m, n);
            x = std::max(x, floor);
            floor = x;
        }
    }
    else if (dx < 0.0f)
    {
        // A shorter loop squeezes its inner points towards the start: for a loop from 2 to 6 and a
        // new end of 4, a point at 4 goes to 3. A longer loop leaves them in place and only moves
        // what follows.
        for (std::int32_t i = first; i <= last; ++i)
        {
            float& x = curve->points[i].x;
            if (x > s && x < e) x = s + (x - s) * (n - s) / (e - s);
        }
    }
    // The shift comes last because the steps above still compare with the old positions. Sorting
    // afterwards brings order and ids in line with the new x values.
    curve->moveSelection(dx, 0.0f, UnoSpline::MoveMode::Ripple);
    deselectAll();
    curve->sortAndRenumber();
}
