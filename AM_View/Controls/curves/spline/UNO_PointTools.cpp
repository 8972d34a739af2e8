// The tools that move, clone, add, split and paint points and turn their handles.
#include "UNO_ToolClasses.h"
#include "UNO_ToolSupport.h"

#include "DovuvUzuzuzuFrame/PolylineMath.h"
#include "ObjectLibrary/AM_STD_Log.h"

#include <algorithm>
#include <cmath>

using namespace uno_tools;

namespace
{
// Degrees per radian: multiplying turns radians into degrees, dividing turns degrees back into the
// radians std::sin and std::cos take.
constexpr double kDegrees = 57.29577951308232;

UNO_ToolPoint positionOf(const UnoSpline::Point& p)
{
    return {p.x, p.y};
}

// Angle of a handle vector in degrees from straight down (0) through right (90) to up (180).
double angleOf(float vx, float vy)
{
    // The swapped arguments and the negated y turn the zero direction to straight down: (0, -1)
    // gives 0, (1, 0) gives 90 and (0, 1) gives 180. A vector that points left gives a negative
    // angle, which the rotation code clamps back to 0.
    return std::atan2(static_cast<double>(vx), -static_cast<double>(vy)) * kDegrees;
}

// A point's absolute handles as vectors: the out-handle from the point, the in-handle
// towards it.
void outVector(const UnoSpline::Point& p, float& vx, float& vy)
{
    vx = p.outX - p.x;
    vy = p.outY - p.y;
}
void inVector(const UnoSpline::Point& p, float& vx, float& vy)
{
    vx = p.x - p.inX;
    vy = p.y - p.inY;
}
// Inverse of angleOf for the out-handle: degrees and length in, absolute handle out. At 90 degrees
// the handle lies length to the right of the point at the same height.
void setOutAngle(UnoSpline::Point& p, double degrees, float length)
{
    const double a = degrees / kDegrees;
    p.outX = p.x + length * static_cast<float>(std::sin(a));
    p.outY = p.y - length * static_cast<float>(std::cos(a));
}
// Mirror of setOutAngle: the in-handle goes to the opposite side of the point, so giving both
// functions the same angle puts the two handles on one straight line through the point.
void setInAngle(UnoSpline::Point& p, double degrees, float length)
{
    const double a = degrees / kDegrees;
    p.inX = p.x - length * static_cast<float>(std::sin(a));
    p.inY = p.y + length * static_cast<float>(std::cos(a));
}

// Pulls handles that reach past the neighbouring point back onto its vertical line
// (absolute handles).
void clipHandles(UnoSpline::Array& c)
{
    // Expects the points in x order and the handles in absolute form, so callers run it between
    // handlesToAbsolute and handlesToRelative.
    for (std::int32_t i = 1; i < c.size(); ++i)
    {
        UnoSpline::Point& a = c.points[i - 1];
        UnoSpline::Point& b = c.points[i];
        if (a.outX > b.x)
        {
            // t is the share of the handle that fits before the neighbour. With a.x = 0, a.outX =
            // 2 and b.x = 1 it is 0.5, so the height offset is halved too and the handle keeps its
            // direction. The range test turns down points that are out of x order.
            const float t = (b.x - a.x) / (a.outX - a.x);
            if (t >= 0.0f && t <= 1.0f)
            {
                a.outY = a.y + t * (a.outY - a.y);
                a.outX = b.x;
            }
        }
        if (b.inX < a.x)
        {
            // The same cut seen from b: both differences are negative here, so t again comes out
            // between 0 and 1 when a lies to the left of b.
            const float t = (a.x - b.x) / (b.inX - b.x);
            if (t >= 0.0f && t <= 1.0f)
            {
                b.inY = b.y + t * (b.inY - b.y);
                b.inX = a.x;
            }
        }
    }
}
} // namespace

// --- point tool ---------------------------------------------------------------------------

void UNO_Point_Tool::setSqueezeTrimStop(std::int32_t value)
{
    // Maps the caller's number to a move mode: 0 gives 2, 1 gives 1, 2 gives 0 and 3 stays 3. A
    // value outside 0 to 3 leaves the present mode as it was.
    static const std::int32_t modes[4] = {2, 1, 0, 3};
    if (value >= 0 && value < 4) moveMode = modes[value];
}

bool UNO_Point_Tool::mouseDown(UNO_ToolPoint p)
{
    cloneRun = false;
    if (!curve) return false;
    // With a valid pointIndex the drag is measured from the point itself and not from the mouse,
    // so a press slightly beside the point doesn't add that offset to the move.
    start = (pointIndex < 0 || pointIndex >= curve->size()) ? p : positionOf(curve->points[pointIndex]);
    if (option)
    {
        const std::int32_t n = curve->markSelectedSegments();
        // Cloning needs some segments selected, but not all of them.
        if (n > 0 && n < curve->size() - 1)
        {
            std::int32_t runs = 0, first = -1, last = -1;
            for (std::int32_t i = 0; i < curve->size(); ++i)
            {
                if (!isSelected(*curve, i)) continue;
                // A run starts where the point before is not selected. Points 2, 3 and 4 give one
                // run with first 2 and last 4; points 1, 2 and 5 give two runs, and then nothing
                // is cloned. At i = 0 this asks about index -1, so isSelected has to accept that.
                if (!isSelected(*curve, i - 1))
                {
                    ++runs;
                    first = i;
                }
                last = i;
            }
            AM_STD::logPrintf("singeSelectionRegion: %d", runs);
            if (runs == 1)
            {
                cloneFirst = first;
                cloneLast = last;
                cloneRun = true;
            }
        }
    }
    return true;
}

bool UNO_Point_Tool::mouseDrag(UNO_ToolPoint p)
{
    if (!curve) return false;
    // start is not updated while dragging, so dx and dy are the whole offset since the press and
    // not the step since the previous call.
    const float dx = p.x - start.x, dy = p.y - start.y;
    if (std::sqrt(dx * dx + dy * dy) == 0.0f) return false;
    // The clone branch shifts copies of the run in x and leaves dy unused, so clones keep their
    // heights. It returns before moveSelection, so the source points stay in place.
    if (cloneRun)
    {
        UnoSpline::Array copy;
        copyPoints(*curve, cloneFirst, cloneLast, copy);
        for (std::int32_t i = 0; i < copy.size(); ++i)
            copy.points[i].x += dx;
        // The originals lose their selection before the copies go in, so that the selection passes
        // to the clones.
        uno_tools::deselectAll(*curve);
        selectAll(copy);
        curve->insertCurvePoints(copy, true);
        curve->sortAndRenumber();
        return true;
    }
    curve->moveSelection(dx, dy, static_cast<UnoSpline::MoveMode>(std::clamp(moveMode, 0, 3)));
    // Unselected points a moved selected run now encloses go.
    bool inside = false;
    // Old marks are cleared first, otherwise a mark from elsewhere would make the removal loop
    // below delete a point this move never enclosed.
    for (std::int32_t i = 0; i < curve->size(); ++i)
        clearFlags(curve->points[i], Flag::MarkedForRemoval);
    // inside turns on at a point that starts a selected segment and off at a selected point that
    // starts none, which is the end of the run. An unselected point met in between is marked. The
    // loop stops one short, so the last point is not marked here.
    for (std::int32_t i = 0; i + 1 < curve->size(); ++i)
    {
        UnoSpline::Point& q = curve->points[i];
        const bool selected = (q.flags & Flag::Selected) != 0;
        if (inside && !selected) q.flags |= Flag::MarkedForRemoval;
        if (q.flags & Flag::SegmentSelected)
            inside = true;
        else if (selected)
            inside = false;
    }
    // Runs backwards because a removal shifts the later points down; the indices still to be
    // visited stay valid.
    for (std::int32_t i = curve->size() - 1; i >= 0; --i)
        if (curve->points[i].flags & Flag::MarkedForRemoval) curve->removePoint(i);
    // Removals leave gaps in the numbering, so the ids are written again to match the array
    // positions.
    for (std::int32_t i = 0; i < curve->size(); ++i)
        curve->points[i].id = static_cast<std::uint16_t>(i);
    return true;
}

bool UNO_Point_Tool::mouseUp(UNO_ToolPoint)
{
    // Forgets the grabbed point. Unless a new index is set, the next press measures its drag from
    // the mouse position.
    pointIndex = -1;
    return false;
}

// --- handle tool --------------------------------------------------------------------------

bool UNO_PointHandle_Tool::mouseDrag(UNO_ToolPoint p)
{
    if (!curve || pointIndex < 0 || pointIndex >= curve->size()) return false;
    UnoSpline::Point& pt = curve->points[pointIndex];
    // Kind 3 edits the out-handle towards the right neighbour; any other value edits the in-handle
    // from the left neighbour. A neighbour search that returns the point's own index means there
    // is no segment on that side, and the drag is refused.
    if (handleKind == 3)
    {
        const std::int32_t n = curve->rightNeighbourByX(pointIndex);
        if (n == pointIndex) return false;
        const UnoSpline::Point& next = curve->points[n];
        BezierSegment s(pt, next);
        // The mouse position goes in as an absolute control point. normalizeSegment then turns it
        // into a fraction of the segment's box, which is the form the points store, so the handle
        // must be read back after that call.
        s.p1 = {p.x, p.y};
        normalizeSegment(s, true);
        pt.outX = s.p1.x;
        pt.outY = s.p1.y;
    }
    else
    {
        const std::int32_t q = curve->leftNeighbourByX(pointIndex);
        if (q == pointIndex) return false;
        BezierSegment s(curve->points[q], pt);
        s.p2 = {p.x, p.y};
        normalizeSegment(s, true);
        pt.inX = s.p2.x;
        pt.inY = s.p2.y;
    }
    return true;
}

// --- handle rotation ----------------------------------------------------------------------

bool UNO_HandleRotate_Tool::dragDelta(float, float dy)
{
    if (!curve) return false;
    // The change is worked out on a copy and assigned at the end, so the curve itself never holds
    // absolute handles in between.
    UnoSpline::Array copy = *curve;
    if (option)
    {
        // No vertical movement gives the middle strength 0.5; half a unit up reaches 1 and half a
        // unit down reaches 0.
        const float t = std::clamp(dy + 0.5f, 0.0f, 1.0f);
        for (std::int32_t i = 0; i < copy.size(); ++i)
            if (isSelected(copy, i)) copy.smoothHandles(i, t);
    }
    else
    {
        // Angles and lengths have a meaning across neighbouring segments in absolute units alone,
        // since relative handles are scaled by the box of their own segment.
        copy.handlesToAbsolute();
        std::int32_t first, last;
        activeRange(copy, first, last);
        for (std::int32_t i = first; i <= last; ++i)
        {
            if (!isSelected(copy, i)) continue;
            UnoSpline::Point& q = copy.points[i];
            float vx, vy;
            // The last point has no segment to its right and the first none to its left, so the
            // handle on that side is left alone.
            if (i + 1 < copy.size())
            {
                outVector(q, vx, vy);
                const float len = std::sqrt(vx * vx + vy * vy);
                // One unit of dy turns the handle by 30 degrees: from 80, a dy of 0.5 gives 95.
                // The clamp to 0 to 180 keeps it from pointing backwards in x. A handle without
                // length has no direction and is skipped.
                if (len > 0.0f) setOutAngle(q, std::clamp(angleOf(vx, vy) + 30.0 * dy, 0.0, 180.0), len);
            }
            if (i > 0)
            {
                inVector(q, vx, vy);
                const float len = std::sqrt(vx * vx + vy * vy);
                if (len > 0.0f) setInAngle(q, std::clamp(angleOf(vx, vy) + 30.0 * dy, 0.0, 180.0), len);
            }
        }
        // Turning at a fixed length can push a handle past the neighbouring point, so it is cut
        // back before the handles become relative again.
        clipHandles(copy);
        copy.handlesToRelative();
    }
    *curve = copy;
    return true;
}

bool UNO_HandleRotate_Tool::click()
{
    if (option || !curve) return false;
    UnoSpline::Array copy = *curve;
    copy.handlesToAbsolute();
    // End points are left out because the smoothing needs a neighbour and a handle on both sides.
    for (std::int32_t i = 1; i + 1 < copy.size(); ++i)
    {
        if (!isSelected(copy, i)) continue;
        UnoSpline::Point& q = copy.points[i];
        float ox, oy, ix, iy;
        outVector(q, ox, oy);
        inVector(q, ix, iy);
        const float lo = std::sqrt(ox * ox + oy * oy), li = std::sqrt(ix * ix + iy * iy);
        if (!(lo > 0.0f && li > 0.0f)) continue;
        const float yp = copy.points[i - 1].y, yn = copy.points[i + 1].y;
        // Both handles get the mean of their angles: 60 and 100 become 80 for both, which removes
        // the kink while each keeps its own length. At a peak, a valley or a point level with a
        // neighbour the angle is 90, so the tangent is horizontal and the curve doesn't overshoot
        // there.
        double angle = (angleOf(ox, oy) + angleOf(ix, iy)) * 0.5;
        if ((q.y < yp && q.y < yn) || (q.y > yp && q.y > yn) || q.y == yp || q.y == yn) angle = 90.0;
        setOutAngle(q, angle, lo);
        setInAngle(q, angle, li);
    }
    clipHandles(copy);
    copy.handlesToRelative();
    *curve = copy;
    return true;
}

// --- morph vector -------------------------------------------------------------------------

void UNO_MorphVector_Tool::setHandle(std::int32_t i, std::int32_t)
{
    // The index is stored even when it is out of range; the other handlers check it again before
    // they touch the curve.
    pointIndex = i;
    if (curve && i >= 0 && i < curve->size()) curve->points[i].flags |= Flag::HasMorphVector;
}

bool UNO_MorphVector_Tool::mouseDown(UNO_ToolPoint p)
{
    if (!curve || pointIndex < 0 || pointIndex >= curve->size()) return false;
    UnoSpline::Point& q = curve->points[pointIndex];
    q.flags |= Flag::HasMorphVector;
    // The target is kept within the curve's width and the height range 0 to 1, whatever the mouse
    // position. A drag runs the same code, so it follows the same limits.
    q.morphX = std::clamp(p.x, 0.0f, curve->maxX());
    q.morphY = std::clamp(p.y, 0.0f, 1.0f);
    return true;
}

bool UNO_MorphVector_Tool::mouseDrag(UNO_ToolPoint p)
{
    return mouseDown(p);
}

bool UNO_MorphVector_Tool::mouseUp(UNO_ToolPoint)
{
    if (!curve || pointIndex < 0 || pointIndex >= curve->size()) return false;
    UnoSpline::Point& q = curve->points[pointIndex];
    // A vector dropped exactly on its own point has no length and is removed. The comparison is
    // exact, so one a hair away stays, and the return value is true just for the removal.
    if (q.morphX == q.x && q.morphY == q.y)
    {
        clearFlags(q, Flag::HasMorphVector);
        return true;
    }
    return false;
}

bool UNO_MorphVector_Tool::click()
{
    if (!curve || pointIndex < 0 || pointIndex >= curve->size()) return false;
    clearFlags(curve->points[pointIndex], Flag::HasMorphVector);
    return true;
}

// --- paint --------------------------------------------------------------------------------

UNO_ToolPoint UNO_Paint_Tool::clampToCurve(UNO_ToolPoint p) const
{
    const std::int32_t n = curve->size();
    // Reads the x range from the first and last points, so the curve must be set and in x order.
    // An empty curve gives the range 0 to 0, and the std::max below keeps the bounds in the order
    // std::clamp requires.
    const float x0 = n > 0 ? curve->points[0].x : 0.0f, x1 = n > 0 ? curve->points[n - 1].x : 0.0f;
    return {std::clamp(p.x, x0, std::max(x0, x1)), std::clamp(p.y, 0.0f, 1.0f)};
}

bool UNO_Paint_Tool::mouseDown(UNO_ToolPoint p)
{
    if (!curve) return false;
    pressPos = p;
    stroke.clear();
    // -1 says that no part of the new stroke has been simplified yet.
    simplifiedUpTo = -1;
    UNO_ToolPoint q = clampToCurve(p);
    const float v = curve->valueAt(q.x, true);
    // A press within 0.1 of the curve starts on it, so the stroke joins without a step: on a curve
    // at 0.45 a press at 0.5 moves to 0.45, while one at 0.6 stays.
    if (std::fabs(v - q.y) < 0.1f) q.y = v;
    stroke.push_back(q);
    return true;
}

bool UNO_Paint_Tool::mouseDrag(UNO_ToolPoint p)
{
    if (!curve) return false;
    const UNO_ToolPoint q = clampToCurve(p);
    if (!stroke.empty())
    {
        // Keeps the stroke running one way in x from its first point. Drawing back removes what
        // was passed: with 0.2, 0.3 and 0.4 stored, a move to 0.35 drops 0.4 before 0.35 is added.
        // The first entry is never popped here.
        const float firstX = stroke.front().x;
        if (q.x > firstX)
            while (stroke.size() > 1 && !(q.x > stroke.back().x))
                stroke.pop_back();
        else if (q.x < firstX)
            while (stroke.size() > 1 && !(q.x < stroke.back().x))
                stroke.pop_back();
    }
    // Back in the column of the press there is no width left to draw, so the stroke restarts as
    // one point and paintPoint handles it below.
    if (q.x == pressPos.x) stroke.clear();
    stroke.push_back(q);
    const auto size = static_cast<std::int32_t>(stroke.size());
    // Popping can leave the mark beyond the end of the stroke, so it is set again to the last
    // index.
    if (simplifiedUpTo < 0 || simplifiedUpTo > size) simplifiedUpTo = size - 1;
    if (size > simplifiedUpTo + 30)
    {
        // Simplifies the new tail alone, in batches: with the mark at 1 it waits until the stroke
        // holds 32 entries. write comes back as the last index kept, hence the resize to write +
        // 1.
        std::int32_t write = simplifiedUpTo;
        PolylineMath::simplifyPolyline(stroke, 0.001f, simplifiedUpTo, size - 1, write);
        stroke.resize(static_cast<std::size_t>(write + 1));
        simplifiedUpTo = static_cast<std::int32_t>(stroke.size()) - 1;
    }
    if (stroke.size() < 2)
        paintPoint(q.x, q.y);
    else
        strokeToCurve();
    return true;
}

bool UNO_Paint_Tool::paintPoint(float x, float y)
{
    if (x < 0.0f || x > curve->maxX() || y < 0.0f || y > 1.0f) return false;
    // The split comes first so that there is a point at x to move; the search below compares x
    // exactly.
    curve->splitAtX(x);
    float best = 1000.0f;
    std::int32_t at = -1;
    // Several points can share one x where the curve jumps. The one nearest in height is moved:
    // with heights 0 and 1 at this x, painting 0.8 moves the upper one.
    for (std::int32_t i = 0; i < curve->size(); ++i)
        if (curve->points[i].x == x && std::fabs(curve->points[i].y - y) < best)
        {
            best = std::fabs(curve->points[i].y - y);
            at = i;
        }
    if (at < 0) return false;
    curve->points[at].y = y;
    return true;
}

void UNO_Paint_Tool::strokeToCurve()
{
    UnoSpline::Array line;
    const bool rightwards = stroke.back().x >= stroke.front().x;
    const float lastX = stroke.back().x;
    // Starts one unit behind the first entry, so that entry is always taken.
    float bound = rightwards ? stroke.front().x - 1.0f : stroke.front().x + 1.0f;
    for (const UNO_ToolPoint& e : stroke)
    {
        if (rightwards ? e.x < bound : e.x > bound) continue;
        UnoSpline::Point q;
        q.x = e.x;
        q.y = e.y;
        line.insertPoint(q, -1);
        // Thins the stroke to steps of at least 0.01 in x. Limiting the bound to lastX lets the
        // final entry through even when it is closer: after 0.212 the bound would be 0.222, but
        // with lastX 0.215 it is 0.215.
        bound = rightwards ? std::min(lastX, e.x + 0.01f) : std::max(lastX, e.x - 0.01f);
    }
    line.sortAndRenumber();
    curve->insertCurvePoints(line, true);
    curve->sortAndRenumber();
}

bool UNO_Paint_Tool::mouseUp(UNO_ToolPoint)
{
    if (!curve || stroke.empty()) return true;
    float x0 = stroke[0].x, x1 = x0, y0 = stroke[0].y, y1 = y0;
    for (const UNO_ToolPoint& e : stroke)
    {
        x0 = std::min(x0, e.x);
        x1 = std::max(x1, e.x);
        y0 = std::min(y0, e.y);
        y1 = std::max(y1, e.y);
    }
    // A stroke without width can't be fitted as a curve, so it sets a single point.
    if (x1 - x0 == 0.0f)
    {
        paintPoint(stroke.back().x, stroke.back().y);
        return true;
    }
    if (x1 < 0.0f || x0 > curve->maxX() || y0 < 0.0f || y1 > 1.0f) return false;
    // A stroke drawn leftwards is stored with falling x, so it is put in rising order for the
    // fitter. From here on back() is the rightmost entry, not necessarily the last one drawn.
    std::stable_sort(stroke.begin(), stroke.end(),
                     [](const UNO_ToolPoint& a, const UNO_ToolPoint& b) { return a.x < b.x; });
    const float v = curve->valueAt(stroke.back().x, true);
    if (std::fabs(v - stroke.back().y) < 0.1f) stroke.back().y = v;
    CurveFitter fitter;
    for (const UNO_ToolPoint& e : stroke)
        fitter.samples.push_back({e.x, e.y});
    const auto n = static_cast<std::int32_t>(stroke.size());
    // Short strokes pass their own entry count, longer ones a third of it: 5 gives 5, 30 gives 10.
    fitter.samplesToSmoothPoints(n < 6 ? n : n / 3, 1e-4f);
    curve->insertCurvePoints(fitter.curve, true);
    return true;
}

// --- add ----------------------------------------------------------------------------------

bool UNO_PointAdd_Tool::addPoint(UNO_ToolPoint p)
{
    if (!curve) return false;
    const float w = curve->maxX();
    // Presses up to half a unit outside are accepted and clamped below. Farther ones, and those on
    // a curve with more than 250 points, are ignored but still return true, so the result doesn't
    // tell whether a point was added.
    if (p.x < -0.5f || p.y < -0.5f || p.x > w + 0.5f || p.y > 1.5f || curve->size() > 250) return true;
    UnoSpline::Point q;
    q.x = std::clamp(p.x, 0.0f, w);
    q.y = std::clamp(p.y, 0.0f, 1.0f);
    q.inX = q.inY = q.outX = q.outY = 0.5f;
    const std::int32_t n = curve->size();
    // This branch writes points[n] directly and so needs a free slot behind the last point; the
    // size test above holds n to 250 at most.
    if (p.x >= w && n > 0)
    {
        // Right of the end the new point goes before the last one, which stays the end.
        curve->points[n] = curve->points[n - 1];
        curve->points[n - 1] = q;
        curve->pointCount = n + 1;
        curve->sortAndRenumber();
        addedIndex = n - 1;
        return true;
    }
    addedIndex = curve->insertPoint(q, -1);
    // A negative index means nothing was inserted, and the old selection then stays.
    if (addedIndex >= 0)
    {
        uno_tools::deselectAll(*curve);
        curve->setPointSelected(addedIndex, true);
    }
    return true;
}

// --- split --------------------------------------------------------------------------------

bool UNO_pointSplitTool::dragDelta(float, float dy)
{
    if (dy < 0.0f || !curve) return true;
    for (std::int32_t j = 0; j < curve->size(); ++j)
    {
        if (!isSelected(*curve, j)) continue;
        const std::int32_t n = curve->size();
        // prev and next are the nearest selected points on either side, or the ends of the curve
        // when there are none. They limit how far this split may spread.
        std::int32_t prev = j == 0 ? 0 : -1, next = -1;
        for (std::int32_t k = j - 1; k >= 0 && prev < 0; --k)
            if (isSelected(*curve, k)) prev = k;
        if (prev < 0) prev = 0;
        for (std::int32_t k = j + 1; k < n && next < 0; ++k)
            if (isSelected(*curve, k)) next = k;
        if (next < 0) next = n - 1;
        const float xj = curve->points[j].x;
        float m = xj - curve->points[prev].x, h = curve->points[next].x - xj;
        // A gap shared with another selected point is halved, since that point spreads into it
        // too: with selected points at 0.2 and 0.6 the first may move at most 0.2 to the right.
        if (prev != j && isSelected(*curve, prev)) m *= 0.5f;
        if (next != j && isSelected(*curve, next)) h *= 0.5f;
        if (m == 0.0f && h == 0.0f) continue;
        // A dy of 1 asks for 0.1 to each side, so a point at 0.5 with enough room ends up as one
        // at 0.4 and a copy at 0.6. xj was saved earlier because the stretch moves the point.
        const float s = 0.1f * dy, left = std::min(s, m), right = std::min(s, h);
        curve->stretchX(prev, 0.0f, j, -left);
        curve->stretchX(j + 1, right, next - 1, 0.0f);
        UnoSpline::Point copy = curve->points[j];
        clearFlags(copy, Flag::NoInHandle | Flag::NoOutHandle | Flag::LoopStart | Flag::LoopEnd);
        copy.x = xj + right;
        // The copy is still selected, so it is stepped over; otherwise the loop would split it
        // again.
        if (curve->insertPoint(copy, j) == j + 1) ++j;
    }
    return true;
}
