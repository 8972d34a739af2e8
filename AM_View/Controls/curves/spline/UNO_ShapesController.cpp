/*
 * Runs the curve editor's mode for placing ready-made shapes. setup parses the built-in shape
 * scripts once and maps tool codes to three grid tools; setLayout then fills the view and hands
 * those tools the grid. hitTest answers from the current tool code, while selectTool points
 * placeTool at one of the parsed shapes or flips the whole set in place. Because placeTool keeps a
 * bare pointer into shapes, a flip reaches the chosen shape without a new selection. setup has to
 * run before a shape can be chosen.
 */
#include "UNO_EditControllers.h"

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"
#include "DovuvUzuzuzuFrame/UnoSplineScript.h"
#include "ObjectLibrary/AM_STD_Log.h"

#include <algorithm>

// The order matters: selectTool takes the entry at code - Shape01, so Shape03 picks index 2.
const char* const UNO_Shapes_EditController::kShapeTexts[12] = {
    "Curve ID = 1\n"
    "PX XY = '0/3F800000' OV = '3EAAAAAB/3EAAAAAB'\n"
    "PX XY = '3F800000/0' IV = '3F2AAAAB/3F2AAAAB'\n",
    "Curve ID = 1\n"
    "PX XY = '0/3F800000' OV = '3EBA0CFA/-80000000'\n"
    "PX XY = '3F800000/0' IV = '3F2F5B66/3F01B208'\n",
    "Curve ID = 1\n"
    "PX XY = '0/3F800000' OV = '3EBA0CFA/0'\n"
    "PX XY = '3F800000/0' IV = '3F22F983/3F800000'\n",
    "Curve ID = 1\n"
    "PX XY = '0/3F800000' OV = '3F000000/3F000000'\n"
    "PX XY = '3F000000/3F800000' IV = '3F000000/3F000000' OV = '3F000000/3F000000'\n"
    "PX XY = '3F000000/0' IV = '3F000000/3F000000' OV = '3F000000/3F000000'\n"
    "PX XY = '3F800000/0' IV = '3F000000/3F000000'\n",
    "Curve ID = 1\n"
    "PX XY = '0/3F800000' OV = '0/0'\n"
    "PX XY = '3F800000/0' IV = '0/3F800000'\n",
    "Curve ID = 1\n"
    "PX XY = '0/3F800000' OV = '0/3F800000'\n"
    "PX XY = '3F800000/0' IV = '3F800000/3F800000'\n",
    "Curve ID = 1\n"
    "PX XY = '0/3F800000' OV = '0/3EFE72D0' \n"
    "PX XY = '3F800000/0' IV = '3F000000/3F800000'\n",
    "Curve ID = 1\n"
    "PX XY = '0/3F800000' OV = '0/3F800000' \n"
    "PX XY = '3F800000/0' IV = '0/3F800000'\n",
    "Curve ID = 1\n"
    "PX XY = '0/0' OV = '3EBA0CFA/0'\n"
    "PX XY = '3F000000/3F800000' IV = '3F22F983/3F800000' OV = '3EBA0CFA/0'\n"
    "PX XY = '3F800000/0' IV = '3F22F983/3F800000'\n",
    "Curve ID = 1\n"
    "PX XY = '0/0' OV = '3F3F86A3/0'\n"
    "PX XY = '3F000000/3F800000' IV = '3F800000/3E8253C8' OV = '0/3F3ED61C'\n"
    "PX XY = '3F800000/0' IV = '3E80F2B8/3F800000'\n",
    "Curve ID = 1\n"
    "PX XY = '0/0' OV = '3E0B0AE4/3EFE66FE'\n"
    "PX XY = '3F000000/3F800000' IV = '3F00CC81/3F5D3D47' OV = '3E0F034C/3EFB05AE'\n"
    "PX XY = '3F800000/0' IV = '3F027D29/3F5C3F2D'\n",
    "Curve ID = 1\n"
    "PX XY = '0/0' OV = '3E80F2BA/3EFE72D0'\n"
    "PX XY = '3E800000/3F800000' IV = '3F00CC81/3F5D3D47' OV = '0/0'\n"
    "PX XY = '3F000000/3F000000' IV = '0/3F800000' OV = '3EAAAAAB/3EAAAAAB'\n"
    "PX XY = '3F400000/3F000000' IV = '3F2AAAAB/3F2AAAAB' OV = '0/0'\n"
    "PX XY = '3F800000/0' IV = '0/3F800000'\n",
};

void UNO_Shapes_EditController::setup(AM_ViewMan* vm, const UNO_ColourSet& colours)
{
    viewMan = vm;
    UNO_CurveStyle& s = style;
    s.lineColour = colourOf(colours, "Line", "green");
    styleFromSkin(s, colours);
    s.showPoints = false;
    // The style above is refreshed on each call, but the rest may run only once: a second pass
    // would append the twelve shapes again.
    if (firstSetupDone) return;
    firstSetupDone = true;
    createBaseFunctionTools();
    // Counting through the codes needs Shape01 to Shape12 to stay consecutive.
    for (std::int32_t code = ToolCode::Shape01; code <= ToolCode::Shape12; ++code)
        modeMap[code] = {nullptr, nullptr, &placeTool};
    modeMap[ToolCode::GridMoveY] = {nullptr, nullptr, &moveYTool};
    modeMap[ToolCode::GridStep] = {nullptr, nullptr, &stepTool};
    for (const char* text : kShapeTexts)
    {
        std::string message;
        shapes.push_back(UnoSpline::curveFromScriptText(text, message));
    }
    // Has to follow the parsing loop: with shapes still empty, selectTool would log a missing
    // shape and leave placeTool without one.
    selectTool(ToolCode::Shape01, 1);
}

void UNO_Shapes_EditController::setLayout(const AM_Rect& rect, UnoSpline::Array* curve, UnoSpline::Array*,
                                          float zoomStart, float zoomEnd)
{
    view.left = rect.x;
    view.top = rect.y;
    view.width = rect.width;
    view.height = rect.height;
    view.viewStart = zoomStart;
    view.viewEnd = zoomEnd;
    view.curve = curve;
    view.regionOffset = metrics.regionOffset;
    view.regionSize = metrics.regionSize;
    view.regionHandleSpread = metrics.regionHandleSpread;
    view.regionHandleWidth = metrics.regionHandleWidth;
    // The tools keep this pointer without owning it, so a replaced grid must be passed on here
    // before the next gesture.
    placeTool.setGrid(grid);
    moveYTool.setGrid(grid);
    stepTool.setGrid(grid);
}

UNO_CurveView* UNO_Shapes_EditController::hitTest(vec2, UNO_HitTools& tools)
{
    // The position plays no part: the tool code alone picks the tools. A code without a map entry
    // gives an empty set, yet the view is still returned.
    const auto it = modeMap.find(toolCode);
    tools = it != modeMap.end() ? it->second : UNO_HitTools{};
    return &view;
}

bool UNO_Shapes_EditController::contextMenu(vec2 position, UNO_MenuCodes& codes, UNO_MenuLabels& labels)
{
    if (UnoSpline::Array* c = editCurve()) deselectAll(*c);
    UNO_Curve_BaseController::contextMenu(position, codes, labels);
    using namespace ToolCode;
    codes.insert(codes.end(), {Copy, CopySVG, Paste, Spacer, FlipX, FlipY});
    return true;
}

bool UNO_Shapes_EditController::selectTool(std::int32_t code, std::int32_t activate)
{
    UNO_Curve_BaseController::selectTool(code, activate);
    const bool on = activate > 0;
    if (code >= ToolCode::Shape01 && code <= ToolCode::Shape12)
    {
        // An index past the parsed shapes is logged and the previous shape stays chosen. activate
        // is not looked at in this branch, so even 0 chooses the shape.
        const std::int32_t n = code - ToolCode::Shape01;
        if (n < static_cast<std::int32_t>(shapes.size()))
            placeTool.shape = shapes[static_cast<std::size_t>(n)].get();
        else
            AM_STD::logPrintf("No Shape No %d", n);
    }
    else if (code == ToolCode::ShapeAutoFlip)
        placeTool.autoFlip = on;
    else if (code == ToolCode::ShapeFlipX && on != flippedX)
    {
        // A flip is relative to the shapes' present state, so it runs only when the wanted state
        // differs from flippedX; repeating the same request changes nothing.
        for (auto& s : shapes)
            s->mirrorX();
        shapesChanged = true;
        flippedX = on;
    }
    else if (code == ToolCode::ShapeFlipY && on != flippedY)
    {
        for (auto& s : shapes)
        {
            const std::int32_t n = s->size();
            const std::int32_t first = std::clamp(s->rangeFirst, 0, std::max(0, n - 1));
            // A negative, reversed or too large rangeLast stands for the last point: with 4
            // points, rangeFirst 1 and rangeLast -1, the points 1 to 3 are flipped.
            const std::int32_t last =
                s->rangeLast < 0 || s->rangeLast < s->rangeFirst || s->rangeLast >= n ? n - 1 : s->rangeLast;
            for (std::int32_t i = first; i <= last && n > 0; ++i)
                s->points[i].y = 1.0f - s->points[i].y;
        }
        shapesChanged = true;
        flippedY = on;
    }
    return true;
}

void UNO_Shapes_EditController::updatePaletteItems(std::vector<PaletteItem*>& items)
{
    // The base goes first, so the states set below win for these ids and other items keep what it
    // gave them.
    UNO_Curve_BaseController::updatePaletteItems(items);
    for (PaletteItem* item : items)
    {
        if (!item) continue;
        switch (item->id)
        {
        case ToolCode::GX:
        case ToolCode::GY:
            item->shown = item->enabled = true;
            break;
        case ToolCode::ShapeAutoFlip:
            item->shown = item->enabled = true;
            item->marked = placeTool.autoFlip;
            break;
        case ToolCode::ShapeFlipX:
            item->shown = item->enabled = true;
            item->marked = flippedX;
            break;
        case ToolCode::ShapeFlipY:
            item->shown = item->enabled = true;
            item->marked = flippedY;
            break;
        default:
            break;
        }
    }
}

void UNO_Shapes_EditController::draw(AM_Context& ctx)
{
    // Without a curve even the background is left unpainted.
    if (!view.curve) return;
    // The layers are painted back to front, so the curve covers the grid and the selection
    // rectangle lies over both.
    if (style.backgroundColour)
    {
        ctx.setColour(style.backgroundColour);
        ctx.fillRect({view.left, view.top, view.width, view.height});
    }
    if (view.curve->isEnvelope()) style.drawLoopRegion(ctx, view);
    if (grid)
    {
        const float e = view.curve->maxX();
        // Converts 8 pixels into curve x units at the current zoom. With width 400, maxX 2 and a
        // view from 0 to 0.5 the span is 8 / 400 * 2 * 0.5 = 0.02. A view without width gives 0
        // instead of a division by zero.
        const float span = view.width > 0.0f ? 8.0f / view.width * e * (view.viewEnd - view.viewStart) : 0.0f;
        grid->prepare(span, e);
        style.drawGrid(ctx, view, *grid);
    }
    style.drawCurve(ctx, view, -1, -1);
    fillSelectionRect(ctx, view);
}
