#pragma once

#include "DovuvUzuzuzuFrame/BezierSegment.h"
#include "DovuvUzuzuzuFrame/UnoSpline.h"

#include <cstdint>

// What lies under the pointer in a curve view. The handle kinds 2 (in-handle) and 3
// (out-handle) are the values the tools receive.
struct UNO_HitInfo
{
    bool pointHit = false;
    bool handleHit = false;
    bool segmentHit = false;
    bool morphVectorHit = false;
    bool backgroundHit = true;
    bool regionHit = false;
    std::int32_t pointIndex = -1;
    std::int32_t handlePointIndex = -1;
    std::int32_t handleKind = 0;
    std::int32_t segmentFirstId = -1;
    std::int32_t segmentSecondId = -1;
    float segmentT = 0.0f;
    std::int32_t morphVectorPointIndex = -1;
    float hitX = 0.0f; // screen position of the point, handle or morph target found last
    float hitY = 0.0f;
    std::int32_t regionPart = 0; // 8 loop start handle, 9 loop end handle, 10 the region body
};

// Where one curve is shown: its area on screen, the visible part of its x range (fractions
// of the curve width) and the loop-region bar above the area. Read-only on the curve.
struct UNO_CurveView
{
    static constexpr std::int32_t kRegionStart = 8;
    static constexpr std::int32_t kRegionEnd = 9;
    static constexpr std::int32_t kRegionBody = 10;
    static constexpr std::int32_t kInHandle = 2;
    static constexpr std::int32_t kOutHandle = 3;

    float left = 0.0f, top = 0.0f, width = 0.0f, height = 0.0f;
    float viewEnd = 1.0f, viewStart = 0.0f;
    const UnoSpline::Array* curve = nullptr;
    float regionOffset = 0.0f;
    float regionSize = 0.0f;
    float regionHandleSpread = 0.0f;
    float regionHandleWidth = 0.0f;

    // Curve coordinates to the screen; curveWidth 0 takes the curve's own width.
    float screenX(float x, float curveWidth = 0.0f) const;
    float screenY(float y) const { return top + (1.0f - y) * height; }
    BezierSegment::Point toScreen(BezierSegment::Point p, float curveWidth = 0.0f) const
    {
        return {screenX(p.x, curveWidth), screenY(p.y)};
    }
    bool inArea(BezierSegment::Point p) const
    {
        return p.x >= left && p.x <= left + width && p.y >= top && p.y <= top + height;
    }

    // The segment of points i (left) and j (right) on screen.
    BezierSegment screenSegment(std::int32_t i, std::int32_t j, float curveWidth = 0.0f) const;
    // The nearest point (handle of a selected point) within 10 pixels, or -1.
    std::int32_t nearestPoint(BezierSegment::Point p, BezierSegment::Point* screenPos) const;
    std::int32_t nearestHandle(BezierSegment::Point p, std::int32_t* kind,
                               BezierSegment::Point* screenPos) const;
    // The segment within 6 pixels of p inside the area, by its points' ids.
    bool nearestSegment(BezierSegment::Point p, std::int32_t* firstId, std::int32_t* secondId,
                        float* t) const;
    // 0, or the loop-region part under p on an envelope.
    std::int32_t hitRegion(BezierSegment::Point p) const;
    UNO_HitInfo hitTest(BezierSegment::Point p) const;

private:
    float curveWidthOr(float w) const;
    BezierSegment mapSegment(BezierSegment s, float curveWidth) const;
};
