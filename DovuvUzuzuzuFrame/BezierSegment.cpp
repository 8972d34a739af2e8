/*
 * Evaluates, searches, splits and rescales cubic Bezier segments given by four points. The nearest
 * point is found by sampling and step halving, the parameter for an x by Newton's method and the
 * parameter for a y by bisection. The float and double variants round differently, so exchanging
 * one for the other can change results in the last digits.
 */
#include "DovuvUzuzuzuFrame/BezierSegment.h"

#include <algorithm>
#include <cmath>

BezierSegment::Point BezierSegment::pointAt(double t) const
{
    const double s = 1.0 - t;
    const auto w0 = static_cast<float>(s * s * s);
    const auto w1 = static_cast<float>(3.0 * s * s * t);
    const auto w2 = static_cast<float>(3.0 * s * t * t);
    const auto w3 = static_cast<float>(t * t * t);
    return {w0 * p0.x + w1 * p1.x + w2 * p2.x + w3 * p3.x, w0 * p0.y + w1 * p1.y + w2 * p2.y + w3 * p3.y};
}

float BezierSegment::nearestParameter(float x, float y, float* distance) const
{
    const auto distanceAt = [&](double u)
    {
        const Point q = pointAt(u);
        const float dx = q.x - x;
        const float dy = q.y - y;
        return std::sqrt(dx * dx + dy * dy);
    };
    // Also the limit of the search: when no tried point is nearer than 1000, the result is
    // parameter 0 with distance 1000.
    float bestDistance = 1000.0f;
    double bestT = 0.0;
    const auto tryAt = [&](double u)
    {
        const float d = distanceAt(u);
        if (d >= bestDistance) return false;
        bestDistance = d;
        bestT = u;
        return true;
    };

    const float step = 1.0f / 99.0f;
    for (int i = 1; i <= 98; ++i)
        tryAt(i * static_cast<double>(step));
    // Each round tries a step to either side and moves only when that is nearer. The first step is
    // 1/198, half the sample spacing, and the twentieth about 1e-8.
    float width = step;
    for (int i = 0; i < 20; ++i)
    {
        width *= 0.5f;
        // Only when no sample came nearer than 1000 can a step leave the segment; the
        // parameter never does.
        if (!tryAt(std::max(0.0, bestT - width))) tryAt(std::min(1.0, bestT + width));
    }
    tryAt(0.0);
    tryAt(1.0);

    if (distance) *distance = bestDistance;
    return static_cast<float>(bestT);
}

namespace
{
// Newton's method on x(t) - x in the precision of T from t, at most `steps` steps; a step
// that leaves [0, 1] continues from `low` or `high`.
template <class T>
T newtonForX(const BezierSegment& s, T x, T t, T tolerance, int steps, T low, T high)
{
    const T x0 = s.p0.x, x1 = s.p1.x, x2 = s.p2.x, x3 = s.p3.x;
    const T a = 3 * x1 - x0 - 3 * x2 + x3, b = 3 * x0 - 6 * x1 + 3 * x2, c = 3 * x1 - 3 * x0, d = x0 - x;
    const auto f = [&](T u) { return ((a * u + b) * u + c) * u + d; };
    const auto df = [&](T u) { return (3 * a * u + 2 * b) * u + c; };
    for (int step = 0; step < steps && std::fabs(f(t)) >= tolerance; ++step)
    {
        const T slope = df(t);
        // A flat tangent would divide by zero. t is returned as far as it got, so a result does
        // not prove that the tolerance was met.
        if (slope == 0 || !std::isfinite(slope)) break;
        t -= f(t) / slope;
        if (t < 0)
            t = low;
        else if (t > 1)
            t = high;
    }
    return t;
}
} // namespace

// A t0 of 0 or less asks for a start taken from the straight line between the end x values: x = 3
// between 2 and 6 starts at 0.25.
double BezierSegment::solveT(double x, double t0, double tolerance) const
{
    const double x0 = p0.x, x3 = p3.x;
    if (x == x0) return 0.0;
    if (x == x3) return 1.0;
    const double t = t0 <= 0.0 ? (x3 != x0 ? (x - x0) / (x3 - x0) : 0.5) : t0;
    return newtonForX(*this, x, t, tolerance, 100, 0.1, 0.9);
}

float BezierSegment::solveTFloat(float x, float t0, float tolerance) const
{
    float t = t0;
    if (t0 == -1.0f)
    {
        if (p3.x == p0.x) return p0.x > x ? 0.0f : 1.0f;
        t = (x - p0.x) / (p3.x - p0.x);
    }
    return newtonForX(*this, x, t, tolerance, 20, 0.001f, 0.999f);
}

BezierSegment::Point BezierSegment::pointAtFloat(float t) const
{
    const float s = 1.0f - t;
    const float w0 = s * s * s, w1 = 3.0f * s * s * t, w2 = 3.0f * s * t * t, w3 = t * t * t;
    return {w0 * p0.x + w1 * p1.x + w2 * p2.x + w3 * p3.x, w0 * p0.y + w1 * p1.y + w2 * p2.y + w3 * p3.y};
}

// Keeps lo at the end with the lower y, so a falling segment starts with lo = 1 and hi = 0. The
// halving relies on y running one way along the curve.
float BezierSegment::solveForY(float y, Point& out) const
{
    float lo = 0.0f, hi = 1.0f;
    if (p0.y > p3.y) std::swap(lo, hi);
    float t = 0.5f;
    Point at = pointAtFloat(t);
    for (int step = 0; step < 50; ++step)
    {
        t = 0.5f * (lo + hi);
        at = pointAtFloat(t);
        if (at.y == y) break;
        if (at.y < y)
            lo = t;
        else
            hi = t;
    }
    out = at;
    return t;
}

// De Casteljau's construction: both halves share the point m at t. s must not be the same object
// as left, since s.p3 is read after left is written.
void splitSegment(const BezierSegment& s, float t, BezierSegment& left, BezierSegment& right)
{
    const float u = 1.0f - t;
    const auto mix = [&](BezierSegment::Point a, BezierSegment::Point b) {
        return BezierSegment::Point{u * a.x + t * b.x, u * a.y + t * b.y};
    };
    const auto a = mix(s.p0, s.p1), b = mix(s.p1, s.p2), c = mix(s.p2, s.p3);
    const auto ab = mix(a, b), bc = mix(b, c);
    const auto m = mix(ab, bc);
    left = {s.p0, a, ab, m};
    right = {m, bc, c, s.p3};
}

// Leaves p0 and p3 alone and turns p1 and p2 into fractions of the box between them: with p0.x = 2
// and p3.x = 6, a p1.x of 3 becomes 0.25. A zero width or height puts both at 0.5 on that axis.
void normalizeSegment(BezierSegment& s, bool clamp)
{
    float dx = s.p3.x - s.p0.x, dy = s.p3.y - s.p0.y;
    s.p1.x -= s.p0.x;
    s.p2.x -= s.p0.x;
    s.p1.y -= s.p0.y;
    s.p2.y -= s.p0.y;
    if (dx == 0.0f)
    {
        s.p1.x = s.p2.x = 0.5f;
        dx = 1.0f;
    }
    if (dy == 0.0f)
    {
        s.p1.y = s.p2.y = 0.5f;
        dy = 1.0f;
    }
    s.p1.x /= dx;
    s.p2.x /= dx;
    s.p1.y /= dy;
    s.p2.y /= dy;
    if (clamp)
        for (float* v : {&s.p1.x, &s.p1.y, &s.p2.x, &s.p2.y})
            *v = std::clamp(*v, 0.0f, 1.0f);
}
