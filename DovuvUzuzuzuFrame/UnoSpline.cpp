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
    return {
        {l.x, l.y}, {l.x + dx * l.outX, l.y + dy * l.outY}, {l.x + dx * r.inX, l.y + dy * r.inY}, {r.x, r.y}};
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
        std::memmove(&points[index + 2], &points[index + 1],
                     sizeof(Point) * static_cast<std::size_t>(count - index - 1));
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
    text += "Curve ID = " + std::to_string(id) + " MorphType = '" +
            kMorphTypeNames[std::clamp(morphType, 0, 4)] + "'\n";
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

namespace
{
constexpr std::int32_t kEnvelopeCurve = 0x8;
} // namespace

void Array::smoothPointHandles(std::int32_t i, float amount)
{
    if (i < 0 || i >= count || count < 2) return;
    Point& p = points[i];
    if ((curveFlags & kEnvelopeCurve) && (i == 0 || i == count - 1))
    {
        if (i == 0)
        {
            p.outX = amount;
            p.outY = 0.0f;
        }
        else
        {
            p.inX = 1.0f - amount;
            p.inY = 1.0f;
        }
        return;
    }
    const float span = points[count - 1].x - points[0].x;
    const Point& prev = points[(i - 1 + count) % count];
    const Point& next = points[(i + 1) % count];
    const float prevX = i == 0 ? prev.x - span : prev.x;
    const float nextX = i == count - 1 ? next.x + span : next.x;
    const bool turns = (p.y - prev.y) * (next.y - p.y) <= 0.0f;
    if (turns || !(nextX > prevX))
        setHandleSlope(i, 0.0f, amount);
    else
        setHandleSlope(i, (next.y - prev.y) / (nextX - prevX), amount);
}

void Array::smoothSelectedHandles(float amount)
{
    if (count < 2) return;
    const float span = points[count - 1].x - points[0].x;
    for (std::int32_t i = 0; i < count; ++i)
    {
        if (!(points[i].flags & Flag::kSelected)) continue;
        const bool atEnd = i == 0 || i == count - 1;
        const std::int32_t before = (i - 1 + count) % count, after = (i + 1) % count;
        const bool beforeSelected = (points[before].flags & Flag::kSelected) != 0;
        const bool afterSelected = (points[after].flags & Flag::kSelected) != 0;
        if (((curveFlags & kEnvelopeCurve) && atEnd) || beforeSelected == afterSelected)
        {
            smoothPointHandles(i, amount);
            continue;
        }
        // One neighbour is not selected: the handle toward it stays as it is (it was
        // placed for that segment) and the other one turns in line with it.
        const std::int32_t toward = beforeSelected ? after : before;
        const Point& p = points[i];
        float hx = 0.0f, hy = 0.0f;
        if (toward == after && i + 1 < count)
        {
            hx = (points[i + 1].x - p.x) * p.outX;
            hy = (points[i + 1].y - p.y) * p.outY;
        }
        else if (toward == before && i > 0)
        {
            hx = (p.x - points[i - 1].x) * (1.0f - p.inX);
            hy = (p.y - points[i - 1].y) * (1.0f - p.inY);
        }
        if (!(hx > 0.0f))
        {
            // No usable handle there (the far side of a wrapped end): aim at the point.
            float towardX = points[toward].x;
            if (i == 0 && toward == before) towardX -= span;
            if (i == count - 1 && toward == after) towardX += span;
            hx = towardX - p.x;
            hy = points[toward].y - p.y;
            if (hx < 0.0f)
            {
                hx = -hx;
                hy = -hy;
            }
        }
        const float slope = hx > 0.0f ? hy / hx : 0.0f;
        setHandleSlope(i, slope, amount, toward == before, toward == after);
    }
}

void Array::setHandleSlope(std::int32_t i, float slope, float amount, bool out, bool in)
{
    Point& p = points[i];
    if (out && i + 1 < count)
    {
        const float dx = points[i + 1].x - p.x, dy = points[i + 1].y - p.y;
        p.outX = amount;
        p.outY = slope == 0.0f ? 0.0f : dy != 0.0f ? amount * dx * slope / dy : 0.5f;
    }
    if (in && i > 0)
    {
        const float dx = p.x - points[i - 1].x, dy = p.y - points[i - 1].y;
        p.inX = 1.0f - amount;
        p.inY = slope == 0.0f ? 1.0f : dy != 0.0f ? 1.0f - amount * dx * slope / dy : 0.5f;
    }
}
} // namespace UnoSpline
