#pragma once

namespace UnoSpline
{
struct Point;
}

// A cubic Bezier segment of the spline editors, and the search for the curve parameter
// nearest to a point, with which curve fitting measures how far samples lie from a
// fitted segment.
struct BezierSegment
{
    struct Point
    {
        float x = 0.0f;
        float y = 0.0f;
    };

    Point p0, p1, p2, p3;

    BezierSegment() = default;
    BezierSegment(Point a, Point b, Point c, Point d) : p0(a), p1(b), p2(c), p3(d) {}
    // The segment from a curve point to the next: the inner control points are the left
    // point's out-handle and the right point's in-handle, both fractions of the box the
    // two points span, measured from the left point.
    BezierSegment(const UnoSpline::Point& left, const UnoSpline::Point& right);

    // (1-t)^3 P0 + 3(1-t)^2 t P1 + 3(1-t) t^2 P2 + t^3 P3: weights in double precision,
    // products and sums in single precision.
    Point pointAt(double t) const;

    // The parameter in [0, 1] of the curve point nearest to (x, y), found numerically
    // (coarse samples, refinement by halving steps, then the two ends), good to about
    // 1/99 / 2^20. A point farther than 1000 from the whole segment gives 0 and the
    // distance 1000.
    float nearestParameter(float x, float y, float* distance = nullptr) const;
    // The distance from p to the curve (at most 1000), by the same search.
    void distanceToPoint(const Point& p, float& distance) const { nearestParameter(p.x, p.y, &distance); }

    // The t whose point has the given x, by Newton steps in double precision from the
    // linear guess (t0 <= 0) or t0; exact at the two ends, at most 100 steps, a step out of
    // [0, 1] continues from 0.1 or 0.9.
    double solveT(double x, double t0 = -1.0, double tolerance = 1e-10) const;
    // The same in single precision: t0 = -1 starts from the linear guess (a vertical
    // segment gives 0 or 1), no early return at the ends, at most 20 steps, a step out of
    // [0, 1] restarting at 0.001 or 0.999.
    float solveTFloat(float x, float t0 = -1.0f, float tolerance = 0.001f) const;
    // pointAt in single precision throughout.
    Point pointAtFloat(float t) const;
    // The t whose point has the given y on a segment whose y runs monotonically between
    // its ends, by bisection (up to 50 halvings); the point at t goes to out.
    float solveForY(float y, Point& out) const;
};

// The two halves at t (de Casteljau); both share the point at t exactly.
void splitSegment(const BezierSegment& s, float t, BezierSegment& left, BezierSegment& right);
// Absolute inner control points to fractions of the segment's box (0.5 on an axis of no
// extent), clamped to [0, 1] when asked; the ends stay.
void normalizeSegment(BezierSegment& s, bool clamp);
