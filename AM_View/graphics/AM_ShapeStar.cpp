/*
 * Builds the outlines of three shapes, a rounded polygon whose sides can curve, a triangular
 * pointer and a box with pointed sides, and paints them as filled polygons. The star goes from its
 * settings through build and buildPolygon to the points that both painting and the outline query
 * use; the other two paint what their own getOutline returns. The position t turns the star and
 * the pointer between their two angle settings. The star's settings are reached by index, so
 * kStarParameters and starField must keep the same order.
 */
#include "AM_View/graphics/AM_Shapes.h"

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_PathGeometry.h"
#include "ObjectLibrary/AM_STD_Format.h"
#include "ObjectLibrary/AM_STD_Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace
{
constexpr double kPi = std::numbers::pi;
constexpr double kDegrees = kPi / 180.0;

struct StarParameter
{
    const char* name;
    const char* key;
    float low;
    float high;
};
// The first text is the displayed name, the second the key in property lines; they differ in the
// last row. The limits apply to dragging, so values read from text may lie outside them.
constexpr StarParameter kStarParameters[] = {
    {"minAngle", "minAngle", -360, 360}, {"maxAngle", "maxAngle", -360, 360},
    {"numEdges", "numEdges", 3, 23},     {"cornerRadius", "cornerRadius", 0, 50},
    {"edgeBow", "edgeBow", 0, 100},      {"outline", "outlineWidth", 0, 100},
};

float* starField(AM_ShapeStar& s, std::int32_t i)
{
    float* fields[] = {&s.minAngle, &s.maxAngle, &s.numEdges, &s.cornerRadius, &s.edgeBow, &s.outlineWidth};
    return i >= 0 && i < 6 ? fields[i] : nullptr;
}
} // namespace

AM_ShapeStar::AM_ShapeStar(AM_ViewMan* vm, std::int32_t graphicId) : AM_Shape(vm, graphicId)
{
    nameAfter("Star Shape");
}

// Lays n corners evenly around (cx, cy), the first at angle r, where 0 points right. rc rounds the
// corners and k scales the angle each arc covers: 1 gives straight sides, more curves them
// inwards. `points` needs room for up to 20 * n entries, 460 for 23 edges.
std::int32_t AM_ShapeStar::buildPolygon(vec2* points, float cx, float cy, float R, float rc, float k, float r,
                                        std::int32_t n)
{
    if (n < 1) return 0;
    const double m = 2.0 * kPi / n;
    const double ext = kPi - (n - 2) * kPi / n;
    const double product = static_cast<double>(rc) * k;
    // Arc points per corner, one for each whole unit of rc * k and at most 10. The finite test
    // comes first because casting a NaN to an integer is undefined.
    std::int32_t j = std::isfinite(product) ? static_cast<std::int32_t>(std::clamp(product, -1.0, 10.0)) : 0;
    // One point can't form an arc, and the divisions by j - 1 below need at least two, so the
    // corner becomes sharp and moves out to the full radius R.
    if (j <= 1)
    {
        j = 1;
        rc = 0.0f;
    }
    // ext equals one corner step m. For a square with k 1 and j 5, the arc covers 90 degrees in
    // steps of 22.5, centred on the corner's direction.
    const double l = j > 1 ? ext * k / (j - 1) : 0.0;
    const double hw = ext * k / 2.0;
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < n; ++i)
    {
        const double w = i * m;
        const vec2 v{cx + static_cast<float>(std::cos(w + r) * (R - rc)),
                     cy + static_cast<float>(std::sin(w + r) * (R - rc))};
        if (j == 1)
        {
            points[count++] = v;
            continue;
        }
        double e = 0.0;
        for (std::int32_t q = 0; q < j; ++q)
        {
            e = q * l + w - hw;
            points[count++] = {v.x + static_cast<float>(std::cos(e + r) * rc),
                               v.y + static_cast<float>(std::sin(e + r) * rc)};
        }
        // At k 1 the end of this arc and the start of the next face the same way, so a straight
        // side joins them, and the division below would be by zero.
        if (!(k > 1.0f)) continue;
        const vec2 E = points[count - 1];
        const double L = w + r + m / 2.0;
        const double g = (i + 1) * m - hw - e;
        // Distance from the arc's end E, along its own direction, to the line that halves the
        // angle to the next corner. That meeting point is the bow's centre and U its radius, so
        // the curve leaves the corner arc without a kink.
        const double U = ((E.x - cx) * std::sin(L) - (E.y - cy) * std::cos(L)) /
                         (std::sin(e + r) * std::cos(L) - std::cos(e + r) * std::sin(L));
        const double bx = E.x + U * std::cos(e + r), by = E.y + U * std::sin(e + r);
        for (std::int32_t q = 0; q < j; ++q)
        {
            // g equals m * (1 - k) and is negative here, so the sweep runs backwards and the side
            // bends towards the shape's centre. Its first point falls on E, its last on the start
            // of the next corner arc.
            const double b = q * g / (j - 1) + (w + m / 2.0 + r + kPi) - g / 2.0;
            points[count++] = {static_cast<float>(bx + std::cos(b) * U),
                               static_cast<float>(by + std::sin(b) * U)};
        }
    }
    return count;
}

std::int32_t AM_ShapeStar::edgeCount() const
{
    // Skin text is read without limits; the polygon must stay within the paint buffer,
    // so the count keeps to the range a drag allows.
    if (!std::isfinite(numEdges)) return static_cast<std::int32_t>(kMinEdges);
    // The cast drops the fraction, so a value dragged from 4.0 to 4.6 still draws four edges.
    return static_cast<std::int32_t>(std::clamp(numEdges, kMinEdges, kMaxEdges));
}

std::int32_t AM_ShapeStar::build(vec2* points, const AM_Rect& rect, float t, bool plain) const
{
    const std::int32_t n = edgeCount();
    const float R = rect.width / 2.0f;
    const float rc = plain ? 0.0f : R * cornerRadius * 0.01f;
    // The factor n cancels the 1/n in the corner angle, so a given bow widens the arcs equally for
    // any edge count: 100 adds 72 degrees.
    const float k = plain ? 1.0f : edgeBow * 0.002f * static_cast<float>(n) + 1.0f;
    const float r = static_cast<float>((minAngle + (maxAngle - minAngle) * t) * kDegrees);
    return buildPolygon(points, rect.x + rect.width / 2.0f, rect.y + rect.height / 2.0f, R, rc, k, r, n);
}

void AM_ShapeStar::paint(AM_Context& context, const AM_Rect& rect, float t, float, float alpha,
                         const AM_Colour* colourOverride, const AM_Colour*)
{
    ShapePaintColours paints(context, alpha);
    if (paints.drawsNothing()) return;
    vec2 points[kPaintCapacity];
    const std::int32_t n = build(points, rect, t, false);
    if (paints.use(colourOverride ? colourOverride : colours[0])) context.fillPoints(points, n, nullptr);
    if (colours[1])
    {
        context.setColour(colours[1]);
        context.strokePoints(points, n, outlineWidth, true);
    }
}

std::int32_t AM_ShapeStar::getOutline(vec2* out, const AM_Rect& rect, float t, float, std::int32_t capacity)
{
    if (!out || !(numEdges <= static_cast<float>(capacity))) return 0;
    vec2 points[kPaintCapacity];
    std::int32_t n = build(points, rect, t, false);
    // A rounded outline that fills or exceeds the buffer gives way to sharp corners: a bowed
    // pentagon with 5 points per arc has 50 points, so a capacity of 32 gets 5 instead.
    if (n >= capacity) n = build(points, rect, t, true);
    if (n > capacity) return 0;
    std::copy(points, points + n, out);
    return n;
}

void AM_ShapeStar::writeProperties(std::FILE* file)
{
    if (!file) return;
    AM_Shape::writeProperties(file);
    for (std::int32_t i = 0; i < 6; ++i)
        std::fprintf(file, "\nGR_PROPERTY graphic='%s' name='%s' id='0' value='%.2f'", name,
                     kStarParameters[i].key, static_cast<double>(*starField(*this, i)));
}

void AM_ShapeStar::readProperty(const char* propertyName, std::int32_t propertyId, const char* value)
{
    AM_Shape::readProperty(propertyName, propertyId, value);
    if (!propertyName || !value) return;
    for (std::int32_t i = 0; i < 6; ++i)
        if (std::strcmp(propertyName, kStarParameters[i].key) == 0)
            AM_STD::SScanf(value, "%f", starField(*this, i));
}

const char* AM_ShapeStar::getParameterName(std::int32_t i)
{
    return i >= 0 && i < 6 ? kStarParameters[i].name : "huh?";
}

void AM_ShapeStar::dragParameter(std::int32_t i, float delta)
{
    float* v = starField(*this, i);
    if (!v) return;
    *v = std::clamp(*v + delta, kStarParameters[i].low, kStarParameters[i].high);
    showDraggedValue(kStarParameters[i].name, *v);
}

AM_ShapeRotateTri::AM_ShapeRotateTri(AM_ViewMan* vm, std::int32_t graphicId) : AM_Shape(vm, graphicId) {}

std::int32_t AM_ShapeRotateTri::describeProperties(AM_View_Property* r)
{
    r[0] = floatProperty("minAngle", &minAngle, -360, 360, -150, 1);
    r[1] = floatProperty("maxAngle", &maxAngle, -360, 360, -150, 1);
    r[2] = floatProperty("innerRadius", &innerRadius, 0, 100, 50, 1);
    r[3] = floatProperty("outerRadius", &outerRadius, 0, 100, 70, 1);
    r[4] = floatProperty("arrowAngle", &arrowAngle, 1, 120, 60, 1);
    return 5;
}

std::int32_t AM_ShapeRotateTri::getOutline(vec2* out, const AM_Rect& rect, float t, float,
                                           std::int32_t capacity)
{
    if (!out || capacity < 4) return 0;
    // Taking off 90 degrees makes zero point up; y grows downwards, so larger angles turn
    // clockwise.
    const double a = (minAngle + (maxAngle - minAngle) * t - 90.0) * kDegrees;
    const double half = arrowAngle / 2.0 * kDegrees;
    const float R = rect.width / 2.0f;
    const vec2 c{rect.x + R, rect.y + rect.height / 2.0f};
    const float f = R * outerRadius * 0.01f;
    // Length of the two sides that meet at the tip, with arrowAngle between them. For a width of
    // 100 and radii of 50 and 70, the tip lies 35 from the centre and the sides are 10 long.
    const float m = f - R * innerRadius * 0.01f;
    const vec2 tip{c.x + f * static_cast<float>(std::cos(a)), c.y + f * static_cast<float>(std::sin(a))};
    out[0] = {tip.x - m * static_cast<float>(std::cos(a - half)),
              tip.y - m * static_cast<float>(std::sin(a - half))};
    out[1] = tip;
    out[2] = {tip.x - m * static_cast<float>(std::cos(a + half)),
              tip.y - m * static_cast<float>(std::sin(a + half))};
    // Written but not counted in the result, which is why four slots are required for three
    // points.
    out[3] = out[2];
    return 3;
}

void AM_ShapeRotateTri::paint(AM_Context& context, const AM_Rect& rect, float t, float, float alpha,
                              const AM_Colour* colourOverride, const AM_Colour*)
{
    ShapePaintColours paints(context, alpha);
    if (paints.drawsNothing()) return;
    vec2 points[4];
    const std::int32_t n = getOutline(points, rect, t, 0.0f, 4);
    if (paints.use(colourOverride ? colourOverride : colours[0])) context.fillPoints(points, n, nullptr);
}

AM_ShapeHexaRect::AM_ShapeHexaRect(AM_ViewMan* vm, std::int32_t graphicId) : AM_Shape(vm, graphicId) {}

std::int32_t AM_ShapeHexaRect::describeProperties(AM_View_Property* r)
{
    r[0] = floatProperty("hexOut", &hexOut, 0, 50, 0, 1);
    return 1;
}

namespace
{
// The direction at -150 degrees (0 up, clockwise): down and to the left, 30 degrees
// from the vertical.
vec2 leaningOut(const vec2& from)
{
    return {from.x + static_cast<float>(std::sin(-150.0 * kDegrees)),
            from.y - static_cast<float>(std::cos(-150.0 * kDegrees))};
}

vec2 crossing(const vec2& a, const vec2& b, const vec2& c, const vec2& d, vec2 fallback, const char* failure)
{
    vec2 out;
    if (vec2RayIntersect(a, b, c, d, out) != 0) return out;
    AM_STD::logPrintf("%s", failure);
    return fallback;
}
} // namespace

std::int32_t AM_ShapeHexaRect::getOutline(vec2* out, const AM_Rect& rect, float, float, std::int32_t capacity)
{
    if (!out || capacity < 9) return 0;
    const float x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    const float f = hexOut * 0.01f * w;
    const vec2 tl{x + f, y}, tr{x + w - f, y}, br{x + w - f, y + h}, bl{x + f, y + h};
    const vec2 mid{x + w / 2.0f, y + h / 2.0f};
    // The side leaves the top corner at 30 degrees from the vertical and ends at half height. In a
    // 200 by 40 box with hexOut 10, f is 20 and the side moves 11.55 outwards, so the tip lies
    // 8.45 inside the left edge.
    const vec2 p = crossing(tl, leaningOut(tl), mid, {mid.x - 1.0f, mid.y}, {tl.x, mid.y},
                            "AM_ShapeHexaRect !vec2RayIntersect");
    const vec2 q{x + w + (x - p.x), p.y};
    std::int32_t n = 0;
    if (p.x >= x)
    {
        for (const vec2& v : {tl, tr, q, br, bl, p})
            out[n++] = v;
    }
    else
    {
        // The tip would lie outside the rectangle, so the rectangle's sides cut it off and leave
        // two points each. With hexOut 2 in a 200 by 40 box, f is 4 and the upper cut is 6.93
        // below the top.
        const vec2 leftTop{x, y}, leftBottom{x, y + h}, rightTop{x + w, y}, rightBottom{x + w, y + h};
        const vec2 a1 = crossing(tl, p, leftTop, leftBottom, p, "AM_ShapeHexaRect !vec2RayIntersect 2");
        const vec2 a2 = crossing(p, bl, leftTop, leftBottom, p, "AM_ShapeHexaRect !vec2RayIntersect 3");
        const vec2 b1 = crossing(tr, q, rightTop, rightBottom, q, "AM_ShapeHexaRect !vec2RayIntersect 4");
        const vec2 b2 = crossing(q, br, rightTop, rightBottom, q, "AM_ShapeHexaRect !vec2RayIntersect 5");
        for (const vec2& v : {tl, tr, b1, b2, br, bl, a2, a1})
            out[n++] = v;
    }
    // The closing copy isn't counted; with up to eight corners it accounts for the required
    // capacity of 9.
    out[n] = out[0];
    return n;
}

void AM_ShapeHexaRect::paint(AM_Context& context, const AM_Rect& rect, float t, float, float alpha,
                             const AM_Colour* colourOverride, const AM_Colour*)
{
    ShapePaintColours paints(context, alpha);
    if (paints.drawsNothing()) return;
    vec2 points[10];
    const std::int32_t n = getOutline(points, rect, t, 0.0f, 10);
    if (!paints.use(colourOverride ? colourOverride : colours[0])) return;
    AM_STD::logPrintf("%s: %f %f %f %f", "painting AM_ShapeHexaRect", rect.x, rect.y, rect.width,
                      rect.height);
    context.fillPoints(points, n, nullptr);
}

// Appends to `points` without clearing it and returns how many were added. It repeats the
// construction of getOutline one pixel inside the box, with p as the percentage, but lists the
// corners the other way round. A zero, negative or NaN p adds nothing.
std::int32_t AM_ShapeHexaRect::rayIntersect(std::vector<vec2>& points, float p, const AM_Rect& rect)
{
    if (!(p > 0.0f)) return 0;
    const float L = rect.x + 1.0f, T = rect.y + 1.0f, W = rect.width - 2.0f, H = rect.height - 2.0f;
    const float R = L + W, B = T + H, cy = T + H * 0.5f;
    const float g = static_cast<float>(static_cast<double>(p) * 0.01 * W);
    const float a = L + g, b = R - g;
    const char* failure = "AM_ShapeHexaRect !vec2RayIntersect";
    const vec2 centre{L + W * 0.5f, cy};
    const vec2 tip = crossing({a, T}, leaningOut({a, T}), centre, {centre.x - 1.0f, cy}, {a, cy}, failure);
    const float lx = tip.x;
    const vec2 left{lx, cy}, right{L + R - lx, cy};
    if (L <= lx && lx <= R && T <= cy && cy <= B)
    {
        for (const vec2& v : {vec2{a, T}, left, vec2{a, B}, vec2{b, B}, right, vec2{b, T}})
            points.push_back(v);
        return 6;
    }
    const vec2 leftTop{L, T}, leftBottom{L, B}, rightTop{R, T}, rightBottom{R, B};
    points.push_back(crossing(left, {a, T}, leftTop, leftBottom, left, failure));
    points.push_back(crossing(left, {a, B}, leftTop, leftBottom, left, failure));
    points.push_back({a, B});
    points.push_back({b, B});
    points.push_back(crossing(right, {b, B}, rightTop, rightBottom, right, failure));
    points.push_back(crossing(right, {b, T}, rightTop, rightBottom, right, failure));
    points.push_back({b, T});
    points.push_back({a, T});
    return 8;
}

// A shape of an unrelated type leaves the settings as they were.
void AM_ShapeStar::takeUnrecordedValues(const AM_Shape& other)
{
    if (const auto* o = dynamic_cast<const AM_ShapeStar*>(&other))
    {
        minAngle = o->minAngle;
        maxAngle = o->maxAngle;
        numEdges = o->numEdges;
        cornerRadius = o->cornerRadius;
        edgeBow = o->edgeBow;
        outlineWidth = o->outlineWidth;
    }
}
