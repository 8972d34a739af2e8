// The grid tools, the command tool and the order of the editor's curve slots.
#include "UNO_Grid.h"
#include "UNO_ToolClasses.h"
#include "UNO_ToolSupport.h"

#include "AM_View/graphics/AM_Rect.h"

#include <algorithm>
#include <cmath>

using namespace uno_tools;

namespace
{
// The cell of v along one axis: the smallest k >= 0 whose next line lies at or beyond v.
template <typename Line>
std::int32_t cellOf(float v, Line line)
{
    constexpr std::int32_t kMaxCells = 100000; // no grid here has more lines than this
    // A value lying exactly on a line belongs to the cell before it: with lines every 0.25, v =
    // 0.5 gives cell 1. The cap ends the walk when no line ever reaches v, as with an infinite v.
    std::int32_t k = 0;
    while (k < kMaxCells && line(k + 1) < v)
        ++k;
    return k;
}

UNO_ToolRect toToolRect(const AM_Rect& r)
{
    return {r.x, r.y, r.width, r.height};
}
} // namespace

// Spans whole cells around both points, from the near line of the lower cell to the far line of
// the upper one. On a 4 by 4 grid (0.3, 0.3) and (0.6, 0.3) give x 0.25 to 0.75 and y 0.25 to 0.5,
// before clipping to curveBox. Even a single point therefore yields a full cell. The grid must not
// be null; callers test it first.
UNO_ToolRect UNO_Grid_Based_Tool::gridRect(UNO_ToolPoint a, UNO_ToolPoint b) const
{
    auto xLine = [this](std::int32_t k) { return grid->xLinePosition(k); };
    auto yLine = [this](std::int32_t k) { return grid->yLinePosition(k); };
    const float left = grid->xLinePosition(cellOf(std::min(a.x, b.x), xLine));
    const float right = grid->xLinePosition(cellOf(std::max(a.x, b.x), xLine) + 1);
    const float bottom = grid->yLinePosition(cellOf(std::min(a.y, b.y), yLine));
    const float top = grid->yLinePosition(cellOf(std::max(a.y, b.y), yLine) + 1);
    AM_Rect r = makeRectFromPoints({left, bottom}, {right, top});
    intersectRects(r, {curveBox.x, curveBox.y, curveBox.width, curveBox.height});
    // y is clamped first because the height may only use what is left above it.
    r.y = std::clamp(r.y, 0.0f, 1.0f);
    r.height = std::max(0.0f, std::min(r.height, 1.0f - r.y));
    return toToolRect(r);
}

// Records the press and the x extent of the curve's active points, then already runs process once,
// so a click without a drag acts too. curveBox has to be set before gridRect, which clips to it,
// and it keeps the extent at the press for the whole drag. An empty active range leaves a box of
// zero width.
bool UNO_Grid_Based_Tool::mouseDown(UNO_ToolPoint p)
{
    if (!curve) return false;
    pressPos = p;
    std::int32_t first, last;
    activeRange(*curve, first, last);
    curveBox = {0.0f, 0.0f, 0.0f, 1.0f};
    if (last >= first && first < curve->size())
    {
        float x0 = curve->points[first].x, x1 = x0;
        for (std::int32_t i = first; i <= last; ++i)
        {
            x0 = std::min(x0, curve->points[i].x);
            x1 = std::max(x1, curve->points[i].x);
        }
        curveBox = {x0, 0.0f, x1 - x0, 1.0f};
    }
    dragDown = dragLeft = false;
    rect = {p.x, p.y, 30.0f, 30.0f};
    if (grid) rect = gridRect(pressPos, pressPos);
    process(p);
    return true;
}

// The rectangle and both direction flags are measured from the press position, not from the
// previous drag event. A purely horizontal or vertical drag leaves the flag of the other axis
// false.
bool UNO_Grid_Based_Tool::mouseDrag(UNO_ToolPoint p)
{
    dragDown = pressPos.y > p.y;
    dragLeft = pressPos.x > p.x;
    if (grid) rect = gridRect(pressPos, p);
    process(p);
    return true;
}

bool UNO_Grid_Based_Tool::mouseUp(UNO_ToolPoint)
{
    // A rectangle without area makes getSelectionRect return false, so the selection frame
    // disappears on release.
    rect.width = rect.height = 0.0f;
    return true;
}

bool UNO_Grid_Based_Tool::getSelectionRect(UNO_ToolRect& out) const
{
    if (!(rect.width > 0.0f && rect.height > 0.0f)) return false;
    out = rect;
    return true;
}

// --- grid step ----------------------------------------------------------------------------

void UNO_Grid_Step_Tool::process(UNO_ToolPoint p)
{
    if (!grid || !curve) return;
    // The columns run from the press to the pointer, but the row is the pointer's alone, so the
    // step follows the current height. The nearer edge of that row becomes the level, the top one
    // on a tie.
    rect = gridRect({pressPos.x, p.y}, p);
    const float top = rect.y + rect.height, bottom = rect.y;
    const float level = std::fabs(top - p.y) <= std::fabs(bottom - p.y) ? top : bottom;
    const float left = rect.x, right = rect.x + rect.width;
    if (!(right > left)) return;
    UnoSpline::Array& c = *curve;
    c.clearRange(left, right);
    std::int32_t first, last;
    activeRange(c, first, last);
    // Takes the last point lying exactly on the left edge. The exact comparison works only with
    // the same value that went to clearRange. Without such a point, or without one after it,
    // nothing is inserted.
    std::int32_t i = -1;
    for (std::int32_t k = first; k <= last; ++k)
        if (c.points[k].x == left) i = k;
    if (i < 0 || i + 1 >= c.size()) return;
    UnoSpline::Point q;
    q.y = level;
    // Both new points go in at index i, the right one first, so that the left one ends up before
    // it. An edge already at the level gets no second point.
    if (c.points[i + 1].y != level)
    {
        q.x = right;
        c.insertPoint(q, i);
    }
    if (c.points[i].y != level)
    {
        q.x = left;
        c.insertPoint(q, i);
    }
    c.sortAndRenumber();
}

// --- grid move ----------------------------------------------------------------------------

void UNO_Grid_Move_Y_Tool::process(UNO_ToolPoint p)
{
    // Moves the part of the curve under the covered columns up or down and keeps the rest in
    // place. The edges are split, the points between them are moved, and copies of the edge points
    // are put back at their old height, which leaves a vertical step at each edge.
    if (!grid || !curve || curve->size() < 2) return;
    rect.y = 0.0f;
    rect.height = 1.0f;
    const float dy = p.y - pressPos.y;
    // Returning before the splits keeps a press without vertical movement from adding points.
    if (dy == 0.0f) return;
    UnoSpline::Array& c = *curve;
    const float left = rect.x, right = rect.x + rect.width;
    bool leftNew = false, rightNew = false;
    if (left > c.points[0].x)
    {
        c.splitAtX(left);
        leftNew = true;
    }
    if (right < c.points[c.size() - 1].x)
    {
        c.splitAtX(right);
        rightNew = true;
    }
    c.sortAndRenumber();
    std::int32_t first, last;
    activeRange(c, first, last);
    // The moved part runs from the last point on the left edge to the first one on the right edge.
    // Several points on an edge mean a step is already there, and its outer points stay behind, so
    // no copy is needed.
    std::int32_t atLeft = -1, atRight = -1, leftCount = 0, rightCount = 0;
    for (std::int32_t k = first; k <= last; ++k)
    {
        if (c.points[k].x == left)
        {
            atLeft = k;
            ++leftCount;
        }
        if (c.points[k].x == right)
        {
            if (atRight < 0) atRight = k;
            ++rightCount;
        }
    }
    if (atLeft < 0 || atRight < 0) return;
    if (leftCount > 1) leftNew = false;
    if (rightCount > 1) rightNew = false;
    UnoSpline::Point leftCopy = c.points[atLeft], rightCopy = c.points[atRight];
    // The copies must not repeat selection, handle or loop marks that the moved originals still
    // carry.
    for (UnoSpline::Point* q : {&leftCopy, &rightCopy})
        clearFlags(*q, Flag::Selected | Flag::SegmentSelected | Flag::NoInHandle | Flag::NoOutHandle |
                           Flag::LoopStart | Flag::LoopEnd);
    // These ids are later passed to insertPoint as indices, so this relies on the sortAndRenumber
    // above.
    const std::int32_t m = c.points[atLeft].id, o = c.points[atRight].id;
    for (std::int32_t k = first; k <= last; ++k)
        c.setPointSelected(k, c.points[k].id >= m && c.points[k].id <= o);
    c.moveSelection(0.0f, dy, UnoSpline::MoveMode::Unclamped);
    // The right copy goes in first, because inserting at the higher index leaves m - 1 valid for
    // the left one.
    if (rightNew) c.insertPoint(rightCopy, o);
    if (leftNew && m > 0) c.insertPoint(leftCopy, m - 1);
}

// --- place a shape ------------------------------------------------------------------------

void UNO_Place_A_Shape_Tool::process(UNO_ToolPoint)
{
    if (!grid || !curve || !shape || !(rect.width * rect.height > 0.0f)) return;
    // Flips, mirroring and fitting work on a copy, so the shape can be placed again unchanged.
    UnoSpline::Array copy = *shape;
    if (autoFlip)
    {
        // A shape starts high when dragged down and low otherwise: one starting at 0 is turned
        // over by a downward drag and then starts at 1. A start at exactly 0.5 is never flipped.
        // This has to precede the fit, since 1 - y assumes heights within 0 to 1.
        const float y0 = copy.size() > 0 ? copy.points[0].y : 0.0f;
        if ((dragDown && y0 < 0.5f) || (!dragDown && y0 > 0.5f))
        {
            std::int32_t first, last;
            activeRange(copy, first, last);
            for (std::int32_t k = first; k <= last; ++k)
                copy.points[k].y = 1.0f - copy.points[k].y;
        }
        if (dragLeft) copy.mirrorX();
    }
    copy.fitPointsInto({rect.x, rect.y, rect.width, rect.height});
    curve->insertCurvePoints(copy, true);
}

// --- command tool -------------------------------------------------------------------------

bool UNO_Function_Tool::mouseDown(UNO_ToolPoint)
{
    if (!curve) return false;
    UnoSpline::Array& c = *curve;
    // A point that is already selected skips this branch, so the command then runs on the normal
    // selection.
    if (mode == 1 && pointIndex >= 0 && pointIndex < c.size() && !isSelected(c, pointIndex))
    {
        // The point under the pointer alone, selected for the command only.
        c.setPointSelected(pointIndex, true);
        const std::int32_t id = c.points[pointIndex].id;
        c.rangeFirst = c.rangeLast = pointIndex;
        runAction();
        // The command may shift or remove points, so the point is looked up again by id before it
        // is deselected.
        const std::int32_t again = indexOfId(c, id);
        if (again >= 0) c.setPointSelected(again, false);
        c.rangeFirst = 0;
        c.rangeLast = -1;
    }
    else if (mode == 2)
    {
        std::vector<std::int32_t> runs;
        if (c.selectedRuns(runs))
            runAction();
        else
        {
            // runs holds pairs of first and last ids: 3, 5, 9, 9 runs the command on 3 to 5 and
            // then on 9. Ids are used because an earlier run can shift the indices of later ones.
            for (std::size_t k = 0; k + 1 < runs.size(); k += 2)
            {
                // An earlier run's command may have removed this run: it is passed over.
                const std::int32_t a = indexOfId(c, runs[k]), b = indexOfId(c, runs[k + 1]);
                if (a < 0 || b < 0) continue;
                c.rangeFirst = a;
                c.rangeLast = b;
                runAction();
            }
            c.rangeFirst = 0;
            c.rangeLast = -1;
        }
    }
    else
        runAction();
    // This tool renumbers only after the last run, since the lookups above depend on the old ids.
    // The hovered index may be stale by then and is dropped.
    c.sortAndRenumber();
    pointIndex = -1;
    return true;
}

// --- curve order --------------------------------------------------------------------------

std::vector<std::int32_t> sortedCurveSlots(const UNO_CurveSlot* slots, std::int32_t count)
{
    // Only slots with bit 0 set are listed, and null slots give an empty list. Keys 5, 2, 5 yield
    // the order 1, 0, 2.
    std::vector<std::int32_t> order;
    for (std::int32_t i = 0; i < count && slots; ++i)
    {
        if (!(slots[i].flags & 1u)) continue;
        // Insertion: after every slot whose key is not larger, so equal keys keep their order.
        auto at = order.end();
        while (at != order.begin() && slots[*(at - 1)].key > slots[i].key)
            --at;
        order.insert(at, i);
    }
    return order;
}
