/*
 * Draws the two stroke test shapes and fills their property records. Both use pointRecords for the
 * eleven common records and placePoints to turn percentages into positions inside the painted
 * rectangle. The polyline shape runs its five points through the stroker, fills the result and
 * strokes that result again as a thin closed line. The ring shape takes the third point as the
 * centre of a circle. In both, ShapePaintColours decides whether painting goes on.
 */
#include "AM_View/graphics/AM_Shapes.h"

#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_PathStroker.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// The records are given the addresses of the shape's own fields. The returned 11 is also the index
// of the next free record, where the ring shape puts its radius.
std::int32_t pointRecords(AM_MiterTest& s, AM_View_Property* r, float defaultWidth, float widthStep)
{
    static const char* const names[] = {"x1", "y1", "x2", "y2", "x3", "y3", "x4", "y4", "x5", "y5"};
    for (std::int32_t i = 0; i < 5; ++i)
    {
        const float at = 25.0f * static_cast<float>(i);
        r[2 * i] = floatProperty(names[2 * i], &s.xs[i], 0, 100, at, 1);
        r[2 * i + 1] = floatProperty(names[2 * i + 1], &s.ys[i], 0, 100, at, 1);
    }
    r[10] = floatProperty("Line Width", &s.lineWidth, 1, 100, defaultWidth, widthStep);
    return 11;
}

void placePoints(const AM_MiterTest& s, const AM_Rect& rect, vec2* points)
{
    // An x of 25 in a rectangle at 10 with width 200 lands at 10 + 200 * 25 / 100 = 60.
    for (std::int32_t i = 0; i < 5; ++i)
        points[i] = {rect.x + rect.width * s.xs[i] / 100.0f, rect.y + rect.height * s.ys[i] / 100.0f};
}
} // namespace

AM_MiterTest::AM_MiterTest(AM_ViewMan* vm, std::int32_t graphicId) : AM_Shape(vm, graphicId) {}

std::int32_t AM_MiterTest::describeProperties(AM_View_Property* r)
{
    return pointRecords(*this, r, 10.0f, 1.0f);
}

void AM_MiterTest::paint(AM_Context& context, const AM_Rect& rect, float, float, float alpha,
                         const AM_Colour* colourOverride, const AM_Colour*)
{
    // Cleared ahead of the early returns, so a paint that draws nothing leaves no old outline
    // behind.
    outline.clear();
    ShapePaintColours paints(context, alpha);
    if (paints.drawsNothing()) return;
    vec2 points[5];
    placePoints(*this, rect, points);
    if (!paints.use(colourOverride ? colourOverride : colours[0])) return;
    AM_STD::logPrintf("%s: %f %f %f %f", "painting Miter Test", rect.x, rect.y, rect.width, rect.height);
    AM_PathStroker stroker;
    stroker.capStyle = AM_PathStroker::kCapRound;
    stroker.joinStyle = 0;
    stroker.miterFactor = 3.0f;
    stroker.outlinePolyline(points, 5, outline, lineWidth, false);
    // The outline is logged only if one of its points lies below 20 in both x and y.
    bool nearCorner = false;
    for (const vec2& p : outline)
        nearCorner = nearCorner || (p.x < 20.0f && p.y < 20.0f);
    if (nearCorner)
        for (const vec2& p : outline)
            AM_STD::logPrintf("%f %f", p.x, p.y);
    // A copy is filled, so outline stays whole for the hairline whatever fillPath does with its
    // argument.
    std::vector<vec2> filled = outline;
    context.fillPath(filled);
    // Set on the context directly, so neither the colour override nor slot 0 decides the
    // hairline's colour.
    context.setColourRGBAf(1.0f, 0.5f, 0.0f, 1.0f);
    std::vector<vec2> hairline;
    stroker.outlinePolyline(outline.data(), static_cast<std::int32_t>(outline.size()), hairline, 1.0f, true);
    context.fillPath(hairline);
}

AM_RingTest::AM_RingTest(AM_ViewMan* vm, std::int32_t graphicId) : AM_MiterTest(vm, graphicId)
{
    // Replaces the inherited 10 and agrees with the default given in describeProperties.
    lineWidth = 1.4f;
}

std::int32_t AM_RingTest::describeProperties(AM_View_Property* r)
{
    const std::int32_t n = pointRecords(*this, r, 1.4f, 0.1f);
    r[n] = floatProperty("Radius", &ringRadius, 1, 100, 1, 0.1f);
    return n + 1;
}

void AM_RingTest::paint(AM_Context& context, const AM_Rect& rect, float, float, float alpha,
                        const AM_Colour* colourOverride, const AM_Colour*)
{
    ShapePaintColours paints(context, alpha);
    if (paints.drawsNothing()) return;
    vec2 points[5];
    placePoints(*this, rect, points);
    if (!paints.use(colourOverride ? colourOverride : colours[0])) return;
    AM_STD::logPrintf("%s: %f %f %f %f", "painting Ring Test", rect.x, rect.y, rect.width, rect.height);
    context.strokeCircle(points[2], ringRadius, lineWidth);
}
