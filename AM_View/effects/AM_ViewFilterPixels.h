#pragma once

#include <cstdint>
#include <vector>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Context.h"

// Pixel helpers shared by the filter controls (not part of the toolkit's interface).

// A buffer, at least one pixel, rows no shorter than the width.
bool filterPixelsUsable(const AM_BitmapAccess& a);

// x * y / 255 the way the compositing rounds: (x y + 127) >> 8.
inline std::uint32_t mulByte(std::uint32_t x, std::uint32_t y)
{
    return (x * y + 127u) >> 8;
}
// All four bytes of a word times k by that rule.
std::uint32_t multiplyWord(std::uint32_t word, std::uint32_t k);

// A colour's gradient stops taken once, evaluated per pixel as premultiplied words
// (alpha byte A = trunc(alpha x 255), colour bytes trunc(component x A)).
struct GradientPixels
{
    std::vector<AM_GradientStop> stops;
    explicit GradientPixels(const AM_Colour* colour)
    {
        if (colour) appendGradientStops(*colour, stops);
    }
    bool empty() const { return stops.empty(); }
    std::uint32_t at(float position, float alphaFactor) const;
};

// Visits every pixel row by row, left to right: f(word, x, y).
template <typename F>
void forEachFilterPixel(const AM_BitmapAccess& a, F&& f)
{
    for (std::int32_t y = 0; y < a.height; ++y)
    {
        std::uint32_t* row = a.pixels + static_cast<std::ptrdiff_t>(y) * a.stride;
        for (std::int32_t x = 0; x < a.width; ++x)
            f(row[x], x, y);
    }
}
