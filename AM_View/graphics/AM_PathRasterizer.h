#pragma once

#include <cstdint>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Rect.h"

// The software path rasterizer: fills closed polygon paths into a 32-bit pixel buffer
// with anti-aliasing.
//
// For every pixel it computes the exact signed area that the path's edges cover: each
// edge adds coverage deltas to cells of its pixel rows, and the running sum of a row's
// cells from the left is the part of each pixel inside the path. No sub-sample grid.
// The coverage goes through a power curve (exponent 0.6) before it weights the blend,
// which is premultiplied source-over of the current colour, a linear gradient or a
// pixel shader's colour. Overlapping subpaths of one winding saturate; a subpath of the
// other winding cuts a hole.
//
// Pixels are 0xAARRGGBB words (bytes blue, green, red, alpha in memory), premultiplied.
// Coordinates are device pixels of the buffer; a point of kBreakMarker separates
// subpaths, and every subpath is closed implicitly.
//
// The drawing context owns one rasterizer, sets its target, clip and shading before each
// fill and reads its pixel counter. The edge list and the row lists keep their storage
// from fill to fill. A rasterizer runs on the thread that draws its context and takes no
// lock; the coverage table all rasterizers share is built once, thread-safely.

// Colours each pixel of a shaded fill; the modulation wires colour by distance this way.
class PathShader
{
public:
    virtual ~PathShader() = default;
    // Sets the colour of the pixel whose centre, from the context origin, is `point`. The
    // colour arrives holding the fill colour's components and direction. The answer is
    // not used.
    virtual bool shadePixel(const vec2& point, AM_Colour& colour) = 0;
};

struct AM_PathRasterizer
{
    enum Shading : std::uint32_t
    {
        kSolid = 0,
        kLinearGradient = 1,
        kShader = 3,
    };

    struct Edge
    {
        float key; // the sum of its two x: edges are walked from left to right
        // Wide enough for any path, so long polylines fill whole.
        std::uint32_t first;
        std::uint32_t second;
    };

    struct Cell
    {
        std::int32_t x;
        float cover; // a delta: the coverage of pixel x and of every pixel right of it
    };

    // Target: not owned. The clip is in device pixels, right and bottom exclusive, and
    // lies inside the buffer.
    std::uint32_t* pixels = nullptr;
    std::int32_t stride = 0; // bytes per row
    std::int32_t clipLeft = 0;
    std::int32_t clipTop = 0;
    std::int32_t clipRight = 0;
    std::int32_t clipBottom = 0;

    std::uint32_t shading = kSolid;
    const AM_Colour* colour = nullptr; // not owned
    vec2 gradientStart;
    vec2 gradientEnd;
    PathShader* shader = nullptr; // not owned; kShader only
    // Added to a pixel's column and row before it goes to the shader: 0.5 minus the
    // context's origin.
    vec2 shaderOffset;

    // Pixels written or blended; the context reads and resets it.
    std::uint32_t pixelsWritten = 0;

    // Work areas of one fill.
    std::vector<Edge> edges;
    std::vector<std::vector<Cell>> rows; // one list per clip row
    AM_Rect bounds;
    std::vector<AM_GradientStop> stops; // the colour's, taken once per fill
    vec2 workStart;
    vec2 workEnd;
    std::int32_t touchedFirst = 0; // the rows holding cells
    std::int32_t touchedLast = -1;
};

// Fills the path with the rasterizer's current settings. Fewer than 3 points draw
// nothing; a point that is not finite is logged and draws nothing.
void softwareFillPath(AM_PathRasterizer& rasterizer, const std::vector<vec2>& path);

// The weight of a coverage 0..1: (trunc(c * 255) / 255) ^ 0.6, from the shared table.
float rasterCoverageWeight(float coverage);
