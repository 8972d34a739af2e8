// The data graph's picture: the timer's render into the effects picture with its trails,
// the draw onto the editor, and the scales, grids, labels, markers and the hover bubble.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/graphics/AM_PathGeometry.h"
#include "AM_View/graphics/AM_Shapes.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/Controls/displays/AM_DataGraphTrails.h"
#include "AM_View/Controls/displays/AM_View_DataGraph.h"
#include "ObjectLibrary/AM_STD_Format.h"
#include "ObjectLibrary/AM_STD_Log.h"

using AM_DataGraphPaths::Point;

namespace
{
// Colour slot for each graph index. The slots are not consecutive (2, 3, 6, 7), because marks and
// grid sit at 4 and 5, so a slot cannot be computed as kColourValue + i.
constexpr std::int32_t kGraphColours[] = {AM_View_DataGraph::kColourValue, AM_View_DataGraph::kColourValue2,
                                          AM_View_DataGraph::kColourValue3, AM_View_DataGraph::kColourValue4};

// Both coordinates must equal the marker exactly, so a curve point that shares just one of them
// still counts as a point.
bool isSeparator(const Point& p)
{
    return p.x == AM_DataGraphPaths::kSeparator && p.y == AM_DataGraphPaths::kSeparator;
}

// The runs of a path between its separators, as drawing points.
template <typename F>
void eachRun(const std::vector<Point>& path, F&& f)
{
    // One buffer serves all runs and is cleared after each call, so the callback must not keep a
    // reference to it.
    std::vector<vec2> run;
    for (const auto& p : path)
    {
        if (isSeparator(p))
        {
            // The run may be empty here, when a path begins with a separator or has two in a row.
            // Callbacks have to check the size themselves.
            f(run);
            run.clear();
        }
        else
            run.push_back({p.x, p.y});
    }
    // The last run needs no closing separator.
    if (!run.empty()) f(run);
}

// Returns the hexagon when hexagonClip is positive and gives at least three points, otherwise the
// rectangle of b. The result therefore has at least three points, which the edge test below and
// the callers' loops rely on.
std::vector<vec2> clipOutline(float hexagonClip, const AM_Rect& b)
{
    std::vector<vec2> outline;
    if (hexagonClip > 0.0f) AM_ShapeHexaRect::rayIntersect(outline, hexagonClip, b);
    if (outline.size() < 3)
        outline = {{b.x, b.y}, {b.x, b.y + b.height}, {b.x + b.width, b.y + b.height}, {b.x + b.width, b.y}};
    // The clipper wants the inside on the right of every edge (y grows downward).
    const vec2 centre{b.x + b.width / 2.0f, b.y + b.height / 2.0f};
    // The sign of the cross product of the first edge with the vector to the centre tells the
    // winding. For the rectangle (0,0)-(100,100) the first edge is (0,100) and the centre vector
    // (50,50), which gives -5000, so the order stays; the opposite winding gives a positive value
    // and is reversed.
    const float abx = outline[1].x - outline[0].x, aby = outline[1].y - outline[0].y;
    const float apx = centre.x - outline[0].x, apy = centre.y - outline[0].y;
    if (apx * -aby + apy * abx > 0.0f) std::reverse(outline.begin(), outline.end());
    return outline;
}
} // namespace

// Modes 0 and 1 with graph records skip the effects picture. Both draw and drawFilledPaths ask
// this, and the answer also decides whether coordinates start at the bounds or at (0, 0), so the
// two must agree within one draw.
bool AM_View_DataGraph::drawsDirectly()
{
    return graphMode() < 2 && portConnected(kPortValue);
}

void AM_View_DataGraph::renderOffscreen(bool)
{
    // The path counts tested below come from this calculation, so it has to run first.
    calculatePath();
    bool any = false;
    for (std::int32_t p = 0; p < AM_DataGraphPaths::kMaxGraphs; ++p)
        any = any || calc.pathCount(p) > 0;
    // Set from the counts here; the path drawing functions set it back to false once they get as
    // far as drawing.
    calc.setNothingDrawn(!any);
    // Leaving here keeps the old picture as it is: it is neither faded nor cleared, and
    // renderCount does not move.
    if (!any) return;
    const AM_Rect& b = getBounds();
    AM_ViewMan* vm = getViewMan();
    const float scale = vm ? vm->getGuiScale() : 1.0f;
    // The size is in device pixels and truncated: a width of 100.5 at scale 1.5 gives 150.
    const auto w = static_cast<std::int32_t>(b.width * scale),
               h = static_cast<std::int32_t>(b.height * scale);
    if (w <= 0 || h <= 0) return;
    // The trails work on whole rows: a picture of another size is made anew.
    if (!effects || effects->getPixelWidth() != w || effects->getPixelHeight() != h)
    {
        effects =
            vm ? vm->createOffscreenContext({0.0f, 0.0f, b.width, b.height}) : std::make_unique<AM_Context>();
        effects->resize(w, h);
        effects->setScale(scale, w, h);
        effects->setName("Graph:SpectralScreen");
        // A new picture starts empty, so a change of size or scale ends the trails drawn so far.
        effects->clear();
    }
    // Read before graphMode() is asked, so that a changed preference already applies to this
    // render.
    preferencesChanged();
    const std::int32_t mode = graphMode();
    std::uint32_t* pixels = effects->getPixels();
    // The trail code gets just pixels, width and height and no stride, so it can run only when
    // rows have no padding. Otherwise the picture is cleared and shows the new curve without
    // trails.
    if (pixels && effects->getStride() == w)
    {
        const bool scope = portConnected(kPortOscilloscope);
        // Fading comes before drawing: the older curves lose strength while the new one goes on
        // top in full.
        AM_DataGraphTrails::fade({pixels, w, h}, mode, scope, productVariant, blur);
        // The order of these tests matters. Without an oscilloscope, modes 2 to 10 all take this
        // four-weight blur; with one, modes 2, 3 and 4 each have their own weights. Mode 3, for
        // example, ends here without a scope and in its own branch with one. Modes 0 and 1 are not
        // blurred at all.
        if (mode >= 2 && !scope && mode <= 10)
            effects->blur4(0.5f, 0.5f, 0.5f, 0.5f);
        else if (mode == 2)
            effects->blur8(0.2f, 0.2f, 0.8f, 0.8f, 0.2f, 0.2f, 0.1f, 0.1f);
        else if (mode == 3)
            effects->blur8(0.1f, 0.1f, 0.2f, 0.2f, 0.2f, 0.2f, 0.8f, 0.8f);
        else if (mode == 4)
            effects->blur8(0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f);
        else if (mode > 4 && mode != 11)
            effects->blur8(0.1f, 0.1f, 0.1f, 0.1f, 0.2f, 0.2f, 0.8f, 0.8f);
        effects->noteOperation("trail");
    }
    else
        effects->clear();
    // The picture has its own coordinates with (0, 0) at its top left, in unscaled units. Origin
    // and clip are set on each render because the context is kept between renders.
    effects->setOrigin(0.0f, 0.0f);
    effects->setClipRect({0.0f, 0.0f, b.width, b.height});
    // The starting colour. drawStrokedPaths relies on it when a region begins at the first point,
    // since it sets no colour of its own there.
    if (AM_Colour* value = getColour(kColourValue)) effects->setColour(value);
    switch (calc.pathStyle())
    {
    case AM_DataGraphPaths::kStroked:
        drawStrokedPaths(*effects);
        break;
    case AM_DataGraphPaths::kFilled:
        drawFilledPaths(*effects);
        break;
    default:
        // Any other style plots graph 0 as single pixels. setPixel is given device pixels, hence
        // the multiplication by scale that strokes and fills do without.
        for (const auto& p : calc.path(0))
            if (!isSeparator(p))
                effects->setPixel(static_cast<std::int32_t>(p.x * scale),
                                  static_cast<std::int32_t>(p.y * scale), 0xff64ff64u);
        break;
    }
    if (AM_Graphic* maskGraphic = getGraphic(1))
    {
        // The mask is painted again only when the graphic object or the pixel size differs from
        // the cached one.
        if (!maskCache || maskSource != maskGraphic || maskCache->getPixelWidth() != w ||
            maskCache->getPixelHeight() != h)
        {
            maskCache = std::make_unique<AM_Context>();
            maskCache->resize(w, h);
            // Scale 1 because the graphic is painted into a rectangle already given in device
            // pixels.
            maskCache->setScale(1.0f, w, h);
            maskCache->clear();
            maskGraphic->paint(*maskCache, {0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)}, 0.0f,
                               0.0f, 1.0f, nullptr, nullptr);
            maskSource = maskGraphic;
        }
        // Masking comes after the paths, so the result is also what the next render fades and
        // blurs.
        effects->mask(maskCache.get(), 1.0f, false);
    }
    // Counts completed renders; the early returns above do not reach it.
    ++renderCount;
}

void AM_View_DataGraph::draw(AM_Context& context)
{
    const AM_Rect& b = getBounds();
    // Paired with the popClip at the end of the function; everything drawn in between, overlays
    // included, is cut at the bounds.
    context.pushClip();
    context.intersectClip(b);
    if (getFont()) context.setFont(getFont());
    context.setFontSize(getFontSize());
    if (AM_Colour* background = getColour(kColourBackground))
    {
        context.setColour(background);
        context.fillRect(b);
    }
    if (AM_Graphic* backdrop = getGraphic(0)) backdrop->paint(context, b, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    const bool direct = drawsDirectly();
    if (AM_Colour* border = getColour(kColourBorder))
    {
        // With an effects picture in use the border goes into it, in the picture's own
        // coordinates, and reaches the editor through drawOffscreen below. Otherwise it goes
        // straight onto the context.
        AM_Context& target = !effects || direct ? context : *effects;
        const AM_Rect r = &target == &context ? b : AM_Rect{0.0f, 0.0f, b.width, b.height};
        target.setColour(border);
        // The half pixel inset keeps the one pixel stroke inside the bounds: x 10 and width 128
        // give a line from 10.5 to 137.5, which covers 10 to 138.
        target.strokeRect({r.x + 0.5f, r.y + 0.5f, r.width - 1.0f, r.height - 1.0f}, 1.0f);
    }
    // Must precede drawScales, which reads labels, zero lines and axis limits from calc. When the
    // effects picture is used, those values are the ones of the last renderOffscreen.
    if (direct) calculatePath();
    drawScales(context);
    if (direct)
    {
        context.pushClip();
        context.intersectClip(b);
        if (AM_Colour* value = getColour(kColourValue)) context.setColour(value);
        // Unlike renderOffscreen there is no pixel style here: whatever is not filled is stroked.
        if (calc.pathStyle() == AM_DataGraphPaths::kFilled)
            drawFilledPaths(context);
        else
            drawStrokedPaths(context);
        context.popClip();
    }
    else if (effects)
        effects->drawOffscreen(context, b, 0);
    // Drawn after the curves so that names, marker, rings and bubble lie on top of them.
    drawOverlays(context);
    if (isEditMode() && hexagonClip > 0.0f)
    {
        AM_STD::logPrintf("if ( editMode & AM_EditMode_enabled && hexagonClip > 0.f )");
        std::vector<vec2> outline;
        AM_ShapeHexaRect::rayIntersect(outline, hexagonClip, b);
        if (!outline.empty())
        {
            context.setColourRGBA32(0xcc00ccaau);
            context.strokePath(outline, 2.0f, true);
        }
        AM_STD::logPrintf("numPoints %d", static_cast<std::int32_t>(outline.size()));
    }
    if (!calc.spectrumName().empty())
    {
        context.setColourRGBA32(0xcc00ccaau);
        context.setFontSize(20.0f);
        context.drawText(calc.spectrumName().c_str(), b, 1, 1);
    }
    context.popClip();
}

// Both ends are included: from 0 to 3 strokes four points, three segments. An end past the last
// point is cut off, and fewer than two points draw nothing.
void AM_View_DataGraph::strokeRange(AM_Context& context, const std::vector<Point>& points, std::size_t from,
                                    std::size_t to, float width)
{
    std::vector<vec2> run;
    for (std::size_t k = from; k <= to && k < points.size(); ++k)
        run.push_back({points[k].x, points[k].y});
    if (run.size() > 1) context.strokePath(run, width, false);
}

void AM_View_DataGraph::drawStrokedPaths(AM_Context& context)
{
    AM_Colour* second = getColour(kColourValue2);
    if (second && portConnected(kPortMeterOn))
    {
        // A region: the part before its start and after its end in "Value2".
        const std::vector<Point> pts = calc.graphPath(0);
        // Signed, because the clamping and the end - 1 below work with values that may be zero.
        const auto count = static_cast<std::int32_t>(pts.size());
        if (count < 2) return;
        // The end is clamped first and then limits the start, so 0 <= start <= end <= count - 1
        // holds whatever the calculator delivers.
        std::int32_t end = std::clamp(calc.regionEndIndex(), 0, count - 1);
        std::int32_t start = std::clamp(calc.regionStartIndex(), 0, end);
        // An empty region becomes 0/0, which makes the whole curve fall to the "Value2" branch
        // below.
        if (start >= end) start = end = 0;
        AM_Colour* value = getColour(kColourValue);
        // Neighbouring parts share a point so that no gap shows. With 100 points, start 20 and end
        // 60, the strokes run 0 to 20 in "Value2", 20 to 59 in "Value" and 59 to 99 in "Value2"
        // again.
        if (start > 0)
        {
            context.setColour(second);
            strokeRange(context, pts, 0, static_cast<std::size_t>(start), 1.0f);
            if (value) context.setColour(value);
            strokeRange(context, pts, static_cast<std::size_t>(start), static_cast<std::size_t>(end - 1),
                        lineWidthGraph);
        }
        else if (end > 0)
            strokeRange(context, pts, 0, static_cast<std::size_t>(end - 1), lineWidthGraph);
        if (end < count - 2)
        {
            context.setColour(second);
            // Without a region the curve keeps its normal width; beside a region the "Value2"
            // parts are one unit thin.
            if (end < 1)
                strokeRange(context, pts, 0, pts.size() - 1, lineWidthGraph);
            else
                strokeRange(context, pts, static_cast<std::size_t>(end - 1), pts.size() - 1, 1.0f);
        }
        calc.setNothingDrawn(false);
        return;
    }
    // Counting down puts graph 0 on top of the others.
    for (std::int32_t i = AM_DataGraphPaths::kMaxGraphs - 1; i >= 0; --i)
    {
        AM_Colour* colour = getColour(kGraphColours[i]);
        if (!colour || calc.pathCount(i) <= 1) continue;
        context.setColour(colour);
        // Each run is stroked separately, so a separator leaves a gap instead of a connecting
        // line.
        eachRun(calc.path(i),
                [&](std::vector<vec2>& run)
                {
                    if (run.size() > 1) context.strokePath(run, lineWidthGraph, false);
                });
        calc.setNothingDrawn(false);
    }
}

void AM_View_DataGraph::drawFilledPaths(AM_Context& context)
{
    // Mode 3 holds for the whole loop and is set back to 1 at the end. The loop body skips with
    // continue and does not return, so the reset is reached.
    if (screen != 0) context.setBlendMode(3);
    const AM_Rect& b = getBounds();
    const bool direct = drawsDirectly();
    // Straight onto the editor the area sits at the control's bounds; in the effects picture it
    // starts at (0, 0).
    const AM_Rect area = direct ? b : AM_Rect{0.0f, 0.0f, b.width, b.height};
    for (std::int32_t i = AM_DataGraphPaths::kMaxGraphs - 1; i >= 0; --i)
    {
        AM_Colour* colour = getColour(kGraphColours[i]);
        if (!colour) continue;
        const auto& graphPath = calc.graphPath(i);
        if (direct && graphPath.size() >= 3)
        {
            // The area under the curve, down to its zero line.
            const float factor = portConnected(kPortBlur) ? blur * 0.01f : 0.25f;
            // blur acts as a percentage of the colour's own alpha: 50 halves it. Without the blur
            // port a quarter is used.
            context.setColourAlpha(colour, colour->getAlpha() * factor);
            // zeroLine is a fraction measured from the bottom: 0.25 in a height of 128 lies 96
            // below the top. On a logarithmic axis the base goes 5 below the bottom edge, outside
            // the clip that draw has set.
            const float z = calc.logXAxis() ? area.y + area.height + 5.0f
                                            : area.y + area.height * (1.0f - calc.zeroLine(i));
            std::vector<vec2> under;
            for (const auto& p : graphPath)
                under.push_back({p.x, p.y});
            // These two corners close the shape along the base, right to left, because the curve
            // itself runs left to right.
            under.push_back({area.x + area.width, z});
            under.push_back({area.x, z});
            context.fillPath(under);
        }
        if (calc.pathCount(i) > 1)
        {
            context.setColour(colour);
            std::vector<vec2> pts;
            for (const auto& p : calc.path(i))
            {
                // Just the first run is filled; the stroked version handles the runs after a
                // separator too.
                if (isSeparator(p)) break;
                pts.push_back({p.x, p.y});
            }
            if (direct && pts.size() > 2)
            {
                // simplifyPolyline leaves the kept points at the front and the index of the last
                // one in write, hence the size write + 1. Mode 0 uses the coarser tolerance, 0.5
                // against 0.2.
                std::int32_t write = 0;
                simplifyPolyline(pts, graphMode() == 0 ? 0.5f : 0.2f, 0,
                                 static_cast<std::int32_t>(pts.size()) - 1, write);
                pts.resize(static_cast<std::size_t>(write) + 1);
                std::vector<vec2> clipped;
                // Simplifying or clipping can leave fewer than three points, which enclose no
                // area, so the size is tested after each step.
                if (pts.size() > 2 && clipPath(pts, clipOutline(hexagonClip, b), clipped) &&
                    clipped.size() > 2)
                    context.fillPath(clipped);
            }
            else if (pts.size() > 2)
            {
                // Here the return value is the new point count itself, so nothing is added to it.
                // The clip outline is applied in the direct branch alone.
                pts.resize(static_cast<std::size_t>(
                    optimizePath(pts.data(), static_cast<std::int32_t>(pts.size()), 0.3f, 0.005f)));
                if (pts.size() > 2) context.fillPath(pts);
            }
            calc.setNothingDrawn(false);
        }
        // Dots appear only where points are wide enough apart on average. With a width of 128 and
        // a threshold of 5, 25 points (5.12 each) get dots and 26 (4.92 each) do not.
        if (!graphPath.empty() && pointThreshold < area.width / static_cast<float>(graphPath.size()))
            for (const auto& p : graphPath)
                context.fillCircle({p.x, p.y}, pointRadius);
    }
    if (screen != 0) context.setBlendMode(1);
}

// Works in two parts: frequency and level scales for the spectrum port, then zero lines, frequency
// grid and title for graph records. Everything comes from calc, so a path calculation must have
// gone before.
void AM_View_DataGraph::drawScales(AM_Context& context)
{
    const AM_Rect& b = getBounds();
    AM_Colour* marks = getColour(kColourMarks);
    AM_Colour* grid = getColour(kColourGrid);
    if (marks && portConnected(kPortSpectrum))
    {
        const float fontSize = getFontSize();
        context.setFontSize(fontSize);
        const float textY = b.y + b.height - std::trunc(fontSize / 2.0f) - fontSize + 2.0f;
        for (std::int32_t j = 0; j < calc.labelCount(); ++j)
        {
            const float f = calc.labelFrequency(j);
            // Written as a negation so that a NaN frequency is skipped together with zero and
            // negative ones.
            if (!(f > 0.0f) || f >= 20000.0f) continue;
            char text[32];
            const auto hz = static_cast<std::int32_t>(f);
            // Digits are cut, not rounded: 1250 becomes "1.2k" from 1250 / 1000 and 250 / 100.
            if (f < 1000.0f)
                std::snprintf(text, sizeof text, "%d", hz);
            else
                std::snprintf(text, sizeof text, "%d.%dk", hz / 1000, hz % 1000 / 100);
            const float x = b.x + static_cast<float>(calc.labelX(j));
            context.setColour(marks);
            context.drawText(text, {x - 30.0f, textY, 60.0f, fontSize}, 1, 1);
            if (grid)
            {
                context.setColour(grid);
                // Moves the line to the middle of a unit, 37.2 to 37.5, so that a one unit line
                // stays sharp at scale 1.
                const float px = std::floor(x + 0.5f) + 0.5f;
                context.drawLine({px, b.y}, {px, textY - 2.0f}, 1.0f);
            }
        }
        // The level scale: eight lines from +range/2 down; the ninth level has none.
        const float dbPerPixel = (b.height - 9.0f) / rangeDb;
        // Despite its name dbPerPixel holds pixels per dB. A height of 129 and a range of 48 give
        // 2.5, so level 0 lies at 60, +24 at 0 and each of the eight steps is 15 high.
        const float middle = std::round(dbPerPixel * rangeDb / 2.0f);
        char texts[9][16];
        float labelWidth = 0.0f;
        // The ninth text is not drawn but is measured too, so the column is also wide enough for
        // the lowest level. Zero and negative values take no plus sign.
        for (std::int32_t k = 0; k < 9; ++k)
        {
            const float v = rangeDb / 2.0f - static_cast<float>(k) * rangeDb / 8.0f;
            std::snprintf(texts[k], sizeof texts[k], v > 0.0f ? "+%d" : "%d", static_cast<std::int32_t>(v));
            labelWidth = std::max(labelWidth, context.measureTextWidth(texts[k]));
        }
        float previousBottom = -1e9f;
        for (std::int32_t k = 0; k < 8; ++k)
        {
            const float v = rangeDb / 2.0f - static_cast<float>(k) * rangeDb / 8.0f;
            const float y = std::round(middle - v * dbPerPixel + b.y);
            if (grid)
            {
                context.setColour(grid);
                context.drawLine({b.x + 2.0f, y}, {b.x + b.width - 2.0f, y}, 1.0f);
            }
            const AM_Rect box{b.x + b.width - 2.0f - labelWidth, y - fontSize / 2.0f, labelWidth, fontSize};
            if (box.y > previousBottom)
            {
                context.setColour(marks);
                context.drawText(texts[k], box, 2, 1);
                previousBottom = box.y + box.height;
            }
        }
    }
    if (!portConnected(kPortValue)) return;
    const auto graphs = std::min(calc.graphCount(), AM_DataGraphPaths::kMaxGraphs);
    // Each graph gets the band halfway to the nearest zero lines of its neighbours: zero lines at
    // 0.25 and 0.75 give the bands 0 to 0.5 and 0.5 to 1. This keeps the grids of stacked graphs
    // apart.
    for (std::int32_t n = graphs - 1; n >= 0; --n)
    {
        if (calc.graphPath(n).size() < 2 || calc.graphName(n).empty()) continue;
        const float own = calc.zeroLine(n);
        bool drawnByAnother = false;
        float lower = 0.0f, upper = 1.0f;
        for (std::int32_t m = 0; m < graphs; ++m)
        {
            if (m == n) continue;
            const float other = calc.zeroLine(m);
            if (other == own)
            {
                // Among graphs with exactly the same zero line, the higher index gives way to the
                // lower, so the lines are not laid over each other.
                drawnByAnother = drawnByAnother || m < n;
                continue;
            }
            if (other > own) upper = std::min(upper, (own + other) / 2.0f);
            if (other < own) lower = std::max(lower, (own + other) / 2.0f);
        }
        if (!drawnByAnother) drawGraphGridLines(context, n, lower, upper);
    }
    // The frequency grid of graph records.
    const float fmax = calc.xMaximum(), fmin = calc.xMinimum();
    if (fmax > 0.0f)
    {
        if (marks)
            context.setColour(marks);
        else
            context.setColourRGBAf(1.0f, 1.0f, 1.0f, 0.25f);
        if (calc.logXAxis() && fmin > 0.0f && fmax > fmin)
        {
            // Runs 10, 20 to 100, then 200, 300 to 1000 and so on, the step growing at each power
            // of ten. The count of 50 bounds the loop however large fmax is.
            float f = 10.0f;
            for (std::int32_t step = 0; step < 50 && f <= fmax; ++step)
            {
                if (f >= fmin)
                {
                    // Equal ratios get equal widths: with limits 20 and 20480, ten octaves, 40
                    // lies at a tenth of the width.
                    const float x = b.x + b.width * std::log2(f / fmin) / std::log2(fmax / fmin);
                    // Line and label have separate limits: no line in the first 50 units, no label
                    // in the last 100, where its box would not fit.
                    if (x >= b.x + 50.0f && x < b.x + b.width)
                        context.drawLine({x, b.y}, {x, b.y + b.height}, 1.0f);
                    if (x >= b.x && x < b.x + b.width - 100.0f)
                    {
                        char text[32];
                        // Nothing is lost by the whole number, because from 1000 on the steps are
                        // whole thousands.
                        if (f >= 1000.0f)
                            std::snprintf(text, sizeof text, "%dk", static_cast<std::int32_t>(f / 1000.0f));
                        else
                            std::snprintf(text, sizeof text, "%d", static_cast<std::int32_t>(f));
                        context.drawText(text, {x + 5.0f, b.y + b.height - 20.0f, 100.0f, 20.0f}, 0, 1);
                    }
                }
                f += f < 100.0f ? 10.0f : f < 1000.0f ? 100.0f : f < 10000.0f ? 1000.0f : 10000.0f;
            }
        }
        else if (!calc.logXAxis())
        {
            // The spacing between lines: fmax 0.25 and width 200 give one every 50. Below 1 no
            // lines are drawn, which also keeps the loop short.
            const float t = fmax * b.width;
            if (t >= 1.0f)
                for (float x = fmin * t + b.x - 2.0f * t; x <= b.x + b.width; x += t)
                {
                    if (x < b.x) continue;
                    const float px = std::floor(x + 0.5f) + 0.5f;
                    context.drawLine({px, b.y}, {px, b.y + b.height}, 1.0f);
                }
        }
    }
    if (!calc.title().empty())
    {
        // The title has its own size; the control's size is put back for whatever is drawn next.
        context.setFontSize(12.0f);
        context.drawText(calc.title().c_str(), b, 0, 2);
        context.setFontSize(getFontSize());
    }
}

void AM_View_DataGraph::drawGraphGridLines(AM_Context& context, std::int32_t n, float lower, float upper)
{
    // Style 0 draws nothing, 1 the zero line, 2 adds full and half scale on both sides, and 3 or
    // more picks a spacing to suit the height. Peaks mode forces 3 and the full band.
    std::int32_t s = gridStyle;
    if (calc.peaksMode())
    {
        s = 3;
        lower = 0.0f;
        upper = 1.0f;
    }
    if (s == 0 || calc.zeroLine(n) < 0.0f) return;
    AM_Colour* colour = getColour(kGraphColours[n]);
    if (!colour) return;
    context.setColour(colour);
    const AM_Rect& b = getBounds();
    // The outline and the band are members that drawGridLine reads, so they must be set before the
    // first call to it.
    gridClip = clipOutline(hexagonClip, b);
    // The band in pixels from the top.
    gridBandTop = (1.0f - upper) * b.height;
    gridBandBottom = (1.0f - lower) * b.height;
    // z is counted down from the graph's top, and one data unit is b.height * scale high; positive
    // values are therefore subtracted from z.
    const float z = (1.0f - calc.zeroLine(n)) * b.height, scale = calc.scale(n);
    drawGridLine(context, z, 0.5f, 0.0f);
    if (s == 2)
    {
        drawGridLine(context, z - b.height * scale, 0.5f, 1.0f);
        drawGridLine(context, z + b.height * scale, 0.5f, -1.0f);
        drawGridLine(context, z - b.height * 0.5f * scale, 0.25f, 0.5f);
        drawGridLine(context, z + b.height * 0.5f * scale, 0.25f, -0.5f);
    }
    if (s < 3) return;
    static constexpr float kDivisors[] = {100, 50, 40,   20,    10,   8,      5,   4,
                                          2,   1,  0.5f, 0.25f, 0.2f, 0.125f, 0.1f};
    static constexpr float kPeakDivisors[] = {
        48, 42, 36, 24, 18, 12, 6, 3, 2, 1, 0.5f, 1.0f / 3.0f, 1.0f / 6.0f, 1.0f / 12.0f, 1.0f / 18.0f};
    // The loop takes its length from kDivisors for both tables, so the two must keep the same
    // number of entries.
    const float* table = calc.peaksMode() ? kPeakDivisors : kDivisors;
    // Goes from fine to coarse and stops at the first spacing of at least 20. With height 200 and
    // scale 0.5 a unit is 100 high: 8 gives 12.5, 5 gives 20, so lines come every 0.2 units.
    for (std::size_t i = 0; i < std::size(kDivisors); ++i)
    {
        const float q = table[i], o = b.height * scale / q;
        if (!(o >= 20.0f)) continue;
        // The limit on k bounds the loop; lines outside the graph's band are rejected in
        // drawGridLine.
        for (std::int32_t k = 1; z - static_cast<float>(k) * o >= 0.0f && k < 1000; ++k)
            drawGridLine(context, z - static_cast<float>(k) * o, 0.25f, static_cast<float>(k) / q);
        for (std::int32_t k = 1; z + static_cast<float>(k) * o <= b.height && k < 1000; ++k)
            drawGridLine(context, z + static_cast<float>(k) * o, 0.25f, -static_cast<float>(k) / q);
        break;
    }
}

void AM_View_DataGraph::drawGridLine(AM_Context& context, float y, float width, float label)
{
    // y counts from the graph's top. Lines closer than 4 to the edge of the band are dropped,
    // which keeps neighbouring graphs' grids from meeting.
    if (y < gridBandTop + 4.0f || y > gridBandBottom - 4.0f) return;
    const AM_Rect& b = getBounds();
    const float sy = b.y + y;
    // The visible span of the line within the clip outline.
    float left = 1e30f, right = -1e30f;
    for (std::size_t i = 0; i < gridClip.size(); ++i)
    {
        vec2 out{};
        const vec2& p = gridClip[i];
        const vec2& q = gridClip[(i + 1) % gridClip.size()];
        // The test line reaches one unit past both sides so that it properly crosses outline edges
        // lying on the bounds.
        if (intersectSegments({b.x - 1.0f, sy}, {b.x + b.width + 1.0f, sy}, p, q, out) != 0)
        {
            left = std::min(left, out.x);
            right = std::max(right, out.x);
        }
    }
    // Still false when nothing was hit (1e30 against -1e30) or when the line touches the outline
    // in a single point.
    if (!(right > left)) return;
    const float scale = std::max(0.001f, context.getScale());
    // Snaps to the middle of a device pixel: at scale 2, 10.3 becomes 20.6, then 21.5, and back
    // 10.75. The lower limit on scale prevents a division by zero.
    const float py = (std::floor(sy * scale + 0.5f) + 0.5f) / scale;
    constexpr float kGap = 40.0f;
    // The line leaves 40 units free where the label goes: in the middle for 1, at the right for 2,
    // at the left otherwise. The same value is passed to drawText as alignment.
    if (labelPosition == 1)
    {
        const float mid = (left + right) / 2.0f;
        context.drawLine({left, py}, {mid - kGap / 2.0f, py}, width);
        context.drawLine({mid + kGap / 2.0f, py}, {right, py}, width);
    }
    else if (labelPosition == 2)
        context.drawLine({left, py}, {right - kGap, py}, width);
    else
        context.drawLine({left + kGap, py}, {right, py}, width);
    // The zero line is passed with label 0 and gets no number.
    if (label == 0.0f) return;
    const AM_Rect box{left + 8.0f, sy - 6.0f, right - left - 16.0f, 12.0f};
    // A label that would stick out of the top or bottom is left out, though its line has been
    // drawn.
    if (box.y < b.y || box.y + box.height > b.y + b.height || box.width <= 0.0f) return;
    char text[64];
    AM_STD::formatTo(text, "%f", static_cast<double>(label));
    context.setFontSize(getFontSize());
    context.drawText(text, box, labelPosition, 1);
}

void AM_View_DataGraph::drawOverlays(AM_Context& context)
{
    const AM_Rect& b = getBounds();
    if (portConnected(kPortValue))
    {
        std::vector<AM_Rect> boxes;
        for (std::int32_t i = 0; i < AM_DataGraphPaths::kMaxGraphs; ++i)
        {
            AM_Colour* colour = getColour(kGraphColours[i]);
            if (calc.graphPath(i).size() <= 1 || calc.graphName(i).empty() || i >= calc.graphCount())
                continue;
            AM_Rect box{b.x + 20.0f, b.y + (1.0f - calc.zeroLine(i)) * b.height - 16.0f, b.width - 40.0f,
                        12.0f};
            // An overlapping name moves down by 20, checked against the earlier boxes in order.
            // Three names wanting 84 end up at 84, 104 and 124.
            for (const auto& earlier : boxes)
                if (box.y < earlier.y + earlier.height && earlier.y < box.y + box.height) box.y += 20.0f;
            boxes.push_back(box);
            if (colour) context.setColour(colour);
            context.setFontSize(getFontSize());
            context.drawText(calc.graphName(i).c_str(), box, labelPosition, 1);
        }
    }
    if (portConnected(kPortMeterOn))
    {
        if (AM_Colour* marks = getColour(kColourMarks))
            context.setColour(marks);
        else
            context.setColourRGBAf(1.0f, 1.0f, 1.0f, 0.3f);
        // regionEnd is a fraction of the width: 0.25 of 128 puts the marker 32 from the left.
        const float x = b.x + b.width * regionEnd;
        context.drawLine({x, b.y}, {x, b.y + b.height}, 1.0f);
    }
    for (const auto& list : referencePoints)
    {
        if (list.empty()) continue;
        context.setColourRGBAf(1.0f, 0.0f, 1.0f, 0.3f);
        for (const auto& ref : list)
        {
            const Point s = dataToScreen(ref);
            // Points whose screen position is negative get no ring.
            if (s.x >= 0.0f && s.y >= 0.0f) context.strokeCircle({s.x, s.y}, 5.0f, 2.0f);
        }
    }
    if (infoPoint.x >= 0.0f && infoPoint.y >= 0.0f) drawInfoBubble(context, b);
}

AM_Rect AM_View_DataGraph::infoBubbleBox(AM_Context& context, const AM_Rect& rect) const
{
    // Sets the size for the measuring and leaves it on the context; drawInfoBubble draws its texts
    // with it, so the two match.
    context.setFontSize(10.0f);
    float widest = 0.0f;
    std::int32_t lines = 0;
    for (const auto& line : infoLines)
        if (!line.empty())
        {
            widest = std::max(widest, context.measureTextWidth(line));
            ++lines;
        }
    // The empty rectangle, with width 0, tells drawInfoBubble to draw nothing.
    if (lines == 0) return {};
    const float cx = rect.x + rect.width / 2.0f, cy = rect.y + rect.height / 2.0f;
    AM_Rect box{std::floor(cx - widest / 2.0f - 10.0f),
                std::floor(cy - 6.0f * static_cast<float>(lines) - 10.0f), std::ceil(widest + 20.0f),
                std::ceil(12.0f * static_cast<float>(lines) + 20.0f)};
    // The box's centre comes to lie r pixels from the info point, toward the middle.
    const float r = 20.0f + std::hypot(cx - box.x, cy - box.y);
    float ux = cx - infoPoint.x, uy = cy - infoPoint.y;
    const float length = std::hypot(ux, uy);
    if (length > 0.0f)
    {
        ux /= length;
        uy /= length;
    }
    else
    {
        // A point exactly in the centre has no direction to normalise, so the box goes to its
        // right.
        ux = 1.0f;
        uy = 0.0f;
    }
    // Moves the centre from (cx, cy) to the info point plus r along the unit vector.
    box.x += std::floor(r * ux + infoPoint.x - cx);
    box.y += std::floor(r * uy + infoPoint.y - cy);
    return box;
}

void AM_View_DataGraph::drawInfoBubble(AM_Context& context, const AM_Rect& rect)
{
    const AM_Rect box = infoBubbleBox(context, rect);
    if (box.width <= 0.0f) return;
    context.setColourRGBAf(0.0f, 0.0f, 0.0f, 0.5f);
    context.fillRect(box);
    context.setColourRGBAf(1.0f, 1.0f, 1.0f, 0.5f);
    context.strokeRect(box, 1.0f);
    // From the nearest corner or edge middle of the box to the info point.
    const float xs[] = {box.x, box.x + box.width / 2.0f, box.x + box.width};
    const float ys[] = {box.y, box.y + box.height / 2.0f, box.y + box.height};
    vec2 nearest{box.x, box.y};
    float best = 1e30f;
    for (std::int32_t i = 0; i < 3; ++i)
        for (std::int32_t j = 0; j < 3; ++j)
        {
            // Skips the centre of the box, which leaves the eight points on its outline.
            if (i == 1 && j == 1) continue;
            const float d = std::hypot(xs[i] - infoPoint.x, ys[j] - infoPoint.y);
            if (d < best)
            {
                best = d;
                nearest = {xs[i], ys[j]};
            }
        }
    context.drawLine(nearest, {infoPoint.x, infoPoint.y}, 1.0f);
    // Counts the texts drawn, not the array index, so empty lines leave no gap and the rows fill
    // the height infoBubbleBox has reckoned.
    std::int32_t k = 0;
    for (const auto& line : infoLines)
        if (!line.empty())
        {
            context.drawText(
                line.c_str(),
                {box.x + 10.0f, box.y + 10.0f + 12.0f * static_cast<float>(k), box.width - 20.0f, 12.0f}, 0,
                1);
            ++k;
        }
}
