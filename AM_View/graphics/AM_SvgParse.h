#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "AM_View/graphics/AM_Rect.h"

// SVG text read into shapes of absolute cubic segments, for the SVG graphic.
//
// SVG files come with skins anyone can share, so the XML is read without network
// access, without substituting entities and without loading external DTDs, and texts
// above kMaxSvgBytes are refused. Every shape becomes its paths (arcs, quadratic curves,
// lines and basic shapes as cubic segments, transforms applied, lengths in user units at
// 96 dots per inch), its fill and stroke paints (gradients as their stops), its opacity,
// stroke width and fill rule.

// One outline: the start point, then two control points and the end point per segment.
struct SvgPath
{
    std::vector<vec2> points;
    bool closed = false;
    // The signed area of the polygon of segment ends is positive.
    bool positive = false;
};

struct SvgGradientStop
{
    float offset = 0.0f;
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
};

struct SvgPaint
{
    enum Kind
    {
        kNone,
        kColour,
        kGradient,
    };
    Kind kind = kNone;
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    std::vector<SvgGradientStop> stops;
};

struct SvgParsedShape
{
    std::string id; // its own, or its nearest group's; empty without
    SvgPaint fill;
    SvgPaint stroke;
    float opacity = 1.0f;     // the element's opacity
    float fillOpacity = 1.0f; // fill-opacity
    float strokeWidth = 1.0f;
    bool evenOdd = false;
    std::vector<SvgPath> paths;
};

struct SvgImage
{
    float width = 0.0f;
    float height = 0.0f;
    std::vector<SvgParsedShape> shapes;
};

inline constexpr std::size_t kMaxSvgBytes = 16u << 20;

// False (with the reason) for text that is too large, not XML or not SVG; the image is
// then empty. baseUrl is where the text came from (references are never followed).
bool parseSvgText(const std::string& text, SvgImage& image, std::string& error,
                  const char* baseUrl = "skin.svg");

// Whether the signed area of a path's segment ends is positive.
bool isPositivelyOriented(const std::vector<vec2>& points);
