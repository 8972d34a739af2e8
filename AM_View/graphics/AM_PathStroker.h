#pragma once

#include "AM_View/graphics/AM_Rect.h"

#include <cstdint>
#include <vector>

// Turns a polyline into the outline polygon of a line of a given width, so that a stroke
// is drawn by filling: butt or round caps at open ends, mitred joins cut at a length
// limit, and for closed polylines a second (inner) contour after a break marker, so the
// fill paints the ring. Break markers in the input separate subpaths, and their outlines
// in the output.
//
// A plain record made on the stack by each user; its two working lists are reused from
// subpath to subpath and freed with it.
struct AM_PathStroker
{
    static constexpr std::int32_t kCapButt = 0;
    static constexpr std::int32_t kCapRound = 2;

    std::int32_t capStyle = kCapButt;
    std::int32_t joinStyle = 0; // mitred, the only join
    float miterFactor = 3.0f;
    float halfWidthX = 0.0f;
    float halfWidthY = 0.0f;
    float miterLimit = 0.0f;
    std::vector<vec2> firstSide;
    std::vector<vec2> secondSide;

    // Clears `out` and fills it with the outline of every subpath of two or more points.
    void outlinePolyline(const vec2* points, std::int32_t count, std::vector<vec2>& out, float width,
                         bool closed);
    // Appends the outline of one subpath (no break markers inside).
    void outlineSubpath(const vec2* points, std::int32_t count, std::vector<vec2>& out, float width,
                        bool closed);
    // Appends a cap across `point` along `normal`; `extend` pushes it out by half the
    // miter length (where a line turns back on itself), backwards for a start cap and
    // forwards `atEnd`.
    void addCap(std::vector<vec2>& list, const vec2& point, const vec2& normal, bool extend,
                bool atEnd) const;
};
