/*
 * Draws two box shapes, a plain one and one with a caption band, and saves, loads and drags their
 * settings. Border and radius are kept as fractions and turned into pixels at paint time by one
 * shared helper, whose result also picks the rounded or the square drawing path. Fills go down
 * before outlines. Property lines are written with the same keys that reading looks for, and the
 * drag index follows the order of the shared name table.
 */
#include "AM_View/graphics/AM_Shapes.h"

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "ObjectLibrary/AM_STD_Format.h"
#include "ObjectLibrary/AM_STD_Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
struct BoxSizes
{
    float border;
    float radius;
    // False below one whole pixel of radius, which sends painting down the square path.
    bool rounded;
};

// Outline width and corner radius in pixels, each limited to half the height and then
// half the width.
BoxSizes boxSizes(const AM_Rect& r, float border, float radius)
{
    // Full scale is 25 pixels of border and 100 of radius. For a 200 by 40 box, border 0.1 gives
    // 2.5, and radius 0.5 gives 50, which the height limit cuts to 20.
    float b = border * 25.0f, rr = radius * 100.0f;
    if (2.0f * rr > r.height) rr = r.height / 2.0f;
    if (2.0f * rr > r.width) rr = r.width / 2.0f;
    if (2.0f * b > r.height) b = r.height / 2.0f;
    if (2.0f * b > r.width) b = r.width / 2.0f;
    return {b, rr, std::trunc(rr) != 0.0f};
}

// Shrinks about the same centre. A `by` above half a side would give a negative size; the limits
// in boxSizes keep a whole border within that.
AM_Rect inset(const AM_Rect& r, float by)
{
    return {r.x + by, r.y + by, r.width - 2.0f * by, r.height - 2.0f * by};
}

// Two decimals are kept, so a dragged radius of 0.126 comes back as 0.13.
void writeFloatLine(std::FILE* file, const char* graphic, const char* key, float value)
{
    std::fprintf(file, "\nGR_PROPERTY graphic='%s' name='%s' id='0' value='%.2f'", graphic, key,
                 static_cast<double>(value));
}

// True means that the key matched, even when the text held no number; callers use it to stop at
// the first match.
bool readFloat(const char* name, const char* key, const char* value, float& field)
{
    if (std::strcmp(name, key) != 0) return false;
    AM_STD::SScanf(value, "%f", &field);
    return true;
}

// The upper-left half of the frame in the current colour, the lower-right in `lower`.
void strokeSquareHalves(AM_Context& context, const AM_Rect& o, float width, const AM_Colour* lower)
{
    const vec2 bl{o.x, o.y + o.height}, tl{o.x, o.y}, tr{o.x + o.width, o.y},
        br{o.x + o.width, o.y + o.height};
    // Both halves run as open lines from bottom-left to top-right and meet at those corners, where
    // the second is drawn over the first.
    const vec2 upperHalf[] = {bl, tl, tr};
    const vec2 lowerHalf[] = {bl, br, tr};
    context.strokePoints(upperHalf, 3, width, false);
    context.setColour(lower);
    context.strokePoints(lowerHalf, 3, width, false);
}

// `count` hides entries a shape doesn't have: the plain box passes 2, so index 2 gives the
// placeholder instead of the caption. It must not exceed the three names.
const char* boxParameterName(std::int32_t i, std::int32_t count)
{
    static const char* const names[] = {"border", "radius", "caption"};
    return i >= 0 && i < count ? names[i] : "huh?";
}
} // namespace

AM_RoundRect::AM_RoundRect(AM_ViewMan* vm, std::int32_t graphicId) : AM_Shape(vm, graphicId)
{
    nameAfter("Rounded Rect");
}

void AM_RoundRect::paint(AM_Context& context, const AM_Rect& rect, float, float, float alpha,
                         const AM_Colour* colourOverride, const AM_Colour* secondColourOverride)
{
    ShapePaintColours paints(context, alpha);
    if (paints.drawsNothing()) return;
    if (colourOverride) AM_STD::logPrintf("inBG != nullptr");
    const AM_Colour* fill = colourOverride ? colourOverride : colours[0];
    const AM_Colour* line = secondColourOverride ? secondColourOverride : colours[1];
    if (fill && alpha < 1.0f) AM_STD::logPrintf("making a copy of BG");
    const BoxSizes s = boxSizes(rect, border, radius);
    if (s.rounded)
    {
        vec2 points[kRectOutlineCapacity];
        // The path runs along the middle of the border, so the radius shrinks by the same half
        // border to keep the corners concentric: border 4 and radius 10 give a path 2 pixels in
        // with corners of 8.
        const std::int32_t n = rectOutline(points, inset(rect, s.border / 2.0f), s.radius - s.border / 2.0f);
        if (paints.use(fill)) context.fillPoints(points, n, nullptr);
        if (paints.use(line)) context.strokePoints(points, n, s.border, true);
        return;
    }
    if (paints.use(fill)) context.fillRect(inset(rect, s.border));
    if (paints.use(line)) context.strokeRect(inset(rect, s.border / 2.0f), s.border);
}

void AM_RoundRect::writeProperties(std::FILE* file)
{
    if (!file) return;
    AM_Shape::writeProperties(file);
    writeFloatLine(file, name, "border", border);
    writeFloatLine(file, name, "radius", radius);
}

void AM_RoundRect::readProperty(const char* propertyName, std::int32_t propertyId, const char* value)
{
    AM_Shape::readProperty(propertyName, propertyId, value);
    if (!propertyName || !value) return;
    (void)(readFloat(propertyName, "radius", value, radius) ||
           readFloat(propertyName, "border", value, border));
}

const char* AM_RoundRect::getParameterName(std::int32_t i)
{
    return boxParameterName(i, 2);
}

void AM_RoundRect::dragParameter(std::int32_t i, float delta)
{
    // The order must match the names in boxParameterName, as one index serves both. A drag of 10
    // units moves a value by 0.1.
    float* fields[] = {&border, &radius};
    if (i < 0 || i > 1) return;
    *fields[i] = std::clamp(*fields[i] + delta * 0.01f, 0.0f, 1.0f);
    showDraggedValue(getParameterName(i), *fields[i]);
}

AM_CaptionRect::AM_CaptionRect(AM_ViewMan* vm, std::int32_t graphicId) : AM_Shape(vm, graphicId)
{
    nameAfter("Captioned Rect");
}

void AM_CaptionRect::paint(AM_Context& context, const AM_Rect& rect, float, float, float,
                           const AM_Colour* colourOverride, const AM_Colour* secondColourOverride)
{
    const AM_Colour* body = colourOverride ? colourOverride : colours[0];
    const AM_Colour* band = secondColourOverride ? secondColourOverride : colours[1];
    const AM_Colour* frame = colours[2];
    const AM_Colour* lowerFrame = colours[3];
    const BoxSizes s = boxSizes(rect, border, radius);
    const AM_Rect o = inset(rect, s.border / 2.0f);
    if (s.rounded)
    {
        const float r = s.radius - s.border / 2.0f;
        // The band's straight sides start where the top arcs end, r below the path's top, so r
        // comes off the caption height: caption 20 with r 8 leaves 12. The floor of 1 keeps a
        // strip when r exceeds the caption.
        const float bandHeight = std::max(1.0f, std::min(rect.height - r, caption - r));
        vec2 p[kRectOutlineCapacity + 2];
        if (body || band)
        {
            // The first half of the outline holds the two top arcs, from the left side round to
            // the right; the second half holds the bottom ones.
            const std::int32_t n = rectOutline(p, o, r), half = n / 2;
            const vec2 first = p[0], last = p[half - 1];
            vec2 poly[kRectOutlineCapacity / 2 + 2];
            if (band)
            {
                std::copy(p, p + half, poly);
                poly[half] = {last.x, last.y + bandHeight};
                poly[half + 1] = {first.x, first.y + bandHeight};
                context.setColour(band);
                context.fillPoints(poly, half + 2, nullptr);
            }
            if (body)
            {
                // The body starts with the two points that end the band, now left to right, then
                // follows the bottom arcs back to the left.
                poly[0] = {first.x, first.y + bandHeight};
                poly[1] = {last.x, last.y + bandHeight};
                std::copy(p + half, p + n, poly + 2);
                context.setColour(body);
                context.fillPoints(poly, n - half + 2, nullptr);
            }
        }
        if (!frame) return;
        const std::int32_t m = rectOutline(p, o, r);
        context.setColour(frame);
        if (!lowerFrame)
        {
            context.strokePoints(p, m, s.border, true);
            return;
        }
        // Below a radius of 2 the outline is four plain corners in the other turning
        // order, which the arc split would colour bottom-left against top-right: such a
        // box is split like a square one.
        if (m == 4)
        {
            strokeSquareHalves(context, o, s.border, lowerFrame);
            return;
        }
        // Split at the middle of the bottom-left and top-right arcs, counted around the
        // closed outline so that a plain four-corner outline wraps back to its start.
        const std::int32_t e = m / 8, count = m / 2 + 1;
        vec2 part[kRectOutlineCapacity / 2 + 1];
        for (std::int32_t k = 0; k < count; ++k)
            part[k] = p[(m - e + k) % m];
        context.strokePoints(part, count, s.border, false);
        for (std::int32_t k = 0; k < count; ++k)
            part[k] = p[(m / 2 - e + k) % m];
        context.setColour(lowerFrame);
        context.strokePoints(part, count, s.border, false);
        return;
    }
    if (body || band)
    {
        AM_Rect r = inset(rect, s.border);
        AM_Rect bandRect = r;
        // A caption taller than the interior is cut to it, which leaves the body no height to
        // fill.
        bandRect.height = std::min(bandRect.height, caption);
        if (band)
        {
            context.setColour(band);
            context.fillRect(bandRect);
        }
        r.y += bandRect.height;
        r.height -= bandRect.height;
        if (body && r.height > 0.0f)
        {
            context.setColour(body);
            context.fillRect(r);
        }
    }
    if (!frame) return;
    context.setColour(frame);
    if (!lowerFrame)
    {
        context.strokeRect(o, s.border);
        return;
    }
    strokeSquareHalves(context, o, s.border, lowerFrame);
}

void AM_CaptionRect::writeProperties(std::FILE* file)
{
    if (!file) return;
    AM_Shape::writeProperties(file);
    writeFloatLine(file, name, "border", border);
    writeFloatLine(file, name, "radius", radius);
    writeFloatLine(file, name, "caption", caption);
}

void AM_CaptionRect::readProperty(const char* propertyName, std::int32_t propertyId, const char* value)
{
    AM_Shape::readProperty(propertyName, propertyId, value);
    if (!propertyName || !value) return;
    (void)(readFloat(propertyName, "radius", value, radius) ||
           readFloat(propertyName, "border", value, border) ||
           readFloat(propertyName, "caption", value, caption));
}

const char* AM_CaptionRect::getParameterName(std::int32_t i)
{
    return boxParameterName(i, 3);
}

void AM_CaptionRect::dragParameter(std::int32_t i, float delta)
{
    if (i < 0 || i > 2) return;
    // The caption is in pixels and follows the drag one to one between 5 and 100; the other two
    // are fractions and move by a hundredth of it.
    if (i == 2)
        caption = std::clamp(caption + delta, 5.0f, 100.0f);
    else
    {
        float& v = i == 0 ? border : radius;
        v = std::clamp(v + delta * 0.01f, 0.0f, 1.0f);
    }
    showDraggedValue(getParameterName(i), i == 0 ? border : i == 1 ? radius : caption);
}

// Copies nothing when the other shape is of an unrelated type, as the cast then gives null.
void AM_RoundRect::takeUnrecordedValues(const AM_Shape& other)
{
    if (const auto* o = dynamic_cast<const AM_RoundRect*>(&other))
    {
        border = o->border;
        radius = o->radius;
    }
}

void AM_CaptionRect::takeUnrecordedValues(const AM_Shape& other)
{
    if (const auto* o = dynamic_cast<const AM_CaptionRect*>(&other))
    {
        border = o->border;
        radius = o->radius;
        caption = o->caption;
    }
}
