// The base context's path drawing: fills and strokes through the software rasterizer.
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_PathGeometry.h"
#include "AM_View/graphics/AM_PathStroker.h"
#include "ObjectLibrary/AM_STD_Log.h"

#include <algorithm>
#include <cmath>

namespace
{
// The circles' sine: a polynomial, so a frame of knobs needs no library calls.
float polySine(float t)
{
    // Nested form of the sine series up to the ninth power. It is close enough on 0 to pi/2, the
    // range circlePoints uses, but drifts off quickly beyond it.
    const float t2 = t * t;
    return t * (1.0f - t2 * (0.16666667f - t2 * (0.008333334f - t2 * (0.0001984127f - t2 * 2.7557319e-6f))));
}

// Only reports: the caller fills the path anyway. The loop runs one index past the end so that the
// last subpath, which has no marker after it, is checked too. An empty run passes; a run of one or
// two points encloses no area.
void logMalformedSubpaths(const std::vector<vec2>& points)
{
    std::size_t run = 0;
    bool malformed = false;
    for (std::size_t i = 0; i <= points.size() && !malformed; ++i)
    {
        if (i == points.size() || isBreakMarker(points[i]))
        {
            if (run == 1 || run == 2)
            {
                AM_STD::logPrintf("fillPath 2 hasMalFormedSubPath %d", static_cast<std::int32_t>(run));
                malformed = true;
            }
            run = 0;
        }
        else
            ++run;
    }
    if (!malformed) return;
    for (const vec2& p : points)
        AM_STD::logPrintf("%.7f %.7f", p.x, p.y);
}
} // namespace

// Rebuilds `prepared` from scratch in device pixels, leaving the input untouched, so path, outline
// and curvePoints can all be passed in.
void AM_Context::preparePoints(const vec2* points, std::size_t count)
{
    prepared.clear();
    bool havePrevious = false;
    vec2 previous;
    for (std::size_t i = 0; i < count; ++i)
    {
        const vec2& p = points[i];
        if (isBreakMarker(p))
        {
            prepared.push_back(p);
            // The first point after a marker must survive even if it coincides with the last one
            // of the subpath before.
            havePrevious = false;
            continue;
        }
        // The origin is in unscaled units and is scaled along with the point: at scale 2 and
        // origin x 10, x 3 lands on 26.
        const vec2 q{p.x * scale + origin.x * scale, p.y * scale + origin.y * scale};
        if (havePrevious)
        {
            const float dx = q.x - previous.x, dy = q.y - previous.y;
            // Drops a point within 0.01 pixel of the last kept one on both axes. Comparing with
            // the kept point, not the last input, lets tiny steps add up until one is kept.
            if (dx * dx <= 0.0001f && dy * dy <= 0.0001f) continue;
        }
        prepared.push_back(q);
        previous = q;
        havePrevious = true;
    }
    simplifyPolygons(prepared, tolerance);
    pointsDrawn += static_cast<std::uint32_t>(prepared.size());
    // The min keeps the unsigned difference from wrapping should `prepared` end up longer than the
    // input.
    pointsDropped += static_cast<std::uint32_t>(count - std::min(count, prepared.size()));
}

void AM_Context::fillPoints(const vec2* points, std::int32_t count, PathShader* shader)
{
    noteOperation("fillPath");
    if (!preparePaint(shader) || !points || count < 3) return;
    preparePoints(points, static_cast<std::size_t>(count));
    softwareFillPath(*rasterizer, prepared);
}

void AM_Context::fillPath(std::vector<vec2>& points)
{
    if (!getPixels())
    {
        AM_STD::logPrintf("Context should override void AM_Context::fillPath( std::vector<vec2>&inPath )");
        return;
    }
    noteOperation("fillVectorPath");
    if (points.size() < 3 || !preparePaint(nullptr)) return;
    preparePoints(points.data(), points.size());
    logMalformedSubpaths(prepared);
    softwareFillPath(*rasterizer, prepared);
}

float AM_Context::widthOfAtLeastOnePixel(float width) const
{
    // At scale 2 a width of 0.2 becomes 0.5, one device pixel. Zero and negative widths pass
    // through, and a second application changes nothing, so strokeRect and strokePath can both
    // apply it.
    return scale > 0.0f && width > 0.0f ? std::max(width, 1.0f / scale) : width;
}

// Strokes by filling an outline. The caller's vector is simplified and shortened in place, so pass
// a scratch copy if the points are still needed.
void AM_Context::strokePath(std::vector<vec2>& points, float width, bool closed)
{
    if (points.size() < 2) return;
    width = widthOfAtLeastOnePixel(width);
    std::int32_t write = 0;
    simplifyPolyline(points, tolerance, 0, static_cast<std::int32_t>(points.size()) - 1, write);
    // `write` comes back as the index of the last kept point, hence the plus one.
    const std::size_t kept = static_cast<std::size_t>(write) + 1;
    pointsDropped += static_cast<std::uint32_t>(points.size() - kept);
    points.resize(kept);
    // Simplifying can leave a single point, which has no direction to outline.
    if (points.size() < 2) return;
    AM_PathStroker stroker;
    stroker.outlinePolyline(points.data(), static_cast<std::int32_t>(points.size()), outline, width, closed);
    if (outline.size() >= 4) fillPath(outline);
}

void AM_Context::strokePoints(const vec2* points, std::int32_t count, float width, bool closed)
{
    if (!points || count < 2) return;
    // strokePath shortens what it gets, so the const input is copied first. `points` must not
    // point into `path` itself, because assign may not read from its own vector.
    path.assign(points, points + count);
    strokePath(path, width, closed);
}

void AM_Context::strokePointsWithColour(const vec2* points, std::int32_t count, float width, bool closed,
                                        const AM_Colour* colour)
{
    const AM_Colour* saved = currentColour;
    currentColour = colour;
    strokePoints(points, count, width, closed);
    // Put back so that later drawing uses the colour chosen before this call.
    currentColour = saved;
}

void AM_Context::drawLine(const vec2& a, const vec2& b, float width)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    // Compares squares to avoid a root: lines shorter than about 0.2 units are skipped.
    if (dx * dx + dy * dy < 0.040000003f) return;
    path.assign({a, b});
    strokePath(path, width, false);
}

void AM_Context::strokeRect(const AM_Rect& r, float width)
{
    width = widthOfAtLeastOnePixel(width);
    // A rectangle thinner than the stroke has no hole left, so it is filled, grown by half the
    // width on each side: 10 by 1 with width 2 fills 12 by 3.
    if (r.width < width || r.height < width)
    {
        const float g = width / 2.0f;
        const float x = r.x - g, y = r.y - g, w = r.width + width, h = r.height + width;
        const vec2 grown[5] = {{x, y}, {x, y + h}, {x + w, y + h}, {x + w, y}, {x, y}};
        fillPoints(grown, 5, nullptr);
        return;
    }
    const vec2 corners[5] = {
        {r.x, r.y}, {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}, {r.x + r.width, r.y}, {r.x, r.y}};
    strokePoints(corners, 5, width, true);
}

void AM_Context::fillRect(const AM_Rect& r)
{
    if (static_cast<double>(r.width) <= 0.1 || static_cast<double>(r.height) < 0.01) return;
    const vec2 corners[5] = {
        {r.x, r.y}, {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}, {r.x + r.width, r.y}, {r.x, r.y}};
    fillPoints(corners, 5, nullptr);
}

// Computes one quarter and turns it by right angles for the other three, filling `path` with 4n
// points in order around the circle. n must be at least 1; the first point is not repeated at the
// end.
void AM_Context::circlePoints(const vec2& c, float r, std::int32_t n)
{
    path.resize(static_cast<std::size_t>(4 * n));
    const float step = 1.5707964f / static_cast<float>(n);
    float t = 0.0f;
    for (std::int32_t i = 0; i < n; ++i, t += step)
    {
        const float s = polySine(t) * r;
        // The series slightly exceeds 1 near pi/2; folding the excess back keeps the cosine from
        // passing the radius.
        const float co = (1.0f - std::fabs(1.0f - polySine(1.5707964f - t))) * r;
        path[static_cast<std::size_t>(i)] = {c.x + s, c.y + co};
        path[static_cast<std::size_t>(n + i)] = {c.x + co, c.y - s};
        path[static_cast<std::size_t>(2 * n + i)] = {c.x - s, c.y - co};
        path[static_cast<std::size_t>(3 * n + i)] = {c.x - co, c.y + s};
    }
}

void AM_Context::fillCircle(const vec2& centre, float radius)
{
    if (!std::isfinite(radius)) return;
    // One step per unit of radius in each quarter: radius 10.7 gives 10 steps and 40 points. The
    // limits keep the total within 4 to 256.
    const auto n = static_cast<std::int32_t>(std::clamp(std::trunc(radius), 1.0f, 64.0f));
    circlePoints(centre, radius, n);
    fillPoints(path.data(), static_cast<std::int32_t>(path.size()), nullptr);
}

void AM_Context::strokeCircle(const vec2& centre, float radius, float width)
{
    // Written as a negated comparison so that a NaN radius is refused as well.
    if (!(radius >= 0.2f) || !std::isfinite(radius) || !std::isfinite(width)) return;
    // A stroke this wide is drawn as a disc out to its outer edge: radius 3 with width 4 fills
    // radius 5.
    if (radius <= width)
    {
        fillCircle(centre, radius + width / 2.0f);
        return;
    }
    const auto n = static_cast<std::int32_t>(std::clamp(std::trunc(radius), 3.0f, 64.0f));
    circlePoints(centre, radius, n);
    path.push_back(path[0]);
    path.push_back(kBreakMarker);
    strokePath(path, width, true);
}

// Fills a ring sector between inner radius `a` and outer radius `b`: out along the start angle,
// round the outer edge, in at the end angle and back round the inner edge. Angle 0 points to
// smaller y and 90 degrees to larger x.
void AM_Context::drawArc(const vec2& c, float a, float b, float startDegrees, float endDegrees,
                         bool clockwise)
{
    if (a < 0.01f && std::fabs(endDegrees - startDegrees) >= 359.6f)
    {
        fillCircle(c, b);
        return;
    }
    if (!std::isfinite(startDegrees) || !std::isfinite(endDegrees) || !std::isfinite(a) || !std::isfinite(b))
        return;
    constexpr float toRadians = 3.1415927f / 180.0f;
    constexpr float fullTurn = 2.0f * 3.1415927f;
    const float start = startDegrees * toRadians;
    float end = endDegrees * toRadians;
    // Many turns apart, the wrap below would add or take away 2 pi more often than
    // floats can count: bring the end within a turn of the start first.
    if (std::fabs(end - start) > 4.0f * fullTurn) end = start + std::fmod(end - start, fullTurn);
    // Moves the end to the side of the start that the direction asks for. From 350 to 10 degrees,
    // clockwise gives 370 and a span of 20; the other way the span is -340.
    if (clockwise)
        while (end < start)
            end += fullTurn;
    else
        while (end > start)
            end -= fullTurn;
    const float span = end - start;
    const auto pointCount = [&](float radius)
    {
        // Radius 10 over a quarter turn gives 31, then 40 points. The minimum of 8 also keeps the
        // divisors below, count minus one, above zero.
        const double n = std::trunc(std::trunc(2.0 * radius * std::fabs(span)) * 1.3);
        return static_cast<std::int32_t>(std::clamp(n, 8.0, 512.0));
    };
    const std::int32_t outer = pointCount(b), inner = pointCount(a);
    const auto at = [&](float angle, float radius) {
        return vec2{c.x + radius * std::sin(angle), c.y - radius * std::cos(angle)};
    };
    path.clear();
    path.push_back(at(start, a));
    path.push_back(at(start, b));
    // Both ends are pushed exactly, so the loop adds only the points between them.
    for (std::int32_t k = 1; k <= outer - 2; ++k)
        path.push_back(at(start + static_cast<float>(k) * span / static_cast<float>(outer - 1), b));
    path.push_back(at(end, b));
    path.push_back(at(end, a));
    for (std::int32_t k = 1; k <= inner - 2; ++k)
        path.push_back(at(end - static_cast<float>(k) * span / static_cast<float>(inner - 1), a));
    // The qualified name always runs the base fill, even where a derived class overrides fillPath.
    AM_Context::fillPath(path);
}

// Leaves the flattened curve in curvePoints. After false that vector may still hold an earlier
// curve, so callers must stop there.
bool AM_Context::flattenCurve(std::vector<BezierSegment>& segments, bool closed)
{
    const AM_Colour* colour = currentColour ? currentColour : &temporaryColour;
    if (colour->getAlpha() == 0.0f && !colour->isGradient()) return false;
    closeSplineArray(segments, closed);
    curvePoints.clear();
    for (const BezierSegment& s : segments)
    {
        if (isBreakMarker(toVec2(s.p0)))
            curvePoints.push_back(kBreakMarker);
        else
            flattenCubic(curvePoints, s);
    }
    return curvePoints.size() >= 2;
}

void AM_Context::strokeCurve(std::vector<BezierSegment>& segments, float width, bool closed)
{
    if (!flattenCurve(segments, closed)) return;
    // Points far left or right of the clip are dropped, keeping the one next to the
    // clip on each side so the stroke still runs out of view at its true angle.
    const float left = clip.x - (pixels ? origin.x : 0.0f);
    const float right = left + clip.width;
    // Compacts in place: p[w - 1] is the last kept point, and p[i + 1] is still unwritten because
    // w never passes i. With left at 0, x values -30, -20, -10, 5, -5, -15 become -10, 5, -5.
    const auto cull = [&](auto outside)
    {
        std::vector<vec2>& p = curvePoints;
        std::size_t w = 0;
        for (std::size_t i = 0; i < p.size(); ++i)
        {
            const bool keep = isBreakMarker(p[i]) || !outside(p[i]) || (w > 0 && !outside(p[w - 1])) ||
                              (i + 1 < p.size() && !outside(p[i + 1]));
            if (keep) p[w++] = p[i];
        }
        p.resize(w);
    };
    // One side at a time, so a segment leaping across the whole clip keeps both ends: each end
    // counts as inside in the other side's pass.
    cull([&](const vec2& p) { return p.x < left; });
    cull([&](const vec2& p) { return p.x > right; });
    strokePath(curvePoints, width, closed);
}

void AM_Context::fillCurve(std::vector<BezierSegment>& segments)
{
    // Flattened as closed whatever the caller drew, since a fill needs a complete boundary.
    if (!flattenCurve(segments, true)) return;
    path.clear();
    fillPath(curvePoints);
}
