/*
 * Carries out the spline editor's commands on the curve being edited and decides which mouse
 * tools, menu entries, palette states and drawing go with it. Setup fills two tables once: one
 * maps a tool code to the mouse tools for each hit kind, the other maps a command code to an
 * action on a curve. Commands act on the curve targetCurve returns, which is the main curve or the
 * shown guide; the guide commands read that curve and write to the opposite one. Both curves share
 * one view geometry, so hit testing and drawing can swap them through the guideShown and
 * editingGuide flags. Most actions expect points ordered by x, and keyDown therefore calls
 * resortCurve around each one.
 */
#include "AM_View/control/AM_Modifiers.h"
#include "UNO_EditControllers.h"
#include "UNO_ToolSupport.h"

using uno_tools::isSelected;

#include "AM_View/viewman/AM_ClipboardSessions.h"
#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/control/AM_KeyCode.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "ObjectLibrary/AM_STD_Log.h"

#include <algorithm>
#include <cmath>

namespace
{
namespace Flag = UnoSpline::Flag;
using UnoSpline::Array;

// Counts over all points of the array, while the commands below walk only from rangeFirstOf to
// rangeLastOf.
std::int32_t selectedCount(const Array& c)
{
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < c.size(); ++i)
        if (isSelected(c, i)) ++n;
    return n;
}
using uno_tools::rangeFirstOf;
using uno_tools::rangeLastOf;

// Runs the action on the selection, or on the whole curve (selected for the action only)
// when fewer than `least` points are selected.
template <typename F>
void withWholeCurveFallback(Array& c, std::int32_t least, F action)
{
    // The whole-curve selection is temporary: it is cleared after the action, so with `least` at 2
    // a single selected point also ends up deselected. The segment marks are rebuilt after both
    // changes because they depend on the selected points.
    if (selectedCount(c) < least)
    {
        uno_tools::selectAll(c);
        c.markSelectedSegments();
        action(c);
        uno_tools::deselectAll(c);
        c.markSelectedSegments();
    }
    else
        action(c);
}

// A handle counts as straight when its two coordinates differ by less than 0.001, an absolute
// tolerance that absorbs float rounding.
bool straight(float x, float y)
{
    return std::fabs(x - y) < 0.001f;
}

// Puts the selected points between the first and last selected ones on the straight line joining
// those two; only y changes. With ends (0, 0.2) and (4, 0.8), a point at x 1 gets 0.2 + 0.6 * 1 /
// 4 = 0.35. Unselected points in between stay where they are.
void lineUp(Array& c)
{
    std::int32_t first = -1, last = -1;
    for (std::int32_t i = rangeFirstOf(c); i <= rangeLastOf(c); ++i)
        if (isSelected(c, i))
        {
            if (first < 0) first = i;
            last = i;
        }
    // Equal x at both ends would divide by zero below; the same test covers a single selected
    // point, where first equals last.
    if (first < 0 || c.points[first].x == c.points[last].x) return;
    const UnoSpline::Point a = c.points[first], b = c.points[last];
    for (std::int32_t i = first + 1; i < last; ++i)
        if (isSelected(c, i)) c.points[i].y = a.y + (b.y - a.y) * (c.points[i].x - a.x) / (b.x - a.x);
}

// Spreads the distinct x positions of the selection evenly between its first and last x. Points
// that share an x count as one position and stay together, so vertical steps survive: x values 0,
// 1, 1, 4 hold three positions, the step is 2, and the result is 0, 2, 2, 4. Only neighbouring
// selected points are compared, so the points must already be in x order.
void distributeX(Array& c)
{
    std::int32_t n = 0;
    float f = 0.0f, g = 0.0f, previous = 0.0f;
    bool any = false;
    for (std::int32_t i = rangeFirstOf(c); i <= rangeLastOf(c); ++i)
    {
        if (!isSelected(c, i)) continue;
        const float x = c.points[i].x;
        if (!any || x != previous) ++n;
        if (!any) f = x;
        g = x;
        previous = x;
        any = true;
    }
    // With a single position there is nothing to spread, and n - 1 would be zero in the division.
    if (!any || g == f || n < 2) return;
    const float step = (g - f) / static_cast<float>(n - 1);
    float running = f;
    bool started = false;
    for (std::int32_t i = rangeFirstOf(c); i <= rangeLastOf(c); ++i)
    {
        if (!isSelected(c, i)) continue;
        // The old x is read before it is overwritten, since the test for a shared position
        // compares old values with old values.
        const float x = c.points[i].x;
        if (started && x != previous) running += step;
        previous = x;
        started = true;
        // Points on the last position keep their exact x instead of the summed one, so rounding in
        // `running` cannot move the end of the selection.
        if (x != g) c.points[i].x = running;
    }
}

// Removes points that add nothing to the shape: those on the line between their neighbours where
// all four handles involved are straight, and those with the same y as both neighbours, whatever
// their handles. The first and last points are never candidates.
void cleanUpStraight(Array& c)
{
    // Walking backwards keeps the indexes still to be visited valid after a removal, and the next
    // point is then tested against the neighbour that remains, so a long straight run shrinks to
    // its ends.
    for (std::int32_t i = c.size() - 2; i >= 1; --i)
    {
        const UnoSpline::Point &a = c.points[i - 1], &p = c.points[i], &b = c.points[i + 1];
        bool remove = false;
        if (straight(a.outX, a.outY) && straight(p.inX, p.inY) && straight(p.outX, p.outY) &&
            straight(b.inX, b.inY))
        {
            const float dx = b.x - a.x;
            // The y of the line from a to b at p's x: for neighbours (0, 0) and (2, 1) and p at x
            // 1 it is 0.5, so p goes if its y is within 0.001 of that. Neighbours at the same x
            // would divide by zero, so a's y stands in.
            const float onLine = dx != 0.0f ? a.y + (b.y - a.y) * (p.x - a.x) / dx : a.y;
            remove = std::fabs(onLine - p.y) < 0.001f;
        }
        if (!remove) remove = p.y == a.y && p.y == b.y;
        // The references a, p and b must not be used after this call, because the removal changes
        // the points they refer to.
        if (remove) c.removePoint(i);
    }
}

// Works on the selection, or on everything when nothing is selected; only in the latter case is
// the selection cleared at the end.
void simplifyCommand(Array& c)
{
    const bool none = selectedCount(c) == 0;
    if (none) uno_tools::selectAll(c);
    for (float t : {0.1f, 0.2f, 0.3f, 0.4f})
        c.simplify(t, true);
    // Raises the threshold from 0.01 to 0.49 and stops at the first pass that returns a positive
    // result, so the curve is simplified by the smallest step that has an effect.
    for (std::int32_t k = 1; k <= 49; ++k)
        if (c.simplify(static_cast<float>(k) * 0.01f, false) > 0) break;
    if (none) uno_tools::deselectAll(c);
}

// Envelope length commands.
void addLength(Array& c, float amount, float limit)
{
    // The limit is tested before the amount is added, so each caller passes 128 minus its amount:
    // 127 + 1 and 124 + 4 both end at 128 at most.
    if (!c.isEnvelope() || c.size() == 0 || c.maxX() > limit) return;
    UnoSpline::Point& last = c.points[c.size() - 1];
    last.x += amount;
    // A loop mark on the last point has its x stored on the curve as well, so both copies must
    // move by the same amount.
    if (last.flags & Flag::LoopEnd) c.loopEndX += amount;
    if (last.flags & Flag::LoopStart) c.loopStartX += amount;
}
// Scales the points and the stored loop positions by one factor, so the loop keeps its place
// relative to the points.
void scaleLength(Array& c, float factor)
{
    for (std::int32_t i = rangeFirstOf(c); i <= rangeLastOf(c) && c.size() > 0; ++i)
        c.points[i].x *= factor;
    c.loopStartX *= factor;
    c.loopEndX *= factor;
}

// The segment of w from point i that spans x, solved for y.
bool segmentValue(const Array& w, float x, float& v)
{
    // Only segments whose first point carries the segment mark are considered, so
    // markSelectedSegments must have run on w. Both ends are inclusive, and at a shared x the
    // earlier segment wins. Vertical segments are skipped because x does not determine a y there.
    // On false, v is left untouched.
    for (std::int32_t i = 0; i + 1 < w.size(); ++i)
    {
        if (!(w.points[i].flags & Flag::SegmentSelected)) continue;
        const float x0 = w.points[i].x, x1 = w.points[i + 1].x;
        if (x < x0 || x > x1 || x1 <= x0) continue;
        const BezierSegment s = w.segment(i);
        v = s.pointAtFloat(s.solveTFloat(x)).y;
        return true;
    }
    return false;
}
} // namespace

// May be called again to apply new colours: everything up to the firstSetupDone test is redone
// each time, while the tools and the mode table are built only on the first call. The shared tool
// pointers are read in that first call, so sharedTools has to be set before it if its tools are to
// be in the table.
void UNO_Curve_EditController::setup(AM_ViewMan* vm, const UNO_ColourSet& colours)
{
    viewMan = vm;
    curveColour = colourOf(colours, "Line", "green");
    guideColours[0] = colourOf(colours, "GuideCurve1", "blue");
    guideColours[1] = colourOf(colours, "GuideCurve2", "yellow");
    guideColours[2] = colourOf(colours, "GuideCurve3", "red");
    UNO_CurveStyle& s = mainStyle;
    styleFromSkin(s, colours);
    s.morphVectorColour = s.handleColour;
    s.showHandles = handlesShown;
    // The curve being edited is drawn in the main style, so its line takes the guide's colour
    // while a guide is edited; the range test protects the three-entry colour array.
    s.lineColour = editingGuide && guide >= 0 && guide < 3 ? guideColours[guide] : curveColour;
    referenceStyle = UNO_CurveStyle{};
    referenceStyle.lineColour = colourOf(colours, "LineShadow", "grey");
    referenceStyle.dotColour = colourOf(colours, "DotShadow", "grey");
    referenceStyle.lineWidth = metrics.lineWidth;
    referenceStyle.highlightSelection = false;
    if (firstSetupDone) return;
    firstSetupDone = true;
    createBaseFunctionTools();
    createEditFunctionTools();
    Abstract_UNO_Edit* point = sharedTools ? &sharedTools->pointTool : nullptr;
    Abstract_UNO_Edit* rect = sharedTools ? &sharedTools->selectionRectangle : nullptr;
    Abstract_UNO_Edit* p2p = sharedTools ? &sharedTools->p2pSelector : nullptr;
    using namespace ToolCode;
    // Each entry lists the tools for a hit on a point, on a segment and on the background, in that
    // order; null means no tool for that hit. Handle and loop region tools are left out here
    // because hitTest adds them for every mode.
    modeMap[Select] = {p2p, nullptr, rect};
    modeMap[HSelect] = {p2p, nullptr, rect};
    for (std::int32_t c : {MoveXY, MoveX, MoveY})
        modeMap[c] = {point, nullptr, rect};
    modeMap[ArrowTool] = {point, &segmentL, rect};
    modeMap[AddPoints] = {point, &segmentCut, &pointAdd};
    // Painting takes over points and background alike, so no rectangle selection is available in
    // this mode.
    modeMap[Paint] = {&paintTool, nullptr, &paintTool};
    modeMap[L] = {point, &segmentL, rect};
    modeMap[S] = {point, &segmentS, rect};
    modeMap[Lsharp] = {point, &segmentLsharp, rect};
    modeMap[Lpointy] = {point, &segmentLpointy, rect};
    modeMap[Ssharp] = {point, &segmentSsharp, rect};
    modeMap[Scale] = {&scaleTool, nullptr, rect};
    modeMap[WarpLinear] = {&linWarp, &linWarp, rect};
    modeMap[WarpExpo] = {&expLogWarp, &expLogWarp, rect};
    modeMap[WarpCubic] = {&warp, &warp, rect};
    modeMap[Multiply] = {&multiply, &multiply, rect};
    modeMap[Rotate] = {&rotate, &rotate, rect};
    modeMap[ExpoForm] = {&expoForm, &expoForm, rect};
    modeMap[PointSplit] = {&pointSplit, nullptr, rect};
    modeMap[HandleRotate] = {&handleRotateTool, &handleRotateTool, rect};
    selectTool(ArrowTool, 1);
    toolCode = ArrowTool;
}

// Registers the commands that run once on a whole curve, each with an optional key that keyDown
// compares. Actions receive the curve as an argument and do not capture one, so they work on the
// main curve and on a guide. Those that capture `this` need the controller's context, value text
// or guides.
void UNO_Curve_EditController::createEditFunctionTools()
{
    using namespace ToolCode;
    using Tool = UNO_Function_Tool;
    auto add = [this](std::int32_t code, std::unique_ptr<Tool> t) { addFunctionTool(code, std::move(t)); };
    add(SelectAll, std::make_unique<Tool>(
                       0, [](Array& c) { uno_tools::selectAll(c); }, 27, 1));
    add(InvertSelection, std::make_unique<Tool>(0,
                                                [](Array& c)
                                                {
                                                    // Deselecting a point also drops its segment mark,
                                                    // while a newly selected point gets only the
                                                    // Selected bit; segment marks are not rebuilt in
                                                    // this action.
                                                    for (std::int32_t i = rangeFirstOf(c);
                                                         i <= rangeLastOf(c) && c.size() > 0; ++i)
                                                        if (isSelected(c, i))
                                                            c.points[i].flags &= static_cast<std::uint16_t>(
                                                                ~(Flag::Selected | Flag::SegmentSelected));
                                                        else
                                                            c.points[i].flags |= Flag::Selected;
                                                }));
    add(Delete,
        std::make_unique<Tool>(
            1,
            [](Array& c)
            {
                // Goes from the last point to the first so a removal does not shift the indexes
                // still to come. Points flagged as having no in-handle or no out-handle are kept
                // even when selected.
                for (std::int32_t i = rangeLastOf(c); i >= rangeFirstOf(c) && c.size() > 0; --i)
                    if (isSelected(c, i) && !(c.points[i].flags & (Flag::NoInHandle | Flag::NoOutHandle)))
                        c.removePoint(i);
            },
            8, 0));
    add(SelectSimilar,
        std::make_unique<Tool>(0, [](Array& c)
                               { c.changeSelection(UnoSpline::SelectionChange::SelectSimilar); }));
    add(ExpandSelectionL,
        std::make_unique<Tool>(
            0, [](Array& c) { c.changeSelection(UnoSpline::SelectionChange::ExpandLeft); }, 28, 1));
    add(ExpandSelectionR,
        std::make_unique<Tool>(
            0, [](Array& c) { c.changeSelection(UnoSpline::SelectionChange::ExpandRight); }, 29, 1));
    add(MoveSelectionL, std::make_unique<Tool>(
                            0,
                            [this](Array& c)
                            {
                                c.changeSelection(UnoSpline::SelectionChange::MoveLeft);
                                // The selection has moved to other points, so the value text has
                                // to be refreshed for the newly selected one.
                                refreshValueText();
                            },
                            28, 4));
    add(MoveSelectionR, std::make_unique<Tool>(
                            0,
                            [this](Array& c)
                            {
                                c.changeSelection(UnoSpline::SelectionChange::MoveRight);
                                refreshValueText();
                            },
                            29, 4));
    add(SinOMatic, std::make_unique<Tool>(0, [](Array& c) { withWholeCurveFallback(c, 2, sinOMatic); }));
    add(Beautify, std::make_unique<Tool>(
                      0, [](Array& c)
                      { withWholeCurveFallback(c, 2, [](Array& a) { a.smoothSelectedHandles(0.5f); }); }));
    add(Simplify, std::make_unique<Tool>(0, simplifyCommand));
    add(LineUp, std::make_unique<Tool>(
                    0, [](Array& c) { withWholeCurveFallback(c, 2, lineUp); }, 'l', 0));
    add(DistributeX, std::make_unique<Tool>(
                         0, [](Array& c) { withWholeCurveFallback(c, 2, distributeX); }, 'x', 0));
    add(CleanUp, std::make_unique<Tool>(0, cleanUpStraight));
    add(Add1, std::make_unique<Tool>(0, [](Array& c) { addLength(c, 1.0f, 127.0f); }));
    add(Add4, std::make_unique<Tool>(0, [](Array& c) { addLength(c, 4.0f, 124.0f); }));
    add(Double, std::make_unique<Tool>(0,
                                       [](Array& c)
                                       {
                                           // Doubling is allowed up to a length of 64, which keeps
                                           // the result within 128.
                                           if (c.isEnvelope() && c.maxX() <= 64.0f) scaleLength(c, 2.0f);
                                       }));
    add(Half, std::make_unique<Tool>(0,
                                     [](Array& c)
                                     {
                                         if (c.isEnvelope() && c.maxX() > 2.0f) scaleLength(c, 0.5f);
                                     }));
    add(SetLoopStart, std::make_unique<Tool>(0,
                                             [this](Array& c)
                                             {
                                                 // The point comes from the recorded context and not
                                                 // from the selection; its index is checked again
                                                 // because it is used to address a point of the curve
                                                 // passed in.
                                                 if (c.isEnvelope() && context.pointHit &&
                                                     context.pointIndex >= 0 && context.pointIndex < c.size())
                                                     c.setLoopStartPoint(context.pointIndex);
                                             }));
    add(SetLoopEnd, std::make_unique<Tool>(0,
                                           [this](Array& c)
                                           {
                                               if (c.isEnvelope() && context.pointHit &&
                                                   context.pointIndex >= 0 && context.pointIndex < c.size())
                                                   c.setLoopEndPoint(context.pointIndex);
                                           }));
    add(SetLoopToSelection, std::make_unique<Tool>(2,
                                                   [](Array& c)
                                                   {
                                                       if (!c.isEnvelope() || c.size() == 0) return;
                                                       std::int32_t first = -1, last = -1;
                                                       for (std::int32_t i = 0; i < c.size(); ++i)
                                                       {
                                                           // Old marks are cleared from all points in the same
                                                           // pass that finds the first and last selected ones,
                                                           // so no earlier mark survives beside the new ones. A
                                                           // single selected point becomes both loop start and
                                                           // loop end.
                                                           c.points[i].flags &= static_cast<std::uint16_t>(
                                                               ~(Flag::LoopStart | Flag::LoopEnd));
                                                           if (isSelected(c, i))
                                                           {
                                                               if (first < 0) first = i;
                                                               last = i;
                                                           }
                                                       }
                                                       if (first < 0) return;
                                                       c.setLoopStartPoint(first);
                                                       c.setLoopEndPoint(last);
                                                   }));
    // One registration serves all eight guide commands; `code` is captured by value in both
    // lambdas because the loop variable is gone by the time they run.
    for (std::int32_t code : {MaxTo, MinTo, ScaleBelow, ScaleAbove, CutAbove, CutBelow, PrintTo, AddFitting})
        add(code,
            std::make_unique<Tool>(
                0, [this, code](Array& a)
                { withWholeCurveFallback(a, 2, [this, code](Array& sel) { guideCommand(code, sel); }); }));
}

// Returns the curve that commands and keys act on, or null when no curve is set. The views hold
// const pointers for drawing, so the const is cast away here for editing.
UnoSpline::Array* UNO_Curve_EditController::targetCurve()
{
    if (guideShown && editingGuide) return const_cast<Array*>(guideView.curve);
    return const_cast<Array*>(curveView.curve);
}

// Returns the counterpart of targetCurve: the main curve while a guide is edited, otherwise the
// guide last chosen, even if it is currently hidden. Null when no valid guide index is set.
UnoSpline::Array* UNO_Curve_EditController::otherCurve()
{
    if (guideShown && editingGuide) return const_cast<Array*>(curveView.curve);
    if (guide >= 0 && guide < static_cast<std::int32_t>(guides.size()))
        return guides[static_cast<std::size_t>(guide)];
    return nullptr;
}

// Uses the edited curve `a` as the measure and changes the opposite curve `b`. Does nothing when
// there is no opposite curve, when both are the same object or when either is empty, since the
// first points are read without further tests.
void UNO_Curve_EditController::guideCommand(std::int32_t code, Array& a)
{
    Array* bp = otherCurve();
    if (!bp || bp == &a || bp->size() == 0 || a.size() == 0) return;
    Array& b = *bp;
    using namespace ToolCode;
    if (code == CutAbove || code == CutBelow)
    {
        b.combineWith(a, code == CutBelow);
        return;
    }
    if (code == AddFitting)
    {
        // Offsets each point of b by how far a's selected part lies from 0.5 at that x, so 0.5
        // changes nothing and a value of 0.8 lifts the point by 0.3. The extremes are tracked for
        // the fit that follows.
        float lowest = b.points[0].y, highest = lowest;
        for (std::int32_t i = rangeFirstOf(b); i <= rangeLastOf(b); ++i)
        {
            float v = 0.0f;
            if (a.selectedValueAt(b.points[i].x, &v)) b.points[i].y += v - 0.5f;
            lowest = std::min(lowest, b.points[i].y);
            highest = std::max(highest, b.points[i].y);
        }
        if (lowest >= 0.0f && highest <= 1.0f) return;
        for (std::int32_t i = rangeFirstOf(b); i <= rangeLastOf(b); ++i)
        {
            float& y = b.points[i].y;
            // A range that fits into 0 to 1 is only shifted: 0.4 to 1.2 moves down by 0.2. A
            // larger one is centred and shrunk: with -0.5 to 1.5 a y of 1.5 becomes (1.5 - 0.5) /
            // 2 + 0.5 = 1.
            if (highest - lowest <= 1.0f)
                y += lowest < 0.0f ? -lowest : -(highest - 1.0f);
            else
                y = (y - (highest + lowest) / 2.0f) / (highest - lowest) + 0.5f;
        }
        return;
    }
    // Works on a copy, because fitting and re-marking would otherwise alter the curve being
    // edited.
    auto w = std::make_unique<Array>(a);
    if (w->points[0].x != b.points[0].x || w->maxX() != b.maxX())
    {
        // Only the x position and width are replaced; y and height keep the copy's own bounds, so
        // the fit leaves the values alone and matches the x range used for the lookups.
        Array::Rect r = w->pointBounds();
        r.x = b.points[0].x;
        r.width = b.maxX();
        w->fitPointsInto(r);
    }
    // segmentValue looks only at marked segments, so the marks must match the copy's selection
    // before the loop at the end.
    w->markSelectedSegments();
    if (code == PrintTo)
    {
        const bool none = selectedCount(*w) == 0;
        std::int32_t i = rangeFirstOf(*w);
        const std::int32_t end = rangeLastOf(*w);
        // Splits the selection into runs of neighbouring points and inserts each run separately,
        // so gaps in the selection leave b unchanged there. With points 2, 3, 4 and 7 selected, 2
        // to 4 form one run and the lone 7 is dropped, as a run needs at least two points to span
        // a stretch.
        while (i <= end)
        {
            if (!none && !isSelected(*w, i))
            {
                ++i;
                continue;
            }
            auto run = std::make_unique<Array>();
            run->pointCount = 0;
            while (i <= end && (none || isSelected(*w, i)))
                run->points[run->pointCount++] = w->points[i++];
            if (run->pointCount > 1) b.insertCurvePoints(*run, true);
        }
        return;
    }
    for (std::int32_t i = rangeFirstOf(b); i <= rangeLastOf(b); ++i)
    {
        float v = 0.0f;
        // Points of b outside the selected segments keep their value.
        if (!segmentValue(*w, b.points[i].x, v)) continue;
        float& y = b.points[i].y;
        if (code == MaxTo && y > v) y = v;
        if (code == MinTo && y < v) y = v;
        // Scales towards 0 so that v becomes the new top: y 0.8 with v 0.5 gives 0.4. The next
        // case mirrors this from 1, making v the new bottom: the same values give 1 - 0.5 * 0.2 =
        // 0.9.
        if (code == ScaleBelow) y = v * y;
        if (code == ScaleAbove) y = 1.0f - (1.0f - v) * (1.0f - y);
    }
}

void UNO_Curve_EditController::setLayout(const AM_Rect& rect, UnoSpline::Array* curve, UnoSpline::Array*,
                                         float zoomStart, float zoomEnd)
{
    // Both views get identical geometry, which is what lets draw and hitTest exchange one for the
    // other.
    for (UNO_CurveView* v : {&curveView, &guideView})
    {
        v->left = rect.x;
        v->top = rect.y;
        v->width = rect.width;
        v->height = rect.height;
        v->viewStart = zoomStart;
        v->viewEnd = zoomEnd;
        v->regionOffset = metrics.regionOffset;
        v->regionSize = metrics.regionSize;
        v->regionHandleSpread = metrics.regionHandleSpread;
        v->regionHandleWidth = metrics.regionHandleWidth;
    }
    curveView.curve = curve;
    // The guide pointer is fetched again on each layout, so a replaced entry in `guides` is picked
    // up.
    if (guideShown && guide >= 0 && guide < static_cast<std::int32_t>(guides.size()))
        guideView.curve = guides[static_cast<std::size_t>(guide)];
}

// Hands out the tools of the current mode and the view that the press edits. An unknown tool code
// yields an empty set. The position is not used here.
UNO_CurveView* UNO_Curve_EditController::hitTest(vec2, UNO_HitTools& tools)
{
    const auto it = modeMap.find(toolCode);
    tools = it != modeMap.end() ? it->second : UNO_HitTools{};
    // These two depend on state that can change between presses, so they are filled in per call
    // and not stored in the mode table.
    tools.handleTool = handlesShown ? &handleTool : nullptr;
    const Array* edited = curveView.curve;
    tools.regionTool = sharedTools && edited && edited->isEnvelope() ? &sharedTools->regionTool : nullptr;
    return guideShown && editingGuide && guideView.curve ? &guideView : &curveView;
}

// A negative index hides the guide but keeps `guide`, so the last choice is remembered. An index
// past the end of `guides` changes nothing except that the line colour is worked out again.
void UNO_Curve_EditController::showGuide(std::int32_t index, bool editing)
{
    if (index < 0)
    {
        guideShown = editingGuide = false;
    }
    else if (index < static_cast<std::int32_t>(guides.size()))
    {
        guideView.curve = guides[static_cast<std::size_t>(index)];
        guide = index;
        editingGuide = editing;
        guideShown = true;
    }
    mainStyle.lineColour = editingGuide && guide < 3 ? guideColours[guide] : curveColour;
}

// Adds entries to those of the base class, in display order; `labels` holds texts only for entries
// whose wording depends on the state. Returns true even without a curve, leaving just the base
// entries.
bool UNO_Curve_EditController::contextMenu(vec2 position, UNO_MenuCodes& codes, UNO_MenuLabels& labels)
{
    UNO_Curve_BaseController::contextMenu(position, codes, labels);
    Array* active = targetCurve();
    if (!active) return true;
    resortCurve(*active);
    using namespace ToolCode;
    if (context.pointHit && active->isEnvelope())
        codes.insert(codes.end(), {SetLoopStart, SetLoopEnd, Spacer});
    if (guideShown)
    {
        struct Label
        {
            std::int32_t code;
            const char *guideEdited, *curveEdited;
        };
        // Each command has two wordings because it changes the curve that is not being edited:
        // while a guide is edited the main curve is altered, and the other way round.
        static const Label rows[] = {
            {MaxTo, "Move Points Down To Guide", "Move Points Down To Curve"},
            {MinTo, "Move Points Up To Guide", "Move Points Up To Curve"},
            {ScaleBelow, "Scale Curve Below Guide", "Scale Guide Below Curve"},
            {ScaleAbove, "Scale Curve Above Guide", "Scale Guide Above Curve"},
            {CutAbove, "Cut Away Curve Above Guide", "Cut Away Guide Above Curve"},
            {CutBelow, "Cut Away Curve Below Guide", "Cut Away Guide Below Curve"},
            {PrintTo, "Replace Curve With Guide", "Replace Guide With Curve"},
            {AddFitting, "Skew Curve With Guide", "Skew Guide With Curve"},
        };
        for (const Label& r : rows)
        {
            codes.push_back(r.code);
            labels[r.code] = editingGuide ? r.guideEdited : r.curveEdited;
        }
        codes.push_back(Spacer);
    }
    const std::int32_t selected = selectedCount(*active);
    codes.push_back(Copy);
    if (selected == 0)
    {
        labels[Copy] = "Copy Curve";
        codes.push_back(CopySVG);
        labels[CopySVG] = "Copy Curve As SVG";
    }
    else if (selected == 1)
        labels[Copy] = "Copy Value";
    else
    {
        labels[Copy] = "Copy Selection";
        codes.push_back(CopySVG);
        labels[CopySVG] = "Copy Selection As SVG";
    }
    const std::int32_t kind = clipboardPasteKind(pasteItems());
    // Curve-like content can replace the whole curve or fill a selection of two or more points,
    // but not a single point; a copied value needs at least one selected point to go to.
    if ((kind == 1 || kind == 3 || kind == 4) && selected != 1)
    {
        codes.push_back(Paste);
        labels[Paste] = selected == 0 ? "Paste Curve" : "Paste Into Selection";
    }
    else if (kind == 2 && selected >= 1)
    {
        codes.push_back(Paste);
        labels[Paste] = "Paste Value";
    }
    codes.insert(codes.end(), {Spacer, FlipX, FlipY, Beautify, Simplify, SinOMatic, LineUp, DistributeX,
                               CleanUp, Spacer, SelectAll});
    if (selected > 0)
    {
        codes.insert(codes.end(), {SelectSimilar, InvertSelection, Spacer, Delete});
        if (active->isEnvelope()) codes.insert(codes.end(), {Spacer, SetLoopToSelection});
    }
    if (!active->isEnvelope()) codes.insert(codes.end(), {Spacer, ExportWav});
    return true;
}

// Shows a value only when exactly one point is selected; otherwise the text stays as it was.
void UNO_Curve_EditController::refreshValueText()
{
    const Array* c = targetCurve();
    if (!c || selectedCount(*c) != 1) return;
    for (std::int32_t i = 0; i < c->size(); ++i)
        if (isSelected(*c, i)) setPointValueText({c->points[i].x, c->points[i].y});
}

bool UNO_Curve_EditController::keyDown(std::int32_t key, std::uint32_t modifiers)
{
    Array* active = targetCurve();
    // Commands come before the built-in keys, so a command with the same key and modifiers wins.
    // The modifiers must match exactly, and a keyCode of 0 means no key. A matching key counts as
    // handled even when there is no curve.
    for (auto& [code, tool] : functionTools)
        if (tool->keyCode != 0 && tool->keyCode == key &&
            static_cast<std::uint32_t>(tool->keyModifiers) == modifiers)
        {
            if (!active) return true;
            // The action relies on ordered points and may itself move them in x, hence a pass
            // before and after. The tool's curve must be set before runAction, and cleanUp comes
            // last so it sees the final order.
            resortCurve(*active);
            tool->curve = active;
            tool->runAction();
            resortCurve(*active);
            active->cleanUp();
            return true;
        }
    if (key == AM_KeyCode::Escape)
    {
        if (active)
        {
            uno_tools::deselectAll(*active);
            active->cleanUp();
        }
        return true;
    }
    if (key == '+' || key == '-')
    {
        float step = key == '+' ? 0.1f : -0.1f;
        // The step is divided by the number of grid intervals: five y lines give 0.1 / 4 = 0.025,
        // and Shift reduces that to 0.0025.
        if (grid && grid->numYLines() > 1) step /= static_cast<float>(grid->numYLines() - 1);
        if (modifiers & AM_Modifier::Shift) step *= 0.1f;
        if (active) active->moveSelection(0.0f, step, UnoSpline::MoveMode::Bounded);
        refreshValueText();
        return true;
    }
    if (key == 'G' || key == 'g')
    {
        // The capital letter or Shift swaps between editing the guide and the main curve. The
        // plain key shows the first guide for editing, then steps through the three guides, and
        // hides the guide if the main curve is being edited.
        if ((modifiers & AM_Modifier::Shift) || key == 'G')
        {
            if (guideShown) showGuide(guide, !editingGuide);
            return true;
        }
        if (guideShown)
        {
            if (editingGuide)
            {
                const std::int32_t next = (guide + 1) % 3;
                AM_STD::logPrintf("Setting Guide %d %d", next, 1);
                showGuide(next, true);
            }
            else
                showGuide(-1, false);
            return true;
        }
        if (!guides.empty()) showGuide(0, true);
        return true;
    }
    return false;
}

// Runs the base class first and returns its result; the switch then applies the side effects of
// the toggles. `activate` is on or off for most codes but a choice number for CurvatureSelect.
bool UNO_Curve_EditController::selectTool(std::int32_t code, std::int32_t activate)
{
    const bool result = UNO_Curve_BaseController::selectTool(code, activate);
    if (code > 127) return result;
    const bool on = activate > 0;
    using namespace ToolCode;
    Array* edited = const_cast<Array*>(curveView.curve);
    switch (code)
    {
    case GridSnapXY:
        snapX = snapY = on;
        break;
    case GridSnapX:
        // Snapping to one axis clears the other, so the three snap modes exclude each other.
        snapY = false;
        snapX = on;
        break;
    case GridSnapY:
        snapX = false;
        snapY = on;
        break;
    case EditGuide:
        if (guideShown) showGuide(guide, !editingGuide);
        break;
    case Guide1:
    case Guide2:
    case Guide3:
        // The guide index is the distance from Guide1, so the three guide codes must stay
        // consecutive.
        if (on && code - Guide1 < static_cast<std::int32_t>(guides.size()))
            showGuide(code - Guide1, true);
        else if (!on)
            showGuide(-1, false);
        break;
    case Handles:
        handlesShown = on;
        mainStyle.showHandles = on;
        break;
    case CurvatureSelect:
    {
        // Replaces the segment tool of the arrow mode only, with 0 to 4 selecting from this list;
        // other values leave it unchanged. The order of the list is therefore part of the meaning
        // of `activate`.
        Abstract_UNO_Edit* tools[] = {&segmentL, &segmentS, &segmentLpointy, &segmentLsharp, &segmentSsharp};
        if (activate >= 0 && activate < 5) modeMap[ArrowTool].segmentTool = tools[activate];
        break;
    }
    case CloseShapeLeft:
    case CloseShapeRight:
        if (edited)
        {
            const bool left = code == CloseShapeLeft;
            // Both bits are cleared before one is set, so a shape is closed on one side at most;
            // switching either side off leaves both clear.
            edited->curveFlags &= ~(UnoSpline::CurveFlag::ClosedAtStart | UnoSpline::CurveFlag::ClosedAtEnd);
            if (on)
                edited->curveFlags |=
                    left ? UnoSpline::CurveFlag::ClosedAtStart : UnoSpline::CurveFlag::ClosedAtEnd;
        }
        break;
    default:
        break;
    }
    return result;
}

// The base class runs first, and the cases below override its result; GX and GY keep the mark
// already on the item. Null items are skipped.
void UNO_Curve_EditController::updatePaletteItems(std::vector<PaletteItem*>& items)
{
    UNO_Curve_BaseController::updatePaletteItems(items);
    const Array* edited = curveView.curve;
    const Array* target = targetCurve();
    const bool envelope = edited && edited->isEnvelope();
    using namespace ToolCode;
    for (PaletteItem* item : items)
    {
        if (!item) continue;
        auto set = [item](bool shown, bool enabled, bool marked)
        {
            item->shown = shown;
            item->enabled = enabled;
            item->marked = marked;
        };
        switch (item->id)
        {
        case GridSnapXY:
            set(true, true, snapX && snapY);
            break;
        case GridSnapX:
            set(true, true, snapX && !snapY);
            break;
        case GridSnapY:
            set(true, true, snapY && !snapX);
            break;
        case GX:
        case GY:
            set(true, true, item->marked);
            break;
        // Stays enabled after a guide is hidden, because hiding keeps the chosen index.
        case EditGuide:
            set(true, guide >= 0, editingGuide);
            break;
        case Guide1:
        case Guide2:
        case Guide3:
            set(true, true, guideShown && guide == item->id - Guide1);
            break;
        case Handles:
            set(true, true, handlesShown);
            break;
        case ExpandSelectionL:
        case ExpandSelectionR:
        case MoveSelectionL:
        // Expanding or moving is disabled once all points are selected, as there is nowhere left
        // to go; this also covers an empty curve.
        case MoveSelectionR:
            set(true, target && selectedCount(*target) < target->size(), false);
            break;
        case CurvatureSelect:
            set(true, true, toolCode == ArrowTool);
            break;
        case CloseShapeLeft:
            set(!envelope, !envelope, edited && (edited->curveFlags & UnoSpline::CurveFlag::ClosedAtStart));
            break;
        case CloseShapeRight:
            set(!envelope, !envelope, edited && (edited->curveFlags & UnoSpline::CurveFlag::ClosedAtEnd));
            break;
        case Add1:
        case Add4:
        case Double:
            set(envelope, envelope, false);
            break;
        case Half:
            set(envelope, envelope && edited->maxX() >= 2.0f, false);
            break;
        default:
            break;
        }
    }
}

// Paints from back to front: background, loop region, the curve not being edited, grid, edited
// curve, points, morph vectors and the selection rectangle. Changing the order would let later
// layers cover the edited curve.
void UNO_Curve_EditController::draw(AM_Context& ctx)
{
    UNO_CurveView& view = guideShown && editingGuide && guideView.curve ? guideView : curveView;
    if (!view.curve) return;
    if (mainStyle.backgroundColour)
    {
        ctx.setColour(mainStyle.backgroundColour);
        ctx.fillRect({view.left, view.top, view.width, view.height});
    }
    if (view.curve->isEnvelope()) mainStyle.drawLoopRegion(ctx, view);
    if (guideShown)
    {
        const Array* other = editingGuide ? curveView.curve : guideView.curve;
        if (other)
        {
            // The copy keeps the geometry and swaps only the curve; passing -1 twice means no
            // segment is highlighted in the reference.
            UNO_CurveView ref = view;
            ref.curve = other;
            referenceStyle.drawCurve(ctx, ref, -1, -1);
        }
    }
    if (grid)
    {
        const float e = view.curve->maxX();
        // Converts 8 pixels into curve units for the grid: at a width of 400, a curve length of 4
        // and full view, that is 8 / 400 * 4 = 0.08. A view without width gives 0 and avoids the
        // division. The grid must be prepared with this before it is drawn.
        const float span = view.width > 0.0f ? 8.0f / view.width * e * (view.viewEnd - view.viewStart) : 0.0f;
        grid->prepare(span, e);
        mainStyle.drawGrid(ctx, view, *grid);
    }
    std::int32_t a = -1, b = -1;
    // During a segment drag the highlight stays on the pressed segment, even if the pointer is now
    // over another one; otherwise it follows the hover.
    if (segmentDragActive && press.segmentHit)
    {
        a = press.segmentFirstId;
        b = press.segmentSecondId;
    }
    else if (hoverKind == 5)
    {
        a = hoverSegment[0];
        b = hoverSegment[1];
    }
    mainStyle.drawCurve(ctx, view, a, b);
    // The hover index belongs to one particular curve, so it is ignored when the other curve is
    // drawn; otherwise an unrelated point with the same index would light up.
    const bool hovered = hoverCurve == view.curve;
    mainStyle.drawPoints(ctx, view, hovered ? hoverIndex : -1, hovered ? hoverKind : 0);
    mainStyle.drawMorphVectors(ctx, view, hovered ? hoverIndex : -1, hovered ? hoverKind : 0);
    fillSelectionRect(ctx, view);
}
