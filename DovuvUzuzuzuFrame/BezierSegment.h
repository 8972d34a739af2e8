#pragma once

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
};

// The two halves at t (de Casteljau); both share the point at t exactly.
void splitSegment(const BezierSegment& s, float t, BezierSegment& left, BezierSegment& right);
// Absolute inner control points to fractions of the segment's box (0.5 on an axis of no
// extent), clamped to [0, 1] when asked; the ends stay.
void normalizeSegment(BezierSegment& s, bool clamp);
