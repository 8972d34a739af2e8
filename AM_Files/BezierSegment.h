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
};
