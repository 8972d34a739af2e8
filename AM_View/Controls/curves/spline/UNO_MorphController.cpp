/*
 * Shows a source curve above a target curve and, between them, the result of morphing one into the
 * other. setup prepares styles and tools, setLayout places the three views and hands the curves to
 * the shared morph data, and draw rebuilds the matches and the result each time. The source curve
 * stores the morph type and ease values, so selectTool writes them there and the next draw picks
 * them up. setLayout has to run before hit testing or drawing, which use its view positions.
 */
#include "UNO_EditControllers.h"
#include "UNO_ToolSupport.h"

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"

#include <algorithm>
#include <cmath>

namespace
{
namespace Flag = UnoSpline::Flag;

// Accepts null, since either curve may be absent.
void deselect(UnoSpline::Array* c)
{
    if (c) uno_tools::deselectAll(*c);
}
} // namespace

UNO_Curve_MorphController::UNO_Curve_MorphController()
{
    // Every morph logic works on the same data object, so matches built by the chosen logic are
    // the ones drawConnections reads.
    for (UnoSpline::UNO_MorphLogic* logic : byType())
        logic->setMorphData(data.get());
}

// Can be called again to apply other colours; the tools and the mode map are built only the first
// time. A missing GridThick colour falls back to the grid colour, and a missing band colour to the
// major one.
void UNO_Curve_MorphController::setup(AM_ViewMan* vm, const UNO_ColourSet& colours)
{
    viewMan = vm;
    const AM_Colour* background = colourOf(colours, "Background", "grey60");
    const AM_Colour* gridColour = colourOf(colours, "Grid", "grey");
    const AM_Colour* thick = colourOf(colours, "GridThick", "grey20");
    const AM_Colour* band = colourOf(colours, "GridBand", "black");
    for (UNO_CurveStyle* s : {&shadowStyle, &resultStyle})
    {
        s->backgroundColour = background;
        s->gridColour = gridColour;
        s->gridMajorColour = thick ? thick : gridColour;
        s->gridBandColour = band ? band : s->gridMajorColour;
        s->highlightSelection = false;
        s->showHandles = false;
    }
    shadowStyle.lineColour = shadowStyle.dotColour = colourOf(colours, "LineShadow", "grey");
    shadowStyle.morphVectorColour = shadowStyle.dotColour;
    shadowStyle.lineWidth = metrics.lineWidth;
    shadowStyle.dotRadius = metrics.dotRadius;
    resultStyle.lineColour = resultStyle.dotColour = colourOf(colours, "Line", "green");
    // draw flags every result point as selected, so the selected colour has to equal the normal
    // dot colour.
    resultStyle.selectedDotColour = resultStyle.dotColour;
    resultStyle.morphVectorColour = resultStyle.dotColour;
    resultStyle.lineWidth = 1.0f;
    resultStyle.dotRadius = 2.0f;
    if (firstSetupDone) return;
    firstSetupDone = true;
    createBaseFunctionTools();
    Abstract_UNO_Edit* point = sharedTools ? &sharedTools->pointTool : nullptr;
    // All three move codes share one point tool, which stays null when there are no shared tools.
    for (std::int32_t code : {ToolCode::MoveXY, ToolCode::MoveX, ToolCode::MoveY})
        modeMap[code] = {point};
    UNO_HitTools vectors;
    vectors.pointTool = point;
    vectors.morphVectorTool = &morphVectorTool;
    modeMap[ToolCode::MorphVector] = vectors;
    selectTool(ToolCode::MorphVector, 1);
    toolCode = ToolCode::MorphVector;
}

float UNO_Curve_MorphController::eased(float p)
{
    // Until the morph data has a source, the position passes through unchanged.
    return data->source ? crossfade.shapedPosition(p) : p;
}

void UNO_Curve_MorphController::setLayout(const AM_Rect& rect, UnoSpline::Array* s, UnoSpline::Array* d,
                                          float zoomStart, float zoomEnd)
{
    for (UNO_CurveView* v : {&sourceView, &targetView, &resultView})
    {
        v->viewStart = zoomStart;
        v->viewEnd = zoomEnd;
    }
    sourceView.curve = s;
    targetView.curve = d;
    deselect(s);
    deselect(d);
    // The morph data takes the curves only as a pair; with one missing it keeps what it had.
    if (s && d) data->setCurves(*s, *d);
    for (UnoSpline::UNO_MorphLogic* logic : byType())
        logic->setMorphData(data.get());
    // The two curves split the height that remains after the gap: a height of 210 with a
    // separation of 10 gives 100 each.
    const float half = (rect.height - metrics.curveSeparation) / 2.0f;
    const float es = s ? s->maxX() : 1.0f, ed = d ? d->maxX() : 1.0f;
    // The longer curve gets the full width and the shorter one its share, so both keep the same x
    // scale. With lengths 1 and 2 in a 400 wide rect, the source is 200 wide and the target 400.
    const float sourceWidth = ed > es && ed > 0.0f ? rect.width * es / ed : rect.width;
    const float targetWidth = es > ed && es > 0.0f ? rect.width * ed / es : rect.width;
    sourceView.left = targetView.left = resultView.left = rect.x;
    sourceView.top = rect.y;
    sourceView.width = sourceWidth;
    sourceView.height = targetView.height = resultView.height = half;
    targetView.top = rect.y + half + metrics.curveSeparation;
    targetView.width = targetWidth;
    // Easing affects only the width of the result; its top follows the plain position. Position 0
    // puts it on the source and 1 on the target.
    const float e = s && d ? eased(morphPosition) : morphPosition;
    resultView.curve = result.get();
    resultView.top = rect.y + morphPosition * (half + metrics.curveSeparation);
    resultView.width = e * (targetWidth - sourceWidth) + sourceWidth;
    setGrid(nullptr);
}

UNO_CurveView* UNO_Curve_MorphController::hitTest(vec2 position, UNO_HitTools& tools)
{
    const auto it = modeMap.find(toolCode);
    const UNO_HitTools mode = it != modeMap.end() ? it->second : UNO_HitTools{};
    // Everything above the target's top, the gap included, counts as source. Only there is the
    // morph vector tool offered; the target gets the point tool alone. The returned view is never
    // null, and an unmapped tool code yields empty tools.
    if (position.y < targetView.top)
    {
        tools = mode;
        return &sourceView;
    }
    tools = UNO_HitTools{};
    tools.pointTool = mode.pointTool;
    return &targetView;
}

bool UNO_Curve_MorphController::mouseDown(vec2 position, bool shift, bool secondary, bool control)
{
    // Both curves lose their selection before the base class handles the press, so points from an
    // earlier press are not edited along with the new one.
    deselect(source());
    deselect(target());
    UNO_Curve_BaseController::mouseDown(position, shift, secondary, control);
    return true;
}

void UNO_Curve_MorphController::mouseDrag(vec2 position, float dx, float dy)
{
    // Without an active tool the drag sets the morph position from dy alone, not relative to its
    // old value: a dy of -0.25 gives 0.25, and any downward dy gives 0.
    if (!activeTool)
    {
        morphPosition = std::clamp(-dy, 0.0f, 1.0f);
        return;
    }
    UNO_Curve_BaseController::mouseDrag(position, dx, dy);
}

bool UNO_Curve_MorphController::contextMenu(vec2 position, UNO_MenuCodes& codes, UNO_MenuLabels& labels)
{
    // draw leaves every result point flagged as selected, so those flags are cleared before the
    // base class builds the menu.
    deselect(result.get());
    UNO_Curve_BaseController::contextMenu(position, codes, labels);
    codes.insert(codes.end(), {ToolCode::Copy, ToolCode::CopySVG});
    return true;
}

bool UNO_Curve_MorphController::selectTool(std::int32_t code, std::int32_t activate)
{
    if (code > 127) return UNO_Curve_BaseController::selectTool(code, activate);
    // Copy takes the morphed result, not the source, so the tool is pointed at it just before it
    // runs.
    if (code == ToolCode::Copy)
    {
        const auto it = functionTools.find(ToolCode::Copy);
        if (it != functionTools.end())
        {
            it->second->curve = result.get();
            it->second->runAction();
        }
        return true;
    }
    // The base class handles the code first, then the morph settings go into the source curve.
    // Without a source, as may happen during setup, only the base part takes effect. Ease values
    // arrive in percent: 35 is stored as 0.35.
    UNO_Curve_BaseController::selectTool(code, activate);
    UnoSpline::Array* s = source();
    if (!s) return true;
    if (code == ToolCode::MorphType && activate >= 0 && activate <= 4) s->morphType = activate;
    if (code == ToolCode::MorphEaseOut) s->morphEaseOut = static_cast<float>(activate) / 100.0f;
    if (code == ToolCode::MorphEaseIn) s->morphEaseIn = static_cast<float>(activate) / 100.0f;
    return true;
}

void UNO_Curve_MorphController::updatePaletteItems(std::vector<PaletteItem*>& items)
{
    UNO_Curve_BaseController::updatePaletteItems(items);
    // Shows the source curve's settings, the reverse of what selectTool stores.
    const UnoSpline::Array* s = source();
    for (PaletteItem* item : items)
    {
        if (!item) continue;
        switch (item->id)
        {
        case ToolCode::GX:
        case ToolCode::HarmonicGrid:
            // setLayout clears the grid, so the grid controls have nothing to act on here.
            item->shown = item->enabled = false;
            break;
        case ToolCode::MorphType:
            item->shown = item->enabled = true;
            if (s) item->value = s->morphType;
            break;
        case ToolCode::MorphEaseOut:
            // Rounds to the nearest percent, so a product just below 35 still shows as 35 rather
            // than 34.
            if (s) item->value = static_cast<std::int32_t>(std::floor(s->morphEaseOut * 100.0f + 0.5f));
            break;
        case ToolCode::MorphEaseIn:
            if (s) item->value = static_cast<std::int32_t>(std::floor(s->morphEaseIn * 100.0f + 0.5f));
            break;
        default:
            break;
        }
    }
}

void UNO_Curve_MorphController::chooseLogic()
{
    // A type outside 0 to 4, or no source, keeps the logic chosen before. The type is also the
    // index into byType().
    const UnoSpline::Array* s = source();
    if (s && s->morphType >= 0 && s->morphType <= 4)
        logicInUse = byType()[static_cast<std::size_t>(s->morphType)];
}

void UNO_Curve_MorphController::morph(float position)
{
    if (logicInUse) logicInUse->morphShaped(position, *result);
}

void UNO_Curve_MorphController::drawConnections(AM_Context& ctx, std::int32_t a, std::int32_t b)
{
    // Rebuilds the stored connection lines on each call. It needs matches that fit the current
    // curves, so draw runs buildMatches first. a and b are the hovered source and target points,
    // whose connections are drawn wider; -1 matches none.
    lastConnections.clear();
    const UnoSpline::Array* s = source();
    const UnoSpline::Array* d = target();
    if (!s || !d || !logicInUse) return;
    const bool straightOnly = s->morphEaseIn == 0.0f && s->morphEaseOut == 0.0f;
    const float es = s->maxX(), ed = d->maxX();
    for (std::int32_t m = 0; m < data->matchCount; ++m)
    {
        const std::int32_t i = data->matches[m].source, j = data->matches[m].target;
        // A match pointing outside either curve is skipped before its points are read.
        if (i < 0 || i >= s->size() || j < 0 || j >= d->size()) continue;
        const UnoSpline::Point &ps = s->points[i], &pd = d->points[j];
        const float width = i == a || j == b ? 3.0f : 1.0f;
        std::vector<vec2> line;
        // Without easing, or with equal x on both ends, two points are enough; otherwise the line
        // is sampled so that it shows the ease shape.
        if (straightOnly || ps.x == pd.x)
        {
            line.push_back({sourceView.screenX(ps.x, es), sourceView.screenY(ps.y)});
            line.push_back({targetView.screenX(pd.x, ed), targetView.screenY(pd.y)});
        }
        else
        {
            const float gx = sourceView.screenX(ps.x, es), hx = sourceView.screenX(pd.x, es);
            const float ys = sourceView.screenY(ps.y), yd = sourceView.screenY(pd.y);
            // One sample for every two pixels of horizontal distance, between 3 and 62. A distance
            // of 40 gives 20 samples with a step of 1/19, so the last t is 1 and the line reaches
            // its far end. Very short lines use t = 0, 0.5 and 1.
            auto n = static_cast<std::int32_t>(std::fabs(gx - hx) * 0.5f);
            float step;
            if (n <= 2)
            {
                n = 3;
                step = 0.5f;
            }
            else if (n <= 62)
                step = 1.0f / static_cast<float>(n - 1);
            else
            {
                n = 62;
                step = 1.0f / 61.0f;
            }
            for (std::int32_t k = 0; k < n; ++k)
            {
                const float t = static_cast<float>(k) * step;
                const float f = eased(t);
                // The distance between the views grows evenly with t, while x and the height
                // difference of the points follow the eased value.
                line.push_back(
                    {(hx - gx) * f + gx, t * (targetView.top - sourceView.top) + ys + (yd - ys) * f});
            }
        }
        ctx.setColourRGBA32(connectionColour);
        ctx.strokePoints(line.data(), static_cast<std::int32_t>(line.size()), width, false);
        // Moving empties line, so this has to come after strokePoints.
        lastConnections.push_back(std::move(line));
    }
}

void UNO_Curve_MorphController::draw(AM_Context& ctx)
{
    UnoSpline::Array* s = source();
    UnoSpline::Array* d = target();
    if (!s || !d) return;
    // The order matters: the logic is chosen first, then the data gets the current curves, and
    // only then are matches built, so edits since the last draw are included.
    chooseLogic();
    data->setCurves(*s, *d);
    if (logicInUse) logicInUse->buildMatches();
    for (const UNO_CurveView* v : {&sourceView, &targetView})
        if (shadowStyle.backgroundColour)
        {
            ctx.setColour(shadowStyle.backgroundColour);
            ctx.fillRect({v->left, v->top, v->width, v->height});
        }
    shadowStyle.drawCurve(ctx, sourceView, -1, -1);
    shadowStyle.drawCurve(ctx, targetView, -1, -1);
    const bool overSource = hoverCurve == s, overTarget = hoverCurve == d;
    // Connections are drawn after the curves and before the points, so the dots stay on top of the
    // lines.
    drawConnections(ctx, overSource && (hoverKind == 1 || hoverKind == 4) ? hoverIndex : -1,
                    overTarget && hoverKind == 1 ? hoverIndex : -1);
    shadowStyle.drawPoints(ctx, sourceView, overSource ? hoverIndex : -1, overSource ? hoverKind : 0);
    const bool targetHover = overTarget && hoverKind == 1;
    shadowStyle.drawPoints(ctx, targetView, targetHover ? hoverIndex : -1, targetHover ? 1 : 0);
    if (logicInUse)
    {
        // morph fills the result anew, so the Selected flags have to be set again after each call.
        morph(morphPosition);
        for (std::int32_t i = 0; i < result->size(); ++i)
            result->points[i].flags |= Flag::Selected;
        resultView.curve = result.get();
        resultStyle.drawCurve(ctx, resultView, -1, -1);
        resultStyle.drawPoints(ctx, resultView, -1, 0);
    }
    // The vectors come last so that the result curve does not cover them.
    resultStyle.drawMorphVectors(ctx, sourceView, overSource ? hoverIndex : -1, overSource ? hoverKind : 0);
}
