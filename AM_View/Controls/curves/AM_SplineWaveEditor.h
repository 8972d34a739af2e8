#pragma once

#include <cstdint>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/control/AM_Modifiers.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/Controls/curves/spline/SplineContainer.h"

// The ordered spline wave editor (skin type "SplineWave"): shows curve 0 of its own
// segment container, selects points (Shift adds and removes), drags points and the Bezier
// handles of kind-2 segments, and deletes the selected points from its context menu. Every
// drag step of a point starts again from the state at the press, so a point dragged past a
// neighbour and back comes back in its old place. It edits no parameter and stores
// nothing: its two ports are bound through the base class only. GUI thread only.
class AM_SplineWaveEditor : public AM_ControlClass<AM_SplineWaveEditor, AM_ViewControl>
{
public:
    static constexpr std::uint32_t kExtendFlag = AM_Modifier::Shift, kContextFlag = AM_Modifier::Secondary;
    enum Mode : std::int32_t
    {
        kNone,
        kFirstPoint,
        kEndPoint,
        kFirstHandle,
        kSecondHandle
    };
    enum Colour : std::int32_t
    {
        kColBackground,
        kColBorder,
        kColGrid,
        kColLoop,
        kColLine,
        kColDot,
        kColLineSelect,
        kColDotSelect
    };
    static constexpr std::int32_t kBufferPoints = 2048;

    AM_SplineWaveEditor(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~AM_SplineWaveEditor() override;
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "SplineWave", .width = 256.0f, .height = 64.0f, .labelPlacement = kLabel_BelowLeft};

    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult playMouseDrag(const vec2& point) override;
    void mouseWheel(std::int32_t, std::int32_t, std::uint32_t, const vec2&, bool) override {}
    void draw(AM_Context& context) override;
    bool buildEditMenu(const vec2& point, bool topLevel) override;

    // The dragging mode under the point (0 for none), with the hit segment.
    std::int32_t hitTest(const vec2& point);
    bool showContextMenu(const vec2& point, std::uint32_t flags);
    // "delete selected" when a point of the curve is selected.
    void fillContextMenu(AM_Menu::Menu& menu);
    void deleteSelectedPoints();
    // Curve coordinates of a position (scale 0: the curve's length).
    BezierSegment::Point screenToCurve(const vec2& point, float scale) const;
    vec2 curveToScreen(float x, float y) const;
    void drawCurveLines(AM_Context& context);
    void drawPoints(AM_Context& context);
    // Where points lie: the bounds inset by 10, less the bottom margin.
    AM_Rect rectWithPoints() const;

    SplineContainer container;
    SplineContainer snapshot;
    float lineWidth = 3.0f;
    float dotRadius = 4.0f;
    float bottomMargin = 20.0f;
    float viewStart = 0.0f, viewEnd = 1.0f;
    std::int32_t currentCurve = 0;
    BezierSegment::Point dragStartPoint{};
    std::int32_t draggingMode = kNone;
    std::int32_t hitSegment = 0;

private:
    bool anySelected() const;
    void clearSelection();
    void logSolverSelfTest() const;
};
