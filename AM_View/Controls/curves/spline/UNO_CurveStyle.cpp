/*
 * Paints a curve view in layers, turning a style's colours and sizes into calls on the drawing
 * context. Positions come from UNO_CurveView, which maps curve coordinates to pixels. The curve
 * and its points are drawn from a copy sorted by x, so that array neighbours are also neighbours
 * on screen, while point ids lead back to the stored curve. The morph vectors go straight through
 * the stored order. The drawing methods are const, leave the view's curve unchanged and can be
 * called separately, so the caller's order decides which layer lies on top.
 */
#include "UNO_CurveStyle.h"

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "UNO_Grid.h"

#include <cmath>
#include <memory>
#include <vector>

namespace
{
namespace Flag = UnoSpline::Flag;

bool isSelected(const UnoSpline::Point& p)
{
    return (p.flags & Flag::Selected) != 0;
}

// A sorted copy of the view's curve (on the stack), and a view onto it.
struct SortedCopy
{
    UnoSpline::Array copy;
    const UnoSpline::Array* curve = &copy;
    UNO_CurveView view;
    // The view starts as a copy of the original, with its area and visible range, and its curve
    // pointer is then turned to the sorted points. Indices given to view.screenSegment therefore
    // mean sorted positions, not stored ones.
    explicit SortedCopy(const UNO_CurveView& original) : copy(*original.curve), view(original)
    {
        UnoSpline::sortPointsByX(copy.points, copy.points + copy.size());
        view.curve = &copy;
    }
    // Both curve and view.curve point into this object's own copy member. A memberwise copy would
    // keep pointing into the object it was made from, so copying is ruled out.
    SortedCopy(const SortedCopy&) = delete;
};
} // namespace

void UNO_CurveStyle::drawGrid(AM_Context& ctx, const UNO_CurveView& view, const Abstract_UNO_Grid& grid) const
{
    // gridColour is the fallback for major lines and the colour of all others, so without it
    // nothing is drawn, not even the bands.
    if (!gridColour)
    {
        AM_STD::logPrintf("no Grid Colour set");
        return;
    }
    if (!view.curve) return;
    // The width is fetched once and handed to screenX for each line, which would otherwise ask the
    // curve for it every time.
    const float w = view.curve->maxX();
    const std::int32_t n = grid.numXLines(w);
    float lineTop = view.top;
    float lineBottom = view.top + view.height;
    if (bandTop > 0.0f && gridBandColour)
    {
        ctx.setColour(gridBandColour);
        // The bands lie outside the area, directly above and below it, and reach half a pixel past
        // it on both sides.
        ctx.fillRect({view.left - 0.5f, view.top - bandTop, view.width + 1.0f, bandTop});
    }
    if (bandBottom > 0.0f && gridBandColour)
    {
        ctx.setColour(gridBandColour);
        ctx.fillRect({view.left - 0.5f, view.top + view.height, view.width + 1.0f, bandBottom});
    }
    // Screen y grows downwards. With top 100 and height 200, an overflow of -8 draws the lines
    // from 92 to 300, and one of 8 draws them from 100 to 308. The labels hang on lineTop, so a
    // negative overflow lifts them too.
    if (lineOverflow < 0.0f) lineTop += lineOverflow;
    if (lineOverflow > 0.0f) lineBottom += lineOverflow;

    // Lines closer than 5 pixels to the line drawn before them crowd the grid: from there
    // on only major lines are drawn, each followed by one more line.
    bool crowded = false;
    // A label is held back until a later line turns out to be more than 30 pixels from the line it
    // belongs to. Should another line be drawn before that, its label replaces the waiting one, so
    // text is left out where lines stand close.
    bool labelPending = false;
    bool anyDrawn = false;
    char label[32] = {};
    float lastDrawnX = 0.0f;
    for (std::int32_t i = 0; i < n; ++i)
    {
        const float x = view.screenX(grid.xLinePosition(i), w);
        if (i > 0)
        {
            // This comes before the visibility test below, so a line beyond the right edge can
            // still release the label of the last visible line.
            if (std::fabs(x - lastDrawnX) > 30.0f && labelPending)
            {
                if (gridLabelColour)
                {
                    ctx.setColour(gridLabelColour);
                    ctx.setFontSize(labelSize);
                    ctx.drawText(label, {lastDrawnX + labelX, lineTop + labelY, 50.0f, 12.0f}, labelAlignment,
                                 0);
                }
                labelPending = false;
            }
        }
        if (x < view.left || x > view.left + view.width) continue;
        if (grid.isMajorXLine(i))
        {
            ctx.setColour(gridMajorColour ? gridMajorColour : gridColour);
            crowded = false;
        }
        else if (crowded)
            continue;
        else
            ctx.setColour(gridColour);
        ctx.drawLine({x, lineTop}, {x, lineBottom}, 1.0f);
        grid.xLineLabel(i, label, sizeof label);
        labelPending = true;
        // anyDrawn keeps the first visible line from being measured against the initial lastDrawnX
        // of 0, which is no line at all.
        if (anyDrawn && std::fabs(x - lastDrawnX) < 5.0f) crowded = true;
        anyDrawn = true;
        lastDrawnX = x;
    }

    // The loop above may have left the major or the label colour set.
    ctx.setColour(gridColour);
    for (std::int32_t i = 0; i < grid.numYLines(); ++i)
    {
        // Position 0 is the bottom of the area and 1 the top: with top 100 and height 200, a line
        // at 0.25 lands at y 250.
        const float y = view.top + (1.0f - grid.yLinePosition(i)) * view.height;
        if (y < view.top || y > view.top + view.height) continue;
        ctx.drawLine({view.left, y}, {view.left + view.width, y}, 1.0f);
    }
}

void UNO_CurveStyle::drawLoopRegion(AM_Context& ctx, const UNO_CurveView& view) const
{
    const UnoSpline::Array* c = view.curve;
    if (!c || !(c->curveFlags & UnoSpline::CurveFlag::Envelope)) return;
    // These two bits select selectedRegionColour: either one for the bar, and each for the marker
    // at its own end.
    const bool startSelected = (c->curveFlags & 0x10) != 0;
    const bool endSelected = (c->curveFlags & 0x20) != 0;
    // The bar needs both graphics and a region with some length. The markers below are drawn
    // without these conditions.
    if (loopStartGraphic && loopEndGraphic && c->loopStartX != c->loopEndX)
    {
        const AM_Colour* fill =
            ((startSelected || endSelected) && selectedRegionColour) ? selectedRegionColour : regionColour;
        if (fill)
        {
            const float s = view.screenX(c->loopStartX);
            const float e = view.screenX(c->loopEndX);
            ctx.setColour(fill);
            ctx.fillRect({s, view.top - regionOffset - regionSize, e - s, regionSize});
        }
    }
    // The spread pushes the start handle left and the end handle right, so the two stay apart even
    // when both loop ends share one x. UNO_CurveView::hitRegion applies the same shift from the
    // view's own region fields, so those must equal the style's for clicks to match the picture.
    drawLoopMarker(ctx, view, c->loopStartX, -regionHandleSpread, loopLineColour,
                   (startSelected && selectedRegionColour) ? selectedRegionColour : regionColour,
                   loopStartGraphic);
    drawLoopMarker(ctx, view, c->loopEndX, regionHandleSpread, loopLineColour,
                   (endSelected && selectedRegionColour) ? selectedRegionColour : regionColour,
                   loopEndGraphic);
}

void UNO_CurveStyle::drawLoopMarker(AM_Context& ctx, const UNO_CurveView& view, float x, float offset,
                                    const AM_Colour* lineColourToUse, const AM_Colour* handleColourToUse,
                                    AM_Graphic* graphic) const
{
    const float sx = view.screenX(x);
    // A marker whose x is scrolled out of the area loses its handle too, even if the offset would
    // bring the handle back inside.
    if (sx < view.left || sx > view.left + view.width) return;
    if (lineColourToUse)
    {
        ctx.setColour(lineColourToUse);
        ctx.drawLine({sx, view.top}, {sx, view.top + view.height}, 1.0f);
    }
    // The handle is centred on the shifted x, and its lower edge lies regionOffset above the area.
    // With sx 200, width 10 and offset -4 it spans x 191 to 201; with top 100, regionOffset 2 and
    // regionSize 12 it spans y 86 to 98.
    const AM_Rect handle{sx - regionHandleWidth / 2.0f + offset, view.top - regionOffset - regionSize,
                         regionHandleWidth, regionSize};
    // The vertical line is already drawn here, so a zero handle width leaves a marker with a line
    // alone.
    if (!(regionHandleWidth > 0.0f)) return;
    if (graphic)
        graphic->paint(ctx, handle, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    else if (handleColourToUse)
    {
        ctx.setColour(handleColourToUse);
        ctx.fillRect(handle);
    }
}

void UNO_CurveStyle::drawCurve(AM_Context& ctx, const UNO_CurveView& view, std::int32_t hiFirst,
                               std::int32_t hiSecond) const
{
    if (!view.curve) return;
    const UnoSpline::Array& original = *view.curve;
    // Ids are expected to equal the stored indices, because drawPoints uses an id as an index into
    // the stored curve. A mismatch is only logged, once per call, and drawing goes on.
    for (std::int32_t i = 0; i < original.size(); ++i)
        if (original.points[i].id != i)
        {
            AM_STD::logPrintf("UNO SPline Points[ i ].getIndexUnsorted() != i");
            printStackTrace();
            break;
        }
    // The width of the sorted points: a curve stored out of order is drawn as it reads in x.
    SortedCopy sorted(view);
    const UnoSpline::Array& c = *sorted.curve;
    const float w = c.maxX();
    const std::int32_t n = c.size();
    if (n < 2) return;

    enum State
    {
        Normal,
        Selected,
        Highlighted
    };
    State current = Normal;
    // Indexed by State, so the order must follow the enum.
    const AM_Colour* colours[] = {lineColour, selectedLineColour, highlightLineColour};
    std::vector<BezierSegment> run;
    // Strokes the segments gathered so far as one path in the current state's colour. A state
    // without a colour drops its run. It has to run before current changes, or the run would be
    // judged by the next state's colour.
    auto flush = [&]
    {
        if (!run.empty() && colours[current]) ctx.strokeCurve(run, lineWidth, false);
        run.clear();
    };
    // The loop sets a colour only when the state changes, so the starting Normal state needs its
    // colour here.
    if (lineColour) ctx.setColour(lineColour);
    const float right = view.left + view.width;
    for (std::int32_t i = 0; i + 1 < n; ++i)
    {
        const UnoSpline::Point& a = c.points[i];
        const UnoSpline::Point& b = c.points[i + 1];
        BezierSegment seg = sorted.view.screenSegment(i, i + 1, w);
        if (seg.p3.x < view.left || seg.p0.x > right) continue;
        BezierSegment left, kept;
        // Segments are cut at the left and right edges so that no stroke leaves the area sideways.
        // splitSegment gives the part before t first and the part after it second, so kept and
        // left trade places between the two calls. There is no cut in y.
        if (seg.p0.x < view.left)
        {
            splitSegment(seg, static_cast<float>(seg.solveT(view.left, -1.0, 1e-10)), left, kept);
            seg = kept;
        }
        if (seg.p3.x > right)
        {
            splitSegment(seg, static_cast<float>(seg.solveT(right, -1.0, 1e-10)), kept, left);
            seg = kept;
        }
        State state = Normal;
        if (highlightSelection)
        {
            // The highlight goes before the selection and compares ids, which is what
            // UNO_CurveView::nearestSegment reports. With highlightSelection off, both are
            // ignored.
            if (a.id == hiFirst && b.id == hiSecond)
                state = Highlighted;
            else if (isSelected(a) && isSelected(b))
                state = Selected;
        }
        // Neighbouring segments of one state share a stroke: Normal, Normal, Selected, Normal
        // gives three strokes, of two, one and one segments.
        if (state != current)
        {
            flush();
            current = state;
            if (colours[current]) ctx.setColour(colours[current]);
        }
        run.push_back(seg);
    }
    // The last run has no state change after it to trigger its stroke.
    flush();
}

void UNO_CurveStyle::drawPoints(AM_Context& ctx, const UNO_CurveView& view, std::int32_t index,
                                std::int32_t kind) const
{
    if (!showPoints || !view.curve) return;
    const UnoSpline::Array& original = *view.curve;
    SortedCopy sorted(view);
    const UnoSpline::Array& c = *sorted.curve;
    const std::int32_t n = c.size();
    const float w = c.maxX();
    const float r = dotRadius;
    for (std::int32_t i = 0; i < n; ++i)
    {
        const UnoSpline::Point& p = c.points[i];
        const vec2 at{view.screenX(p.x, w), view.screenY(p.y)};
        if (at.x < view.left || at.x > view.left + view.width) continue;
        const std::int32_t id = p.id;
        // The id becomes an index into the stored curve below, so one out of range costs the point
        // its handles but not its dot.
        const bool idValid = id >= 0 && id < original.size();
        if (showHandles && handleColour && isSelected(p) && idValid)
        {
            ctx.setColour(handleColour);
            auto handle = [&](const BezierSegment& neighbours, BezierSegment::Point control, bool lit)
            {
                // A segment whose ends share an x or a y gets no handle. The sorted neighbours
                // decide this, while the control point itself is taken from the stored curve.
                if (neighbours.p0.x == neighbours.p3.x || neighbours.p0.y == neighbours.p3.y) return;
                const vec2 cp{control.x, control.y};
                ctx.drawLine(at, cp, lineWidth / 2.0f);
                if (lit)
                    ctx.fillCircle(cp, r + 1.0f);
                else
                    ctx.strokeCircle(cp, r, 1.0f);
            };
            // The in-handle is the second control point of the segment arriving from the left, the
            // out-handle the first control point of the one leaving to the right. The leftmost
            // point thus has no in-handle and the rightmost no out-handle.
            if (i > 0)
                handle(sorted.view.screenSegment(i - 1, i, w),
                       view.screenSegment(original.leftNeighbourByX(id), id, w).p2,
                       id == index && kind == kHighlightInHandle);
            if (i < n - 1)
                handle(sorted.view.screenSegment(i, i + 1, w),
                       view.screenSegment(id, original.rightNeighbourByX(id), w).p1,
                       id == index && kind == kHighlightOutHandle);
        }
        const AM_Colour* colour =
            (highlightSelection && isSelected(p) && selectedDotColour) ? selectedDotColour : dotColour;
        if (colour)
        {
            ctx.setColour(colour);
            // Loop points are drawn as four-cornered shapes, others as circles. With a radius of
            // 3, l is 4.2: a start point reaches from 2.1 left to 8.4 right of its position, an
            // end point is the mirror image, and a point that is both is an even diamond.
            const float l = 1.4f * r;
            const bool start = (p.flags & Flag::LoopStart) != 0;
            const bool end = (p.flags & Flag::LoopEnd) != 0;
            std::vector<vec2> shape;
            if (start && end)
                shape = {{at.x - l, at.y}, {at.x, at.y + l}, {at.x + l, at.y}, {at.x, at.y - l}};
            else if (start)
                shape = {
                    {at.x - 0.5f * l, at.y}, {at.x, at.y + l}, {at.x + 2.0f * l, at.y}, {at.x, at.y - l}};
            else if (end)
                shape = {
                    {at.x - 2.0f * l, at.y}, {at.x, at.y + l}, {at.x + 0.5f * l, at.y}, {at.x, at.y - l}};
            if (shape.empty())
                ctx.fillCircle(at, r);
            else
                ctx.fillPath(shape);
        }
        if (i == index && kind == kHighlightPoint) ctx.strokeCircle(at, 2.0f * r, r / 2.0f);
    }
}

void UNO_CurveStyle::drawMorphVectors(AM_Context& ctx, const UNO_CurveView& view, std::int32_t index,
                                      std::int32_t kind) const
{
    if (!view.curve) return;
    // The stored order is kept, so index can be the morphVectorPointIndex that
    // UNO_CurveView::hitTest reports.
    const UnoSpline::Array& c = *view.curve;
    const float w = c.maxX();
    for (std::int32_t i = 0; i < c.size(); ++i)
    {
        const UnoSpline::Point& p = c.points[i];
        if (!(p.flags & Flag::HasMorphVector)) continue;
        const vec2 from{view.screenX(p.x, w), view.screenY(p.y)};
        const vec2 target{view.screenX(p.morphX, w), view.screenY(p.morphY)};
        if (morphVectorColour)
        {
            ctx.setColour(morphVectorColour);
            ctx.drawLine(from, target, 1.0f);
        }
        // The dot at the target and its highlight ring share this colour; without it only the
        // connecting line remains.
        if (selectedDotColour)
        {
            ctx.setColour(selectedDotColour);
            ctx.fillCircle(target, dotRadius);
            if (i == index && kind == kHighlightMorphVector)
                ctx.strokeCircle(target, 2.0f * dotRadius, dotRadius / 2.0f);
        }
    }
}
