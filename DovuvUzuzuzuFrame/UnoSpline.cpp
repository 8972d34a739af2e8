#include "DovuvUzuzuzuFrame/UnoSpline.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace UnoSpline
{
const char* const kMorphTypeNames[5] = {"Crossfade", "Point By Point", "Closest X", "Closest XY",
                                        "Peaks And Valleys"};

BezierSegment Array::segment(std::int32_t i) const
{
    const Point& l = points[i];
    const Point& r = points[i + 1];
    const float dx = r.x - l.x, dy = r.y - l.y;
    return {{l.x, l.y}, {l.x + dx * l.outX, l.y + dy * l.outY}, {l.x + dx * r.inX, l.y + dy * r.inY}, {r.x, r.y}};
}

float Array::valueAt(float x, bool pickMax) const
{
    float low = 1.0f, high = 0.0f;
    for (std::int32_t i = count - 2; i >= 0; --i)
    {
        const Point& l = points[i];
        const Point& r = points[i + 1];
        if (l.x < x && x < r.x)
        {
            const BezierSegment s = segment(i);
            return s.pointAt(s.solveT(x)).y;
        }
        if (x == l.x)
        {
            low = std::min(low, l.y);
            high = std::max(high, l.y);
        }
        if (x == r.x)
        {
            low = std::min(low, r.y);
            high = std::max(high, r.y);
        }
        else if (x > r.x)
        {
            break;
        }
    }
    return pickMax ? high : low;
}

void sortPointsByX(Point* first, Point* last)
{
    for (Point* p = first + 1; p < last; ++p)
    {
        const Point moving = *p;
        Point* q = p;
        while (q > first && (q - 1)->x > moving.x)
        {
            *q = *(q - 1);
            --q;
        }
        *q = moving;
    }
}

std::int32_t Array::insertPoint(const Point& p, std::int32_t index)
{
    if (count >= kMaxInsertable) return -1;
    std::int32_t at;
    if (index < 0 || index >= count - 1)
    {
        Point copy = p;
        if (count == 0)
        {
            copy.flags |= Flag::kFirst;
        }
        else if (copy.x >= points[count - 1].x)
        {
            points[count - 1].flags &= static_cast<std::uint16_t>(~Flag::kLast);
            copy.flags |= Flag::kLast;
        }
        // A marker id no renumbered point can carry finds the new point after the sort.
        copy.id = 0xFFFF;
        points[count++] = copy;
        sortPointsByX(points, points + count);
        at = 0;
        for (std::int32_t i = 0; i < count; ++i)
            if (points[i].id == 0xFFFF) at = i;
    }
    else
    {
        std::memmove(&points[index + 2], &points[index + 1], sizeof(Point) * static_cast<std::size_t>(count - index - 1));
        points[index + 1] = p;
        ++count;
        at = index + 1;
    }
    for (std::int32_t i = 0; i < count; ++i)
        points[i].id = static_cast<std::uint16_t>(i);
    return at;
}

std::int32_t Array::markSelectedSegments()
{
    std::int32_t marked = 0;
    for (std::int32_t i = 0; i + 1 < count; ++i)
    {
        if ((points[i].flags & Flag::kSelected) && (points[i + 1].flags & Flag::kSelected))
        {
            points[i].flags |= Flag::kSegmentSelected;
            ++marked;
        }
        else
        {
            points[i].flags &= static_cast<std::uint16_t>(~Flag::kSegmentSelected);
        }
    }
    return marked;
}

namespace
{
// The float's pattern as a signed integer in upper-case hexadecimal.
std::string hex(float v)
{
    const auto bits = std::bit_cast<std::int32_t>(v);
    char text[16];
    if (bits < 0)
        std::snprintf(text, sizeof text, "-%X", static_cast<unsigned>(-static_cast<std::int64_t>(bits)));
    else
        std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(bits));
    return text;
}

std::string pair(const char* key, float a, float b)
{
    return std::string(key) + " = '" + hex(a) + "/" + hex(b) + "' ";
}
} // namespace

std::string Array::toText(bool selectedOnly, std::int32_t id) const
{
    std::string text = "// ostra Bezier Curve\n// Version 1.0\n";
    text += "Curve ID = " + std::to_string(id) + " MorphType = '" + kMorphTypeNames[std::clamp(morphType, 0, 4)] +
            "'\n";
    bool selected = false;
    for (std::int32_t i = 0; selectedOnly && i < count; ++i)
        selected |= (points[i].flags & Flag::kSelected) != 0;
    bool hadStart = false, hadEnd = false;
    for (std::int32_t i = 0; i < count; ++i)
    {
        const Point& p = points[i];
        if (selected && !(p.flags & Flag::kSelected)) continue;
        text += "PX " + pair("XY", p.x, p.y);
        if (!(p.flags & Flag::kFirst)) text += pair("IV", p.inX, p.inY);
        if (!(p.flags & Flag::kLast)) text += pair("OV", p.outX, p.outY);
        if (p.flags & Flag::kMorphVector) text += pair("MV", p.morphX, p.morphY);
        if (p.flags & Flag::kLoopStart) text += "LoopStart = 'yes' ";
        if (p.flags & Flag::kLoopEnd) text += "LoopEnd = 'yes' ";
        text += "\n";
        hadStart |= (p.flags & Flag::kLoopStart) != 0;
        hadEnd |= (p.flags & Flag::kLoopEnd) != 0;
    }
    constexpr std::int32_t kEnvelope = 0x8;
    if (!selected && (curveFlags & kEnvelope) && !(hadStart && hadEnd))
        text += "LoopRegion Start = '" + hex(loopStart) + "' End = '" + hex(loopEnd) + "'\n";
    return text;
}

void fitCurveToSamples::setPoints(const BezierSegment::Point* given, std::size_t n)
{
    samples.clear();
    const std::size_t limit = static_cast<std::size_t>(std::max(simplifyTo, 2));
    if (n <= limit)
    {
        samples.assign(given, given + n);
        return;
    }
    for (std::size_t i = 0; i < limit; ++i)
        samples.push_back(given[i * (n - 1) / (limit - 1)]);
}

void fitCurveToSamples::fit(std::int32_t maxPoints, float maxError)
{
    curve = Array{};
    if (samples.size() < 2) return;
    const std::int32_t budget = std::clamp(maxPoints, 2, Array::kMaxInsertable);
    std::vector<std::size_t> knots = {0, samples.size() - 1};

    // Handles along the slope through the neighbouring knots, in x thirds.
    const auto build = [&] {
        curve = Array{};
        for (std::size_t k : knots)
        {
            Point p;
            p.x = samples[k].x;
            p.y = samples[k].y;
            curve.insertPoint(p, -1);
        }
        const std::int32_t n = curve.count;
        std::vector<float> slope(static_cast<std::size_t>(n), 0.0f);
        for (std::int32_t i = 0; i < n; ++i)
        {
            const Point& a = curve.points[std::max(i - 1, 0)];
            const Point& b = curve.points[std::min(i + 1, n - 1)];
            slope[static_cast<std::size_t>(i)] = b.x != a.x ? (b.y - a.y) / (b.x - a.x) : 0.0f;
        }
        for (std::int32_t i = 0; i + 1 < n; ++i)
        {
            Point& l = curve.points[i];
            Point& r = curve.points[i + 1];
            const float dx = r.x - l.x;
            BezierSegment s{{l.x, l.y},
                            {l.x + dx / 3, l.y + slope[static_cast<std::size_t>(i)] * dx / 3},
                            {r.x - dx / 3, r.y - slope[static_cast<std::size_t>(i + 1)] * dx / 3},
                            {r.x, r.y}};
            normalizeSegment(s, false);
            l.outX = s.p1.x;
            l.outY = s.p1.y;
            r.inX = s.p2.x;
            r.inY = s.p2.y;
        }
    };
    build();
    for (std::int32_t round = 0; round < maxRounds && static_cast<std::int32_t>(knots.size()) < budget; ++round)
    {
        float worst = -1.0f;
        std::size_t worstAt = 0;
        for (std::size_t i = 1; i + 1 < samples.size(); ++i)
        {
            const float e = std::fabs(curve.valueAt(samples[i].x, false) - samples[i].y);
            if (e > worst && !std::binary_search(knots.begin(), knots.end(), i))
            {
                worst = e;
                worstAt = i;
            }
        }
        if (!(worst > maxError)) break;
        knots.insert(std::upper_bound(knots.begin(), knots.end(), worstAt), worstAt);
        build();
    }
}
} // namespace UnoSpline
