/*
 * Builds, joins, clips and thins outlines in two forms: lists of cubic Bezier segments and lists
 * of points, both split into subpaths by break markers. Arcs and gap fillers add cubics,
 * flattenCubic turns a cubic into points, and each form has its own clipper. Both clippers share
 * one sign rule, a positive cross product of edge and point being outside, so the clip polygon
 * must be convex and wound to suit. No state is kept between calls; results go into the caller's
 * arrays.
 */
#include "AM_View/graphics/AM_PathGeometry.h"

#include "DovuvUzuzuzuFrame/PolylineMath.h"

#include "ObjectLibrary/AM_STD_Log.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>
#include <utility>

namespace
{
bool samePoint(const vec2& a, const vec2& b)
{
    return a.x == b.x && a.y == b.y;
}
bool samePoint(const BezierSegment::Point& a, const BezierSegment::Point& b)
{
    return a.x == b.x && a.y == b.y;
}
vec2 operator-(const vec2& a, const vec2& b)
{
    return {a.x - b.x, a.y - b.y};
}
vec2 operator+(const vec2& a, const vec2& b)
{
    return {a.x + b.x, a.y + b.y};
}
vec2 operator*(const vec2& a, float s)
{
    return {a.x * s, a.y * s};
}
float lengthOf(const vec2& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}
vec2 unitOf(const vec2& v)
{
    const float l = lengthOf(v);
    return l > 0.0f ? vec2{v.x / l, v.y / l} : vec2{0.0f, 0.0f};
}
// Just p0 is looked at, so a break is a segment whose start carries the marker.
bool isBreakSegment(const BezierSegment& s)
{
    return isBreakMarker(toVec2(s.p0));
}
} // namespace

// Finds the real roots of a*t^3 + b*t^2 + c*t + d and returns their count, 0 to 3, with the roots
// unsorted. Leading coefficients smaller than 0.001 count as zero and lower the degree, so the
// caller's scaling decides which branch runs. Entries past the count stay unset.
std::int32_t solveCubic(double a, double b, double c, double d, double roots[3])
{
    if (std::fabs(a) < 0.001)
    {
        if (std::fabs(b) < 0.001)
        {
            if (std::fabs(c) < 0.001) return 0;
            roots[0] = -d / c;
            return 1;
        }
        const double disc = c * c - 4.0 * b * d;
        if (disc < 0.0) return 0;
        const double s = std::sqrt(disc);
        roots[0] = (-c + s) / (2.0 * b);
        roots[1] = (-c - s) / (2.0 * b);
        return 2;
    }
    const double b1 = b / a, c1 = c / a, d1 = d / a;
    const double p = (3.0 * c1 - b1 * b1) / 3.0;
    const double q = (2.0 * b1 * b1 * b1 - 9.0 * b1 * c1 + 27.0 * d1) / 27.0;
    const double D = std::pow(p / 3.0, 3.0) + (q / 2.0) * (q / 2.0);
    const double shift = b1 / 3.0;
    if (D < 0.0)
    {
        // Three real roots by the trigonometric form. D < 0 forces p < 0, so m is positive; the
        // clamp keeps rounding from leaving the domain of acos. For t^3 - 6t^2 + 11t - 6, p is -1,
        // q is 0 and phi is 90 degrees, which gives 3, 1, 2.
        const double m = std::sqrt(std::pow(-p / 3.0, 3.0));
        const double phi = std::acos(std::clamp(-q / (2.0 * m), -1.0, 1.0));
        for (int k = 0; k < 3; ++k)
            roots[k] = 2.0 * std::cbrt(m) * std::cos((phi + 2.0 * std::numbers::pi * k) / 3.0) - shift;
        return 3;
    }
    if (D > 0.0)
    {
        const double s = std::sqrt(D);
        roots[0] = std::cbrt(s - q / 2.0) - std::cbrt(s + q / 2.0) - shift;
        return 1;
    }
    // With D at 0 a double root is listed once, as -u - shift; a triple root gives two equal
    // entries.
    const double u = std::cbrt(-q / 2.0);
    roots[0] = 2.0 * u - shift;
    roots[1] = -u - shift;
    return 2;
}

BezierSegment transformSegment(const BezierSegment& s, const vec2& col0, const vec2& col1)
{
    const auto apply = [&](const BezierSegment::Point& p) {
        return BezierSegment::Point{col0.x * p.x + col1.x * p.y, col0.y * p.x + col1.y * p.y};
    };
    return {apply(s.p0), apply(s.p1), apply(s.p2), apply(s.p3)};
}

// Appends the curve as a polyline that gets more pieces the farther its control points lie from
// the chord. A curve that ends where it starts adds nothing, which also keeps chord above zero for
// the division below.
void flattenCubic(std::vector<vec2>& points, const BezierSegment& s)
{
    if (samePoint(s.p0, s.p3)) return;
    const vec2 start = toVec2(s.p0);
    if (points.empty() || lengthOf(start - points.back()) > 0.1f) points.push_back(start);

    // Distances from the chord in double precision: a curve exactly at the one-piece
    // bound must not be pushed into two pieces by float rounding.
    const double cx = double(s.p3.x) - s.p0.x, cy = double(s.p3.y) - s.p0.y;
    const double chord = std::sqrt(cx * cx + cy * cy);
    const auto offChord = [&](const BezierSegment::Point& p)
    { return std::fabs((double(p.x) - s.p0.x) * cy - (double(p.y) - s.p0.y) * cx) / chord; };
    const double dist = std::max(offChord(s.p1), offChord(s.p2));
    if (dist > 0.0)
    {
        // A distance of 0.24 gives sqrt(9) = 3 pieces, hence points at 1/3 and 2/3 before the end
        // point. The 1e-9 absorbs rounding just above a whole number, and the cap is tested before
        // the cast so that a huge value can't overflow the int.
        const double pieces = std::ceil(std::sqrt(3.0 * dist / 0.08) - 1e-9);
        const int n = pieces > 256.0 ? 256 : std::max(1, static_cast<int>(pieces));
        for (int i = 1; i < n; ++i)
            points.push_back(toVec2(s.pointAt(static_cast<double>(i) / n)));
    }
    points.push_back(toVec2(s.p3));
}

BezierSegment straightSegment(const vec2& from, const vec2& to)
{
    const vec2 d = to - from;
    return {toPoint(from), toPoint(from + d * (1.0f / 3.0f)), toPoint(from + d * (2.0f / 3.0f)), toPoint(to)};
}

void closeHolesInSplineArray(SplineArray& segments)
{
    for (std::size_t i = 1; i < segments.size(); ++i)
    {
        const BezierSegment& previous = segments[i - 1];
        const BezierSegment& current = segments[i];
        if (isBreakSegment(current) || isBreakSegment(previous) || samePoint(current.p0, previous.p3))
            continue;
        // Built before the insert, which invalidates the references previous and current. The
        // extra step of i then skips the new piece: with the gap put at 3, the old segment moves
        // to 4 and is next compared with 5.
        const BezierSegment gap = straightSegment(toVec2(previous.p3), toVec2(current.p0));
        segments.insert(segments.begin() + static_cast<std::ptrdiff_t>(i), gap);
        ++i;
    }
}

// Fills inner gaps first, then takes each run of segments between breaks as a subpath and, with
// closeSubpaths, links its end to its start by a straight piece. A list of fewer than two segments
// is left alone, so a lone curve stays open.
void closeSplineArray(SplineArray& segments, bool closeSubpaths)
{
    if (segments.size() < 2) return;
    closeHolesInSplineArray(segments);
    std::size_t first = 0;
    while (first < segments.size())
    {
        if (isBreakSegment(segments[first]))
        {
            ++first;
            continue;
        }
        std::size_t last = first;
        while (last + 1 < segments.size() && !isBreakSegment(segments[last + 1]))
        {
            if (!samePoint(segments[last + 1].p0, segments[last].p3))
            {
                AM_STD::logPrintf("WHY? Should be closed by closeHolesInSplineArray");
                segments[last].p3 = segments[first].p0;
            }
            ++last;
        }
        if (closeSubpaths && !samePoint(segments[last].p3, segments[first].p0))
        {
            segments.insert(segments.begin() + static_cast<std::ptrdiff_t>(last + 1),
                            straightSegment(toVec2(segments[last].p3), toVec2(segments[first].p0)));
            ++last;
        }
        first = last + 1;
    }
}

// Adds an arc around centre from start, with their distance as the radius and the sign of the
// sweep as the direction. Each cubic covers up to 90 degrees: a sweep of 200 becomes 90, 90 and
// 20.
void appendArc(SplineArray& segments, const vec2& centre, const vec2& start, float sweepDegrees)
{
    // A hundred turns is far beyond any drawing; a larger sweep would also stop
    // shrinking by 90 once floats can no longer tell the difference.
    if (!std::isfinite(sweepDegrees) || std::fabs(sweepDegrees) > 36000.0f)
    {
        AM_STD::logPrintf("appendArc: sweep of %f degrees ignored", sweepDegrees);
        return;
    }
    vec2 from = start;
    float rest = sweepDegrees;
    while (rest != 0.0f)
    {
        const float piece = std::clamp(rest, -90.0f, 90.0f);
        rest = (rest > 90.0f || rest < -90.0f) ? rest - piece : 0.0f;

        const vec2 rel = from - centre;
        const double r = lengthOf(rel);
        const double beta = piece * std::numbers::pi / 180.0;
        // Handle length relative to the radius, about 0.5523 for 90 degrees. It changes sign with
        // beta, so backward sweeps need no case of their own.
        const double k = 4.0 / 3.0 * std::tan(beta / 4.0);
        const double cb = std::cos(beta), sb = std::sin(beta);
        const double pts[4][2] = {
            {r, 0.0}, {r, k * r}, {r * cb + k * r * sb, r * sb - k * r * cb}, {r * cb, r * sb}};
        const double rot = std::atan2(rel.y, rel.x);
        AM_STD::logPrintf("end %f %f %f %f", static_cast<float>(pts[3][0]), static_cast<float>(pts[3][1]),
                          static_cast<float>(r), piece);
        AM_STD::logPrintf("%f rotate %f", piece, static_cast<float>(rot * 180.0 / std::numbers::pi));
        const double cr = std::cos(rot), sr = std::sin(rot);
        BezierSegment s;
        BezierSegment::Point* out[4] = {&s.p0, &s.p1, &s.p2, &s.p3};
        for (int i = 0; i < 4; ++i)
            *out[i] = {static_cast<float>(pts[i][0] * cr - pts[i][1] * sr + centre.x),
                       static_cast<float>(pts[i][0] * sr + pts[i][1] * cr + centre.y)};
        // The rotated start carries rounding errors; the exact point replaces it, because
        // samePoint has no tolerance and would see a hole.
        s.p0 = toPoint(from);
        segments.push_back(s);
        from = toVec2(s.p3);
    }
}

namespace
{
// The numerators and the denominator of the crossing's segment parameters, shared by
// both intersection tests.
struct LineCrossing
{
    float na, nb, den;
};
// na / den is the position of the crossing along a-b, nb / den that along c-d, each running from 0
// to 1 between the end points. den is 0 for parallel lines.
LineCrossing lineCrossing(const vec2& a, const vec2& b, const vec2& c, const vec2& d)
{
    return {(d.x - c.x) * (a.y - c.y) - (d.y - c.y) * (a.x - c.x),
            (b.x - a.x) * (a.y - c.y) - (b.y - a.y) * (a.x - c.x),
            (d.y - c.y) * (b.x - a.x) - (d.x - c.x) * (b.y - a.y)};
}
} // namespace

// Returns 1 when the crossing lies within both segments, 2 when just the extended lines meet, 0
// for parallel lines. For (0,0)-(2,0) and (1,-1)-(1,1), na and nb are 2 and den is 4, so out is
// (1,0) and the answer is 1.
std::int32_t vec2RayIntersect(const vec2& a, const vec2& b, const vec2& c, const vec2& d, vec2& out)
{
    const LineCrossing l = lineCrossing(a, b, c, d);
    constexpr float eps = 0.00001f;
    // Coinciding lines must be caught before the parallel test, which they would meet too; they
    // get the midpoint of a-b instead of (0,0).
    if (std::fabs(l.na) < eps && std::fabs(l.nb) < eps && std::fabs(l.den) < eps)
    {
        out = {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
        return 0;
    }
    if (std::fabs(l.den) < eps)
    {
        out = {0.0f, 0.0f};
        return 0;
    }
    const float ua = l.na / l.den, ub = l.nb / l.den;
    out = a + (b - a) * ua;
    return (ua >= 0.0f && ua <= 1.0f && ub >= 0.0f && ub <= 1.0f) ? 1 : 2;
}

// The codes differ from those of vec2RayIntersect: 1 is a crossing within both segments, 2 means
// coinciding lines, 0 anything else. The numerators are computed again because kind 0 covers both
// coinciding and parallel lines.
std::int32_t intersectSegments(const vec2& a, const vec2& b, const vec2& c, const vec2& d, vec2& out)
{
    vec2 crossing;
    const std::int32_t kind = vec2RayIntersect(a, b, c, d, crossing);
    const LineCrossing l = lineCrossing(a, b, c, d);
    if (kind == 0 && std::fabs(l.den) < 0.00001f && std::fabs(l.na) < 0.00001f && std::fabs(l.nb) < 0.00001f)
    {
        out = crossing;
        return 2;
    }
    if (kind == 1)
    {
        out = crossing;
        return 1;
    }
    out = {0.0f, 0.0f};
    return 0;
}

vec2 pointToSegmentVector(const vec2& p, const vec2& a, const vec2& b)
{
    return PolylineMath::pointToSegmentVector(p, a, b);
}

// Returns 1 inside, 0 on the boundary and -1 outside; lying on the outer side of a single edge is
// enough for -1. With corners (0,0), (0,10), (10,10), (10,0) the point (5,5) is inside. edge says
// where to start and comes back as the edge touched or, for -1, one that has the point outside.
// Fewer than two corners answer 1.
std::int32_t classifyPointAgainstPolygon(const vec2& p, const std::vector<vec2>& polygon, std::int32_t& edge,
                                         bool search)
{
    const auto n = static_cast<std::int32_t>(polygon.size());
    if (n < 2) return 1;
    edge = ((edge % n) + n) % n;
    bool outside = false;
    float bestMiddle = FLT_MAX;
    std::int32_t bestEdge = edge;
    for (std::int32_t visited = 0; visited < n; ++visited, edge = (edge + 1) % n)
    {
        const vec2& a = polygon[static_cast<std::size_t>(edge)];
        const vec2& b = polygon[static_cast<std::size_t>((edge + 1) % n)];
        if (samePoint(p, a)) return 0;
        const vec2 ab = b - a, ap = p - a;
        const float side = ap.x * -ab.y + ap.y * ab.x;
        const float len2 = ab.x * ab.x + ab.y * ab.y;
        const float t = len2 > 0.0f ? (ap.x * ab.x + ap.y * ab.y) / len2 : 0.0f;
        if (side == 0.0f && t >= 0.0f && t <= 1.0f) return 0;
        if (side > 0.0f)
        {
            if (!search) return -1;
            outside = true;
            // Beyond a corner, two edges can have the point outside; the one whose middle is
            // closest to the point's projection wins. In the square above, (12,11) has t = 1.2 on
            // edge 1 and -0.1 on edge 2, so edge 2 is taken.
            if (std::fabs(t - 0.5f) < bestMiddle)
            {
                bestMiddle = std::fabs(t - 0.5f);
                bestEdge = edge;
            }
        }
    }
    if (!outside) return 1;
    edge = bestEdge;
    return -1;
}

namespace
{
// Writes the output of clipPath. While the path is outside, run lists the boundary edges passed
// since the exit, each a neighbour of the one before, and outputRun turns them into corners. It
// holds references, so polygon and out must outlive it.
struct Clipper
{
    const std::vector<vec2>& polygon;
    std::vector<vec2>& out;
    std::vector<std::int32_t> run;

    std::int32_t n() const { return static_cast<std::int32_t>(polygon.size()); }
    const vec2& vertex(std::int32_t i) const
    {
        return polygon[static_cast<std::size_t>(((i % n()) + n()) % n())];
    }

    void append(const vec2& p)
    {
        if (!out.empty() &&
            (std::fabs(p.x - out.back().x) > 1500.0f || std::fabs(p.y - out.back().y) > 1500.0f))
        {
            AM_STD::logPrintf("Large Jump %f %f - %f %f", p.x, p.y, out.back().x, out.back().y);
            printStackTrace();
        }
        else if (p.x == 0.0f && p.y == 0.0f)
        {
            AM_STD::logPrintf("ZeroVector");
            printStackTrace();
        }
        out.push_back(p);
    }

    // The crossing of a-b with the boundary, edges tried from `from` on; when none is
    // found (float noise at a vertex), the boundary point nearest `near` stands in.
    std::int32_t crossing(const vec2& a, const vec2& b, std::int32_t from, const vec2& near, vec2& at) const
    {
        for (std::int32_t k = 0; k < n(); ++k)
        {
            const std::int32_t e = (((from + k) % n()) + n()) % n();
            vec2 x;
            if (intersectSegments(a, b, vertex(e), vertex(e + 1), x) == 1)
            {
                at = x;
                return e;
            }
        }
        // The fallback accepts distances below 1000; with the boundary farther away, near itself
        // and the starting edge are returned.
        float best = 1000.0f;
        std::int32_t bestEdge = ((from % n()) + n()) % n();
        at = near;
        for (std::int32_t e = 0; e < n(); ++e)
        {
            const vec2 v = pointToSegmentVector(near, vertex(e), vertex(e + 1));
            const float d = lengthOf(v);
            if (d < best)
            {
                best = d;
                bestEdge = e;
                at = near - v;
            }
        }
        return bestEdge;
    }

    // Extends the run edge by edge until it ends at a, forward if fewer than count / 2 steps lie
    // ahead, else backward. With four edges, 0 to 1 adds 1, while 0 to 2 adds 3 and then 2.
    void extendRun(std::int32_t a)
    {
        if (run.empty())
        {
            run.push_back(a);
            return;
        }
        if (run.back() == a) return;
        const std::int32_t count = n();
        const auto forwardStep = [&](std::int32_t from, std::int32_t to) { return to == (from + 1) % count; };
        const bool forward = ((a - run.back() + count) % count) < count / 2;
        // Going back to the edge before cancels the last step, so a path that swings round a
        // corner and returns leaves no corner behind.
        if (run.size() >= 2 && run[run.size() - 2] == a)
        {
            run.pop_back();
            return;
        }
        // A change of direction first unwinds the run, down to a if it is there, else to the first
        // edge, and continues from that.
        if (run.size() >= 2 && forwardStep(run[run.size() - 2], run.back()) != forward)
        {
            while (run.size() > 1 && run.back() != a)
                run.pop_back();
            if (run.back() == a) return;
        }
        for (std::int32_t steps = 0; steps < count && run.back() != a; ++steps)
            run.push_back(forward ? (run.back() + 1) % count : (run.back() - 1 + count) % count);
    }

    // A forward step from edge e to e + 1 passes vertex e + 1, a backward step from e to
    // e - 1 passes vertex e.
    void outputRun()
    {
        for (std::size_t i = 1; i < run.size(); ++i)
        {
            const bool forward = run[i] == (run[i - 1] + 1) % n();
            append(vertex(forward ? run[i] : run[i - 1]));
        }
    }

    // Handles a segment with both ends outside that may still cut through the polygon. With
    // exactly two crossings it writes the corners pending up to the entry edge, then the entry and
    // exit points. On false, out and run are unchanged.
    bool shootThrough(const vec2& a, const vec2& b)
    {
        vec2 hits[2];
        std::int32_t edges[2] = {0, 0};
        std::int32_t found = 0;
        for (std::int32_t e = 0; e < n(); ++e)
        {
            vec2 x;
            if (intersectSegments(a, b, vertex(e), vertex(e + 1), x) != 1) continue;
            if (found < 2)
            {
                hits[found] = x;
                edges[found] = e;
            }
            ++found;
        }
        if (found == 0) return false;
        if (found != 2)
        {
            AM_STD::logPrintf("ALERT resolveShootThrough numCrossingsFound != 0");
            return false;
        }
        if (lengthOf(hits[1] - a) < lengthOf(hits[0] - a))
        {
            std::swap(hits[0], hits[1]);
            std::swap(edges[0], edges[1]);
        }
        extendRun(edges[0]);
        outputRun();
        append(hits[0]);
        append(hits[1]);
        return true;
    }
};
} // namespace

namespace
{
// The crossings of one segment with an edge's line, in the edge's frame where y' is the
// signed distance from the line (positive outside): roots of y'(t) in [0.01, 1], ascending,
// with the cubic's coefficients (scaled by 0.01, as the tolerances below are meant for).
struct EdgeCrossings
{
    double a, b, c;
    double roots[3];
    std::int32_t count = 0;
    float startSide, endSide;

    double slopeAt(double t) const { return (3.0 * a * t + 2.0 * b) * t + c; }
};

// Moves the edge's start to the origin and turns the edge onto the x axis, so a crossing is a zero
// of y'. The control values become power coefficients for solveCubic; scaled by 0.01, a cubic term
// below 0.1 counts as zero there.
EdgeCrossings edgeCrossings(const BezierSegment& s, const vec2& origin, const vec2& col0, const vec2& col1)
{
    const auto moved = [&](const BezierSegment::Point& p) {
        return BezierSegment::Point{p.x - origin.x, p.y - origin.y};
    };
    const BezierSegment t =
        transformSegment({moved(s.p0), moved(s.p1), moved(s.p2), moved(s.p3)}, col0, col1);
    const double l = t.p0.y, i = t.p1.y, j = t.p2.y, k = t.p3.y;
    EdgeCrossings e;
    e.a = 0.01 * (-l + 3.0 * i - 3.0 * j + k);
    e.b = 0.01 * (3.0 * l - 6.0 * i + 3.0 * j);
    e.c = 0.01 * (3.0 * i - 3.0 * l);
    e.startSide = t.p0.y;
    e.endSide = t.p3.y;
    double all[3];
    const std::int32_t n = solveCubic(e.a, e.b, e.c, 0.01 * l, all);
    // Roots below 0.01 are left out: the part kept after a cut begins on the line and would
    // otherwise be cut at its own start again.
    for (std::int32_t r = 0; r < n; ++r)
        if (all[r] >= 0.01 && all[r] <= 1.0) e.roots[e.count++] = all[r];
    // At most three: a plain insertion sort.
    for (std::int32_t r = 1; r < e.count; ++r)
        for (std::int32_t q = r; q > 0 && e.roots[q - 1] > e.roots[q]; --q)
            std::swap(e.roots[q - 1], e.roots[q]);
    return e;
}
} // namespace

// Clips in place against one edge line after the other, so what one edge leaves is the next one's
// input. Breaks are kept, and a segment lying on the line counts as inside. Cuts leave holes
// between segments, which closeHolesInSplineArray can bridge.
void clipSplineArrayToPolygon(SplineArray& segments, const std::vector<vec2>& polygon)
{
    const auto n = polygon.size();
    for (std::size_t edge = 0; edge < n && !segments.empty(); ++edge)
    {
        const vec2& from = polygon[edge];
        const vec2 along = polygon[(edge + 1) % n] - from;
        const float length = lengthOf(along);
        if (!(length > 0.0f)) continue;
        const float cs = along.x / length, sn = along.y / length;
        const vec2 col0{cs, -sn}, col1{sn, cs};
        // A cubic crosses a line at most three times, so a segment is cut at most that often
        // per edge; the bound only stops float noise from finding crossings forever.
        std::size_t budget = segments.size() * 8 + 64;
        std::size_t i = 0;
        while (i < segments.size())
        {
            // Running out ends the work for this edge alone, leaving the remaining segments uncut
            // by it; the next edge gets a fresh budget.
            if (budget-- == 0)
            {
                AM_STD::logPrintf("clipSplineArrayToPolygon: too many crossings on edge %d",
                                  static_cast<int>(edge));
                break;
            }
            const BezierSegment s = segments[i];
            if (isBreakSegment(s))
            {
                ++i;
                continue;
            }
            const EdgeCrossings e = edgeCrossings(s, from, col0, col1);
            if (e.count == 0 || (e.count == 1 && e.roots[0] > 0.99))
            {
                // No crossing to cut at: the whole segment goes with the side of its end
                // (or, crossing only at its very end, of its start).
                const float side = e.count == 0 ? e.endSide : e.startSide;
                if (side > 0.0f)
                    segments.erase(segments.begin() + static_cast<std::ptrdiff_t>(i));
                else
                    ++i;
                continue;
            }
            bool cut = false;
            for (std::int32_t r = 0; r < e.count && !cut; ++r)
            {
                const double t = e.roots[r];
                const double slope = e.slopeAt(t);
                if (std::fabs(slope) < 0.01) continue; // touching the line, not crossing it
                cut = true;
                // One cut is made per pass. If more roots follow, the right part is examined again
                // as a segment of its own, because the remaining roots belong to the parameter of
                // the uncut curve.
                const bool more = r + 1 < e.count;
                BezierSegment left, right;
                splitSegment(s, static_cast<float>(t), left, right);
                if (slope < 0.0)
                {
                    // Coming inside: the part before is dropped; the rest may leave again.
                    segments[i] = right;
                    if (!more) ++i;
                }
                else
                {
                    // Going outside: the part after is examined next when it may come back.
                    segments[i] = left;
                    if (more) segments.insert(segments.begin() + static_cast<std::ptrdiff_t>(i) + 1, right);
                    ++i;
                }
            }
            if (!cut) ++i;
        }
    }
}

// Clips a closed path, its last point being joined to its first. out should be empty on entry,
// since emptiness is read as nothing written yet; a path wholly outside can return true with
// nothing added. The square (0,0), (0,10), (10,10), (10,0) and the path (5,5), (15,5), (5,20) give
// (5,10), (5,5), (10,5), (10,10): closing entry, start, exit and the corner between.
bool clipPath(const std::vector<vec2>& path, const std::vector<vec2>& polygon, std::vector<vec2>& out)
{
    if (path.size() < 2)
    {
        AM_STD::logPrintf("Path to small to clip");
        return false;
    }
    if (polygon.size() < 2)
    {
        AM_STD::logPrintf("Path to small to be clipping path");
        return false;
    }
    Clipper c{polygon, out, {}};
    std::int32_t firstEdge = 0, lastEdge = 0;
    const vec2& first = path.front();
    const vec2& last = path.back();
    const std::int32_t firstClass = classifyPointAgainstPolygon(first, polygon, firstEdge, true);
    const std::int32_t lastClass = classifyPointAgainstPolygon(last, polygon, lastEdge, true);
    const bool startedOutside = firstClass < 0;
    // Where the closing segment comes back in when the path starts inside but ends
    // outside: the boundary run pending at the end is taken on to it.
    std::int32_t closingEntryEdge = -1;
    if (startedOutside)
    {
        if (lastClass >= 0)
        {
            vec2 x;
            c.crossing(last, first, firstEdge, first, x);
            c.append(x);
        }
        else if (lastEdge != firstEdge)
        {
            // Two points beyond the same edge line can't have the polygon between them, so this is
            // tried for different edges alone.
            c.shootThrough(last, first);
        }
        c.run.clear();
        c.extendRun(firstEdge);
    }
    else
    {
        if (lastClass < 0)
        {
            vec2 x;
            closingEntryEdge = c.crossing(last, first, lastEdge, last, x);
            c.append(x);
        }
        c.append(first);
    }

    std::int32_t closingEdge = -1;
    bool previousOutside = startedOutside;
    std::int32_t previousEdge = firstEdge;
    for (std::size_t i = 1; i < path.size(); ++i)
    {
        const vec2& previous = path[i - 1];
        const vec2& current = path[i];
        std::int32_t edge = previousEdge;
        const bool outside = classifyPointAgainstPolygon(current, polygon, edge, true) < 0;
        if (!previousOutside && !outside)
        {
            c.append(current);
        }
        else if (!previousOutside && outside)
        {
            vec2 x;
            const std::int32_t exitEdge = c.crossing(previous, current, edge, current, x);
            c.append(x);
            c.run.clear();
            c.extendRun(exitEdge);
        }
        else if (previousOutside && !outside)
        {
            vec2 x;
            const std::int32_t entryEdge = c.crossing(previous, current, edge, current, x);
            if (out.empty())
            {
                // First entry of a path that started outside. The corners leading to it depend on
                // the last exit, which isn't known yet, so the edge is kept for the end.
                closingEdge = entryEdge;
            }
            else
            {
                c.extendRun(entryEdge);
                c.outputRun();
            }
            c.append(x);
            c.append(current);
            c.run.clear();
        }
        else if (edge != previousEdge)
        {
            // Either the segment cuts across the polygon, or the run moves on to the new edge so
            // that the corners passed on the way are written at the next entry.
            if (c.shootThrough(previous, current))
            {
                c.run.clear();
                c.extendRun(edge);
            }
            else
            {
                c.extendRun(edge);
            }
        }
        previousOutside = outside;
        previousEdge = edge;
    }
    if (startedOutside && closingEdge >= 0)
    {
        c.extendRun(closingEdge);
        c.outputRun();
    }
    else if (closingEntryEdge >= 0 && previousOutside)
    {
        // The output began with the closing segment's entry; the corners between the
        // last exit and that entry close the polygon.
        c.extendRun(closingEntryEdge);
        c.outputRun();
    }
    return true;
}

namespace
{
// A closed range (first point equal to last) measures the squared distance from the
// first point, as the tolerance is compared with it.
void simplifyPolygonRange(std::vector<vec2>& points, float tolerance, std::int32_t first, std::int32_t last,
                          std::int32_t& write)
{
    PolylineMath::simplifyRange(points, tolerance, first, last, write,
                                [](const vec2& p, const vec2& a, const vec2& b)
                                {
                                    if (samePoint(a, b))
                                    {
                                        const vec2 d = p - a;
                                        return d.x * d.x + d.y * d.y;
                                    }
                                    return lengthOf(pointToSegmentVector(p, a, b));
                                });
}

void stripLeadingBreaks(std::vector<vec2>& points)
{
    std::size_t k = 0;
    while (k < points.size() && isBreakMarker(points[k]))
        ++k;
    points.erase(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(k));
}

// Drops points closer than minDistance to the last kept point of their subpath, then subpaths left
// with fewer than three. At a distance of 1, x values of 0, 0.4, 0.9 and 1.2 on a line leave 0 and
// 1.2.
void removeClosePoints(std::vector<vec2>& points, float minDistance)
{
    std::vector<vec2> kept;
    kept.reserve(points.size());
    std::size_t subpathStart = 0;
    const auto endSubpath = [&]
    {
        if (kept.size() - subpathStart < 3) kept.resize(subpathStart);
    };
    for (const vec2& p : points)
    {
        if (isBreakMarker(p))
        {
            endSubpath();
            // A break is written just after kept points, so dropped subpaths cause no leading or
            // double breaks; a trailing one can remain.
            if (!kept.empty() && !isBreakMarker(kept.back())) kept.push_back(p);
            subpathStart = kept.size();
            continue;
        }
        if (kept.size() > subpathStart)
        {
            const vec2& k = kept.back();
            if (samePoint(p, k) || lengthOf(p - k) < minDistance) continue;
        }
        kept.push_back(p);
    }
    endSubpath();
    points.swap(kept);
}

bool hasMalformedSubpath(const std::vector<vec2>& points)
{
    std::size_t run = 0;
    for (const vec2& p : points)
    {
        if (isBreakMarker(p))
        {
            if (run == 1 || run == 2) return true;
            run = 0;
        }
        else
            ++run;
    }
    return run == 1 || run == 2;
}
} // namespace

void simplifyPolyline(std::vector<vec2>& points, float tolerance, std::int32_t first, std::int32_t last,
                      std::int32_t& write)
{
    PolylineMath::simplifyPolyline(points, tolerance, first, last, write);
}

// Thins outlines in place; a tolerance of zero, below zero or NaN changes nothing. Simplifying can
// shrink a subpath to one or two points, which enclose no area, so a second tidy removes those,
// and fewer than three points overall empty the list.
void simplifyPolygons(std::vector<vec2>& points, float tolerance)
{
    if (!(tolerance > 0.0f) || points.empty()) return;
    const auto tidy = [&]
    {
        stripLeadingBreaks(points);
        removeClosePoints(points, tolerance);
        stripLeadingBreaks(points);
    };
    tidy();
    if (points.size() >= 2)
    {
        std::int32_t write = 0;
        simplifyPolygonRange(points, tolerance, 0, static_cast<std::int32_t>(points.size()) - 1, write);
        // write comes back as the index of the last kept point.
        points.resize(static_cast<std::size_t>(write) + 1);
    }
    if (!hasMalformedSubpath(points)) return;
    tidy();
    if (points.size() < 3)
    {
        points.clear();
        return;
    }
    if (hasMalformedSubpath(points))
    {
        AM_STD::logPrintf("simplifyPolygons 2 hasMalFormedSubPath and kept it");
        for (const vec2& p : points)
            AM_STD::logPrintf("%.7f %.7f", p.x, p.y);
    }
}

// Thins in place and returns the new count. An inner point stays if it is at least minDistance
// from the last kept point and minDeviation from the segment between that and the next point; a
// NaN point fails this and is dropped. Detours back to the last kept point are skipped: A, B, A, C
// becomes A, C.
std::int32_t optimizePath(vec2* p, std::int32_t count, float minDistance, float minDeviation)
{
    if (!p || count <= 0) return 0;
    if (count <= 2) return (count == 2 && samePoint(p[0], p[1])) ? 1 : count;
    std::int32_t kept = 1;
    std::int32_t i = 1;
    while (i < count - 1)
    {
        if (std::isnan(p[i].x) || std::isnan(p[i].y)) AM_STD::logPrintf("optimizePath %d is NaN", i);
        const vec2& lastKept = p[kept - 1];
        if (i + 2 < count && samePoint(p[i + 2], lastKept))
        {
            i += 3;
            continue;
        }
        if (samePoint(p[i + 1], lastKept))
        {
            i += 2;
            continue;
        }
        if (lengthOf(p[i] - lastKept) >= minDistance &&
            lengthOf(pointToSegmentVector(p[i], lastKept, p[i + 1])) >= minDeviation)
            p[kept++] = p[i];
        ++i;
    }
    if (!samePoint(p[count - 1], p[kept - 1])) p[kept++] = p[count - 1];
    return kept;
}

// Writes a closed outline at distance x: along one side, round the end, back along the other, with
// three-point caps. That makes 2n + 6 points, 10 for n = 2, without repeating the first. Missing
// input, fewer than two points or too small a capacity leave outCount at 0.
void makeOutlinePath(const vec2* p, std::int32_t n, float x, vec2* out, std::int32_t capacity,
                     std::int32_t& outCount)
{
    outCount = 0;
    if (!p || !out || n < 2) return;
    if (capacity < 2 * n + 6)
    {
        AM_STD::logPrintf("too many points in outline path!");
        return;
    }
    const auto direction = [&](std::int32_t k)
    {
        if (k == 0) return unitOf(p[1] - p[0]);
        if (k == n - 1) return unitOf(p[n - 1] - p[n - 2]);
        return unitOf(p[k + 1] - p[k - 1]);
    };
    const auto normal = [](const vec2& u) { return vec2{-u.y, u.x}; };
    // n0 - u0 is sqrt(2) long, so this factor puts the diagonal cap points at distance x too. For
    // (0,0)-(10,0) and x = 1 the second point is (-0.707,0.707).
    const float diag = x / std::numbers::sqrt2_v<float>;
    const vec2 u0 = direction(0), n0 = normal(u0);
    const vec2 ue = direction(n - 1), ne = normal(ue);
    std::int32_t w = 0;
    out[w++] = p[0] - u0 * x;
    out[w++] = p[0] + (n0 - u0) * diag;
    for (std::int32_t k = 0; k < n; ++k)
        out[w++] = p[k] + normal(direction(k)) * x;
    out[w++] = p[n - 1] + (ne + ue) * diag;
    out[w++] = p[n - 1] + ue * x;
    out[w++] = p[n - 1] + (ue - ne) * diag;
    for (std::int32_t k = n - 1; k >= 0; --k)
        out[w++] = p[k] - normal(direction(k)) * x;
    out[w++] = p[0] - (n0 + u0) * diag;
    outCount = w;
}

// Finds the vertex nearest to point, not the nearest segment, and returns how many segments meet
// there; ties go to the lower index. Within the path the nearest vertex is the second entry of
// each pair, at either end it is the first. A null or empty path gives 0.
std::int32_t findPathPoints(const vec2& point, const vec2* path, std::int32_t count, vec2 segments[2][2])
{
    if (!path)
    {
        AM_STD::logPrintf("NULL? Why would you do that?!");
        count = 0;
    }
    if (count <= 0)
    {
        AM_STD::logPrintf("numberOfPointsInPath = 0? Why would you do that?!");
        AM_STD::logPrintf("no points in path found!");
        return 0;
    }
    float best = FLT_MAX;
    std::int32_t a = 0;
    for (std::int32_t i = 0; i < count; ++i)
    {
        const float d = lengthOf(path[i] - point);
        if (d < best)
        {
            best = d;
            a = i;
        }
    }
    // A single point has no segment; it is answered as one of zero length.
    if (count == 1)
    {
        segments[0][0] = segments[0][1] = path[0];
        return 1;
    }
    if (a == 0)
    {
        segments[0][0] = path[0];
        segments[0][1] = path[1];
        return 1;
    }
    if (a == count - 1)
    {
        segments[0][0] = path[count - 1];
        segments[0][1] = path[count - 2];
        return 1;
    }
    segments[0][0] = path[a - 1];
    segments[0][1] = path[a];
    segments[1][0] = path[a + 1];
    segments[1][1] = path[a];
    return 2;
}
