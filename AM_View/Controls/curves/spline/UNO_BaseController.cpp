/*
 * Turns pointer, menu and clipboard events on spline curve views into edits of the curve under the
 * pointer. A press hit-tests the view, picks one tool by a fixed priority and arms it; later drag
 * and release events go to that armed tool through activeTool and currentView, so they do nothing
 * unless a press has set both. A context menu press instead stores its position and hit result,
 * which selectTool later hands to a one-shot function tool. Pasting tries the clipboard formats in
 * a fixed order, and copying writes text that the paste code can recognise. Pointer positions are
 * converted from pixels to curve units before tools see them, and curve y runs upwards while pixel
 * y runs downwards.
 */
#include "UNO_EditControllers.h"
#include "UNO_ToolSupport.h"

using uno_tools::isSelected;

#include "AM_View/viewman/AM_ClipboardSessions.h"
#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "AM_View/graphics/AM_SvgCurve.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "DovuvUzuzuzuFrame/UnoSplineScript.h"
#include "ObjectLibrary/AM_STD_Log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
namespace Flag = UnoSpline::Flag;

// The clipboard's format keys of curve content.
constexpr std::int32_t kModuleScriptKey = 20;
constexpr std::int32_t kSvgKey = 21;
constexpr std::int32_t kWaveKey = 23;
constexpr std::int32_t kPlainTextKey = 24;
// How far a press may lie outside the view and still be hit-tested.
constexpr float kPressMargin = 20.0f;
// How near (in pixels) a snapped axis must stay to the pointer to be used.
constexpr float kSnapReach = 5.0f;

bool contains(const std::string& text, const char* what)
{
    return text.find(what) != std::string::npos;
}
// Both markers must occur, in either order, so an SVG fragment without its XML declaration is not
// recognised.
bool isSvg(const std::string& text)
{
    return contains(text, "xml version") && contains(text, "svg version");
}

// The first text under the key among the items.
std::optional<std::string> textOf(const AM_Clipboard::Items& items, std::int32_t key)
{
    // Path entries are skipped because the caller needs text. An entry whose getText yields
    // nothing does not end the search; the next matching entry is tried.
    for (const AM_Clipboard::Item& item : items.items())
        for (const AM_Clipboard::Entry& entry : item.entries())
            if (entry.formatKey == key && entry.kind != AM_Clipboard::kPathEntry)
                if (auto text = item.getText(key, false)) return text;
    return std::nullopt;
}
std::optional<AM_Clipboard::WidePath> waveOf(const AM_Clipboard::Items& items)
{
    for (const AM_Clipboard::Item& item : items.items())
        for (const AM_Clipboard::Entry& entry : item.entries())
            if (entry.formatKey == kWaveKey)
            {
                // A real path is preferred. Otherwise the text under the wave key is widened char
                // by char into a path, with no decoding of multi-byte characters.
                if (auto path = item.getPath(kWaveKey)) return path;
                if (auto text = item.getText(kWaveKey, false))
                    return AM_Clipboard::WidePath(text->begin(), text->end());
            }
    return std::nullopt;
}

// A plain text shorter than 20 characters that reads as one number.
bool numberOf(const AM_Clipboard::Items& items, float& value)
{
    // The length limit keeps long texts that merely begin with a digit, such as scripts, from
    // counting as numbers. sscanf reads a leading number and ignores what follows it, so "12.5 x"
    // gives 12.5. On a false return value may be left unset, which is why callers initialise it.
    const auto text = textOf(items, kPlainTextKey);
    if (!text || text->size() >= 20) return false;
    return std::sscanf(text->c_str(), "%f", &value) == 1;
}

bool anySelected(const UnoSpline::Array& c)
{
    for (std::int32_t i = 0; i < c.size(); ++i)
        if (isSelected(c, i)) return true;
    return false;
}

} // namespace

// Maps a pixel to curve units through the visible window, without clamping. With left 100, width
// 400, viewStart 0.25, viewEnd 0.75 and maxX 2, pixel x 200 lies a quarter across the view, giving
// (0.25 + 0.25 * 0.5) * 2 = 0.75. The top edge is y 1 and the bottom edge y 0; points outside the
// view fall outside these ranges, so callers clamp where they need to.
UNO_ToolPoint UNO_Curve_BaseController::toCurve(const UNO_CurveView& view, vec2 p)
{
    const float e = view.curve ? view.curve->maxX() : 1.0f;
    // A view with no extent yet would divide by zero, so 1 stands in for a zero width or height.
    const float w = view.width != 0.0f ? view.width : 1.0f;
    const float h = view.height != 0.0f ? view.height : 1.0f;
    return {(view.viewStart + (p.x - view.left) / w * (view.viewEnd - view.viewStart)) * e,
            1.0f - (p.y - view.top) / h};
}

// Snaps each axis on its own: x may jump to the grid while y stays with the pointer. Needs
// currentView, as the distance is compared in pixels; this keeps the pull equally strong at every
// zoom level.
UNO_ToolPoint UNO_Curve_BaseController::snapToGrid(UNO_ToolPoint p) const
{
    if (!(snapX || snapY) || !grid || !currentView) return p;
    const UNO_GridPoint s = grid->snap({p.x, p.y}, snapX, snapY);
    const float e = currentView->curve ? currentView->curve->maxX() : 1.0f;
    UNO_ToolPoint out = p;
    if (std::fabs(currentView->screenX(s.x, e) - currentView->screenX(p.x, e)) <= kSnapReach) out.x = s.x;
    if (std::fabs(currentView->screenY(s.y) - currentView->screenY(p.y)) <= kSnapReach) out.y = s.y;
    return out;
}

// Fills the info text for a position, clamped first so that a pointer outside the curve's range
// shows the nearest legal value. The x limit is one-sided: only negative x is raised to 0.
void UNO_Curve_BaseController::setPointValueText(UNO_ToolPoint p)
{
    const float y = std::clamp(p.y, 0.0f, 1.0f);
    const float x = std::max(p.x, 0.0f);
    char text[64];
    std::int32_t whole = 0;
    UNO_GridPoint shown{x, y};
    // The grid may split x into a whole part and a rest. Without a grid whole stays 0 and the
    // plain form is used. A whole of 2 with a rest of 0.25 and y 0.5 prints as
    // "2.0.250000|0.500000".
    if (grid) shown = grid->toGridUnits({x, y}, &whole);
    if (whole != 0)
        std::snprintf(text, sizeof text, "%d.%f|%f", whole, shown.x, shown.y);
    else
        std::snprintf(text, sizeof text, "%f|%f", shown.x, shown.y);
    infoValue = text;
    // A non-empty title is what makes getInfoText report the text; the event handlers clear it to
    // withdraw it.
    infoTitle = "Point";
}

// Looks in the skin's set first and then asks the view manager for the named colour. A null entry
// in the set counts as missing. The result can be null when there is no view manager or no colour
// name.
const AM_Colour* UNO_Curve_BaseController::colourOf(const UNO_ColourSet& colours, const char* slot,
                                                    const char* named) const
{
    const auto it = colours.find(slot);
    if (it != colours.end() && it->second) return it->second;
    return viewMan && named ? viewMan->findColour(named) : nullptr;
}

void UNO_Curve_BaseController::styleFromSkin(UNO_CurveStyle& s, const UNO_ColourSet& colours) const
{
    s.selectedLineColour = colourOf(colours, "LineSelect", "orange");
    s.highlightLineColour = colourOf(colours, "LineHilite", "white");
    s.backgroundColour = colourOf(colours, "Background", "grey60");
    s.dotColour = colourOf(colours, "Dot", "green");
    s.selectedDotColour = colourOf(colours, "DotSelect", "orange");
    s.handleColour = colourOf(colours, "Knots", "trans white");
    s.gridColour = colourOf(colours, "Grid", "grey");
    // The fallbacks build on each other: major lines fall back to gridColour, and bands fall back
    // to the major colour already resolved. The assignments must therefore keep this order. The
    // label colour takes the thick colour as it is, null included.
    const AM_Colour* thick = colourOf(colours, "GridThick", "grey20");
    s.gridMajorColour = thick ? thick : s.gridColour;
    const AM_Colour* band = colourOf(colours, "GridBand", "black");
    s.gridBandColour = band ? band : s.gridMajorColour;
    s.gridLabelColour = thick;
    s.regionColour = colourOf(colours, "RegionBack", "grey");
    s.selectedRegionColour = colourOf(colours, "RegionSelect", "grey20");
    s.loopLineColour = colourOf(colours, "RegionLine", "black");
    s.loopStartGraphic = metrics.loopStartGraphic;
    s.loopEndGraphic = metrics.loopEndGraphic;
    s.lineWidth = metrics.lineWidth;
    s.dotRadius = metrics.dotRadius;
    s.labelSize = metrics.labelSize;
    s.labelX = metrics.labelX;
    s.labelY = metrics.labelY;
    s.labelAlignment = metrics.labelAlignment;
    s.lineOverflow = metrics.lineOverflow;
    s.bandTop = metrics.bandTop;
    s.bandBottom = metrics.bandBottom;
    s.regionSize = metrics.regionSize;
    s.regionOffset = metrics.regionOffset;
    s.regionHandleWidth = metrics.regionHandleWidth;
    s.regionHandleSpread = metrics.regionHandleSpread;
}

// Returns the items by value, so they stay usable after the session pointer is released here. No
// view manager or no session gives an empty set, which the paste code treats as nothing to paste.
AM_Clipboard::Items UNO_Curve_BaseController::pasteItems() const
{
    if (!viewMan) return {};
    const std::shared_ptr<AM::Paste::Session> session = viewMan->getPasteSession();
    if (!session) return {};
    return session->clipboard().items;
}

void UNO_Curve_BaseController::deselectAll(UnoSpline::Array& curve)
{
    uno_tools::deselectAll(curve);
}

// Segment marks are derived from the points, so they are rebuilt after the sort. Point indices
// taken before this call may name other points afterwards if the order changed.
void UNO_Curve_BaseController::resortCurve(UnoSpline::Array& curve)
{
    curve.sortAndRenumber();
    curve.markSelectedSegments();
}

// Prepares a tool for a gesture and has to run before the tool's mouseDown, which works on the
// curve set here. The tool and the curve are borrowed, not owned.
void UNO_Curve_BaseController::armTool(Abstract_UNO_Edit* tool, UnoSpline::Array* curve, bool shift,
                                       bool control)
{
    activeTool = tool;
    tool->curve = curve;
    // Keeps the curve as it was at the press, for mouseDrag to restore. Tools that do not ask for
    // this skip the copy, and the snapshot then holds an older state.
    if (tool->restoresCurveOnDrag() && curve) *snapshot = *curve;
    tool->setModifiers(shift, control);
}

UNO_ToolPoint UNO_Curve_BaseController::pressPointFor(const Abstract_UNO_Edit& tool, UNO_ToolPoint raw,
                                                      UNO_ToolPoint snapped) const
{
    return tool.snapsOnPress() ? snapped : raw;
}

// Applies the axis lock set by selectTool by pinning the locked coordinate to where the press
// began and zeroing its delta. Both the absolute point and the delta must be held, as mouseDrag
// passes both to the tool. If the press was at x 0.3 and x is locked, every dragged point has x
// 0.3.
void UNO_Curve_BaseController::constrain(UNO_ToolPoint& p, float& dx, float& dy) const
{
    if (!activeTool || !activeTool->followsAxisLock()) return;
    if (!moveXAllowed)
    {
        p.x = pressCurvePosition.x;
        dx = 0.0f;
    }
    else if (!moveYAllowed)
    {
        p.y = pressCurvePosition.y;
        dy = 0.0f;
    }
}

// Selects which ends of the region the shared tool moves; the body moves both. Dereferences
// sharedTools, so callers check it first. An unknown part leaves the earlier flags in place and
// returns false.
bool UNO_Curve_BaseController::setRegionMode(std::int32_t part)
{
    UNO_Region_Tool& region = sharedTools->regionTool;
    switch (part)
    {
    case UNO_CurveView::kRegionStart:
        region.moveStart = true;
        region.moveEnd = false;
        return true;
    case UNO_CurveView::kRegionEnd:
        region.moveStart = false;
        region.moveEnd = true;
        return true;
    case UNO_CurveView::kRegionBody:
        region.moveStart = region.moveEnd = true;
        return true;
    default:
        AM_STD::logPrintf("unknown tool for region thing");
        return false;
    }
}

// Picks the tool for a press, trying handle, morph vector, region, point, segment and background
// in that order, so small targets win over what lies beneath them. Returns true if a tool took the
// press. On each false return activeTool is null, which turns the following drag and release into
// no-ops.
bool UNO_Curve_BaseController::mouseDown(vec2 position, bool shift, bool secondary, bool control)
{
    hoverKind = 0;
    infoTitle.clear();
    infoValue.clear();
    pressPosition = position;
    segmentDragActive = false;
    UNO_HitTools tools;
    UNO_CurveView* view = hitTest(position, tools);
    currentView = view;
    if (!view || !view->curve)
    {
        activeTool = nullptr;
        return false;
    }
    press = view->hitTest({position.x, position.y});
    // The view exposes its curve as const for drawing and hit-testing; the controller edits that
    // same object in place, so changes show in the view without copying back.
    UnoSpline::Array& curve = *const_cast<UnoSpline::Array*>(view->curve);
    resortCurve(curve);
    // Rejects presses well outside the view even if hitTest assigned them to it. A view at left
    // 100 with width 300 accepts x from 80 to 420.
    if (position.x < view->left - kPressMargin || position.x > view->left + view->width + kPressMargin ||
        position.y < view->top - kPressMargin || position.y > view->top + view->height + kPressMargin)
    {
        activeTool = nullptr;
        return false;
    }
    const UNO_ToolPoint raw = toCurve(*view, position);
    const UNO_ToolPoint snapped = snapToGrid(raw);
    // The unsnapped position is kept as the anchor for the axis lock in constrain.
    pressCurvePosition = raw;

    // Handles receive the raw point and bypass pressPointFor, so a handle press is not pulled to
    // the grid whatever the tool reports.
    if (press.handleHit && tools.handleTool)
    {
        armTool(tools.handleTool, &curve, shift, control);
        tools.handleTool->setHandle(press.handlePointIndex, press.handleKind);
        tools.handleTool->mouseDown(raw);
        return true;
    }
    if (tools.morphVectorTool && !secondary)
    {
        // With a morph vector tool on offer, a press on the point itself also grabs the vector.
        // With neither hit, the range check on the index decides whether the press moves on to the
        // other parts.
        const std::int32_t index = press.morphVectorHit ? press.morphVectorPointIndex : press.pointIndex;
        if (index >= 0 && index < curve.size())
        {
            // A point lacking either handle cannot have its vector dragged, so the press ends here
            // instead of falling through to the point tool.
            if (curve.points[index].flags & (Flag::NoInHandle | Flag::NoOutHandle))
            {
                activeTool = nullptr;
                return false;
            }
            armTool(tools.morphVectorTool, &curve, shift, control);
            // Kind 4 denotes the morph vector; mouseMoved and selectTool use the same number.
            tools.morphVectorTool->setHandle(index, 4);
            tools.morphVectorTool->mouseDown(raw);
            return true;
        }
    }
    if (press.regionHit)
    {
        AM_STD::logPrintf("MouseParameters.hitRegion!!!");
        // Without shared tools the region is logged and then ignored, and the press goes on to the
        // point, segment and background tests.
        if (!sharedTools)
            AM_STD::logPrintf("sharedTools == nullptr");
        else
        {
            setRegionMode(press.regionPart);
            Abstract_UNO_Edit* region = &sharedTools->regionTool;
            armTool(region, &curve, shift, control);
            region->mouseDown(pressPointFor(*region, raw, snapped));
            return true;
        }
    }
    if (tools.pointTool && press.pointHit && press.pointIndex >= 0 && press.pointIndex < curve.size())
    {
        const std::int32_t i = press.pointIndex;
        // Shift on a selected point takes it out of the selection and starts no drag. Shift on an
        // unselected point adds it to the selection, and a plain press makes it the only selected
        // point, even if it was one of several.
        if (isSelected(curve, i) && shift)
        {
            curve.setPointSelected(i, false);
            activeTool = nullptr;
            return false;
        }
        if (!shift) deselectAll(curve);
        curve.setPointSelected(i, true);
        armTool(tools.pointTool, &curve, shift, control);
        tools.pointTool->setPointIndex(i);
        tools.pointTool->mouseDown(pressPointFor(*tools.pointTool, raw, snapped));
        // Read from the curve after the tool's mouseDown, so the text shows the point's stored
        // position, not the pointer's.
        setPointValueText({curve.points[i].x, curve.points[i].y});
        return true;
    }
    if (tools.segmentTool && press.segmentHit)
    {
        armTool(tools.segmentTool, &curve, shift, control);
        // The tool gets the segment by the ids of its two ends and the position along it, before
        // mouseDown uses them. The selection is not changed here.
        tools.segmentTool->setSegment(press.segmentFirstId, press.segmentSecondId, press.segmentT);
        tools.segmentTool->mouseDown(pressPointFor(*tools.segmentTool, raw, snapped));
        segmentDragActive = true;
        return true;
    }
    if (tools.backgroundTool)
    {
        // A plain press on empty background clears the selection; with shift it is kept so that
        // the tool can extend it.
        if (!shift) deselectAll(curve);
        armTool(tools.backgroundTool, &curve, shift, control);
        tools.backgroundTool->mouseDown(pressPointFor(*tools.backgroundTool, raw, snapped));
        return true;
    }
    activeTool = nullptr;
    return false;
}

// Feeds one drag step to the armed tool. The tool gets both the absolute point and the delta, and
// cleanUp runs after both so that the curve is tidied after every step.
void UNO_Curve_BaseController::mouseDrag(vec2 position, float dx, float dy)
{
    infoTitle.clear();
    infoValue.clear();
    if (!activeTool || !currentView || !activeTool->curve) return;
    UNO_ToolPoint p = toCurve(*currentView, position);
    constrain(p, dx, dy);
    // Going back to the press state before each step makes the result depend on the current
    // pointer position alone. Without it, a tool that transforms the whole curve would apply its
    // change on top of that of the previous step.
    if (activeTool->restoresCurveOnDrag()) *activeTool->curve = *snapshot;
    const UNO_ToolPoint snapped = snapToGrid(p);
    // A tool that snaps on press also snaps while dragging, even if it does not report
    // snapsOnDrag.
    const UNO_ToolPoint given = activeTool->snapsOnPress() || activeTool->snapsOnDrag() ? snapped : p;
    activeTool->mouseDrag(given);
    activeTool->dragDelta(dx, dy);
    activeTool->curve->cleanUp();
    setPointValueText(given);
}

// Ends the gesture. click is asked only if the pointer did not drag, and a true result replaces
// the tool's mouseUp. Otherwise the tool gets the release point with the axis lock applied but
// without grid snapping.
void UNO_Curve_BaseController::mouseUp(vec2 position, bool dragged, std::uint32_t)
{
    if (activeTool && activeTool->curve && currentView)
    {
        if (!dragged && activeTool->click())
            activeTool->curve->cleanUp();
        else
        {
            UNO_ToolPoint p = toCurve(*currentView, position);
            float dx = 0.0f, dy = 0.0f;
            constrain(p, dx, dy);
            activeTool->mouseUp(p);
            activeTool->curve->cleanUp();
        }
    }
    press = MouseParameters{};
    // Cleared separately after the reset, so that the idle state records no background hit.
    press.backgroundHit = false;
}

// Removes a point or inserts one on the background. Segments are tested before the background, so
// a point is inserted only where no segment was hit or no segment tool is on offer.
void UNO_Curve_BaseController::doubleClick(vec2 position)
{
    infoTitle.clear();
    infoValue.clear();
    UNO_HitTools tools;
    UNO_CurveView* view = hitTest(position, tools);
    currentView = view;
    if (!view || !view->curve) return;
    press = view->hitTest({position.x, position.y});
    UnoSpline::Array& curve = *const_cast<UnoSpline::Array*>(view->curve);
    const UNO_ToolPoint raw = toCurve(*view, position);
    const float x = std::clamp(raw.x, 0.0f, curve.maxX());
    const float y = std::clamp(raw.y, 0.0f, 1.0f);
    bool changed = false;
    if (press.handleHit && tools.handleTool)
        AM_STD::logPrintf("TODO: implement double click for handles");
    else if (press.morphVectorHit && tools.morphVectorTool)
        AM_STD::logPrintf("TODO: implement double click for MorphVector");
    else if (press.pointHit && tools.pointTool)
    {
        const std::int32_t i = press.pointIndex;
        // The first point is kept, and so is any point flagged as having no outgoing handle.
        if (i > 0 && i < curve.size() && !(curve.points[i].flags & Flag::NoOutHandle))
        {
            curve.removePoint(i);
            resortCurve(curve);
            changed = true;
        }
    }
    else if (press.segmentHit && tools.segmentTool)
    {
        AM_STD::logPrintf("TODO: implement double click for Segment");
        return;
    }
    else if (tools.backgroundTool && press.backgroundHit)
    {
        // splitAtX adds a point on the curve at x; its y is then moved to the pointer. The new
        // point is found by exact comparison with the same x that was passed in, so x must not be
        // recomputed in between. If no point compares equal, the y values stay as the split left
        // them.
        if (curve.splitAtX(x))
        {
            for (std::int32_t i = 0; i < curve.size(); ++i)
                if (curve.points[i].x == x)
                {
                    curve.points[i].y = y;
                    break;
                }
            resortCurve(curve);
            changed = true;
        }
    }
    if (changed)
    {
        curve.markSelectedSegments();
        curve.cleanUp();
    }
}

// Tracks what lies under the pointer, in the same order of priority as mouseDown. Returns true
// when the hovered item or curve changed, and on every move over a handle or region. hoverPoint is
// the pointer position unless a handle, vector or point is hit, when it becomes the hit location.
bool UNO_Curve_BaseController::mouseMoved(vec2 position, vec2& hoverPoint, std::uint32_t)
{
    infoTitle.clear();
    infoValue.clear();
    UNO_HitTools tools;
    UNO_CurveView* view = hitTest(position, tools);
    currentView = view;
    hoverPoint = position;
    const UnoSpline::Array* curve = view ? view->curve : nullptr;
    // Compared before hoverCurve is overwritten. It is the fallback result, so that moving to
    // another curve, or off all curves, is reported even if the hovered part looks the same.
    const bool curveChanged = curve != hoverCurve;
    hoverCurve = curve;
    if (!curve) return curveChanged;
    press = view->hitTest({position.x, position.y});
    if (press.handleHit && tools.handleTool)
    {
        hoverPoint = {press.hitX, press.hitY};
        hoverIndex = press.handlePointIndex;
        hoverKind = press.handleKind;
        return true;
    }
    if (press.morphVectorHit && tools.morphVectorTool)
    {
        hoverPoint = {press.hitX, press.hitY};
        if (hoverKind == 4 && hoverIndex == press.morphVectorPointIndex) return curveChanged;
        hoverIndex = press.morphVectorPointIndex;
        hoverKind = 4;
        return true;
    }
    if (press.regionHit)
    {
        if (sharedTools)
        {
            // Hovering already sets which ends the shared region tool moves; mouseDown sets this
            // again from its own hit.
            setRegionMode(press.regionPart);
            hoverKind = press.regionPart;
            hoverIndex = -1;
            return true;
        }
        AM_STD::logPrintf("sharedTools == nullptr");
    }
    if (press.pointHit && tools.pointTool)
    {
        hoverPoint = {press.hitX, press.hitY};
        if (hoverIndex != press.pointIndex || hoverKind != 1)
        {
            hoverIndex = press.pointIndex;
            // Forgetting the segment here makes a return to the same segment count as a change.
            hoverSegment[0] = hoverSegment[1] = -1;
            hoverKind = 1;
            const UnoSpline::Point& p = curve->points[press.pointIndex];
            setPointValueText({p.x, p.y});
            return true;
        }
        return curveChanged;
    }
    if (press.segmentHit && tools.segmentTool)
    {
        // A segment is identified by both end ids. The kind is compared too, as the ids alone may
        // be left over from before a handle or region was hovered.
        if (hoverSegment[0] != press.segmentFirstId || hoverSegment[1] != press.segmentSecondId ||
            hoverKind != 5)
        {
            hoverSegment[0] = press.segmentFirstId;
            hoverSegment[1] = press.segmentSecondId;
            hoverIndex = -1;
            hoverKind = 5;
            return true;
        }
        return curveChanged;
    }
    hoverIndex = -1;
    hoverSegment[0] = hoverSegment[1] = -1;
    hoverKind = 0;
    return curveChanged;
}

// Returns the hint for the topmost part under the pointer. Works on a local hit result, so the
// state of a running press is untouched. The returned reference is to a member that the next call
// clears, so callers must not keep it.
const std::vector<UNO_Hint>& UNO_Curve_BaseController::getHints(vec2 position)
{
    hints.clear();
    UNO_HitTools tools;
    UNO_CurveView* view = hitTest(position, tools);
    if (!view || !view->curve) return hints;
    const MouseParameters hit = view->hitTest({position.x, position.y});
    struct Part
    {
        bool hit;
        Abstract_UNO_Edit* tool;
        std::int32_t kind, code;
    };
    // The array order is the priority. The first part that is hit and has a tool ends the search,
    // even if that tool has no text, so the list holds at most one hint.
    const Part parts[] = {
        {hit.handleHit, tools.handleTool, UNO_HitKind::Handle, 10},
        {hit.morphVectorHit, tools.morphVectorTool, UNO_HitKind::MorphVector, 11},
        {hit.regionHit, tools.regionTool, UNO_HitKind::LoopRegion, 15},
        {hit.pointHit, tools.pointTool, UNO_HitKind::Point, 8},
        {hit.segmentHit, tools.segmentTool, UNO_HitKind::Segment, 9},
        {hit.backgroundHit, tools.backgroundTool, UNO_HitKind::Background, 14},
    };
    for (const Part& part : parts)
        if (part.hit && part.tool)
        {
            std::string cursor;
            const char* text = part.tool->getCursorAndHint(part.kind, cursor);
            // The handle tool states its hint as a point tool does: its whole gesture.
            if (!text && part.kind == UNO_HitKind::Handle)
                text = part.tool->getCursorAndHint(UNO_HitKind::Point, cursor);
            if (text) hints.push_back({text, part.code, cursor});
            break;
        }
    return hints;
}

// Leaves title and value untouched when there is nothing to show.
bool UNO_Curve_BaseController::getInfoText(std::string& title, std::string& value)
{
    if (infoTitle.empty()) return false;
    title = infoTitle;
    value = infoValue;
    return true;
}

UnoSpline::Array* UNO_Curve_BaseController::curveAt(vec2 position)
{
    UNO_HitTools tools;
    UNO_CurveView* view = hitTest(position, tools);
    return view ? const_cast<UnoSpline::Array*>(view->curve) : nullptr;
}

// Adds no entries itself, but remembers the position and what was hit. selectTool reads both when
// the chosen command runs, by which time the pointer has moved to the menu.
bool UNO_Curve_BaseController::contextMenu(vec2 position, UNO_MenuCodes&, UNO_MenuLabels&)
{
    pressPosition = position;
    UNO_HitTools tools;
    UNO_CurveView* view = hitTest(position, tools);
    currentView = view;
    context = view && view->curve ? view->hitTest({position.x, position.y}) : MouseParameters{};
    return false;
}

// Handles palette and menu codes up to 127; larger ones are left alone and reported as true. False
// means that a function tool had no curve to work on.
bool UNO_Curve_BaseController::selectTool(std::int32_t code, std::int32_t activate)
{
    if (code > 127) return true;
    if (modeMap.count(code))
    {
        if (activate) toolCode = code;
        // The axis flags follow the code even when activate is 0; only the current tool code
        // depends on it.
        if (code == ToolCode::MoveXY) moveXAllowed = moveYAllowed = true;
        if (code == ToolCode::MoveX)
        {
            moveXAllowed = true;
            moveYAllowed = false;
        }
        if (code == ToolCode::MoveY)
        {
            moveXAllowed = false;
            moveYAllowed = true;
        }
        return true;
    }
    const auto it = functionTools.find(code);
    if (it != functionTools.end() && activate)
    {
        UnoSpline::Array* target = targetCurve();
        if (!currentView || !currentView->curve || !target) return false;
        UNO_Function_Tool& tool = *it->second;
        tool.curve = target;
        tool.setPointIndex(context.pointIndex);
        // Describes the target of the context menu to the tool. A point hit is passed as a segment
        // with both ends on that point, and a morph vector takes precedence over a handle.
        if (context.pointHit)
            tool.setSegment(context.pointIndex, context.pointIndex, 0.0f);
        else
            tool.setSegment(context.segmentFirstId, context.segmentSecondId, context.segmentT);
        if (context.morphVectorHit)
            tool.setHandle(context.morphVectorPointIndex, 4);
        else if (context.handleHit)
            tool.setHandle(context.handlePointIndex, context.handleKind);
        // Overrides the index set above, so the tool can tell that no point was hit.
        if (!context.pointHit) tool.pointIndex = -1;
        tool.mouseDown(toCurve(*currentView, pressPosition));
        return true;
    }
    return true;
}

bool UNO_Curve_BaseController::canExecuteTool(std::int32_t code, std::int32_t activate)
{
    if (code > 127 || modeMap.count(code)) return true;
    const auto it = functionTools.find(code);
    if (it != functionTools.end() && activate)
    {
        UnoSpline::Array* target = targetCurve();
        if (!currentView || !currentView->curve || !target) return false;
        // The curve is set before the predicate runs, because the predicate judges that curve.
        it->second->curve = target;
        return it->second->testPredicate();
    }
    return true;
}

// Mode tools act as a radio group: the one equal to toolCode is marked. Function tools are hidden
// but stay enabled. Items with other ids keep their state.
void UNO_Curve_BaseController::updatePaletteItems(std::vector<PaletteItem*>& items)
{
    for (PaletteItem* item : items)
    {
        if (!item || item->id > 127) continue;
        if (modeMap.count(item->id))
        {
            item->shown = item->enabled = true;
            item->marked = item->id == toolCode;
        }
        else if (functionTools.count(item->id))
        {
            item->shown = false;
            item->enabled = true;
            item->marked = false;
        }
    }
}

// Takes ownership of the tool. Adding a second tool under the same code destroys the first, so a
// derived controller can replace a base command this way.
void UNO_Curve_BaseController::addFunctionTool(std::int32_t code, std::unique_ptr<UNO_Function_Tool> tool)
{
    functionTools[code] = std::move(tool);
}

// Registers the commands for flipping, copying and pasting. Several lambdas capture this and read
// viewMan when they run, so the tools must not outlive the controller, but the view manager may be
// set after this call.
void UNO_Curve_BaseController::createBaseFunctionTools()
{
    addFunctionTool(ToolCode::FlipY, std::make_unique<UNO_Function_Tool>(1, flipSelectionY));
    addFunctionTool(ToolCode::FlipX,
                    std::make_unique<UNO_Function_Tool>(2, [](UnoSpline::Array& c) { c.mirrorX(); }));
    addFunctionTool(ToolCode::Copy,
                    std::make_unique<UNO_Function_Tool>(
                        0, [this](UnoSpline::Array& c) { copyCurveToClipboard(viewMan, c); }, 'c', 8));
    addFunctionTool(ToolCode::CopySVG, std::make_unique<UNO_Function_Tool>(
                                           0,
                                           [this](UnoSpline::Array& c)
                                           {
                                               AM_STD::logPrintf("Copy SVG!");
                                               const std::string svg = writeCurveSvg(c, 100.0f, 0.0f);
                                               AM_STD::logPrintf("%s", svg.c_str());
                                               if (!viewMan) return;
                                               if (const auto session = viewMan->getCopySession())
                                               {
                                                   AM_Clipboard::Item item;
                                                   item.setString(svg, kPlainTextKey);
                                                   // The SVG goes out under the plain text key; pasting
                                                   // recognises it by its content through isSvg.
                                                   session->add(std::move(item));
                                               }
                                           }));
    auto paste = std::make_unique<UNO_Function_Tool>(0,
                                                     [this](UnoSpline::Array& c)
                                                     {
                                                         AM_STD::logPrintf("Paste!");
                                                         pasteIntoCurve(pasteItems(), c, nullptr);
                                                     });
    paste->keyCode = 'v';
    paste->keyModifiers = 8;
    paste->predicate = [this](UnoSpline::Array&)
    {
        AM_STD::logPrintf("Paste!");
        // Tests just for the presence of a known format. The content may still be refused when the
        // paste runs.
        return countPasteItemsOnClipboard(pasteItems()) > 0;
    };
    addFunctionTool(ToolCode::Paste, std::move(paste));
}

// Classifies the clipboard without changing anything: 2 is a number, 3 a wave file, 1 a curve
// script, 4 an SVG and 0 nothing usable. The first match wins, so a short number beats every other
// format on the clipboard.
std::int32_t UNO_Curve_BaseController::clipboardPasteKind(const AM_Clipboard::Items& items)
{
    float v = 0.0f;
    if (numberOf(items, v)) return 2;
    if (waveOf(items)) return 3;
    if (textOf(items, kModuleScriptKey)) return 1;
    if (const auto svg = textOf(items, kSvgKey))
        if (isSvg(*svg)) return 4;
    if (const auto text = textOf(items, kPlainTextKey))
    {
        if (isSvg(*text)) return 4;
        // Plain text counts as a script if it carries either header pair; both parts of a pair
        // must be present.
        if (contains(*text, "// ostra Bezier Curve") && contains(*text, "// Version 1.0")) return 1;
        if (contains(*text, "FitCurve ") && contains(*text, "MaxPoints")) return 1;
    }
    return 0;
}

// Applies the first usable format to the curve. Wave content needs a handler and is passed over
// without one. A true result for a number means that it was understood, even if no point was
// selected.
bool UNO_Curve_BaseController::pasteIntoCurve(const AM_Clipboard::Items& items, UnoSpline::Array& curve,
                                              UNO_Edit_OSM_Handler* handler)
{
    float v = 0.0f;
    if (numberOf(items, v))
    {
        AM_STD::logPrintf("has a value of %f", static_cast<double>(v));
        // The number is a percentage: 25 sets y to 0.25, and 150 is limited to 1. It goes to the
        // selected points within the curve's range and leaves their x alone.
        const float y = std::clamp(v * 0.01f, 0.0f, 1.0f);
        if (curve.size() > 0)
            for (std::int32_t i = uno_tools::rangeFirstOf(curve); i <= uno_tools::rangeLastOf(curve); ++i)
                if (isSelected(curve, i)) curve.points[i].y = y;
        return true;
    }
    if (handler)
        if (const auto wave = waveOf(items))
        {
            AM_STD::logPrintf("Paste .wav into curve with %d points", curve.pointCount);
            return handler->pasteWave(*wave, curve);
        }
    if (const auto script = textOf(items, kModuleScriptKey)) return pasteOSM(curve, handler, *script);
    if (const auto svg = textOf(items, kSvgKey))
    {
        if (!isSvg(*svg)) return false;
        curve.pasteCurve(*readCurveSvg(*svg));
        return true;
    }
    if (const auto text = textOf(items, kPlainTextKey))
    {
        if (isSvg(*text))
        {
            curve.pasteCurve(*readCurveSvg(*text));
            return true;
        }
        if ((contains(*text, "// ostra Bezier Curve") && contains(*text, "// Version 1.0")) ||
            (contains(*text, "FitCurve ") && contains(*text, "MaxPoints")))
            return pasteOSM(curve, handler, *text);
        AM_STD::logPrintf("Pasted Text looks like neither .svg nor .osm");
        return false;
    }
    return false;
}

bool UNO_Curve_BaseController::pasteOSM(UnoSpline::Array& curve, UNO_Edit_OSM_Handler* handler,
                                        const std::string& text)
{
    // A handler takes over the whole job, including any check of the text.
    if (handler) return handler->pasteText(text, curve);
    std::string message;
    const std::unique_ptr<UnoSpline::Array> pasted = UnoSpline::curveFromScriptText(text, message);
    // The parser reports its outcome through the message, and pasted is used only after this exact
    // word. A curve also needs at least two points to be pasted.
    if (message == "SUCCESS")
    {
        if (pasted->size() > 1)
        {
            curve.pasteCurve(*pasted);
            AM_STD::logPrintf("pasteOSM SUCCESSFUL");
            return true;
        }
        AM_STD::logPrintf("too few points");
        return false;
    }
    AM_STD::logPrintf("pasteOSM not successful...");
    AM_STD::logPrintf("%s", message.c_str());
    return false;
}

std::int32_t UNO_Curve_BaseController::countPasteItemsOnClipboard(const AM_Clipboard::Items& items)
{
    AM_STD::logPrintf("countPasteItemsOnClipboard");
    std::int32_t count = 0;
    for (const AM_Clipboard::Item& item : items.items())
        for (const AM_Clipboard::Entry& entry : item.entries())
            if (entry.formatKey == kModuleScriptKey || entry.formatKey == kSvgKey ||
                entry.formatKey == kWaveKey || entry.formatKey == kPlainTextKey)
            {
                ++count;
                // Counts items, not formats: one item offering both SVG and plain text adds 1.
                break;
            }
    AM_STD::logPrintf("countPasteItemsOnClipboard %d", count);
    return count;
}

// Yields a bare number for a single selected point and curve text otherwise. A y of 0.25 becomes
// "25.00000", which is under the 20 characters numberOf allows, and pasting it gives 0.25 again.
std::string UNO_Curve_BaseController::copyText(UnoSpline::Array& curve)
{
    std::int32_t selected = 0, which = -1;
    for (std::int32_t i = 0; i < curve.size(); ++i)
        if (isSelected(curve, i))
        {
            ++selected;
            which = i;
        }
    // A lone selected point outside the curve's range is written as curve text instead.
    if (selected == 1 && which >= uno_tools::rangeFirstOf(curve) && which <= uno_tools::rangeLastOf(curve))
    {
        char text[32];
        std::snprintf(text, sizeof text, "%.5f", static_cast<double>(curve.points[which].y * 100.0f));
        return text;
    }
    // The first argument limits the text to the selection when there is one.
    return curve.toText(selected > 0, 1);
}

void UNO_Curve_BaseController::copyCurveToClipboard(AM_ViewMan* viewMan, UnoSpline::Array& curve)
{
    AM_STD::logPrintf("Copy!");
    const std::string text = copyText(curve);
    AM_STD::logPrintf("%s", text.c_str());
    if (!viewMan) return;
    if (const auto session = viewMan->getCopySession())
    {
        AM_Clipboard::Item item;
        item.setString(text, kPlainTextKey);
        session->add(std::move(item));
    }
}

// Mirrors the selected points about y 0.5, so 0.2 becomes 0.8. With nothing selected the whole
// range is flipped: all points are selected for the duration and deselected at the end. The
// segment marks are rebuilt both times to match.
void UNO_Curve_BaseController::flipSelectionY(UnoSpline::Array& curve)
{
    if (curve.size() == 0) return;
    const bool none = !anySelected(curve);
    if (none)
    {
        uno_tools::selectAll(curve);
        curve.markSelectedSegments();
    }
    for (std::int32_t i = uno_tools::rangeFirstOf(curve); i <= uno_tools::rangeLastOf(curve); ++i)
        if (isSelected(curve, i)) curve.points[i].y = 1.0f - curve.points[i].y;
    if (none)
    {
        uno_tools::deselectAll(curve);
        curve.markSelectedSegments();
    }
}

// Draws the active tool's selection rectangle, if it has one, in this view's pixels.
void UNO_Curve_BaseController::fillSelectionRect(AM_Context& ctx, const UNO_CurveView& view) const
{
    UNO_ToolRect r;
    if (!activeTool || !activeTool->getSelectionRect(r) || !view.curve) return;
    const float e = view.curve->maxX();
    float x0 = view.screenX(r.x, e), x1 = view.screenX(r.x + r.width, e);
    float y0 = view.screenY(r.y), y1 = view.screenY(r.y + r.height);
    // The corners can arrive in either order, since curve y runs against pixel y and a rectangle
    // may be dragged in any direction. Swapping keeps width and height from being negative.
    if (x1 < x0) std::swap(x0, x1);
    if (y1 < y0) std::swap(y0, y1);
    // White with an alpha of 0x20, or 32 of 255, so the curve stays visible beneath.
    ctx.setColourRGBA32(0xFFFFFF20u);
    ctx.fillRect({x0, y0, x1 - x0, y1 - y0});
}

// Appends the codes after those already in the list, in the given order and without looking for
// duplicates.
void UNO_Curve_BaseController::appendWithPaletteLabels(UNO_MenuCodes& codes,
                                                       std::initializer_list<std::int32_t> list) const
{
    codes.insert(codes.end(), list.begin(), list.end());
}
