// The step editor's picture: background and grid, the stairs, lines or bars with their
// dots and handles, the hovered handle's outline, and the wave trace.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/effects/AM_ViewEffect.h"
#include "AM_View/Controls/curves/AM_View_GenericStep.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// Used to skip dots whose enclosing square lies wholly outside the view. The test takes the full
// side length, not a radius, so callers holding a radius pass twice that value.
bool squareTouches(const vec2& centre, float side, const AM_Rect& bounds)
{
    return rectsTouch({centre.x - side / 2, centre.y - side / 2, side, side}, bounds);
}
} // namespace

// Builds a closed outline of two half circles joined by straight sides, with a expected to be the
// left centre and b the right one. Each half circle takes eleven points and the first point is
// repeated at the end, which gives the 23 reserved. With a at (10, 20) and r = 4, the left half
// runs from (10, 16) through (6, 20) to (10, 24), and the right half then climbs from below b back
// to above it.
std::vector<vec2> makeCapsulePath(const vec2& a, const vec2& b, float r)
{
    std::vector<vec2> points;
    points.reserve(23);
    for (std::int32_t k = 0; k <= 10; ++k)
    {
        const float t = static_cast<float>(k) * 0.1f * std::numbers::pi_v<float>;
        points.push_back({a.x - r * std::sin(t), a.y - r * std::cos(t)});
    }
    for (std::int32_t k = 0; k <= 10; ++k)
    {
        const float t = static_cast<float>(k) * 0.1f * std::numbers::pi_v<float>;
        points.push_back({b.x + r * std::sin(t), b.y + r * std::cos(t)});
    }
    points.push_back(points.front());
    return points;
}

// Applies every slot that has a colour, in list order, so the last filled slot wins and the
// earlier ones act as fallbacks. When no slot is filled the context keeps the colour it had and
// the result is false, which drawHoverOutline uses to try its next choice.
bool AM_View_GenericStep::setChain(AM_Context& context, std::initializer_list<std::int32_t> slots) const
{
    bool any = false;
    for (std::int32_t slot : slots)
        if (const AM_Colour* c = getColour(slot))
        {
            context.setColour(c);
            any = true;
        }
    return any;
}

void AM_View_GenericStep::draw(AM_Context& context)
{
    // Must come first, because the grid and the step pictures below all measure from innerRect.
    setInnerRectFromBounds();
    const AM_Rect& b = bounds;
    if (const AM_Colour* c = getColour(kColBackground))
    {
        context.setColour(c);
        context.fillRect(b);
    }
    if (const AM_Colour* c = getColour(kColBorder))
    {
        context.setColour(c);
        context.strokeRect({b.x + 0.5f, b.y + 0.5f, b.width - 1, b.height - 1}, 0.8f);
    }
    if (AM_Graphic* g = getGraphic(0)) g->paint(context, b, 1.0f, 0.0f, 1.0f, nullptr, nullptr);
    if (const AM_Colour* c = getColour(kColDot))
    {
        context.setColour(c);
        // This works out as the vertical middle of the bounds. It is also the zero line of
        // drawWaveTrace while its range is the default -1 to 1, since both use the same 2.5 inset.
        const float yc = b.y + 2.5f + (b.height - 5) / 2;
        context.drawLine({b.x + 2.5f, yc}, {b.x + 2.5f + (b.width - 5), yc}, 0.5f);
    }
    if (const AM_Colour* grid = getColour(kColGridLines))
    {
        // Fewer than one line per half counts as one.
        const std::int32_t g = std::max(gridLines, 1);
        // Gives the height of grid line i out of 2 * g + 1 lines, counted from the top. With g = 2
        // and an inner height of 80 the lines lie 0, 20, 40, 60 and 80 below the top, and line g =
        // 2 is the middle one.
        const auto level = [&](std::int32_t i)
        {
            float y = innerRect.y + static_cast<float>(i) * innerRect.height / static_cast<float>(2 * g);
            if (pixelAlignment != 0) y = std::round(y);
            return y;
        };
        context.setColour(grid);
        // The middle line is left out here and drawn afterwards with its own colour and width, so
        // it lies over the fill of the grid and is not drawn twice.
        for (std::int32_t i = 0; i <= 2 * g; ++i)
            if (i != g)
                context.drawLine({innerRect.x, level(i)}, {innerRect.x + innerRect.width, level(i)},
                                 gridLineWidth);
        const AM_Colour* base = getColour(kColBaseLine);
        context.setColour(base ? base : grid);
        context.drawLine({innerRect.x, level(g)}, {innerRect.x + innerRect.width, level(g)}, baseLineWidth);
    }
    AM_ParameterPort* stepsPort = getPort(kPortSteps);
    // Steps are drawn only while they are switched on and the port is bound to a parameter; in
    // every other case the wave trace takes their place, provided there is a dot colour.
    if (stepsShown != 0 && stepsPort && stepsPort->parameter >= 0)
    {
        switch (stepMode)
        {
        case 0:
            drawStairs(context);
            break;
        case 1:
            drawLines(context);
            break;
        case 2:
            drawBars(context);
            break;
        default:
            AM_STD::logPrintf("unknown step mode in generic Step view");
            break;
        }
        // Comes after the steps so that the outline lies on top of them.
        if (hoverOnDot && hoverStep >= 0) drawHoverOutline(context, hoverStep);
    }
    else if (getColour(kColDot))
        drawWaveTrace(context);
    drawnOnce = true;
}

void AM_View_GenericStep::drawStairs(AM_Context& context)
{
    const std::int32_t n = numSteps;
    const float s = stepWidth();
    const float x0 = innerRect.x;
    // The zero line uses the truncated height plus half a pixel, so a fractional inner height does
    // not shift it: a height of 81.6 puts it 41 below the top.
    const float z = innerRect.y + std::trunc(innerRect.height) / 2 + 0.5f;
    const auto h = [this](std::int32_t i) { return valueHeight(steps[static_cast<std::size_t>(i)]) + 0.5f; };
    if (const AM_Colour* fill = getColour(kColFill))
    {
        // The outline leaves the zero line at the left, adds the two ends of each step's flat
        // part, and drops back to zero at the right. With x0 = 0, s = 10 and two steps the points
        // are (0, z), (0.5, h0), (10.5, h0), (10.5, h1), (20.5, h1), (20.5, z).
        std::vector<vec2> points{{x0, z}};
        for (std::int32_t i = 0; i < n; ++i)
        {
            const float x = x0 + static_cast<float>(i) * s + 0.5f;
            points.push_back({x, h(i)});
            points.push_back({x + s, h(i)});
        }
        points.push_back({x0 + static_cast<float>(n) * s + 0.5f, z});
        context.setColour(fill);
        context.fillPath(points);
    }
    if (const AM_Colour* line = getColour(kColLine))
    {
        context.setColour(line);
        // Each step draws a riser from the height before it and then its flat part. Starting from
        // z makes the first riser stand on the zero line, and the line after the loop brings the
        // last step back down to it.
        float previous = z;
        for (std::int32_t i = 0; i < n; ++i)
        {
            const float x = x0 + static_cast<float>(i) * s + 0.5f;
            context.drawLine({x, previous}, {x, h(i)}, lineWidth);
            context.drawLine({x + s, h(i)}, {x, h(i)}, lineWidth);
            previous = h(i);
        }
        const float xe = x0 + static_cast<float>(n) * s + 0.5f;
        context.drawLine({xe, previous}, {xe, z}, lineWidth);
    }
    if (getColour(kColDot))
        for (std::int32_t i = 0; i < n; ++i)
            drawStepDot(context, i);
}

// Joins the step values with straight lines, each value sitting at the left edge of its step. The
// picture is cyclic: after the last step both fill and line run on to the height of step 0 at the
// right end.
void AM_View_GenericStep::drawLines(AM_Context& context)
{
    const std::int32_t n = numSteps;
    const float s = stepWidth();
    const float x0 = innerRect.x;
    const float z = innerRect.y + std::trunc(innerRect.height) / 2 + 0.5f;
    const auto h = [this](std::int32_t i) { return valueHeight(steps[static_cast<std::size_t>(i)]) + 0.5f; };
    if (const AM_Colour* fill = getColour(kColFill))
    {
        std::vector<vec2> points{{x0, z}};
        for (std::int32_t i = 0; i < n; ++i)
            points.push_back({x0 + static_cast<float>(i) * s, h(i)});
        points.push_back({x0 + static_cast<float>(n) * s, h(0)});
        points.push_back({x0 + static_cast<float>(n) * s, z});
        context.setColour(fill);
        context.fillPath(points);
    }
    // A single step has no neighbour to join, so it gets a fill and a dot but no line.
    if (const AM_Colour* line = getColour(kColLine); line && n > 1)
    {
        context.setColour(line);
        for (std::int32_t i = 0; i + 1 < n; ++i)
            context.drawLine({x0 + static_cast<float>(i) * s + 0.5f, h(i)},
                             {x0 + static_cast<float>(i + 1) * s + 0.5f, h(i + 1)}, lineWidth);
        const float last = x0 + static_cast<float>(n - 1) * s + 0.5f;
        context.drawLine({last, h(n - 1)}, {last + s, h(0)}, lineWidth);
    }
    if (getColour(kColDot))
        for (std::int32_t i = 0; i < n; ++i)
            drawStepDot(context, i);
}

// Draws one dot at the left edge of step i, for both the stairs and the lines. Callers check that
// the dot colour exists, so the first setChain always replaces the colour left by the dot before.
void AM_View_GenericStep::drawStepDot(AM_Context& context, std::int32_t i)
{
    const vec2 centre{innerRect.x + static_cast<float>(i) * stepWidth(),
                      valueHeight(steps[static_cast<std::size_t>(i)])};
    if (!squareTouches(centre, dotSize, bounds)) return;
    setChain(context, {kColDot});
    const bool isSelected = selectionActive && selected[static_cast<std::size_t>(i)];
    // While a selection is active the meter step loses its special colour unless it is itself
    // selected. For selected dots kColMeter stands last in the chain, so it wins over
    // kColSelectDot when both are filled.
    if (i == meterStep && !selectionActive) setChain(context, {kColMeter});
    if (isSelected) setChain(context, {kColSelectDot, kColMeter});
    if (dotShape == 1)
        context.fillCircle(centre, dotSize / 2);
    else
        context.fillRect({centre.x - dotSize / 2, centre.y - dotSize / 2, dotSize, dotSize});
}

void AM_View_GenericStep::drawBars(AM_Context& context)
{
    const std::int32_t n = numSteps;
    if (getColour(kColLine))
        for (std::int32_t i = 0; i < n; ++i)
        {
            const bool isSelected = selectionActive && selected[static_cast<std::size_t>(i)];
            // A chain whose colours are all empty keeps the colour of the step before.
            if (i == hoverStep)
                setChain(context, {kColMeterStep});
            else
                setChain(context, {kColLine});
            // isSelected is false whenever no selection is active, so this holds for any meter
            // step that is not selected. It overrides the hover colour set above, and the
            // selection chain below overrides both, with kColSelectStep the strongest.
            if (i == meterStep && (!selectionActive || !isSelected))
                setChain(context, {kColMeter, kColMeterStep});
            if (isSelected) setChain(context, {kColSelectDot, kColMeter, kColMeterStep, kColSelectStep});
            context.fillRect(stepBarRect(i));
        }
    // The handles have a loop of their own, after all bars, so that no bar can cover the handle of
    // its neighbour.
    if (!getColour(kColDot)) return;
    const float r = dotSize / 2;
    setChain(context, {kColDot});
    for (std::int32_t i = 0; i < n; ++i)
    {
        const AM_Rect bar = stepBarRect(i);
        const float yv = valueHeight(steps[static_cast<std::size_t>(i)]);
        const bool isSelected = selectionActive && selected[static_cast<std::size_t>(i)];
        if (i == meterStep)
        {
            setChain(context, {kColMeter});
            if (isSelected) setChain(context, {kColSelectDot});
        }
        else
        {
            setChain(context, {kColDot});
            // Here kColSelectDot stands last and wins, with kColMeter as its fallback, the reverse
            // of the order in drawStepDot.
            if (isSelected) setChain(context, {kColMeter, kColSelectDot});
        }
        // A bar no wider than the dot gets one centred dot; a wider one gets a handle across its
        // whole width. With dotSize 8 and a bar 20 wide, r is 4 and the capsule's centres lie 4
        // and 16 from the bar's left, so its round ends just meet the bar's edges.
        if (bar.width <= dotSize)
        {
            const vec2 centre{bar.x + bar.width / 2, yv};
            if (!squareTouches(centre, 2 * r, bounds)) continue;
            if (dotShape == 1)
                context.fillCircle(centre, r);
            else
                context.fillRect({centre.x - r, centre.y - r, 2 * r, 2 * r});
        }
        else if (dotShape == 1)
        {
            std::vector<vec2> path = makeCapsulePath({bar.x + r, yv}, {bar.x + bar.width - r, yv}, r);
            context.fillPath(path);
        }
        else
        {
            std::vector<vec2> path{{bar.x, yv + r},
                                   {bar.x, yv - r},
                                   {bar.x + bar.width, yv - r},
                                   {bar.x + bar.width, yv + r},
                                   {bar.x, yv + r}};
            context.fillPath(path);
        }
    }
}

void AM_View_GenericStep::drawHoverOutline(AM_Context& context, std::int32_t i)
{
    // The colour is the first one found of kColSelectDot and kColDot, with a fixed orange when
    // both are empty, so the outline is visible whatever the colour slots hold.
    if (!setChain(context, {kColSelectDot}) && !setChain(context, {kColDot}))
        context.setColourRGBAf(1.0f, 0.5f, 0.0f, 1.0f);
    const AM_Rect bar = stepBarRect(i);
    const float yv = valueHeight(steps[static_cast<std::size_t>(std::clamp(i, 0, kMaxSteps - 1))]);
    const float c = bar.x + bar.width / 2;
    // The outline follows the sensing radius, not the dot size, and never shrinks below 2: a
    // dotSenseRadius of 6 gives 5, one of 1 gives 2.
    const float r = std::max(2.0f, dotSenseRadius - 1.0f);
    if (r >= bar.width)
    {
        if (!squareTouches({c, yv}, 2 * r, bounds)) return;
        if (dotShape == 1)
            context.strokeCircle({c, yv}, r, 2.0f);
        else
            context.strokeRect({c - r, yv - r, 2 * r, 2 * r}, 2.0f);
    }
    else if (dotShape == 1)
    {
        // Unlike the handle in drawBars, the capsule's centres sit on the bar's edges, so the
        // outline reaches r beyond the bar on both sides. The square form below does the same.
        std::vector<vec2> path = makeCapsulePath({bar.x, yv}, {bar.x + bar.width, yv}, r);
        context.strokePath(path, 2.0f, false);
    }
    else
    {
        std::vector<vec2> path{{bar.x - r, yv + r},
                               {bar.x - r, yv - r},
                               {bar.x + bar.width + r, yv - r},
                               {bar.x + bar.width + r, yv + r},
                               {bar.x - r, yv + r}};
        context.strokePath(path, 2.0f, false);
    }
}

void AM_View_GenericStep::drawWaveTrace(AM_Context& context)
{
    const AM_Colour* dot = getColour(kColDot);
    if (!dot) return;
    const float x = bounds.x + 2.5f, y = bounds.y + 2.5f, w = bounds.width - 5, h = bounds.height - 5;
    // Moves each stored sample one place back and drops the oldest, freeing index 0 for the new
    // one. The copy has to run backwards because the ranges overlap. It happens on each call, so
    // the trail ages by redraws and not by time.
    std::copy_backward(traceX.begin(), traceX.end() - 1, traceX.end());
    std::copy_backward(traceY.begin(), traceY.end() - 1, traceY.end());
    float lo = -1.0f, hi = 1.0f;
    AM_ParameterPort* wavePort = getPort(kPortWaveVal);
    if (wavePort && wavePort->parameter >= 0)
        if (const AM_ParamInfo* p = getParamInfo(kPortWaveVal))
        {
            lo = p->minValue;
            hi = p->maxValue;
        }
    // A range of no width draws the trace on its zero line.
    const float span = hi != lo ? hi - lo : 1.0f;
    // Puts value 0 at its place in the range, with hi at the top. For -1 to 1 and h = 40 the zero
    // line is 20 below y, and a waveValue of 0.5 ends 10 above it; for 0 to 1 the zero line is the
    // bottom edge.
    const float y0 = y + hi / span * h;
    traceX[0] = x + w * wavePhase;
    traceY[0] = y0 - waveValue / span * h;
    for (std::size_t k = 1; k < traceX.size(); ++k)
    {
        // Each older sample keeps 0.7 of the opacity of the next newer one: 0.7, 0.49, 0.343 and
        // so on. The sample at index 0 is drawn after the loop in the full colour, on top of its
        // trail.
        context.setColourRGBAf(dot->getRed(), dot->getGreen(), dot->getBlue(),
                               dot->getAlpha() * std::pow(0.7f, static_cast<float>(k)));
        // A stored x of exactly 0 marks a slot as empty, and nothing is drawn for it.
        if (traceX[k] != 0.0f) context.drawLine({traceX[k], y0}, {traceX[k], traceY[k]}, 2.0f);
    }
    context.setColour(dot);
    context.drawLine({traceX[0], y0}, {traceX[0], traceY[0]}, 2.0f);
}
