/*
 * Shows one curve made of Bezier segments and lets the mouse reshape it. A press runs the hit
 * test, which leaves a dragging mode and a segment index behind, then updates the selection bits
 * and copies the container into a snapshot. The drag calls that follow rely on all of these, so a
 * press has to come first. Points and handles are kept in curve units, and two mapping methods,
 * one the inverse of the other, serve hit testing, dragging and drawing alike. Deletion works from
 * the same selection bits.
 */
#include "AM_View/Controls/curves/AM_SplineWaveEditor.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/objects/AM_PopupEntries.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// Neither port is read or written: any parameter kind binds, a complex one included.
const std::int32_t kSplineKinds[] = {kParamKind_Complex};
const std::int32_t kZoomKinds[] = {kParamKind_Float};
const AM_ViewPortDefinition kPorts[] = {{0, "Spline", 1, kSplineKinds}, {1, "ZoomX", 1, kZoomKinds}};
// The order has to match the Colour enum, whose values are passed to getColour: index 4 is Line
// and index 5 is Dot.
const AM_Name32 kColours[] = {AM_Name32("Background"), AM_Name32("Border"),   AM_Name32("Grid"),
                              AM_Name32("Loop"),       AM_Name32("Line"),     AM_Name32("Dot"),
                              AM_Name32("LineSelect"), AM_Name32("DotSelect")};
const AM_Name32 kGraphics[] = {AM_Name32("GSwitchBackground")};
// In pixels, from the centre of a point. A point has to be nearer than this, while a handle is
// also taken at exactly 10.
constexpr float kHitDistance = 10.0f;

// The segment the editor starts from: a bump from (0, 0) to (1, 0) with both handles at (0, 1).
SplineContainer::Segment initialSegment()
{
    SplineContainer::Segment s;
    s.x1 = 1.0f;
    s.c1y = s.c2y = 1.0f;
    s.flags = 2;
    return s;
}

float distance(const vec2& a, const vec2& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}
} // namespace

AM_SplineWaveEditor::AM_SplineWaveEditor(AM_ViewMan* vm, const AM_Rect& r) : AM_ControlClass(vm, r)
{
    setDefaultName(getObjectId());
    // The counts 2, 8 and 1 are given by hand and have to follow the tables above; a larger count
    // would read past their ends.
    declareResources(0, 2, kPorts, 0, nullptr, 8, kColours, 1, kGraphics, false);
    // A background found among the defaults counts this editor among its users.
    if (AM_Graphic* back = getGraphic(0)) back->addUser(reinterpret_cast<std::intptr_t>(this));
    logSolverSelfTest();
    // The starting shape comes from one insertCurve call and three insertSegments calls, each
    // handed the same bump.
    const SplineContainer::Segment bump = initialSegment();
    container.insertCurve(bump);
    for (std::int32_t i = 0; i < 3; ++i)
        container.insertSegments(bump);
}

AM_SplineWaveEditor::~AM_SplineWaveEditor() = default;

// Logs how closely solveT finds a wanted x on the bump and how many steps it takes. The first loop
// passes -1, a value outside the 0 to 1 range of t, as the start; the second starts each search
// from the answer before it.
void AM_SplineWaveEditor::logSolverSelfTest() const
{
    const SplineContainer::Segment s = initialSegment();
    const BezierSegment b = s.bezier();
    for (float x : {0.0f, 0.1f, 0.5f, 0.7f, 0.999f})
    {
        const float t = s.solveT(x, -1.0f);
        AM_STD::logPrintf("testT %f in %d", static_cast<double>(b.pointAtFloat(t).x), s.lastSteps());
    }
    float t = 0.0f;
    for (std::int32_t i = 0; i < 100; ++i)
    {
        // Dividing by 99 lets 100 steps reach both ends: i = 0 gives 0 and i = 99 gives 1.
        const float x = static_cast<float>(i) / 99.0f;
        const float from = t;
        t = s.solveT(x, from);
        AM_STD::logPrintf("X %f -> %f in %d, from %f", static_cast<double>(x),
                          static_cast<double>(b.pointAtFloat(t).x), s.lastSteps(), static_cast<double>(from));
    }
}

// At the default size of 256 by 64 this leaves 236 by 24: the height loses 10 above, 10 below and
// the bottom margin of 20.
AM_Rect AM_SplineWaveEditor::rectWithPoints() const
{
    return {bounds.x + 10.0f, bounds.y + 10.0f, bounds.width - 20.0f, bounds.height - 20.0f - bottomMargin};
}

// Maps curve units to pixels. Dividing x by the curve's length gives a fraction, which is then
// placed in the visible window: with a view from 0.25 to 0.75, the fraction 0.5 gives 1 / 0.5 *
// 0.25, the middle of the rectangle. The y axis is turned over, so y = 1 is the top edge. A curve
// of length 0 puts every x at fraction 0.
vec2 AM_SplineWaveEditor::curveToScreen(float x, float y) const
{
    const float length = container.getCurveLength(static_cast<std::uint32_t>(currentCurve));
    const AM_Rect r = rectWithPoints();
    const float across = length != 0.0f ? x / length : 0.0f;
    return {r.x + r.width / (viewEnd - viewStart) * (across - viewStart), r.y + r.height * (1.0f - y)};
}

// The inverse of curveToScreen. With the whole curve in view, the middle of the rectangle on a
// curve of length 4 gives x = 2. Nothing is clamped: a pointer above the rectangle gives y over 1,
// so the drag code sets its own limits.
BezierSegment::Point AM_SplineWaveEditor::screenToCurve(const vec2& point, float scale) const
{
    if (scale == 0.0f) scale = container.getCurveLength(static_cast<std::uint32_t>(currentCurve));
    const AM_Rect r = rectWithPoints();
    const float across = r.width != 0.0f ? (point.x - r.x) / r.width : 0.0f;
    const float down = r.height != 0.0f ? (point.y - r.y) / r.height : 0.0f;
    return {(across * (viewEnd - viewStart) + viewStart) * scale, 1.0f - down};
}

// Keeps the nearest candidate while it walks all segments of the curve. The segment index goes to
// hitSegment as an index into the whole container, not counted from the curve's start. On a miss
// hitSegment may hold an old value, so it counts only together with a mode other than kNone.
std::int32_t AM_SplineWaveEditor::hitTest(const vec2& p)
{
    const AM_Rect r = rectWithPoints();
    // Five pixels of slack let a point that sits on the edge be caught from slightly outside.
    if (p.x < r.x - 5.0f || p.x > r.x + r.width + 5.0f || p.y < r.y - 5.0f || p.y > r.y + r.height + 5.0f)
        return kNone;
    AM_STD::logPrintf("rectWithPoints.pointInside(inPoint)");
    const auto curve = static_cast<std::uint32_t>(currentCurve);
    const std::int32_t first = container.getCurve(curve);
    if (first < 0) return kNone;
    const std::int32_t count = container.getNumSegments(curve);
    float best = kHitDistance;
    std::int32_t mode = kNone;
    for (std::int32_t h = 0; h < count; ++h)
    {
        const SplineContainer::Segment& s = container.segment(first + h);
        // With orEqual a handle wins a tie. A handle lying exactly on its point is therefore hit
        // instead of the point and can be pulled away from it; of two handles in one spot the
        // second wins. Points need a strictly smaller distance, so the one probed first stays.
        auto probe = [&](const vec2& at, std::int32_t m, bool orEqual)
        {
            const float d = distance(p, at);
            if (d < best || (orEqual && d <= best))
            {
                best = d;
                mode = m;
                hitSegment = first + h;
            }
        };
        probe(curveToScreen(s.x0, s.y0), kFirstPoint, false);
        probe(curveToScreen(s.x1, s.y1), kEndPoint, false);
        if (s.kind() == 2)
        {
            probe(curveToScreen(s.c1x, s.c1y), kFirstHandle, true);
            probe(curveToScreen(s.c2x, s.c2y), kSecondHandle, true);
        }
    }
    // A start point after the first is the end point of the segment before it.
    if (mode == kFirstPoint && hitSegment > first)
    {
        --hitSegment;
        mode = kEndPoint;
    }
    AM_STD::logPrintf("nextDraggingMode %d", mode);
    return mode;
}

void AM_SplineWaveEditor::clearSelection()
{
    // Goes over the whole container, not just the curve on show.
    for (SplineContainer::Segment& s : container.segments)
        s.selection = 0;
}

bool AM_SplineWaveEditor::anySelected() const
{
    const auto curve = static_cast<std::uint32_t>(currentCurve);
    const std::int32_t first = container.getCurve(curve);
    if (first < 0) return false;
    const std::int32_t count = container.getNumSegments(curve);
    for (std::int32_t h = 0; h < count; ++h)
        if (container.segment(first + h).selection) return true;
    return false;
}

// A press on a selected point without Shift leaves the selection alone, so a group can be dragged
// by one of its members. On an unselected point it makes that point the whole selection. A miss
// also returns true, but with mode kNone, so a following drag moves nothing.
bool AM_SplineWaveEditor::playMouseDown(const vec2& point, std::uint32_t flags)
{
    // Leaves before the hit test, so a secondary press keeps the selection that the menu entry is
    // going to delete.
    if (flags & kContextFlag) return showContextMenu(point, flags);
    draggingMode = hitTest(point);
    if (draggingMode == kNone) return true;
    const bool extend = (flags & kExtendFlag) != 0;
    SplineContainer::Segment& hit = container.segment(hitSegment);
    if (draggingMode == kFirstPoint)
    {
        if (hit.selection & SplineContainer::kStartSelected)
        {
            if (extend) hit.selection &= static_cast<std::uint8_t>(~SplineContainer::kStartSelected);
        }
        else
        {
            if (!extend) clearSelection();
            hit.selection |= SplineContainer::kStartSelected;
        }
    }
    else if (draggingMode == kEndPoint)
    {
        // The point is stored twice: the end of this segment and the start of the next.
        SplineContainer::Segment* next = !hit.isEndOfCurve() && hitSegment < SplineContainer::kCapacity - 1
                                             ? &container.segment(hitSegment + 1)
                                             : nullptr;
        // Both copies of the bit change together. drawPoints reads the start bit for each dot
        // except the curve's last, while deleteSelectedPoints reads the end bit for each point
        // except the first; with one copy missed, the two would disagree.
        if (hit.selection & SplineContainer::kEndSelected)
        {
            if (extend)
            {
                hit.selection &= static_cast<std::uint8_t>(~SplineContainer::kEndSelected);
                if (next) next->selection &= static_cast<std::uint8_t>(~SplineContainer::kStartSelected);
            }
        }
        else
        {
            if (!extend) clearSelection();
            hit.selection |= SplineContainer::kEndSelected;
            if (next) next->selection |= SplineContainer::kStartSelected;
        }
    }
    else if (!extend)
        clearSelection();
    const auto curve = static_cast<std::uint32_t>(currentCurve);
    const std::int32_t first = container.getCurve(curve);
    const std::int32_t count = first < 0 ? 0 : container.getNumSegments(curve);
    for (std::int32_t h = 0; h < count; ++h)
    {
        const std::uint8_t selection = container.segment(first + h).selection;
        if (selection & SplineContainer::kStartSelected) AM_STD::logPrintf("Seg %d - start", h);
        if (selection & SplineContainer::kEndSelected) AM_STD::logPrintf("Seg %d - end", h);
    }
    // Stored in curve units with the same scale that playMouseDrag uses, so the two can be
    // subtracted directly.
    dragStartPoint = screenToCurve(point, 0.0f);
    // Taken after the selection has changed: the drag copies the snapshot back, and an earlier
    // copy would bring the old selection back with it.
    snapshot.copyFrom(container);
    invalidate();
    return true;
}

AM_DragResult AM_SplineWaveEditor::playMouseDrag(const vec2& point)
{
    const auto curve = static_cast<std::uint32_t>(currentCurve);
    const BezierSegment::Point q = screenToCurve(point, 0.0f);
    if (draggingMode == kFirstPoint)
    {
        // hitTest leaves kFirstPoint standing only for the curve's very first point, hence the use
        // of first instead of hitSegment. That point stays at x = 0 and moves up and down between
        // 0 and 1. Just this one segment is written, so other selected points stay where they are.
        const std::int32_t first = snapshot.getCurve(curve);
        if (first >= 0)
        {
            SplineContainer::Segment work = snapshot.segment(first);
            if (work.x0 != 0.0f) AM_STD::logPrintf("dragStartPoint work.x != 0.f");
            AM_STD::logPrintf("inCurve.y %f", static_cast<double>(q.y));
            work.moveStartTo({0.0f, std::clamp(q.y, 0.0f, 1.0f)});
            container.segment(first) = work;
        }
    }
    else if (draggingMode == kEndPoint)
    {
        // Every step applies the whole movement since the press to the state at the press.
        container.copyFrom(snapshot);
        // Press at x = 1, move to 1.25, then back to 1.1: the last step moves the restored points
        // by 0.1, not by a sum of the steps.
        const float dx = q.x - dragStartPoint.x, dy = q.y - dragStartPoint.y;
        if (std::hypot(dx, dy) != 0.0f) container.moveSelectedPoints(curve, dx, dy);
    }
    else if (draggingMode == kFirstHandle || draggingMode == kSecondHandle)
    {
        // Handles are set to the pointer's position and not moved by a difference, so they need no
        // snapshot and are written into the live segment.
        SplineContainer::Segment& s = container.segment(hitSegment);
        const float y = std::clamp(q.y, 0.0f, 1.0f);
        // Keeping the handle between the segment's ends stops x from turning back along the curve,
        // so each pixel column has a single height. Unlike std::clamp, this order of min and max
        // is also defined when x1 lies below x0; the result is then x1.
        const float x = std::min(std::max(q.x, s.x0), s.x1);
        if (draggingMode == kFirstHandle)
        {
            s.c1x = x;
            s.c1y = y;
        }
        else
        {
            s.c2x = x;
            s.c2y = y;
        }
    }
    invalidate();
    return AM_DragResult::KeepPointer;
}

bool AM_SplineWaveEditor::buildEditMenu(const vec2& point, bool topLevel)
{
    return AM_PopupEntries::buildNamedBaseEditMenu(*this, point, topLevel);
}

void AM_SplineWaveEditor::fillContextMenu(AM_Menu::Menu& menu)
{
    // With nothing selected the menu stays empty. The action holds this, so the editor has to
    // outlive the menu.
    if (anySelected()) menu.addAction("delete selected", [this] { deleteSelectedPoints(); });
}

bool AM_SplineWaveEditor::showContextMenu(const vec2& point, std::uint32_t flags)
{
    if (!viewMan) return false;
    AM_Menu::Menu menu(viewMan);
    fillContextMenu(menu);
    viewMan->showMenuAt(point, flags, menu);
    return true;
}

// Points are numbered one higher than segments: point 0 is the start of the first segment and
// point j the end of segment j - 1. After a removal the scan resumes at the same number, because
// the following points move down by one. With points 1 and 2 selected, removing 1 turns the old 2
// into 1, which the next pass finds.
void AM_SplineWaveEditor::deleteSelectedPoints()
{
    const auto curve = static_cast<std::uint32_t>(currentCurve);
    const std::int32_t first = container.getCurve(curve);
    if (first < 0) return;
    // One pass for each point is the most that can be needed, so the loop ends even if removals
    // are refused.
    const std::int32_t passes = container.getNumSegments(curve) + 1;
    std::int32_t start = 0;
    for (std::int32_t pass = 0; pass < passes; ++pass)
    {
        // Read again in each pass, since a removal shortens the curve.
        const std::int32_t last = container.getNumSegments(curve);
        std::int32_t found = -1;
        for (std::int32_t j = start; j <= last && found < 0; ++j)
        {
            const bool selected =
                j == 0 ? (container.segment(first).selection & SplineContainer::kStartSelected) != 0
                       : (container.segment(first + j - 1).selection & SplineContainer::kEndSelected) != 0;
            if (selected) found = j;
        }
        if (found < 0) break;
        // A refused removal (the first or last point) keeps the point: the scan goes on after it.
        start = container.removePoint(curve, found) ? found : found + 1;
    }
    invalidate();
}

// Paints from back to front. The background colour goes over the background graphic, so an opaque
// colour hides it. A missing background or border colour skips that step, while lines fall back to
// black and dots to green.
void AM_SplineWaveEditor::draw(AM_Context& context)
{
    const AM_Rect& rect = bounds;
    if (AM_Graphic* back = getGraphic(0)) back->paint(context, rect, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    if (AM_Colour* c = getColour(kColBackground))
    {
        context.setColour(c);
        context.fillRect(rect);
    }
    if (AM_Colour* c = getColour(kColBorder))
    {
        context.setColour(c);
        // The half pixel puts the middle of the one-pixel stroke on pixel centres, which keeps it
        // from being spread over two rows.
        context.strokeRect({rect.x + 0.5f, rect.y + 0.5f, rect.width - 1.0f, rect.height - 1.0f}, 1.0f);
    }
    if (AM_Colour* c = getColour(kColLine))
        context.setColour(c);
    else
        context.setColourRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
    drawCurveLines(context);
    // Needed before drawPoints although that method picks colours itself: the first segment's
    // handles are drawn before any dot has set one.
    if (AM_Colour* c = getColour(kColDot))
        context.setColour(c);
    else
        context.setColourRGBAf(0.0f, 1.0f, 0.0f, 1.0f);
    drawPoints(context);
}

// Draws each segment as a path of its own with one sample for each pixel column: solveT looks for
// the t that belongs to the column, and the point at that t gives the height. Segments wholly left
// or right of the visible range are skipped.
void AM_SplineWaveEditor::drawCurveLines(AM_Context& context)
{
    const auto curve = static_cast<std::uint32_t>(currentCurve);
    const std::int32_t first = container.getCurve(curve);
    if (first < 0) return;
    const std::int32_t count = container.getNumSegments(curve);
    const float a = bounds.x + 10.0f, right = a + bounds.width - 20.0f;
    std::vector<vec2> buffer;
    buffer.reserve(kBufferPoints);
    // A full buffer is drawn as one piece; the next piece starts at its last point.
    auto add = [&](const vec2& p)
    {
        if (static_cast<std::int32_t>(buffer.size()) == kBufferPoints)
        {
            const vec2 last = buffer.back();
            context.strokePath(buffer, lineWidth, false);
            buffer.clear();
            buffer.push_back(last);
        }
        buffer.push_back(p);
    };
    for (std::int32_t h = 0; h < count; ++h)
    {
        const SplineContainer::Segment& s = container.segment(first + h);
        const vec2 p0 = curveToScreen(s.x0, s.y0), c1 = curveToScreen(s.c1x, s.c1y);
        const vec2 c2 = curveToScreen(s.c2x, s.c2y), p1 = curveToScreen(s.x1, s.y1);
        if (p1.x < a || p0.x > right) continue;
        // Whole columns between the ends: from 100.2 to 103.9 n is 3, and the columns 101.2 and
        // 102.2 are sampled between the end points. Below 2 there is no inner column, and a
        // straight line does.
        const auto n = static_cast<std::int32_t>(p1.x - p0.x);
        if (n < 2)
        {
            std::vector<vec2> line{p0, p1};
            context.strokePath(line, lineWidth, false);
            continue;
        }
        // The control points are moved to pixels before solving, so the solver takes a pixel
        // column and returns a pixel position. Scaling and shifting the control points of a Bezier
        // curve gives the same curve scaled and shifted.
        SplineContainer::Segment screen = s;
        screen.x0 = p0.x;
        screen.y0 = p0.y;
        screen.c1x = c1.x;
        screen.c1y = c1.y;
        screen.c2x = c2.x;
        screen.c2y = c2.y;
        screen.x1 = p1.x;
        screen.y1 = p1.y;
        const BezierSegment bezier = screen.bezier();
        buffer.clear();
        if (p0.x >= a) add(p0);
        for (std::int32_t m = 1; m < n; ++m)
        {
            const float column = p0.x + static_cast<float>(m);
            if (column < a) continue;
            // Columns only grow from here on, so the rest is out of view too.
            if (column > right) break;
            const BezierSegment::Point at = bezier.pointAtFloat(screen.solveT(column, -1.0f));
            add({at.x, at.y});
        }
        if (p1.x <= right) add(p1);
        if (buffer.size() >= 2) context.strokePath(buffer, lineWidth, false);
    }
}

void AM_SplineWaveEditor::drawPoints(AM_Context& context)
{
    const auto curve = static_cast<std::uint32_t>(currentCurve);
    const std::int32_t first = container.getCurve(curve);
    if (first < 0) return;
    const std::int32_t count = container.getNumSegments(curve);
    // Colours are looked up in three steps: the skin's own slot, then a named colour of the view
    // manager, then the fixed values in useColour.
    AM_Colour* dot = getColour(kColDot);
    if (!dot && viewMan) dot = viewMan->findColour("green");
    AM_Colour* selectedDot = getColour(kColDotSelect);
    if (!selectedDot && viewMan) selectedDot = viewMan->findColour("orange");
    auto useColour = [&](bool selected)
    {
        if (AM_Colour* c = selected ? selectedDot : dot)
            context.setColour(c);
        else if (selected)
            context.setColourRGBAf(1.0f, 0.5f, 0.0f, 1.0f);
        else
            context.setColourRGBAf(0.0f, 1.0f, 0.0f, 1.0f);
    };
    const float a = bounds.x + 10.0f, right = a + bounds.width - 20.0f;
    for (std::int32_t h = 0; h < count; ++h)
    {
        const SplineContainer::Segment& s = container.segment(first + h);
        const vec2 p0 = curveToScreen(s.x0, s.y0), p1 = curveToScreen(s.x1, s.y1);
        if (p1.x < a || p0.x > right) continue;
        if (s.kind() == 2)
        {
            // The handle lines take the colour of the dot drawn before them.
            const vec2 c1 = curveToScreen(s.c1x, s.c1y), c2 = curveToScreen(s.c2x, s.c2y);
            context.drawLine(p0, c1, lineWidth * 0.5f);
            context.drawLine(c2, p1, lineWidth * 0.5f);
            context.strokeCircle(c1, dotRadius, 1.0f);
            context.strokeCircle(c2, dotRadius, 1.0f);
        }
        useColour((s.selection & SplineContainer::kStartSelected) != 0);
        context.fillCircle(p0, dotRadius);
        // Neighbours share a point, so each segment draws just its start dot, and the last one
        // adds the curve's end.
        if (s.isEndOfCurve())
        {
            useColour((s.selection & SplineContainer::kEndSelected) != 0);
            context.fillCircle(p1, dotRadius);
        }
    }
}
