#pragma once

#include <cstdint>
#include <vector>

// The editor's geometry: points and rectangles in 32-bit floats, logical units unless a
// caller says pixels. Point lists separate their subpaths with kBreakMarker.
struct vec2
{
    float x = 0.0f;
    float y = 0.0f;
};

// A point list's subpath separator. Both coordinates are exactly -10000.
inline constexpr vec2 kBreakMarker{-10000.0f, -10000.0f};
inline bool isBreakMarker(const vec2& p)
{
    return p.x == kBreakMarker.x && p.y == kBreakMarker.y;
}

struct AM_Rect
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// Cuts `rect` down to its overlap with `other`. Without an overlap width and height
// become 0 and x and y stay, so callers can test for an empty result by its size.
void intersectRects(AM_Rect& rect, const AM_Rect& other);

// The rectangle spanned by two corners: origin at the smaller coordinates (the first
// point's where they are equal), size the absolute differences.
AM_Rect makeRectFromPoints(const vec2& a, const vec2& b);

// The rule of one axis of alignRect: keep the place, before the reference, starts aligned,
// centred, ends aligned, after the reference.
enum AM_AlignRule : std::int32_t
{
    kAlign_Keep = 0,
    kAlign_Before = 1,
    kAlign_Start = 2,
    kAlign_Centre = 3,
    kAlign_End = 4,
    kAlign_After = 5,
};
constexpr std::int32_t alignMode(AM_AlignRule horizontal, AM_AlignRule vertical)
{
    return horizontal * 6 + vertical;
}

// Places `rect` relative to `reference`; its size stays. mode / 6 is the horizontal rule
// and mode % 6 the vertical one (alignMode). Mode 15 aligns left edges and centres
// vertically.
void alignRect(AM_Rect& rect, const AM_Rect& reference, std::int32_t mode);

// The resize handle under a point of a selected rectangle, numbered clockwise from the
// top-left corner: 0 top-left, 1 top, 2 top-right, 3 right, 4 bottom-right, 5 bottom,
// 6 bottom-left, 7 left; -1 inside or off the handles. Handles are 7 pixels wide when
// both sides exceed 14, else 5, so small rectangles keep an inner area to grab.
std::int32_t hitTestResizeHandle(const AM_Rect& rect, const vec2& point);

// Appends the corners bottom-left, bottom-right, top-right, top-left: one closed
// subpath in the winding every rectangle fill of the editor uses.
void appendRectToPath(std::vector<vec2>& points, const AM_Rect& rect);
