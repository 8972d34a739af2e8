#pragma once

#include <cstdint>

#include "ObjectLibrary/AM_Name32.h"

// How one premultiplied pixel combines into another.
//
// Skins name a mode for layered-stack elements, folders and filter controls; offscreen
// contexts composite into each other by mode, and generated pixels of filters and 3-D
// primitives go through the same routine. Pixels are 32-bit words, bytes blue, green,
// red, alpha in memory, the colour premultiplied by alpha. Integer arithmetic only
// (the hue and value modes excepted), no allocation, no locks: it runs per pixel.
enum AM_BlendMode : std::int32_t
{
    kBlend_Selected = 0, // the target context's mode where a context composites; else Normal
    kBlend_Normal = 1,
    kBlend_Multiply = 2,
    kBlend_Screen = 3,
    kBlend_Overlay = 4,
    kBlend_Darken = 5,
    kBlend_Lighten = 6,
    kBlend_ColourDodge = 7,
    kBlend_ColourBurn = 8,
    kBlend_Difference = 9,
    kBlend_Colour = 10,
    kBlend_Luminance = 11,
    kBlend_Behind = 12,
    kBlend_Alpha = 13,
    kBlend_Erase = 14,
    kBlend_Count = 15,
};

// The fifteen mode names by index, ended by an empty name.
extern const AM_Name32 blendModeNames[kBlend_Count + 1];

// Combines the source pixel into the destination in place. Modes outside 0..14 change
// nothing.
void blendPixel(std::uint32_t& destination, std::uint32_t source, std::int32_t mode);

// Premultiplied source-over of one pixel, the in-place form of Normal.
inline std::uint32_t sourceOver(std::uint32_t d, std::uint32_t s)
{
    const std::uint32_t k = 255u - (s >> 24);
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const std::uint32_t v = ((((d >> shift) & 0xFFu) * k + 127u) >> 8) + ((s >> shift) & 0xFFu);
        out |= (v & 0xFFu) << shift;
    }
    return out;
}
