#pragma once

#include <cstdint>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/Cairo/AM_WindowsDXContext.h"
#include "AM_View/graphics/AM_Rect.h"

// The drawing primitives both device-drawn renderers build their operations from:
// rectangles (solid or linear gradient), lines and text as paint records, text layouts
// with their caches, paths as geometry with rectangle shortcuts and a geometry cache,
// the polygon of an arc, and bitmaps. Every primitive answers whether it drew; one that
// answers no leaves the target as it found it, and the renderer decides what follows.

// How a context maps logical units to device pixels: device = (t + p - b) * s. The clip
// is logical; its device rectangle is clip * s, without translation.
struct AM_DXMapping
{
    float tx = 0.0f, ty = 0.0f; // drawing origin
    float bx = 0.0f, by = 0.0f; // bounds origin
    float s = 1.0f;
    AM_Rect clip;
    // A context's mapping from its origin, bounds, scale and clip.
    static AM_DXMapping of(vec2 origin, const AM_Rect& bounds, float scale, const AM_Rect& clip)
    {
        return {origin.x, origin.y, bounds.x, bounds.y, scale, clip};
    }
    vec2 map(vec2 p) const { return {(tx + p.x - bx) * s, (ty + p.y - by) * s}; }
    AM_Rect deviceClip() const { return {clip.x * s, clip.y * s, clip.width * s, clip.height * s}; }
};

// What a primitive needs of the context drawing it.
class AM_DXPrimitiveHost
{
public:
    virtual ~AM_DXPrimitiveHost() = default;
    virtual AM_DXState& dxState() = 0;
    // Opens (or keeps) a drawing pass; the state's current target is where it goes.
    virtual bool beginNativeDrawing() = 0;
    virtual AM_DXMapping dxMapping() const = 0;
    // A device rectangle the drawing may touch, already cut to the clip.
    virtual void addDirtyRect(const AM_Rect& device) = 0;
    // Text layout keys: UTF-8 bytes (native renderer) or UTF-16 units (hybrid).
    virtual bool layoutKeysInUtf8() const { return true; }
};

struct AM_DXPaintRecord
{
    static constexpr std::int32_t kRect = 0, kLine = 1, kText = 2;
    std::int32_t kind = kRect;
    AM_Rect clip;
    AM_Rect rect;
    vec2 lineStart, lineEnd;
    vec2 gradientStart, gradientEnd;
    float width = 1.0f;
    float colour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float textSize = 9.0f;
    bool textAntialias = true;
    std::int32_t horizontalAlign = 0; // 0 left, 1 centre, 2 right
    std::int32_t verticalCentre = 0;
    const char* text = nullptr;
    std::vector<d2d::D2D1_GRADIENT_STOP> stops; // fewer than two: solid colour

    // The records a context draws, over its clip in its colour (opaque black for none): a
    // line, a rectangle (along the colour's gradient where it is one) and a text.
    static AM_DXPaintRecord line(const AM_Rect& clip, const AM_Colour* colour, vec2 a, vec2 b, float width);
    static AM_DXPaintRecord rectangle(const AM_Rect& clip, const AM_Colour* colour, const AM_Rect& rect);
    static AM_DXPaintRecord textIn(const AM_Rect& clip, const AM_Colour* colour, const char* text,
                                   const AM_Rect& rect, float size, bool antialias, std::int32_t alignment,
                                   std::int32_t verticalCentre);
};

// The stops of a gradient colour: element 0 and its elements, positions clamped to
// 0..1, sorted by position; elements at one position in reverse order, so the stops give
// the colour the software renderer's evaluation of the gradient gives.
std::vector<d2d::D2D1_GRADIENT_STOP> AM_DXGradientStops(const AM_Colour& colour);

bool drawPaintRecord(AM_DXPrimitiveHost& host, const AM_DXPaintRecord& record);

// The cached layout of a text at a size, or null (empty text, no text factory, failure).
const AM_DXLayoutEntry* layoutText(AM_DXPrimitiveHost& host, const char* utf8, float textSize);

struct AM_DXFitResult
{
    bool ok = false;                           // false: the layout could not be made
    const AM_DXLayoutEntry* layout = nullptr; // null with ok: nothing to draw
};
// The text's layout, or when it is wider than maxWidth (device pixels, 8 to spare) the
// layout of the text shortened in the middle with "...".
AM_DXFitResult fitTextLayout(AM_DXPrimitiveHost& host, const char* utf8, float maxWidth, float textSize);

// Points in logical units, figures separated by kBreakMarker.
bool drawPath(AM_DXPrimitiveHost& host, const vec2* points, std::size_t count, float width, bool closed, bool fill,
              const AM_Colour* colour);

// The closed polygon of a ring sector (inner radius >= 0.01) or pie, angles in degrees
// with 0 up and growing clockwise; logical points.
std::vector<vec2> arcPolygon(vec2 centre, float innerRadius, float outerRadius, float startDegrees,
                             float endDegrees, bool clockwise, float scale);

// Shape recognition on device points; true with the box (and radii) when recognised.
bool detectRectangle(const std::vector<d2d::D2D1_POINT_2F>& figure, d2d::D2D1_RECT_F& box);
bool detectRoundedRectangle(const std::vector<d2d::D2D1_POINT_2F>& figure, d2d::D2D1_ROUNDED_RECT& box);

// A bitmap into a logical rectangle, rotated about its centre by `degrees`, at an opacity.
bool drawGraphicBitmap(AM_DXPrimitiveHost& host, const d2d::ID2D1Bitmap* bitmap, const AM_Rect& rect,
                       float degrees, float opacity);
