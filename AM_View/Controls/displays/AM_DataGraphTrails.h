#pragma once

#include <cstdint>

// The data graph's trails: before each render the previous picture is faded, tinted and
// moved by the Graph Mode, so that moving curves leave "glow", "fire" or "wind" trails.
// Pixels are premultiplied ARGB words (alpha in bits 24-31), row by row.
namespace AM_DataGraphTrails
{
struct Picture
{
    std::uint32_t* pixels = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// One trail step for Graph Mode `mode` (2 glow, 3 fire, 4 wind, 11 glow with the Glow
// Function, others the default tint). Without an oscilloscope, modes 2..10 only fade to
// 75 %. `variant` is the other products' tint; `blur` the "Blur" value in percent.
void fade(Picture picture, std::int32_t mode, bool scopeConnected, bool variant, float blur);
} // namespace AM_DataGraphTrails
