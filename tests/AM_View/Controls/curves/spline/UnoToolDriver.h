#pragma once

#include "AM_View/Controls/curves/spline/UNO_Edit.h"
#include "AM_View/Controls/curves/spline/UNO_Grid.h"
#include "DovuvUzuzuzuFrame/UnoSpline.h"

#include <cstdint>
#include <memory>

// Drives a spline tool the way the spline editor does, for tests until the editor exists:
// stores the curve in the tool, keeps the copy a tool asks to be restored from, updates
// the selection before point and background presses, applies the axis lock, converts
// pixels to curve units and calls the tool in the editor's order, cleaning the curve up
// after every step.
struct UnoToolDriver
{
    enum AxisLock
    {
        Free = 0,
        XOnly = 1,
        YOnly = 2
    };

    UnoSpline::Array* curve = nullptr;
    // The curve area in pixels and the visible part of the curve.
    float viewX = 0.0f, viewY = 0.0f, viewWidth = 400.0f, viewHeight = 200.0f;
    float viewStart = 0.0f, viewEnd = 1.0f;
    AxisLock axisLock = Free;
    const Abstract_UNO_Grid* grid = nullptr; // snaps when the tool asks

    Abstract_UNO_Edit* tool = nullptr;
    bool pressed = false; // the tool took the press
    bool dragged = false;
    bool clickTaken = false;
    float pressPx = 0.0f, pressPy = 0.0f;
    UNO_ToolPoint pressPos;
    std::unique_ptr<UnoSpline::Array> atPress;

    UNO_ToolPoint toCurve(float px, float py) const
    {
        const float w = curve ? curve->maxX() : 1.0f;
        return {((px - viewX) / viewWidth * (viewEnd - viewStart) + viewStart) * w,
                1.0f - (py - viewY) / viewHeight};
    }
    // The pixel of a curve position, for writing tests in curve units.
    float pxOf(float x) const
    {
        return ((x / curve->maxX()) - viewStart) / (viewEnd - viewStart) * viewWidth + viewX;
    }
    float pyOf(float y) const { return (1.0f - y) * viewHeight + viewY; }

    // A press of hit kind `kind`; `index` is the point for a point press, the handle's
    // point for a handle press (handleKind 2, 3 or 4).
    bool press(Abstract_UNO_Edit& t, std::int32_t kind, float px, float py, bool shiftHeld = false,
               bool optionHeld = false, std::int32_t index = -1, std::int32_t handleKind = 0)
    {
        tool = &t;
        dragged = clickTaken = false;
        pressPx = px;
        pressPy = py;
        if (kind == UNO_HitKind::Point && index >= 0)
        {
            const bool selected = (curve->points[index].flags & UnoSpline::Flag::Selected) != 0;
            if (selected && shiftHeld)
            {
                curve->setPointSelected(index, false);
                pressed = false;
                tool = nullptr;
                return false;
            }
            if (!selected)
            {
                if (!shiftHeld) deselectAll();
                curve->setPointSelected(index, true);
            }
        }
        else if (kind == UNO_HitKind::Background && !shiftHeld)
            deselectAll();
        t.curve = curve;
        if (t.restoresCurveOnDrag()) atPress = std::make_unique<UnoSpline::Array>(*curve);
        t.setModifiers(shiftHeld, optionHeld);
        if (kind == UNO_HitKind::Handle || kind == UNO_HitKind::MorphVector)
            t.setHandle(index, handleKind);
        else if (kind == UNO_HitKind::Point)
            t.setPointIndex(index);
        else if (kind == UNO_HitKind::Segment)
            t.setSegment(index, index + 1, 0.5f);
        UNO_ToolPoint p = toCurve(px, py);
        if (grid && t.snapsOnPress())
        {
            const UNO_GridPoint s = grid->snap({p.x, p.y}, true, true);
            p = {s.x, s.y};
        }
        pressPos = p;
        pressed = t.mouseDown(p);
        return pressed;
    }

    void drag(float px, float py)
    {
        if (!tool) return;
        float dx = (px - pressPx) / 200.0f;
        float dy = -(py - pressPy) / 200.0f;
        UNO_ToolPoint p = toCurve(px, py);
        lock(p, dx, dy);
        if (tool->restoresCurveOnDrag() && atPress) *curve = *atPress;
        if (grid && (tool->snapsOnPress() || tool->snapsOnDrag()))
        {
            const UNO_GridPoint s = grid->snap({p.x, p.y}, true, true);
            p = {s.x, s.y};
        }
        tool->mouseDrag(p);
        tool->dragDelta(dx, dy);
        curve->cleanUp();
        dragged = true;
    }

    void release(float px, float py)
    {
        if (!tool) return;
        if (!dragged)
        {
            clickTaken = tool->click();
            if (clickTaken)
            {
                curve->cleanUp();
                tool = nullptr;
                return;
            }
        }
        UNO_ToolPoint p = toCurve(px, py);
        float dx = 0.0f, dy = 0.0f;
        lock(p, dx, dy);
        tool->mouseUp(p);
        curve->cleanUp();
        tool = nullptr;
    }

private:
    void lock(UNO_ToolPoint& p, float& dx, float& dy) const
    {
        if (!tool->followsAxisLock()) return;
        if (axisLock == XOnly)
        {
            p.y = pressPos.y;
            dy = 0.0f;
        }
        else if (axisLock == YOnly)
        {
            p.x = pressPos.x;
            dx = 0.0f;
        }
    }
    void deselectAll()
    {
        for (std::int32_t i = 0; i < curve->size(); ++i)
            curve->points[i].flags &=
                static_cast<std::uint16_t>(~(UnoSpline::Flag::Selected | UnoSpline::Flag::SegmentSelected));
    }
};
