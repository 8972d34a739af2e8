// Whole-curve operations of the curve record: stretching, pasting into spans, the
// envelope of two curves, fitting into a box, mirroring, smooth handles and simplifying.
#include "DovuvUzuzuzuFrame/UnoSpline.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace UnoSpline
{
namespace
{
bool isSelected(const Point& p)
{
    return (p.flags & Flag::Selected) != 0;
}

float length(float x, float y)
{
    return std::sqrt(x * x + y * y);
}

// An aim point as the fraction of the box from `from` to `to` (0.5 on an axis of no
// extent), as a segment normalises its control points.
void fractionOf(const BezierSegment::Point& from, const BezierSegment::Point& to,
                const BezierSegment::Point& aim, float& u, float& v)
{
    BezierSegment s(from, aim, aim, to);
    normalizeSegment(s, false);
    u = s.p1.x;
    v = s.p1.y;
}

// An out-handle of the given length along (u, v); an in-handle the same measured from
// (1, 1). A zero-length aim stays as it is.
void outHandle(float u, float v, float size, float& x, float& y)
{
    const float l = length(u, v);
    x = l != 0.0f ? u * size / l : u;
    y = l != 0.0f ? v * size / l : v;
}

void inHandle(float u, float v, float size, float& x, float& y)
{
    const float l = length(1.0f - u, 1.0f - v);
    x = l != 0.0f ? 1.0f - (1.0f - u) * size / l : u;
    y = l != 0.0f ? 1.0f - (1.0f - v) * size / l : v;
}
} // namespace

// --- stretching ----------------------------------------------------------------------------

void Array::stretchX(std::int32_t first, float shift, std::int32_t last, float extend)
{
    if (first < 0 || last >= size() || first > last) return;
    const float w = points[last].x - points[first].x;
    // A run of no width has no scale to divide by and stays as it is. With shift 0 the first point
    // stays put and the last moves by extend: 0 to 10 with extend 5 has factor 1.5 and ends at 15.
    if (w == 0.0f) return;
    const float anchor = points[first].x + shift, factor = (w - shift + extend) / w;
    for (std::int32_t i = first; i <= last; ++i)
        points[i].x = (points[i].x - anchor) * factor + anchor;
}

void Array::rescaleX(std::int32_t first, float newStart, std::int32_t last, float newEnd)
{
    if (first < 0 || last >= size() || first > last) return;
    // start is read before the loop, whose first step already overwrites points[first].x. When 2
    // .. 6 becomes 10 .. 20, a point at 4 goes to (4 - 2) * 10 / 4 + 10 = 15.
    const float start = points[first].x, w = points[last].x - start;
    if (w == 0.0f) return;
    for (std::int32_t i = first; i <= last; ++i)
        points[i].x = (points[i].x - start) * (newEnd - newStart) / w + newStart;
}

// --- pasting and combining -----------------------------------------------------------------

void Array::pasteCurve(const Array& source)
{
    std::vector<std::int32_t> runs;
    if (selectedRuns(runs))
    {
        // The old ends are kept before the assignment overwrites them, so the pasted curve covers
        // the same x range. An empty target has no range to keep and takes the source's.
        const std::int32_t n = size();
        const float first = n > 0 ? points[0].x : 0.0f, last = n > 0 ? points[n - 1].x : 0.0f;
        *this = source;
        if (n > 0 && size() > 0 && (points[0].x != first || points[size() - 1].x != last))
            rescaleX(0, first, size() - 1, last);
    }
    else
    {
        for (std::int32_t i = 0; i < size(); ++i)
            points[i].flags &= static_cast<std::uint16_t>(~Flag::MarkedForRemoval);
        const auto indexOf = [this](std::int32_t id)
        {
            for (std::int32_t i = 0; i < size(); ++i)
                if (points[i].id == id) return i;
            return -1;
        };
        // From the last run back: a paste renumbers the points after its span only, so
        // the ids of the runs before it still find their points.
        const auto copy = std::make_unique<Array>();
        // r stands one past the pair of ids in use: with four entries it is 4, then 2, and stops
        // at 0 before the unsigned count can wrap.
        for (std::size_t r = runs.size(); r >= 2; r -= 2)
        {
            const std::int32_t first = indexOf(runs[r - 2]), last = indexOf(runs[r - 1]);
            if (first < 0 || last < 0) continue;
            *copy = source;
            copy->rescaleX(0, points[first].x, copy->size() - 1, points[last].x);
            insertCurvePoints(*copy, true);
        }
    }
    cleanUp();
    sortAndRenumber();
}

// Halves the gap between an x where a is above b and one where it is below; the two may lie in
// either order. It ends on an exact zero, when no double is left between them, or after 100
// halvings. With 0 above, 1 below and a crossing at 0.25, mid is 0.5, then 0.25.
double bisectCrossing(const Array& a, const Array& b, double xAbove, double xBelow, bool upper)
{
    double mid = xAbove;
    for (int step = 0; step < 100; ++step)
    {
        mid = 0.5 * (xAbove + xBelow);
        const auto x = static_cast<float>(mid);
        const float d = a.valueAt(x, upper) - b.valueAt(x, upper);
        if (d == 0.0f || mid == xAbove || mid == xBelow) break;
        if (d < 0.0f)
            xBelow = mid;
        else
            xAbove = mid;
    }
    return mid;
}

std::vector<double> findCurveCrossings(const Array& a, const Array& b, bool upper)
{
    std::vector<double> crossings;
    if (a.size() == 0 || b.size() == 0) return crossings;
    const double start = std::max(a.points[0].x, b.points[0].x);
    const double end = std::max(a.points[a.size() - 1].x, b.points[b.size() - 1].x);
    const auto difference = [&](double x)
    {
        const auto at = static_cast<float>(x);
        return static_cast<double>(a.valueAt(at, upper)) - static_cast<double>(b.valueAt(at, upper));
    };
    bool above = difference(start) > 0.0;
    // One step per millionth of x, so a span of 1 evaluates both curves about a million times.
    const auto steps = static_cast<std::int64_t>((end - start) * 1000000.0);
    double lastAbove = 0.0, lastBelow = 0.0;
    for (std::int64_t i = 1; i < steps; ++i)
    {
        const double x = start + static_cast<double>(i) * (end - start) / static_cast<double>(steps);
        // Differences between the two thresholds change nothing, so curves that only touch make no
        // crossing: 0.2, 0, 0.2 leaves above true.
        const double d = difference(x);
        if (d > 1e-10)
        {
            lastAbove = x;
            if (!above)
            {
                crossings.push_back(bisectCrossing(a, b, x, lastBelow, upper));
                above = true;
            }
        }
        else if (d < -1e-9)
        {
            lastBelow = x;
            if (above)
            {
                crossings.push_back(bisectCrossing(a, b, lastAbove, x, upper));
                above = false;
            }
        }
    }
    return crossings;
}

void Array::combineWith(const Array& other, bool upper)
{
    if (size() == 0 || other.size() == 0) return;
    const auto copy = std::make_unique<Array>(other);
    if (copy->points[0].x != points[0].x || copy->maxX() != maxX())
    {
        Rect r = copy->pointBounds();
        r.x = points[0].x;
        r.width = maxX();
        copy->fitPointsInto(r);
    }
    std::vector<double> crossings = findCurveCrossings(*this, *copy, !upper);
    if (crossings.empty()) return;
    // The end of the curve closes the last stretch; without it the part after the last crossing
    // would not be compared.
    if (points[size() - 1].x > crossings.back()) crossings.push_back(points[size() - 1].x);
    const auto piece = std::make_unique<Array>();
    double from = 0.0;
    for (const double c : crossings)
    {
        // Between two crossings the curves do not change sides, so one test in the middle decides
        // the stretch: a crossing at 0.4 on a curve from 0 to 1 gives tests at 0.2 and 0.7.
        const double mid = 0.5 * (from + c);
        if (mid == 0.0) continue;
        const auto x = static_cast<float>(mid);
        // With upper set, the copy's piece goes in where this curve is not above it; without,
        // where this curve is above.
        if (upper != (valueAt(x, !upper) - copy->valueAt(x, !upper) > 0.0f))
        {
            *piece = *copy;
            piece->cropToRange(static_cast<float>(from), static_cast<float>(c));
            insertCurvePoints(*piece, true);
            sortAndRenumber();
        }
        from = c;
    }
}

// --- bounds, fitting, mirroring ------------------------------------------------------------

Array::Rect Array::pointBounds() const
{
    Rect r;
    if (size() == 0) return r;
    float x0 = points[0].x, y0 = points[0].y, x1 = x0, y1 = y0;
    for (std::int32_t i = rangeBegin(); i <= rangeEnd(); ++i)
    {
        x0 = std::min(x0, points[i].x);
        x1 = std::max(x1, points[i].x);
        y0 = std::min(y0, points[i].y);
        y1 = std::max(y1, points[i].y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// Handles need no change: they are fractions of their segment's box and move with the points.
void Array::fitPointsInto(const Rect& rect)
{
    const Rect b = pointBounds();
    // An axis of no extent gets scale 0, which puts the points on the rectangle's near edge
    // instead of dividing by zero.
    const float sx = b.width != 0.0f ? rect.width / b.width : 0.0f;
    const float sy = b.height != 0.0f ? rect.height / b.height : 0.0f;
    for (std::int32_t i = rangeBegin(); i <= rangeEnd() && size() > 0; ++i)
    {
        points[i].x = (points[i].x - b.x) * sx + rect.x;
        points[i].y = (points[i].y - b.y) * sy + rect.y;
    }
}

// Reads a copy of the range from its last point back while writing the originals from the first
// on, so x keeps its order and no value is read after it was overwritten.
void Array::mirrorX()
{
    if (size() == 0) return;
    const std::int32_t from = rangeBegin(), to = rangeEnd();
    const auto mirror = std::make_unique<Array>();
    std::int32_t at = mirror->insertPoint(points[from], -1);
    for (std::int32_t i = from + 1; i <= to && at >= 0; ++i)
        at = mirror->insertPoint(points[i], at);
    const std::int32_t m = mirror->size();
    if (m == 0) return;
    Point& first = mirror->points[0];
    Point& last = mirror->points[m - 1];
    // The first in-handle and the last out-handle belong to segments outside the range. They are
    // exchanged here in advance, so the exchange in the loop turns them back: the first point ends
    // with 1 - (1 - inX), its own inX.
    const float firstInX = 1.0f - last.outX, firstInY = 1.0f - last.outY;
    last.outX = 1.0f - first.inX;
    last.outY = 1.0f - first.inY;
    first.inX = firstInX;
    first.inY = firstInY;
    const float g = first.x, h = last.x;
    for (std::int32_t k = 0; k < m && from + k <= to; ++k)
    {
        const Point& q = mirror->points[m - 1 - k];
        Point& p = points[from + k];
        p.x = g + h - q.x;
        p.y = q.y;
        // The direction reverses, so an out-handle becomes an in-handle measured from the opposite
        // corner: outX 0.25 turns into inX 0.75.
        p.inX = 1.0f - q.outX;
        p.inY = 1.0f - q.outY;
        p.outX = 1.0f - q.inX;
        p.outY = 1.0f - q.inY;
        p.morphX = q.morphX;
        p.morphY = q.morphY;
        // Just the morph-vector flag travels with its point; the other flags stay with the
        // position.
        p.flags =
            static_cast<std::uint16_t>((p.flags & ~Flag::HasMorphVector) | (q.flags & Flag::HasMorphVector));
    }
}

// --- smooth handles ------------------------------------------------------------------------

void Array::smoothingNeighbours(std::int32_t index, float& prevX, float& prevY, float& nextX,
                                float& nextY) const
{
    const std::int32_t n = size();
    std::int32_t prev = (index - 1 + n) % n, next = (index + 1) % n;
    // A non-envelope curve whose ends have the same height is treated as a cycle. Its ends count
    // as one place, so the neighbour across the seam is the second or the second-last point, not
    // the other end.
    const bool seam = !isEnvelope() && n >= 3 && points[0].y == points[n - 1].y;
    if (seam && index == 0) prev = n - 2;
    if (seam && index == n - 1) next = 1;
    const Point& p = points[index];
    prevX = points[prev].x;
    prevY = points[prev].y;
    nextX = points[next].x;
    nextY = points[next].y;
    // Across an end only the neighbour's height is used; its x is mirrored from the inner
    // neighbour: an end at 0 with the next point at 0.2 gets prevX -0.2.
    if (index == 0) prevX = 2.0f * p.x - nextX;
    if (index == n - 1) nextX = 2.0f * p.x - prevX;
}

void Array::smoothHandles(std::int32_t index, float size)
{
    const std::int32_t n = this->size();
    if (index < 0 || index >= n || n < 2) return;
    Point& p = points[index];
    if (isEnvelope() && index == 0)
    {
        p.outX = 0.0f;
        p.outY = size;
        return;
    }
    if (isEnvelope() && index == n - 1)
    {
        p.inX = 1.0f - size;
        p.inY = 1.0f;
        return;
    }
    float prevX, prevY, nextX, nextY;
    smoothingNeighbours(index, prevX, prevY, nextX, nextY);
    // Zero or less means a peak, a valley or a level neighbour: heights 0.2, 0.8, 0.5 give -0.3 *
    // 0.6. Both handles then lie flat at the point's own height, which is 0 for the out-handle and
    // 1 for the in-handle.
    if ((nextY - p.y) * (p.y - prevY) <= 0.0f)
    {
        p.outX = size;
        p.outY = 0.0f;
        p.inX = 1.0f - size;
        p.inY = 1.0f;
        return;
    }
    const float dx = nextX - prevX, dy = nextY - prevY;
    float u, v;
    fractionOf({prevX, prevY}, {p.x, p.y}, {p.x - dx, p.y - dy}, u, v);
    // The in-handle's aim lies in the box of the segment that ends here; fractionOf gave
    // its place as a first control point, which for an in-handle is the same fraction.
    inHandle(u, v, size, p.inX, p.inY);
    // Both handles follow the line through the two neighbours. For (0, 0) and (3, 2) around (1, 1)
    // the aim is (4, 3), which is (1.5, 2) in the outgoing box; its length 2.5 scaled to size 0.25
    // leaves (0.15, 0.2).
    fractionOf({p.x, p.y}, {nextX, nextY}, {p.x + dx, p.y + dy}, u, v);
    outHandle(u, v, size, p.outX, p.outY);
}

void Array::smoothSelectedHandles(float size)
{
    const std::int32_t n = this->size();
    if (n < 2) return;
    const bool seam = !isEnvelope() && n >= 3 && points[0].y == points[n - 1].y;
    for (std::int32_t i = 0; i < n; ++i)
    {
        if (!isSelected(points[i])) continue;
        std::int32_t left = (i - 1 + n) % n, right = (i + 1) % n;
        if (seam && i == 0) left = n - 2;
        if (seam && i == n - 1) right = 1;
        const bool leftSelected = isSelected(points[left]), rightSelected = isSelected(points[right]);
        // Inside a run, or alone, a point gets both handles. At the edge of a run at most the
        // handle on the selected side changes, so the segment outside the selection keeps its
        // shape.
        if (leftSelected == rightSelected)
        {
            smoothHandles(i, size);
            continue;
        }
        Point& p = points[i];
        float prevX, prevY, nextX, nextY;
        smoothingNeighbours(i, prevX, prevY, nextX, nextY);
        const bool level = (nextY - p.y) * (p.y - prevY) <= 0.0f;
        if (leftSelected && i > 0 && i + 1 < n)
        {
            if (level)
            {
                p.inX = 1.0f - size;
                p.inY = 1.0f;
                continue;
            }
            // Opposite the out control point, in the box of the segment that ends here.
            const Point &l = points[i - 1], &r = points[i + 1];
            // The out-handle as a real position, then mirrored through the point: p.x 4, r.x 8 and
            // outX 0.25 put it at 5 and its mirror at 3, which is 0.5 of a box from 2 to 4.
            const float ox = p.x + (r.x - p.x) * p.outX, oy = p.y + (r.y - p.y) * p.outY;
            float u, v;
            fractionOf({l.x, l.y}, {p.x, p.y}, {2.0f * p.x - ox, 2.0f * p.y - oy}, u, v);
            inHandle(u, v, size, p.inX, p.inY);
        }
        else if (rightSelected && i > 0 && i + 1 < n)
        {
            if (level)
            {
                p.outX = size;
                p.outY = 0.0f;
                continue;
            }
            const Point &l = points[i - 1], &r = points[i + 1];
            const float ix = l.x + (p.x - l.x) * p.inX, iy = l.y + (p.y - l.y) * p.inY;
            float u, v;
            fractionOf({p.x, p.y}, {r.x, r.y}, {2.0f * p.x - ix, 2.0f * p.y - iy}, u, v);
            outHandle(u, v, size, p.outX, p.outY);
        }
    }
}

// --- simplifying ---------------------------------------------------------------------------

void sampleBezierSegment(const Point& from, const Point& to, std::vector<BezierSegment::Point>& polyline)
{
    // The start goes in only for an empty list, so a second call joins on without doubling the
    // shared point. Two segments make 511 + 510 = 1021 points, within the 1024 that simplify
    // reserves.
    if (polyline.empty()) polyline.push_back({from.x, from.y});
    const BezierSegment s(from, to);
    for (int i = 1; i <= 509; ++i)
        polyline.push_back(s.pointAt(static_cast<double>(i) / 512.0));
    polyline.push_back({to.x, to.y});
}

namespace
{
float distanceToChord(const BezierSegment::Point& p, const BezierSegment::Point& a,
                      const BezierSegment::Point& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float l2 = dx * dx + dy * dy;
    // t is held to 0 .. 1, so a point beyond either end is measured to that end; a chord of no
    // length counts as its start point.
    const float t = l2 > 0.0f ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0f, 1.0f) : 0.0f;
    return length(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// A coarse pass over chords of the polyline finds the stretch nearest the point, a fine
// pass over that stretch's own segments measures it.
float distanceToPolyline(const BezierSegment::Point& p, const std::vector<BezierSegment::Point>& line)
{
    const auto m = static_cast<std::int32_t>(line.size());
    if (m < 2) return 1.0f;
    // With 1021 points q is 31, so 32 chords and then 32 single segments are measured instead of
    // all 1020.
    const std::int32_t q = std::max(4, m / 32);
    float best = 1.0f;
    std::int32_t chord = -1;
    for (std::int32_t n = 1; n + q < m; n += q)
    {
        const float d = distanceToChord(p, line[static_cast<std::size_t>(n - 1)],
                                        line[static_cast<std::size_t>(std::min(n + q, m - 1))]);
        if (d < best)
        {
            best = d;
            chord = n;
        }
    }
    if (chord < 0) return best;
    for (std::int32_t k = chord - 1; k < std::min(chord + q, m - 1); ++k)
        best = std::min(best, distanceToChord(p, line[static_cast<std::size_t>(k)],
                                              line[static_cast<std::size_t>(k + 1)]));
    return best;
}
} // namespace

// Tries three settings of each of the four handle values around the best so far, then halves the
// step. The result is the root mean square distance to the polyline. The handles are written even
// when the fit is poor, so a caller that may refuse it passes copies, as simplify does.
float fitBezierSegmentHandles(Point& from, Point& to, const std::vector<BezierSegment::Point>& polyline)
{
    float value[4] = {0.5f, 0.5f, 0.5f, 0.5f}; // from's out x, y; to's in x, y
    // Steps of 0.25, 0.125 and so on add up to less than 0.5, so the handles stay between 0 and 1.
    float best = 1.0f, step = 0.25f;
    for (int iteration = 0; iteration < 20; ++iteration)
    {
        // Fixed for the whole sweep, since value moves as soon as a better try is found.
        const float centre[4] = {value[0], value[1], value[2], value[3]};
        for (int k = 0; k < 81; ++k)
        {
            // The base-3 digits of k choose down, stay or up for each value: k = 50 gives 1, 2, 1,
            // 2, so the second and fourth go up a step, and k = 40 is the centre itself.
            const int digits[4] = {k / 27, (k / 9) % 3, (k % 9) / 3, k % 3};
            float tried[4];
            for (int d = 0; d < 4; ++d)
                tried[d] = centre[d] + static_cast<float>(digits[d] - 1) * step;
            Point a = from, b = to;
            a.outX = tried[0];
            a.outY = tried[1];
            b.inX = tried[2];
            b.inY = tried[3];
            const BezierSegment s(a, b);
            float sum = 0.0f;
            for (int j = 1; j <= 127; ++j)
            {
                const float d = distanceToPolyline(s.pointAt(static_cast<double>(j) / 128.0), polyline);
                sum += d * d;
            }
            const float error = std::sqrt(sum / 127.0f);
            if (error < best)
            {
                best = error;
                std::copy(tried, tried + 4, value);
            }
        }
        step *= 0.5f;
    }
    from.outX = value[0];
    from.outY = value[1];
    to.inX = value[2];
    to.inY = value[3];
    return best;
}

// Removes selected points whose two segments can be replaced by one within the tolerance, and
// returns how many went. Each pass measures against the curve the last one left, and the loop ends
// with a pass that marks nothing.
std::int32_t Array::simplify(float tolerance, bool isolatedOnly)
{
    for (std::int32_t i = 0; i < size(); ++i)
        points[i].flags &= static_cast<std::uint16_t>(~Flag::MarkedForRemoval);
    const std::int32_t before = size();
    std::vector<BezierSegment::Point> polyline;
    polyline.reserve(1024);
    for (;;)
    {
        const std::int32_t n = size();
        if (n - 1 <= 1) break;
        bool marked = false;
        for (std::int32_t i = 1; i <= n - 2; ++i)
        {
            Point& p = points[i];
            if (!isSelected(p)) continue;
            const bool left = isSelected(points[i - 1]), right = isSelected(points[i + 1]);
            // A candidate stands alone or, unless isolatedOnly is set, has both neighbours
            // selected; the edge points of a run stay.
            if (!((!left && !right) || (left && right && !isolatedOnly))) continue;
            // A point well above or below both neighbours is kept without the costly fit: between
            // 0.2 and 0.6 with tolerance 0.01 it must lie in 0.19 .. 0.61.
            const float low = std::min(points[i - 1].y, points[i + 1].y) - tolerance;
            const float high = std::max(points[i - 1].y, points[i + 1].y) + tolerance;
            if (!(p.y >= low && p.y <= high)) continue;
            polyline.clear();
            sampleBezierSegment(points[i - 1], p, polyline);
            sampleBezierSegment(p, points[i + 1], polyline);
            // The fit writes into copies, so a refused one leaves the curve as it was.
            Point a = points[i - 1], b = points[i + 1];
            if (fitBezierSegmentHandles(a, b, polyline) > tolerance) continue;
            p.flags |= Flag::MarkedForRemoval;
            points[i - 1].outX = a.outX;
            points[i - 1].outY = a.outY;
            points[i + 1].inX = b.inX;
            points[i + 1].inY = b.inY;
            marked = true;
            // Removing point 3 refits point 4's in-handle, so 4 stays for this pass and the loop's
            // own increment goes on at 5.
            ++i; // the next point is this fit's end
        }
        if (!marked) break;
        removeMarked();
        sortAndRenumber();
    }
    return before - size();
}
} // namespace UnoSpline
