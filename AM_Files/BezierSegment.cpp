#include "AM_Files/BezierSegment.h"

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
