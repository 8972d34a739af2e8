#pragma once

#include "UNO_CurveView.h"

#include <cstdint>

class AM_Colour;
class AM_Context;
class AM_Graphic;
class Abstract_UNO_Grid;

// The colours, sizes and switches with which the spline editor's controllers draw a curve
// view, and the drawing of its layers: grid, loop region, curve, points with their
// handles, morph vectors. Null colours and graphics leave their part out.
struct UNO_CurveStyle
{
    const AM_Colour* lineColour = nullptr;
    const AM_Colour* selectedLineColour = nullptr;
    const AM_Colour* highlightLineColour = nullptr;
    const AM_Colour* backgroundColour = nullptr;
    float lineWidth = 1.0f;
    const AM_Colour* dotColour = nullptr;
    const AM_Colour* morphVectorColour = nullptr;
    const AM_Colour* selectedDotColour = nullptr;
    const AM_Colour* handleColour = nullptr;
    const AM_Colour* gridColour = nullptr;
    const AM_Colour* gridMajorColour = nullptr;
    const AM_Colour* gridBandColour = nullptr;
    const AM_Colour* gridLabelColour = nullptr;
    const AM_Colour* regionColour = nullptr;
    const AM_Colour* selectedRegionColour = nullptr;
    const AM_Colour* loopLineColour = nullptr;
    AM_Graphic* loopStartGraphic = nullptr;
    AM_Graphic* loopEndGraphic = nullptr;
    float dotRadius = 3.0f;
    bool showPoints = true;
    bool highlightSelection = true;
    bool showHandles = true;
    float labelSize = 10.0f;
    float labelX = 0.0f, labelY = 0.0f;
    std::int32_t labelAlignment = 0;
    float lineOverflow = 0.0f; // negative extends the vertical lines above the area, positive below
    float bandTop = 0.0f, bandBottom = 0.0f;
    float regionSize = 0.0f, regionOffset = 0.0f;
    float regionHandleWidth = 0.0f, regionHandleSpread = 0.0f;

    // Highlight kinds of drawPoints and drawMorphVectors.
    static constexpr std::int32_t kHighlightPoint = 1;
    static constexpr std::int32_t kHighlightInHandle = 2;
    static constexpr std::int32_t kHighlightOutHandle = 3;
    static constexpr std::int32_t kHighlightMorphVector = 4;

    void drawGrid(AM_Context& context, const UNO_CurveView& view, const Abstract_UNO_Grid& grid) const;
    void drawLoopRegion(AM_Context& context, const UNO_CurveView& view) const;
    void drawLoopMarker(AM_Context& context, const UNO_CurveView& view, float x, float offset,
                        const AM_Colour* lineColourToUse, const AM_Colour* handleColourToUse,
                        AM_Graphic* graphic) const;
    // The segment from the point with id hiFirst to the one with id hiSecond is highlighted.
    void drawCurve(AM_Context& context, const UNO_CurveView& view, std::int32_t hiFirst,
                   std::int32_t hiSecond) const;
    void drawPoints(AM_Context& context, const UNO_CurveView& view, std::int32_t index,
                    std::int32_t kind) const;
    void drawMorphVectors(AM_Context& context, const UNO_CurveView& view, std::int32_t index,
                          std::int32_t kind) const;
};
