/*
 * Draws two round graphics from a few angles and radii: a ring that shows a value, and a ring of
 * scale ticks. For the first, shapeOption sends paint and paintSpan either to paintRounded, which
 * fills bars with half-circle ends, or to paintArc, which blends three colours and draws a plain
 * arc with an optional pip. Ring radii are fractions of the rectangle's smaller side, whereas the
 * tick ring takes percentages of half its width. Both classes list their fields in
 * describeProperties, which the base class uses for dragging, and add skin lines of their own
 * after the base class's lines.
 */
#include "AM_View/graphics/AM_Shapes.h"

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/objects/AM_NameField.h"
#include "AM_View/graphics/AM_PathGeometry.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "ObjectLibrary/AM_Name32.h"
#include "ObjectLibrary/AM_STD_Format.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <utility>
#include <cstring>
#include <numbers>

namespace
{
constexpr double kDegrees = std::numbers::pi / 180.0;

// The point at `degrees` (0 up, clockwise on screen) and distance d from c.
vec2 atAngle(const vec2& c, double degrees, float d)
{
    // The cosine is subtracted because y grows downwards: 0 degrees lies above c, and 90 degrees
    // lies to its right.
    return {c.x + static_cast<float>(std::sin(degrees * kDegrees)) * d,
            c.y - static_cast<float>(std::cos(degrees * kDegrees)) * d};
}

vec2 middleOf(const AM_Rect& r)
{
    return {r.x + r.width / 2.0f, r.y + r.height / 2.0f};
}

const AM_Name32* circOptionNames()
{
    // Static because the property record holds on to this list after describeProperties has
    // returned.
    static const AM_Name32 names[] = {AM_Name32("Arc"),        AM_Name32("Rounded Uni"),
                                      AM_Name32("Rounded Bi"), AM_Name32("Arc Knob"),
                                      AM_Name32("n/a"),        AM_Name32()};
    return names;
}

// A bar along the ring from a0 to a1 with half-circle ends, filled as curves.
void fillRoundedBar(AM_Context& context, const vec2& centre, float a0, float a1, float radius, float width)
{
    const float d = a1 - a0;
    // The ends turn the same way as the bar runs, so they bulge outwards for a negative sweep too.
    // With d = 0 the two half circles form a round dot.
    const float turn = d >= 0.0f ? 180.0f : -180.0f;
    SplineArray path;
    const vec2 outerStart = atAngle(centre, a0, radius + width / 2.0f);
    appendArc(path, centre, outerStart, d);
    const vec2 endFrom = path.empty() ? outerStart : toVec2(path.back().p3);
    appendArc(path, atAngle(centre, a0 + d, radius), endFrom, turn);
    const vec2 innerFrom = path.empty() ? outerStart : toVec2(path.back().p3);
    appendArc(path, centre, innerFrom, -d);
    const vec2 startFrom = path.empty() ? outerStart : toVec2(path.back().p3);
    appendArc(path, atAngle(centre, a0, radius), startFrom, turn);
    // Float drift of four arcs leaves the end a hair from the start.
    if (path.empty()) return;
    // Closes the path exactly by moving its last point onto its first.
    path.back().p3 = path.front().p0;
    context.fillCurve(path);
}
} // namespace

AM_ShapeCirc::AM_ShapeCirc(AM_ViewMan* vm, std::int32_t graphicId) : AM_Shape(vm, graphicId)
{
    nameAfter("Circ");
    // Without a view manager there is nothing to look the default colours up in, and the slots
    // stay empty.
    if (!vm) return;
    for (std::int32_t i = 0; i < 9; ++i)
    {
        char colourName[AM_GuiObject::kNameCapacity];
        AM_NameField::format(colourName, sizeof colourName, "defaultCirc%d", i + 1);
        colours[i] = vm->findColour(colourName);
    }
}

std::int32_t AM_ShapeCirc::describeProperties(AM_View_Property* r)
{
    r[0] = floatProperty("Rotate Min", &rotateMin, -360, 360, -135, 1);
    r[1] = floatProperty("Angle Min", &angleMin, -360, 360, 1, 1);
    r[2] = floatProperty("Inner Min", &innerMin, 0, 1, 0.4f, 0.01f);
    r[3] = floatProperty("Outer Min", &outerMin, 0, 1, 0.45f, 0.01f);
    r[4] = floatProperty("Rotate Max", &rotateMax, -360, 360, -135, 1);
    r[5] = floatProperty("Angle Max", &angleMax, -360, 360, 270, 1);
    r[6] = floatProperty("Inner Max", &innerMax, 0, 1, 0.4f, 0.01f);
    r[7] = floatProperty("Outer Max", &outerMax, 0, 1, 0.45f, 0.01f);
    r[8] = floatProperty("OptionSize", &optionSize, 0, 100, 50, 1);
    // Built as a float record without a field, then turned into an integer record that points at
    // shapeOption.
    r[9] = floatProperty("Shape Option", nullptr, 0, 4, 0, 1);
    r[9].kind = AM_View_Property::kInteger;
    r[9].value = &shapeOption;
    r[9].nameList = circOptionNames();
    return 10;
}

// The same first four slots have different roles in the arc and rounded styles, so their names
// follow shapeOption; other slots and styles get the numbered name.
void AM_ShapeCirc::getColourName(std::int32_t i, char* buffer, std::size_t size)
{
    if (!buffer || !size) return;
    static const char* const arcNames[] = {"Start", "Mid", "End", "Pip"};
    static const char* const barNames[] = {"Outer", "Inner", "none", "none"};
    if (i >= 0 && i < 4 && shapeOption == kArc)
        AM_NameField::copy(buffer, size, arcNames[i]);
    else if (i >= 0 && i < 4 && (shapeOption == kRoundedUni || shapeOption == kRoundedBi))
        AM_NameField::copy(buffer, size, barNames[i]);
    else
        AM_Shape::getColourName(i, buffer, size);
}

void AM_ShapeCirc::paint(AM_Context& context, const AM_Rect& rect, float t, float, float alpha,
                         const AM_Colour*, const AM_Colour*)
{
    if (shapeOption == kRoundedUni || shapeOption == kRoundedBi)
    {
        paintRounded(context, rect, t);
        return;
    }
    paintArc(context, rect, t, alpha, nullptr);
}

void AM_ShapeCirc::paintSpan(AM_Context& context, const AM_Rect& rect, float from, float to, float alpha)
{
    if (shapeOption == kRoundedUni || shapeOption == kRoundedBi)
    {
        paintRounded(context, rect, to);
        // The rounded styles have a fixed origin of their own, so `from` has no effect on them.
        return;
    }
    paintArc(context, rect, to, alpha, &from);
}

// With an origin the arc spans from that value's angle to the angle of t; without one it begins at
// startAngle(t). Radii move with t between their Min and Max: 0.4 and 0.45 in a rectangle 100 wide
// and high give 40 and 45, so a width of 5 and a middle radius of 42.5.
void AM_ShapeCirc::paintArc(AM_Context& context, const AM_Rect& rect, float t, float alpha,
                            const float* origin)
{
    ShapePaintColours paints(context, alpha);
    if (paints.drawsNothing()) return;
    const vec2 c{rect.x + rect.width * centreX, rect.y + rect.height * centreY};
    const float s = std::min(rect.width, rect.height);
    float inner = (innerMin + (innerMax - innerMin) * t) * s;
    const float outer = (outerMin + (outerMax - outerMin) * t) * s;
    const float width = std::fabs(outer - inner);
    const float middle = std::fabs(width / 2.0f + inner);
    // Must come after width and middle are worked out: the knob's circle keeps the ring's size
    // while its arc and pip reach in to the centre.
    if (shapeOption == kArcKnob) inner = 0.0f;

    // The colour runs from slot 0 through slot 1 to slot 2, with slot 1 reached at t = 0.5. At t =
    // 0.25, u is 0.5, halfway between the first two; at t = 0.75 it is 0.5 again, halfway between
    // the last two.
    const bool lowerHalf = t < 0.5f;
    const AM_Colour* first = lowerHalf ? colours[0] : colours[1];
    const AM_Colour* second = lowerHalf ? colours[1] : colours[2];
    const float u = lowerHalf ? 2.0f * t : 2.0f * (t - 0.5f);
    // If the first of the pair is empty, the blend starts from the second and so stays at that
    // colour; if the second is empty, the first is used unblended.
    const AM_Colour* from = first ? first : second;
    float rgba[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (from)
    {
        from->getRGBAf(rgba);
        rgba[3] *= alpha;
    }
    if (second)
    {
        float to[4];
        second->getRGBAf(to);
        to[3] *= alpha;
        for (int k = 0; k < 4; ++k)
            rgba[k] += (to[k] - rgba[k]) * u;
    }
    context.setColourRGBAf(rgba[0], rgba[1], rgba[2], rgba[3]);
    if (shapeOption == kArcKnob) context.strokeCircle(c, middle, width);

    const float end = endAngle(t);
    const float start = origin ? endAngle(*origin) : startAngle(t);
    // A span of no length draws nothing: the value stands at its origin.
    if (origin && start == end) return;
    // A span may run either way from its origin, so the angles are put in order for drawArc. The
    // pip below still uses `end`, the side where the value stands.
    context.drawArc(c, inner, outer, std::min(start, end), std::max(start, end), true);
    if (paints.use(colours[3])) context.drawLine(atAngle(c, end, inner), atAngle(c, end, outer), 1.0f);
}

// Here rotateMin and angleMin are the two end angles of the track, not a start and a sweep, and
// the Max fields are not used. The one-way style fills from the first angle towards the second.
void AM_ShapeCirc::paintRounded(AM_Context& context, const AM_Rect& rect, float t)
{
    const vec2 c = middleOf(rect);
    const float s = std::min(rect.width, rect.height);
    const float a = rotateMin, b = angleMin;
    float start = a, end = b, u = t;
    if (shapeOption == kRoundedBi)
    {
        // The two-way style grows from the middle of the track. With ends at -135 and 135, t =
        // 0.75 gives u = 0.5 and v = 67.5, t = 0.25 gives v = -67.5, and t = 0.5 leaves a dot at
        // 0.
        start = a + (b - a) / 2.0f;
        end = t > 0.5f ? b : a;
        u = t > 0.5f ? 2.0f * (t - 0.5f) : 1.0f - 2.0f * t;
    }
    const float v = start + (end - start) * u;
    const float ro = s * outerMin, ri = s * innerMin;
    const float radius = (ro + ri) / 2.0f, width = std::fabs(ro - ri);
    // These keep the track's start and far end as last painted, not the angle v that the value
    // reached.
    currentStart = start;
    currentEnd = end;
    currentOptionSize = optionSize;
    if (colours[0])
    {
        context.setColourBlend(colours[0], t, 1.0f);
        fillRoundedBar(context, c, start, v, radius, width);
    }
    if (colours[1])
    {
        context.setColourBlend(colours[1], t, 1.0f);
        // Painted second so that it lies on top of the outer bar. It follows the same middle
        // radius, with optionSize as a percentage of the width: 50 gives half.
        fillRoundedBar(context, c, start, v, radius, width * optionSize * 0.01f);
    }
}

void AM_ShapeCirc::writeProperties(std::FILE* file)
{
    if (!file) return;
    AM_Shape::writeProperties(file);
    // The position in each array is the id written to the skin, so the order has to match the
    // arrays in readProperty. Two decimals are kept: 0.456 comes back as 0.46.
    const float angles[] = {rotateMin, angleMin, rotateMax, angleMax};
    const float radii[] = {innerMin, outerMin, innerMax, outerMax};
    for (int i = 0; i < 4; ++i)
        std::fprintf(file, "\nGR_PROPERTY graphic='%s' name='angles' id='%d' value='%.2f'", name, i,
                     static_cast<double>(angles[i]));
    for (int i = 0; i < 4; ++i)
        std::fprintf(file, "\nGR_PROPERTY graphic='%s' name='radius' id='%d' value='%.2f'", name, i,
                     static_cast<double>(radii[i]));
}

void AM_ShapeCirc::readProperty(const char* propertyName, std::int32_t propertyId, const char* value)
{
    AM_Shape::readProperty(propertyName, propertyId, value);
    // Colours were already read by the base class, so this limit on the id does not stop colour
    // slots above 3.
    if (!propertyName || !value || propertyId < 0 || propertyId > 3) return;
    float* angles[] = {&rotateMin, &angleMin, &rotateMax, &angleMax};
    float* radii[] = {&innerMin, &outerMin, &innerMax, &outerMax};
    if (std::strcmp(propertyName, "angles") == 0)
        AM_STD::SScanf(value, "%f", angles[propertyId]);
    else if (std::strcmp(propertyName, "radius") == 0)
        AM_STD::SScanf(value, "%f", radii[propertyId]);
}

AM_ShapeTickRing::AM_ShapeTickRing(AM_ViewMan* vm, std::int32_t graphicId) : AM_Shape(vm, graphicId)
{
    nameAfter("Tick Ring");
}

void AM_ShapeTickRing::writeProperties(std::FILE* file)
{
    if (!file) return;
    AM_Shape::writeProperties(file);
    // The record defaults of these three differ from the constructor's values: a value at
    // its default has no record line, and reading would otherwise give the constructor's.
    const std::pair<const char*, float> defaults[] = {{"maxAngle", maxAngle}, {"divWidth", divWidth},
                                                       {"divLen", divLen}};
    // These have to equal the defaults given for maxAngle, divWidth and divLen in
    // describeProperties. If one changes there alone, a value at its default could be saved
    // without any line.
    const float recordDefaults[] = {-150.0f, 90.0f, 50.0f};
    for (std::size_t i = 0; i < 3; ++i)
        if (defaults[i].second == recordDefaults[i])
            std::fprintf(file, "\nGR_PROPERTY graphic='%s' name='%s' id='0' value='%.2f'", name, defaults[i].first,
                         static_cast<double>(defaults[i].second));
}

std::int32_t AM_ShapeTickRing::describeProperties(AM_View_Property* r)
{
    r[0] = floatProperty("minAngle", &minAngle, -360, 360, -150, 1);
    r[1] = floatProperty("maxAngle", &maxAngle, -360, 360, -150, 1);
    r[2] = floatProperty("numTicks", &numTicks, 2, 100, 5, 1);
    r[3] = floatProperty("numDivs", &numDivs, 0, 10, 0, 1);
    r[4] = floatProperty("innerRadius", &innerRadius, 0, 100, 50, 1);
    r[5] = floatProperty("outerRadius", &outerRadius, 0, 100, 70, 1);
    r[6] = floatProperty("tickWidth", &tickWidth, 0.1f, 10, 2, 0.1f);
    r[7] = floatProperty("divWidth", &divWidth, 1, 100, 90, 1);
    r[8] = floatProperty("divLen", &divLen, 0, 100, 50, 1);
    r[9] = floatProperty("shape", &shape, 0, 1, 0, 1);
    return 10;
}

void AM_ShapeTickRing::paint(AM_Context& context, const AM_Rect& rect, float, float, float alpha,
                             const AM_Colour* colourOverride, const AM_Colour*)
{
    // Reset before the early returns, so a paint that draws nothing reports 0.
    ticksDrawn = 0;
    ShapePaintColours paints(context, alpha);
    if (paints.drawsNothing()) return;
    const AM_Colour* colour = colourOverride ? colourOverride : colours[0];
    const float R = rect.width / 2.0f;
    const vec2 c = middleOf(rect);
    // Skin text may hold anything: counts are limited to the ranges a drag allows, so a
    // huge number cannot stall the editor and NaN cannot reach an integer conversion.
    const auto whole = [](float v, float lo, float hi)
    {
        return std::isfinite(v) ? static_cast<std::int32_t>(std::clamp(v, lo, hi))
                                : static_cast<std::int32_t>(lo);
    };
    // Counts the steps from one major tick to the next. Five ticks with one division give per = 2,
    // count = 4 * 2 = 8 and 9 marks, of which 0, 2, 4, 6 and 8 are major. At least two ticks are
    // assumed, so count is never 0 in the divisions below.
    const std::int32_t per = whole(numDivs, 0.0f, 10.0f) + 1;
    const std::int32_t count = (whole(numTicks, 2.0f, 100.0f) - 1) * per;
    const std::int32_t ticks = count + 1;
    const float step = (maxAngle - minAngle) / static_cast<float>(count);
    const bool dots = shape == 1.0f;
    // Values other than exactly 0 (bars) or 1 (dots) draw nothing.
    if (!dots && shape != 0.0f) return;
    for (std::int32_t i = 0; i < ticks; ++i)
    {
        const float angle = minAngle + static_cast<float>(i) * step;
        const float inner = R * innerRadius / 100.0f;
        const bool major = i % per == 0;
        // The length of a division is a share of the outer radius, not of the tick: with R = 100,
        // outerRadius 70 and divLen 90 it ends at 63. Its width is likewise divWidth percent of a
        // major tick's, so 90 turns 2 into 1.8.
        const float outer = major ? R * outerRadius / 100.0f : (divLen / 100.0f) * outerRadius * R / 100.0f;
        const float width = major ? R * tickWidth / 100.0f : (divWidth / 100.0f) * R * tickWidth / 100.0f;
        vec2 poly[30];
        std::int32_t n = 4;
        const vec2 in = atAngle(c, angle, inner);
        if (!dots)
        {
            const vec2 out = atAngle(c, angle, outer);
            const float h = width / 2.0f;
            // Points at right angles to the tick and is half its width long; adding and
            // subtracting it at both ends gives the bar's four corners.
            const vec2 side{static_cast<float>(std::sin((angle + 90.0) * kDegrees)) * h,
                            -static_cast<float>(std::cos((angle + 90.0) * kDegrees)) * h};
            poly[0] = {in.x + side.x, in.y + side.y};
            poly[1] = {in.x - side.x, in.y - side.y};
            poly[2] = {out.x - side.x, out.y - side.y};
            poly[3] = {out.x + side.x, out.y + side.y};
        }
        else
        {
            // A dot is centred on the inner radius, and `outer` serves as its own radius. Its
            // corners grow with its size, from 5 up to the 30 that poly has room for: a radius of
            // 10 gives 20 corners, 18 degrees apart.
            n = std::isfinite(outer) ? static_cast<std::int32_t>(std::clamp(2.0f * outer, 5.0f, 30.0f)) : 5;
            for (std::int32_t k = 0; k < n; ++k)
                poly[k] = atAngle(in, k * 360.0 / n, outer);
        }
        // Without an override or a colour in slot 0 no mark is drawn or counted.
        if (!colour) continue;
        // The first mark takes the colour at position 0 and the last at position 1, so a gradient
        // spreads over the whole ring.
        context.setColourBlend(colour, static_cast<float>(i) / static_cast<float>(count),
                               std::min(alpha, 1.0f));
        context.fillPoints(poly, n, nullptr);
        ++ticksDrawn;
    }
}
