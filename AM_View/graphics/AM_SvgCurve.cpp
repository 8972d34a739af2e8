/*
 * Turns spline curves into SVG text and back. Writing first lets the curve mark its selected
 * segments, then builds one path from the unmarked segments and, when called for, a second from
 * the marked ones, each in a named group. Reading is left to AM_View_SVG.
 */
#include "AM_View/graphics/AM_SvgCurve.h"

#include "AM_View/graphics/AM_View_SVG.h"

#include <charconv>
#include <cstdio>

namespace
{
// to_chars gives the fewest digits that read back as the same float, whatever the locale. It
// writes no terminating zero, hence the end pointer: 100.0f becomes 100.
std::string shortest(float v)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, v);
    return std::string(text, result.ptr);
}

std::string pathData(const UnoSpline::Array& curve, bool selected, float size, float margin)
{
    const float s = size - 2.0f * margin;
    char text[160];
    std::string d;
    // Size 100 and margin 10 give s = 80, so the point (0.25, 0.5) goes to (30, 50). The y axis is
    // turned over because SVG counts y downwards.
    const auto docX = [&](float x) { return static_cast<double>(margin + s * x); };
    const auto docY = [&](float y) { return static_cast<double>(margin + s - s * y); };
    bool previousWritten = false;
    for (std::int32_t i = 0; i + 1 < curve.pointCount; ++i)
    {
        const UnoSpline::Point& a = curve.points[i];
        const UnoSpline::Point& b = curve.points[i + 1];
        if (((a.flags & UnoSpline::Flag::SegmentSelected) != 0) != selected)
        {
            // The skipped segment ends the run, so the next matching one opens with its own M.
            previousWritten = false;
            continue;
        }
        if (!previousWritten)
        {
            std::snprintf(text, sizeof text, "M%.5f,%.5f", docX(a.x), docY(a.y));
            d += text;
        }
        previousWritten = true;
        const float dx = b.x - a.x, dy = b.y - a.y;
        // Handles are fractions of the step from a to b: a.x 0.2, dx 0.4 and outX 0.5 put the
        // control at 0.4.
        const float c1x = a.x + dx * a.outX, c1y = a.y + dy * a.outY;
        const float c2x = a.x + dx * b.inX, c2y = a.y + dy * b.inY;
        // Zero steps are tested first, which keeps them out of the divisions. Otherwise the
        // segment is a line when both handles lie on the chord.
        const bool straight = dx == 0.0f || dy == 0.0f ||
                              ((c1x - a.x) / dx == (c1y - a.y) / dy && (c2x - a.x) / dx == (c2y - a.y) / dy);
        if (straight)
            std::snprintf(text, sizeof text, "L%.5f,%.5f", docX(b.x), docY(b.y));
        else
            std::snprintf(text, sizeof text, "C%.5f,%.5f %.5f,%.5f %.5f,%.5f", docX(c1x), docY(c1y),
                          docX(c2x), docY(c2y), docX(b.x), docY(b.y));
        d += text;
    }
    return d;
}

std::string group(const char* id, const char* colour, const std::string& d)
{
    return std::string("<g id=\"") + id + "\">\n\t<path fill=\"none\" stroke=\"" + colour +
           "\" stroke-width=\"0.50\" stroke-miterlimit=\"1\" d=\"" + d + "\"/>\n</g>\n";
}
} // namespace

std::string writeCurveSvg(UnoSpline::Array& curve, float size, float margin, const char* stroke)
{
    // Must run before pathData, which sorts the segments by these flags.
    const std::int32_t selectedSegments = curve.markSelectedSegments();
    bool anyPointSelected = false;
    for (std::int32_t i = 0; i < curve.pointCount; ++i)
        anyPointSelected = anyPointSelected || (curve.points[i].flags & UnoSpline::Flag::Selected) != 0;
    const std::string n = shortest(size);
    std::string doc = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    doc += " <!-- Generator: ostra SVG support in SarvoPro -->\n";
    doc += "<svg version=\"1.2\" baseProfile=\"tiny\" xmlns=\"http://www.w3.org/2000/svg\" "
           "xmlns:xlink=\"http://www.w3.org/1999/xlink\" x=\"0px\" y=\"0px\" viewBox=\"0 0 " +
           n + " " + n + "\" overflow=\"visible\" xml:space=\"preserve\">\n";
    doc += group("Curve", stroke ? stroke : "#00FF00", pathData(curve, false, size, margin));
    // Without selected segments the group is still written if no point is selected and the curve
    // does not have exactly one point.
    if (selectedSegments > 0 || (!anyPointSelected && curve.pointCount != 1))
        doc += group("Segments", stroke ? stroke : "#FF8800", pathData(curve, true, size, margin));
    doc += "</svg>\n";
    return doc;
}

std::unique_ptr<UnoSpline::Array> readCurveSvg(const std::string& text)
{
    const AM_View_SVG graphic(text);
    return graphic.readCurveGroups();
}
