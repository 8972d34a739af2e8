#pragma once

#include "DovuvUzuzuzuFrame/BezierSegment.h"
#include "AM_View/graphics/AM_Rect.h"

#include <cstdint>
#include <vector>

// Free functions on polylines, polygons and arrays of cubic segments: flattening, gap
// closing, arcs, clipping against a convex polygon, simplification, outlines and
// nearest-point queries.
//
// Everything works only on the lists it is given, so the wire cache's worker thread may
// call it beside the GUI thread. Nothing throws: short or unusable input returns early,
// unusual input leaves a debug log line. A spline array separates its subpaths with a
// segment whose start is the break marker; point lists with the break marker itself.
using SplineArray = std::vector<BezierSegment>;

inline vec2 toVec2(const BezierSegment::Point& p)
{
    return {p.x, p.y};
}
inline BezierSegment::Point toPoint(const vec2& p)
{
    return {p.x, p.y};
}

// The real roots of a t^3 + b t^2 + c t + d = 0 (near-zero leading terms fall back to
// the quadratic and linear cases); answers how many of roots[0..2] were written.
std::int32_t solveCubic(double a, double b, double c, double d, double roots[3]);

// Each point multiplied by the matrix whose columns are col0 and col1.
BezierSegment transformSegment(const BezierSegment& segment, const vec2& col0, const vec2& col1);

// Appends the points of one segment: its start only when it does not continue the
// list, at most 255 inner points, then its end. A closed loop (end at start) adds nothing.
void flattenCubic(std::vector<vec2>& points, const BezierSegment& segment);

// A straight segment with its control points at thirds.
BezierSegment straightSegment(const vec2& from, const vec2& to);

void closeHolesInSplineArray(SplineArray& segments);
void closeSplineArray(SplineArray& segments, bool closeSubpaths);

// Appends a circular arc from `start` around `centre`, in pieces of at most 90 degrees.
void appendArc(SplineArray& segments, const vec2& centre, const vec2& start, float sweepDegrees);

// Keeps the parts of the segments inside a convex polygon (listed so that its inside lies
// to the right of each edge's direction, as clipPath expects): segments are cut where they
// cross an edge's line, edge after edge, and pieces outside are dropped. Break segments stay.
// A concave polygon clips to what lies inside all of its edges.
void clipSplineArrayToPolygon(SplineArray& segments, const std::vector<vec2>& polygon);

// Segments A-B and C-D: 2 when both lie on one line (out: the middle of A-B), 1 when
// they cross within both (out: the crossing), else 0 with out (0, 0).
std::int32_t intersectSegments(const vec2& a, const vec2& b, const vec2& c, const vec2& d, vec2& out);

// The lines through a-b and c-d: 0 when parallel or coinciding, 1 when the crossing lies
// on both segments, 2 when it lies beyond an end of one; out is the crossing (or the
// middle of a-b for coinciding lines, (0, 0) for parallel ones).
std::int32_t vec2RayIntersect(const vec2& a, const vec2& b, const vec2& c, const vec2& d, vec2& out);

// P minus the point of segment A-B nearest to it.
vec2 pointToSegmentVector(const vec2& p, const vec2& a, const vec2& b);

// -1 outside, 0 on the boundary, 1 inside a convex polygon. `edge` is where the edge
// walk starts and, for an outside point, names an edge it lies outside of (with
// `search`, the one whose foot point lies nearest the edge's middle).
std::int32_t classifyPointAgainstPolygon(const vec2& p, const std::vector<vec2>& polygon, std::int32_t& edge,
                                         bool search);

// Clips a path (closed from its last point back to its first) against a convex
// polygon into `out`; parts outside are replaced by the polygon's boundary between
// the exit and the entry. False with a log line when either list is too short.
bool clipPath(const std::vector<vec2>& path, const std::vector<vec2>& polygon, std::vector<vec2>& out);

// Douglas-Peucker between points[first] and points[last]: the kept points are written
// from index `write` on, which ends at the last kept index. Iterative, so a polyline of
// any length cannot exhaust the stack. The caller shrinks the list to write + 1.
void simplifyPolyline(std::vector<vec2>& points, float tolerance, std::int32_t first, std::int32_t last,
                      std::int32_t& write);

// Simplifies a polygon list with break markers in place; malformed subpaths of one or
// two points are dropped.
void simplifyPolygons(std::vector<vec2>& points, float tolerance);

// Drops points that come back where the path just was, and points too close to the
// last kept one or too little off its way; answers the kept count (compacted in front).
std::int32_t optimizePath(vec2* points, std::int32_t count, float minDistance, float minDeviation);

// The closed outline of a polyline at distance `offset`, with pointed tips: 2n + 6
// points into `out`. A capacity below that writes nothing and logs.
void makeOutlinePath(const vec2* points, std::int32_t count, float offset, vec2* out, std::int32_t capacity,
                     std::int32_t& outCount);

// The one or two path segments that meet at the vertex nearest `point`: at an inner
// vertex two segments that both end there, at an end vertex one that starts there.
std::int32_t findPathPoints(const vec2& point, const vec2* path, std::int32_t count, vec2 segments[2][2]);
