#pragma once

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

// Point-to-segment distance and Douglas-Peucker simplification for any point type with
// float x and y. They live this low because the curve fitter needs them as much as the
// drawing code above does; the graphics layer's own functions call these.
namespace PolylineMath
{
// P minus the point of segment A-B nearest to it.
template <class P>
P pointToSegmentVector(const P& p, const P& a, const P& b)
{
    const float abx = b.x - a.x, aby = b.y - a.y;
    const float len2 = abx * abx + aby * aby;
    if (len2 == 0.0f) return P{p.x - a.x, p.y - a.y};
    const float t = ((p.x - a.x) * abx + (p.y - a.y) * aby) / len2;
    if (t < 0.0f) return P{p.x - a.x, p.y - a.y};
    if (t > 1.0f) return P{p.x - b.x, p.y - b.y};
    return P{p.x - (a.x + abx * t), p.y - (a.y + aby * t)};
}

template <class P>
float lengthOf(const P& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// Distance of P from the line through A and B (from A when they coincide).
template <class P>
float distanceToLine(const P& p, const P& a, const P& b)
{
    const float abx = b.x - a.x, aby = b.y - a.y;
    const float chord = std::sqrt(abx * abx + aby * aby);
    if (chord == 0.0f) return lengthOf(P{p.x - a.x, p.y - a.y});
    return std::fabs((p.x - a.x) * aby - (p.y - a.y) * abx) / chord;
}

// Douglas-Peucker between points[first] and points[last] over an explicit stack of ranges,
// visited in the order the recursive form visits them (same output, and a polyline of any
// length cannot exhaust the stack). Kept points are written from index `write` on, which
// ends at the last kept index; the caller shrinks the list to write + 1.
template <class P, class Distance>
void simplifyRange(std::vector<P>& points, float tolerance, std::int32_t first, std::int32_t last,
                   std::int32_t& write, Distance distance)
{
    std::vector<std::pair<std::int32_t, std::int32_t>> pending{{first, last}};
    while (!pending.empty())
    {
        const auto [a, b] = pending.back();
        pending.pop_back();
        float farthest = -1.0f;
        std::int32_t at = -1;
        for (std::int32_t i = a + 1; i < b; ++i)
        {
            const float d = distance(points[static_cast<std::size_t>(i)], points[static_cast<std::size_t>(a)],
                                     points[static_cast<std::size_t>(b)]);
            if (d > farthest)
            {
                farthest = d;
                at = i;
            }
        }
        if (at < 0 || tolerance > farthest)
        {
            points[static_cast<std::size_t>(write)] = points[static_cast<std::size_t>(a)];
            ++write;
            points[static_cast<std::size_t>(write)] = points[static_cast<std::size_t>(b)];
            continue;
        }
        pending.emplace_back(at, b);
        pending.emplace_back(a, at);
    }
}

// Douglas-Peucker against the line through each range's ends; nothing for a bad range.
template <class P>
void simplifyPolyline(std::vector<P>& points, float tolerance, std::int32_t first, std::int32_t last,
                      std::int32_t& write)
{
    if (first < 0 || last < first || static_cast<std::size_t>(last) >= points.size()) return;
    simplifyRange(points, tolerance, first, last, write, distanceToLine<P>);
}
} // namespace PolylineMath
