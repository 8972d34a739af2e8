/*
 * Turns two end points into a hanging cable and paints it. computeCablePath samples the curve into
 * points, and drawCableTube paints them in the current weight and transparency as shaded strands,
 * as a plain stroke or, for natural cables, through paintWireUsingFillPath. The cache worker calls
 * that last function too, with WireShader colouring each pixel, so its settings arrive as a
 * WireLook value and its buffer is per thread. drawCableTube keeps the last colour in a plain
 * variable, so its calls must stay on one thread.
 */
#include "AM_View/Controls/modulation/AM_View_WireDrawing.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_PathGeometry.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace AM_Wires
{
const AM_Name32 kWeightNames[6] = {AM_Name32("thick"), AM_Name32("slim"),    AM_Name32("line"),
                                   AM_Name32("hair"),  AM_Name32("natural"), AM_Name32("")};
const AM_Name32 kTransparencyNames[5] = {AM_Name32("solid"), AM_Name32("see thru"), AM_Name32("x-ray"),
                                         AM_Name32("ghosted"), AM_Name32("")};

namespace
{
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr std::int32_t kMaxOutline = 2000;

// The tube's colour between calls (red, green, blue, alpha).
float lastTubeColour[4] = {128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f, 1.0f};

float length(const vec2& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

vec2 lerp(const vec2& a, const vec2& b, float t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// Left and right edge points of the cable at point i of half width h.
void crossSection(const vec2* p, std::int32_t n, std::int32_t i, float h, vec2& left, vec2& right)
{
    // The direction runs from the previous neighbour to the next, and the edges lie at right
    // angles to it: for a level cable running towards larger x with h 4.5, left is at y + 4.5 and
    // right at y - 4.5. Needs at least two points. Coinciding neighbours give length 0, and both
    // edges then fall on the point itself.
    vec2 v;
    if (i == 0)
        v = {2.0f * (p[1].x - p[0].x), 2.0f * (p[1].y - p[0].y)};
    else if (i == n - 1)
    {
        // The missing next neighbour: the previous one mirrored through the point.
        const vec2 next{2.0f * p[i].x - p[i - 1].x, 2.0f * p[i].y - p[i - 1].y};
        v = {next.x - p[i - 1].x, next.y - p[i - 1].y};
    }
    else
        v = {p[i + 1].x - p[i - 1].x, p[i + 1].y - p[i - 1].y};
    const float l = length(v);
    const float e = l > 0.0f ? h / l : 0.0f;
    left = {p[i].x - e * v.y, p[i].y + e * v.x};
    right = {p[i].x + e * v.y, p[i].y - e * v.x};
}

std::int32_t outline(const vec2* points, std::int32_t count, float offset, vec2* out)
{
    std::int32_t n = 0;
    makeOutlinePath(points, count, offset, out, kMaxOutline, n);
    return n;
}
} // namespace

float widthOf(std::int32_t weight)
{
    switch (weight)
    {
    case kThick:
        return 9.0f;
    case kSlim:
        return 7.0f;
    case kLine:
        return 3.0f;
    case kHair:
        return 1.0f;
    // The natural weight has no case of its own and gets its width of 3 here.
    default:
        return 3.0f;
    }
}

float alphaOf(std::int32_t transparency)
{
    switch (transparency)
    {
    case kSeeThru:
        return 0.5f;
    case kXRay:
        return 0.35f;
    case kGhosted:
        return 0.2f;
    default:
        return 1.0f;
    }
}

WireLook WireLook::current()
{
    // Reads the global settings once, so a queued job keeps the look it was made with even if they
    // change before it is rendered.
    return {alphaOf(wireTransparency), AmbientLightOffset, Roundness, LightNShadow, HighLight};
}

std::int32_t cablePointCount(float distance)
{
    // One point per 10 units, but at least 16: a distance of 255 gives 25, a distance of 100 gives
    // 16. The minimum also keeps the division by n - 1 in computeCablePath away from zero.
    const auto n = static_cast<std::int32_t>(distance * 0.1f);
    return std::clamp(n, 16, kMaxComputedPoints);
}

std::int32_t computeCablePath(const vec2& a, const vec2& b, vec2* path)
{
    // With equal y the upper end is b.
    const vec2 upper = a.y < b.y ? a : b;
    const vec2 lower = a.y < b.y ? b : a;
    const float d = length({b.x - a.x, b.y - a.y});
    const std::int32_t n = cablePointCount(d);
    // The sag is at most 60 below the lower end and shrinks for close ends. For ends at (0, 0) and
    // (40, 0), d is 40, so the control point is (20, 40) and the curve hangs 20 deep in the
    // middle.
    const vec2 control{(upper.x + lower.x) / 2.0f, std::min(lower.y + 60.0f, upper.y + d)};
    for (std::int32_t i = 0; i < n; ++i)
    {
        const float t = static_cast<float>(i) / static_cast<float>(n - 1);
        // The nested lerps give a quadratic curve. With equal x the drop equals d, so the control
        // point would sit on the lower end and crowd the points there; a plain lerp spaces them
        // evenly.
        if (a.x != b.x)
            path[i] = lerp(lerp(upper, control, t), lerp(control, lower, t), t);
        else
            path[i] = lerp(upper, lower, t);
    }
    // The points run from the upper end to the lower one, whichever of a and b that is. The result
    // comes from optimizePath and can differ from n.
    return optimizePath(path, n, 0.5f, 0.2f);
}

AM_Rect pathBounds(const vec2* points, std::int32_t count)
{
    if (count <= 0) return {};
    float minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
    for (std::int32_t i = 1; i < count; ++i)
    {
        minX = std::min(minX, points[i].x);
        maxX = std::max(maxX, points[i].x);
        minY = std::min(minY, points[i].y);
        maxY = std::max(maxY, points[i].y);
    }
    return {std::floor(minX), std::floor(minY), std::ceil(maxX - minX), std::ceil(maxY - minY)};
}

AM_Rect grown(const AM_Rect& r, float m)
{
    return {r.x - m, r.y - m, r.width + 2 * m, r.height + 2 * m};
}

std::optional<std::pair<std::int32_t, std::int32_t>> findVisibleRange(const AM_Rect& redraw,
                                                                      const vec2* points, std::int32_t count)
{
    const AM_Rect r = grown(redraw, 20.0f);
    std::int32_t first = -1, last = -1;
    for (std::int32_t i = 0; i + 1 < count; ++i)
    {
        const vec2& p = points[i];
        const vec2& q = points[i + 1];
        const bool xMeets = std::min(p.x, q.x) <= r.x + r.width && std::max(p.x, q.x) >= r.x;
        const bool yMeets = std::min(p.y, q.y) <= r.y + r.height && std::max(p.y, q.y) >= r.y;
        // Compares bounding boxes only, so a slanting segment can count as visible without
        // touching the area. That costs some drawing but loses nothing.
        if (!xMeets || !yMeets) continue;
        if (first < 0) first = i;
        last = i + 1;
    }
    if (first < 0) return std::nullopt;
    // One unbroken range covers all hits, even if the cable leaves the area in between, plus a
    // neighbour on each side. With 30 points and hits on segments 8 to 11, first is 8 and last is
    // 12, which gives 7 to 13.
    return std::make_pair(std::max(0, first - 1), std::min(count - 1, last + 1));
}

void drawCableTube(AM_Context& context, const AM_Rect& redraw, const vec2* points, std::int32_t n,
                   const AM_Colour* colour)
{
    const auto range = findVisibleRange(redraw, points, n);
    if (!range) return;
    auto [first, last] = *range;
    // A short stretch is widened to the whole cable: 10 to 14 differs by 4 and becomes 0 to n - 1.
    if (last - first < 5)
    {
        first = 0;
        last = n - 1;
    }
    const float w = widthOf(wireWeight);
    // Without a colour the cable takes that of the last call that had one.
    if (colour) colour->getRGBAf(lastTubeColour);
    float c[4] = {lastTubeColour[0], lastTubeColour[1], lastTubeColour[2], lastTubeColour[3]};
    if (wireWeight == kNatural)
    {
        AM_Colour given;
        given.setRGBAf(c[0], c[1], c[2], c[3]);
        paintWireUsingFillPath(context, points, n, given, false, w, WireLook::current());
        return;
    }
    const bool solid = wireTransparency == kSolid;
    // A see-through setting replaces the colour's own alpha, which counts only for solid cables.
    const float alpha = solid ? c[3] : alphaOf(wireTransparency);
    const float edge = solid ? 1.0f : alphaOf(wireTransparency);
    if (wireWeight == kLine || wireWeight == kHair)
    {
        // The square root lifts a thin hair's opacity: 0.2 becomes about 0.45.
        context.setColourRGBAf(c[0], c[1], c[2], wireWeight == kHair ? std::sqrt(alpha) : alpha);
        context.strokePoints(points, n, w, false);
        return;
    }
    const float s = solid ? 2.0f : 1.0f;
    const float h = w / 2.0f;
    const auto strands = static_cast<std::int32_t>(w);
    auto strandColour = [&](std::int32_t k)
    {
        // u is the strand's place across the cable and o its distance from the middle. At width 9,
        // strand 4 has u 0.5 and o 0, the full colour; strand 0 has u 0.056 and o 0.89, nearly
        // black.
        const float u = (static_cast<float>(k) + 0.5f) / w;
        const float o = std::fabs(2.0f * u - 1.0f);
        context.setColourRGBAf(c[0] * (1 - o), c[1] * (1 - o), c[2] * (1 - o), alpha + (edge - alpha) * o);
        return u;
    };
    for (std::int32_t k = 0; k < strands; ++k)
    {
        const float u = strandColour(k);
        // End caps are rings in the strand colours, drawn only where the range reaches a true end
        // of the cable.
        if (first == 0) context.strokeCircle(points[0], u * h, s);
        if (last == n - 1) context.strokeCircle(points[n - 1], u * h, s);
    }
    vec2 prevLeft, prevRight;
    crossSection(points, n, first, h, prevLeft, prevRight);
    for (std::int32_t i = first + 1; i <= last; ++i)
    {
        vec2 left, right;
        crossSection(points, n, i, h, left, right);
        for (std::int32_t k = 0; k < strands; ++k)
        {
            const float u = strandColour(k);
            context.drawLine(lerp(prevLeft, prevRight, u), lerp(left, right, u), s);
        }
        prevLeft = left;
        prevRight = right;
    }
}

void paintWireUsingFillPath(AM_Context& context, const vec2* points, std::int32_t count, const AM_Colour& c,
                            bool useShader, float w, const WireLook& look)
{
    if (count < 2)
    {
        AM_STD::logPrintf("paintWireUsingFillPath with just %d points", static_cast<int>(count));
        return;
    }
    const float g = look.gamma;
    const float r = c.getRed(), gr = c.getGreen(), b = c.getBlue();
    // Per thread because the editor and the cache worker both paint through here. Each outline
    // call below overwrites it, so a layer must be painted before the next is built.
    static thread_local vec2 shape[kMaxOutline];
    std::int32_t n = outline(points, count, w * 0.94f, shape);
    if (useShader)
    {
        context.setColourRGBAf(r, gr, b, g);
        WireShader shader(points, count, w * 0.94f, look);
        context.fillPoints(shape, n, &shader);
        return;
    }
    // Without the shader, three layers imitate a round cable, and their order matters: a dark
    // base, a narrower bright core shifted up and left, then a nearly black rim. The opacity comes
    // from the look; the alpha of c is not used.
    context.setColourRGBAf(0.4f * r, 0.4f * gr, 0.4f * b, g);
    context.fillPoints(shape, n, nullptr);
    n = outline(points, count, w * 0.4f, shape);
    for (std::int32_t i = 0; i < n; ++i)
        shape[i] = {shape[i].x - 0.5f, shape[i].y - 0.5f};
    context.setColourRGBAf(0.8f * r, 0.8f * gr, 0.8f * b, g);
    context.fillPoints(shape, n, nullptr);
    n = outline(points, count, w * 0.9f, shape);
    for (std::int32_t i = 0; i < n; ++i)
        shape[i].x += 0.2f;
    context.setColourRGBAf(0.08f * r, 0.08f * gr, 0.08f * b, 0.8f * g);
    context.strokePoints(shape, n, w * 0.13f, true);
}

bool WireShader::shadePixel(const vec2& p, AM_Colour& colour)
{
    vec2 segments[2][2];
    const std::int32_t found = findPathPoints(p, path, count, segments);
    float d = std::numeric_limits<float>::max();
    vec2 normal{0, 0};
    for (std::int32_t i = 0; i < found; ++i)
    {
        const vec2 v = pointToSegmentVector(p, segments[i][0], segments[i][1]);
        const float l = length(v);
        if (l < d)
        {
            d = l;
            normal = v;
        }
    }
    vec2 light{p.x - 500.0f, p.y - 1240.0f};
    const float ll = length(light);
    if (ll > 0.0f) light = {light.x / ll, light.y / ll};
    // A pixel on the path itself has no direction away from it, so it borrows the light's and gets
    // full brightness.
    if (normal.x + normal.y == 0.0f) normal = light;
    const float nl = length(normal);
    if (nl > 0.0f) normal = {normal.x / nl, normal.y / nl};
    // Half the sum of two unit vectors measures how well they agree: 1 for the same direction,
    // about 0.71 at a right angle, 0 for opposite ones.
    const float bright = length({(normal.x + light.x) / 2.0f, (normal.y + light.y) / 2.0f});
    // Falls from 1 on the path to 0 at reach and beyond. If no segment was found, d is still the
    // largest float and q is 0.
    const float q = reach > 0.0f ? std::clamp(1.0f - std::min(d, reach) / reach, 0.0f, 1.0f) : 0.0f;
    const float D = std::sin(q * kHalfPi);
    const float E = std::cos((1.0f - q) * kPi * (1.0f - bright));
    // The even power would turn a negative cosine positive and light up the dark side, so
    // negatives are cut to 0 first.
    const float F = std::pow(std::max(E, 0.0f), 6.0f);
    const float G = std::pow(F, 6.0f);
    const float H = bright * bright * bright;
    // Below 0.45 the highlight is dropped, which gives it a sharp edge. With G at 1, a bright of
    // 0.8 gives 0.51 and stays, while 0.75 gives 0.42 and goes.
    const float S = G * H < 0.45f ? 0.0f : G * H;
    const float a = look.ambientLightOffset;
    // Ambient light is the floor and the rest fills what is left up to 1: with a at 0.2 and a
    // light sum of 0.5, k is 0.2 + 0.4 = 0.6.
    const float k = a + std::min(1.0f - a, (F * look.lightNShadow + D * look.roundness) * (1.0f - a));
    // Added equally to red, green and blue, so the highlight tends to white whatever the cable's
    // colour.
    const float z = 0.4f * S * look.highLight;
    colour.setRGBAf(std::min(1.0f, k * colour.getRed() + z), std::min(1.0f, k * colour.getGreen() + z),
                    std::min(1.0f, k * colour.getBlue() + z), colour.getAlpha());
    return true;
}
} // namespace AM_Wires
