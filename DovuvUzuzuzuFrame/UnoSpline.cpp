/*
 * Edits, repairs, evaluates and prints curves whose neighbouring points are joined by cubic Bezier
 * segments. Segments are formed from adjacent array entries, so evaluation and splitting need the
 * points in x order; handles are fractions of their segment's box except between handlesToAbsolute
 * and handlesToRelative. Steps talk to each other through the point flags: removal marks set by
 * one pass are consumed by removeMarked, and selection and loop marks travel with their points.
 * Pasting shows the usual path: insertCurvePoints clears a range, inserts point by point, then
 * crops, which splits segments at the borders and ends in cleanUp. Ids equal indexes after
 * insertPoint or sortAndRenumber, but not after a bare removal or a move that reorders points.
 */
#include "DovuvUzuzuzuFrame/UnoSpline.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ObjectLibrary/AM_STD_Log.h"

namespace UnoSpline
{
// Indexed by morphType, and written into the text form by Array::toText, which clamps the type to
// 0..4 first.
const char* const kMorphTypeNames[5] = {"Crossfade", "Point By Point", "Closest X", "Closest XY",
                                        "Peaks And Valleys"};

namespace
{
// An out-handle at one third and an in-handle at two thirds on both axes put the control points
// evenly along the chord, so the segment is a straight line.
constexpr float kThird = 1.0f / 3.0f;
constexpr float kTwoThirds = 2.0f / 3.0f;
// Deselecting clears both bits together, so that a segment mark does not outlive the selection of
// the point carrying it.
constexpr std::uint16_t kSelection = Flag::Selected | Flag::SegmentSelected;

// Covers position and both handles; the morph vector is not looked at.
bool finite(const Point& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.inX) && std::isfinite(p.inY) &&
           std::isfinite(p.outX) && std::isfinite(p.outY);
}

bool isSelected(const Point& p)
{
    return (p.flags & Flag::Selected) != 0;
}

float length(float x, float y)
{
    return std::sqrt(x * x + y * y);
}
} // namespace

} // namespace UnoSpline

// Both handles are measured from the left point, as fractions of the box between the two points.
// With l at x 0 and r at x 2, an outX of 0.25 puts p1 at x 0.5 and an inX of 0.75 puts p2 at x
// 1.5. Where the points share an x or y, the handles have no effect on that axis.
BezierSegment::BezierSegment(const UnoSpline::Point& l, const UnoSpline::Point& r)
{
    const float dx = r.x - l.x, dy = r.y - l.y;
    p0 = {l.x, l.y};
    p1 = {l.x + dx * l.outX, l.y + dy * l.outY};
    p2 = {l.x + dx * r.inX, l.y + dy * r.inY};
    p3 = {r.x, r.y};
}

namespace UnoSpline
{
// Needs a point at i + 1, so the highest index to ask for is size() - 2.
BezierSegment Array::segment(std::int32_t i) const
{
    return BezierSegment(points[i], points[i + 1]);
}

// Where several points share x, as at a vertical step, pickMax chooses the top or the bottom: with
// y 0.2 and 0.9 at x 0.5 the answer is 0.9 or 0.2. If x meets no segment, or there are fewer than
// two points, the starting values come back: 0 with pickMax, 1 without.
float Array::valueAt(float x, bool pickMax) const
{
    float low = 1.0f, high = 0.0f;
    for (std::int32_t i = size() - 2; i >= 0; --i)
    {
        const Point& l = points[i];
        const Point& r = points[i + 1];
        // Strictly inside one segment the curve has a single value in x-ordered points, so the
        // search can end here.
        if (l.x < x && x < r.x)
        {
            const BezierSegment s = segment(i);
            return s.pointAt(s.solveT(x)).y;
        }
        if (x == l.x)
        {
            low = std::min(low, l.y);
            high = std::max(high, l.y);
        }
        // There is no stop on equality, because points further left may share this x and belong to
        // the same step.
        if (x == r.x)
        {
            low = std::min(low, r.y);
            high = std::max(high, r.y);
        }
        else if (x > r.x)
        {
            // With points in x order, the segments still to come lie further left and cannot reach
            // x.
            break;
        }
    }
    return pickMax ? high : low;
}

// Gives the width from the first point rather than a coordinate: points from 0.25 to 1 give 0.75.
// An empty curve gives 0.
float Array::maxX() const
{
    const std::int32_t n = size();
    if (n == 0) return 0.0f;
    float widest = points[0].x;
    for (std::int32_t i = 1; i < n; ++i)
        widest = std::max(widest, points[i].x);
    return widest - points[0].x;
}

// Replaces the fractions by coordinates, with the same formula as BezierSegment. A second call in
// a row would take coordinates for fractions, and segment() must not be used until
// handlesToRelative has run. The first point's in-handle and the last one's out-handle belong to
// no segment and stay as they are. Returns the number of segments, -1 for an empty curve.
std::int32_t Array::handlesToAbsolute()
{
    const std::int32_t n = size();
    for (std::int32_t i = 0; i + 1 < n; ++i)
    {
        Point& l = points[i];
        Point& r = points[i + 1];
        const float dx = r.x - l.x, dy = r.y - l.y;
        l.outX = l.x + dx * l.outX;
        l.outY = l.y + dy * l.outY;
        r.inX = l.x + dx * r.inX;
        r.inY = l.y + dy * r.inY;
    }
    return n - 1;
}

// Undoes handlesToAbsolute, measuring against the points where they are now, so a point moved in
// between changes the fractions.
void Array::handlesToRelative()
{
    const std::int32_t n = size();
    for (std::int32_t i = 0; i + 1 < n; ++i)
    {
        Point& l = points[i];
        Point& r = points[i + 1];
        const float dx = r.x - l.x, dy = r.y - l.y;
        // A segment without extent on an axis has no fraction to compute; 0.5 avoids the division
        // by zero, and an offset the handle had on that axis is dropped.
        if (dx == 0.0f)
            l.outX = r.inX = 0.5f;
        else
        {
            l.outX = (l.outX - l.x) / dx;
            r.inX = (r.inX - l.x) / dx;
        }
        if (dy == 0.0f)
            l.outY = r.inY = 0.5f;
        else
        {
            l.outY = (l.outY - l.y) / dy;
            r.inY = (r.inY - l.y) / dy;
        }
    }
}

// Insertion sort over [first, last), quick when the list is nearly in order. The strict comparison
// keeps points of equal x in their old order, which matters because that order gives a vertical
// step its direction.
void sortPointsByX(Point* first, Point* last)
{
    for (Point* p = first + 1; p < last; ++p)
    {
        const Point moving = *p;
        Point* q = p;
        while (q > first && (q - 1)->x > moving.x)
        {
            *q = *(q - 1);
            --q;
        }
        *q = moving;
    }
}

// Afterwards each id equals its index, which selectedRuns relies on when it compares ids.
void Array::sortAndRenumber()
{
    const std::int32_t n = size();
    sortPointsByX(points, points + n);
    for (std::int32_t i = 0; i < n; ++i)
        points[i].id = static_cast<std::uint16_t>(i);
}

// Limits the first index of the working range to an existing point; an empty curve gives 0.
std::int32_t Array::rangeBegin() const
{
    return std::clamp(rangeFirst, 0, std::max(size() - 1, 0));
}

// The end is inclusive. A negative rangeLast, or one before rangeFirst, means up to the last
// point. For an empty curve this is -1, so loops from rangeBegin() to rangeEnd() run zero times.
std::int32_t Array::rangeEnd() const
{
    const std::int32_t last = size() - 1;
    if (rangeLast < 0 || rangeLast < rangeFirst) return last;
    return std::min(rangeLast, last);
}

// --- points ------------------------------------------------------------------------------

std::int32_t Array::insertPoint(const Point& p, std::int32_t afterIndex)
{
    // Returns the index the new point ends up at, or -1 when the curve is full. The new point's id
    // is overwritten on both paths.
    const std::int32_t n = size();
    if (n >= kMaxInsertable || pointCount > kMaxInsertable) return -1;
    // An explicit position is honoured if that point has an out-handle, that is, if it is not
    // flagged as the curve's end. This path does not sort, so the caller answers for the x order;
    // it also lets the caller choose the order among points of equal x. Otherwise the point goes
    // in by x.
    if (afterIndex >= 0 && afterIndex < n && !(points[afterIndex].flags & Flag::NoOutHandle))
    {
        std::memmove(&points[afterIndex + 2], &points[afterIndex + 1],
                     sizeof(Point) * static_cast<std::size_t>(n - afterIndex - 1));
        points[afterIndex + 1] = p;
        pointCount = n + 1;
        for (std::int32_t i = 0; i <= n; ++i)
            points[i].id = static_cast<std::uint16_t>(i);
        return afterIndex + 1;
    }
    // In x order. A marker id no renumbered point carries finds the new point after the
    // sort (the ids before it need not be in order in a record from outside).
    constexpr std::uint16_t kNew = 0xFFFF;
    // The first point of a curve is its start, so it gets no in-handle.
    if (n == 0)
    {
        points[0] = p;
        points[0].flags |= Flag::NoInHandle;
        points[0].id = kNew;
    }
    else if (!(p.x < points[n - 1].x))
    {
        // At or beyond the last x the new point becomes the end and takes over the missing
        // out-handle from the old one. The negated comparison sends an equal x here too, and the
        // stable sort then leaves the new point behind the old.
        points[n - 1].flags &= static_cast<std::uint16_t>(~Flag::NoOutHandle);
        points[n] = p;
        points[n].flags |= Flag::NoOutHandle;
        points[n].id = kNew;
    }
    else
    {
        // The last point stays last (with its flags); the new one sorts in from its slot.
        points[n] = points[n - 1];
        // With points at x 0, 0.5 and 1, a new point at 0.25 goes into slot 2, the old end moves
        // to slot 3, and the sort carries the new one down to slot 1, which is returned.
        points[n - 1] = p;
        points[n - 1].id = kNew;
        points[n].id = static_cast<std::uint16_t>(n);
    }
    pointCount = n + 1;
    sortPointsByX(points, points + n + 1);
    std::int32_t at = 0;
    for (std::int32_t i = 0; i <= n; ++i)
        if (points[i].id == kNew) at = i;
    for (std::int32_t i = 0; i <= n; ++i)
        points[i].id = static_cast<std::uint16_t>(i);
    return at;
}

// Ids are not renumbered and a removed end does not hand its flags on; cleanUp sees to both. An
// index out of range does nothing.
void Array::removePoint(std::int32_t index)
{
    const std::int32_t n = size();
    if (index < 0 || index >= n) return;
    std::memmove(&points[index], &points[index + 1], sizeof(Point) * static_cast<std::size_t>(n - index - 1));
    pointCount = n - 1;
}

// Packs the kept points together in one pass, preserving their order. Ids keep their old values,
// so gaps remain until the points are renumbered.
void Array::removeMarked()
{
    const std::int32_t n = size();
    std::int32_t kept = 0;
    for (std::int32_t i = 0; i < n; ++i)
        if (!(points[i].flags & Flag::MarkedForRemoval)) points[kept++] = points[i];
    pointCount = kept;
}

// Compares x values instead of taking index - 1, so the inner points need not be sorted. Index 0
// is the answer when nothing nearer is found, when the index is invalid, or when there are at most
// two points; the last point is not a candidate.
std::int32_t Array::leftNeighbourByX(std::int32_t index) const
{
    const std::int32_t n = size();
    if (n <= 2 || index < 0 || index >= n) return 0;
    std::int32_t result = 0;
    float best = points[0].x;
    const float target = points[index].x;
    for (std::int32_t i = 1; i <= n - 2; ++i)
    {
        if (i == index) continue;
        const float x = points[i].x;
        // A point at the same x counts as left if its index is lower. For x values 0, 0.2, 0.2,
        // 0.8 and index 2 the answer is 1.
        if ((x == target && i < index) || (x < target && x >= best))
        {
            result = i;
            best = x;
        }
    }
    return result;
}

// Mirrors leftNeighbourByX: the scan runs downwards so that the lowest index wins among equals,
// and the last point is the fallback. An empty curve gives -1.
std::int32_t Array::rightNeighbourByX(std::int32_t index) const
{
    const std::int32_t n = size();
    if (n <= 2 || index < 0 || index >= n) return n - 1;
    std::int32_t result = n - 1;
    float best = points[n - 1].x;
    const float target = points[index].x;
    for (std::int32_t i = n - 2; i >= 1; --i)
    {
        if (i == index) continue;
        const float x = points[i].x;
        if ((x == target && i > index) || (target < x && x <= best))
        {
            result = i;
            best = x;
        }
    }
    return result;
}

// --- repair, splitting, cropping -----------------------------------------------------------

std::int32_t Array::cleanUp()
{
    // The count is put in range before anything else, because each later step indexes by it. The
    // steps then run from dropping points to adding them, with the end flags derived last, when
    // the order is final. Returns the resulting number of points, at least two.
    if (pointCount < 0 || pointCount > kMaxInsertable)
    {
        const std::int32_t kept = std::clamp(pointCount, 0, kMaxInsertable);
        AM_STD::logPrintf("a curve claimed %d points; %d are kept", pointCount, kept);
        pointCount = kept;
    }
    const auto n = [this] { return pointCount; };
    // A record from outside need not be in order: the steps below read neighbours.
    sortAndRenumber();
    // Doubled start and end.
    while (n() >= 3 && points[0].x == points[1].x)
    {
        // Of several points at the start x the last one survives: x values 0, 0, 0.5, 1 become 0,
        // 0.5, 1. At the other end the first one survives. Both loops stop at two points.
        removePoint(0);
        sortAndRenumber();
    }
    while (n() > 2 && points[n() - 1].x == points[n() - 2].x)
        removePoint(n() - 1);
    // Non-finite points, from the end.
    for (bool again = true; again;)
    {
        // An x that is not a number compares false and so blocks the sort from moving points past
        // it. Sorting again after each removal brings both sides into order, and the scan restarts
        // because indexes have shifted.
        again = false;
        for (std::int32_t i = n() - 1; i >= 0; --i)
            if (!finite(points[i]))
            {
                AM_STD::logPrintf("removing a bad point %d", i);
                removePoint(i);
                sortAndRenumber();
                again = true;
                break;
            }
    }
    // Coincident neighbours merge: the first keeps its in-handle, takes the second's out.
    for (bool again = true; again;)
    {
        // The kept point retains its own flags, a fact insertCurvePoints depends on when it
        // selects a point that is about to merge.
        again = false;
        for (std::int32_t k = n() - 1; k >= 1; --k)
            if (points[k - 1].x == points[k].x && points[k - 1].y == points[k].y)
            {
                points[k - 1].outX = points[k].outX;
                points[k - 1].outY = points[k].outY;
                removePoint(k);
                sortAndRenumber();
                again = true;
                break;
            }
    }
    // Three in a column: the middle one goes.
    for (bool again = true; again;)
    {
        // In sorted points, equal x on both sides means the point between has it too. A vertical
        // step needs just its two ends.
        again = false;
        for (std::int32_t i = n() - 2; i >= 1; --i)
            if (points[i - 1].x == points[i + 1].x)
            {
                removePoint(i);
                sortAndRenumber();
                again = true;
                break;
            }
    }
    if (n() < 2)
    {
        AM_STD::logPrintf("less than 2 points...");
        for (std::int32_t i = 0; i < n(); ++i)
            AM_STD::logPrintf("Point %f %f", static_cast<double>(points[i].x),
                              static_cast<double>(points[i].y));
        // An empty curve gets a point with y 1 and then one at x 1, y 0; a curve with one point
        // gets just the latter, placed by x.
        Point p;
        if (n() == 0)
        {
            p.y = 1.0f;
            insertPoint(p, -1);
        }
        p.x = 1.0f;
        p.y = 0.0f;
        insertPoint(p, -1);
    }
    else if (n() >= 3 && points[0].x == points[1].x && points[n() - 1].x == points[n() - 2].x)
    {
        // At least two points remain: three that meet this condition would form a column, which
        // the loop above has already thinned, so there are four or more here.
        removePoint(n() - 1);
        removePoint(0);
        sortAndRenumber();
    }
    // A curve closed at the start must begin at the height it ends at. From (0, 0.2) to (1, 0.8)
    // it gains a point (0, 0.8) in front, a vertical step at the start.
    if ((curveFlags & CurveFlag::ClosedAtStart) && points[0].y != points[n() - 1].y && n() < kMaxInsertable)
    {
        std::memmove(&points[1], &points[0], sizeof(Point) * static_cast<std::size_t>(n()));
        // After the shift, and before the count goes up, the old last point sits at index n().
        points[0] = points[n()];
        points[0].x = points[1].x;
        ++pointCount;
        sortAndRenumber();
    }
    // The same at the other end, with a copy of the first point at the last x. If the step above
    // has just made the ends equal, this one is skipped.
    if ((curveFlags & CurveFlag::ClosedAtEnd) && points[0].y != points[n() - 1].y && n() < kMaxInsertable)
    {
        points[n()] = points[0];
        points[n()].x = points[n() - 1].x;
        ++pointCount;
        sortAndRenumber();
    }
    // An envelope must end at y 0 and at x 1 or later. The added end starts at the x of the old
    // one: (1, 0.4) gains a vertical drop to (1, 0), while (0.8, 0.5) gains an end that is then
    // moved to (1, 0), which makes a ramp.
    if (isEnvelope())
    {
        if (points[n() - 1].y != 0.0f && n() < kMaxInsertable)
        {
            Point end = points[n() - 1];
            points[n() - 1].flags &= static_cast<std::uint16_t>(~Flag::NoOutHandle);
            end.y = 0.0f;
            // The copy leaves loop marks and selection behind on the point it came from, so that
            // neither appears twice.
            end.flags = static_cast<std::uint16_t>((end.flags | Flag::NoOutHandle) &
                                                   ~(Flag::LoopStart | Flag::LoopEnd | kSelection));
            points[n()] = end;
            ++pointCount;
            sortAndRenumber();
        }
        Point& last = points[n() - 1];
        if (last.x < 1.0f) last.x = 1.0f;
        // A loop x that is not a number goes to the start, as one before it would.
        const float first = points[0].x;
        for (float* loop : {&loopStartX, &loopEndX})
        {
            *loop = std::isfinite(*loop) ? std::min(*loop, last.x) : first;
            if (*loop < first) *loop = first;
        }
    }
    // End flags are worked out afresh from position, since removals, merges and copies can leave
    // them on inner points. insertPoint reads NoOutHandle to tell where a curve ends.
    for (std::int32_t i = 0; i < n(); ++i)
    {
        std::uint16_t& f = points[i].flags;
        f = static_cast<std::uint16_t>(f & ~(Flag::NoInHandle | Flag::NoOutHandle));
        if (i == 0) f |= Flag::NoInHandle;
        if (i == n() - 1) f |= Flag::NoOutHandle;
    }
    // No segment uses this handle; a fixed value keeps leftovers out of it.
    points[n() - 1].outX = kThird;
    points[n() - 1].outY = kThird;
    return n();
}

// Adds a point at x without changing the curve's shape. Returns false and changes nothing if a
// point already sits at x, if x lies outside the curve, or if there is no room.
bool Array::splitAtX(float x)
{
    const std::int32_t n = size();
    std::int32_t i = 0;
    for (; i + 1 < n; ++i)
    {
        if (points[i].x == x) return false;
        if (points[i].x < x && x < points[i + 1].x) break;
    }
    if (i + 1 >= n || n >= kMaxInsertable) return false;
    const BezierSegment s = segment(i);
    BezierSegment fractions = s;
    normalizeSegment(fractions, false);
    // A segment is straight if it is flat, or if each handle has equal x and y fractions, which
    // puts both control points on the chord.
    const bool straight = s.p3.x == s.p0.x || s.p3.y == s.p0.y ||
                          (fractions.p1.x == fractions.p1.y && fractions.p2.x == fractions.p2.y);
    BezierSegment left, right;
    splitSegment(s, static_cast<float>(s.solveT(x, -1.0, 1e-10)), left, right);
    normalizeSegment(left, false);
    normalizeSegment(right, false);
    // The neighbours' facing handles are shortened to their halves of the split. This happens
    // before the insertion, while i and i + 1 still name them; their outer handles belong to other
    // segments and stay.
    points[i].outX = left.p1.x;
    points[i].outY = left.p1.y;
    points[i + 1].inX = right.p2.x;
    points[i + 1].inY = right.p2.y;
    Point made;
    made.x = x;
    made.y = left.p3.y;
    made.inX = left.p2.x;
    made.inY = left.p2.y;
    made.outX = right.p1.x;
    made.outY = right.p1.y;
    const std::int32_t at = insertPoint(made, i);
    if (at < 0) return false;
    // The halves of a straight segment get plain one-third and two-thirds handles. The line stays
    // the same, and rounding from the split cannot leave its handles slightly off the chord, so a
    // later split sees it as straight again.
    if (straight && at >= 1 && at + 1 < size())
    {
        points[at - 1].outX = points[at - 1].outY = kThird;
        points[at].outX = points[at].outY = kThird;
        points[at].inX = points[at].inY = kTwoThirds;
        points[at + 1].inX = points[at + 1].inY = kTwoThirds;
    }
    return true;
}

std::int32_t Array::cropToRange(float x0, float x1)
{
    // Splitting comes first so that the curve has points at the borders before those outside go;
    // otherwise the ends would shrink to the nearest inner points. The results can be ignored, as
    // false is expected when a point is already there or the range reaches beyond the curve.
    splitAtX(x0);
    splitAtX(x1);
    const std::int32_t n = size();
    for (std::int32_t i = 0; i < n; ++i)
    {
        Point& p = points[i];
        // Marks from an earlier pass are cleared first, or removeMarked would take points inside
        // the range.
        p.flags &= static_cast<std::uint16_t>(~Flag::MarkedForRemoval);
        if (p.x < x0 || p.x > x1) p.flags |= Flag::MarkedForRemoval;
    }
    removeMarked();
    for (std::int32_t i = 0; i < size(); ++i)
        points[i].x = std::min(std::max(points[i].x, x0), x1);
    return cleanUp();
}

// Empties the range between a and b but leaves one point at each border. The first point at a and
// the last at b stay, the outer sides of any vertical steps: x values 0, 0.2, 0.2, 0.5, 0.8, 1
// cleared from 0.2 to 0.8 become 0, 0.2, 0.8, 1. Needs points in x order.
void Array::clearRange(float a, float b)
{
    const std::int32_t n = size();
    bool seenA = false, seenB = false;
    for (std::int32_t i = 0; i < n; ++i)
        points[i].flags &= static_cast<std::uint16_t>(~Flag::MarkedForRemoval);
    for (std::int32_t i = 0; i < n; ++i)
    {
        Point& p = points[i];
        if (p.x == a)
        {
            if (seenA) p.flags |= Flag::MarkedForRemoval;
            seenA = true;
        }
        else if (p.x == b)
        {
            // The last point at b stays.
            if (seenB) points[i - 1].flags |= Flag::MarkedForRemoval;
            seenB = true;
        }
        else if (a <= p.x && p.x <= b)
        {
            p.flags |= Flag::MarkedForRemoval;
        }
    }
    // Missing border points are made before the marked ones go, so that their height and handles
    // come from the curve as it was. The marks sit in the points' flags, so the shift in indexes
    // does not disturb them.
    if (!seenA) splitAtX(a);
    if (!seenB) splitAtX(b);
    removeMarked();
}

// Pastes the source over the same x range of this curve and selects what was pasted. The source is
// changed too: all of its points become selected. With an empty side or no overlap, this curve
// stays as it is and the source's count is returned; otherwise the result is the count after
// cropToRange.
std::int32_t Array::insertCurvePoints(Array& source, bool keepEnds)
{
    const std::int32_t m = source.size();
    for (std::int32_t k = 0; k < m; ++k)
        source.points[k].flags |= Flag::Selected;
    if (m == 0 || size() == 0) return m;
    // The source spans b to e and this curve c to d; c and d are taken now because the final crop
    // returns to them.
    const float b = source.points[0].x, e = source.points[m - 1].x;
    const float c = points[0].x, d = points[size() - 1].x;
    if (b > d || c > e) return m;
    // When the source starts earlier, a copy of the first point extends this curve to that x. The
    // crop at the end cuts it back to c.
    if (c > b && size() < kMaxInsertable)
    {
        std::memmove(&points[1], &points[0], sizeof(Point) * static_cast<std::size_t>(size()));
        points[0].x = b;
        ++pointCount;
    }
    // Index of the point the source is inserted after; -1 when none lies before it.
    std::int32_t f = -1;
    if (keepEnds)
    {
        // With keepEnds the curve retains a point at each end of the source's range, so its own
        // heights there are preserved. Without it, points at b and e go as well.
        clearRange(b, e);
        for (std::int32_t i = 0; i < size() && points[i].x <= b; ++i)
            f = i;
    }
    else
    {
        for (std::int32_t i = 0; i < size(); ++i)
        {
            Point& p = points[i];
            p.flags &= static_cast<std::uint16_t>(~Flag::MarkedForRemoval);
            if (b <= p.x && p.x <= e) p.flags |= Flag::MarkedForRemoval;
        }
        removeMarked();
        for (std::int32_t i = 0; i < size(); ++i)
            if (points[i].x < b) f = i;
    }
    const std::int32_t last = size() - 1;
    const auto deselect = [this](std::int32_t i)
    {
        if (i >= 0 && i < size()) points[i].flags &= static_cast<std::uint16_t>(~kSelection);
    };
    // The points on either side of the insertion lose their selection, leaving the pasted ones to
    // stand out. On a closed curve the two ends count as one place, so if one is such a neighbour
    // the other is deselected too.
    deselect(f);
    deselect(f + 1);
    if (isClosed())
    {
        if (f == 0 || f == -1) deselect(last);
        if (f == last || f + 1 == last) deselect(0);
    }
    // cleanUp merges the source's first point into a coincident one before it and keeps the
    // earlier point's flags, so that point must be selected now or the selection would be lost in
    // the merge.
    for (std::int32_t i = 0; i < size(); ++i)
        if (points[i].x == source.points[0].x && points[i].y == source.points[0].y)
        {
            AM_STD::logPrintf("insertionPoint %d index %d", f, i);
            points[i].flags |= Flag::Selected;
            break;
        }
    for (std::int32_t k = 0; k < m; ++k)
    {
        // Each point goes directly behind the one before it. With f at -1 the first is placed by
        // x, and the next ones follow index 0, 1 and so on.
        const std::int32_t at = insertPoint(source.points[k], f + k);
        if (at >= 0)
            points[at].flags |= Flag::Selected;
        else
            AM_STD::logPrintf("ALERT: Can't insert point because it's too many?");
    }
    return cropToRange(c, d);
}

// Exact comparison, where a value that is not a number counts as different even from itself. Point
// flags and ids are left out, so a changed selection is no difference; loop positions count for
// envelopes alone.
bool Array::differsFrom(const Array& other) const
{
    if (pointCount != other.pointCount) return true;
    for (std::int32_t i = 0; i < size(); ++i)
    {
        const Point &p = points[i], &q = other.points[i];
        const float a[8] = {p.x, p.y, p.inX, p.inY, p.outX, p.outY, p.morphX, p.morphY};
        const float b[8] = {q.x, q.y, q.inX, q.inY, q.outX, q.outY, q.morphX, q.morphY};
        for (int k = 0; k < 8; ++k)
            if (!(a[k] == b[k])) return true;
    }
    if (morphType != other.morphType || !(morphEaseOut == other.morphEaseOut) ||
        !(morphEaseIn == other.morphEaseIn))
        return true;
    return isEnvelope() && (!(loopStartX == other.loopStartX) || !(loopEndX == other.loopEndX));
}

// --- selection -----------------------------------------------------------------------------

void Array::setPointSelected(std::int32_t index, bool selected)
{
    // Selecting a point does not mark its segments; markSelectedSegments does that. Deselecting
    // clears the mark at once.
    const std::int32_t n = size();
    if (index < 0 || index >= n) return;
    const auto apply = [&](Point& p)
    {
        if (selected)
            p.flags |= Flag::Selected;
        else
            p.flags &= static_cast<std::uint16_t>(~kSelection);
    };
    apply(points[index]);
    // The ends of a closed curve are one place to the user, so they are selected and deselected
    // together.
    if (isClosed() && index == 0) apply(points[n - 1]);
    if (isClosed() && index == n - 1) apply(points[0]);
}

// A segment is marked on its left point, when both its ends are selected. With points 1, 2 and 3
// selected, 1 and 2 carry the mark and the result is 2. SelectSimilar in changeSelection reads
// these marks.
std::int32_t Array::markSelectedSegments()
{
    std::int32_t marked = 0;
    for (std::int32_t i = 0; i + 1 < size(); ++i)
    {
        if (isSelected(points[i]) && isSelected(points[i + 1]))
        {
            points[i].flags |= Flag::SegmentSelected;
            ++marked;
        }
        else
        {
            points[i].flags &= static_cast<std::uint16_t>(~Flag::SegmentSelected);
        }
    }
    return marked;
}

bool Array::moveSelection(float dx, float dy, MoveMode mode)
{
    const std::int32_t n = size();
    if (n == 0) return false;
    const std::int32_t last = n - 1;
    const auto selected = [this](std::int32_t i) { return isSelected(points[i]); };
    // In these modes the offset itself is limited before anything moves, so the selection keeps
    // its shape. In any other mode the points are just clamped one by one at the end, which can
    // flatten the selection against a border.
    if (mode == MoveMode::Bounded || mode == MoveMode::Free || mode == MoveMode::Ripple)
    {
        // The box of the selection: its inner points, and the ends' y beside them or an
        // end's own position alone.
        float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
        bool inner = false;
        for (std::int32_t i = 1; i < last; ++i)
        {
            if (!selected(i)) continue;
            const Point& p = points[i];
            x0 = inner ? std::min(x0, p.x) : p.x;
            x1 = inner ? std::max(x1, p.x) : p.x;
            y0 = inner ? std::min(y0, p.y) : p.y;
            y1 = inner ? std::max(y1, p.y) : p.y;
            inner = true;
        }
        // Beside inner points an end adds just its y, so its x does not restrict how far the inner
        // ones may go.
        for (std::int32_t end : {0, last})
        {
            if (!selected(end)) continue;
            const Point& p = points[end];
            if (inner)
            {
                y0 = std::min(y0, p.y);
                y1 = std::max(y1, p.y);
            }
            else
            {
                x0 = x1 = p.x;
                y0 = y1 = p.y;
            }
        }
        // The right limit is 1 for an ordinary curve. For an envelope it is 128 when the end moves
        // along, by selection or by ripple, and otherwise the x of the end point.
        float xMax = mode == MoveMode::Ripple ? 128.0f : points[last].x;
        if (!isEnvelope())
            xMax = 1.0f;
        else if (selected(last))
            xMax = 128.0f;
        // The offsets that keep the box inside 0..xMax and 0..1. A selection from x 0.2 to 0.6
        // with xMax 1 may move by -0.2 to 0.4, so a dx of 0.7 becomes 0.4.
        float minDx = -x0, maxDx = xMax - x1, minDy = -y0, maxDy = 1.0f - y1;
        // Bounded keeps each selected point from passing an unselected neighbour; pairs of
        // selected points move together and need no check.
        if (mode == MoveMode::Bounded)
            for (std::int32_t i = 1; i < last; ++i)
            {
                if (!selected(i)) continue;
                if (!selected(i - 1)) minDx = std::max(minDx, points[i - 1].x - points[i].x);
                if (!selected(i + 1)) maxDx = std::min(maxDx, points[i + 1].x - points[i].x);
            }
        if (mode == MoveMode::Ripple && dx < 0.0f)
        {
            // Rippling left moves everything behind the first selected point too, so the one gap
            // that can close is the one in front of it. With the first point selected there is no
            // such gap, and the move is refused.
            if (selected(0))
                minDx = 0.0f;
            else
                for (std::int32_t i = 1; i < n; ++i)
                    if (selected(i) && !selected(i - 1))
                    {
                        minDx = points[i - 1].x - points[i].x;
                        break;
                    }
        }
        // If the limits contradict each other the lower one wins. An offset that is not a number
        // also ends up as the lower limit.
        dx = dx > minDx ? std::min(dx, maxDx) : minDx;
        dy = dy > minDy ? std::min(dy, maxDy) : minDy;
    }
    // Taken before the moves, because the last point itself may shift.
    const float xLow = points[0].x, xHigh = isEnvelope() ? 128.0f : points[last].x;
    bool moved[kCapacity] = {};
    const auto move = [&](std::int32_t i, float byX, float byY)
    {
        points[i].x += byX;
        points[i].y += byY;
        moved[i] = true;
    };
    const bool ripple = mode == MoveMode::Ripple;
    // The first point moves in y alone. The last moves in x on an envelope or when a ripple
    // carries it; the check on last keeps a single point from being moved twice.
    if (selected(0)) move(0, 0.0f, dy);
    if (last > 0)
    {
        if (selected(last))
            move(last, isEnvelope() ? dx : 0.0f, dy);
        else if (ripple)
            move(last, dx, 0.0f);
    }
    // From the first selected point on, a ripple takes the unselected points along in x, which
    // preserves their spacing.
    bool seen = selected(0);
    for (std::int32_t i = 1; i < last; ++i)
    {
        if (selected(i))
        {
            move(i, dx, dy);
            seen = true;
        }
        else if (ripple && seen)
        {
            move(i, dx, 0.0f);
        }
    }
    for (std::int32_t i = 0; i < n; ++i)
    {
        // Points that did not move are left alone, even if they lie outside the limits.
        if (!moved[i]) continue;
        Point& p = points[i];
        p.x = std::min(std::max(p.x, xLow), xHigh);
        p.y = std::max(std::min(p.y, 1.0f), 0.0f);
    }
    // A free move can carry points past others. Ids are not renumbered here, so they still
    // identify the points from before the move. Loop marks travel with their points, and the loop
    // positions are read again from them.
    sortPointsByX(points, points + n);
    return isEnvelope() ? validateLoopPoints() : false;
}

void Array::changeSelection(SelectionChange mode)
{
    const std::int32_t n = size();
    if (n == 0) return;
    const std::int32_t last = n - 1;
    const auto selected = [this](std::int32_t i) { return isSelected(points[i]); };
    const auto none = [&]
    {
        for (std::int32_t i = 0; i < n; ++i)
            if (selected(i)) return false;
        return true;
    };
    // The selection before the change, for the modes that would otherwise read points they have
    // already written.
    bool before[kCapacity];
    for (std::int32_t i = 0; i < n; ++i)
        before[i] = selected(i);
    const std::int32_t from = rangeBegin(), to = rangeEnd();
    const auto set = [this](std::int32_t i, bool on)
    {
        if (on)
            points[i].flags |= Flag::Selected;
        else
            points[i].flags &= static_cast<std::uint16_t>(~kSelection);
    };
    switch (mode)
    {
    case SelectionChange::MoveLeft:
        // Reads index i before writing i - 1, so going upwards needs no copy.
        for (std::int32_t i = 1; i < n; ++i)
            setPointSelected(i - 1, selected(i));
        // On a closed curve the selection leaving the first point re-enters at n - 2, since the
        // last point is the same place as the first. With five points and the ends selected, point
        // 3 becomes selected.
        if (isClosed() && n >= 2)
            setPointSelected(n - 2, before[0]);
        else
            setPointSelected(last, false);
        // A selection that ran off the left, or was empty to begin with, starts again at the right
        // end.
        if (none()) setPointSelected(last, true);
        break;
    case SelectionChange::MoveRight:
        for (std::int32_t i = from; i <= to; ++i)
            set(i, i > from && before[i - 1]);
        set(0, false);
        // The last point repeats the first on a closed curve, so both ends are decided together
        // from n - 2, the point that moves onto them.
        if (isClosed()) set(last, false);
        if (isClosed() && n > 2 && before[n - 2])
        {
            set(last, true);
            set(0, true);
        }
        else if (none())
        {
            setPointSelected(0, true);
        }
        break;
    case SelectionChange::ExpandLeft:
        for (std::int32_t i = 1; i < n; ++i)
            setPointSelected(i - 1, selected(i) || selected(i - 1));
        if (none()) setPointSelected(last, true);
        break;
    case SelectionChange::ExpandRight:
        // Reading the earlier state stops a single selected point from spreading to everything on
        // its right.
        for (std::int32_t i = from; i <= to; ++i)
            set(i, before[i] || (i > from && before[i - 1]));
        if (none()) setPointSelected(0, true);
        break;
    case SelectionChange::SelectSimilar:
    {
        // Sorts the selection into runs joined by segment marks and single points, both held as
        // ids. The marks must be up to date, which is the work of markSelectedSegments.
        std::vector<std::int32_t> run, singles;
        bool inRun = false;
        for (std::int32_t i = from; i <= to && i < size(); ++i)
        {
            const Point& p = points[i];
            if (inRun)
            {
                // The mark sits on a segment's left point, so the first point without it still
                // ends the run and belongs to it: with marks on 2 and 3, the run is 2, 3, 4.
                run.push_back(p.id);
                if (!(p.flags & Flag::SegmentSelected))
                {
                    selectSimilarRuns(run);
                    run.clear();
                    inRun = false;
                }
            }
            else if (isSelected(p) && (p.flags & Flag::SegmentSelected))
            {
                inRun = true;
                run.push_back(p.id);
            }
            else if (isSelected(p))
            {
                singles.push_back(p.id);
            }
        }
        if (!singles.empty()) selectSimilarPoints(singles);
        break;
    }
    }
}

// Selects points that resemble one of the given ones on both sides. Points selected on the way do
// not become models themselves, since just the ids in the list are compared against.
void Array::selectSimilarPoints(const std::vector<std::int32_t>& ids)
{
    const std::int32_t n = size();
    const auto indexOf = [&](std::int32_t id)
    {
        for (std::int32_t i = 0; i < n; ++i)
            if (points[i].id == id) return i;
        return -1;
    };
    // The unit vector from point i to its neighbour at i + step, if they lie apart.
    const auto direction = [&](std::int32_t i, std::int32_t step, float& ux, float& uy)
    {
        const std::int32_t j = i + step;
        if (j < 0 || j >= n) return false;
        const float vx = points[j].x - points[i].x, vy = points[j].y - points[i].y;
        const float d = length(vx, vy);
        // Points closer than this give no usable direction, and the division below would magnify
        // rounding or divide by zero.
        if (!(d > 0.001f)) return false;
        ux = vx / d;
        uy = vy / d;
        return true;
    };
    // One side of P against R: handles within 0.1, and where both have a neighbour on that
    // side, the directions to them within 0.2.
    const auto sideMatches =
        [&](std::int32_t r, std::int32_t q, float rx, float ry, float qx, float qy, std::int32_t step)
    {
        if (length(rx - qx, ry - qy) > 0.1f) return false;
        float rux = 0, ruy = 0, qux = 0, quy = 0;
        // A difference of 0.2 between unit vectors is an angle of about 11.5 degrees. If either
        // point has no direction on this side, the handles alone decide.
        if (direction(r, step, rux, ruy) && direction(q, step, qux, quy))
            return length(rux - qux, ruy - quy) <= 0.2f;
        return true;
    };
    for (std::int32_t id : ids)
    {
        const std::int32_t r = indexOf(id);
        if (r < 0) continue;
        for (std::int32_t q = 0; q < n; ++q)
        {
            if (isSelected(points[q])) continue;
            const Point &R = points[r], &P = points[q];
            // A side on which either point has no handle counts as matching, so an end point is
            // compared by its one real side.
            const bool in =
                ((P.flags | R.flags) & Flag::NoInHandle) || sideMatches(r, q, R.inX, R.inY, P.inX, P.inY, -1);
            const bool out = ((P.flags | R.flags) & Flag::NoOutHandle) ||
                             sideMatches(r, q, R.outX, R.outY, P.outX, P.outY, +1);
            if (in && out)
            {
                AM_STD::logPrintf("SELECTING %d", q);
                setPointSelected(q, true);
            }
            else
            {
                points[q].flags &= static_cast<std::uint16_t>(~kSelection);
            }
        }
    }
}

// Selects stretches shaped like the given run. Does nothing for fewer than two ids, more ids than
// points, or an id no point carries.
void Array::selectSimilarRuns(const std::vector<std::int32_t>& ids)
{
    const std::int32_t n = size();
    const auto k = static_cast<std::int32_t>(ids.size());
    if (k < 2 || k > n) return;
    std::int32_t run[kCapacity];
    for (std::int32_t j = 0; j < k; ++j)
    {
        run[j] = -1;
        for (std::int32_t i = 0; i < n; ++i)
            if (points[i].id == ids[static_cast<std::size_t>(j)]) run[j] = i;
        if (run[j] < 0) return;
    }
    float polyline = 0.0f;
    for (std::int32_t j = 1; j < k; ++j)
        polyline += length(points[run[j]].x - points[run[j - 1]].x, points[run[j]].y - points[run[j - 1]].y);
    // One percent of the run's mean segment length: three points spanning a length of 0.4 allow a
    // deviation of 0.002. The check on k keeps the divisor above zero.
    const float tolerance = 0.01f * polyline / static_cast<float>(k - 1);
    const Point& r0 = points[run[0]];
    bool matches[kCapacity] = {};
    for (std::int32_t s = 0; s < n - k; ++s)
    {
        bool match = true;
        for (std::int32_t j = 1; j < k && match; ++j)
        {
            const Point& r = points[run[j]];
            // Both sides are taken relative to their own first point, so position does not matter
            // but size and direction do. Handles are not compared.
            const float px = points[s + j].x - points[s].x, py = points[s + j].y - points[s].y;
            match = length(px - (r.x - r0.x), py - (r.y - r0.y)) <= tolerance;
        }
        matches[s] = match;
    }
    for (std::int32_t s = 0; s < n - k; ++s)
        if (matches[s])
            for (std::int32_t j = 0; j < k; ++j)
                setPointSelected(s + j, true);
}

// Appends pairs of first and last id, one for each selected stretch of two or more points. Returns
// true when the whole curve is meant, because all of it or no segment is selected. The list is not
// cleared first.
bool Array::selectedRuns(std::vector<std::int32_t>& list)
{
    const std::int32_t n = size();
    bool all = n > 0;
    for (std::int32_t i = 0; i < n && all; ++i)
        all = isSelected(points[i]);
    // markSelectedSegments stands first so that the marks are refreshed even when everything is
    // selected.
    if (markSelectedSegments() == 0 || all)
    {
        if (0 < n - 1)
        {
            list.push_back(0);
            list.push_back(n - 1);
        }
        return true;
    }
    std::int32_t first = -1, lastId = -1;
    bool previous = false;
    const auto flush = [&]
    {
        // A lone point has no last id and is dropped: points 1, 2, 3 and 6 selected give the pair
        // 1, 3. Ids must rise along the curve for a run to pass.
        if (first >= 0 && first < lastId)
        {
            list.push_back(first);
            list.push_back(lastId);
        }
        first = lastId = -1;
    };
    for (std::int32_t i = rangeBegin(); i <= rangeEnd(); ++i)
    {
        const bool on = isSelected(points[i]);
        if (on && !previous)
            first = points[i].id;
        else if (on)
            lastId = points[i].id;
        else if (previous)
            flush();
        previous = on;
    }
    // Closes a run that reaches the end of the range; after an earlier flush it adds nothing.
    flush();
    return false;
}

// Returns whether x lies on a selected part. With nothing selected the answer is true with the
// value 0. On false the value is left untouched, and it may be null.
bool Array::selectedValueAt(float x, float* value) const
{
    const std::int32_t n = size();
    bool any = false;
    for (std::int32_t i = 0; i < n && !any; ++i)
        any = isSelected(points[i]);
    if (!any)
    {
        if (value) *value = 0.0f;
        return true;
    }
    bool found = false;
    float y = 0.0f;
    // Where several selected points share x, the last one's y counts.
    for (std::int32_t i = rangeBegin(); i <= rangeEnd(); ++i)
        if (isSelected(points[i]) && points[i].x == x)
        {
            found = true;
            y = points[i].y;
        }
    if (!found)
        for (std::int32_t i = 1; i < n; ++i)
            if (points[i - 1].x < x && x < points[i].x)
            {
                // A position between two points belongs to the selection if both of them do.
                if (!isSelected(points[i - 1]) || !isSelected(points[i])) return false;
                found = true;
                y = valueAt(x, true);
                break;
            }
    if (found && value) *value = y;
    return found;
}

// --- loop region ---------------------------------------------------------------------------

void Array::setLoopStartPoint(std::int32_t index)
{
    if (index < 0 || index >= size()) return;
    std::int32_t end = -1;
    for (std::int32_t i = rangeBegin(); i <= rangeEnd(); ++i)
    {
        // Takes the old start mark away and notes where the end is, before the new mark is set.
        points[i].flags &= static_cast<std::uint16_t>(~Flag::LoopStart);
        if (points[i].flags & Flag::LoopEnd) end = i;
    }
    Point& p = points[index];
    p.flags |= Flag::LoopStart;
    // A start placed behind the end takes the end mark along, so the loop shrinks to one point
    // instead of turning round: with the end on point 2, setting the start to 4 puts both marks on
    // 4. Ids decide where the x values are equal.
    if (end >= 0 && (p.x > points[end].x || points[end].id < p.id))
    {
        points[end].flags &= static_cast<std::uint16_t>(~Flag::LoopEnd);
        p.flags |= Flag::LoopEnd;
    }
    validateLoopPoints();
}

void Array::setLoopEndPoint(std::int32_t index)
{
    AM_STD::logPrintf("setLoopEndPoint %d", index);
    if (index < 0 || index >= size()) return;
    std::int32_t start = -1;
    for (std::int32_t i = rangeBegin(); i <= rangeEnd(); ++i)
    {
        points[i].flags &= static_cast<std::uint16_t>(~Flag::LoopEnd);
        if (points[i].flags & Flag::LoopStart) start = i;
    }
    Point& p = points[index];
    p.flags |= Flag::LoopEnd;
    // The counterpart of setLoopStartPoint: an end placed before the start pulls the start mark to
    // itself.
    if (start >= 0 && (points[start].x > p.x || p.id < points[start].id))
    {
        points[start].flags &= static_cast<std::uint16_t>(~Flag::LoopStart);
        p.flags |= Flag::LoopStart;
    }
    validateLoopPoints();
}

// The position is stored even where no point lies at x; the marks follow if there are points
// there. Each point at exactly x gets the start mark.
void Array::setLoopStartX(float x)
{
    bool raised = false;
    std::int32_t moveEndTo = -1;
    for (std::int32_t i = rangeBegin(); i <= rangeEnd(); ++i)
    {
        Point& p = points[i];
        if (p.x == x)
            p.flags |= Flag::LoopStart;
        else
            p.flags &= static_cast<std::uint16_t>(~Flag::LoopStart);
        if ((p.flags & Flag::LoopEnd) && p.x < x)
        {
            p.flags &= static_cast<std::uint16_t>(~Flag::LoopEnd);
            raised = true;
        }
        // In x order the end mark that lies too early is met before the points at x, so one pass
        // is enough to find the last of them as its new place.
        if (raised && p.x == x) moveEndTo = i;
    }
    if (moveEndTo >= 0) points[moveEndTo].flags |= Flag::LoopEnd;
    loopStartX = x;
}

// The end mark goes to the last point at x, so a vertical step there lies inside the loop.
void Array::setLoopEndX(float x)
{
    bool raised = false;
    std::int32_t firstAt = -1, lastAt = -1;
    for (std::int32_t i = rangeBegin(); i <= rangeEnd(); ++i)
    {
        Point& p = points[i];
        if ((p.flags & Flag::LoopStart) && p.x > x)
        {
            p.flags &= static_cast<std::uint16_t>(~Flag::LoopStart);
            raised = true;
        }
        if (p.x != x)
        {
            p.flags &= static_cast<std::uint16_t>(~Flag::LoopEnd);
            continue;
        }
        if (firstAt < 0) firstAt = i;
        lastAt = i;
    }
    if (lastAt >= 0) points[lastAt].flags |= Flag::LoopEnd;
    // The start mark that lies too late is met after the points at x, so it can be set again after
    // the pass, on the first of them.
    if (raised && firstAt >= 0) points[firstAt].flags |= Flag::LoopStart;
    loopEndX = x;
}

bool Array::validateLoopPoints()
{
    // Each round either stops, gives a point its second mark or swaps the two marks into x
    // order, so a few rounds end it; the bound guards a record whose floats do not compare.
    for (std::int32_t round = 0; round < 2 * kCapacity; ++round)
    {
        std::int32_t start = -1, end = -1;
        for (std::int32_t i = rangeBegin(); i <= rangeEnd(); ++i)
        {
            if (points[i].flags & Flag::LoopStart) start = i;
            if (points[i].flags & Flag::LoopEnd) end = i;
        }
        // Marked points take precedence over the stored positions.
        if (start >= 0) loopStartX = points[start].x;
        if (end >= 0) loopEndX = points[end].x;
        // Equal indexes mean both marks on one point, a valid loop, or no marks at all, which
        // gives false.
        if (start == end) return start >= 0;
        if (start >= 0 && end >= 0)
        {
            if (!(points[end].x < points[start].x)) return true;
            Point &s = points[start], &e = points[end];
            // Exchanges the two roles; the next round reads the marks again and stores the
            // positions in the right order.
            s.flags = static_cast<std::uint16_t>((s.flags & ~Flag::LoopStart) | Flag::LoopEnd);
            e.flags = static_cast<std::uint16_t>((e.flags & ~Flag::LoopEnd) | Flag::LoopStart);
        }
        else if (start >= 0)
        {
            // With one mark, the other side is known just by its stored position. A start at 0.6
            // with loopEndX at 0.4 takes the end mark as well, and the next round sets loopEndX to
            // 0.6.
            if (!(points[start].x >= loopEndX)) return false;
            points[start].flags |= Flag::LoopEnd;
        }
        else
        {
            if (!(loopStartX >= points[end].x)) return false;
            points[end].flags |= Flag::LoopStart;
        }
    }
    return false;
}

// --- helpers -------------------------------------------------------------------------------

float frequencyToNote(float frequency)
{
    // Stays 0 for zero and negative input, which then gives a note of about -36.4.
    float l = 0.0f;
    if (frequency > 0.0f)
    {
        const auto bits = std::bit_cast<std::uint32_t>(frequency);
        const auto exponent = static_cast<std::int32_t>((bits >> 23) & 0xFF);
        const float m = std::bit_cast<float>((bits & 0x007FFFFFu) | 0x3F800000u);
        // Approximates the base-2 logarithm: the exponent gives the whole part and a parabola over
        // the mantissa m in 1..2 the rest, exact at powers of two. For 440, m is 1.71875 and the
        // exponent field 135, giving 8.78613, the constant subtracted below; so 440 gives 69 and
        // 880 gives 81.
        l = (2.0f - m / 3.0f) * m - 2.0f / 3.0f + static_cast<float>(exponent - 128);
    }
    return (l - 8.7861328125f) * 12.0f + 69.0f;
}

// Intersects the segment a-b with the endless line through c and d. Returns 1 for a hit, 2 when
// both lie on one line (the segment's middle is given), -1 when the line passes before a, and 0
// when it passes beyond b or is parallel. For -1, and for 0 beyond b, `out` is not written.
std::int32_t intersectSegmentWithLine(const BezierSegment::Point& a, const BezierSegment::Point& b,
                                      const BezierSegment::Point& c, const BezierSegment::Point& d,
                                      BezierSegment::Point& out)
{
    const float den = (d.y - c.y) * (b.x - a.x) - (d.x - c.x) * (b.y - a.y);
    const float num = (d.x - c.x) * (a.y - c.y) - (d.y - c.y) * (a.x - c.x);
    if (std::fabs(num) < 1e-7f && std::fabs(den) < 1e-7f)
    {
        out = {0.5f * (a.x + b.x), 0.5f * (a.y + b.y)};
        return 2;
    }
    if (std::fabs(den) >= 1e-7f)
    {
        // Position along a-b, 0 at a and 1 at b. From (0, 0) to (1, 0) against the vertical line
        // at x 0.25 it is 0.25.
        const float u = num / den;
        if (u < 0.0f) return -1;
        if (u > 1.0f) return 0;
        out = {a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u};
        return 1;
    }
    out = {0.0f, 0.0f};
    return 0;
}

namespace
{
// The float's pattern as a signed integer in upper-case hexadecimal.
std::string hex(float v)
{
    // Writing the bits keeps the value exact. 1 gives "3F800000" and -1 gives "-40800000". The
    // negation is done in 64 bits because the pattern of negative zero is the lowest 32-bit
    // integer, whose negative does not fit.
    const auto bits = std::bit_cast<std::int32_t>(v);
    char text[16];
    if (bits < 0)
        std::snprintf(text, sizeof text, "-%X", static_cast<unsigned>(-static_cast<std::int64_t>(bits)));
    else
        std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(bits));
    return text;
}

// For example XY = '3F800000/0' for 1 and 0; the trailing space separates it from the next entry.
std::string pair(const char* key, float a, float b)
{
    return std::string(key) + " = '" + hex(a) + "/" + hex(b) + "' ";
}
} // namespace

// One line per point. Handles the flags declare absent are left out, as is a morph vector that is
// not set.
std::string Point::toText() const
{
    std::string text = "PX " + pair("XY", x, y);
    if (!(flags & Flag::NoInHandle)) text += pair("IV", inX, inY);
    if (!(flags & Flag::NoOutHandle)) text += pair("OV", outX, outY);
    if (flags & Flag::HasMorphVector) text += pair("MV", morphX, morphY);
    if (flags & Flag::LoopStart) text += "LoopStart = 'yes' ";
    if (flags & Flag::LoopEnd) text += "LoopEnd = 'yes' ";
    return text + "\n";
}

std::string Array::toText(bool selectedOnly, std::int32_t id) const
{
    std::string text = "// ostra Bezier Curve\n// Version 1.0\n";
    // The clamp keeps an out-of-range type from reading past the five names.
    text += "Curve ID = " + std::to_string(id) + " MorphType = '" +
            kMorphTypeNames[std::clamp(morphType, 0, 4)] + "'\n";
    // Stays false when nothing is selected, so a request for the selection alone then writes the
    // whole curve.
    bool selected = false;
    for (std::int32_t i = 0; selectedOnly && i < size(); ++i)
        selected |= (points[i].flags & Flag::Selected) != 0;
    bool hadStart = false, hadEnd = false;
    for (std::int32_t i = 0; i < size(); ++i)
    {
        const Point& p = points[i];
        if (selected && !(p.flags & Flag::Selected)) continue;
        text += p.toText();
        hadStart |= (p.flags & Flag::LoopStart) != 0;
        hadEnd |= (p.flags & Flag::LoopEnd) != 0;
    }
    // The loop positions are written out when the marks on the points do not give both of them,
    // and just for a whole envelope, not for a selected part.
    if (!selected && isEnvelope() && !(hadStart && hadEnd))
        text += "LoopRegion Start = '" + hex(loopStartX) + "' End = '" + hex(loopEndX) + "'\n";
    return text;
}

} // namespace UnoSpline
