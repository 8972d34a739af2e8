/*
 * Keeps all curves in one packed array of cubic segments, where flag bits alone mark the borders,
 * so finding a curve means scanning for end bits and every insertion or removal shifts the records
 * behind it. Insertions check the room, shift, and then let chainSegments join the pieces again.
 * Removing an inner point first hands its record's start to the neighbour and then closes the gap.
 * Moving points combines these steps with solveT and splitAt to lift a point out and set it down
 * in another segment. Indices and references to records go stale with each shift, so fetch them
 * again afterwards.
 */
#include "AM_View/Controls/curves/spline/SplineContainer.h"

#include <algorithm>
#include <cmath>

#include "ObjectLibrary/AM_STD_Log.h"

// --- one segment ------------------------------------------------------------------------------

void SplineContainer::Segment::clampY()
{
    for (float* y : {&y0, &c1y, &c2y, &y1})
        *y = std::clamp(*y, 0.0f, 1.0f);
}

void SplineContainer::Segment::updateHandles()
{
    // Clamping comes first because the straight case derives its handles from the end heights.
    clampY();
    switch (kind())
    {
    case 0:
    {
        // From x0 = 0 to x1 = 0.3 the handles land at x = 0.1 and 0.2, which makes x run evenly
        // with t.
        const float dx = (x1 - x0) / 3.0f, dy = (y1 - y0) / 3.0f;
        c1x = x0 + dx;
        c1y = y0 + dy;
        c2x = x1 - dx;
        c2y = y1 - dy;
        break;
    }
    case 1:
        // Handles at x = 0.2 and 0.4 both become 0.3. Repeating the call changes nothing, as the
        // mean of two equal values is that value.
        c1x = c2x = (c1x + c2x) * 0.5f;
        c1y = c2y = (c1y + c2y) * 0.5f;
        break;
    default:
        if (c1x < x0) c1x = x0;
        if (c2x < x0) c2x = x0;
        if (c1x > x1) c1x = x1;
        if (c2x > x1) c2x = x1;
        break;
    }
}

void SplineContainer::Segment::moveStartTo(const BezierSegment::Point& p)
{
    const float dx = p.x - x0;
    x0 += dx;
    c1x += dx;
    c2x += dx;
    x1 += dx;
    // With an unchanged height the shift has kept the shape, so the handles need no re-forming.
    if (p.y == y0) return;
    const float dy = p.y - y0;
    y0 = p.y;
    // Only the first handle follows the new height; the second handle and the end keep theirs. A
    // start going from 0.2 to 0.5 takes a free handle from 0.3 to 0.6.
    c1y += dy;
    clampY();
    updateHandles();
}

void SplineContainer::Segment::splitAt(float t, Segment& left, Segment& right) const
{
    left = *this;
    right = *this;
    const float u = 1.0f - t;
    auto mix = [&](float a, float b) { return u * a + t * b; };
    // Each round mixes neighbouring points of the round before: four points give three, then two,
    // then the point on the curve. All the results are worked out before any coordinate below is
    // replaced.
    const float q0x = mix(x0, c1x), q0y = mix(y0, c1y);
    const float q1x = mix(c1x, c2x), q1y = mix(c1y, c2y);
    const float q2x = mix(c2x, x1), q2y = mix(c2y, y1);
    const float r0x = mix(q0x, q1x), r0y = mix(q0y, q1y);
    const float r1x = mix(q1x, q2x), r1y = mix(q1y, q2y);
    const float sx = mix(r0x, r1x), sy = mix(r0y, r1y);
    left.c1x = q0x;
    left.c1y = q0y;
    left.c2x = r0x;
    left.c2y = r0y;
    left.x1 = sx;
    left.y1 = sy;
    right.x0 = sx;
    right.y0 = sy;
    right.c1x = r1x;
    right.c1y = r1y;
    right.c2x = q2x;
    right.c2y = q2y;
}

float SplineContainer::Segment::solveT(float x, float t0) const
{
    steps = 0;
    // Tested before the division below, so a zero-width segment asked for its own x returns 0
    // instead of computing 0 / 0.
    if (x == x0) return 0.0f;
    if (x == x1) return 1.0f;
    float t = t0 <= 0.0f ? (x - x0) / (x1 - x0) : t0;
    // The coefficients of x(t) = a t^3 + b t^2 + c t + x0. For a straight segment from 0 to 1, a
    // and b vanish up to rounding and c is 1, so x = 0.25 is met by the linear guess 0.25 without
    // a step.
    const float a = 3.0f * c1x - x0 - 3.0f * c2x + x1;
    const float b = 3.0f * x0 - 6.0f * c1x + 3.0f * c2x;
    const float c = 3.0f * c1x - 3.0f * x0;
    auto f = [&](float v) { return ((a * v + b) * v + c) * v + x0 - x; };
    for (float value = f(t); std::fabs(value) >= 0.001f && steps < 20; value = f(t))
    {
        const float slope = (3.0f * a * t + 2.0f * b) * t + c;
        // A flat spot gives no next step: the guess so far is the answer.
        if (slope == 0.0f || !std::isfinite(slope)) break;
        t -= value / slope;
        ++steps;
    }
    return t;
}

// --- the container ----------------------------------------------------------------------------

SplineContainer::SplineContainer()
{
    segments[0].flags = kEndMarker;
}

std::int32_t SplineContainer::getCurve(std::uint32_t n) const
{
    if (n == 0) return 0;
    std::uint32_t ends = 0;
    // Curves of 3 and 2 segments have their end bits at records 2 and 4, so getCurve(1) finds the
    // first end at 2 and returns 3.
    for (std::int32_t i = 0; i < kCapacity; ++i)
        if (segment(i).isEndOfCurve() && ++ends == n) return i + 1;
    AM_STD::logPrintf("SplineContainer::getCurve( %d ) called, but wasn't found!",
                      static_cast<std::int32_t>(n));
    printStackTrace();
    return -1;
}

std::int32_t SplineContainer::getCurve(std::uint32_t n, std::int32_t offset) const
{
    const std::int32_t first = getCurve(n);
    // A failure is passed on without the offset; otherwise -1 plus an offset would look like a
    // valid index.
    return first < 0 ? first : first + offset;
}

namespace
{
// The segments from `first` to the first end of a curve; logged when there is none.
std::int32_t segmentsFrom(const SplineContainer& c, std::int32_t first, std::uint32_t n)
{
    // The count includes the end record: from record 3 with the end bit at record 4 it is 2.
    for (std::int32_t i = first; i < SplineContainer::kCapacity; ++i)
        if (c.segment(i).isEndOfCurve()) return i - first + 1;
    AM_STD::logPrintf("SplineContainer::getNumSegments( %d ) called, found no end!",
                      static_cast<std::int32_t>(n));
    printStackTrace();
    return SplineContainer::kCapacity - first;
}
} // namespace

std::int32_t SplineContainer::getNumSegments(std::uint32_t n) const
{
    const std::int32_t first = getCurve(n);
    return first < 0 ? 0 : segmentsFrom(*this, first, n);
}

float SplineContainer::getCurveLength(std::uint32_t n) const
{
    const std::int32_t first = getCurve(n);
    if (first < 0) return 0.0f;
    const std::int32_t count = segmentsFrom(*this, first, n);
    // Curves start at x = 0, so the end x of the last segment is the length itself, with no widths
    // to add up.
    return count > 0 ? segment(first + count - 1).x1 : 0.0f;
}

std::int32_t SplineContainer::segmentsUsed() const
{
    // Records are packed from 0, so the index of the first marker is also the number of segments
    // in use.
    for (std::int32_t i = 0; i < kCapacity; ++i)
        if (segment(i).flags & kEndMarker) return i;
    return kCapacity;
}

bool SplineContainer::hasRoomFor(std::int32_t count, const char* message) const
{
    const std::int32_t used = segmentsUsed();
    // With 1023 segments in use and maxSegments at 1024, one more fits. The shift then pushes the
    // marker off the end, and segmentsUsed reports 1024 because it finds none.
    if (used < kCapacity && count + used <= maxSegments) return true;
    // A full container keeps every record: the insertion is refused.
    AM_STD::logPrintf("%s", message);
    printStackTrace();
    return false;
}

void SplineContainer::chainSegments()
{
    // The start height of the first record is kept; only its x is forced to 0.
    BezierSegment::Point start{0.0f, segments[0].y0};
    for (std::int32_t i = 0; i < kCapacity && !(segment(i).flags & kEndMarker); ++i)
    {
        Segment& s = segment(i);
        // Shifts the whole segment, so its width survives: widths 0.5 and 0.25 give 0 .. 0.5 and
        // 0.5 .. 0.75. A wider or added segment therefore pushes the rest of its curve to the
        // right.
        s.moveStartTo(start);
        if (!s.isEndOfCurve())
            start = {s.x1, s.y1};
        else if (i + 1 < kCapacity)
            start = {0.0f, segment(i + 1).y0};
    }
}

void SplineContainer::insertCurve(const Segment& s)
{
    if (!hasRoomFor(1, "insertCurve: (inNumSegments + segmentsUsed()) > maxSegments")) return;
    // Runs from the top down so that each record is copied before it is overwritten; the end
    // marker moves along with the others.
    for (std::int32_t i = kCapacity - 1; i > 0; --i)
        segment(i) = segment(i - 1);
    Segment& first = segment(0);
    // The shift has already run, so s must not refer to a record of this container.
    first = s;
    // The caller's border bits are dropped: a marker copied in here would make the container look
    // empty.
    first.flags = static_cast<std::uint8_t>((s.flags & kSegmentBits) | kEndOfCurve);
    chainSegments();
}

void SplineContainer::insertSegments(const Segment& s)
{
    if (!hasRoomFor(1, "insertSegments: (inNumSegments + segmentsUsed()) > maxSegments")) return;
    // Curve 0 must already exist, since getCurve(0) returns 0 without looking at the record.
    const std::int32_t f = getCurve(0);
    for (std::int32_t i = kCapacity - 1; i > f + 1; --i)
        segment(i) = segment(i - 1);
    Segment& added = segment(f + 1);
    added = s;
    added.flags = static_cast<std::uint8_t>(s.flags & kSegmentBits);
    // When curve 0 had one segment, the added one becomes its last and takes over the end bit.
    // Left on the old record, the bit would cut the added segment off into a curve of its own.
    if (segment(f).isEndOfCurve())
    {
        segment(f).flags = static_cast<std::uint8_t>(segment(f).flags & kSegmentBits);
        added.flags |= kEndOfCurve;
    }
    chainSegments();
}

void SplineContainer::removeRecord(std::int32_t i)
{
    // Neighbours are not joined here, so a caller that needs the record's start or end must hand
    // it over first.
    for (std::int32_t j = i; j < kCapacity - 1; ++j)
        segment(j) = segment(j + 1);
    segment(kCapacity - 1) = Segment{};
}

namespace
{
// The start point and first handle of `from`, as `to` takes them over.
void takeStart(SplineContainer::Segment& to, const SplineContainer::Segment& from)
{
    to.x0 = from.x0;
    to.y0 = from.y0;
    to.c1x = from.c1x;
    to.c1y = from.c1y;
    // A shared point carries its selection twice, as end bit of one record and start bit of the
    // next. Moves to the left test the end bit and moves to the right the start bit, so both
    // copies must agree.
    to.selection = static_cast<std::uint8_t>((to.selection & SplineContainer::kEndSelected) |
                                             (from.selection & SplineContainer::kStartSelected));
}
// The end point and last handle of `from`, as `to` takes them over.
void takeEnd(SplineContainer::Segment& to, const SplineContainer::Segment& from)
{
    to.x1 = from.x1;
    to.y1 = from.y1;
    to.c2x = from.c2x;
    to.c2y = from.c2y;
    to.selection = static_cast<std::uint8_t>((to.selection & SplineContainer::kStartSelected) |
                                             (from.selection & SplineContainer::kEndSelected));
}

// The moved point of a re-insertion with the handles on either side of it.
struct MovedPoint
{
    float x, y;
    float inX, inY;   // the handle arriving at the point
    float outX, outY; // the handle leaving it
};

// Splits `split` at the moved point into `left` and `right`, which end and start there with
// the point's handles and its selection.
void splitAtMovedPoint(const SplineContainer::Segment& split, const MovedPoint& m,
                       SplineContainer::Segment& left, SplineContainer::Segment& right)
{
    // The negative start value makes solveT begin from the linear guess.
    split.splitAt(split.solveT(m.x, -1.0f), left, right);
    // solveT may stop just short of m.x, so the split point is replaced by the exact moved point
    // on both sides. This keeps the two stored copies of the point equal.
    left.x1 = m.x;
    left.y1 = m.y;
    left.c2x = m.inX;
    left.c2y = m.inY;
    right.x0 = m.x;
    right.y0 = m.y;
    right.c1x = m.outX;
    right.c1y = m.outY;
    left.selection = static_cast<std::uint8_t>((split.selection & SplineContainer::kStartSelected) |
                                               SplineContainer::kEndSelected);
    right.selection = static_cast<std::uint8_t>(SplineContainer::kStartSelected |
                                                (split.selection & SplineContainer::kEndSelected));
    // The point's height may still lie outside 0 .. 1; both calls clamp it alike. The handles
    // given by m survive only for the free kinds, as kinds 0 and 1 form their own.
    left.updateHandles();
    right.updateHandles();
}
} // namespace

bool SplineContainer::removePoint(std::uint32_t n, std::int32_t k)
{
    const std::int32_t f = getCurve(n);
    if (f < 0 || k < 0) return false;
    if (k == 0)
    {
        if (segment(f).isEndOfCurve())
        {
            AM_STD::logPrintf("Trying to remove start point from very last segment");
            return false;
        }
        if (segment(f).x1 != segment(f).x0)
        {
            AM_STD::logPrintf("Trying to remove Point 0 of curve");
            return false;
        }
        // The removed segment had no width, so the next one already starts at the same x.
        removeRecord(f);
        return true;
    }
    // Point k ends the k-th segment: for a curve starting at record 3, point 2 ends record 4. The
    // check below keeps d from running into the next curve.
    const std::int32_t d = f + k - 1;
    if (k > segmentsFrom(*this, f, n))
    {
        AM_STD::logPrintf("Trying to remove Point %d of a curve of fewer points", k);
        return false;
    }
    if (segment(d).isEndOfCurve())
    {
        AM_STD::logPrintf("Trying to remove last point...");
        if (k == 1)
        {
            AM_STD::logPrintf("Trying to remove end point from very last segment");
            return false;
        }
        if (segment(d).x0 != segment(d).x1)
        {
            AM_STD::logPrintf("Trying to remove last Point of curve with fixed length");
            return false;
        }
        removeRecord(d);
        // The removed record carried the end bit; without setting it here the curve would run on
        // into the records behind it.
        segment(d - 1).flags |= kEndOfCurve;
        AM_STD::logPrintf("Done trying to remove last point...");
        return true;
    }
    // Must come before the removal, which overwrites record d. The merged segment keeps the start
    // of d and the end, kind and border bits of d + 1.
    takeStart(segment(d + 1), segment(d));
    removeRecord(d);
    return true;
}

void SplineContainer::copyFrom(const SplineContainer& other)
{
    // The limit travels with the records, so the copy refuses insertions at the same count as its
    // source.
    maxSegments = other.maxSegments;
    segments = other.segments;
}

void SplineContainer::moveSelectedPoints(std::uint32_t n, float dx, float dy)
{
    const std::int32_t f = getCurve(n);
    if (f < 0) return;
    std::int32_t s = segmentsFrom(*this, f, n);
    // Taken before anything moves. The end x stays fixed throughout, so it also serves as the
    // right limit for moved points.
    const float length = segment(f + s - 1).x1;
    Segment& first = segment(f);
    if (first.selection & kStartSelected)
    {
        // The first point moves only vertically; its handle stays where it is.
        first.x0 = 0.0f;
        first.y0 = std::clamp(first.y0 + dy, 0.0f, 1.0f);
    }
    // Moves to the left, and purely vertical ones, go from left to right, so a selected neighbour
    // has already moved when the next point is compared with it. Points at 0.3 and 0.4 moved by
    // -0.2 become 0.1 and then 0.2 without seeming to pass each other.
    if (dx <= 0.0f)
    {
        std::int32_t i = f;
        // Counts the records still to visit, because a deletion pulls the next record down to i
        // and an end index would be wrong.
        for (std::int32_t remaining = s; remaining > 0;)
        {
            Segment& here = segment(i);
            if (!(here.selection & kEndSelected))
            {
                ++i;
                --remaining;
                continue;
            }
            const float a = here.x1 + dx;
            if (here.isEndOfCurve())
            {
                // The curve's length is fixed: the last point moves only vertically.
                here.y1 += dy;
                here.c2y += dy;
                here.updateHandles();
                ++i;
                --remaining;
                continue;
            }
            Segment& next = segment(i + 1);
            if (a >= here.x0)
            {
                here.x1 = a;
                here.y1 += dy;
                here.c2x += dx;
                here.c2y += dy;
                here.clampY();
                here.updateHandles();
                // The second copy of the point is taken from the first after clamping, so the two
                // cannot drift apart.
                next.x0 = here.x1;
                next.y0 = here.y1;
                next.c1x += dx;
                next.c1y += dy;
                next.clampY();
                next.updateHandles();
                ++i;
                --remaining;
            }
            else if (a < 0.0f)
            {
                AM_STD::logPrintf("newX < 0.f %f", static_cast<double>(a));
                takeStart(next, here);
                next.updateHandles();
                // The following segment now sits at i, so i stays and only the remaining count
                // goes down.
                removeRecord(i);
                --remaining;
                --s;
            }
            else
            {
                // Collected before takeStart, which overwrites the first handle of next that is
                // read here.
                const MovedPoint m{
                    a, here.y1 + dy, here.c2x + dx, here.c2y + dy, next.c1x + dx, next.c1y + dy};
                // Closes the gap the point leaves and frees slot i. With points at 0.2, 0.4, 0.6
                // and 0.8, moving the last to 0.3 joins 0.6 .. 1, moves 0.4 .. 0.6 up one slot,
                // and splits 0.2 .. 0.4 at 0.3 into the two slots now available.
                takeStart(next, here);
                next.updateHandles();
                // The records before the freed slot move up until one starts at or before the point.
                std::int32_t j = i;
                while (j - 1 > f && segment(j - 1).x0 > a)
                {
                    segment(j) = segment(j - 1);
                    --j;
                }
                // A copy is needed because the left half is written over this same record while
                // the split still has to read the old selection.
                const Segment split = segment(j - 1);
                splitAtMovedPoint(split, m, segment(j - 1), segment(j));
                ++i;
                --remaining;
            }
        }
        return;
    }
    // The mirror case goes from right to left for the same reason: the right neighbour has already
    // moved. It starts at the last inner point, held as the start of the last segment.
    for (std::int32_t t = f + s - 1; t > f; --t)
    {
        Segment& here = segment(t);
        if (!(here.selection & kStartSelected)) continue;
        const float a = here.x0 + dx;
        Segment& previous = segment(t - 1);
        if (a <= here.x1)
        {
            here.x0 = a;
            here.y0 += dy;
            here.c1x += dx;
            here.c1y += dy;
            here.clampY();
            here.updateHandles();
            previous.x1 = here.x0;
            previous.y1 = here.y0;
            previous.c2x += dx;
            previous.c2y += dy;
            previous.clampY();
            previous.updateHandles();
        }
        else if (a > length)
        {
            takeEnd(previous, here);
            // If the last segment goes, the one before it becomes the last and must take the end
            // bit before the record is removed.
            if (here.isEndOfCurve()) previous.flags |= kEndOfCurve;
            removeRecord(t);
            // A full container has no marker and the removal leaves its last record zeroed, so
            // this restores one. Where an earlier marker exists, segmentsUsed stops there first.
            segment(kCapacity - 1).flags |= kEndMarker;
            --s;
        }
        else
        {
            // Collected before takeEnd replaces the last handle of previous, which is read here.
            const MovedPoint m{
                a, here.y0 + dy, previous.c2x + dx, previous.c2y + dy, here.c1x + dx, here.c1y + dy};
            takeEnd(previous, here);
            previous.updateHandles();
            // The records after the freed slot move down until one ends at or after the point.
            const std::int32_t last = f + s - 1;
            std::int32_t j = t;
            while (j + 1 < last && segment(j + 1).x1 < a)
            {
                segment(j) = segment(j + 1);
                ++j;
            }
            const Segment split = segment(j + 1);
            splitAtMovedPoint(split, m, segment(j), segment(j + 1));
            // Both halves copied the flags of the split record. If that was the last segment, only
            // the right half may keep the end bit, or the curve would end at the moved point.
            segment(j).flags = static_cast<std::uint8_t>(segment(j).flags & kSegmentBits);
        }
    }
}
